#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <string>

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class ReceiverDevice;
namespace ui {
class IpAddressEdit;
}

// The "Traps" form of SNMP trap settings: a trap destination, four trap switches with their
// thresholds and a monitoring interval. It checks the numbers it is given and reports them taken;
// no receiver model has trap settings and no message carries them, so nothing is sent. The form
// keeps its entries from one run to the next (as of the last "Apply"); the destination address is
// not kept.
class CTrapConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDestination = 1061;
    static constexpr int kPort = 1141;
    static constexpr int kDataLock = 1132;
    static constexpr int kEthernetSwitch = 1133;
    static constexpr int kTsSwitch = 1134;
    static constexpr int kVberSwitch = 1135;
    static constexpr int kEthernetThreshold = 1137;
    static constexpr int kTsThreshold = 1138;
    static constexpr int kVberThreshold = 1139;
    static constexpr int kInterval = 1136;
    static constexpr int kApplyButton = 1140;
    static constexpr int kExitButton = 2;

    // The field that failed the check, in the order of the checks.
    enum OOPS {
        BadMonitoringInterval = 0,
        BadPort = 1,
        BadVberThreshold = 2,
        BadTsThreshold = 3,
        BadEthernetThreshold = 4,
    };
    struct Fields {
        std::string interval, port, vberThreshold, tsThreshold, ethernetThreshold;
    };
    // Each field must be a decimal number of 0 to 65535; the first that is not answers its code.
    static std::optional<OOPS> CheckFields(const Fields& fields);
    static std::string Message(OOPS code);

    explicit CTrapConfigDlg(QWidget* parent = nullptr);

    // Prepares a run: the fields as the last "Apply" left them, the destination empty. The receiver
    // is kept for the day trap settings exist.
    void SetDevice(ReceiverDevice* device);

    // Exit, Escape and the close box: asks first when the fields were edited after the last
    // "Apply".
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnApply();
    void ReadFields();
    void ShowFields();

    ReceiverDevice* device = nullptr;
    std::array<bool, 4> switches_{};  // Data Lock, Ethernet TX, TS uncorrectables, Viterbi BER
    Fields texts_;
    bool changed = false;

    ui::IpAddressEdit* destination_;
    QLineEdit* port_;
    std::array<QCheckBox*, 4> switchBoxes_{};
    QLineEdit* ethernetThreshold_;
    QLineEdit* tsThreshold_;
    QLineEdit* vberThreshold_;
    QLineEdit* interval_;
};
