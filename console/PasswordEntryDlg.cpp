#include "console/PasswordEntryDlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/ReceiverText.h"
#include "platform/ui/Commands.h"

namespace {
constexpr int kNameLabel = 1112;
constexpr int kIpLabel = 1215;
constexpr int kMacLabel = 1216;
constexpr int kPasswordEdit = 1108;
}  // namespace

CPasswordEntryDlg::CPasswordEntryDlg(QWidget* parent) : ui::Dialog(parent)
{
    setWindowTitle(QStringLiteral("Please Enter the Password for the Device"));
    auto* layout = new QVBoxLayout(this);
    nameLabel_ = new QLabel(QStringLiteral("Name"), this);
    ipLabel_ = new QLabel(QStringLiteral("IP"), this);
    macLabel_ = new QLabel(QStringLiteral("MAC"), this);
    ui::SetControlId(nameLabel_, kNameLabel);
    ui::SetControlId(ipLabel_, kIpLabel);
    ui::SetControlId(macLabel_, kMacLabel);
    layout->addWidget(nameLabel_);
    layout->addWidget(ipLabel_);
    layout->addWidget(macLabel_);

    auto* form = new QFormLayout;
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setMaxLength(kMaxPasswordLength);
    ui::SetControlId(passwordEdit_, kPasswordEdit);
    form->addRow(QStringLiteral("Password"), passwordEdit_);
    layout->addLayout(form);

    layout->addWidget(ui::OkCancelButtons(*this, QStringLiteral("OK")));
}

CPasswordEntryDlg::~CPasswordEntryDlg() { WipeText(password_); }

void CPasswordEntryDlg::SetDeviceInfo(const std::string& macText, const std::string& ipText,
                                      const std::string& modelName)
{
    macText_ = macText;
    ipText_ = ipText;
    modelName_ = modelName;
}

bool CPasswordEntryDlg::GetPassword(std::string& out) const
{
    if (endedWithOk_) out = password_;
    return endedWithOk_;
}

void CPasswordEntryDlg::ForgetPassword()
{
    WipeText(password_);
    passwordEdit_->clear();
    endedWithOk_ = false;
}

void CPasswordEntryDlg::OnInitDialog()
{
    nameLabel_->setText(QString::fromStdString(modelName_ + " device:"));
    ipLabel_->setText(QString::fromStdString("IP  " + ipText_));
    macLabel_->setText(QString::fromStdString("MAC  " + macText_));
    passwordEdit_->setFocus();
    passwordEdit_->selectAll();
}

void CPasswordEntryDlg::OnOK()
{
    endedWithOk_ = true;
    WipeText(password_);
    password_ = passwordEdit_->text().toStdString();
    EndDialog(ui::IdOk);
}

void CPasswordEntryDlg::OnCancel()
{
    endedWithOk_ = false;
    EndDialog(ui::IdCancel);
}
