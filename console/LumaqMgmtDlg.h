#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/DeviceManagementDlg.h"
#include "console/NetworkConfigDlg.h"
#include "console/IPRemapDlg.h"
#include "console/TrapConfigDlg.h"
#include "console/camconfigdlg.h"
#include "content/MPEConfigDlg.h"
#include "content/PATCfgDialog2.h"
#include "content/PIDConfigDlg.h"
#include "content/ProgramConfigDialog.h"
#include "content/VIDConfigDlg.h"
#include "console/PasswordEntryDlg.h"
#include "console/ProgressDlg.h"
#include "console/RFConfigDlg.h"
#include "console/ReceiverFinder.h"
#include "console/StatusDisplay.h"
#include "console/StatusPoll.h"
#include "core/ReceiverList.h"
#include "platform/ui/Busy.h"
#include "platform/ui/TrayIcon.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSplashScreen;
class ProgramConfigPages;
class ReceiverDevice;

// What the main window uses of the world outside: how receivers are found and where the tray
// icon goes. Left empty, the network and the desktop's notification area.
struct ConsoleServices {
    std::shared_ptr<ReceiverFinder> finder;
    std::function<std::unique_ptr<ui::TrayIcon>()> makeTray;
    int openTimeoutMs = 2000;   // opening the receiver's sockets
    int checkTimeoutMs = 2000;  // proving that it answers
    SecondsClock clock;         // the time of status reports; the system clock when empty
    StatusPollTiming pollTiming;
    // Runs the firmware download on the selected receiver, with the status poll paused (the
    // application runs CCodeDownloadDlg; without one, "Change &Firmware" stops after its guard).
    std::function<void(QWidget* parent, ReceiverDevice& device)> firmwareDownload;
};

// The main window: selects the receiver at start-up, shows its status and offers every
// command on it. It owns the selected receiver and the dialogs that work on it. It keeps the size
// its contents ask for: the operator can neither resize nor maximise it.
//
// Each command is one QAction (objectName: its menu id); its menu item and its button show that
// action, so enabled state and text stay in step, and its triggered signal reaches its own slot.
class CLumaqMgmtDlg : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kExitCodeUnreachable = 1;  // the immediate end after a failed open or check
    static constexpr int kFirstSheetModel = 30;     // the models from which on content opens the content sheet

    explicit CLumaqMgmtDlg(ConsoleServices services = {}, QWidget* parent = nullptr);
    ~CLumaqMgmtDlg() override;

    // The start-up, once the event loop runs: the tray icon, then the search for receivers on a
    // worker thread while the splash shows. The receiver selection and the rest of the start-up
    // follow when the search ends; the window shows when a receiver is selected.
    void Start();
    // Whether the start-up search is still running.
    bool Searching() const { return searching_; }

    // The receiver selection after the search: the device list, the model check, opening, the
    // connection check and the login. False when no receiver was selected (the window then ends).
    bool SelectReceiver();
    bool LoginLoop();
    // Sets the tray icon of the tray state (see TrayIconFor).
    void UpdateTrayIcon(int state);

    std::string WindowTitle() const;
    std::string SelectedDeviceLine() const;

    // The selected receiver (owned); null until one is chosen.
    std::unique_ptr<ReceiverDevice> selectedDevice;
    bool loadWithNetwork = false;
    StatusPollState pollState;
    // The live status display: whether the receiver responds, the tray state, the counters.
    LiveStatus status;

    CDeviceManagementDlg deviceList;
    CPasswordEntryDlg loginPrompt;
    // The settings dialogs that live as long as the window; each gets the receiver before its run.
    CNetworkConfigDlg networkDialog;
    CRFConfigDlg satelliteDialog;
    CCamConfigDlg camDialog;
    CIPRemapDlg ipRemapDialog;
    CTrapConfigDlg trapsDialog;
    // The content editors that live as long as the window: the PAT editor, the program table editor
    // (the models below kFirstSheetModel with a video program table), the video wizard, the IP data
    // dialog and the PID and destination editor (the receivers without a video program table).
    CPATCfgDialog2 patDialog;
    CProgramConfigDialog programDialog;
    CVIDConfigDlg videoWizard;
    // Kept with the others, never shown.
    CProgressDlg progressDialog;
    CMPEConfigDlg ipDataDialog;
    CPIDConfigDlg pidEditor;
    // The content sheet of the selected receiver, built with the live status; its pages join it
    // there. Released before the receiver.
    std::unique_ptr<ProgramConfigPages> contentSheet;
    // The status display's tick: every 400 ms while a receiver is selected.
    QTimer statusTimer;
    std::unique_ptr<ui::TrayIcon> trayIcon;

signals:
    // The window has ended, and the poll thread with it: 0 after the orderly close,
    // kExitCodeUnreachable for the immediate end after a failed open or check. The application
    // quits with the code.
    void ended(int exitCode);

public slots:
    // The one orderly close (the close box, "E&xit", a failed selection, the end of a firmware
    // download): stops the poll thread, closes and releases the receiver, removes the tray icon
    // and ends the window. During the start-up search it is held until the search has ended.
    void OnClose();
    void OnStatusTick();

    // The commands.
    void OnSaveConfiguration();
    void OnLoadConfiguration();
    void OnLoadConfigurationWithNetwork();
    void OnChangePassword();
    void OnChangeFirmware();
    void OnLoadOutputEncryptionKey();
    void OnNetwork();
    void OnSatellite();
    void OnCam();
    void OnIpData();
    void OnIpRemap();
    void OnContent();
    void OnPat();
    void OnVideoWizard();
    void OnTraps();
    void OnReboot();
    void OnMinimizeToTray();
    void OnHelpContents();
    void OnAbout();
    void OnBringToFront();
    void OnResetEthernet();
    void OnResetDvb();
    void OnResetUncorrectables();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Minimising hides the window where the tray icon can bring it back.
    void changeEvent(QEvent* event) override;

private:
    void OnSearchFinished();
    // The rest of the start-up once a receiver is selected: title, commands, live status.
    void StartLiveStatus();
    void OnTrayDoubleClick();
    // The immediate end of the program: stops the poll thread first, then ends with code.
    void EndProcessNow(int code);
    // The end after a network change that the receiver did not confirm or that turned DHCP on:
    // as the orderly close stops the poll thread and closes the receiver, then the immediate end
    // with code 0.
    void EndAfterNetworkChange();
    // Writes the status view to the controls that show something else.
    void ShowStatus();

    // The guards of the commands: each shows its message when it fails.
    bool RequireSelected();
    bool RequireResponding();
    // The guard of the commands whose dialogs are still to come.
    void RequireSelectedAndResponding();
    void UpdateSelectedDeviceLine();
    using Command = void (CLumaqMgmtDlg::*)();
    QAction* AddCommand(int id, const QString& text, bool enabled, Command slot);
    // Runs a command. One that arrives while an exchange runs (a tray menu that the desktop draws
    // itself, which the exchange does not hold back) runs after it, as the operator's input does,
    // unless it is the command under way: a command given twice runs once.
    void RunCommand(Command slot);
    void BuildMenu();
    void BuildWindow();
    QWidget* BuildStatusArea();
    QWidget* BuildCommandArea();
    void ApplyCapabilities();
    void BuildContentSheet();
    void SetSelectedDeviceLine(const std::string& text);
    void FailSelection();
    void StartStatusPolling();
    // Stops the poll thread. A running thread's receiver is closed first: the poll under way gives
    // way, so the stop never waits on a silent receiver.
    void StopStatusPolling();
    // Releases the content sheet and the receiver (its sockets closed, its login forgotten). A
    // program information refresh of the sheet still under way is not waited for: it keeps the
    // receiver until it ends, which the closed sockets make at once.
    void CloseSelectedReceiver();

    ConsoleServices services_;
    QLineEdit* selectedDeviceLine_ = nullptr;
    std::thread pollThread_;

    // The start-up search: its worker, what it finds, and a close that waits for it.
    ui::BesideWork search_;
    ReceiverList found_;
    ReceiverOwner foundOwner_;
    std::unique_ptr<QSplashScreen> splash_;
    std::optional<ui::WaitCursor> startUpWait_;
    bool searching_ = false;
    bool closeHeld_ = false;
    bool ended_ = false;
    std::vector<Command> commandsUnderWay_;

    // The commands (see CommandIds.h for their ids).
    struct Actions {
        QAction *saveConfiguration, *loadConfiguration, *loadConfigurationWithNetwork, *changePassword,
            *changeFirmware, *loadOutputEncryptionKey, *exit, *detectLocalReceivers, *network, *satellite, *cam,
            *ipData, *ipRemap, *content, *pat, *reboot, *minimizeToTray, *videoWizard, *helpContents, *about, *traps,
            *bringToFront;
    } actions_{};
    QMenu* fileMenu_ = nullptr;
    QAction* keySeparator_ = nullptr;  // the separator below "Load Output Encryption &Key"

    // The controls the status display and the set-up write to.
    struct StatusControls {
        QLabel *status, *signal, *data, *caModule, *lnb, *caModuleLabel;
        QProgressBar* bar;
        QLabel *strip, *signalText, *frequencyLabel, *frequency, *symbolRate, *codingLabel, *coding, *spectrum;
        QLabel *errorRateLabel, *errorRate, *bchLabel, *bchBer, *uncorrectables, *carrierToNoiseLabel,
            *carrierToNoise;
        QLabel *ethernetSent, *ethernetReceived, *ethernetErrors, *ethernetDropped, *ethernetDroppedLabel;
        QLabel *dvbAccepted, *dvbBadSync, *dvbBadSyncLabel, *dvbClear, *dvbClearLabel, *dvbScrambled,
            *dvbScrambledLabel, *mpePackets, *mpePacketsLabel;
        QGroupBox *signalGroup, *ipDataGroup, *avDataGroup;
    } controls_{};
    std::optional<StatusView> shownView_;  // what the controls show
};

// The About box: the console's release and library version and the receiver's firmware.
class CAboutDlg : public QDialog {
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

    // Describes the receiver (none: the console alone).
    explicit CAboutDlg(ReceiverDevice* device, QWidget* parent = nullptr);
};
