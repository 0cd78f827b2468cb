// The status poll thread and the user-interface thread on one K500VCA.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/selfcontained/K500VRig.h"

namespace {

// The poll thread decodes reports while the user-interface thread checks the connection on the
// same status channel, stages and discards table rows and logs in again: every report reaches the
// thread that asked for it.
TEST(K500VStatusThreads, PollWhileTheUserInterfaceChecksStagesAndLogsIn)
{
    k500vtest::Host host(k500vtest::kK500VCACode);
    k500vtest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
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

}  // namespace
