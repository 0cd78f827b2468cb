/*
 * Runs a modal password prompt and keeps the outcome for its caller. SetDeviceInfo fills the
 * labels, OK copies the field into password_ and runs the installed check on it, and GetPassword
 * and PasswordAccepted then report the result. Both answers hang on endedWithOk_, which accept
 * sets and reject and ForgetPassword clear.
 */
#include "console/PasswordEntryDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/ReceiverText.h"
#include "platform/ui/Dialogs.h"

namespace {
constexpr int kNameLabel = 1112;
constexpr int kIpLabel = 1215;
constexpr int kMacLabel = 1216;
}  // namespace

CPasswordEntryDlg::CPasswordEntryDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Please Enter the Password for the Device"));
    auto* layout = new QVBoxLayout(this);
    nameLabel_ = new QLabel(QStringLiteral("Name"), this);
    ipLabel_ = new QLabel(QStringLiteral("IP"), this);
    macLabel_ = new QLabel(QStringLiteral("MAC"), this);
    nameLabel_->setObjectName(ui::IdName(kNameLabel));
    ipLabel_->setObjectName(ui::IdName(kIpLabel));
    macLabel_->setObjectName(ui::IdName(kMacLabel));
    layout->addWidget(nameLabel_);
    layout->addWidget(ipLabel_);
    layout->addWidget(macLabel_);

    auto* form = new QFormLayout;
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setMaxLength(kMaxPasswordLength);
    passwordEdit_->setObjectName(ui::IdName(kPasswordEdit));
    form->addRow(QStringLiteral("Password"), passwordEdit_);
    layout->addLayout(form);

    layout->addWidget(ui::OkCancelButtons(*this, QStringLiteral("OK")));
    ui::KeepTitleVisible(*this);
}

CPasswordEntryDlg::~CPasswordEntryDlg() { WipeText(password_); }

void CPasswordEntryDlg::SetDeviceInfo(const std::string& macText, const std::string& ipText,
                                      const std::string& modelName)
{
    nameLabel_->setText(QString::fromStdString(modelName + " device:"));
    ipLabel_->setText(QString::fromStdString("IP  " + ipText));
    macLabel_->setText(QString::fromStdString("MAC  " + macText));
}

bool CPasswordEntryDlg::GetPassword(std::string& out) const
{
    // After a cancel, out keeps whatever the caller had in it.
    if (endedWithOk_) out = password_;
    return endedWithOk_;
}

void CPasswordEntryDlg::ForgetPassword()
{
    WipeText(password_);
    passwordEdit_->clear();
    endedWithOk_ = false;
}

void CPasswordEntryDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    passwordEdit_->setFocus();
    // With the text selected, typing replaces a password kept from the last run.
    passwordEdit_->selectAll();
}

void CPasswordEntryDlg::accept()
{
    endedWithOk_ = true;
    WipeText(password_);
    password_ = passwordEdit_->text().toStdString();
    // The check runs before QDialog::accept, so the result is settled when the caller's exec
    // returns. With no check installed the && stops at the empty function, which would throw if
    // called, and accepted_ becomes false. A failed check still ends the prompt with OK.
    accepted_ = check_ && check_(password_);
    QDialog::accept();
}

void CPasswordEntryDlg::reject()
{
    // password_ and accepted_ keep their old values; clearing this flag is enough to hide both.
    endedWithOk_ = false;
    QDialog::reject();
}
