// The main window: what a selected receiver's parameters enable, its title, the start of live
// status, and every orderly way it closes.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "console/CommandIds.h"
#include "core/FixedKeyExchange.h"
#include "console/LumaqMgmt.h"
#include "core/ReceiverModel.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"

namespace testsupport {
namespace {

// Runs the console's main window in-process against scripted receivers, scripted dialog answers
// and a recorded tray. The window tests put a receiver into finder->found before building the
// window, then start it and read its widgets, its poll state and its selected device. What happens
// on the way out is read from shared fixture state: log holds the receivers' events in order, ends
// the results the window ended with, and tray the icon's life. Tests that check ends call Watch
// before the start. The last test goes through the application object and a real event loop
// instead.
const std::string kIp = "10.0.0.1";
const std::string kMac = "02-51-73-00-00-01";

// The commands whose state depends on the receiver: the menu item's id, the id of the button
// that shows the same command (0 for none) and the tray's id for it (0 for none).
struct Command {
    int menu;
    int button;
    int tray;
};
// A row with a tray id claims that the menu id and the tray id lead to the same action object,
// even where the two ids differ, as with VideoWizard and VideoWizardAlternate.
const Command kCommands[] = {
    {cmd::ChangePassword, 0, 0},
    {cmd::ChangeFirmware, 0, 0},
    {cmd::CamConfiguration, cmd::CamButton, 0},
    {cmd::IpDataConfiguration, cmd::IpDataContentButton, 0},
    {cmd::IpRemapping, cmd::IpRemapButton, 0},
    {cmd::ContentConfiguration, cmd::AvContentButton, cmd::TrayContent},
    {cmd::PatConfiguration, cmd::PatButton, 0},
    {cmd::VideoWizard, 0, cmd::VideoWizardAlternate},
    // Always enabled.
    {cmd::SaveConfiguration, 0, 0},
    {cmd::NetworkConfiguration, cmd::NetworkButton, cmd::TrayNetwork},
    {cmd::SatelliteConfiguration, cmd::SatelliteButton, cmd::TraySatellite},
    {cmd::Reboot, cmd::RebootButton, cmd::TrayReboot},
};
// The two load commands appear here but not in kCommands, so the table loop does not reach them
// and the test checks this list again on its own.
const int kAlwaysEnabled[] = {cmd::SaveConfiguration, cmd::LoadConfiguration, cmd::LoadConfigurationWithNetwork,
                              cmd::NetworkConfiguration, cmd::SatelliteConfiguration, cmd::Reboot};

// The whole menu is compared in order, so an item that is added, dropped or moved must be changed
// here too. The ampersands mark Qt's shortcut letters and are part of the text that is compared.
const std::vector<std::string> kFileWithKey = {"&Save Configuration",
                                               "&Load Configuration (without network settings)",
                                               "Load Configuration (with &network settings)",
                                               "",
                                               "Change &Password",
                                               "Change &Firmware",
                                               "Load Output Encryption &Key",
                                               "",
                                               "E&xit"};
// Without the key item the entry after it goes as well: seven entries against nine, with "E&xit"
// straight after "Change &Firmware".
const std::vector<std::string> kFileWithoutKey = {"&Save Configuration",
                                                  "&Load Configuration (without network settings)",
                                                  "Load Configuration (with &network settings)",
                                                  "",
                                                  "Change &Password",
                                                  "Change &Firmware",
                                                  "E&xit"};

// One row of the parameterised test: the model and params build the receiver, and everything after
// them is what the window must show once that receiver is selected.
struct CapabilityCase {
    const char* name;
    int model;
    // The parameters the scripted receiver is made with. PASSWORD also changes the course of the
    // test, because a login prompt then follows the device list.
    std::vector<int> params;
    // Expected:
    std::vector<int> enabled;  // menu ids of kCommands besides the ones always enabled
    std::vector<std::string> fileMenu;
    std::string ipDataGroup;
    std::string avDataGroup;
    std::string contentItem;
    // Covers both the caption and the value label, which are hidden when this is false.
    bool carrierToNoise;
    // Unlike the carrier-to-noise pair, this label is checked for being enabled, not for being
    // hidden.
    bool camLabel;
    int fixedKeyFlag;  // set to 5 before; 0 when the receiver keeps fixed keys
    std::string title;
};

class Capabilities : public ConsoleTest, public ::testing::WithParamInterface<CapabilityCase> {};

// Each command is one action: its menu item, its button and its tray id show one enabled state.
TEST_P(Capabilities, EnableCommandsAndTitleTheWindow)
{
    const CapabilityCase& c = GetParam();
    ReleaseVersionMS = 0x00010002;
    ReleaseVersionLS = 0x00030004;
    // Any start value but 0 would do: a row that expects 0 then proves that the window wrote the
    // flag, and a row that expects 5 proves that it was left alone.
    FixedKeyDialogFlag = 5;
    finder->found.push_back(MakeReceiver(c.model, kIp, kMac, log, c.params));
    CLumaqMgmtDlg window(Services());
    ScriptedDialogs dialogs;
    dialogs.Then(ChooseFound(kIp));
    // Answers are queued in the order the dialogs open: first the device list, then the login,
    // which is scripted just for receivers that have PASSWORD.
    if (std::find(c.params.begin(), c.params.end(), PASSWORD) != c.params.end()) dialogs.Then(EnterPassword("secret"));

    StartUp(window);

    for (const Command& command : kCommands) {
        SCOPED_TRACE("command " + std::to_string(command.menu));
        QAction* action = CommandAction(&window, command.menu);
        ASSERT_NE(action, nullptr);
        // A nonzero count in either list means enabled. In the "ProgramsWithoutIpData" row
        // ContentConfiguration is in c.enabled and gives true, while IpRemapping is in neither
        // list and gives false.
        const bool expected = std::count(c.enabled.begin(), c.enabled.end(), command.menu) ||
                              std::count(std::begin(kAlwaysEnabled), std::end(kAlwaysEnabled), command.menu);
        EXPECT_EQ(action->isEnabled(), expected);
        if (command.button) {
            auto* button = window.findChild<QToolButton*>(ui::IdName(command.button));
            ASSERT_NE(button, nullptr);
            // Comparing the action itself, not just the state, shows that the button follows later
            // changes of the command as well.
            EXPECT_EQ(button->defaultAction(), action);
            EXPECT_EQ(button->isEnabled(), expected);
        }
        if (command.tray) {
            // The same pointer is enough here: one action cannot have a different enabled state
            // for the tray.
            EXPECT_EQ(CommandAction(&window, command.tray), action);
        }
    }
    for (int id : kAlwaysEnabled) EXPECT_TRUE(CommandAction(&window, id)->isEnabled()) << id;
    std::vector<std::string> file;
    // The file menu is taken by position, as the first menu of the bar, so another menu put before
    // it would break this comparison.
    for (QAction* action : window.menuBar()->actions().front()->menu()->actions())
        file.push_back(action->text().toStdString());
    EXPECT_EQ(file, c.fileMenu);
    EXPECT_EQ(window.findChild<QGroupBox*>(ui::IdName(ctl::IpDataGroup))->title().toStdString(), c.ipDataGroup);
    EXPECT_EQ(window.findChild<QGroupBox*>(ui::IdName(ctl::AvDataGroup))->title().toStdString(), c.avDataGroup);
    EXPECT_EQ(CommandAction(&window, cmd::ContentConfiguration)->text().toStdString(), c.contentItem);
    // A QToolButton takes its text from its default action, so the item's change to "Programs"
    // would reach the button if its caption were not kept apart.
    EXPECT_EQ(TextOf(&window, cmd::AvContentButton), "Content") << "the button keeps its caption";
    // isHidden() reports whether the label itself was hidden, whatever the state of its parents,
    // which isVisible() would mix in.
    EXPECT_EQ(window.findChild<QLabel*>(ui::IdName(ctl::CarrierToNoiseLabel))->isHidden(), !c.carrierToNoise);
    EXPECT_EQ(window.findChild<QLabel*>(ui::IdName(ctl::CarrierToNoiseValue))->isHidden(), !c.carrierToNoise);
    EXPECT_EQ(window.findChild<QLabel*>(ui::IdName(ctl::CaModuleLabel))->isEnabled(), c.camLabel);
    EXPECT_EQ(FixedKeyDialogFlag, c.fixedKeyFlag);
    EXPECT_EQ(window.WindowTitle(), c.title);
    EXPECT_EQ(CommandAction(&window, cmd::About)->text().toStdString(), "About " + c.title);

    window.OnClose();
}

const std::string kK500Title = "K500 Management Console V1.2.3.4";

// The rows vary parameters that act together. RAW_FORWARD_FLAG stands in two rows, but the PAT,
// content and wizard commands are expected just where SIZE_MINI_PAT_LIST is there too. Likewise
// the "Data" group title is expected where MPE and RAW_FORWARD_FLAG meet; either one without the
// other keeps "IP Data".
const CapabilityCase kCapabilityCases[] = {
    {"Bare", R_K500, {}, {}, kFileWithoutKey, "IP Data", "A / V Data", "A/&V Content Configuration...", false, false, 5,
     kK500Title},
    {"ConditionalAccessAndIpData",
     R_K500CA,
     {PASSWORD, CODE_DOWNLOAD, CIPHER_SABER_KEY_FILE, SIZE_CA_PROGRAM_LIST, CAM_STATUS, MPE, CARRIER_TO_NOISE,
      RAW_FORWARD_FLAG},
     {cmd::ChangePassword, cmd::ChangeFirmware, cmd::CamConfiguration, cmd::IpDataConfiguration},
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
     {cmd::ContentConfiguration},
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
     {cmd::ContentConfiguration, cmd::IpDataConfiguration},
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
     {cmd::ContentConfiguration, cmd::PatConfiguration, cmd::VideoWizard, cmd::IpRemapping},
     kFileWithoutKey,
     "IP Data",
     "A / V Data",
     "A/&V Content Configuration...",
     false,
     false,
     0,
     kK500Title},
};

// The row's name becomes the end of the test's name, as in "EnableCommandsAndTitleTheWindow/Bare",
// so names must be unique and limited to characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Console, Capabilities, ::testing::ValuesIn(kCapabilityCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ConsoleTest, SelectedReceiverStartsLiveStatusAndCloseReleasesEverything)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    CLumaqMgmtDlg window(Services());
    // Attached before the start, so that an end during start-up would also show in the check that
    // ends is still empty.
    Watch(window);
    ScriptedDialogs dialogs;
    dialogs.Then(ChooseFound(kIp));
    StartUp(window);

    EXPECT_TRUE(tray->added);
    EXPECT_EQ(tray->tip, "Lumaq Management Console");
    EXPECT_EQ(tray->icons, std::vector<int>{132});
    EXPECT_TRUE(window.pollState.active.load());
    EXPECT_TRUE(window.statusTimer.isActive());
    // QTimer counts in milliseconds, so the displayed status is refreshed two and a half times a
    // second.
    EXPECT_EQ(window.statusTimer.interval(), 400);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(ends.empty());

    // Neither Escape nor Enter ends the main window.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        // These are the keys on which a plain QDialog closes or presses its default button.
        // sendEvent delivers at once, so the window's visibility can be checked straight
        // afterwards.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        EXPECT_TRUE(window.isVisible()) << key;
    }

    // "E&xit" is the orderly close: the thread ends before the receiver is released.
    CommandAction(&window, cmd::Exit)->trigger();
    // trigger() runs the close before it returns, so the state can be read without waiting. The
    // stop request stays set after the polling has ended.
    EXPECT_FALSE(window.pollState.active.load());
    EXPECT_TRUE(window.pollState.stopRequested.load());
    EXPECT_EQ(window.selectedDevice, nullptr);
    // The count must be exactly one: zero would mean a receiver left behind, two a second release.
    EXPECT_EQ(log->Count("destroyed:" + kIp), 1);
    EXPECT_TRUE(tray->removed);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.statusTimer.isActive());
    EXPECT_EQ(ends, std::vector<int>{0});
    // Another close ends nothing a second time.
    window.close();
    EXPECT_EQ(ends, std::vector<int>{0});
}

// The window, the device list and the login prompt are never smaller than what they show: no
// label overprints, no column or title is cut off.
TEST_F(ConsoleTest, WindowsGrowToTheirContents)
{
    // PASSWORD is there to make the login prompt appear, since its width is checked as well.
    finder->found.push_back(MakeReceiver(R_K500CA, kIp, kMac, log, {PASSWORD}));
    CLumaqMgmtDlg window(Services());
    ScriptedDialogs dialogs;
    dialogs
        .Then([](QDialog& dialog) {
            // A cast to a reference throws if some other dialog opens first, so the checks cannot
            // run on the wrong one.
            auto& list = dynamic_cast<CDeviceManagementDlg&>(dialog);
            // Found at the address: the row takes the found receiver's type and MAC.
            list.AddressField()->SetAddress(net::ParseIPv4(kIp).value());
            // A long name forces its column to grow beyond the width it is given.
            list.NameField()->setText(QStringLiteral("Receiver on the roof of the north building"));
            Click(&list, CDeviceManagementDlg::kAddButton);
            const QTreeWidget* managed = list.ManagedList();
            ASSERT_EQ(managed->topLevelItemCount(), 1);
            const QFontMetrics metrics = managed->fontMetrics();
            // Lower bounds in pixels. A first column whose text takes 60 must still be at least 70
            // wide; with a text of 90 it must be wider than 90.
            const int givenWidths[] = {70, 94, 100, 270};
            for (int column = 0; column < 4; ++column) {
                const int width = managed->header()->sectionSize(column);
                EXPECT_GE(width, givenWidths[column]) << column;
                EXPECT_GT(width, metrics.horizontalAdvance(managed->topLevelItem(0)->text(column))) << column;
            }
            // The same dialog is then answered, so that start-up goes on to the login prompt.
            ChooseFound(kIp)(dialog);
        })
        .Then([](QDialog& prompt) {
            // The title's width is measured in bold, which leaves room for window systems that
            // draw titles that way.
            QFont bold = QApplication::font();
            bold.setBold(true);
            EXPECT_GT(prompt.width(), QFontMetrics(bold).horizontalAdvance(prompt.windowTitle()));
            EnterPassword("secret")(prompt);
        });
    StartUp(window);

    // If this request is smaller than the contents need, the window must not follow it. The events
    // are processed first so that the layout has settled before sizes are read.
    window.resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(window.width(), window.minimumSizeHint().width());
    EXPECT_GE(window.height(), window.minimumSizeHint().height());
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // A layout gives hidden labels no space, so their sizes say nothing.
        if (!label->isVisible()) continue;
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
        EXPECT_GE(label->height(), label->minimumSizeHint().height()) << label->text().toStdString();
    }
    window.OnClose();
}

// The window is as large as what it shows and nothing else sizes it: it has no maximise button, a
// request to grow leaves it as it is, and a row that the status shows later makes room for itself.
TEST_F(ConsoleTest, WindowKeepsTheSizeOfItsContentsAndCannotBeMaximised)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    CLumaqMgmtDlg window(Services());
    ScriptedDialogs dialogs;
    dialogs.Then(ChooseFound(kIp));
    StartUp(window);
    // Pending layout work must be done before the size is taken, as the later checks compare
    // against it.
    QCoreApplication::processEvents();

    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    const QSize size = window.size();
    // Equal minimum and maximum sizes are what fixes the window, so the larger request below must
    // come to nothing.
    EXPECT_EQ(window.minimumSize(), size);
    EXPECT_EQ(window.maximumSize(), size);
    window.resize(size + QSize(300, 200));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), size);

    auto* mpeLabel = window.findChild<QLabel*>(ui::IdName(ctl::MpePacketsLabel));
    auto* mpe = window.findChild<QLabel*>(ui::IdName(ctl::MpePackets));
    // The value label must start hidden, or showing it would add no row and the height check would
    // prove nothing.
    ASSERT_TRUE(mpeLabel && mpe && mpe->isHidden());
    mpeLabel->show();
    mpe->show();
    QCoreApplication::processEvents();
    EXPECT_GT(window.height(), size.height());
    // The fixed size has to move along with the contents: the new maximum is the grown size, not
    // the one taken at the start.
    EXPECT_EQ(window.maximumSize(), window.size());
    ExpectAtLeastLayoutMinimum(window);
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        EXPECT_GE(label->height(), label->minimumSizeHint().height()) << label->text().toStdString();
    }
    window.OnClose();
}

// Closing the selected receiver has it wipe what its login left in its signing context, after
// its sockets closed and before it is released.
TEST_F(ConsoleTest, ClosingTheReceiverForgetsTheLogin)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    CLumaqMgmtDlg window(Services());
    ScriptedDialogs dialogs;
    dialogs.Then(ChooseFound(kIp));
    StartUp(window);
    // No wipe before the close, so the one found below was caused by OnClose.
    EXPECT_EQ(log->Count("forget"), 0);
    window.OnClose();
    // Guards the index below: size() is unsigned, and with fewer than two events size() - 2 would
    // wrap around to a huge number.
    ASSERT_GE(log->events.size(), 2u);
    EXPECT_EQ(log->events[log->events.size() - 2], "forget");
    EXPECT_EQ(log->events.back(), "destroyed:" + kIp);
}

TEST_F(ConsoleTest, WindowCloseBoxIsTheOrderlyClose)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    CLumaqMgmtDlg window(Services());
    Watch(window);
    ScriptedDialogs dialogs;
    dialogs.Then(ChooseFound(kIp));
    StartUp(window);
    ASSERT_TRUE(window.isVisible());
    // Goes through QWidget::close(), the path of the title bar's close box, where other tests
    // trigger the exit command or call OnClose directly.
    window.close();
    EXPECT_EQ(ends, std::vector<int>{0});
    EXPECT_FALSE(window.pollState.active.load());
    EXPECT_EQ(log->Count("destroyed:" + kIp), 1);
}

// A close asked for while the start-up search runs (the close box, "E&xit") waits for the search:
// the search's receivers are released, no device list opens, and the window ends once.
TEST_F(ConsoleTest, CloseDuringTheSearchIsHeldUntilTheSearchEnds)
{
    // Atomic because the search's hook reads it while the test's thread sets it. It is declared
    // before the window, so it outlives the window whose search uses it.
    std::atomic<bool> release{false};
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    finder->duringDiscovery = [&release] {
        // Holds the search until release is set, but for no more than 500 waits of 10 ms, about
        // five seconds, so that a failed check cannot hang the run.
        for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    CLumaqMgmtDlg window(Services());
    Watch(window);
    // Start is called directly because the test needs control back while the search is still
    // running.
    window.Start();
    window.close();
    // A second request by another route: both are held, and together they must end the window
    // once.
    CommandAction(&window, cmd::Exit)->trigger();
    // The condition never holds, so this is a plain wait in which a close that was not held back
    // would show itself.
    WaitFor([] { return false; }, 50);
    EXPECT_TRUE(window.Searching());
    EXPECT_TRUE(ends.empty()) << "the window ended while the search was still filling its list";
    EXPECT_FALSE(tray->removed);

    // Lets the hook return. From here the held close must finish without any further request.
    release = true;
    ASSERT_TRUE(WaitFor([&window] { return !window.Searching(); }));
    EXPECT_EQ(ends, std::vector<int>{0});
    EXPECT_EQ(log->Count("destroyed:" + kIp), 1);
    EXPECT_TRUE(tray->removed);
    EXPECT_FALSE(window.isVisible());
}

// A search that breaks off finds nothing: the device list opens without what it had gathered on
// the way, and those receivers are released.
TEST_F(ConsoleTest, ASearchThatBreaksOffFindsNothing)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    finder->discoveryBreaksOff = true;
    // Starts at -1 so that a list that never opened is not mistaken for one that opened empty.
    int foundListed = -1;
    ScriptedDialogs dialogs;
    dialogs.Then([&foundListed](QDialog& dialog) {
        foundListed = dynamic_cast<CDeviceManagementDlg&>(dialog).FoundList()->topLevelItemCount();
        PressCancel(dialog);
    });
    CLumaqMgmtDlg window(Services());
    Watch(window);
    StartUp(window);
    dialogs.VerifyDone();
    EXPECT_EQ(foundListed, 0);
    // The receiver gathered before the break never reached the list, yet it must still be released
    // exactly once.
    EXPECT_EQ(log->Count("destroyed:" + kIp), 1);
    EXPECT_EQ(window.selectedDevice, nullptr);
}

// Cancelling the device list ends the program, through the application's event loop, without a
// message and without ever showing the main window.
TEST_F(ConsoleTest, CancelledSelectionEndsTheProgramUnseen)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log));
    ScriptedDialogs dialogs;
    dialogs.Then(CancelList());
    CLumaqMgmtApp app(Services());
    app.InitInstance();
    bool everShown = false;
    // Notes a Show event on the window even if the window is hidden again before the test looks.
    struct ShowWatch : QObject {
        bool* shown;
        explicit ShowWatch(bool* flag) : shown(flag) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show) *shown = true;
            // Returning false passes the event on, so watching does not change how the window
            // behaves.
            return false;
        }
    } watch(&everShown);
    app.MainWindow()->installEventFilter(&watch);
    QTimer guard;
    guard.setSingleShot(true);
    // If the program does not end by itself within ten seconds, the loop exits with 99, which
    // fails the check for 0 instead of blocking the run.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);

    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(everShown);
    EXPECT_TRUE(tray->removed);
    // The receiver was found but not chosen, and must still be released once by the time the loop
    // has ended.
    EXPECT_EQ(log->Count("destroyed:" + kIp), 1);
}

}  // namespace
}  // namespace testsupport
