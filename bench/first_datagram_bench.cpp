// How long an operator's command waits behind the status poll on a receiver that has gone silent:
// for every family that the console asks for its status, a receiver emulated on loopback, logged in
// to, then silent; the console's poll thread runs on it with the protocol's timing, and half a
// second into a status request a command (the reboot) starts. The time from the command's start to
// its first datagram at the receiver is set against one status try's window (the pause after the
// send and the wait for the report). One run; a line per family,
// "first datagram behind the poll <family>: <ms> ms = <ratio> x one status try".
// The program fails when a ratio is above 1.0 or a step fails.
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <thread>

#include "console/StatusPoll.h"
#include "tests/threads/PollingFamilies.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& condition, Clock::duration limit)
{
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(1ms))
        if (condition()) return true;
    return false;
}

// Measures one family; false when a step failed or the command waited longer than one try.
bool Measure(const polltest::PollingFamily& family)
{
    const std::unique_ptr<polltest::SilentReceiver> silent = family.make();
    if (!silent->ready) {
        std::cerr << "first-datagram: the emulated " << family.name << " was not logged in to\n";
        return false;
    }
    ReceiverDevice& receiver = *silent->receiver;
    const ExchangeTiming timing;  // the protocol's
    receiver.SetTiming(timing);
    const double window = std::chrono::duration<double, std::milli>(timing.pause + timing.statusRequestWait).count();

    StatusPollState state;
    state.device.store(&receiver);
    state.active.store(true);
    std::thread poll(StatusPollThread, &state);
    bool measured = false;
    if (!WaitFor([&] { return silent->StatusRequests() > 0; }, 5s)) {
        std::cerr << "first-datagram: the poll did not ask the " << family.name << " for a report\n";
    } else {
        std::this_thread::sleep_for(500ms);
        const Clock::time_point start = Clock::now();
        std::future<bool> command = std::async(std::launch::async, [&receiver] { return receiver.Reboot(); });
        measured = WaitFor([&] { return silent->StatusRequestsBeforeCommand() >= 0; }, 60s);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        command.wait();
        if (measured) {
            std::printf("first datagram behind the poll %s: %.0f ms = %.2f x one status try\n", family.name.c_str(), ms,
                        ms / window);
            std::fflush(stdout);
            measured = ms <= window;
        } else {
            std::cerr << "first-datagram: the command to the " << family.name << " sent nothing\n";
        }
    }
    // The close makes a poll under way give way.
    state.RequestStop();
    receiver.CloseDevice();
    poll.join();
    return measured;
}

}  // namespace

int main()
{
    bool passed = true;
    for (const polltest::PollingFamily& family : polltest::PollingFamilies()) passed = Measure(family) && passed;
    return passed ? 0 : 1;
}
