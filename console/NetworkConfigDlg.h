#pragma once

#include <QDialog>

#include "console/NetworkConfigCheck.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ReceiverDevice;
namespace ui {
class IpAddressEdit;
}

// The "Network" dialog: the receiver's address, subnet mask and gateway (or DHCP), where it sends
// its status reports (or its command port), IGMP filtering and the output-encryption key server.
//
// Apply checks the whole form first (NetworkCheckError), asking the cautions on the way, and only
// then stages the settings and writes them to the receiver: a success ends the dialog (accepted).
// A receiver that did not confirm the change, or DHCP switched on, ends the program: the dialog
// emits programEndRequested and ends. "Exit" (also Escape and the close box) asks before dropping
// what was changed. Enter does nothing but on a button.
class CNetworkConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDhcpCheck = 1359;
    static constexpr int kReceiverIp = 1039;
    static constexpr int kSubnetMask = 1034;
    static constexpr int kGateway = 1007;
    static constexpr int kStatusGroup = 1332;
    static constexpr int kStatusPortLabel = 1333;
    static constexpr int kStatusPortList = 1080;
    static constexpr int kStatusIpLabel = 1334;
    static constexpr int kStatusIp = 1003;
    static constexpr int kCommandPortLabel = 1335;
    static constexpr int kCommandPort = 1337;
    static constexpr int kIgmpCheck = 1102;
    static constexpr int kServerGroup = 1371;
    static constexpr int kServerIpLabel = 1372;
    static constexpr int kServerIp = 1374;
    static constexpr int kServerPortLabel = 1373;
    static constexpr int kServerPort = 1375;
    static constexpr int kApplyButton = 1037;
    static constexpr int kExitButton = 2;

    explicit CNetworkConfigDlg(QWidget* parent = nullptr);
    ~CNetworkConfigDlg() override;

    // Fills the dialog from the receiver's current values for the next run; the receiver must
    // outlive the run.
    void SetDevice(ReceiverDevice* device);
    // Whether the operator changed something since the dialog was filled or last applied.
    bool Changed() const { return changed; }

    ui::IpAddressEdit* Address(int id) const;

signals:
    // The program must end now (the receiver is out of reach or changes its address by DHCP).
    // The dialog forgets the receiver and ends after it.
    void programEndRequested();

public slots:
    void OnApply();
    // "Exit": with changes, asks before dropping them.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    NetworkForm ReadForm() const;
    // Reads a port edit; a text that is no unsigned number is refused with a message.
    bool ReadPort(QLineEdit* edit, uint32_t& port);
    void OnAddressChanged(int id);
    void OnDhcpClicked();
    void OnStatusPortChosen();
    void OnPortEdited(QLineEdit* edit, int id);
    void EnableAddresses(bool enabled);
    void EndProgram();

    ReceiverDevice* device = nullptr;
    bool changed = false;
    bool filling_ = false;  // the dialog writes its controls: no change notifications

    QCheckBox* dhcp_;
    ui::IpAddressEdit* receiverIp_;
    ui::IpAddressEdit* subnetMask_;
    ui::IpAddressEdit* gateway_;
    QGroupBox* statusGroup_;
    QComboBox* statusPort_;
    ui::IpAddressEdit* statusIp_;
    QLabel* commandPortLabel_;
    QLineEdit* commandPort_;
    QCheckBox* igmp_;
    QGroupBox* serverGroup_;
    ui::IpAddressEdit* serverIp_;
    QLineEdit* serverPort_;
    QPushButton* apply_;
};
