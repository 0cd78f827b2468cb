#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/DeviceManagementDlg.h"
#include "console/LumaqMgmtDlg.h"
#include "console/ReceiverFinder.h"
#include "platform/ui/AppData.h"
#include "tests/support/ScriptedReceiver.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {

// The refusal of a model the console does not configure, as the operator reads it.
std::string UnsupportedDeviceMessageFor(const std::string& displayName);

// Hands out the receivers a test prepared: all of them to discovery, and the one made for an
// address to the probe. Both run on a worker thread.
class FakeFinder : public ReceiverFinder {
public:
    void DiscoverAll(ReceiverList& list, ReceiverOwner& owner) override;
    std::unique_ptr<ReceiverDevice> ProbeAddress(const std::string& ip, int timeoutMs, int tries, int mode) override;

    std::function<void()> duringDiscovery;  // runs on discovery's thread before it answers
    bool discoveryBreaksOff = false;        // discovery throws once it has listed what it found
    std::function<void()> duringProbe;      // runs on the probe's thread before it answers
    std::vector<std::unique_ptr<ReceiverDevice>> found;
    std::map<std::string, std::unique_ptr<ReceiverDevice>> probeAnswers;
    std::vector<std::string> probed;
};

// A fresh application-data folder for the test, removed afterwards.
class TempAppData {
public:
    TempAppData();
    ~TempAppData();
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path ListFile() const { return folder_ / "LumaqReceiverList.xml"; }

private:
    std::filesystem::path folder_;
    std::optional<ui::ScopedAppDataFolder> scope_;
};

// A main window on fakes: the receivers that discovery finds, a tray that records, a folder of
// its own. As everywhere in the Qt test programs, a message box, dialog or file dialog that the
// test did not script fails it (UnscriptedWindows) instead of opening.
class ConsoleTest : public ::testing::Test {
protected:
    ConsoleServices Services();
    // Records the window's ends in ends.
    void Watch(CLumaqMgmtDlg& window);
    // The start-up up to its end: the search, the selection that the test scripted, and whatever
    // the selection left queued (the close after a failed one).
    void StartUp(CLumaqMgmtDlg& window);
    // A status report decoded by the poll thread, as the next status tick finds it.
    void Report(CLumaqMgmtDlg& window);
public:
    // Issues a command as its menu item, button or tray entry would, whether or not it is enabled.
    static void Issue(CLumaqMgmtDlg& window, int id);

protected:
    // The device list script step that double-clicks the found row showing ip.
    static ScriptedDialogs::Step ChooseFound(const std::string& ip);
    // The device list script step that adds ip to the managed list and double-clicks it.
    static ScriptedDialogs::Step ChooseManaged(const std::string& ip);
    static ScriptedDialogs::Step CancelList();
    // The login prompt step that types the password and presses OK.
    static ScriptedDialogs::Step EnterPassword(const std::string& password);
    static ScriptedDialogs::Step CancelPrompt();

    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    std::shared_ptr<FakeFinder> finder = std::make_shared<FakeFinder>();
    std::shared_ptr<TrayRecord> tray = std::make_shared<TrayRecord>();
    std::vector<int> ends;  // the exit codes of the windows' ends
    int64_t now = 1000;     // the clock of status reports, in whole seconds
    TempAppData appData;
};

}  // namespace testsupport
