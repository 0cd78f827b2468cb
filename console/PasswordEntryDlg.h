#pragma once

#include <string>

#include "platform/ui/Modal.h"

class QLabel;
class QLineEdit;

// The login prompt: which receiver is asked for (name, IP, MAC) and a password field.
class CPasswordEntryDlg : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kMaxPasswordLength = 8;  // the receivers take at most 8 characters

    explicit CPasswordEntryDlg(QWidget* parent = nullptr);
    ~CPasswordEntryDlg() override;

    void SetDeviceInfo(const std::string& macText, const std::string& ipText, const std::string& modelName);
    // When the prompt ended with OK, copies the password into out; answers whether it did.
    bool GetPassword(std::string& out) const;
    // Empties the field and the kept password.
    void ForgetPassword();

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    std::string macText_;
    std::string ipText_;
    std::string modelName_;
    bool endedWithOk_ = false;
    std::string password_;
    QLabel* nameLabel_;
    QLabel* ipLabel_;
    QLabel* macLabel_;
    QLineEdit* passwordEdit_;
};
