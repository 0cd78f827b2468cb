// The firmware download's cancel, from another thread than the one preparing the receiver: each
// protocol's preparation gives up its long waits (a receiver that restarts and does not come
// back, a loader that does not answer its query, the pause before another pass).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/download/LoaderRig.h"

namespace {

using namespace downloadtest;
using P = download::DownloadProtocol;

struct CancelCase {
    const char* name;
    P protocol;
    std::function<void(LoaderRig&)> arrange;  // before the start
    std::function<void(LoaderRig&)> faults;   // after the start
    const char* status;                       // the status line after the cancelled preparation
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class DownloadCancelThreads : public ::testing::TestWithParam<CancelCase> {};

TEST_P(DownloadCancelThreads, CancelEndsThePreparationSoon)
{
    const CancelCase& c = GetParam();
    LoaderRig rig(c.protocol);
    // Without the cancel each of these preparations takes far longer than the bound below.
    rig.config.retryPause = 20s;
    c.arrange(rig);
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    c.faults(rig);
    std::thread cancel([&] {
        std::this_thread::sleep_for(200ms);
        rig.download->Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    rig.download->Initialise();
    cancel.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(rig.download->StatusText(), c.status);
}

const CancelCase kCases[] = {
    {"Network2ReceiverDoesNotComeBack", P::NetworkDownload2,
     [](LoaderRig& rig) { rig.config.maxRestartPasses = 100000; },
     [](LoaderRig& rig) { rig.device->SetFaults(kCommandPort, {.silent = true}); }, "Receiver not found."},
    {"NetworkQueryUnanswered", P::NetworkDownload, [](LoaderRig&) {},
     [](LoaderRig& rig) { rig.device->SetFaults(emulator::kLoaderQueryPort, {.silent = true}); },
     "Receiver not found."},
    // The loader announces itself once per start: the count of further announcements and the
    // second pass would follow.
    {"LegacyLoaderFallsSilent", P::BootloaderDownload, [](LoaderRig& rig) { rig.options.announcements = 1; },
     [](LoaderRig&) {}, "Device is ready for code download."},
};

INSTANTIATE_TEST_SUITE_P(Protocols, DownloadCancelThreads, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
