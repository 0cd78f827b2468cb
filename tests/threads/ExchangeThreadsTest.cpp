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

// What the user-interface thread does meanwhile: commands on the status channel (whose answers
// differ in length from a report), commands on another channel, connection checks, and every few
// rounds the sockets reopened on the pending settings.
void UserThread(EmulatorRig& rig, std::atomic<int>& failures)
{
    const Bytes query = rig.SignedCommand(46);
    const Bytes command = rig.SignedCommand(26);
    Bytes reply(kStatusBufferSize);
    for (int round = 0; round < kRounds; ++round) {
        int received = 0;
        if (!rig.receiver->QueryCommand(kStatusChannel, query.data(), reply.data(), 46, 0, &received) || received != 46)
            ++failures;
        if (!rig.receiver->SendCommand(kCommandChannel, command.data(), 26)) ++failures;
        if (!rig.receiver->CheckConnection(200)) ++failures;
        if (round % 8 == 7) {
            int error = -1;
            if (!rig.receiver->OpenSockets(200, error, true) || error != 0) ++failures;
        }
    }
}

TEST(ExchangeThreads, RequestedStatusAndCommandsNeverTakeEachOthersAnswers)
{
    std::unique_ptr<EmulatorRig> rig = StartRig(true);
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
}

TEST(ExchangeThreads, ListeningPollStepsAsideForExchanges)
{
    std::unique_ptr<EmulatorRig> rig = StartRig(false);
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
