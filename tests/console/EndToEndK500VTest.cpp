// The console against an emulated K500V and K500VCA, each in a private network namespace of its
// own that has only the loopback interface (as EndToEndTest.cpp does for a K500): the real search,
// probe, receiver class and sockets, with only the operator's clicks and typing scripted.
#ifdef RECEIVER_EMULATOR_PROGRAM

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <future>

#include "console/CommandIds.h"
#include "console/LumaqMgmt.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"
#include "console/PasswordEntryDlg.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/PrivateNetworkRun.h"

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

// The operator's part, inside the namespace: pick the receiver from the managed list, log in,
// watch three reports show its signal and its packets sent grow, and leave through "E&xit".
void SelectLogInAndWatch(const Twin& twin)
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

class TwinTest : public ::testing::Test {
public:
    explicit TwinTest(const Twin& twin) : twin_(twin) {}
    void TestBody() override { SelectLogInAndWatch(twin_); }

private:
    const Twin& twin_;
};

// The operator's tests exist only in the runs inside the namespace.
bool RegisterTwins()
{
    for (const Twin* twin : {&kK500V, &kK500VCA})
        ::testing::RegisterTest("EndToEndK500VInNamespace", twin->name, nullptr, nullptr, __FILE__, __LINE__,
                                [twin]() -> ::testing::Test* { return new TwinTest(*twin); });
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
