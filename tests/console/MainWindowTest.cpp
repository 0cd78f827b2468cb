// The main window: what a selected receiver's parameters enable, its title, the start of live
// status, and every orderly way it closes.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "console/CommandIds.h"
#include "console/FixedKeyExchange.h"
#include "console/LumaqMgmt.h"
#include "core/CommandAuth.h"
#include "core/ReceiverModel.h"
#include "platform/ui/Commands.h"
#include "tests/console/ConsoleFixture.h"

namespace testsupport {
namespace {

const std::string kIp = "10.0.0.1";
const std::string kMac = "02-51-73-00-00-01";

// The commands whose state depends on the receiver: menu items and buttons.
const int kMenuItems[] = {cmd::ChangePassword, cmd::ChangeFirmware,       cmd::CamConfiguration,
                          cmd::IpDataConfiguration, cmd::IpRemapping, cmd::ContentConfiguration,
                          cmd::PatConfiguration, cmd::VideoWizard};
const int kButtons[] = {cmd::CamButton, cmd::IpDataContentButton, cmd::IpRemapButton, cmd::AvContentButton,
                        cmd::PatButton};

const std::vector<std::string> kFileWithKey = {"&Save Configuration",
                                               "&Load Configuration (without network settings)",
                                               "Load Configuration (with &network settings)",
                                               "",
                                               "Change &Password",
                                               "Change &Firmware",
                                               "Load Output Encryption &Key",
                                               "",
                                               "E&xit"};
const std::vector<std::string> kFileWithoutKey = {"&Save Configuration",
                                                  "&Load Configuration (without network settings)",
                                                  "Load Configuration (with &network settings)",
                                                  "",
                                                  "Change &Password",
                                                  "Change &Firmware",
                                                  "E&xit"};

struct CapabilityCase {
    const char* name;
    int model;
    std::vector<int> params;
    // Expected:
    std::vector<int> enabled;  // of kMenuItems and kButtons; the others are disabled
    std::vector<std::string> fileMenu;
    std::string ipDataGroup;
    std::string avDataGroup;
    std::string contentItem;
    bool carrierToNoise;
    bool camLabel;
    int fixedKeyFlag;  // set to 5 before; 0 when the receiver keeps fixed keys
    std::string title;
};

class Capabilities : public ConsoleTest, public ::testing::WithParamInterface<CapabilityCase> {};

TEST_P(Capabilities, EnableCommandsAndTitleTheWindow)
{
    const CapabilityCase& c = GetParam();
    ReleaseVersionMS = 0x00010002;
    ReleaseVersionLS = 0x00030004;
    FixedKeyDialogFlag = 5;
    finder->found.push_back(MakeReceiver(c.model, kIp, kMac, log, c.params));
    CLumaqMgmtDlg dialog(nullptr, Services());
    ScriptedModalRunner runner;
    runner.Then(ChooseFound(kIp));
    if (std::find(c.params.begin(), c.params.end(), PASSWORD) != c.params.end()) runner.Then(EnterPassword("secret"));

    dialog.OnInitDialog();

    for (int id : kMenuItems) {
        const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
        EXPECT_EQ(dialog.commands.IsMenuItemEnabled(id), expected) << "menu item " << id;
    }
    for (int id : kButtons) {
        const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
        EXPECT_EQ(dialog.commands.IsButtonEnabled(id), expected) << "button " << id;
    }
    for (int id : {cmd::SaveConfiguration, cmd::LoadConfiguration, cmd::LoadConfigurationWithNetwork})
        EXPECT_TRUE(dialog.commands.IsMenuItemEnabled(id)) << id;
    std::vector<std::string> file;
    for (QAction* action : ui::FindSubMenu(dialog.MenuBar(), QStringLiteral("&File"))->actions())
        file.push_back(action->text().toStdString());
    EXPECT_EQ(file, c.fileMenu);
    EXPECT_EQ(ui::FindControl<QGroupBox>(&dialog, ctl::IpDataGroup)->title().toStdString(), c.ipDataGroup);
    EXPECT_EQ(ui::FindControl<QGroupBox>(&dialog, ctl::AvDataGroup)->title().toStdString(), c.avDataGroup);
    EXPECT_EQ(dialog.commands.MenuItem(cmd::ContentConfiguration)->text().toStdString(), c.contentItem);
    EXPECT_EQ(ui::FindControl<QLabel>(&dialog, ctl::CarrierToNoiseLabel)->isHidden(), !c.carrierToNoise);
    EXPECT_EQ(ui::FindControl<QLabel>(&dialog, ctl::CarrierToNoiseValue)->isHidden(), !c.carrierToNoise);
    EXPECT_EQ(ui::FindControl<QLabel>(&dialog, ctl::CaModuleLabel)->isEnabled(), c.camLabel);
    EXPECT_EQ(FixedKeyDialogFlag, c.fixedKeyFlag);
    EXPECT_EQ(dialog.WindowTitle(), c.title);
    EXPECT_EQ(dialog.commands.MenuItem(cmd::About)->text().toStdString(), "About " + c.title);

    dialog.OnClose();
}

const std::string kK500Title = "K500 Management Console V1.2.3.4";

const CapabilityCase kCapabilityCases[] = {
    {"Bare", R_K500, {}, {}, kFileWithoutKey, "IP Data", "A / V Data", "A/&V Content Configuration...", false, false, 5,
     kK500Title},
    {"ConditionalAccessAndIpData",
     R_K500CA,
     {PASSWORD, CODE_DOWNLOAD, CIPHER_SABER_KEY_FILE, SIZE_CA_PROGRAM_LIST, CAM_STATUS, MPE, CARRIER_TO_NOISE,
      RAW_FORWARD_FLAG},
     {cmd::ChangePassword, cmd::ChangeFirmware, cmd::CamConfiguration, cmd::CamButton, cmd::IpDataConfiguration,
      cmd::IpDataContentButton},
     kFileWithKey,
     "Data",
     "A / V Data",
     "A/&V Content Configuration...",
     true,
     true,
     5,
     "K500CA Management Console V1.2.3.4"},
    {"ProgramsWithoutIpData",
     R_K700,
     {SIZE_VPROGRAM_LIST},
     {cmd::ContentConfiguration, cmd::AvContentButton},
     kFileWithoutKey,
     "IP Data",
     "Programs",
     "Programs",
     false,
     false,
     5,
     "K700 Management Console V1.2.3.4"},
    {"ProgramsAndIpData",
     R_K700,
     {SIZE_VPROGRAM_LIST, MPE},
     {cmd::ContentConfiguration, cmd::AvContentButton, cmd::IpDataConfiguration, cmd::IpDataContentButton},
     kFileWithoutKey,
     "IP Data",
     "Programs",
     "Programs",
     false,
     false,
     5,
     "K700 Management Console V1.2.3.4"},
    {"PatRemapAndFixedKeys",
     R_K500,
     {SIZE_MINI_PAT_LIST, RAW_FORWARD_FLAG, SIZE_IP_REMAP_LIST, SIZE_FIXED_KEY_LIST},
     {cmd::ContentConfiguration, cmd::PatConfiguration, cmd::VideoWizard, cmd::AvContentButton, cmd::PatButton,
      cmd::IpRemapping, cmd::IpRemapButton},
     kFileWithoutKey,
     "IP Data",
     "A / V Data",
     "A/&V Content Configuration...",
     false,
     false,
     0,
     kK500Title},
};

INSTANTIATE_TEST_SUITE_P(Console, Capabilities, ::testing::ValuesIn(kCapabilityCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ConsoleTest, SelectedReceiverStartsLiveStatusAndCloseReleasesEverything)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    CLumaqMgmtDlg dialog(nullptr, Services());
    ScriptedModalRunner runner;
    runner.Then(ChooseFound(kIp));
    dialog.OnInitDialog();

    EXPECT_TRUE(tray->added);
    EXPECT_EQ(tray->tip, "Lumaq Management Console");
    EXPECT_EQ(tray->icons, std::vector<int>{132});
    EXPECT_TRUE(dialog.pollState.active.load());
    EXPECT_EQ(dialog.timers.Period(IDT_STATUS), 400);
    EXPECT_FALSE(dialog.timers.IsRunning(IDT_EXIT));
    EXPECT_TRUE(dialog.ShowOnRun());

    // Neither Escape nor Enter ends the main window.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &press);
        EXPECT_FALSE(dialog.Ended()) << key;
    }

    // "E&xit" is the orderly close: the thread ends before the receiver is released.
    dialog.commands.Issue(cmd::Exit);
    EXPECT_FALSE(dialog.pollState.active.load());
    EXPECT_TRUE(dialog.pollState.stopRequested.load());
    EXPECT_EQ(dialog.selectedDevice, nullptr);
    EXPECT_EQ(log->Count("destroyed:" + kIp), 1);
    EXPECT_TRUE(tray->removed);
    EXPECT_TRUE(dialog.Ended());
    EXPECT_EQ(dialog.result(), ui::IdOk);
    EXPECT_FALSE(dialog.timers.IsRunning(IDT_STATUS));
    EXPECT_TRUE(exitCodes.empty());
}

// Closing the selected receiver has it wipe what its login left in its signing context, after
// its sockets closed and before it is released.
TEST_F(ConsoleTest, ClosingTheReceiverForgetsTheLogin)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    CLumaqMgmtDlg dialog(nullptr, Services());
    ScriptedModalRunner runner;
    runner.Then(ChooseFound(kIp));
    dialog.OnInitDialog();
    EXPECT_EQ(log->Count("forget"), 0);
    dialog.OnClose();
    ASSERT_GE(log->events.size(), 2u);
    EXPECT_EQ(log->events[log->events.size() - 2], "forget");
    EXPECT_EQ(log->events.back(), "destroyed:" + kIp);
}

TEST_F(ConsoleTest, WindowCloseBoxIsTheOrderlyClose)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    CLumaqMgmtDlg dialog(nullptr, Services());
    ScriptedModalRunner runner;
    runner.Then(ChooseFound(kIp));
    dialog.OnInitDialog();
    dialog.show();
    dialog.close();
    EXPECT_TRUE(dialog.Ended());
    EXPECT_FALSE(dialog.pollState.active.load());
    EXPECT_EQ(log->Count("destroyed:" + kIp), 1);
}

// Cancelling the device list ends the program through the exit timer, without a message and
// without ever showing the main window.
TEST_F(ConsoleTest, CancelledSelectionEndsTheProgramUnseen)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    ScriptedPrompter prompter;
    ScriptedModalRunner runner;
    bool everVisible = false;
    runner.Then(CancelList()).Then([&](ui::Dialog& main) {
        // The main window's own run: it stays hidden until the exit timer closes it.
        QElapsedTimer clock;
        clock.start();
        while (!main.Ended() && clock.elapsed() < 5000) {
            everVisible |= main.isVisible();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    });
    CLumaqMgmtApp app(Services());
    EXPECT_FALSE(app.InitInstance());
    EXPECT_FALSE(everVisible);
    EXPECT_TRUE(tray->removed);
    EXPECT_EQ(log->Count("destroyed:" + kIp), 1);
    EXPECT_TRUE(exitCodes.empty());
}

}  // namespace
}  // namespace testsupport
