// The status poll thread and the user-interface thread on one receiver at once, against the
// emulator: every exchange gets its own answer, reopening the sockets waits its turn, and
// nothing hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "tests/support/EmulatorRig.h"

namespace {

using namespace std::chrono_literals;
using emulator::Bytes;
using testsupport::EmulatorRig;
using testsupport::kCommandChannel;
using testsupport::kStatusChannel;

constexpr uint16_t kStatusPort = 6516;
constexpr int kRounds = 40;

// Runs both jobs on threads of their own; a job that has not ended within a minute fails the
// test and ends the program, since a hung exchange can only be left behind.
void RunTogether(const std::function<void()>& poll, const std::function<void()>& user)
{
    auto first = std::async(std::launch::async, poll);
    auto second = std::async(std::launch::async, user);
    for (auto* job : {&first, &second}) {
        if (job->wait_for(60s) != std::future_status::ready) {
            ADD_FAILURE() << "an exchange hangs";
            std::_Exit(1);
        }
        job->get();
    }
}

std::unique_ptr<EmulatorRig> StartRig(bool requestsStatus)
{
    testsupport::TestReceiverSetup setup = EmulatorRig::DefaultSetup();
    setup.statusPort = kStatusPort;
    auto rig = std::make_unique<EmulatorRig>(setup);
    if (requestsStatus) rig->receiver->SetRequestsStatus();
    // The network write reopens on the pending settings; here they name the same receiver.
    rig->receiver->SetParam(RECEIVER_IP, rig->addressText);
    std::string error;
    EXPECT_TRUE(rig->Start(&error)) << error;
    return rig;
}

// What the user-interface thread does meanwhile: queries and commands on the status channel (whose
// answers differ in length from a report), commands on another channel, connection checks, and
// every few rounds the sockets reopened on the pending settings.
void UserThread(EmulatorRig& rig, std::atomic<int>& failures)
{
    const Bytes query = rig.SignedCommand(46);
    const Bytes command = rig.SignedCommand(26);
    const int wait = static_cast<int>(rig.receiver->Timing().statusRequestWait.count());
    Bytes reply(kStatusBufferSize);
    for (int round = 0; round < kRounds; ++round) {
        int received = 0;
        if (!rig.receiver->QueryCommand(kStatusChannel, query.data(), reply.data(), 46, 0, &received) || received != 46)
            ++failures;
        if (!rig.receiver->SendCommand(kStatusChannel, command.data(), 26)) ++failures;
        if (!rig.receiver->SendCommand(kCommandChannel, command.data(), 26)) ++failures;
        if (!rig.receiver->CheckConnection(wait)) ++failures;
        if (round % 8 == 7) {
            int error = -1;
            if (!rig.receiver->OpenSockets(wait, error, true) || error != 0) ++failures;
        }
    }
}

// The poll asks on the status channel while the user-interface thread queries and commands on
// it: every exchange gets its own answer at the first try (waits long enough that no answer is
// late, and a pause after each send in which the answer comes before the poll can give way), so
// the receiver sees one datagram per exchange and not a single repeat.
TEST(ExchangeThreads, RequestedStatusAndCommandsNeverTakeEachOthersAnswers)
{
    std::unique_ptr<EmulatorRig> rig = StartRig(true);
    ExchangeTiming timing = testsupport::ShortTimingWithProtocolPause();
    timing.replyWait = 1s;
    timing.statusRequestWait = 1s;
    rig->receiver->SetTiming(timing);
    const int before = rig->device->ReceivedCount(emulator::kStatusRequestPort);
    std::atomic<int> pollFailures{0};
    std::atomic<int> userFailures{0};
    RunTogether(
        [&] {
            for (int round = 0; round < kRounds; ++round) {
                if (rig->receiver->PollStatus())
                    rig->receiver->DecodeStatus();
                else
                    ++pollFailures;
            }
        },
        [&] { UserThread(*rig, userFailures); });
    EXPECT_EQ(pollFailures.load(), 0);
    EXPECT_EQ(userFailures.load(), 0);
    // Per round: a poll, and a query, a command and a connection check; a reopen every 8 rounds
    // asks once.
    EXPECT_EQ(rig->device->ReceivedCount(emulator::kStatusRequestPort) - before, 4 * kRounds + kRounds / 8)
        << "an exchange had to try again: another one took its answer";
}

// While the poll listens through a long silent window, the user-interface thread's exchanges go
// through at once and the poll still takes the report that comes afterwards; then both run
// together while the receiver broadcasts.
TEST(ExchangeThreads, ListeningPollStepsAsideForExchanges)
{
    std::unique_ptr<EmulatorRig> rig = StartRig(false);
    ExchangeTiming timing = rig->receiver->Timing();
    timing.statusWindow = 3s;
    rig->receiver->SetTiming(timing);
    {
        std::future<bool> listened = std::async(std::launch::async, [&] { return rig->receiver->PollStatus(); });
        std::this_thread::sleep_for(50ms);
        const Bytes command = rig->SignedCommand(26);
        for (int exchange = 0; exchange < 5; ++exchange) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_TRUE(rig->receiver->SendCommand(kCommandChannel, command.data(), 26));
            EXPECT_TRUE(rig->receiver->CheckConnection(200));
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the exchange waited for the listening";
        }
        EXPECT_EQ(listened.wait_for(0s), std::future_status::timeout);
        rig->device->SendStatusReport(rig->address, kStatusPort);
        ASSERT_EQ(listened.wait_for(2s), std::future_status::ready);
        EXPECT_TRUE(listened.get());
    }
    rig->receiver->SetTiming(testsupport::ShortTiming());

    std::atomic<bool> stop{false};
    std::thread broadcaster([&] {
        while (!stop.load()) {
            rig->device->SendStatusReport(rig->address, kStatusPort);
            std::this_thread::sleep_for(5ms);
        }
    });
    std::atomic<int> polls{0};
    std::atomic<int> userFailures{0};
    RunTogether(
        [&] {
            for (int round = 0; round < kRounds; ++round)
                if (rig->receiver->PollStatus()) ++polls;
        },
        [&] { UserThread(*rig, userFailures); });
    stop = true;
    broadcaster.join();
    EXPECT_EQ(polls.load(), kRounds);
    EXPECT_EQ(userFailures.load(), 0);
}

}  // namespace
