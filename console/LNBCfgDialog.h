#pragma once

#include <QDialog>
#include <initializer_list>

#include "console/RFConfigCheck.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class ReceiverDevice;

// The "LNB Parameters" dialog: the LNB's local oscillator, the supply voltages, the band tone
// and long-line compensation. OK stages what the operator changed (nothing is sent: the
// satellite dialog's Apply sends it); Cancel stages nothing.
class CLNBCfgDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLoLabel = 1225;
    static constexpr int kLoFrequency = 1163;
    static constexpr int kLoUnit = 1226;
    static constexpr int kVoltageGroup = 1227;
    static constexpr int kVoltage11To15 = 1164;
    static constexpr int kVoltage13To18 = 1165;
    static constexpr int kVoltage21 = 1171;
    static constexpr int kVoltageWarning = 1228;
    static constexpr int kToneGroup = 1229;
    static constexpr int kTone22 = 1166;
    static constexpr int kTone44 = 1167;
    static constexpr int kLongLineCompensation = 1168;
    static constexpr int kOkButton = 1037;
    static constexpr int kCancelButton = 2;

    explicit CLNBCfgDialog(QWidget* parent = nullptr);

    // Runs the dialog on the receiver's current values: Accepted when OK staged settings,
    // Rejected otherwise (also for an OK without changes).
    int DoModal(ReceiverDevice* device);
    // Fills the dialog from the receiver's current values (DoModal does it before the run).
    void SetDevice(ReceiverDevice* device);
    bool Changed() const { return changed; }

public slots:
    void OnOkButton();
    // Cancel: with changes, asks first; stages nothing.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    // Reads the LO edit; a text that is no number is refused with a message.
    bool ReadControls();
    void OnLoLeft();
    void CheckOnly(QRadioButton* chosen, std::initializer_list<QRadioButton*> group);

    ReceiverDevice* device = nullptr;
    LnbForm form_;
    bool changed = false;
    bool staged_ = false;  // the last OK staged settings
    bool inFocusOut_ = false;

    QLineEdit* loFrequency_;
    QRadioButton* voltage11To15_;
    QRadioButton* voltage13To18_;
    QRadioButton* voltage21_;
    QRadioButton* tone22_;
    QRadioButton* tone44_;
    QCheckBox* longLine_;
};
