#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

// The login prompt: which receiver is asked for (name, IP, MAC) and a password field. OK keeps
// the password until ForgetPassword; the next run opens with it still in the field.
class CPasswordEntryDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPasswordEdit = 1108;
    static constexpr int kMaxPasswordLength = 8;  // the receivers take at most 8 characters

    explicit CPasswordEntryDlg(QWidget* parent = nullptr);
    ~CPasswordEntryDlg() override;

    // Fills the labels.
    void SetDeviceInfo(const std::string& macText, const std::string& ipText, const std::string& modelName);
    // When the prompt ended with OK, copies the password into out; answers whether it did.
    bool GetPassword(std::string& out) const;
    // Empties the field and the kept password.
    void ForgetPassword();
    // The check that OK runs on the typed password before the prompt ends (the login): the prompt
    // stays on screen until it has answered. None by default.
    void SetPasswordCheck(std::function<bool(const std::string&)> check) { check_ = std::move(check); }
    // Whether the check passed when the prompt last ended with OK.
    bool PasswordAccepted() const { return endedWithOk_ && accepted_; }

    void accept() override;
    void reject() override;

protected:
    // The password field takes the focus with its text selected.
    void showEvent(QShowEvent* event) override;

private:
    bool endedWithOk_ = false;
    bool accepted_ = false;
    std::function<bool(const std::string&)> check_;
    std::string password_;
    QLabel* nameLabel_;
    QLabel* ipLabel_;
    QLabel* macLabel_;
    QLineEdit* passwordEdit_;
};
