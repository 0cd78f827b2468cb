// The K500V's program guide read by two refreshes at once: the timed refresh in the background and
// the operator's "Refresh Guide". The background's refresh has read its first pages when the
// operator's begins; it then waits for the sockets between its pages while the operator's refresh
// reads the whole guide, which the receiver has renamed meanwhile, and stores it. The background's
// refresh, overtaken, must not store its guide over the newer one: its first pages were read before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/selfcontained/K500VRig.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using emulator::K500VPersonality;

constexpr int kServices = 12;

bool WaitFor(const std::function<bool()>& condition, Clock::duration limit = 5s)
{
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(1ms))
        if (condition()) return true;
    return false;
}

std::string Name(const std::string& round, int service) { return round + " " + std::to_string(service); }

void NameServices(k500vtest::Host& host, const std::string& round)
{
    host.With([&round](K500VPersonality& p) {
        for (int i = 0; i < kServices; ++i) p.Own().services[static_cast<size_t>(i)].name = Name(round, i + 1);
    });
}

TEST(K500VGuideThreads, ARefreshThatAnotherOvertookStoresNothing)
{
    emulator::K500VState own;
    for (uint16_t id = 1; id <= kServices; ++id) {
        emulator::K500VState::Service service;
        service.id = id;
        service.provider = "Sat";
        own.services.push_back(service);
    }
    own.servicesPerPage = 3;  // four pages
    k500vtest::Host host(k500vtest::kK500VCode, own);
    k500vtest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ReceiverDevice& receiver = *console.receiver;
    // The receiver answers within the pause after each send: an exchange under way when the operator
    // asks for the sockets has its answer already and ends with it, so the background's refresh
    // goes on to its next page and waits there.
    receiver.SetTiming(testsupport::ShortTimingWithProtocolPause());
    const auto pagesAsked = [&host] { return host.Received(K500VPersonality::kGuidePort); };

    // The overlap needs the background's refresh to wait through the operator's whole refresh; a
    // round in which it slipped a page in between, or gave way, shows nothing and is run again.
    int overtaken = 0;
    for (int round = 0; round < 10 && overtaken < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string before = "Before" + std::to_string(round);
        const std::string after = "After" + std::to_string(round);
        NameServices(host, before);
        const int asked = pagesAsked();
        std::atomic<int> ended{0};
        int backgroundEnded = 0;
        int operatorEnded = 0;
        bool backgroundStored = false;
        std::thread background([&] {
            const ReceiverDevice::BackgroundExchanges marked(receiver);
            backgroundStored = receiver.RefreshProgramGuide();
            backgroundEnded = ++ended;
        });
        // The background's second page is on its way: the operator comes, and keeps wanting the
        // sockets until his refresh is over (as the window's exchanges do one after the other).
        ASSERT_TRUE(WaitFor([&] { return pagesAsked() >= asked + 2; }));
        std::atomic<bool> operatorDone{false};
        std::thread wanting([&] {
            while (!operatorDone.load()) receiver.SocketsOpen();
        });
        NameServices(host, after);
        const bool operatorStored = receiver.RefreshProgramGuide();
        operatorEnded = ++ended;
        operatorDone.store(true);
        wanting.join();
        background.join();
        ASSERT_TRUE(operatorStored);

        if (!backgroundStored || backgroundEnded < operatorEnded) continue;
        ++overtaken;
        for (int row = 0; row < kServices; ++row)
            EXPECT_EQ(console.Cell(PROGRAM_GUIDE_PROGRAM_NAME, row), "Sat - " + Name(after, row + 1))
                << "guide row " << row;
    }
    EXPECT_GT(overtaken, 0) << "the background's refresh never waited through the operator's";
}

}  // namespace
