#pragma once

#include <QDialog>

class QLineEdit;
class ReceiverDevice;

// The password change: the new password typed twice; Commit (accept) sends it to the receiver
// under the password-change key of the protocol settings, and ends the dialog only when the
// receiver took it.
class CPassword_Change_Dialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNewPasswordEdit = 1221;
    static constexpr int kConfirmationEdit = 1220;
    static constexpr int kMaxPasswordLength = 8;

    // device: the receiver whose password changes.
    explicit CPassword_Change_Dialog(ReceiverDevice* device, QWidget* parent = nullptr);

    // Commit (also Enter).
    void accept() override;

private:
    void StartAgain();

    ReceiverDevice* device_;
    QLineEdit* newPassword_;
    QLineEdit* confirmation_;
};
