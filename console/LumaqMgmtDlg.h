#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console/DeviceManagementDlg.h"
#include "console/PasswordEntryDlg.h"
#include "console/ReceiverFinder.h"
#include "console/StatusPoll.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Timers.h"
#include "platform/ui/TrayIcon.h"

class QLineEdit;
class QMenuBar;
class QGridLayout;
class ReceiverDevice;

// What the main window uses of the world outside: how receivers are found and where the tray
// icon goes. Left empty, the network and the desktop's notification area.
struct ConsoleServices {
    std::shared_ptr<ReceiverFinder> finder;
    std::function<std::unique_ptr<ui::TrayIcon>(QObject*)> makeTray;
    int openTimeoutMs = 2000;   // opening the receiver's sockets
    int checkTimeoutMs = 2000;  // proving that it answers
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

    std::string WindowTitle() const;
    std::string SelectedDeviceLine() const;
    QMenuBar* MenuBar() const { return menuBar_; }

    // The selected receiver (owned); null until one is chosen.
    std::unique_ptr<ReceiverDevice> selectedDevice;
    bool receiverResponding = false;
    bool loadWithNetwork = false;
    StatusPollState pollState;

    CDeviceManagementDlg deviceList;
    CPasswordEntryDlg loginPrompt;
    ui::CommandMap commands;
    ui::TimerSet timers;
    std::unique_ptr<ui::TrayIcon> trayIcon;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The status display's tick: every 400 ms while a receiver is selected.
    void OnStatusTick();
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
};
