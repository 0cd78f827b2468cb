// The status poll thread and the user-interface thread on one K700 receiver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/k700/K700Rig.h"

namespace {

using k700test::K700Console;
using k700test::K700Host;

// The poll asks for reports while the connection check asks for the identity on the same command
// socket; each gets its own answer every time (the answer comes within the pause after each send,
// so a poll that gives way to the check has it already).
TEST(K700Threads, PollWhileTheConnectionIsChecked)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));
    console.receiver->SetTiming(testsupport::ShortTimingWithProtocolPause());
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

// The poll and the content pages' program refresh both work in the background and do not make each
// other give way: while one waits for a slow answer, the other waits for the sockets, and both get
// every answer at their first try.
TEST(K700Threads, PollAndProgramRefreshDoNotMakeEachOtherGiveWay)
{
    emulator::K700State state;
    // Row 0 of the content forwards video program 101.
    state.content[9] = 130;
    state.content[13] = 101;
    emulator::K700Program film;
    film.number = 101;
    film.pmtPid = 0x100;
    state.programs = {film};
    K700Host host(R_K700V, state);
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    K700ReceiverBase& receiver = *console.receiver;
    ASSERT_TRUE(receiver.Login(k700test::kPassword));
    ASSERT_TRUE(receiver.ReadContent());
    // Every answer comes well after the pause that follows each send: a try that gave way would
    // have none.
    host.SetFaults(emulator::Faults{.delay = std::chrono::milliseconds(20)});
    const size_t queriesBefore = host.WithState([](emulator::K700State& s) { return s.programQueries.size(); });

    constexpr int kRounds = 15;
    std::atomic<int> polled{0};
    std::thread poll([&] {
        for (int i = 0; i < kRounds; ++i)
            if (receiver.PollStatus()) ++polled;
    });
    std::thread refresh([&] {
        const ReceiverDevice::BackgroundExchanges background(receiver);
        for (int i = 0; i < kRounds; ++i) receiver.RefreshProgramInfo();
    });
    poll.join();
    refresh.join();
    EXPECT_EQ(polled.load(), kRounds);
    EXPECT_EQ(host.WithState([](emulator::K700State& s) { return s.programQueries.size(); }) - queriesBefore,
              size_t{kRounds})
        << "a program query had to be asked again";
    EXPECT_EQ(receiver.GetTableValue(PMT_PID, 0, false)->Text(), "256");
}

}  // namespace
