// The console against an emulated K500V and K500VCA, each in a private network namespace of its
// own that has only the loopback interface (as EndToEndTest.cpp does for a K500): the real search,
// probe, receiver class and sockets, with only the operator's clicks and typing scripted. On the
// K500V the operator adds a video program in the program table editor and then gives the receiver
// a new password; on the K500VCA they load a configuration file without its network settings,
// apply satellite settings in their dialog and reboot.
#ifdef RECEIVER_EMULATOR_PROGRAM

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>

#include "console/CommandIds.h"
#include "console/LumaqMgmt.h"
#include "core/ReceiverDiscovery.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"
#include "console/PasswordEntryDlg.h"
#include "console/Password_Change_Dialog.h"
#include "console/RFConfigDlg.h"
#include "content/ProgramConfigDialog.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/PrivateNetworkRun.h"
#include "tests/console/SettingsDialogDriver.h"

namespace testsupport {
namespace {

constexpr const char* kChildVariable = "CONSOLE_K500V_END_TO_END_CHILD";
const std::string kPassword = "opensez";

struct Twin {
    const char* name;  // the display name, also the name of the namespace's test
    const char* typeCode;
    std::string address;
    std::string mac;
};
const Twin kK500V = {"K500V", "0x80", "127.0.0.6", "02-51-73-00-00-06"};
const Twin kK500VCA = {"K500VCA", "0x82", "127.0.0.7", "02-51-73-00-00-07"};

bool InNamespace() { return std::getenv(kChildVariable) != nullptr; }

// What the operator does after watching, before leaving.
using MoreWork = std::function<void(CLumaqMgmtDlg& main, ScriptedPrompter& prompter)>;

// The operator's part, inside the namespace: pick the receiver from the managed list, log in,
// watch three reports show its signal and its packets sent grow, do what more there is to do, and
// leave through "E&xit".
void SelectLogInAndWatch(const Twin& twin, const MoreWork& more = {})
{
    ScriptedPrompter prompter;
    ScriptedDialogs dialogs;
    bool reported = false;
    std::string title;
    std::string line;
    std::string signal;
    std::vector<long> sent;  // the Ethernet packets sent shown after each report
    dialogs
        .Then([&](QDialog& dialog) {
            auto& list = dynamic_cast<CDeviceManagementDlg&>(dialog);
            list.AddressField()->SetAddress(net::ParseIPv4(twin.address).value());
            Click(&list, CDeviceManagementDlg::kAddButton);
            emit list.ManagedList()->itemDoubleClicked(list.ManagedList()->topLevelItem(0), 1);
        })
        .Then([&](QDialog& prompt) {
            EXPECT_EQ(TextOf(&prompt, 1216), "MAC  " + twin.mac);
            Type(&prompt, CPasswordEntryDlg::kPasswordEdit, kPassword);
            PressOk(prompt);
        });

    CLumaqMgmtApp app;
    app.InitInstance();
    CLumaqMgmtDlg& main = *app.MainWindow();
    // The operator watches the window once it shows.
    QElapsedTimer clock;
    int ticks = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!main.isVisible()) return;
        if (!clock.isValid()) clock.start();
        if (main.status.timerTicks != ticks) {
            ticks = main.status.timerTicks;
            if (main.status.newStatusThisTick) sent.push_back(std::stol("0" + TextOf(&main, ctl::EthernetSent)));
        }
        if (sent.size() < 3 && clock.elapsed() < 20000) return;
        watcher.stop();
        reported = main.status.receiverResponding;
        signal = TextOf(&main, ctl::SignalText);
        title = main.WindowTitle();
        line = main.SelectedDeviceLine();
        if (more) more(main, prompter);
        CommandAction(&main, cmd::Exit)->trigger();
    });
    watcher.start(20);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);

    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(reported) << "no status report within 20 s";
    EXPECT_EQ(signal, "-50 dBm");
    ASSERT_EQ(sent.size(), 3u) << "fewer than three reports shown within 20 s";
    EXPECT_LT(sent[0], sent[1]);
    EXPECT_LT(sent[1], sent[2]);
    EXPECT_EQ(title.rfind(std::string(twin.name) + " Management Console V", 0), 0u) << title;
    EXPECT_EQ(line, std::string(twin.name) + " -> IP: " + twin.address + "  MAC: " + twin.mac);
}

// On the K500V the operator opens the content configuration, the program table editor, adds a
// video program and applies it.
void AddAVideoProgram(CLumaqMgmtDlg& main, ScriptedPrompter& prompter)
{
    ScriptedDialogs dialogs;
    dialogs.Then([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Program Selection");
        Type(&dialog, CProgramConfigDialog::kProgramEdit, "0x65");
        dialog.findChild<ui::IpAddressEdit*>(ui::IdName(CProgramConfigDialog::kDestinationAddress))
            ->SetAddress(net::ParseIPv4("239.7.7.7").value());
        Type(&dialog, CProgramConfigDialog::kDestinationPort, "7000");
        Click(&dialog, CProgramConfigDialog::kAddVideoButton);
        prompter.Expect("Success", "New configuration successfully applied");
        Click(&dialog, CProgramConfigDialog::kApplyButton);
    });
    CommandAction(&main, cmd::ContentConfiguration)->trigger();
    EXPECT_EQ(dialogs.Runs(), 1);
    ReceiverDevice& receiver = *main.selectedDevice;
    auto lock = receiver.LockValues();
    EXPECT_EQ(receiver.GetTableValue(VPROGRAM_NUMBER, 0, false)->Text(), "101");
    EXPECT_EQ(receiver.GetTableValue(VPROGRAM_DESTINATION_IP, 0, false)->Text(), "239.7.7.7");
    EXPECT_EQ(receiver.GetTableValue(VPROGRAM_DESTINATION_PORT, 0, false)->Text(), "7000");
}

// A configuration file for another address, loaded without its network settings: its content and
// satellite settings reach the receiver, which stays where it was with its own network settings.
constexpr const char* kK500VCAFile = R"(<K500VCA_CONFIG>
    <NETWORK ReceiverIP="127.0.0.99" SubnetMask="255.0.0.0" DefaultGateway="127.0.0.1"
             StatusDestinationIP="127.0.0.1" StatusDestinationPort="6600" IGMPFilter="ON" />
    <SATELLITE>
        <SIGNAL RF="1550" SymbolRate="27500" SearchType="DVBS2" />
        <LNB>
            <LNBSpec LOFrequency="10750" PolaritySwitchingVoltages="12 &amp; 20" HiLowBandTone="44" />
            <LNBControl Power="ON" Polarization="Horizontal/Left" Band="High" LongLineCompensation="ON" />
        </LNB>
        <CARRIER_TO_LO>Carrier Freq. &lt; L.O. Freq.</CARRIER_TO_LO>
    </SATELLITE>
    <CONTENT>
        <TRANSPORT_STREAM PIDS="By Program">
            <PID Number="NULL" Processing="RAW" />
            <PROGRAM Number="101" IPAddress="239.6.6.6" Port="6000" />
            <PROGRAM Number="102" />
        </TRANSPORT_STREAM>
    </CONTENT>
</K500VCA_CONFIG>
)";

// On the K500VCA the operator loads the file without its network settings, changes the symbol rate
// and the search mode in the satellite dialog, then reboots the receiver; a console of the
// library's own then reads back what the receiver holds.
void LoadWithoutNetworkAndReboot()
{
    const std::string file = std::string(std::getenv("XDG_DATA_HOME")) + "/k500vca.xml";
    std::ofstream(file) << kK500VCAFile;
    ScriptedFilePicker picker;
    std::string lineAfterLoad;
    SelectLogInAndWatch(kK500VCA, [&](CLumaqMgmtDlg& main, ScriptedPrompter& prompter) {
        picker.Answer(file);
        prompter.Expect("Success", "New configuration successfully applied");
        CommandAction(&main, cmd::LoadConfiguration)->trigger();
        lineAfterLoad = main.SelectedDeviceLine();
        ScriptedDialogs satellite;
        satellite.Then([&](QDialog& dialog) {
            auto& rf = dynamic_cast<CRFConfigDlg&>(dialog);
            FillSatellite(rf, {.symbolRate = "30", .signalType = SignalType::DvbS});
            prompter.Expect("Success", "New configuration successfully applied");
            Click(&rf, CRFConfigDlg::kApplyButton);
        });
        CommandAction(&main, cmd::SatelliteConfiguration)->trigger();
        EXPECT_EQ(satellite.Runs(), 1);
        prompter.Expect("Device Reset", "Receiver reboot successful");
        CommandAction(&main, cmd::Reboot)->trigger();
    });
    EXPECT_EQ(lineAfterLoad, std::string("K500VCA -> IP: ") + kK500VCA.address + "  MAC: " + kK500VCA.mac);

    DiscoveryOptions options;
    options.localAddress = net::ParseIPv4("127.0.0.20").value();
    ReceiverDiscovery discovery(options);
    std::unique_ptr<ReceiverDevice> receiver = discovery.ProbeAddress(kK500VCA.address, 500, 2, 1);
    ASSERT_NE(receiver, nullptr);
    receiver->SetStatusBindAddress(options.localAddress);
    int error = 0;
    ASSERT_TRUE(receiver->OpenDevice(2000, error));
    ASSERT_TRUE(receiver->Login(kPassword));
    ASSERT_TRUE(receiver->ReadConfiguration());
    auto cell = [&](int id, int row) { return receiver->GetTableValue(id, row, false)->Text(); };
    EXPECT_EQ(cell(VPROGRAM_NUMBER, 0), "101");
    EXPECT_EQ(cell(VPROGRAM_DESTINATION_IP, 0), "239.6.6.6");
    EXPECT_EQ(cell(VPROGRAM_DESTINATION_PORT, 0), "6000");
    EXPECT_EQ(cell(VPROGRAM_NUMBER, 1), "102");
    EXPECT_EQ(cell(PROGRAM_NAME, 1), "Sat - Films (CA)");  // from the emulated receiver's guide
    auto current = [&](int id) { return receiver->GetParam(id, false)->Text(); };
    EXPECT_EQ(current(LO_FREQUENCY), "10750");
    EXPECT_EQ(current(LBAND_FREQUENCY), "1550");
    EXPECT_EQ(current(SYMBOL_RATE), "30000");          // from the satellite dialog
    EXPECT_EQ(current(DVB_SIGNAL_TYPE_CONTROL), "1");  // DVB-S, where the file had DVB-S2
    EXPECT_EQ(current(SUBNET_MASK), "255.255.255.0");
    EXPECT_EQ(current(IGMP_ENABLE), "0");
    receiver->CloseDevice();
    receiver->ForgetLogin();
}

// On the K500V, after a video program is added in the program table editor, the operator gives the receiver a
// new password, which alone logs in afterwards.
void AddAVideoProgramAndChangePassword()
{
    const std::string newPassword = "k500v-42";
    SelectLogInAndWatch(kK500V, [&](CLumaqMgmtDlg& main, ScriptedPrompter& prompter) {
        AddAVideoProgram(main, prompter);
        ScriptedDialogs change;
        change.Then([&](QDialog& dialog) {
            Type(&dialog, CPassword_Change_Dialog::kNewPasswordEdit, newPassword);
            Type(&dialog, CPassword_Change_Dialog::kConfirmationEdit, newPassword);
            PressOk(dialog);
        });
        prompter.Expect("Success", "Password Successfully Changed");
        CommandAction(&main, cmd::ChangePassword)->trigger();
        EXPECT_EQ(change.Runs(), 1);
    });

    DiscoveryOptions options;
    options.localAddress = net::ParseIPv4("127.0.0.21").value();
    ReceiverDiscovery discovery(options);
    std::unique_ptr<ReceiverDevice> receiver = discovery.ProbeAddress(kK500V.address, 500, 2, 1);
    ASSERT_NE(receiver, nullptr);
    receiver->SetStatusBindAddress(options.localAddress);
    int error = 0;
    ASSERT_TRUE(receiver->OpenDevice(2000, error));
    EXPECT_FALSE(receiver->Login(kPassword));
    EXPECT_TRUE(receiver->Login(newPassword));
    EXPECT_TRUE(receiver->ReadConfiguration());  // signed under the new password
    receiver->CloseDevice();
    receiver->ForgetLogin();
}

class TwinTest : public ::testing::Test {
public:
    explicit TwinTest(std::function<void()> body) : body_(std::move(body)) {}
    void TestBody() override { body_(); }

private:
    std::function<void()> body_;
};

// The operator's tests exist only in the runs inside the namespace.
bool RegisterTwins()
{
    const std::pair<const Twin*, std::function<void()>> tests[] = {
        {&kK500V, AddAVideoProgramAndChangePassword},
        {&kK500VCA, LoadWithoutNetworkAndReboot},
    };
    for (const auto& [twin, body] : tests)
        ::testing::RegisterTest("EndToEndK500VInNamespace", twin->name, nullptr, nullptr, __FILE__, __LINE__,
                                [body]() -> ::testing::Test* { return new TwinTest(body); });
    return true;
}
[[maybe_unused]] const bool kRegistered = InNamespace() && RegisterTwins();

TEST(EndToEnd, ConsoleFindsLogsInToAndWatchesAnEmulatedK500VAndK500VCA)
{
    if (InNamespace()) return;  // the namespace's own runs have their operator tests only
    if (const auto reason = PrivateNetworkUnavailable(RECEIVER_EMULATOR_PROGRAM, "k500v")) FAIL() << *reason;
    // The two runs go side by side (most of each is the console's search at start-up), each in a
    // folder of its own.
    const TempAppData folders[2];
    auto run = [](const Twin& twin, const std::filesystem::path& folder) {
        const std::string passwordFile = (folder / "password").string();
        std::ofstream(passwordFile) << kPassword << "\n";
        return RunInPrivateNetwork(RECEIVER_EMULATOR_PROGRAM,
                                   {{"--address", twin.address, "--personality", "k500v", "--type-code", twin.typeCode,
                                     "--mac", twin.mac, "--password-file", passwordFile}},
                                   kChildVariable, std::string("EndToEndK500VInNamespace.") + twin.name, folder);
    };
    std::future<PrivateRun> k500vca = std::async(std::launch::async, run, kK500VCA, folders[1].Folder());
    const PrivateRun runs[] = {run(kK500V, folders[0].Folder()), k500vca.get()};
    for (const PrivateRun& r : runs) {
        ASSERT_TRUE(WIFEXITED(r.status)) << r.log;
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.log;
        EXPECT_NE(r.log.find("[  PASSED  ] 1 test"), std::string::npos) << r.log;
    }
}

}  // namespace
}  // namespace testsupport

#endif
