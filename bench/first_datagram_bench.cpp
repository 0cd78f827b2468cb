// How long an operator's exchange waits behind the background on a receiver that has gone silent.
// For every family that the console asks for its status: a receiver emulated on loopback, logged in
// to, then silent, with the protocol's timing; the console's poll thread runs on it, and 5 ms after
// a status request of the poll reached the receiver (the poll's pause and nearly all its wait are
// ahead) a command (the reboot) starts, then, in a second run, a status request of the operator's,
// as the connection check sends. For the families whose programs the content pages
// refresh in the background (K700, K500V, K500VCA): the refresh runs instead of the poll, and the
// command, then the operator's own program information request ("Show Program Info"), starts 5 ms
// after a request of the refresh reached the receiver. One run; a line per family and case.
//
// A command, whose answers can be told from the background's, goes out once the background's try
// gives way, at the end of its pause: "first datagram behind the <poll|refresh> <family>: <ms> ms =
// <ratio> x the <poll's|refresh's> pause". An exchange of the background's own kind waits for the
// answer that the background's try left on its way, so for the rest of that try at most: "first
// <what> behind the <poll|refresh> <family>: <ms> ms beyond the rest of the <poll's status
// try|refresh's try> (<ms> ms)", counted from the end of the background's try (its request's
// arrival, its pause and its wait; below 0 when it went out earlier).
// The program fails when a command waits longer than the pause, when an exchange of the background's
// kind goes out more than kSlack after the background's try, or when a step fails.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/StatusPoll.h"
#include "tests/threads/PollingFamilies.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How late after the end of the background's try an exchange of its kind may go out: the scheduling
// of the threads, not a wait.
constexpr auto kSlack = 10ms;

bool WaitFor(const std::function<bool()>& condition, Clock::duration limit)
{
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(1ms))
        if (condition()) return true;
    return false;
}

// What runs in the background on the receiver: the console's poll thread, or the program
// information refresh over and over, on a thread that works in the background for the receiver.
class Background {
public:
    Background(ReceiverDevice& receiver, bool refresh) : receiver_(receiver)
    {
        if (refresh) {
            thread_ = std::thread([this] {
                const ReceiverDevice::BackgroundExchanges background(receiver_, &stopped_);
                while (!stopped_.load()) receiver_.RefreshProgramInfo();
            });
            return;
        }
        poll_.device.store(&receiver);
        poll_.active.store(true);
        thread_ = std::thread(StatusPollThread, &poll_);
    }
    // The close makes an exchange under way give way.
    ~Background()
    {
        stopped_.store(true);
        poll_.RequestStop();
        receiver_.CloseDevice();
        thread_.join();
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

private:
    ReceiverDevice& receiver_;
    StatusPollState poll_;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

struct Operator {
    const char* what;
    std::function<bool(ReceiverDevice&)> exchange;
    // Whether a datagram is one this exchange sends. While it waits for the sockets or for an
    // answer left on its way the background sends nothing, so the first such datagram after its
    // start is its own.
    bool sameKindAsTheBackground;
};

// Measures one case; false when a step failed or the operator's exchange waited longer than its bound.
bool Measure(const std::string& family, const std::function<std::unique_ptr<polltest::SilentReceiver>()>& make,
             bool refresh, const Operator& op)
{
    const std::unique_ptr<polltest::SilentReceiver> silent = make();
    const char* behind = refresh ? "refresh" : "poll";
    if (!silent->ready) {
        std::cerr << "first-datagram: the emulated " << family << " was not logged in to\n";
        return false;
    }
    ReceiverDevice& receiver = *silent->receiver;
    const ExchangeTiming timing;  // the protocol's
    receiver.SetTiming(timing);
    const auto wait = refresh ? timing.replyWait : timing.statusRequestWait;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // The background's requests (the refresh's or the poll's: isStatusRequest tells them).
    auto backgrounds = [&] {
        int count = 0;
        for (const emulator::LoggedDatagram& d : silent->Log()) count += silent->isStatusRequest(d) ? 1 : 0;
        return count;
    };
    auto others = [&] { return static_cast<int>(silent->Log().size()) - backgrounds(); };

    bool measured = false;
    {
        Background background(receiver, refresh);
        if (!WaitFor([&] { return backgrounds() > 0; }, 5s)) {
            std::cerr << "first-datagram: the " << behind << " asked the " << family << " nothing\n";
            return false;
        }
        const Clock::time_point asked = Clock::now();  // the background's try began at most 1 ms before
        std::this_thread::sleep_for(5ms);
        const int before = op.sameKindAsTheBackground ? backgrounds() : others();
        const Clock::time_point start = Clock::now();
        std::future<bool> exchange = std::async(std::launch::async, [&] { return op.exchange(receiver); });
        measured = WaitFor([&] { return (op.sameKindAsTheBackground ? backgrounds() : others()) > before; }, 60s);
        const Clock::time_point sent = Clock::now();
        if (measured && op.sameKindAsTheBackground) {
            const Clock::duration beyond = sent - (asked + timing.pause + wait);
            std::printf("first %s behind the %s %s: %.0f ms beyond the rest of the %s (%.0f ms)\n", op.what, behind,
                        family.c_str(), ms(beyond), refresh ? "refresh's try" : "poll's status try",
                        ms(asked + timing.pause + wait - start));
            measured = beyond <= kSlack;
        } else if (measured) {
            std::printf("first %s behind the %s %s: %.0f ms = %.3f x the %s pause\n", op.what, behind, family.c_str(),
                        ms(sent - start), ms(sent - start) / ms(timing.pause), refresh ? "refresh's" : "poll's");
            measured = sent - start <= timing.pause;
        } else {
            std::cerr << "first-datagram: the " << op.what << " to the " << family << " sent nothing\n";
        }
        // The receiver answers again: the operator's exchange ends at its next try.
        silent->host->ClearFaults();
        exchange.wait();
    }
    return measured;
}

// A receiver with programs whose details the refresh asks for, logged in to and read, then silent.
std::vector<std::pair<std::string, std::function<std::unique_ptr<polltest::SilentReceiver>()>>> RefreshedFamilies()
{
    auto k500v = [](uint8_t typeCode) {
        return [typeCode]() -> std::unique_ptr<polltest::SilentReceiver> {
            emulator::K500VState own;
            for (uint16_t id = 1; id <= 12; ++id) {
                emulator::K500VState::Service service;
                service.id = id;
                service.name = "Service " + std::to_string(id);
                own.services.push_back(service);
                own.programs[id - 1].number = id;
            }
            auto session = std::make_unique<polltest::SilencedSession<k500vtest::Host, k500vtest::Console>>(
                std::make_unique<k500vtest::Host>(typeCode, own),
                [](k500vtest::Console& console) { return console.loggedIn && console.receiver->ReadConfiguration(); });
            session->isStatusRequest = [](const emulator::LoggedDatagram& d) {
                return d.port == emulator::K500VPersonality::kProgramListPort ||
                       d.port == emulator::K500VPersonality::kGuidePort;
            };
            return session;
        };
    };
    return {
        {"K700",
         []() -> std::unique_ptr<polltest::SilentReceiver> {
             emulator::K700State state;
             emulator::AddVideoPrograms(state, 6);
             auto session = std::make_unique<polltest::SilencedSession<k700test::K700Host, k700test::K700Console>>(
                 std::make_unique<k700test::K700Host>(R_K700V, state), [](k700test::K700Console& console) {
                     return console.opened && console.receiver->Login(k700test::kPassword) &&
                            console.receiver->ReadContent();
                 });
             session->isStatusRequest = [](const emulator::LoggedDatagram& d) {
                 return d.bytes.size() >= 2 &&
                        (d.bytes[0] << 8 | d.bytes[1]) == static_cast<int>(K700Opcode::ReadVideoPrograms);
             };
             return session;
         }},
        {"K500V", k500v(k500vtest::kK500VCode)},
        {"K500VCA", k500v(k500vtest::kK500VCACode)},
    };
}

}  // namespace

int main()
{
    const Operator command{"datagram", [](ReceiverDevice& r) { return r.Reboot(); }, false};
    const Operator statusRequest{"status request of the operator's",
                                 [](ReceiverDevice& r) {
                                     std::array<uint8_t, kStatusBufferSize> report{};
                                     return r.RequestStatus(report.data(), static_cast<int>(r.Timing().statusRequestWait.count()));
                                 },
                                 true};
    const Operator programs{"program request of the operator's", [](ReceiverDevice& r) { return r.RefreshProgramInfo(); },
                            true};
    bool passed = true;
    for (const polltest::PollingFamily& family : polltest::PollingFamilies())
        for (const Operator* op : {&command, &statusRequest}) passed = Measure(family.name, family.make, false, *op) && passed;
    for (const auto& [name, make] : RefreshedFamilies())
        for (const Operator* op : {&command, &programs}) passed = Measure(name, make, true, *op) && passed;
    return passed ? 0 : 1;
}
