// The content pages' refresh: every 5000 ms while a page is active, the receiver's program
// information, then the page's tree.
#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "content/ProgramInfoRefresh.h"
#include "core/ReceiverModel.h"
#include "platform/ui/Busy.h"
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

// A tick that comes while another exchange with the receiver runs beside the event loop is
// skipped, not kept for later: the receiver is asked by the next tick only.
TEST(ProgramInfoRefresh, TickDuringAnExchangeIsSkipped)
{
    auto log = std::make_shared<ReceiverLog>();
    auto device = MakeReceiver(R_K700, "10.0.0.1", "02-51-73-00-00-01", log);
    int redraws = 0;
    ProgramInfoRefresh refresh;
    refresh.Start(device.get(), [&redraws] { ++redraws; });
    std::atomic<bool> ticked{false};
    QTimer::singleShot(10, [&] {
        refresh.OnTimer();
        ticked = true;
    });
    ui::RunBeside(device.get(), [&ticked] {
        for (int i = 0; i < 500 && !ticked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    EXPECT_TRUE(ticked);
    EXPECT_EQ(log->Count("refresh"), 0);
    EXPECT_EQ(redraws, 0);
    refresh.OnTimer();
    EXPECT_EQ(log->Count("refresh"), 1);
    EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace testsupport
