// The download with the library's own receiver classes, found, opened and logged in to as the
// console does, against emulated receivers that have a loader: a K500 takes the oldest protocol,
// a K700N NetworkDownload.
#include <gtest/gtest.h>

#include "tests/download/LoaderRig.h"
#include "tests/families/FamilyRig.h"

namespace {

using namespace downloadtest;
using download::CommitResult;
using P = download::DownloadProtocol;

constexpr const char* kReady = "Device is ready for code download.";

// An emulated receiver of the family around a loader that announces itself to the download's address.
struct LoaderHost : familytest::EmulatedHost {
    // The host owns the loader, which in turn owns the application personality, so the same
    // emulated device can run as either.
    LoaderHost(uint16_t typeCode, std::unique_ptr<emulator::Personality> application, uint32_t downloadAddress)
        : EmulatedHost(typeCode,
                       std::make_unique<emulator::BootloaderPersonality>(std::move(application), [&] {
                           // The lambda is called on the spot because the options must be complete
                           // before the base class is constructed. It reads just the constructor's
                           // parameter, never a member, as none exists yet.
                           emulator::BootloaderOptions options;
                           options.announceAddress = downloadAddress;
                           options.announceEvery = 10ms;
                           return options;
                       }()),
                       "secret")
    {
    }
    emulator::BootloaderLog Log()
    {
        return device->WithPersonality<emulator::BootloaderPersonality>(
            [](emulator::BootloaderPersonality& p) { return p.Log(); });
    }
    // Application must be the personality type the host was built with: the cast is to a
    // reference, so a wrong type throws std::bad_cast instead of giving a count.
    template <class Application>
    int Reboots()
    {
        return device->WithPersonality<emulator::BootloaderPersonality>([](emulator::BootloaderPersonality& p) {
            return dynamic_cast<Application&>(*p.Application()).State().reboots;
        });
    }
};

struct EndToEndCase {
    const char* name;
    uint16_t typeCode;
    // A factory rather than an object, because the host takes ownership of the personality while
    // the table entry stays const.
    std::function<std::unique_ptr<emulator::Personality>()> application;
    P protocol;
};

void PrintTo(const EndToEndCase& c, std::ostream* os) { *os << c.name; }

class DownloadEndToEnd : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(DownloadEndToEnd, FileReachesTheLoaderAndTheReceiverComesBack)
{
    const EndToEndCase& c = GetParam();
    // The download gets a loopback address of its own. The loader announces itself there, so the
    // host and ShortConfig must be given the same one.
    const uint32_t downloadAddress = testsupport::NextLoopbackAddress();
    LoaderHost host(c.typeCode, c.application(), downloadAddress);
    ASSERT_TRUE(host.started);
    familytest::Console console(host);
    ASSERT_NE(console.receiver, nullptr);
    ASSERT_TRUE(console.loggedIn);
    // The protocol is derived from the receiver class that was found, not set by the test; a wrong
    // choice stops the test before any download.
    ASSERT_EQ(download::ProtocolFor(*console.receiver), c.protocol);

    RecordingView view;
    download::CodeDownload download(*console.receiver, view, ShortConfig(downloadAddress, host.device->Address()));
    download.Initialise();
    ASSERT_EQ(download.StatusText(), kReady);
    // NetworkDownload holds the receiver's sockets closed from the preparation; the oldest
    // protocol keeps them.
    EXPECT_EQ(console.receiver->SocketsOpen(), c.protocol == P::BootloaderDownload);

    // 5000 bytes make five chunks, four of 1024 bytes and one of 904, and the status line below
    // gains one dot per chunk.
    const FirmwareFile file("receiver.bin", 5000);
    EXPECT_EQ(download.Commit(file.path), CommitResult::Ended);
    EXPECT_EQ(download.StatusText(), "Loading .....");
    EXPECT_EQ(host.Log().image, file.bytes);
    EXPECT_EQ(host.Log().ends, 1);
    // Commit alone has to bring the receiver back, as Exit is not called here. For NetworkDownload
    // this means that the sockets closed during the preparation are open again.
    EXPECT_TRUE(console.receiver->SocketsOpen());
    EXPECT_TRUE(console.receiver->CheckConnection(200));
    // The oldest protocol reaches the loader by rebooting the application, so one reboot is
    // counted; NetworkDownload gets there without one. The template argument has to match the
    // application of the case.
    if (c.protocol == P::BootloaderDownload)
        EXPECT_EQ(host.Reboots<emulator::SignedFamilyPersonality>(), 1);
    else
        EXPECT_EQ(host.Reboots<emulator::K700NPersonality>(), 0);
}

const EndToEndCase kCases[] = {
    {"K500", 0x70, [] { return std::make_unique<emulator::SignedFamilyPersonality>(SignedFamily::K500); },
     P::BootloaderDownload},
    {"K700N", emulator::K700NPersonality::kTypeCode, [] { return std::make_unique<emulator::K700NPersonality>(); },
     P::NetworkDownload},
};

// The case name becomes part of the test name, so it may hold just letters, digits and underscores
// and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Receivers, DownloadEndToEnd, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
