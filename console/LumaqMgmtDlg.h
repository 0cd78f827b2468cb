#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/DeviceManagementDlg.h"
#include "console/PasswordEntryDlg.h"
#include "console/ReceiverFinder.h"
#include "console/StatusDisplay.h"
#include "console/StatusPoll.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Timers.h"
#include "platform/ui/TrayIcon.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QGridLayout;
class QProgressBar;
class ReceiverDevice;

// What the main window uses of the world outside: how receivers are found and where the tray
// icon goes. Left empty, the network and the desktop's notification area.
struct ConsoleServices {
    std::shared_ptr<ReceiverFinder> finder;
    std::function<std::unique_ptr<ui::TrayIcon>(QObject*)> makeTray;
    int openTimeoutMs = 2000;   // opening the receiver's sockets
    int checkTimeoutMs = 2000;  // proving that it answers
    SecondsClock clock;         // the time of status reports; the system clock when empty
    StatusPollTiming pollTiming;
    // Runs the firmware download on the selected receiver (its dialog is a later addition; until it
    // is given, "Change &Firmware" stops after its guard).
    std::function<void(QWidget* parent, ReceiverDevice& device)> firmwareDownload;
};

// The main window: selects the receiver at start-up, shows its status and offers every
// command on it. It owns the selected receiver and the dialogs that work on it.
class CLumaqMgmtDlg : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kExitCodeUnreachable = 1;  // the immediate end after a failed open or check

    explicit CLumaqMgmtDlg(QWidget* parent = nullptr, ConsoleServices services = {});
    ~CLumaqMgmtDlg() override;

    void OnInitDialog() override;
    void OnOK() override {}      // Enter does not end the main window
    void OnCancel() override {}  // nor does Escape
    // The one orderly close: stops the poll thread, closes and releases the receiver, removes
    // the tray icon and ends the window.
    void OnClose();
    // The immediate end of the process: stops the poll thread first, then exits with code.
    void EndProcessNow(int code);

    bool SelectReceiver();
    bool LoginLoop();
    void OnTimer(int id);
    void OnCommand(int id);
    // Sets the tray icon of the tray state (see TrayIconFor).
    void UpdateTrayIcon(int state);

    std::string WindowTitle() const;
    std::string SelectedDeviceLine() const;
    QMenuBar* MenuBar() const { return menuBar_; }

    // The selected receiver (owned); null until one is chosen.
    std::unique_ptr<ReceiverDevice> selectedDevice;
    bool loadWithNetwork = false;
    StatusPollState pollState;
    // The live status display: whether the receiver responds, the tray state, the counters.
    LiveStatus status;

    CDeviceManagementDlg deviceList;
    CPasswordEntryDlg loginPrompt;
    ui::CommandMap commands;
    ui::TimerSet timers;
    std::unique_ptr<ui::TrayIcon> trayIcon;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Minimising hides the window where the tray icon can bring it back.
    void changeEvent(QEvent* event) override;

private:
    // The status display's tick: every 400 ms while a receiver is selected.
    void OnStatusTick();
    // Writes the status view to the controls that show something else.
    void ShowStatus();
    void CollectStatusControls();

    // The guards of the commands: each shows its message when it fails.
    bool RequireSelected();
    bool RequireResponding();
    void OnSaveConfiguration();
    void OnLoadConfiguration();
    void OnLoadOutputEncryptionKey();
    void OnChangePassword();
    void OnChangeFirmware();
    void OnReboot();
    void OnAbout();
    void OnMinimizeToTray();
    void UpdateSelectedDeviceLine();
    void BuildMenu();
    void BuildWindow();
    QWidget* BuildStatusArea();
    QWidget* BuildCommandArea();
    void ApplyCapabilities();
    void SetSelectedDeviceLine(const std::string& text);
    void FailSelection();
    void StartStatusPolling();
    void StopStatusPolling();
    void CloseSelectedReceiver();

    ConsoleServices services_;
    QMenuBar* menuBar_ = nullptr;
    QLineEdit* selectedDeviceLine_ = nullptr;
    std::thread pollThread_;

    // The status area's controls, found once.
    struct StatusControls {
        QLabel *status, *signal, *data, *caModule, *lnb;
        QProgressBar* bar;
        QWidget* strip;
        QLabel *signalText, *frequencyLabel, *frequency, *symbolRate, *codingLabel, *coding, *spectrum;
        QLabel *errorRateLabel, *errorRate, *bchLabel, *bchBer, *uncorrectables, *carrierToNoise;
        QLabel *ethernetSent, *ethernetReceived, *ethernetErrors, *ethernetDropped, *ethernetDroppedLabel;
        QLabel *dvbAccepted, *dvbBadSync, *dvbBadSyncLabel, *dvbClear, *dvbClearLabel, *dvbScrambled,
            *dvbScrambledLabel, *mpePackets, *mpePacketsLabel;
        QGroupBox* signalGroup;
    } controls_{};
    std::optional<StatusView> shownView_;  // what the controls show
};

// The About box: the console's release and library version and the receiver's firmware.
class CAboutDlg : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kRelease = 1197;
    static constexpr int kLibraryVersion = 1094;
    static constexpr int kReceiverName = 1265;
    static constexpr int kDspVersion = 1088;
    static constexpr int kMicroVersion = 1090;
    static constexpr int kFpgaVersion = 1091;
    static constexpr int kCamVersion = 1092;
    static constexpr int kProtocolVersion = 1354;
    static constexpr int kCamType = 1355;
    static constexpr int kCamGroup = 1356;

    explicit CAboutDlg(QWidget* parent = nullptr);
    // The receiver described; set before the modal run.
    ReceiverDevice* device = nullptr;
    void OnInitDialog() override;
};
