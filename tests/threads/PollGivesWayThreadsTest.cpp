// The status poll gives way to the operator's commands: on a receiver that has gone silent, where
// each of the poll's status requests waits long for an answer that never comes, a command sends
// before the poll asks again, for every family that the console asks for its status; so does a
// command given while the poll waits out the answer its request left on its way. A status request
// of the operator's, which cannot be told from the poll's, waits for at most the rest of that try.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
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

    // The poll's next round waits out the answer its request left on its way; a command given
    // meanwhile goes first again.
    std::this_thread::sleep_for(100ms);
    const size_t sent = silent->Log().size();
    EXPECT_FALSE(receiver.Reboot());
    const std::vector<emulator::LoggedDatagram> log = silent->Log();
    ASSERT_GT(log.size(), sent) << "the second command sent nothing";
    EXPECT_FALSE(silent->isStatusRequest(log[sent])) << "the poll asked again before the second command";

    // The operator's own status request: the poll's left answer is of its kind, so it goes out once
    // that answer's wait has ended, within one status try of the poll's request, not later.
    const size_t before = silent->Log().size();
    const auto asking = Clock::now();
    std::array<uint8_t, kStatusBufferSize> report{};
    std::future<bool> asked =
        std::async(std::launch::async, [&] { return receiver.RequestStatus(report.data(), 100); });
    const bool out = WaitFor([&] { return silent->Log().size() > before; }, 2 * timing.statusRequestWait);
    const auto firstDatagram = Clock::now() - asking;
    EXPECT_TRUE(out) << "the operator's status request sent nothing";
    EXPECT_LT(firstDatagram, timing.pause + timing.statusRequestWait)
        << "the operator's status request waited beyond the poll's try";
    // The close ends what still waits.
    const auto stopping = Clock::now();
    state.RequestStop();
    receiver.CloseDevice();
    EXPECT_FALSE(asked.get());
    poll.join();
    EXPECT_LT(Clock::now() - stopping, timing.statusRequestWait / 3);
}

INSTANTIATE_TEST_SUITE_P(EveryPollingFamily, PollGivesWay, ::testing::ValuesIn(polltest::PollingFamilies()),
                         [](const ::testing::TestParamInfo<polltest::PollingFamily>& row) {
                             std::string name = row.param.name;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
