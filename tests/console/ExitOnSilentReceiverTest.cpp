// "E&xit" while the selected receiver has gone silent: the status poll waits for a report, or the
// content sheet's program information refresh waits for the details of a program. The main window
// closes the receiver's sockets before it waits for the poll to end and before it lets the refresh
// go, so that both give way at once: the program ends well within one status try or one reply wait
// (3 s here), and nothing more reaches the receiver once the operator gave Exit.
#include <gtest/gtest.h>

#include <QAction>
#include <chrono>
#include <memory>
#include <thread>

#include "console/CommandIds.h"
#include "console/LumaqMgmtDlg.h"
#include "content/ContentPage.h"
#include "content/ProgramConfigPages.h"
#include "content/ProgramInfoRefresh.h"
#include "core/ReceiverDiscovery.h"
#include "k700/K700Command.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/k700/K700Rig.h"
#include "tests/support/Loopback.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each status try and each reply wait of the receiver; a try is made twice.
constexpr std::chrono::milliseconds kWait = 3s;
// From Exit to the end of the program, at most: well under one wait.
constexpr std::chrono::milliseconds kPromptEnd = 1s;

class ExitOnSilentReceiver : public ConsoleTest {
protected:
    // The search finds the K700 as the console's address probe finds it, with long waits.
    void Find(const k700test::K700Host& host)
    {
        DiscoveryOptions options;
        options.localAddress = NextLoopbackAddress();
        std::unique_ptr<ReceiverDevice> found = ReceiverDiscovery(options).ProbeAddress(host.AddressText(), 200, 2, 0);
        ASSERT_NE(found, nullptr) << "the probe did not find the K700";
        ExchangeTiming timing;
        timing.tries = 2;
        timing.replyWait = kWait;
        timing.statusRequestWait = kWait;
        found->SetTiming(timing);
        finder->found.push_back(std::move(found));
    }

    // The operator chooses the K700 and logs in; the window shows it responding.
    void StartConsole(CLumaqMgmtDlg& window, ScriptedDialogs& dialogs, const k700test::K700Host& host)
    {
        dialogs.Then(ChooseFound(host.AddressText())).Then(EnterPassword(k700test::kPassword));
        Watch(window);
        StartUp(window);
        ASSERT_TRUE(WaitFor([&window] { return window.status.receiverResponding; }, 10000))
            << "the window did not show the K700 responding";
    }

    static void Silence(k700test::K700Host& host)
    {
        host.device->SetFaults(emulator::Faults{.silent = true});
        host.device->ClearLog();
    }

    static int StatusRequests(const k700test::K700Host& host)
    {
        int count = 0;
        for (const emulator::LoggedDatagram& datagram : host.device->Received())
            count += datagram.bytes.size() >= 2 &&
                     (datagram.bytes[0] << 8 | datagram.bytes[1]) == static_cast<int>(K700Opcode::GetStatus);
        return count;
    }

    static size_t ProgramQueries(k700test::K700Host& host)
    {
        return host.WithState([](emulator::K700State& state) { return state.programQueries.size(); });
    }

    // Exit as the program ends: the window's close, the window released, then every program
    // information refresh that outlived it waited for. Called while every exchange under way waits
    // for an answer that does not come (a whole wait ahead), so that anything the receiver gets
    // from now on was asked after Exit.
    void ExitPromptly(std::unique_ptr<CLumaqMgmtDlg> window, const k700test::K700Host& host)
    {
        const size_t received = host.device->Received().size();
        const Clock::time_point exit = Clock::now();
        CommandAction(window.get(), cmd::Exit)->trigger();
        EXPECT_EQ(ends, std::vector<int>{0});
        window.reset();
        ProgramInfoRefresh::WaitForAll();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - exit);
        EXPECT_LT(took, kPromptEnd) << "Exit took " << took.count() << " ms";
        // Whatever was sent before the end has come in by now.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(host.device->Received().size(), received) << "the receiver was asked after Exit";
    }
};

TEST_F(ExitOnSilentReceiver, DuringAStatusPoll)
{
    k700test::K700Host host(R_K700V);
    ASSERT_TRUE(host.started);
    ASSERT_NO_FATAL_FAILURE(Find(host));
    auto window = std::make_unique<CLumaqMgmtDlg>(Services());
    ScriptedDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(StartConsole(*window, dialogs, host));

    Silence(host);
    ASSERT_TRUE(WaitFor([&host] { return StatusRequests(host) > 0; })) << "the poll asked for no report";
    ExitPromptly(std::move(window), host);
}

TEST_F(ExitOnSilentReceiver, DuringAProgramInformationRefresh)
{
    emulator::K700State state;
    emulator::AddVideoPrograms(state, 4);
    k700test::K700Host host(R_K700V, state);
    ASSERT_TRUE(host.started);
    ASSERT_NO_FATAL_FAILURE(Find(host));
    auto window = std::make_unique<CLumaqMgmtDlg>(Services());
    ScriptedDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(StartConsole(*window, dialogs, host));

    // The content sheet open, the receiver falls silent and a tick of the refresh asks it for the
    // details of its first row. The operator closes the sheet meanwhile: the refresh sends nothing
    // more, but waits on for that answer.
    bool asked = false;
    bool refreshing = false;
    dialogs.Then([&](QDialog& dialog) {
        auto& sheet = dynamic_cast<ProgramConfigPages&>(dialog);
        if (ContentPage* page = sheet.GetActivePage()) {
            Silence(host);
            const size_t before = ProgramQueries(host);
            page->OnTimer();
            asked = WaitFor([&] { return ProgramQueries(host) > before; });
            refreshing = page->Refresh().Refreshing();
        }
        PressCancel(sheet);
    });
    ConsoleTest::Issue(*window, cmd::ContentConfiguration);
    ASSERT_TRUE(asked) << "the refresh asked for no details";
    ASSERT_TRUE(refreshing);
    // The status poll's turn comes meanwhile (within a status tick): it asks beside the refresh or
    // waits behind it.
    WaitFor([&host] { return StatusRequests(host) > 0; }, 1000);
    ExitPromptly(std::move(window), host);
}

}  // namespace
}  // namespace testsupport
