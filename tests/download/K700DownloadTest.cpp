// A K700 receiver takes new firmware by NetworkDownload2: the download reboots it with the K700
// reboot opcode, and its loader then answers on the receiver's command port.
#include <gtest/gtest.h>

#include "tests/download/LoaderRig.h"
#include "tests/k700/K700Rig.h"

namespace {

using download::CommitResult;
using download::DownloadProtocol;

TEST(K700Download, RebootThenTheLoaderOnTheCommandPort)
{
    emulator::K700State state;
    state.commandPort = 5400;
    emulator::BootloaderOptions loader;
    loader.commandPort = state.commandPort;
    loader.announceAddress = 0;  // this protocol needs no announcements
    k700test::K700Host host(R_K700VS2CA, state, loader);
    ASSERT_TRUE(host.started);
    k700test::K700Console console(host);
    ASSERT_TRUE(console.opened);
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));

    downloadtest::RecordingView view;
    download::CodeDownload load(*console.receiver, view,
                                downloadtest::ShortConfig(testsupport::NextLoopbackAddress(), host.device->Address()));
    ASSERT_EQ(load.Protocol(), DownloadProtocol::NetworkDownload2);
    load.Initialise();
    EXPECT_EQ(load.StatusText(), "Device is ready for code download.");
    EXPECT_EQ(load.CommandPort(), 5400);
    EXPECT_EQ(host.WithState([](emulator::K700State& s) { return s.reboots; }), 1);
    EXPECT_TRUE(host.WithLoader([](emulator::BootloaderPersonality& p) { return p.InLoader(); }));

    const downloadtest::FirmwareFile file("k700.dsp", 2500);
    ASSERT_EQ(load.Commit(file.path), CommitResult::Rewritten);
    EXPECT_EQ(host.WithLoader([](emulator::BootloaderPersonality& p) { return p.Log().image; }), file.bytes);
    load.Exit();

    // Back in the application, the receiver answers on its command port under the same login.
    EXPECT_FALSE(host.WithLoader([](emulator::BootloaderPersonality& p) { return p.InLoader(); }));
    EXPECT_TRUE(console.receiver->CheckConnection(200));
    EXPECT_TRUE(console.receiver->PollStatus());
}

}  // namespace
