#pragma once

#include <QDialog>

#include "console/LNBCfgDialog.h"
#include "console/RFConfigCheck.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class ReceiverDevice;

// The "Satellite" dialog: the carrier frequency (typed as the downlink frequency and turned into
// the L-band frequency through the LNB's local oscillator), the symbol rate, the DVB-S/S2 search
// with its gold code, target MODCOD and input stream filter, and the LNB supply. "LNB
// Parameters" runs the LNB dialog (lnbDialog) for the LO and the LNB's switches.
//
// Leaving a frequency edit recalculates the others; Enter in an edit does what leaving it does
// and moves on (symbol rate to RF frequency, a frequency to Apply), Enter elsewhere does nothing
// but on a button. Apply checks the form first, then stages every setting and writes them to
// the receiver; a success ends the dialog (accepted). "Exit" (also Escape and the close box) asks
// before dropping what was changed.
class CRFConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRfFrequency = 1011;
    static constexpr int kLoFrequency = 1022;
    static constexpr int kLbandFrequency = 1170;
    static constexpr int kSymbolRateGroup = 1277;
    static constexpr int kSymbolRateLabel = 1267;
    static constexpr int kAutoSymbolRate = 1278;
    static constexpr int kSymbolRate = 1008;
    static constexpr int kMspsLabel = 1269;
    static constexpr int kGoldCodeLabel = 1268;
    static constexpr int kGoldCode = 1009;
    static constexpr int kModcodLabel = 1314;
    static constexpr int kModcodList = 1313;
    static constexpr int kLnbPower = 1032;
    static constexpr int kLnbParameters = 1169;
    static constexpr int kHorizontal = 1023;
    static constexpr int kVertical = 1024;
    static constexpr int kHighBand = 1025;
    static constexpr int kLowBand = 1026;
    static constexpr int kLongLineCompensation = 1168;
    static constexpr int kHighVoltage = 1230;
    static constexpr int kSearchModeGroup = 1258;
    static constexpr int kDvbS = 1256;
    static constexpr int kDvbS2 = 1257;
    static constexpr int kBoth = 1293;
    static constexpr int kIsiGroup = 1259;
    static constexpr int kIsiEnable = 1302;
    static constexpr int kIsiLabel = 1303;
    static constexpr int kIsi = 1304;
    static constexpr int kApplyButton = 1037;
    static constexpr int kExitButton = 2;

    explicit CRFConfigDlg(QWidget* parent = nullptr);

    // Fills the dialog from the receiver's current values for the next run; the receiver must
    // outlive the run.
    void SetDevice(ReceiverDevice* device);
    // What the dialog holds: the values last read from or written to its controls.
    const SatelliteForm& Form() const { return form_; }
    const SatelliteLayout& Layout() const { return layout_; }
    bool Changed() const { return changed; }

    CLNBCfgDialog lnbDialog;

public slots:
    void OnApply();
    void OnLnbParameters();
    // "Exit": with changes, asks before dropping them.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    // The controls into the form; a number that does not read is refused with a message and
    // its edit gets the focus.
    bool ReadControls();
    // The form into the controls.
    void WriteControls();
    void StageSettings();
    // An edit left (or Enter in it): false when its text was refused.
    bool OnEditLeft(QLineEdit* edit);
    void MarkIfLbandChanged();
    void OnLnbPowerClicked();
    void OnSignalTypeClicked(QRadioButton* clicked);
    void OnAutoSymbolRateClicked();
    void OnIsiEnableClicked();
    void OnModcodChosen();
    void EnableSignalTypeControls(bool dvbS2);
    void EnableLnbSwitches(bool on);
    void PlaceSymbolRate(bool inGroup);

    ReceiverDevice* device = nullptr;
    SatelliteLayout layout_;
    SatelliteForm form_;
    bool changed = false;
    bool staged_ = false;  // this run staged settings that no apply has sent yet
    bool filling_ = false;
    bool inFocusOut_ = false;

    QLineEdit *rf_, *lo_, *lband_;
    QGroupBox* symbolRateGroup_;
    QVBoxLayout* tuning_;  // the column of the symbol rate, gold code and MODCOD
    QVBoxLayout* symbolRateGroupLayout_;
    QWidget* symbolRateRow_;
    QLabel* symbolRateLabel_;
    QCheckBox* autoSymbolRate_;
    QLineEdit* symbolRate_;
    QLabel* msps_;
    QLabel* goldCodeLabel_;
    QLineEdit* goldCode_;
    QLabel* modcodLabel_;
    QComboBox* modcod_;
    QCheckBox* lnbPower_;
    QPushButton* lnbParameters_;
    QRadioButton *horizontal_, *vertical_, *highBand_, *lowBand_;
    QCheckBox* longLine_;
    QCheckBox* highVoltage_;
    QGroupBox* searchMode_;
    QRadioButton *dvbS_, *dvbS2_, *both_;
    QGroupBox* isiGroup_;
    QCheckBox* isiEnable_;
    QLabel* isiLabel_;
    QLineEdit* isi_;
    QPushButton* apply_;
};
