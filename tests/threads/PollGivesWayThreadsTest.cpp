// The status poll gives way to the operator's commands: on a receiver that has gone silent, where
// each of the poll's status requests waits long for an answer that never comes, a command sends
// before the poll asks again, for every family that the console asks for its status.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "console/StatusPoll.h"
#include "tests/threads/PollingFamilies.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& condition, Clock::duration limit = 5s)
{
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(1ms))
        if (condition()) return true;
    return false;
}

class PollGivesWay : public ::testing::TestWithParam<polltest::PollingFamily> {};

TEST_P(PollGivesWay, CommandSendsBeforeThePollAsksAgain)
{
    const std::unique_ptr<polltest::SilentReceiver> silent = GetParam().make();
    ASSERT_TRUE(silent->ready);
    ReceiverDevice& receiver = *silent->receiver;
    ASSERT_TRUE(receiver.HasParam(REBOOT));
    // Each status try waits 3 s: the order of the datagrams, not their timing, tells whether the
    // command waited for the poll.
    ExchangeTiming timing = testsupport::ShortTiming();
    timing.tries = 2;
    timing.statusRequestWait = 3s;
    receiver.SetTiming(timing);

    StatusPollState state;
    state.device.store(&receiver);
    state.timing = {5ms, 0ms, 20ms};
    state.active.store(true);
    std::thread poll(StatusPollThread, &state);
    ASSERT_TRUE(WaitFor([&] { return silent->StatusRequests() == 1; })) << "the poll asked for no report";

    // The poll now waits for its answer: the command asks for the sockets. Its own tries take a
    // fraction of one status try.
    const auto commanding = Clock::now();
    EXPECT_FALSE(receiver.Reboot());
    EXPECT_LT(Clock::now() - commanding, timing.statusRequestWait / 3) << "the command waited for the poll's try";
    EXPECT_EQ(silent->StatusRequestsBeforeCommand(), 1)
        << "the command waited for the poll to ask again (or sent nothing)";

    // The close makes the poll give way too: the thread ends without waiting out a status try.
    const auto stopping = Clock::now();
    state.RequestStop();
    receiver.CloseDevice();
    poll.join();
    EXPECT_LT(Clock::now() - stopping, timing.statusRequestWait);
}

INSTANTIATE_TEST_SUITE_P(EveryPollingFamily, PollGivesWay, ::testing::ValuesIn(polltest::PollingFamilies()),
                         [](const ::testing::TestParamInfo<polltest::PollingFamily>& row) {
                             std::string name = row.param.name;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
