// The firmware download's cancel, from another thread than the one waiting for a receiver that
// restarts and does not come back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/download/LoaderRig.h"

namespace {

using namespace downloadtest;

TEST(DownloadCancelThreads, CancelEndsTheWaitForTheRestartingReceiver)
{
    LoaderRig rig(download::DownloadProtocol::NetworkDownload2);
    rig.config.maxRestartPasses = 100000;
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    rig.device->SetFaults(kCommandPort, {.silent = true});
    std::thread cancel([&] {
        std::this_thread::sleep_for(200ms);
        rig.download->Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    rig.download->Initialise();
    cancel.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(rig.download->StatusText(), "Receiver not found.");
}

}  // namespace
