// The content pages' refresh: every 5000 ms while a page is active, the receiver's program
// information, then the page's tree. The refresh runs while the operator works on.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "content/ProgramInfoRefresh.h"
#include "core/ReceiverModel.h"
#include "platform/ui/Busy.h"
#include "tests/support/ScriptedReceiver.h"
#include "tests/support/ui/OperatorInput.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// Holds the receiver's refresh until released (at most 5 s).
struct Gate {
    std::atomic<bool> open{false};
    void Wait() const
    {
        for (int i = 0; i < 500 && !open; ++i) std::this_thread::sleep_for(10ms);
    }
};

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
    for (int tick = 1; tick <= 2; ++tick) {
        refresh.OnTimer();
        ASSERT_TRUE(WaitFor([&] { return redraws == tick; })) << "no redraw after tick " << tick;
    }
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
        for (int i = 0; i < 500 && !ticked; ++i) std::this_thread::sleep_for(10ms);
    });
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(refresh.Refreshing());
    EXPECT_EQ(log->Count("refresh"), 0);
    EXPECT_EQ(redraws, 0);
    refresh.OnTimer();
    ASSERT_TRUE(WaitFor([&redraws] { return redraws == 1; }));
    EXPECT_EQ(log->Count("refresh"), 1);
}

// The operator types on while a refresh that he did not start waits for a slow receiver: the keys
// reach the field at once, and the refresh of another page's tick is not started beside it.
TEST(ProgramInfoRefresh, KeysTypedDuringARefreshReachTheField)
{
    auto log = std::make_shared<ReceiverLog>();
    auto device = MakeReceiver(R_K700, "10.0.0.1", "02-51-73-00-00-01", log);
    Gate gate;
    device->duringRefresh = [&gate] { gate.Wait(); };
    QLineEdit field;
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    QueueKeys(&field, "12");
    DeliverQueued();
    ASSERT_EQ(field.text(), QStringLiteral("12"));

    int redraws = 0;
    ProgramInfoRefresh page;
    ProgramInfoRefresh otherPage;
    page.Start(device.get(), [&redraws] { ++redraws; });
    otherPage.Start(device.get(), [] { ADD_FAILURE() << "the other page refreshed beside the first"; });
    QString seenDuring;
    bool refreshingThen = false;
    QTimer::singleShot(20, [&] {
        QueueKeys(&field, "34");
        otherPage.OnTimer();
        QTimer::singleShot(200, [&] {
            seenDuring = field.text();
            refreshingThen = page.Refreshing();
            gate.open = true;
        });
    });
    page.OnTimer();
    ASSERT_TRUE(WaitFor([&redraws] { return redraws == 1; }));
    EXPECT_TRUE(refreshingThen);
    EXPECT_EQ(seenDuring, QStringLiteral("1234")) << "the keys waited for the refresh";
    EXPECT_FALSE(otherPage.Refreshing());
    EXPECT_EQ(log->Count("refresh"), 1);
}

}  // namespace
}  // namespace testsupport
