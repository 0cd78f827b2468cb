#include "console/Password_Change_Dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/ReceiverText.h"
#include "core/ProtocolSettings.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Messages.h"

namespace {

QLineEdit* PasswordEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(CPassword_Change_Dialog::kMaxPasswordLength);
    ui::SetControlId(edit, id);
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

CPassword_Change_Dialog::CPassword_Change_Dialog(QWidget* parent) : ui::Dialog(parent)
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
}

void CPassword_Change_Dialog::OnInitDialog() { StartAgain(); }

void CPassword_Change_Dialog::StartAgain()
{
    newPassword_->clear();
    confirmation_->clear();
    newPassword_->setFocus();
}

void CPassword_Change_Dialog::OnOK()
{
    std::string password = TakeText(newPassword_);
    std::string confirmation = TakeText(confirmation_);
    const bool matching = password == confirmation;
    WipeText(confirmation);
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
    bool changed = false;
    {
        const ProtocolSettings settings = GetProtocolSettings();
        changed = device && device->ChangePassword(password, settings.passwordChangeKey);
    }
    WipeText(password);
    if (!changed) {
        ui::ShowMessage(this, "Password Change Failed", "Failure");
        StartAgain();
        return;
    }
    ui::ShowMessage(this, "Password Successfully Changed", "Success");
    EndDialog(ui::IdOk);
}
