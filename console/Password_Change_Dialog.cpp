/*
 * Takes a new password typed twice, checks it and sends it to the receiver. Commit empties both
 * fields at once, so a failure at a later step means typing both again. Each failure shows a
 * message, calls StartAgain and leaves the dialog open; only a confirmed change reaches
 * QDialog::accept.
 */
#include "console/Password_Change_Dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/ReceiverText.h"
#include "core/ProtocolSettings.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"

namespace {

QLineEdit* PasswordEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(CPassword_Change_Dialog::kMaxPasswordLength);
    edit->setObjectName(ui::IdName(id));
    return edit;
}

// Takes the text out of an edit and empties it.
std::string TakeText(QLineEdit* edit)
{
    std::string text = edit->text().toStdString();
    edit->clear();
    return text;
}

}  // namespace

CPassword_Change_Dialog::CPassword_Change_Dialog(ReceiverDevice* device, QWidget* parent)
    : QDialog(parent), device_(device)
{
    setWindowTitle(QStringLiteral("Password Change"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    newPassword_ = PasswordEdit(this, kNewPasswordEdit);
    confirmation_ = PasswordEdit(this, kConfirmationEdit);
    form->addRow(QStringLiteral("New Password (limit 8 chars)"), newPassword_);
    form->addRow(QStringLiteral("Type Again"), confirmation_);
    layout->addLayout(form);

    layout->addWidget(ui::OkCancelButtons(*this, QStringLiteral("Commit")));
    newPassword_->setFocus();
}

void CPassword_Change_Dialog::StartAgain()
{
    newPassword_->clear();
    confirmation_->clear();
    newPassword_->setFocus();
}

void CPassword_Change_Dialog::accept()
{
    std::string password = TakeText(newPassword_);
    std::string confirmation = TakeText(confirmation_);
    // The comparison comes before the wipe, because the confirmation is of no use afterwards.
    const bool matching = password == confirmation;
    WipeText(confirmation);
    // The backslash is tested before the mismatch, so entries with both problems get the backslash
    // message.
    if (password.find('\\') != std::string::npos) {
        WipeText(password);
        ui::ShowMessage(this, "Password cannot include the \\ character! Try Again.", "Verification Failed");
        StartAgain();
        return;
    }
    if (!matching) {
        WipeText(password);
        ui::ShowMessage(this, "Password entries did not match! Try Again.", "Verification Failed");
        StartAgain();
        return;
    }
    // Stays false without a device, which then ends in the same failure message as a refusal by
    // the receiver.
    bool changed = false;
    if (device_) {
        const ProtocolSettings settings = GetProtocolSettings();
        // The lambda holds password by reference, so the wipe below has to stay after this call.
        // An empty result from RunBeside counts as not changed.
        changed = ui::RunBeside(device_, [&] { return device_->ChangePassword(password, settings.passwordChangeKey); })
                      .value_or(false);
    }
    WipeText(password);
    if (!changed) {
        ui::ShowMessage(this, "Password Change Failed", "Failure");
        StartAgain();
        return;
    }
    ui::ShowMessage(this, "Password Successfully Changed", "Success");
    QDialog::accept();
}
