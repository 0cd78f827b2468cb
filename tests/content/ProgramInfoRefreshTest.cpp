// The content pages' refresh: every 5000 ms while a page is active, the receiver's program
// information, then the page's tree.
#include <gtest/gtest.h>

#include "content/ProgramInfoRefresh.h"
#include "core/ReceiverModel.h"
#include "tests/support/ScriptedReceiver.h"

namespace testsupport {
namespace {

TEST(ProgramInfoRefresh, RefreshesThenRedrawsWhileRunning)
{
    auto log = std::make_shared<ReceiverLog>();
    auto device = MakeReceiver(R_K700, "10.0.0.1", "02-51-73-00-00-01", log);
    int redraws = 0;
    ProgramInfoRefresh refresh;
    refresh.Start(device.get(), [&] {
        EXPECT_EQ(log->Count("refresh"), redraws + 1);
        ++redraws;
    });
    EXPECT_EQ(refresh.Period(), 5000);
    refresh.OnTimer();
    refresh.OnTimer();
    EXPECT_EQ(redraws, 2);
    refresh.Stop();
    EXPECT_FALSE(refresh.Running());
}

}  // namespace
}  // namespace testsupport
