// The status poll thread and the user-interface thread on one K700 receiver.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/k700/K700Rig.h"

namespace {

using k700test::K700Console;
using k700test::K700Host;

// The poll asks for reports while the connection check asks for the identity on the same command
// socket; each gets its own answer every time.
TEST(K700Threads, PollWhileTheConnectionIsChecked)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));
    constexpr int kRounds = 40;
    int polled = 0;
    int checked = 0;
    std::thread poll([&] {
        for (int i = 0; i < kRounds; ++i)
            if (console.receiver->PollStatus() && console.receiver->DecodeStatus()) ++polled;
    });
    for (int i = 0; i < kRounds; ++i) checked += console.receiver->CheckConnection(200) ? 1 : 0;
    poll.join();
    EXPECT_EQ(polled, kRounds);
    EXPECT_EQ(checked, kRounds);
    EXPECT_EQ(host.Received(), 2 * kRounds + 1);
    EXPECT_EQ(console.Current(SIGNAL_LOCK), "1");
}

// The poll keeps asking for reports while the RF settings are written and read and a network
// change moves the receiver to another address and command port: the poll waits while the sockets
// close and reopen, every write is confirmed, and the poll finds the receiver where it went.
TEST(K700Threads, PollWhileTheSettingsAreWrittenAndTheReceiverMoves)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    K700ReceiverBase& receiver = *console.receiver;
    ASSERT_TRUE(receiver.Login(k700test::kPassword));

    std::atomic<bool> moved{false};
    std::atomic<bool> stop{false};
    std::atomic<int> polled{0};
    std::atomic<int> polledAfterMove{0};
    std::thread poll([&] {
        while (!stop) {
            const bool afterMove = moved;
            if (receiver.PollStatus() && receiver.DecodeStatus()) ++(afterMove ? polledAfterMove : polled);
        }
    });
    constexpr int kRounds = 5;
    int applied = 0;
    for (int i = 0; i < kRounds; ++i) {
        receiver.SetParam(SYMBOL_RATE, std::to_string(27000 + i));
        applied += receiver.ApplyConfig(0) && receiver.ReadRfSettings() ? 1 : 0;
    }
    const std::string newAddress = testsupport::NextLoopbackText();
    receiver.SetParam(RECEIVER_IP, newAddress);
    receiver.SetParam(COMMAND_PORT, "5300");
    const bool networkWritten = receiver.ApplyConfig(0);
    moved = true;
    for (int i = 0; i < 200 && polledAfterMove < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    poll.join();

    EXPECT_EQ(applied, kRounds);
    EXPECT_TRUE(networkWritten);
    EXPECT_EQ(console.Current(RECEIVER_IP), newAddress);
    EXPECT_EQ(console.Current(SYMBOL_RATE), std::to_string(27000 + kRounds - 1));
    EXPECT_GT(polled, 0);
    EXPECT_GE(polledAfterMove, 3);
}

}  // namespace
