// The status poll thread and the user-interface thread on one K500VCA.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/selfcontained/K500VRig.h"

namespace {

// The poll thread decodes reports while the user-interface thread checks the connection on the
// same status channel, stages and discards table rows and logs in again: every report reaches the
// thread that asked for it (it comes within the pause after each send, so a poll that gives way
// to the check has it already).
TEST(K500VStatusThreads, PollWhileTheUserInterfaceChecksStagesAndLogsIn)
{
    k500vtest::Host host(k500vtest::kK500VCACode);
    k500vtest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    console.receiver->SetTiming(testsupport::ShortTimingWithProtocolPause());
    constexpr int kRounds = 30;
    int polled = 0;
    int checked = 0;
    std::thread poll([&] {
        for (int i = 0; i < kRounds; ++i)
            if (console.receiver->PollStatus() && console.receiver->DecodeStatus()) ++polled;
    });
    for (int i = 0; i < kRounds; ++i) {
        checked += console.receiver->CheckConnection(100) ? 1 : 0;
        console.receiver->SetTableValue(VPROGRAM_DESTINATION_PORT, i % 12, std::to_string(5000 + i));
        if (i % 10 == 0) {
            EXPECT_TRUE(console.receiver->Login("secret"));
        }
        console.receiver->DiscardChanges();
    }
    poll.join();
    EXPECT_EQ(polled, kRounds);
    EXPECT_EQ(checked, kRounds);
    EXPECT_EQ(console.Current(SIGNAL_LOCK), "1");
}

// The poll thread keeps asking for reports while the content and RF settings are written and read
// back and a network change moves the receiver: every write is confirmed, and the poll finds the
// receiver at its new address once the sockets have followed it.
TEST(K500VStatusThreads, PollWhileTheConfigurationIsWrittenAndTheReceiverMoves)
{
    emulator::SignedFamilyState settings;
    settings.moveOnNetworkChange = true;
    k500vtest::Host host(k500vtest::kK500VCode, {}, "secret", settings);
    ASSERT_TRUE(host.started);
    k500vtest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ReceiverDevice& receiver = *console.receiver;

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
        receiver.SetTableValue(VPROGRAM_NUMBER, i, std::to_string(100 + i));
        receiver.SetParam(SYMBOL_RATE, std::to_string(27000 + i));
        applied += receiver.ApplyConfig(0) && receiver.ReadConfiguration() && receiver.RefreshProgramInfo() ? 1 : 0;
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
    EXPECT_EQ(console.Cell(VPROGRAM_NUMBER, kRounds - 1), std::to_string(100 + kRounds - 1));
    EXPECT_EQ(console.Current(SYMBOL_RATE), std::to_string(27000 + kRounds - 1));
}

}  // namespace
