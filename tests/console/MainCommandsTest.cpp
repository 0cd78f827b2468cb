// The main window's commands and live status on a scripted receiver: every command's guard, the
// configuration files, the output-encryption key, reboot, the password change, the firmware
// download's entry, the About box, minimising and the status ticks on a manual clock.
#include <gtest/gtest-spi.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "console/CommandIds.h"
#include "console/ConfigFileMessages.h"
#include "console/LumaqMgmt.h"
#include "console/Password_Change_Dialog.h"
#include "content/ProgramConfigPages.h"
#include "core/ConfigFile.h"
#include "core/ProtocolSettings.h"
#include "core/ReceiverModel.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/support/ui/OperatorInput.h"

namespace testsupport {
namespace {

const std::string kIp = "10.0.0.1";
const std::string kMac = "02-51-73-00-00-01";
const std::string kNotResponding =
    "Receiver not responding.\n\nIf you just did a reset, please wait for the 'Status' light to turn green and try "
    "again.";

// The network settings of a K500 and the values the receiver has now.
const std::map<int, std::string> kNetwork = {{SUBNET_MASK, "255.255.255.0"}, {DEFAULT_GATEWAY_IP, "10.0.0.254"},
                                             {UNICAST_STATUS_IP, "10.0.0.50"}, {UNICAST_STATUS_PORT, "6000"},
                                             {BROADCAST_STATUS_PORT, "6516"},  {IGMP_ENABLE, "0"}};

// A main window with a scripted receiver selected; ready() makes it report.
class MainWindow : public ConsoleTest {
protected:
    MainWindow() { pollTiming.failedPollWait = std::chrono::milliseconds(5); }

    ScriptedReceiver& Select(std::vector<int> extraIds = {}, std::vector<int> settingsIds = {})
    {
        auto made = MakeReceiver(model, kIp, kMac, log, std::move(extraIds), std::move(settingsIds));
        receiver = made.get();
        finder->found.push_back(std::move(made));
        ConsoleServices services = Services();
        services.pollTiming = pollTiming;
        services.firmwareDownload = firmwareDownload;
        window = std::make_unique<CLumaqMgmtDlg>(services);
        Watch(*window);
        ScriptedDialogs dialogs;
        dialogs.Then(ChooseFound(kIp));
        StartUp(*window);
        return *receiver;
    }
    void Ready() { Report(*window); }
    void TearDown() override
    {
        if (window) window->OnClose();
    }
    std::string Pending(int id) { return receiver->GetParam(id, true)->Text(); }
    std::string Current(int id) { return receiver->GetParam(id, false)->Text(); }

    int model = R_K500;
    StatusPollTiming pollTiming;
    std::function<void(QWidget*, ReceiverDevice&)> firmwareDownload;
    std::unique_ptr<CLumaqMgmtDlg> window;
    ScriptedReceiver* receiver = nullptr;
};

// --- guards ------------------------------------------------------------------------------

enum class Guard { None, Responding, SelectedResponding };
// What a command does once its guard lets it through.
enum class Action {
    Nothing,
    SaveDialog,
    OpenConfigDialog,
    OpenKeyDialog,
    PasswordDialog,
    SettingsDialog,
    RebootRefused,
    AboutBox,
    Help
};
enum class State { NoReceiver, NotResponding, Ready };

struct GuardCase {
    int id;
    Guard guard;
    Action action;
    const char* dialogTitle = nullptr;  // the settings dialog the command opens
};

const GuardCase kGuardCases[] = {
    {cmd::SaveConfiguration, Guard::None, Action::SaveDialog},
    {cmd::LoadConfiguration, Guard::Responding, Action::OpenConfigDialog},
    {cmd::LoadConfigurationWithNetwork, Guard::Responding, Action::OpenConfigDialog},
    {cmd::ChangePassword, Guard::Responding, Action::PasswordDialog},
    {cmd::ChangeFirmware, Guard::Responding, Action::Nothing},
    {cmd::LoadOutputEncryptionKey, Guard::Responding, Action::OpenKeyDialog},
    {cmd::NetworkConfiguration, Guard::SelectedResponding, Action::SettingsDialog, "Network"},
    {cmd::NetworkButton, Guard::SelectedResponding, Action::SettingsDialog, "Network"},
    {cmd::TrayNetwork, Guard::SelectedResponding, Action::SettingsDialog, "Network"},
    {cmd::SatelliteConfiguration, Guard::SelectedResponding, Action::SettingsDialog, "Satellite"},
    {cmd::SatelliteButton, Guard::SelectedResponding, Action::SettingsDialog, "Satellite"},
    {cmd::TraySatellite, Guard::SelectedResponding, Action::SettingsDialog, "Satellite"},
    {cmd::CamConfiguration, Guard::SelectedResponding, Action::SettingsDialog, "Conditional Access Module"},
    {cmd::CamButton, Guard::SelectedResponding, Action::SettingsDialog, "Conditional Access Module"},
    {cmd::IpDataConfiguration, Guard::SelectedResponding, Action::SettingsDialog, "IP Data"},
    {cmd::IpDataContentButton, Guard::SelectedResponding, Action::SettingsDialog, "IP Data"},
    {cmd::IpRemapping, Guard::SelectedResponding, Action::SettingsDialog, "IP Remap Rules"},
    {cmd::IpRemapButton, Guard::SelectedResponding, Action::SettingsDialog, "IP Remap Rules"},
    {cmd::ContentConfiguration, Guard::SelectedResponding, Action::SettingsDialog, "Content"},
    {cmd::AvContentButton, Guard::SelectedResponding, Action::SettingsDialog, "Content"},
    {cmd::TrayContent, Guard::SelectedResponding, Action::SettingsDialog, "Content"},
    {cmd::PatConfiguration, Guard::SelectedResponding, Action::SettingsDialog, "Program Association Table"},
    {cmd::PatButton, Guard::SelectedResponding, Action::SettingsDialog, "Program Association Table"},
    {cmd::VideoWizard, Guard::SelectedResponding, Action::SettingsDialog, "Video Wizard"},
    {cmd::VideoWizardAlternate, Guard::SelectedResponding, Action::SettingsDialog, "Video Wizard"},
    {cmd::Traps, Guard::SelectedResponding, Action::SettingsDialog, "Traps"},
    {cmd::Reboot, Guard::SelectedResponding, Action::RebootRefused},
    {cmd::RebootButton, Guard::SelectedResponding, Action::RebootRefused},
    {cmd::TrayReboot, Guard::SelectedResponding, Action::RebootRefused},
    {cmd::About, Guard::None, Action::AboutBox},
    {cmd::TrayAbout, Guard::None, Action::AboutBox},
    {cmd::HelpContents, Guard::None, Action::Help},
    {cmd::ResetEthernetButton, Guard::None, Action::Nothing},
    {cmd::ResetDvbButton, Guard::None, Action::Nothing},
    {cmd::ResetUncorrectablesButton, Guard::None, Action::Nothing},
    {cmd::TrayBringToFront, Guard::None, Action::Nothing},
};

// Issues the command and checks what follows in the state; the window never ends.
void RunGuardCase(CLumaqMgmtDlg& window, const GuardCase& c, State state, const std::vector<int>& ends)
{
    SCOPED_TRACE("command " + std::to_string(c.id) + " in state " + std::to_string(static_cast<int>(state)));
    ScriptedPrompter prompter;
    ScriptedDialogs dialogs;
    ScriptedFilePicker picker;
    Action action = c.action;
    if (state == State::NoReceiver && c.guard == Guard::None && action == Action::SaveDialog) action = Action::Nothing;
    if (state == State::NoReceiver && c.guard == Guard::SelectedResponding) {
        prompter.Expect("ERROR", "No selected device", ui::Icon::Error);
        action = Action::Nothing;
    } else if (state != State::Ready && c.guard != Guard::None) {
        prompter.Expect("INFO", kNotResponding, ui::Icon::Error);
        action = Action::Nothing;
    }
    switch (action) {
        case Action::SaveDialog:
        case Action::OpenConfigDialog:
        case Action::OpenKeyDialog: picker.Answer(std::nullopt); break;
        case Action::PasswordDialog:
            dialogs.Then([](QDialog& dialog) {
                EXPECT_EQ(dialog.windowTitle().toStdString(), "Password Change");
                PressCancel(dialog);
            });
            break;
        case Action::SettingsDialog:
            dialogs.Then([title = std::string(c.dialogTitle)](QDialog& dialog) {
                EXPECT_EQ(dialog.windowTitle().toStdString(), title);
                PressCancel(dialog);
            });
            break;
        case Action::AboutBox: dialogs.Then([](QDialog& dialog) { PressOk(dialog); }); break;
        case Action::RebootRefused:
            prompter.Expect("Device Reset", "Receiver reset failed. Make sure device is accessible from the network",
                            ui::Icon::Error);
            break;
        case Action::Help:
            prompter.Expect("K40 Management Console", "Online help under construction", ui::Icon::Information);
            break;
        case Action::Nothing: break;
    }
    ConsoleTest::Issue(window, c.id);
    if (action == Action::SaveDialog || action == Action::OpenConfigDialog || action == Action::OpenKeyDialog) {
        ASSERT_EQ(picker.Requests().size(), 1u);
        const ui::FileRequest& request = picker.Requests().front();
        EXPECT_EQ(request.save, action == Action::SaveDialog);
        EXPECT_EQ(request.defaultExtension, action == Action::OpenKeyDialog ? "csk" : "xml");
    } else {
        EXPECT_TRUE(picker.Requests().empty());
    }
    EXPECT_TRUE(ends.empty());
}

TEST_F(MainWindow, GuardsWithoutAReceiver)
{
    CLumaqMgmtDlg bare(Services());
    Watch(bare);
    for (const GuardCase& c : kGuardCases) RunGuardCase(bare, c, State::NoReceiver, ends);
}

TEST_F(MainWindow, GuardsWhileTheReceiverDoesNotRespond)
{
    Select();
    for (const GuardCase& c : kGuardCases) RunGuardCase(*window, c, State::NotResponding, ends);
    EXPECT_EQ(log->Count("reboot"), 0);
}

TEST_F(MainWindow, GuardsWithAReadyReceiver)
{
    Select().rebootAnswer = false;
    Ready();
    for (const GuardCase& c : kGuardCases) RunGuardCase(*window, c, State::Ready, ends);
    EXPECT_EQ(log->Count("reboot"), 3);
}

// Whatever the test did not script fails it, instead of opening a window that waits for an
// operator: a file dialog, a message box, a dialog.
TEST_F(MainWindow, UnscriptedWindowsFailTheTest)
{
    Select();
    static CLumaqMgmtDlg* target;
    target = window.get();
    EXPECT_NONFATAL_FAILURE(Issue(*target, cmd::SaveConfiguration), "unexpected file dialog");
    EXPECT_NONFATAL_FAILURE(Issue(*target, cmd::SatelliteButton), "unexpected message box");
    EXPECT_NONFATAL_FAILURE(Issue(*target, cmd::About), "unexpected dialog");
}

// --- configuration files -----------------------------------------------------------------

TEST(ConfigFileMessages, EveryCodeHasAMessage)
{
    const std::pair<int, std::string> loads[] = {
        {1, "Could not find config file!"},
        {2, "Could not open config file!"},
        {3, "Couldn't find CONFIG tag!"},
        {4, "Couldn't find CONTENT tag!"},
        {5, "Couldn't find SATELLITE tag!"},
        {6, "Couldn't find LNB tag!"},
        {7, "Couldn't find LNBSpec tag!"},
        {8, "Couldn't find LNBControl tag!"},
        {9, "Couldn't find SIGNAL tag!"},
        {10, "Couldn't find CAM tag!"},
        {11, "Couldn't find PATS tag!"},
        {12, "Couldn't find TRANSPORT_STREAM tag!"},
        {13, "Couldn't find NETWORK tag!"},
        {14, "The config stored in the selected file is for a different type of receiver\nand uses an incompatible "
             "programming model!"},
        {CONFIG_MISSING_ITEM, "A setting is missing from the config file!"},
        {CONFIG_BAD_ADDRESS, "The config file holds an invalid IP address!"},
        {CONFIG_BAD_PORT, "The config file holds an invalid port number!"},
        {CONFIG_BAD_PID, "The config file holds an invalid PID!"},
        {CONFIG_UNKNOWN_NAME, "The config file holds a name that no setting takes!"},
        {CONFIG_BAD_NUMBER, "The config file holds an invalid number!"},
        {77, "Could not load config file (error 77)!"},
        {CONFIG_LOADED, ""},
    };
    for (const auto& [code, text] : loads) EXPECT_EQ(LoadFailureMessage(code), text) << code;
    EXPECT_EQ(SaveFailureMessage(CONFIG_SAVED), "");
    EXPECT_EQ(SaveFailureMessage(CONFIG_SAVE_NO_ROOT_TAG), "This type of receiver has no configuration file format!");
    EXPECT_EQ(SaveFailureMessage(CONFIG_SAVE_WRITE_FAILED), "Could not write config file!");
    EXPECT_EQ(SaveFailureMessage(9), "Could not save config file (error 9)!");
}

// A receiver with the K500's network settings and a satellite setting, and a file saved from it
// in which every network setting differs from what the receiver has now.
class ConfigFiles : public MainWindow {
protected:
    void SetUp() override
    {
        std::vector<int> settings = {SYMBOL_RATE};
        for (const auto& [id, text] : kNetwork) settings.push_back(id);
        Select({}, settings);
        receiver->SetCurrentParam(RECEIVER_IP, "10.0.0.9");
        receiver->SetCurrentParam(SUBNET_MASK, "255.255.0.0");
        receiver->SetCurrentParam(DEFAULT_GATEWAY_IP, "10.0.9.254");
        receiver->SetCurrentParam(UNICAST_STATUS_IP, "10.0.9.50");
        receiver->SetCurrentParam(UNICAST_STATUS_PORT, "6001");
        receiver->SetCurrentParam(BROADCAST_STATUS_PORT, "6517");
        receiver->SetCurrentParam(IGMP_ENABLE, "1");
        receiver->SetCurrentParam(SYMBOL_RATE, "30000");
        file = (appData.Folder() / "saved.xml").string();
        ASSERT_EQ(receiver->SaveConfigXml(file), CONFIG_SAVED);
        receiver->SetCurrentParam(RECEIVER_IP, kIp);
        for (const auto& [id, text] : kNetwork) receiver->SetCurrentParam(id, text);
        receiver->SetCurrentParam(SYMBOL_RATE, "27500");
        Ready();
    }

    void ExpectNetworkReverted()
    {
        for (int id : {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP, UNICAST_STATUS_PORT,
                       BROADCAST_STATUS_PORT, IGMP_ENABLE})
            EXPECT_EQ(receiver->applied.count(id), 0u) << "network setting " << id << " was sent";
        EXPECT_EQ(Current(RECEIVER_IP), kIp);
        EXPECT_EQ(Current(SUBNET_MASK), "255.255.255.0");
    }

    // "Load Configuration (with &network settings)" of the file, answering the question.
    void LoadWithNetwork(bool confirmed)
    {
        ScriptedFilePicker picker;
        picker.Answer(file);
        ScriptedPrompter prompter;
        prompter
            .ExpectQuestion("WARNING", "You are changing the network configuration of the receiver.  Is this OK?",
                            confirmed)
            .Expect("Success",
                    confirmed ? "New configuration successfully applied"
                              : "New configuration successfully applied, but without network changes.",
                    ui::Icon::Information);
        Issue(*window, cmd::LoadConfigurationWithNetwork);
        const ui::FileRequest& request = picker.Requests().front();
        EXPECT_EQ(request.initialName, "*.xml");
        EXPECT_EQ(request.filter, "Lumaq Receiver Configuration Files (*.xml)|*.xml|All Files (*.*)|*.*||");
        EXPECT_TRUE(request.mustExist);
    }

    std::string file;
};

TEST_F(ConfigFiles, LoadWithNetworkDeclinedAppliesAllButTheNetwork)
{
    LoadWithNetwork(false);
    EXPECT_EQ(log->Count("apply"), 1);
    EXPECT_EQ(receiver->applied.at(SYMBOL_RATE), "30000.000000");
    ExpectNetworkReverted();
    EXPECT_FALSE(window->loadWithNetwork);
}

TEST_F(ConfigFiles, LoadWithNetworkConfirmedSendsTheNetworkAndShowsTheNewAddress)
{
    LoadWithNetwork(true);
    EXPECT_EQ(receiver->applied.at(RECEIVER_IP), "10.0.0.9");
    EXPECT_EQ(receiver->applied.at(IGMP_ENABLE), "1");
    EXPECT_EQ(window->SelectedDeviceLine(), "K500 -> IP: 10.0.0.9  MAC: " + kMac);
}

TEST_F(ConfigFiles, LoadWithoutNetworkKeepsTheNetwork)
{
    ScriptedFilePicker picker;
    picker.Answer(file);
    ScriptedPrompter prompter;
    prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    Issue(*window, cmd::LoadConfiguration);
    EXPECT_EQ(receiver->applied.at(SYMBOL_RATE), "30000.000000");
    ExpectNetworkReverted();
}

TEST_F(ConfigFiles, FailedApplyDiscardsWhatWasStaged)
{
    receiver->applyAnswer = false;
    ScriptedFilePicker picker;
    picker.Answer(file);
    ScriptedPrompter prompter;
    prompter.Expect("Configuration Error",
                    "There were problems with the configuration!  The receiver may be in an intermediate state.",
                    ui::Icon::Error);
    Issue(*window, cmd::LoadConfiguration);
    EXPECT_EQ(log->Count("apply"), 1);
    EXPECT_FALSE(receiver->IsDirty(SYMBOL_RATE));
    EXPECT_EQ(Pending(SYMBOL_RATE), "27500");
}

TEST_F(ConfigFiles, RefusedFileShowsItsCodeAndDiscards)
{
    const std::string otherGroup = (appData.Folder() / "k700.xml").string();
    std::ofstream(otherGroup) << "<K700_CONFIG><NETWORK/><SATELLITE/><CONTENT/></K700_CONFIG>";
    const std::pair<std::string, std::string> cases[] = {
        {(appData.Folder() / "missing.xml").string(), "Could not open config file!"},
        {otherGroup, LoadFailureMessage(CONFIG_OTHER_MODEL_GROUP)},
    };
    for (const auto& [path, message] : cases) {
        ASSERT_TRUE(receiver->SetParam(SYMBOL_RATE, "1000"));
        ScriptedFilePicker picker;
        picker.Answer(path);
        ScriptedPrompter prompter;
        prompter.Expect("Failed!", message, ui::Icon::None);
        Issue(*window, cmd::LoadConfiguration);
        EXPECT_EQ(Pending(SYMBOL_RATE), "27500") << path;
        EXPECT_FALSE(receiver->IsDirty(SYMBOL_RATE)) << path;
    }
    EXPECT_EQ(log->Count("apply"), 0);
}

// A refused load leaves no "with network" choice behind for the next load.
TEST_F(ConfigFiles, RefusedLoadWithNetworkForgetsTheChoice)
{
    Report(*window);
    now += 3;
    window->OnStatusTick();
    {
        ScriptedPrompter prompter;
        prompter.Expect("INFO", kNotResponding, ui::Icon::Error);
        Issue(*window, cmd::LoadConfigurationWithNetwork);
    }
    EXPECT_FALSE(window->loadWithNetwork);
}

TEST_F(ConfigFiles, SaveWorksWithoutAnAnswerAndReportsAFailure)
{
    now += 10;
    window->OnStatusTick();
    ASSERT_FALSE(window->status.receiverResponding);
    const std::string saved = (appData.Folder() / "again.xml").string();
    {
        ScriptedFilePicker picker;
        picker.Answer(saved);
        Issue(*window, cmd::SaveConfiguration);
        const ui::FileRequest& request = picker.Requests().front();
        EXPECT_TRUE(request.confirmOverwrite);
        EXPECT_EQ(request.filter, "Lumaq Receiver Configuration Files (*.xml)|*.xml|All Files (*.*)|*.*||");
    }
    EXPECT_TRUE(std::filesystem::exists(saved));
    ScriptedFilePicker picker;
    picker.Answer((appData.Folder() / "no-such-folder" / "x.xml").string());
    ScriptedPrompter prompter;
    prompter.Expect("Failed!", "Could not write config file!", ui::Icon::None);
    Issue(*window, cmd::SaveConfiguration);
}

// --- output-encryption key ---------------------------------------------------------------

TEST_F(MainWindow, KeyLoadStagesTheFileAndValidIterations)
{
    Select({}, {CIPHER_SABER_KEY_FILE, CIPHER_SABER_ITERATIONS});
    Ready();
    struct Case {
        const char* iterations;  // the receiver's
        bool applies;
        const char* staged;  // the iterations sent with the key, nullptr for none
        const char* caption;
        const char* message;
    };
    const Case cases[] = {
        {"99", false, nullptr, "Error", "Key Load Failed !"},
        {"0", true, "1", "Output Encryption", "Key Loaded."},
        {"100", true, "1", "Output Encryption", "Key Loaded."},
        {"40", true, nullptr, "Output Encryption", "Key Loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iterations);
        receiver->SetCurrentParam(CIPHER_SABER_ITERATIONS, c.iterations);
        receiver->applyAnswer = c.applies;
        ScriptedFilePicker picker;
        picker.Answer("/keys/operator.csk");
        ScriptedPrompter prompter;
        prompter.Expect(c.caption, c.message, ui::Icon::None);
        Issue(*window, cmd::LoadOutputEncryptionKey);
        EXPECT_EQ(receiver->applied.at(CIPHER_SABER_KEY_FILE), "/keys/operator.csk");
        if (c.staged)
            EXPECT_EQ(receiver->applied[CIPHER_SABER_ITERATIONS], c.staged);
        else
            EXPECT_EQ(receiver->applied.count(CIPHER_SABER_ITERATIONS), 0u);
        EXPECT_EQ(picker.Requests().front().filter, "Cipher Saber Key Files (*.csk)|*.csk|All Files (*.*)|*.*||");
        // A key that failed to load is not left staged for a later apply.
        EXPECT_EQ(receiver->ParamEquals(CIPHER_SABER_KEY_FILE, "/keys/operator.csk", true), c.applies);
        receiver->DiscardChanges();
    }
}

// --- reboot ------------------------------------------------------------------------------

TEST_F(MainWindow, RebootAsksNothingResetsTheCountersAndWaitsForTheReceiver)
{
    Select({TOTAL_ETHERNET_PACKETS_OUT, DVB_CLEAR, SIGNAL_LOCK});
    receiver->SetCurrentParam(TOTAL_ETHERNET_PACKETS_OUT, "500");
    receiver->SetCurrentParam(DVB_CLEAR, "9");
    Ready();
    ASSERT_EQ(TextOf(window.get(), ctl::EthernetSent), "500");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Device Reset", "Receiver reboot successful", ui::Icon::None);
        Issue(*window, cmd::RebootButton);
    }
    EXPECT_EQ(log->Count("reboot"), 1);
    EXPECT_EQ(TextOf(window.get(), ctl::EthernetSent), "0");
    EXPECT_EQ(TextOf(window.get(), ctl::DvbClear), "0");
    ScriptedPrompter prompter;
    prompter.Expect("INFO", kNotResponding, ui::Icon::Error);
    Issue(*window, cmd::Reboot);
    EXPECT_EQ(log->Count("reboot"), 1);
}

// Commands that reach the window while the reboot's exchange runs, from a tray menu that the
// desktop draws (outside the input queue): the reboot itself is not run a second time, and another
// command runs once the exchange has ended.
TEST_F(MainWindow, ACommandReachingTheWindowDuringItsOwnWaitRunsOnce)
{
    Select({});
    Ready();
    receiver->duringReboot = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    bool aboutDuringTheReboot = false;
    QTimer::singleShot(30, window.get(), [this] {
        Issue(*window, cmd::TrayReboot);
        Issue(*window, cmd::TrayAbout);
    });
    ScriptedDialogs dialogs;
    dialogs.Then([&](QDialog& about) {
        aboutDuringTheReboot = log->Count("reboot") == 0;
        about.reject();
    });
    ScriptedPrompter prompter;
    prompter.Expect("Device Reset", "Receiver reboot successful", ui::Icon::None);
    Issue(*window, cmd::RebootButton);
    ASSERT_TRUE(WaitFor([&] { return dialogs.Runs() == 1; }));
    DeliverQueued();
    dialogs.VerifyDone();
    prompter.VerifyDone();
    EXPECT_EQ(log->Count("reboot"), 1) << "the reboot ran again";
    EXPECT_FALSE(aboutDuringTheReboot) << "the About box opened during the reboot's exchange";
}

// A status tick that comes while an exchange with the receiver runs beside the event loop is
// skipped: the report it would have shown waits for the next tick.
TEST_F(MainWindow, StatusTickDuringAnExchangeIsSkipped)
{
    Select({TOTAL_ETHERNET_PACKETS_OUT});
    receiver->SetCurrentParam(TOTAL_ETHERNET_PACKETS_OUT, "500");
    Ready();
    ASSERT_EQ(TextOf(window.get(), ctl::EthernetSent), "500");
    receiver->SetCurrentParam(TOTAL_ETHERNET_PACKETS_OUT, "600");
    window->pollState.newStatus.store(true);
    const int ticks = window->status.timerTicks;
    std::atomic<bool> ticked{false};
    QTimer::singleShot(10, window.get(), [&] {
        window->OnStatusTick();
        ticked = true;
    });
    ui::RunBeside(static_cast<ReceiverDevice*>(receiver), [&ticked] {
        for (int i = 0; i < 500 && !ticked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    ASSERT_TRUE(ticked);
    EXPECT_EQ(window->status.timerTicks, ticks);
    EXPECT_EQ(TextOf(window.get(), ctl::EthernetSent), "500");
    EXPECT_TRUE(window->pollState.newStatus.load()) << "the report was taken by a skipped tick";
    window->OnStatusTick();
    EXPECT_EQ(TextOf(window.get(), ctl::EthernetSent), "600");
}

// --- password change ---------------------------------------------------------------------

TEST_F(MainWindow, PasswordChangeRules)
{
    Select();
    struct Case {
        const char* password;
        const char* confirmation;
        bool accepted;  // the receiver's answer
        const char* caption;
        const char* message;
        bool ends;
    };
    const Case cases[] = {
        {"ab\\cd", "ab\\cd", true, "Verification Failed", "Password cannot include the \\ character! Try Again.", false},
        {"alpha", "alpah", true, "Verification Failed", "Password entries did not match! Try Again.", false},
        {"alpha", "alpha", false, "Failure", "Password Change Failed", false},
        {"alpha", "alpha", true, "Success", "Password Successfully Changed", true},
        {"", "", true, "Success", "Password Successfully Changed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + "/" + c.confirmation);
        receiver->passwordAnswer = c.accepted;
        log->events.clear();
        CPassword_Change_Dialog dialog(receiver);
        int endings = 0;
        QObject::connect(&dialog, &QDialog::finished, [&endings] { ++endings; });
        dialog.show();
        Type(&dialog, CPassword_Change_Dialog::kNewPasswordEdit, c.password);
        Type(&dialog, CPassword_Change_Dialog::kConfirmationEdit, c.confirmation);
        ScriptedPrompter prompter;
        prompter.Expect(c.caption, c.message, ui::Icon::None);
        PressOk(dialog);
        EXPECT_EQ(endings, c.ends ? 1 : 0);
        const bool sent = std::string(c.password) == c.confirmation && std::string(c.password).find('\\') == std::string::npos;
        EXPECT_EQ(log->Count(std::string("password:") + c.password), sent ? 1 : 0);
        if (!c.ends) {
            EXPECT_EQ(TextOf(&dialog, CPassword_Change_Dialog::kNewPasswordEdit), "");
            EXPECT_EQ(TextOf(&dialog, CPassword_Change_Dialog::kConfirmationEdit), "");
            EXPECT_EQ(dialog.focusWidget(),
                      dialog.findChild<QLineEdit*>(ui::IdName(CPassword_Change_Dialog::kNewPasswordEdit)));
        }
    }
    CPassword_Change_Dialog dialog(receiver);
    const auto* edit = dialog.findChild<QLineEdit*>(ui::IdName(CPassword_Change_Dialog::kNewPasswordEdit));
    EXPECT_EQ(edit->maxLength(), 8);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
}

// The key comes from the protocol settings in force, not from the console.
TEST_F(MainWindow, PasswordChangeUsesTheKeyOfTheProtocolSettings)
{
    Select();
    Ready();
    const ProtocolSettings original = GetProtocolSettings();
    ProtocolSettings changed = original;
    changed.passwordChangeKey.fill(0xA5);
    SetProtocolSettings(changed);
    ScriptedDialogs dialogs;
    dialogs.Then([](QDialog& dialog) {
        Type(&dialog, CPassword_Change_Dialog::kNewPasswordEdit, "newpass");
        Type(&dialog, CPassword_Change_Dialog::kConfirmationEdit, "newpass");
        ScriptedPrompter prompter;
        prompter.Expect("Success", "Password Successfully Changed");
        PressOk(dialog);
    });
    Issue(*window, cmd::ChangePassword);
    SetProtocolSettings(original);
    EXPECT_EQ(receiver->passwordKey, changed.passwordChangeKey);
    EXPECT_EQ(log->Count("password:newpass"), 1);
}

// --- About box ---------------------------------------------------------------------------

// The CAM firmware shows whenever the receiver reports it, also without a CAM type; the box
// "Condition Access Module" is hidden only when the receiver reports neither.
TEST_F(MainWindow, AboutBoxTexts)
{
    ReleaseVersionMS = 0x00020003;
    ReleaseVersionLS = 0x00040005;
    struct Case {
        const char* name;
        std::map<int, std::string> values;
        std::map<int, std::string> texts;
        bool camGroup;
        bool camTypeLine;
    };
    const Case cases[] = {
        {"Full",
         {{DSP_VERSION, "2"}, {DSP_REVISION, "5"}, {DSP_MINOR_REVISION, "1"}, {RF_FIRMWARE_VERSION, "291"},
          {FPGA_VERSION, "3"}, {FPGA_REVISION, "7"}, {CAM_VERSION, "1"}, {CAM_REVISION, "4"}, {PROTOCOL_VERSION, "2"},
          {PROTOCOL_REVISION, "0"}, {CAM_TYPE, "CI+"}},
         {{CAboutDlg::kDspVersion, "DSP firmware version 2.5.1"},
          {CAboutDlg::kMicroVersion, "Receiver micro firmware version 1.23"},
          {CAboutDlg::kFpgaVersion, "FPGA firmware version 3.7"},
          {CAboutDlg::kCamVersion, "CAM firmware version 1.4"},
          {CAboutDlg::kProtocolVersion, "Communication protocol version 2.0"},
          {CAboutDlg::kCamType, "Type: Common Interface Plus"}},
         true,
         true},
        {"DspWithoutMinorAndCi",
         {{DSP_VERSION, "2"}, {DSP_REVISION, "5"}, {CAM_TYPE, "CI"}},
         {{CAboutDlg::kDspVersion, "DSP firmware version 2.5"}, {CAboutDlg::kCamType, "Type: Common Interface"},
          {CAboutDlg::kMicroVersion, ""}, {CAboutDlg::kFpgaVersion, ""}, {CAboutDlg::kCamVersion, ""}},
         true,
         true},
        {"UnknownCamType", {{CAM_TYPE, "X"}}, {{CAboutDlg::kCamType, "Type: Unkown"}}, true, true},
        {"CamFirmwareWithoutCamType",
         {{CAM_VERSION, "3"}, {CAM_REVISION, "2"}},
         {{CAboutDlg::kCamVersion, "CAM firmware version 3.2"}, {CAboutDlg::kCamType, ""}},
         true,
         false},
        {"Bare",
         {},
         {{CAboutDlg::kDspVersion, ""}, {CAboutDlg::kCamType, ""}, {CAboutDlg::kProtocolVersion, ""}},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ids;
        for (const auto& [id, text] : c.values) ids.push_back(id);
        auto about = MakeReceiver(R_K500CA, kIp, kMac, log, ids);
        for (const auto& [id, text] : c.values) about->SetCurrentParam(id, text);
        CAboutDlg dialog(about.get());
        EXPECT_EQ(dialog.windowTitle().toStdString(), "About K500CA Management Console");
        EXPECT_EQ(TextOf(&dialog, CAboutDlg::kReceiverName), "Lumaq K500CA Receiver");
        EXPECT_EQ(TextOf(&dialog, CAboutDlg::kRelease), "Release 2.3.4.5");
        EXPECT_EQ(TextOf(&dialog, CAboutDlg::kLibraryVersion), "Communication Library version 3.54 25/08/2015");
        for (const auto& [id, text] : c.texts) EXPECT_EQ(TextOf(&dialog, id), text) << id;
        EXPECT_EQ(dialog.findChild<QGroupBox*>(ui::IdName(CAboutDlg::kCamGroup))->isHidden(), !c.camGroup);
        EXPECT_EQ(dialog.findChild<QLabel*>(ui::IdName(CAboutDlg::kCamVersion))->isHidden(), false);
        EXPECT_EQ(dialog.findChild<QLabel*>(ui::IdName(CAboutDlg::kCamType))->isHidden(), !c.camTypeLine);
    }
}

// --- firmware download entry ---------------------------------------------------------------

// The download closes the receiver's sockets: the poll stays off the receiver from its start,
// and the program ends after it whatever its result.
TEST_F(MainWindow, FirmwareDownloadRunsWithThePollOffAndEndsTheProgram)
{
    int pollsDuring = -1;
    firmwareDownload = [&](QWidget*, ReceiverDevice& device) {
        const int before = receiver->polls.load();
        device.CloseDevice();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pollsDuring = receiver->polls.load() - before;
    };
    Select();
    Ready();
    // Without the pause the thread polls every few milliseconds.
    while (receiver->polls.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ScriptedPrompter prompter;
    prompter.Expect("Code Download Exit", "You will need to resart the application.", ui::Icon::None);
    Issue(*window, cmd::ChangeFirmware);
    EXPECT_EQ(pollsDuring, 0);
    EXPECT_EQ(ends, std::vector<int>{0});
    EXPECT_EQ(log->Count("destroyed:" + kIp), 1);
}

// --- minimising ----------------------------------------------------------------------------

TEST_F(MainWindow, MinimisingHidesOnlyWhereATrayExists)
{
    for (bool trayAvailable : {true, false}) {
        SCOPED_TRACE(trayAvailable);
        tray->available = trayAvailable;
        Select();
        window->show();
        Issue(*window, cmd::MinimizeToTray);
        EXPECT_EQ(window->isHidden(), trayAvailable);
        window->showNormal();
        window->setWindowState(Qt::WindowMinimized);
        EXPECT_EQ(window->isHidden(), trayAvailable);
        window->OnClose();
    }
}

// --- content ---------------------------------------------------------------------------------

// The content command opens the PID and destination editor for a receiver without a video
// program table, the content sheet for the models from 30 on that keep one and the program table
// editor below.
TEST_F(MainWindow, ContentOpensTheEditorOfTheModel)
{
    for (int kind : {R_K500, R_K700}) {
        model = kind;
        Select();
        Ready();
        ASSERT_NE(window->contentSheet, nullptr);
        ScriptedDialogs dialogs;
        for (int run = 0; run < 3; ++run)
            dialogs.Then([this](QDialog& dialog) {
                EXPECT_EQ(&dialog, &window->pidEditor);
                EXPECT_EQ(window->pidEditor.device, receiver);
                PressCancel(dialog);
            });
        for (int id : {cmd::ContentConfiguration, cmd::AvContentButton, cmd::TrayContent}) Issue(*window, id);
        EXPECT_EQ(dialogs.Runs(), 3);
        window->OnClose();
        window.reset();
    }

    // A K500V gets the program table editor, which asks the receiver for its program information.
    model = R_K500V;
    Select({SIZE_VPROGRAM_LIST});
    Ready();
    {
        ScriptedDialogs dialogs;
        for (int run = 0; run < 3; ++run)
            dialogs.Then([this](QDialog& dialog) {
                EXPECT_EQ(&dialog, &window->programDialog);
                EXPECT_EQ(dialog.windowTitle().toStdString(), "Program Selection");
                PressCancel(dialog);
            });
        for (int id : {cmd::ContentConfiguration, cmd::AvContentButton, cmd::TrayContent}) Issue(*window, id);
        EXPECT_EQ(dialogs.Runs(), 3);
        EXPECT_EQ(log->Count("refresh"), 3);
    }
    window->OnClose();
    window.reset();

    model = R_K700;
    Select({SIZE_VPROGRAM_LIST});
    Ready();
    ScriptedDialogs dialogs;
    for (int run = 0; run < 3; ++run)
        dialogs.Then([this](QDialog& dialog) {
            EXPECT_EQ(&dialog, window->contentSheet.get());
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Content Configuration");
            EXPECT_EQ(window->contentSheet->GetDevice(), receiver);
            PressCancel(dialog);
        });
    for (int id : {cmd::ContentConfiguration, cmd::AvContentButton, cmd::TrayContent}) Issue(*window, id);
    EXPECT_EQ(dialogs.Runs(), 3);
}

// --- live status -----------------------------------------------------------------------------

TEST_F(MainWindow, LiveStatusOnAManualClock)
{
    Select({SIGNAL_STRENGTH_AS_DBM, SIGNAL_LOCK, DATA_LOCK, CAM_STATUS});
    receiver->SetCurrentParam(SIGNAL_STRENGTH_AS_DBM, "-42");
    receiver->SetCurrentParam(SIGNAL_LOCK, "1");
    receiver->SetCurrentParam(DATA_LOCK, "1");
    receiver->SetCurrentParam(CAM_STATUS, "1");
    window->OnStatusTick();
    EXPECT_EQ(TextOf(window.get(), ctl::SignalText), "???");
    Report(*window);
    EXPECT_EQ(TextOf(window.get(), ctl::SignalText), "-42 dBm");
    EXPECT_EQ(window->findChild<QProgressBar*>(ui::IdName(ctl::SignalBar))->value(), 50);
    EXPECT_EQ(window->status.view.caModule, Light::Yellow);
    EXPECT_EQ(tray->icons, (std::vector<int>{132, 135}));

    now += 2;
    window->OnStatusTick();
    EXPECT_TRUE(window->status.receiverResponding);
    now += 1;
    window->OnStatusTick();
    EXPECT_FALSE(window->status.receiverResponding);
    EXPECT_EQ(TextOf(window.get(), ctl::SignalText), "???");
    EXPECT_EQ(window->findChild<QProgressBar*>(ui::IdName(ctl::SignalBar))->value(), 0);
    EXPECT_EQ(tray->icons, (std::vector<int>{132, 135, 132}));
    ScriptedPrompter prompter;
    prompter.Expect("INFO", kNotResponding, ui::Icon::Error);
    Issue(*window, cmd::SatelliteButton);
}

}  // namespace
}  // namespace testsupport
