// The status poll thread and the user-interface thread on one K700 receiver.
#include <gtest/gtest.h>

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

}  // namespace
