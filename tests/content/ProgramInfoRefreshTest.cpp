// The content pages' refresh: every 5000 ms while a page is active, the receiver's program
// information, then the page's tree. The refresh runs while the operator works on, and releasing
// the pages never waits for it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "content/MPEPIDPage.h"
#include "content/MPEProgramPage.h"
#include "content/ProgramConfigPages.h"
#include "content/ProgramInfoRefresh.h"
#include "content/RawPIDPage.h"
#include "content/VideoProgramPage.h"
#include "core/ReceiverModel.h"
#include "platform/ui/Busy.h"
#include "tests/k700/K700LoggedIn.h"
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

// A receiver released while a refresh of its program information runs is kept for that refresh:
// the refresh's end deletes it, and reports to no one, since the page that started it is gone.
TEST(ProgramInfoRefresh, ReleasedReceiverGoesWithItsLastRefresh)
{
    auto log = std::make_shared<ReceiverLog>();
    std::unique_ptr<ScriptedReceiver> scripted = MakeReceiver(R_K700, "10.0.0.1", "02-51-73-00-00-01", log);
    Gate gate;
    scripted->duringRefresh = [&gate] { gate.Wait(); };
    std::unique_ptr<ReceiverDevice> device = std::move(scripted);
    auto page = std::make_unique<ProgramInfoRefresh>();
    page->Start(device.get(), [] { ADD_FAILURE() << "the end of the released page's refresh was reported"; });
    page->OnTimer();
    ASSERT_TRUE(page->Refreshing());

    const long held = log.use_count();  // the receiver holds the log too
    page.reset();
    ProgramInfoRefresh::Release(std::move(device));
    EXPECT_EQ(log.use_count(), held) << "the receiver was deleted while its refresh ran";
    gate.open = true;
    ProgramInfoRefresh::WaitForAll();
    EXPECT_EQ(log->Count("refresh"), 1);
    EXPECT_EQ(log.use_count(), held - 1) << "the end of the refresh did not delete the released receiver";
    QCoreApplication::processEvents();
}

// The content sheet of a K700 with three program rows is released as the console releases it (Exit,
// a change of receiver) while its refresh waits for the details of a row from the receiver, which
// has gone silent: the release returns at once, the refresh gives way to the close of the sockets
// and ends at once, asking nothing more, and the receiver is deleted by whichever ends last.
TEST(ProgramInfoRefresh, ReleasedMidExchangeWaitsForNothing)
{
    using Clock = std::chrono::steady_clock;
    emulator::K700State state;
    emulator::AddVideoPrograms(state, 3);
    k700test::LoggedIn k(R_K700V, state);
    ASSERT_TRUE(k.ready);
    ASSERT_TRUE(k.receiver().ReadContent());
    std::unique_ptr<ReceiverDevice> receiver(k.console.receiver.release());
    auto queries = [&k] { return k.host.WithState([](emulator::K700State& s) { return s.programQueries.size(); }); };

    auto sheet = std::make_unique<ProgramConfigPages>(QStringLiteral("Content Configuration"), receiver.get(), nullptr, 0);
    sheet->AddPage(new VideoProgramPage(sheet.get()));
    sheet->AddPage(new MPEProgramPage(sheet.get()));
    sheet->AddPage(new MPEPIDPage(sheet.get()));
    sheet->AddPage(new RawPIDPage(sheet.get()));
    sheet->show();
    ContentPage* page = sheet->GetActivePage();
    ASSERT_NE(page, nullptr);

    // Each row's details would now take four tries of 2 s.
    ExchangeTiming timing = receiver->Timing();
    timing.replyWait = std::chrono::seconds(2);
    receiver->SetTiming(timing);
    k.host.SetFaults(emulator::Faults{.silent = true});
    const size_t asked = queries();
    page->OnTimer();
    ASSERT_TRUE(page->Refresh().Refreshing());
    ASSERT_TRUE(WaitFor([&] { return queries() == asked + 1; })) << "the refresh asked for no details";

    const Clock::time_point release = Clock::now();
    sheet.reset();
    receiver->CloseDevice();
    receiver->ForgetLogin();
    ProgramInfoRefresh::Release(std::move(receiver));
    EXPECT_LT(Clock::now() - release, std::chrono::milliseconds(500)) << "the release waited for the refresh";

    const Clock::time_point waiting = Clock::now();
    ProgramInfoRefresh::WaitForAll();
    EXPECT_LT(Clock::now() - waiting, std::chrono::milliseconds(500)) << "the refresh did not give way to the close";
    EXPECT_EQ(queries(), asked + 1) << "the refresh asked on after the close";
    // Its end was reported to no one.
    QCoreApplication::processEvents();
}

// The content sheet of a K700 with four program rows goes while its refresh waits for the details of
// the first row from the receiver, which has gone silent; the receiver stays open (another sheet
// may come). The exchange under way ends as it would have, and the refresh asks for no other row.
TEST(ProgramInfoRefresh, ReleasedSheetsRefreshAsksNoFurther)
{
    emulator::K700State state;
    emulator::AddVideoPrograms(state, 4);
    k700test::LoggedIn k(R_K700V, state);
    ASSERT_TRUE(k.ready);
    ASSERT_TRUE(k.receiver().ReadContent());
    ReceiverDevice& receiver = k.receiver();
    auto queries = [&k] { return k.host.WithState([](emulator::K700State& s) { return s.programQueries; }); };

    auto sheet = std::make_unique<ProgramConfigPages>(QStringLiteral("Content Configuration"), &receiver, nullptr, 0);
    sheet->AddPage(new VideoProgramPage(sheet.get()));
    sheet->show();
    ContentPage* page = sheet->GetActivePage();
    ASSERT_NE(page, nullptr);

    ExchangeTiming timing = receiver.Timing();
    timing.tries = 2;
    timing.replyWait = std::chrono::milliseconds(200);
    receiver.SetTiming(timing);
    k.host.SetFaults(emulator::Faults{.silent = true});
    const size_t asked = queries().size();
    page->OnTimer();
    ASSERT_TRUE(WaitFor([&] { return queries().size() == asked + 1; })) << "the refresh asked for no details";
    sheet.reset();
    ProgramInfoRefresh::WaitForAll();

    const auto after = queries();
    ASSERT_GE(after.size(), asked + 1);
    EXPECT_LE(after.size(), asked + static_cast<size_t>(timing.tries));
    for (size_t query = asked; query < after.size(); ++query)
        EXPECT_EQ(after[query].second, 101) << "the refresh asked for another row after its sheet went";
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace testsupport
