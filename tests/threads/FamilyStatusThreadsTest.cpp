// The status poll thread and the user-interface thread on one K500 or K40-plus receiver.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/ReceiverModel.h"
#include "tests/families/ConfigStaging.h"
#include "tests/families/FamilyRig.h"

namespace {

using familytest::Console;
using familytest::RemoteHost;

// The poll thread and the connection check ask on the same status channel at once; each gets
// its own report every time (the report comes within the pause after each send, so a poll that
// gives way to the check has it already).
TEST(FamilyStatusThreads, PollAndConnectionCheckNeverTakeEachOthersReports)
{
    RemoteHost host(*FindSignedModel(R_K40CAPRO));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    console.receiver->SetTiming(testsupport::ShortTimingWithProtocolPause());
    constexpr int kRounds = 40;
    int polled = 0;
    int checked = 0;
    std::thread poll([&] {
        for (int i = 0; i < kRounds; ++i)
            if (console.receiver->PollStatus() && console.receiver->DecodeStatus()) ++polled;
    });
    for (int i = 0; i < kRounds; ++i) checked += console.receiver->CheckConnection(100) ? 1 : 0;
    poll.join();
    EXPECT_EQ(polled, kRounds);
    EXPECT_EQ(checked, kRounds);
    EXPECT_EQ(host.Received(emulator::kStatusRequestPort), 2 * kRounds + 2);
}

// A network change moves the receiver while the poll thread keeps asking; the poll waits for the
// sockets to be reopened and then finds the receiver at its new address.
TEST(FamilyStatusThreads, PollFollowsTheReceiverToItsNewAddress)
{
    RemoteHost host(*FindSignedModel(R_K500CAPRO));
    host.SetMoveOnNetworkChange(true);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    const std::string newAddress = testsupport::NextLoopbackText();
    ASSERT_TRUE(console.receiver->SetParam(RECEIVER_IP, newAddress));

    std::atomic<bool> written{false};
    std::atomic<bool> stop{false};
    std::atomic<int> polledAfter{0};
    std::thread poll([&] {
        while (!stop) {
            const bool afterWrite = written;
            if (console.receiver->PollStatus() && console.receiver->DecodeStatus() && afterWrite) ++polledAfter;
        }
    });
    const bool moved = console.Family().WriteNetworkConfig();
    written = true;
    for (int i = 0; i < 200 && polledAfter < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    poll.join();
    EXPECT_TRUE(moved);
    EXPECT_EQ(console.Current(RECEIVER_IP), newAddress);
    EXPECT_GE(polledAfter, 3);
}

// The poll thread decodes reports (CA program states included) while the user-interface thread
// stages, applies and reads every configuration group of the same receiver.
TEST(FamilyStatusThreads, PollWhileTheConfigurationIsAppliedAndRead)
{
    RemoteHost host(*FindSignedModel(R_K500CAPRO));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    std::atomic<bool> stop{false};
    std::atomic<int> polled{0};
    std::thread poll([&] {
        while (!stop)
            if (console.receiver->PollStatus() && console.receiver->DecodeStatus()) ++polled;
    });
    constexpr int kRounds = 5;
    int applied = 0;
    int read = 0;
    for (int i = 0; i < kRounds; ++i) {
        familytest::StageEverything(*console.receiver, "");
        applied += console.receiver->ApplyConfig(0) ? 1 : 0;
        read += console.receiver->ReadConfiguration() ? 1 : 0;
    }
    for (int i = 0; i < 200 && polled == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    poll.join();
    EXPECT_EQ(applied, kRounds);
    EXPECT_EQ(read, kRounds);
    EXPECT_GT(polled, 0);
}

}  // namespace
