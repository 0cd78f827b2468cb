// The console against an emulated receiver, inside a private network namespace that has only
// the loopback interface, so that the search broadcast cannot leave the machine. The test
// program runs itself again in the namespace beside a receiver-emulator process; there the
// application runs with the real search, probe, receiver family and sockets, and only the
// operator's clicks and typing are scripted.
#ifdef RECEIVER_EMULATOR_PROGRAM

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>

#include "console/CommandIds.h"
#include "console/LumaqMgmt.h"
#include "console/PasswordEntryDlg.h"
#include "console/Password_Change_Dialog.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/PrivateNetworkRun.h"

namespace testsupport {
namespace {

constexpr const char* kChildVariable = "CONSOLE_END_TO_END_CHILD";
const std::string kAddress = "127.0.0.5";
const std::string kMac = "02-51-73-00-00-05";
const std::string kPassword = "sesame";

bool InNamespace() { return std::getenv(kChildVariable) != nullptr; }

// The operator's part, inside the namespace: pick the receiver from the managed list, log in,
// watch the live status show the receiver's signal and its packet counts grow, save the
// configuration and load it back, change the password, reboot, and leave through "E&xit". The
// program runs as main() runs it: the application's event loop until the main window ends.
void OperatorInNamespace()
{
    ScriptedPrompter prompter;
    ScriptedDialogs dialogs;
    ScriptedFilePicker picker;
    bool reported = false;
    std::string title;
    std::string line;
    std::string signal;
    std::vector<long> sent;  // the Ethernet packets sent shown after each report
    const std::string saved = std::string(std::getenv("XDG_DATA_HOME")) + "/k500.xml";
    bool savedFile = false;
    dialogs
        .Then([](QDialog& dialog) {
            auto& list = dynamic_cast<CDeviceManagementDlg&>(dialog);
            list.AddressField()->SetAddress(net::ParseIPv4(kAddress).value());
            Click(&list, CDeviceManagementDlg::kAddButton);
            emit list.ManagedList()->itemDoubleClicked(list.ManagedList()->topLevelItem(0), 1);
        })
        .Then([](QDialog& prompt) {
            EXPECT_EQ(TextOf(&prompt, 1216), "MAC  " + kMac);
            Type(&prompt, CPasswordEntryDlg::kPasswordEdit, kPassword);
            PressOk(prompt);
        })
        .Then([](QDialog& change) {
            Type(&change, CPassword_Change_Dialog::kNewPasswordEdit, "opensez");
            Type(&change, CPassword_Change_Dialog::kConfirmationEdit, "opensez");
            PressOk(change);
        });

    CLumaqMgmtApp app;
    app.InitInstance();
    CLumaqMgmtDlg& main = *app.MainWindow();
    // The operator watches the window once it shows, then works with it.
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

        picker.Answer(saved);
        CommandAction(&main, cmd::SaveConfiguration)->trigger();
        savedFile = std::filesystem::exists(saved);
        picker.Answer(saved);
        prompter.Expect("Success", "New configuration successfully applied");
        CommandAction(&main, cmd::LoadConfiguration)->trigger();
        prompter.Expect("Success", "Password Successfully Changed");
        CommandAction(&main, cmd::ChangePassword)->trigger();
        prompter.Expect("Device Reset", "Receiver reboot successful");
        CommandAction(&main, cmd::Reboot)->trigger();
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
    EXPECT_EQ(title.rfind("K500 Management Console V", 0), 0u) << title;
    EXPECT_EQ(line, "K500 -> IP: " + kAddress + "  MAC: " + kMac);
    EXPECT_TRUE(savedFile);
}

class OperatorTest : public ::testing::Test {
public:
    void TestBody() override { OperatorInNamespace(); }
};

// The operator's test exists only in the run inside the namespace.
[[maybe_unused]] const bool kRegistered =
    InNamespace() && (::testing::RegisterTest("EndToEndInNamespace", "SelectsTheEmulatedReceiverAndLogsIn", nullptr,
                                              nullptr, __FILE__, __LINE__, []() -> ::testing::Test* {
                                                  return new OperatorTest;
                                              }),
                      true);

TEST(EndToEnd, ConsoleSelectsAnEmulatedReceiverAndLogsIn)
{
    if (InNamespace()) return;  // the namespace's own run has its operator test only
    if (const auto reason = PrivateNetworkUnavailable(RECEIVER_EMULATOR_PROGRAM, "k500")) FAIL() << *reason;
    TempAppData folder;
    const std::string passwordFile = (folder.Folder() / "password").string();
    std::ofstream(passwordFile) << kPassword << "\n";

    const PrivateRun run = RunInPrivateNetwork(RECEIVER_EMULATOR_PROGRAM,
                                               {{"--address", kAddress, "--personality", "k500", "--type-code", "0x70",
                                                 "--mac", kMac, "--password-file", passwordFile}},
                                               kChildVariable, "EndToEndInNamespace.*", folder.Folder());
    ASSERT_TRUE(WIFEXITED(run.status)) << run.log;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.log;
    EXPECT_NE(run.log.find("[  PASSED  ] 1 test"), std::string::npos) << run.log;
}

}  // namespace
}  // namespace testsupport

#endif
