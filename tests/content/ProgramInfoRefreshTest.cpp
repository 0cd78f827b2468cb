// The content pages' refresh: every 5000 ms while a page is active, the receiver's program
// information, then the page's tree. The refresh runs while the operator works on; a page that
// stops being active stops it, and neither that nor releasing the pages waits for it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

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

// The refresh is stopped while a tick's refresh waits for the receiver: that one is let go (its end,
// whenever it comes, is reported to no one, and no tick starts another beside it), and the ticks
// after the next Start refresh anew. An end posted just before the stop, and delivered once the
// next refresh is under way, is not taken for the end of that one.
TEST(ProgramInfoRefresh, StoppedRefreshIsLetGoAndTheNextStartRefreshesAnew)
{
    auto log = std::make_shared<ReceiverLog>();
    auto device = MakeReceiver(R_K700, "10.0.0.1", "02-51-73-00-00-01", log);
    Gate gate;
    device->duringRefresh = [&gate] { gate.Wait(); };
    int redraws = 0;
    ProgramInfoRefresh refresh;
    const auto start = [&] { refresh.Start(device.get(), [&redraws] { ++redraws; }); };

    // Stopped while it waits.
    start();
    refresh.OnTimer();
    ASSERT_TRUE(refresh.Refreshing());
    refresh.Stop();
    EXPECT_FALSE(refresh.Running());
    EXPECT_FALSE(refresh.Refreshing()) << "a stopped refresh still counts as this object's";
    start();
    refresh.OnTimer();
    EXPECT_FALSE(refresh.Refreshing()) << "a tick started a refresh beside the stopped one";
    gate.open = true;
    ProgramInfoRefresh::WaitForAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(redraws, 0) << "the end of the stopped refresh was reported";
    EXPECT_EQ(log->Count("refresh"), 1);

    // Stopped after its end was posted, before that is delivered; the next refresh waits meanwhile.
    refresh.OnTimer();
    ASSERT_TRUE(refresh.Refreshing());
    ProgramInfoRefresh::WaitForAll();  // ended, its end posted
    refresh.Stop();
    start();
    gate.open = false;
    refresh.OnTimer();
    ASSERT_TRUE(refresh.Refreshing()) << "the tick after the new start refreshed nothing";
    QCoreApplication::processEvents();
    EXPECT_TRUE(refresh.Refreshing()) << "the stopped refresh's end was taken for the next one's";
    EXPECT_EQ(redraws, 0);
    gate.open = true;
    ASSERT_TRUE(WaitFor([&redraws] { return redraws == 1; })) << "the end of the next refresh was not reported";
    EXPECT_FALSE(refresh.Refreshing());
    EXPECT_EQ(log->Count("refresh"), 3);
    ProgramInfoRefresh::WaitForAll();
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
    EXPECT_LT(Clock::now() - release, timing.replyWait / 2) << "the release waited for the refresh";

    const Clock::time_point waiting = Clock::now();
    ProgramInfoRefresh::WaitForAll();
    EXPECT_LT(Clock::now() - waiting, timing.replyWait / 2) << "the refresh did not give way to the close";
    EXPECT_EQ(queries(), asked + 1) << "the refresh asked on after the close";
    // Its end was reported to no one.
    QCoreApplication::processEvents();
}

// The content sheet of a K700 with four program rows goes while its refresh waits for the details of
// the first row from the receiver, which has gone silent; the receiver stays open (another sheet
// may come). The exchange under way ends as it would have, but makes no further try, and the
// refresh asks for no other row.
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

    // A wait long enough that the sheet goes well within the first try, loaded machine or not.
    ExchangeTiming timing = receiver.Timing();
    timing.tries = 2;
    timing.replyWait = std::chrono::seconds(1);
    receiver.SetTiming(timing);
    k.host.SetFaults(emulator::Faults{.silent = true});
    const size_t asked = queries().size();
    page->OnTimer();
    ASSERT_TRUE(WaitFor([&] { return queries().size() > asked; })) << "the refresh asked for no details";
    sheet.reset();
    ProgramInfoRefresh::WaitForAll();

    const auto after = queries();
    ASSERT_GE(after.size(), asked + 1);
    EXPECT_EQ(after.size(), asked + 1) << "the refresh tried again after its sheet went";
    for (size_t query = asked; query < after.size(); ++query)
        EXPECT_EQ(after[query].second, 101) << "the refresh asked for another row after its sheet went";
    QCoreApplication::processEvents();
}

// --- a page that stops being active, on a receiver that has gone silent ---------------------------

using Query = std::pair<uint16_t, uint16_t>;  // a program-details request: the kind, the program
constexpr uint16_t kVideo = 130;

// A K700VS2CA with four video program rows (programs 101 to 104), logged in to and read as the
// console reads it, and its content sheet built as the console builds it. The test keeps the sheet
// for its whole run, as the console keeps it, and runs it as the console does (ui::Exec).
struct SheetOnAK700 {
    explicit SheetOnAK700(std::chrono::milliseconds replyWait, int tries) : k(R_K700VS2CA, Programs())
    {
        if (!k.ready || !k.receiver().ReadContent()) return;
        ReceiverDevice& device = k.receiver();
        ExchangeTiming timing = device.Timing();
        timing.tries = tries;
        timing.replyWait = replyWait;
        device.SetTiming(timing);
        sheet = std::make_unique<ProgramConfigPages>(QStringLiteral("Content Configuration"), &device, nullptr, 0);
        const bool destinationPorts = device.HasParam(VPROGRAM_DESTINATION_PORT);
        if (destinationPorts) sheet->AddPage(new VideoProgramPage(sheet.get()));
        sheet->AddPage(new MPEProgramPage(sheet.get()));
        sheet->AddPage(new MPEPIDPage(sheet.get()));
        if (destinationPorts) sheet->AddPage(new RawPIDPage(sheet.get()));
        ready = true;
    }
    static emulator::K700State Programs()
    {
        emulator::K700State state;
        emulator::AddVideoPrograms(state, 4);
        return state;
    }

    std::vector<Query> Queries()
    {
        return k.host.WithState([](emulator::K700State& s) { return s.programQueries; });
    }
    std::vector<Query> QueriesSince(size_t from)
    {
        std::vector<Query> all = Queries();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    bool RefreshUnderWay() { return ProgramInfoRefresh::RefreshingReceiver(&k.receiver()); }
    // The receiver falls silent and a tick of the active page's refresh asks it for the details of
    // its first row: true once that request has come. from: where the tick's requests start.
    bool SilentTick(size_t& from)
    {
        k.host.SetFaults(emulator::Faults{.silent = true});
        from = Queries().size();
        ContentPage* page = sheet->GetActivePage();
        if (!page) return false;
        page->OnTimer();
        return WaitFor([&] { return Queries().size() > from; });
    }

    k700test::LoggedIn k;
    std::unique_ptr<ProgramConfigPages> sheet;
    bool ready = false;
};

// A double-click interval, so that the next click is not taken for the second one of a double click
// with a click of an earlier sheet at the same spot (such a click chooses no tab).
void LetTheLastClickPass() { QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50); }

// The operator's click on the tab of another page.
void ChooseTab(ProgramConfigPages& sheet, int index)
{
    auto* tabs = sheet.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QueueClickAt(tabs, tabs->tabRect(index).center());
    DeliverQueued();
}

// Every way in which the page stops being active while its refresh waits for the details of the
// first row from the receiver, which has gone silent (two tries of 1 s, four rows): the
// refresh sends nothing more. The try under way waits on, but no further try of it and no request
// for another row follows, and the refresh ends within that wait.
TEST(ProgramInfoRefresh, EveryWayOutOfThePageStopsItsRefresh)
{
    struct Case {
        const char* way;
        std::function<void(ProgramConfigPages&)> leave;
        int activeAfter;  // the sheet's current page afterwards
    };
    const Case cases[] = {
        {"Cancel", [](ProgramConfigPages& sheet) { LeaveBy(sheet, WayOut::Button); }, 0},
        {"OK",
         [](ProgramConfigPages& sheet) {
             QueueClick(sheet.findChild<QPushButton*>(QStringLiteral("1")));
             DeliverQueued();
         },
         0},
        {"Escape", [](ProgramConfigPages& sheet) { LeaveBy(sheet, WayOut::Escape); }, 0},
        {"the close box", [](ProgramConfigPages& sheet) { LeaveBy(sheet, WayOut::CloseBox); }, 0},
        {"another page", [](ProgramConfigPages& sheet) { ChooseTab(sheet, 1); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // The way out comes well within the first try, loaded machine or not.
        SheetOnAK700 rig(std::chrono::seconds(1), 2);
        ASSERT_TRUE(rig.ready);
        bool asked = false;
        bool ended = false;
        int activeAfter = -1;
        std::vector<Query> sinceTick;
        ScriptedDialogs dialogs;
        dialogs.Then([&](QDialog&) {
            LetTheLastClickPass();
            size_t from = 0;
            asked = rig.SilentTick(from);
            if (!asked) return PressCancel(*rig.sheet);
            c.leave(*rig.sheet);
            activeAfter = rig.sheet->GetActiveIndex();
            ended = WaitFor([&rig] { return !rig.RefreshUnderWay(); }, 3000);
            sinceTick = rig.QueriesSince(from);
            if (rig.sheet->isVisible()) PressCancel(*rig.sheet);
        });
        ui::Exec(*rig.sheet);
        dialogs.VerifyDone();
        ProgramInfoRefresh::WaitForAll();
        ASSERT_TRUE(asked) << "the refresh asked for no details";
        EXPECT_EQ(activeAfter, c.activeAfter);
        EXPECT_TRUE(ended) << "the refresh went on after the page stopped being active";
        EXPECT_EQ(sinceTick, std::vector<Query>{Query(kVideo, 101)})
            << "the refresh asked on after the page stopped being active";
    }
}

// The page becomes active again (its tab chosen back) while its stopped refresh still waits for
// the silent receiver (two tries of 1 s): a tick then is skipped; once that refresh has ended, a
// tick refreshes anew, every row, and its end is reported.
TEST(ProgramInfoRefresh, ActiveAgainThePageRefreshesAnew)
{
    SheetOnAK700 rig(std::chrono::seconds(1), 2);
    ASSERT_TRUE(rig.ready);
    bool asked = false;
    bool tabsChosen = false;
    bool stoppedUnderWay = false;
    bool skipped = false;
    bool ended = false;
    bool refreshed = false;
    std::vector<Query> sinceTick;
    ScriptedDialogs dialogs;
    dialogs.Then([&](QDialog&) {
        LetTheLastClickPass();
        size_t from = 0;
        asked = rig.SilentTick(from);
        ContentPage* page = rig.sheet->GetActivePage();
        ChooseTab(*rig.sheet, 1);
        tabsChosen = rig.sheet->GetActiveIndex() == 1;
        ChooseTab(*rig.sheet, 0);
        tabsChosen = tabsChosen && rig.sheet->GetActivePage() == page;
        if (asked && tabsChosen) {
            stoppedUnderWay = rig.RefreshUnderWay();
            page->OnTimer();
            skipped = !page->Refresh().Refreshing();
            ended = WaitFor([&rig] { return !rig.RefreshUnderWay(); }, 3000);
            rig.k.host.SetFaults(emulator::Faults{});
            from = rig.Queries().size();
            page->OnTimer();
            refreshed = page->Refresh().Refreshing() && WaitFor([page] { return !page->Refresh().Refreshing(); });
            sinceTick = rig.QueriesSince(from);
        }
        PressCancel(*rig.sheet);
    });
    ui::Exec(*rig.sheet);
    dialogs.VerifyDone();
    ProgramInfoRefresh::WaitForAll();
    ASSERT_TRUE(asked) << "the refresh asked for no details";
    ASSERT_TRUE(tabsChosen) << "the clicks on the tabs chose no other page and back";
    ASSERT_TRUE(stoppedUnderWay) << "the stopped refresh ended before the page was active again";
    EXPECT_TRUE(skipped) << "the page refreshed after a tick while the stopped refresh waited";
    EXPECT_TRUE(ended) << "the stopped refresh went on";
    EXPECT_TRUE(refreshed) << "the page active again did not refresh";
    EXPECT_EQ(sinceTick, (std::vector<Query>{{kVideo, 101}, {kVideo, 102}, {kVideo, 103}, {kVideo, 104}}));
}

}  // namespace
}  // namespace testsupport
