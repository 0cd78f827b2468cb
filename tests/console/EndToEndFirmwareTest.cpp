// The firmware download through the console, against emulated receivers with a loader, each in a
// private network namespace of its own that has only the loopback interface (as EndToEndTest.cpp
// does): a K500 takes the oldest protocol (reboot, announcements, chunks), a K700N NetworkDownload
// (start message, query, chunks), a K700 NetworkDownload2 (reboot, then the loader on its command
// port). The program runs as main() runs it, with the download's own ports and times (but for the
// wait for a K700's restart); only the operator's clicks, typing and file choice are scripted.
#ifdef RECEIVER_EMULATOR_PROGRAM

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <chrono>
#include <future>
#include <optional>
#include <vector>

#include "console/CodeDownloadDlg.h"
#include "console/CommandIds.h"
#include "console/LumaqMgmt.h"
#include "console/PasswordEntryDlg.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/PrivateNetworkRun.h"

namespace testsupport {
namespace {

constexpr const char* kChildVariable = "CONSOLE_FIRMWARE_END_TO_END_CHILD";
const std::string kPassword = "sesame";

struct Loader {
    const char* name;  // also the name of the namespace's test
    const char* personality;
    const char* typeCode;
    std::string address;
    std::string mac;
    std::string info;  // what the preparation shows of the loader
    std::vector<std::string> options;  // the emulator's, beyond its loader
    const char* file;  // the firmware file's name
    // NetworkDownload2: after the transfer the dialog stays until the operator's "Exit".
    bool exitsByHand = false;
    // NetworkDownload2: the wait for the receiver's restart, which the emulated one does at once.
    std::optional<std::chrono::milliseconds> restartWait{};
};
const Loader kK500 = {"K500", "k500", "0x70", "127.0.0.8", "02-51-73-00-00-08",
                      "Bootloader Firmware:\tBL 1.07\nApplication Firmware:\tAPP 2.10\nReceiver IP:  \t\t127.0.0.8\n"
                      "Receiver MAC:  \t\t02-51-73-00-00-08\nDownload status:  \t0\n",
                      {"--option", "announce-ms=100"},
                      "firmware.bin"};
const Loader kK700N = {"K700N", "k700n", "0x90", "127.0.0.9", "02-51-73-00-00-09",
                       "Bootloader Firmware:\tBL 1.07\nApplication Firmware:\tAPP 2.10\n",
                       {"--option", "announce-ms=100"},
                       "firmware.bin"};
const Loader kK700 = {"K700",
                      "k700",
                      "0x001",
                      "127.0.0.10",
                      "02-51-73-00-00-0a",
                      "Code Download Firmware: CD 1.2\nApplication Firmware: APP 2.10\nCAM Controller: Not "
                      "Detected.\nReceiver Ready",
                      {},
                      "firmware.dsp",
                      true,
                      std::chrono::milliseconds(200)};

bool InNamespace() { return std::getenv(kChildVariable) != nullptr; }

// The operator's part, inside the namespace: pick the receiver from the managed list, log in,
// wait for it to respond, then "Change &Firmware": wait for the preparation, choose a file,
// Commit (after a NetworkDownload2 also "Exit"), and confirm the restart notice; the program then
// ends.
void DownloadThroughTheConsole(const Loader& loader)
{
    ScriptedPrompter prompter;
    ScriptedDialogs dialogs;
    ScriptedFilePicker picker;
    const std::string file = std::string(std::getenv("XDG_DATA_HOME")) + "/" + loader.file;
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 3000; ++i) out.put(static_cast<char>(i * 13));
    }
    std::string readyStatus;
    std::string info;
    std::string status;
    std::string infoAfter;
    dialogs
        .Then([&](QDialog& dialog) {
            auto& list = dynamic_cast<CDeviceManagementDlg&>(dialog);
            list.AddressField()->SetAddress(net::ParseIPv4(loader.address).value());
            Click(&list, CDeviceManagementDlg::kAddButton);
            emit list.ManagedList()->itemDoubleClicked(list.ManagedList()->topLevelItem(0), 1);
        })
        .Then([](QDialog& prompt) {
            Type(&prompt, CPasswordEntryDlg::kPasswordEdit, kPassword);
            PressOk(prompt);
        })
        .Then([&](QDialog& dialog) {
            auto& download = dynamic_cast<CCodeDownloadDlg&>(dialog);
            ASSERT_TRUE(WaitFor([&] { return !download.Busy(); }, 30000)) << "the preparation did not end";
            readyStatus = TextOf(&download, CCodeDownloadDlg::kStatusText);
            info = TextOf(&download, CCodeDownloadDlg::kInfoText);
            picker.Answer(file);
            Click(&download, CCodeDownloadDlg::kCodeFileButton);
            prompter.Expect("SUCCESS", "Receiver firmware has been re-written.")
                .Expect("Code Download Exit", "You will need to resart the application.");
            Click(&download, CCodeDownloadDlg::kCommitButton);
            // The transfer follows; the older protocols then send their end message, pause and
            // reopen, and the dialog ends.
            WaitFor([&] { return !download.Busy(); }, 9000);
            status = TextOf(&download, CCodeDownloadDlg::kStatusText);
            infoAfter = TextOf(&download, CCodeDownloadDlg::kInfoText);
            // NetworkDownload2 ends on "Exit": the end message, the pause, the reopen.
            if (loader.exitsByHand) Click(&download, CCodeDownloadDlg::kExitButton);
        });

    ConsoleServices services;
    if (loader.restartWait)
        services.firmwareDownload = [&loader](QWidget* parent, ReceiverDevice& device) {
            download::DownloadConfig config;
            config.restartWait = *loader.restartWait;
            CCodeDownloadDlg download(device, config, parent);
            ui::Exec(download);
        };
    CLumaqMgmtApp app(services);
    app.InitInstance();
    CLumaqMgmtDlg& main = *app.MainWindow();
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!main.isVisible() || !main.status.receiverResponding) return;
        watcher.stop();
        CommandAction(&main, cmd::ChangeFirmware)->trigger();
    });
    watcher.start(20);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(90000);

    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(readyStatus, "Device is ready for code download.");
    EXPECT_EQ(info, loader.info);
    if (loader.exitsByHand) {
        // The transfer's lines go to the information text; the status stays.
        EXPECT_EQ(status, readyStatus);
        EXPECT_EQ(infoAfter, "Loading: " + file + "\n");
    } else {
        EXPECT_EQ(status, "Loading ...");
    }
}

class FirmwareTest : public ::testing::Test {
public:
    explicit FirmwareTest(const Loader& loader) : loader_(loader) {}
    void TestBody() override { DownloadThroughTheConsole(loader_); }

private:
    const Loader& loader_;
};

// The operator's tests exist only in the runs inside the namespace.
bool RegisterLoaders()
{
    for (const Loader* loader : {&kK500, &kK700N, &kK700})
        ::testing::RegisterTest("EndToEndFirmwareInNamespace", loader->name, nullptr, nullptr, __FILE__, __LINE__,
                                [loader]() -> ::testing::Test* { return new FirmwareTest(*loader); });
    return true;
}
[[maybe_unused]] const bool kRegistered = InNamespace() && RegisterLoaders();

TEST(EndToEnd, ConsoleLoadsFirmwareIntoAnEmulatedK500K700NAndK700)
{
    if (InNamespace()) return;  // the namespace's own runs have their operator tests only
    for (const char* personality : {"k500", "k700n", "k700"})
        if (const auto reason = PrivateNetworkUnavailable(RECEIVER_EMULATOR_PROGRAM, personality)) FAIL() << *reason;
    // The runs go side by side, each in a folder of its own.
    const TempAppData folders[3];
    auto run = [](const Loader& loader, const std::filesystem::path& folder) {
        const std::string passwordFile = (folder / "password").string();
        std::ofstream(passwordFile) << kPassword << "\n";
        std::vector<std::string> arguments = {"--address",       loader.address, "--personality", loader.personality,
                                              "--type-code",     loader.typeCode, "--mac",        loader.mac,
                                              "--password-file", passwordFile,   "--option",      "loader=1"};
        arguments.insert(arguments.end(), loader.options.begin(), loader.options.end());
        return RunInPrivateNetwork(RECEIVER_EMULATOR_PROGRAM, {arguments}, kChildVariable,
                                   std::string("EndToEndFirmwareInNamespace.") + loader.name, folder);
    };
    std::future<PrivateRun> k700n = std::async(std::launch::async, run, kK700N, folders[1].Folder());
    std::future<PrivateRun> k700 = std::async(std::launch::async, run, kK700, folders[2].Folder());
    const PrivateRun runs[] = {run(kK500, folders[0].Folder()), k700n.get(), k700.get()};
    for (const PrivateRun& r : runs) {
        ASSERT_TRUE(WIFEXITED(r.status)) << r.log;
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.log;
        EXPECT_NE(r.log.find("[  PASSED  ] 1 test"), std::string::npos) << r.log;
    }
}

}  // namespace
}  // namespace testsupport

#endif
