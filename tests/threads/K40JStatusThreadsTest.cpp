// The status poll thread and the user-interface thread on one K40J.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/selfcontained/K40JRig.h"

namespace {

// The poll thread keeps asking for reports while the configuration is written and read and a
// network change moves the receiver: every write is confirmed, and the poll finds the receiver at
// its new address once the sockets have followed it.
TEST(K40JStatusThreads, PollWhileTheConfigurationIsWrittenAndTheReceiverMoves)
{
    emulator::K40JState state;
    state.moveOnNetworkChange = true;
    k40jtest::Host host(state);
    ASSERT_TRUE(host.started);
    k40jtest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ReceiverK40J& receiver = *console.receiver;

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
        receiver.SetTableValue(PID, i, std::to_string(100 + i));
        receiver.SetParam(SYMBOL_RATE, std::to_string(27000 + i));
        applied += receiver.ApplyConfig(0) && receiver.ReadConfiguration() ? 1 : 0;
    }
    const std::string newAddress = testsupport::NextLoopbackText();
    receiver.SetParam(RECEIVER_IP, newAddress);
    const bool networkWritten = receiver.ApplyConfig(0);
    moved = true;
    for (int i = 0; i < 200 && polledAfterMove < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    poll.join();

    EXPECT_EQ(applied, kRounds);
    EXPECT_TRUE(networkWritten);
    EXPECT_EQ(console.Current(RECEIVER_IP), newAddress);
    EXPECT_GT(polled, 0);
    EXPECT_GE(polledAfterMove, 3);
    EXPECT_EQ(receiver.GetTableValue(PID, kRounds - 1, false)->Text(), std::to_string(100 + kRounds - 1));
}

}  // namespace
