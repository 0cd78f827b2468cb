#pragma once

#include "platform/ui/Modal.h"

class QLineEdit;
class ReceiverDevice;

// The password change: the new password typed twice; Commit sends it to the receiver under the
// password-change key of the protocol settings.
class CPassword_Change_Dialog : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kNewPasswordEdit = 1221;
    static constexpr int kConfirmationEdit = 1220;
    static constexpr int kMaxPasswordLength = 8;

    explicit CPassword_Change_Dialog(QWidget* parent = nullptr);

    // The receiver whose password changes; set before the modal run.
    ReceiverDevice* device = nullptr;

    void OnInitDialog() override;
    // Commit (also Enter).
    void OnOK() override;

private:
    void StartAgain();

    QLineEdit* newPassword_;
    QLineEdit* confirmation_;
};
