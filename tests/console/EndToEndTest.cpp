// The console against an emulated receiver, inside a private network namespace that has only
// the loopback interface, so that the search broadcast cannot leave the machine. The test
// program runs itself again in the namespace beside a receiver-emulator process; there the
// application runs with the real search, probe, receiver family and sockets, and only the
// operator's clicks and typing are scripted.
#ifdef RECEIVER_EMULATOR_PROGRAM

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>

#include "console/CommandIds.h"
#include "console/LumaqMgmt.h"
#include "console/Password_Change_Dialog.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/ProcessExit.h"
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
// configuration and load it back, change the password, reboot, and leave through "E&xit".
TEST(EndToEndInNamespace, SelectsTheEmulatedReceiverAndLogsIn)
{
    if (!InNamespace()) GTEST_SKIP() << "runs inside the end-to-end test's private network";
    ScriptedPrompter prompter;
    std::vector<int> exits;
    ui::ScopedExitHandler exitHandler([&](int code) { exits.push_back(code); });
    ScriptedModalRunner runner;
    bool reported = false;
    std::string title;
    std::string line;
    std::string signal;
    std::vector<long> sent;  // the Ethernet packets sent shown after each report
    const std::string saved = std::string(std::getenv("XDG_DATA_HOME")) + "/k500.xml";
    bool savedFile = false;
    ScriptedFilePicker picker;
    runner
        .Then([](ui::Dialog& dialog) {
            auto& list = dynamic_cast<CDeviceManagementDlg&>(dialog);
            list.AddressField()->SetAddress(net::ParseIPv4(kAddress).value());
            Click(&list, CDeviceManagementDlg::kAddButton);
            emit list.ManagedList()->itemDoubleClicked(list.ManagedList()->topLevelItem(0), 1);
        })
        .Then([](ui::Dialog& prompt) {
            EXPECT_EQ(TextOf(&prompt, 1216), "MAC  " + kMac);
            Type(&prompt, 1108, kPassword);
            Click(&prompt, ui::IdOk);
        })
        .Then([&](ui::Dialog& window) {
            auto& main = dynamic_cast<CLumaqMgmtDlg&>(window);
            QElapsedTimer clock;
            clock.start();
            int ticks = main.status.timerTicks;
            while (sent.size() < 3 && clock.elapsed() < 20000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                if (main.status.timerTicks == ticks) continue;
                ticks = main.status.timerTicks;
                if (main.status.newStatusThisTick) sent.push_back(std::stol("0" + TextOf(&main, ctl::EthernetSent)));
            }
            reported = main.status.receiverResponding;
            signal = TextOf(&main, ctl::SignalText);
            title = main.WindowTitle();
            line = main.SelectedDeviceLine();

            picker.Answer(saved);
            main.commands.Issue(cmd::SaveConfiguration);
            savedFile = std::filesystem::exists(saved);
            picker.Answer(saved);
            prompter.Expect("Success", "New configuration successfully applied");
            main.commands.Issue(cmd::LoadConfiguration);
            prompter.Expect("Success", "Password Successfully Changed");
            main.commands.Issue(cmd::ChangePassword);
            prompter.Expect("Device Reset", "Receiver reboot successful");
            main.commands.Issue(cmd::Reboot);
            main.commands.Issue(cmd::Exit);
        })
        .Then([](ui::Dialog& change) {
            Type(&change, CPassword_Change_Dialog::kNewPasswordEdit, "opensez");
            Type(&change, CPassword_Change_Dialog::kConfirmationEdit, "opensez");
            Click(&change, ui::IdOk);
        });

    CLumaqMgmtApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(reported) << "no status report within 20 s";
    EXPECT_EQ(signal, "-50 dBm");
    ASSERT_EQ(sent.size(), 3u) << "fewer than three reports shown within 20 s";
    EXPECT_LT(sent[0], sent[1]);
    EXPECT_LT(sent[1], sent[2]);
    EXPECT_EQ(title.rfind("K500 Management Console V", 0), 0u) << title;
    EXPECT_EQ(line, "K500 -> IP: " + kAddress + "  MAC: " + kMac);
    EXPECT_TRUE(savedFile);
}

TEST(EndToEnd, ConsoleSelectsAnEmulatedReceiverAndLogsIn)
{
    if (InNamespace()) GTEST_SKIP() << "the namespace's own run";
    if (const auto reason = PrivateNetworkUnavailable(RECEIVER_EMULATOR_PROGRAM, "k500"))
        GTEST_SKIP() << *reason << "; end-to-end test skipped";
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
