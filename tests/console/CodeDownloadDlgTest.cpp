// The firmware download dialog against the emulator's loader: the preparation on its worker, the
// file choice, Commit with its messages and results, and the ways out (Exit, Escape, the close
// box), also while the preparation or a transfer is under way.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "console/CodeDownloadDlg.h"
#include "platform/net/UdpSocket.h"
#include "tests/download/LoaderRig.h"
#include "tests/support/Loopback.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;
using P = download::DownloadProtocol;
using downloadtest::FirmwareFile;
using downloadtest::LoaderRig;

constexpr const char* kReady = "Device is ready for code download.";
constexpr const char* kRewritten = "Receiver firmware has been re-written.";

// A dialog on the rig's receiver, shown as the program shows it; the results of its ends are kept.
class CodeDownloadDialog : public ::testing::Test {
protected:
    void Open(LoaderRig& rig)
    {
        dialog.emplace(*rig.receiver, rig.config);
        QObject::connect(&*dialog, &QDialog::finished, [this](int result) { results.push_back(result); });
        dialog->show();
    }
    void WaitForPreparation()
    {
        ASSERT_TRUE(WaitFor([this] { return !dialog->Busy(); }, 10000)) << "the preparation did not end";
    }
    bool Ended() { return WaitFor([this] { return !results.empty(); }, 10000); }
    QPushButton* Button(int id) { return dialog->findChild<QPushButton*>(ui::IdName(id)); }
    std::string Text(int id) { return TextOf(&*dialog, id); }

    ScriptedPrompter prompter;
    ScriptedFilePicker picker;
    std::optional<CCodeDownloadDlg> dialog;
    std::vector<int> results;
};

struct SuccessCase {
    const char* name;
    P protocol;
    const char* file;
    const char* filter;
    const char* defaultExtension;
    int result;  // the dialog's result after Commit, or -1: still open
};

void PrintTo(const SuccessCase& c, std::ostream* os) { *os << c.name; }

class SuccessfulDownload : public CodeDownloadDialog, public ::testing::WithParamInterface<SuccessCase> {};

// Commit stays disabled until a file is chosen; a successful transfer of the older protocols ends
// the dialog with OK, while NetworkDownload2's stays open until Exit. Every way, the loader got the
// whole file and the receiver's sockets are open again at the end.
TEST_P(SuccessfulDownload, FileReachesTheLoader)
{
    const SuccessCase& c = GetParam();
    LoaderRig rig(c.protocol);
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    Open(rig);
    EXPECT_TRUE(dialog->Preparing());
    WaitForPreparation();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Firmware Load");
    EXPECT_EQ(Text(CCodeDownloadDlg::kStatusText), kReady);
    EXPECT_FALSE(Text(CCodeDownloadDlg::kInfoText).empty());
    EXPECT_FALSE(Button(CCodeDownloadDlg::kCommitButton)->isEnabled());

    const FirmwareFile file(c.file, 2500);
    picker.Answer(std::nullopt).Answer(file.path);
    Click(&*dialog, CCodeDownloadDlg::kCodeFileButton);  // cancelled: nothing changes
    EXPECT_FALSE(Button(CCodeDownloadDlg::kCommitButton)->isEnabled());
    Click(&*dialog, CCodeDownloadDlg::kCodeFileButton);
    ASSERT_EQ(picker.Requests().size(), 2u);
    EXPECT_EQ(picker.Requests()[1].filter, c.filter);
    EXPECT_EQ(picker.Requests()[1].defaultExtension, c.defaultExtension);
    EXPECT_TRUE(picker.Requests()[1].mustExist);
    EXPECT_EQ(Text(CCodeDownloadDlg::kFileText), file.path);

    prompter.Expect("SUCCESS", kRewritten, ui::Icon::None);
    Click(&*dialog, CCodeDownloadDlg::kCommitButton);
    if (c.result < 0) {
        ASSERT_TRUE(WaitFor([this] { return !dialog->Busy(); }, 10000));
        EXPECT_TRUE(results.empty());
        EXPECT_EQ(Text(CCodeDownloadDlg::kInfoText), "Loading: " + file.path + "\n");
        EXPECT_TRUE(Button(CCodeDownloadDlg::kCommitButton)->isEnabled());
        Click(&*dialog, CCodeDownloadDlg::kExitButton);
    }
    ASSERT_TRUE(Ended());
    EXPECT_EQ(results, std::vector<int>{c.result < 0 ? QDialog::Rejected : c.result});
    EXPECT_EQ(rig.Log().image, file.bytes);
    EXPECT_EQ(rig.Log().ends, 1);
    EXPECT_TRUE(rig.receiver->SocketsOpen());
}

const SuccessCase kSuccessCases[] = {
    {"Legacy", P::BootloaderDownload, "image.bin", "Lumaq Firmware Files (*.bin)|*.bin|All Files (*.*)|*.*||", "bin",
     QDialog::Accepted},
    {"Network", P::NetworkDownload, "image.bin", "Lumaq Firmware Files (*.bin)|*.bin|All Files (*.*)|*.*||", "bin",
     QDialog::Accepted},
    {"Network2", P::NetworkDownload2, "image.dsp", "Lumaq Firmware Files (*.dsp)|*.dsp|All Files (*.*)|*.*||", "dsp",
     -1},
};

INSTANTIATE_TEST_SUITE_P(Protocols, SuccessfulDownload, ::testing::ValuesIn(kSuccessCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A refused chunk fails the transfer; the dialog stays for another try, which may succeed.
TEST_F(CodeDownloadDialog, FailedTransferLeavesCommitForAnotherTry)
{
    LoaderRig rig(P::BootloaderDownload);
    rig.options.codes = {{1, 8003}};
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    Open(rig);
    WaitForPreparation();
    const FirmwareFile file("image.bin", 2500);
    picker.Answer(file.path);
    Click(&*dialog, CCodeDownloadDlg::kCodeFileButton);

    prompter.Expect("ERROR", "Code download failed!", ui::Icon::None);
    Click(&*dialog, CCodeDownloadDlg::kCommitButton);
    ASSERT_TRUE(WaitFor([this] { return !dialog->Busy(); }));
    EXPECT_EQ(Text(CCodeDownloadDlg::kStatusText), "Download failed: 8003");
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(Button(CCodeDownloadDlg::kCommitButton)->isEnabled());

    rig.Loader([](emulator::BootloaderPersonality& loader) { loader.Options().codes.clear(); });
    prompter.Expect("SUCCESS", kRewritten);
    Click(&*dialog, CCodeDownloadDlg::kCommitButton);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(rig.Log().image, file.bytes);
}

struct PreparationFailure {
    const char* name;
    P protocol;
    uint16_t heldPort;                       // a local port another program holds; 0: none
    std::function<void(LoaderRig&)> faults;  // a receiver that does not answer
    std::string status;
    bool causeShown;  // the information text names the held port and the system's reason
};

void PrintTo(const PreparationFailure& c, std::ostream* os) { *os << c.name; }

// Holds the port on the address that the rig's download will bind, as another program would
// (without address reuse); before the rig starts. Test programs running side by side may share
// loopback addresses, so while another holds this one the rig moves to a fresh address.
bool HoldPort(LoaderRig& rig, net::UdpSocket& holder, uint16_t port)
{
    for (int tries = 0; tries < 20; ++tries) {
        if (holder.Open() && holder.Bind(rig.consoleAddress, port)) return true;
        holder.Close();
        rig.consoleAddress = NextLoopbackAddress();
        rig.config.bindAddress = rig.consoleAddress;
        rig.options.announceAddress = rig.consoleAddress;
    }
    return false;
}

class FailedPreparation : public CodeDownloadDialog, public ::testing::WithParamInterface<PreparationFailure> {};

// A local port held by another program and a receiver that does not answer both fail the
// preparation; the status line keeps its own text, and only the local failure adds its cause to
// the information text, so the operator can tell the two apart.
TEST_P(FailedPreparation, InformationTextTellsALocalCause)
{
    const PreparationFailure& c = GetParam();
    LoaderRig rig(c.protocol);
    net::UdpSocket holder;
    if (c.heldPort != 0) {
        ASSERT_TRUE(HoldPort(rig, holder, c.heldPort));
    }
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    c.faults(rig);
    Open(rig);
    WaitForPreparation();
    EXPECT_EQ(Text(CCodeDownloadDlg::kStatusText), c.status);
    const std::string cause = "Could not open local UDP port " + std::to_string(c.heldPort) + " on " +
                              net::FormatIPv4(rig.consoleAddress) + ": Address already in use\n";
    EXPECT_EQ(Text(CCodeDownloadDlg::kInfoText), c.causeShown ? cause : "");
    Click(&*dialog, CCodeDownloadDlg::kExitButton);
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(rig.receiver->SocketsOpen());
}

const PreparationFailure kPreparationFailures[] = {
    {"LegacyPortHeld", P::BootloaderDownload, 6482, [](LoaderRig&) {},
     "Unable to ready this receiver for code-download!", true},
    {"NetworkPortHeld", P::NetworkDownload, 6482, [](LoaderRig&) {}, "Receiver not found.", true},
    {"Network2PortHeld", P::NetworkDownload2, downloadtest::kCommandPort, [](LoaderRig&) {},
     "Cannot Create Socket = " + std::to_string(EADDRINUSE) + "\n", true},
    {"LegacyDeadReceiver", P::BootloaderDownload, 0, [](LoaderRig& rig) { rig.receiver->lostReboots = 100; },
     "Unable to ready this receiver for code-download!", false},
    {"NetworkDeadReceiver", P::NetworkDownload, 0,
     [](LoaderRig& rig) { rig.device->SetFaults(emulator::kLoaderStartPort, {.silent = true}); },
     "Receiver not found.", false},
};

INSTANTIATE_TEST_SUITE_P(Causes, FailedPreparation, ::testing::ValuesIn(kPreparationFailures),
                         [](const auto& param) { return std::string(param.param.name); });

// A cause stands only while it holds: when the port is free at the next attempt and the receiver
// does not answer, the information text no longer blames the port.
TEST_F(CodeDownloadDialog, ACauseGoesWhenTheNextAttemptOpens)
{
    LoaderRig rig(P::NetworkDownload);
    rig.config.retryPause = 1s;
    auto holder = std::make_unique<net::UdpSocket>();
    ASSERT_TRUE(HoldPort(rig, *holder, 6482));
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    rig.device->SetFaults(emulator::kLoaderStartPort, {.silent = true});
    Open(rig);
    ASSERT_TRUE(WaitFor([this] { return !Text(CCodeDownloadDlg::kInfoText).empty(); }));
    holder.reset();
    WaitForPreparation();
    EXPECT_EQ(rig.device->ReceivedCount(emulator::kLoaderStartPort), 1);
    EXPECT_EQ(Text(CCodeDownloadDlg::kStatusText), "Receiver not found.");
    EXPECT_EQ(Text(CCodeDownloadDlg::kInfoText), "");
}

enum class WayOut { ExitButton, Escape, CloseBox };

void Leave(QDialog& dialog, WayOut way)
{
    switch (way) {
    case WayOut::ExitButton: Click(&dialog, CCodeDownloadDlg::kExitButton); break;
    case WayOut::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
    case WayOut::CloseBox: dialog.close(); break;
    }
}

// Without a file, each way out still sends the loader back to the application and reopens the
// receiver's sockets before the dialog ends.
TEST_F(CodeDownloadDialog, EveryWayOutEndsTheDownload)
{
    for (WayOut way : {WayOut::ExitButton, WayOut::Escape, WayOut::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(way));
        results.clear();
        LoaderRig rig(P::NetworkDownload);
        rig.Start();
        ASSERT_FALSE(HasFatalFailure());
        Open(rig);
        WaitForPreparation();
        EXPECT_FALSE(rig.receiver->SocketsOpen());
        Leave(*dialog, way);
        ASSERT_TRUE(Ended());
        EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
        EXPECT_EQ(rig.Log().ends, 1);
        EXPECT_FALSE(rig.InLoader());
        EXPECT_TRUE(rig.receiver->SocketsOpen());
        dialog.reset();
    }
}

// A receiver that restarts and never answers: Exit gives the preparation up at once instead of
// after its passes, and still ends the download.
TEST_F(CodeDownloadDialog, ExitDuringThePreparationCancelsIt)
{
    LoaderRig rig(P::NetworkDownload2);
    rig.config.restartWait = 200ms;
    rig.config.maxRestartPasses = 1000;
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    rig.device->SetFaults(downloadtest::kCommandPort, {.silent = true});
    Open(rig);
    ASSERT_TRUE(dialog->Preparing());
    EXPECT_TRUE(Button(CCodeDownloadDlg::kExitButton)->isEnabled());
    const auto start = std::chrono::steady_clock::now();
    Click(&*dialog, CCodeDownloadDlg::kExitButton);
    EXPECT_FALSE(Button(CCodeDownloadDlg::kExitButton)->isEnabled());
    ASSERT_TRUE(Ended());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
    EXPECT_EQ(Text(CCodeDownloadDlg::kStatusText), "Receiver not found.");
    EXPECT_TRUE(rig.receiver->SocketsOpen());
}

// A close asked for during a transfer waits for its end (the file is not cut short), then ends the
// download as Exit does.
TEST_F(CodeDownloadDialog, CloseDuringATransferFollowsItsEnd)
{
    LoaderRig rig(P::BootloaderDownload);
    rig.options.codes = {{2, 8003}};
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    Open(rig);
    WaitForPreparation();
    rig.device->SetFaults(emulator::kLoaderChunkPort, {.delay = 60ms});
    const FirmwareFile file("image.bin", 2500);
    picker.Answer(file.path);
    Click(&*dialog, CCodeDownloadDlg::kCodeFileButton);
    prompter.Expect("ERROR", "Code download failed!");
    Click(&*dialog, CCodeDownloadDlg::kCommitButton);
    QTest::keyClick(&*dialog, Qt::Key_Escape);
    dialog->close();
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(Button(CCodeDownloadDlg::kCommitButton)->isEnabled());
    EXPECT_FALSE(Button(CCodeDownloadDlg::kExitButton)->isEnabled());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
    EXPECT_EQ(rig.Log().sequences, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(rig.Log().ends, 1);
    EXPECT_TRUE(rig.receiver->SocketsOpen());
}

}  // namespace
}  // namespace testsupport
