// The status poll thread beside the user-interface thread: polling an emulated receiver while a
// network change reopens its sockets and the display reads its values; the pause that keeps the
// poll off closed sockets; waits that neither spin nor hold up the close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "console/StatusDisplay.h"
#include "console/StatusPoll.h"
#include "core/ReceiverModel.h"
#include "tests/families/FamilyRig.h"
#include "tests/support/FakeReceiver.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs StatusPollThread on a receiver for the lifetime of this object.
class PollThread {
public:
    PollThread(ReceiverDevice& receiver, StatusPollTiming timing, SecondsClock clock = {})
    {
        state.device.store(&receiver);
        state.timing = timing;
        state.clock = std::move(clock);
        state.active.store(true);
        thread_ = std::thread(StatusPollThread, &state);
    }
    ~PollThread() { Stop(); }
    // Stops the thread; answers how long that took.
    Clock::duration Stop()
    {
        const auto start = Clock::now();
        state.RequestStop();
        if (thread_.joinable()) thread_.join();
        return Clock::now() - start;
    }

    StatusPollState state;

private:
    std::thread thread_;
};

// The user-interface thread's side: waits for reports as the status timer does and shows them.
int ShowReports(PollThread& poll, ReceiverDevice& receiver, LiveStatus& live, int wanted)
{
    int shown = 0;
    for (auto deadline = Clock::now() + 10s; shown < wanted && Clock::now() < deadline;) {
        if (!poll.state.newStatus.exchange(false)) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        const StatusValues report = ReadStatusValues(receiver);
        live.Tick(poll.state.lastStatusTime.load(), poll.state.lastStatusTime.load(), &report);
        ++shown;
    }
    return shown;
}

TEST(StatusPollThreads, PollsWhileANetworkChangeReopensTheSockets)
{
    familytest::RemoteHost host(*FindSignedModel(R_K500CAPRO));
    host.SetMoveOnNetworkChange(true);
    familytest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ReceiverDevice& receiver = *console.receiver;
    PollThread poll(receiver, {5ms, 0ms, 20ms, 40ms, 10ms});
    LiveStatus live;

    EXPECT_EQ(ShowReports(poll, receiver, live, 3), 3);
    EXPECT_EQ(live.view.signal, Light::Green);
    EXPECT_EQ(live.view.signalText, "-50 dBm");

    const std::string newAddress = testsupport::NextLoopbackText();
    ASSERT_TRUE(receiver.SetParam(RECEIVER_IP, newAddress));
    EXPECT_TRUE(receiver.ApplyConfig(0));
    EXPECT_EQ(console.Current(RECEIVER_IP), newAddress);
    EXPECT_EQ(ShowReports(poll, receiver, live, 3), 3);

    // Sockets closed outside an exchange (the firmware download): nothing is asked meanwhile.
    poll.state.PausePolling();
    const int asked = host.Received(emulator::kStatusRequestPort);
    receiver.CloseDevice();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(host.Received(emulator::kStatusRequestPort), asked);
    int error = 0;
    EXPECT_TRUE(receiver.OpenDevice(200, error));
    poll.state.ResumePolling();
    EXPECT_EQ(ShowReports(poll, receiver, live, 2), 2);
    EXPECT_TRUE(live.receiverResponding);

    poll.Stop();
    EXPECT_FALSE(poll.state.active.load());
}

// A receiver whose poll answers at once (or after pollTime), with or without a report. With
// pausesAfterPass its model lists DISCOVERY_REQUEST.
class CountingReceiver : public testsupport::FakeReceiver {
public:
    explicit CountingReceiver(bool pausesAfterPass)
        : FakeReceiver(pausesAfterPass
                           ? std::map<int, uint16_t>{{DISCOVERY_REQUEST, PARAM_SUPPORTED | PARAM_READABLE}}
                           : std::map<int, uint16_t>{})
    {
    }
    bool PollStatus() override
    {
        ++polls;
        std::this_thread::sleep_for(pollTime.load());
        lastPollEnd = Clock::now();
        return answer.load();
    }
    std::atomic<int> polls{0};
    std::atomic<bool> answer{false};
    std::atomic<std::chrono::milliseconds> pollTime{0ms};
    std::atomic<Clock::time_point> lastPollEnd{};
};

bool WaitFor(const std::function<bool()>& condition)
{
    for (auto deadline = Clock::now() + 5s; Clock::now() < deadline; std::this_thread::sleep_for(1ms))
        if (condition()) return true;
    return false;
}

// Closed sockets make every poll fail at once; the thread waits between passes all the same.
TEST(StatusPollThreads, FailedPollsDoNotSpin)
{
    CountingReceiver receiver(false);
    PollThread poll(receiver, {5ms, 0ms, 50ms});
    std::this_thread::sleep_for(300ms);
    poll.Stop();
    EXPECT_GE(receiver.polls.load(), 1);
    EXPECT_LE(receiver.polls.load(), 8);
    EXPECT_FALSE(poll.state.newStatus.load());
}

// A pass that got no report only after its whole window (a receiver that went quiet) is followed
// by the next at once: a wait on top would leave the display without a report for longer than
// one lost report makes it.
TEST(StatusPollThreads, APassThatUsedUpItsWindowIsFollowedByTheNextAtOnce)
{
    CountingReceiver receiver(false);
    receiver.pollTime = 200ms;
    PollThread poll(receiver, {5ms, 0ms, 150ms});
    std::this_thread::sleep_for(1000ms);
    poll.Stop();
    // Five passes back to back; with 150 ms after each, three.
    EXPECT_GE(receiver.polls.load(), 4);
}

// A receiver that is asked for its reports is asked once per status tick, just before the tick:
// every tick still shows a report, and one as fresh as before. Without ticks (the window busy
// elsewhere) it is asked once per tick's time all the same.
TEST(StatusPollThreads, AskedReceiverIsAskedOncePerTickJustBeforeIt)
{
    CountingReceiver receiver(false);
    receiver.SetRequestsStatus();
    receiver.answer = true;
    const StatusPollTiming timing{5ms, 0ms, 20ms, 100ms, 30ms};
    PollThread poll(receiver, timing);

    std::this_thread::sleep_for(500ms);
    EXPECT_LE(receiver.polls.load(), 7);

    const int ticks = 20;
    int shown = 0;
    Clock::duration age{};
    const int before = receiver.polls.load();
    for (int tick = 0; tick < ticks; ++tick) {
        std::this_thread::sleep_for(timing.statusTick);
        if (!poll.state.newStatus.exchange(false)) continue;
        ++shown;
        age += Clock::now() - receiver.lastPollEnd.load();
    }
    const int asked = receiver.polls.load() - before;
    poll.Stop();
    EXPECT_LE(asked, ticks + 2);
    EXPECT_GE(shown, ticks - 2);
    ASSERT_GT(shown, 0);
    // Asked reportLead before the tick, a report is that old when the tick shows it; asked as soon
    // as the tick before took its report, it would be a whole tick old. The bound lies halfway
    // between the two, far enough from either for the wake-ups of a loaded machine.
    EXPECT_LT(age / shown, (timing.statusTick + timing.reportLead) / 2)
        << "reports are asked for long before the tick shows them";
}

// The close never waits out the pause after a pass or after a failed poll.
TEST(StatusPollThreads, StopInterruptsTheWaitBetweenPasses)
{
    for (bool reports : {true, false}) {
        SCOPED_TRACE(reports ? "pause after a pass" : "wait after a failed poll");
        CountingReceiver receiver(true);
        receiver.answer = reports;
        PollThread poll(receiver, {5ms, 10s, 10s});
        ASSERT_TRUE(WaitFor([&] { return receiver.polls.load() == 1 && !poll.state.Polling(); }));
        EXPECT_LT(poll.Stop(), 1s);
        EXPECT_EQ(receiver.polls.load(), 1);
        EXPECT_FALSE(poll.state.active.load());
    }
}

TEST(StatusPollThreads, ReportSetsTheFlagAndTheTimeOfTheClock)
{
    CountingReceiver receiver(false);
    receiver.answer = true;
    PollThread poll(receiver, {5ms, 0ms, 0ms}, [] { return int64_t{4242}; });
    EXPECT_TRUE(WaitFor([&] { return poll.state.newStatus.load(); }));
    poll.Stop();
    EXPECT_EQ(poll.state.lastStatusTime.load(), 4242);
}

// A pause waits for the poll under way and starts no other until it is resumed.
TEST(StatusPollThreads, PauseWaitsForThePollUnderWay)
{
    CountingReceiver receiver(false);
    receiver.answer = true;
    receiver.pollTime = 100ms;
    PollThread poll(receiver, {5ms, 0ms, 0ms});
    ASSERT_TRUE(WaitFor([&] { return poll.state.Polling(); }));
    poll.state.PausePolling();
    EXPECT_FALSE(poll.state.Polling());
    const int polls = receiver.polls.load();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(receiver.polls.load(), polls);
    poll.state.ResumePolling();
    EXPECT_TRUE(WaitFor([&] { return receiver.polls.load() > polls; }));
}

}  // namespace
