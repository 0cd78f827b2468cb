// Each exchange takes only its own answer when the background gives way to the operator. The
// receiver answers 60 ms late: after the 30 ms pause that follows each send, well inside the wait.
// A background exchange (the status poll, the program information refresh, the guide) that gives
// way then leaves its answer on its way, and the operator's exchange of the same kind that follows
// must not take it for its own; nor may the background, resuming, take the operator's. For every
// family with background exchanges, at several moments of the background's exchange: the operator's
// exchange answers true, and takes little longer than on its own, far less than the wait that an
// answer left on its way is waited for at most; and every value equals what the receiver holds.
// Where the link also brings a stray datagram before each answer (a runt, a copy one byte longer,
// another opcode) or brings each answer twice, none of them passes for the background's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/threads/PollingFamilies.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kLate = 60ms;
// The emulator sends the copy of an answer right behind it, but on a loaded machine its thread can
// be held between the two sends for some milliseconds: the copies are waited for that long.
constexpr auto kCopyWindow = 15ms;
// A stray sent ahead of an answer comes between the moment the background gives way at the first
// moment below (35 ms) and the answer, further ahead of it than the copy window.
constexpr auto kDecoyLead = 20ms;
constexpr uint16_t kFirstSymbolRate = 27500;

bool WaitFor(const std::function<bool()>& condition, Clock::duration limit = 5s)
{
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(1ms))
        if (condition()) return true;
    return false;
}

uint16_t Word(const uint8_t* bytes, size_t at) { return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]); }

// A receiver logged in to, whose emulator answers late; what runs in the background, what the
// operator does meanwhile, and how both are judged.
struct Overlap {
    virtual ~Overlap() = default;

    ReceiverDevice* receiver = nullptr;
    emulator::EmulatedReceiver* host = nullptr;
    bool ready = false;
    // The background's requests that reached the receiver so far.
    std::function<int()> backgroundRequests;
    std::function<bool()> background;
    // The operator's exchange; then what is wrong with the values (empty when nothing is).
    std::function<bool()> foreground;
    std::function<std::string()> wrong;
};

template <class Host, class Console>
struct Session : Overlap {
    Session(std::unique_ptr<Host> emulated, const std::function<bool(Console&)>& logIn)
        : hostHeld(std::move(emulated)), console(*hostHeld)
    {
        host = hostHeld->device.get();
        receiver = console.receiver.get();
        ready = hostHeld->started && receiver && logIn(console);
    }

    std::unique_ptr<Host> hostHeld;
    Console console;
};

int Count(const emulator::EmulatedReceiver& host, uint16_t port, std::optional<uint16_t> firstWord = std::nullopt)
{
    int count = 0;
    for (const emulator::LoggedDatagram& d : host.Received(port))
        count += !firstWord || (d.bytes.size() >= 2 && Word(d.bytes.data(), 0) == *firstWord) ? 1 : 0;
    return count;
}

// The cells of table rows, as text ("-" for a cell without a value).
std::vector<std::string> Cells(ReceiverDevice& receiver, std::initializer_list<int> ids, int rows)
{
    std::vector<std::string> cells;
    auto values = receiver.LockValues();
    for (int id : ids)
        for (int row = 0; row < rows; ++row) {
            const ParamValue* cell = receiver.GetTableValue(id, row, false);
            cells.push_back(cell && cell->IsValid() ? cell->Text() : "-");
        }
    return cells;
}

std::string Differences(const std::vector<std::string>& expected, const std::vector<std::string>& got)
{
    std::string text;
    for (size_t i = 0; i < expected.size() && i < got.size(); ++i)
        if (expected[i] != got[i]) text += " cell " + std::to_string(i) + ": " + got[i] + " for " + expected[i] + ";";
    return text;
}

// The poll in the background; the operator asks for a report after the receiver's symbol rate
// changed, and must see the new rate, not the report that the poll's request brought.
template <class Host, class Console>
std::unique_ptr<Overlap> PollOverlap(std::unique_ptr<Host> emulated, std::function<bool(Console&)> logIn,
                                     uint16_t statusPort, std::optional<uint16_t> statusOpcode, size_t rateAt,
                                     std::function<void(Host&, uint16_t)> setRate)
{
    auto session = std::make_unique<Session<Host, Console>>(std::move(emulated), logIn);
    Session<Host, Console>* s = session.get();
    auto rate = std::make_shared<uint16_t>(kFirstSymbolRate);
    s->backgroundRequests = [s, statusPort, statusOpcode] { return Count(*s->host, statusPort, statusOpcode); };
    s->background = [s] { return s->receiver->PollStatus(); };
    auto seen = std::make_shared<uint16_t>(kFirstSymbolRate);
    s->foreground = [s, rate, seen, rateAt, setRate] {
        *rate = static_cast<uint16_t>(*rate + 1);
        setRate(*s->hostHeld, *rate);
        std::array<uint8_t, kStatusBufferSize> report{};
        const bool answered = s->receiver->RequestStatus(report.data(), 2000);
        *seen = Word(report.data(), rateAt);
        return answered;
    };
    s->wrong = [rate, seen] {
        return *seen == *rate ? std::string()
                              : "the report shows symbol rate " + std::to_string(*seen) + " for " + std::to_string(*rate);
    };
    return session;
}

// The program information refresh in the background and a refresh by the operator: every cell as
// the refreshes alone leave it.
using Refresh = std::function<bool(ReceiverDevice&)>;
template <class Host, class Console>
std::unique_ptr<Overlap> RefreshOverlap(std::unique_ptr<Host> emulated, std::function<bool(Console&)> logIn,
                                        std::function<int(const emulator::EmulatedReceiver&)> requests,
                                        Refresh operatorsRefresh,
                                        std::function<std::vector<std::string>(ReceiverDevice&)> cells)
{
    auto session = std::make_unique<Session<Host, Console>>(std::move(emulated), logIn);
    Session<Host, Console>* s = session.get();
    if (!s->ready) return session;
    s->ready = s->receiver->RefreshProgramInfo() && operatorsRefresh(*s->receiver);
    auto alone = std::make_shared<std::vector<std::string>>(cells(*s->receiver));
    s->backgroundRequests = [s, requests] { return requests(*s->host); };
    s->background = [s] { return s->receiver->RefreshProgramInfo(); };
    s->foreground = [s, operatorsRefresh] { return operatorsRefresh(*s->receiver); };
    s->wrong = [s, alone, cells] { return Differences(*alone, cells(*s->receiver)); };
    return session;
}

struct Case {
    std::string name;
    std::function<std::unique_ptr<Overlap>()> make;
    emulator::Faults link{};  // what the link does besides answering late
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

template <class State>
void SetRate(State& state, uint16_t rate)
{
    state.symbolRate = rate;
}

std::vector<Case> Cases()
{
    using emulator::kStatusRequestPort;
    using emulator::K500VPersonality;
    auto signedLogIn = [](familytest::Console& c) { return c.loggedIn; };
    auto k700LogIn = [](k700test::K700Console& c) {
        return c.opened && c.receiver->Login(k700test::kPassword) && c.receiver->ReadContent();
    };
    auto k500vLogIn = [](k500vtest::Console& c) { return c.loggedIn && c.receiver->ReadConfiguration(); };
    auto signedPoll = [signedLogIn](int model) {
        return [signedLogIn, model] {
            return PollOverlap<familytest::RemoteHost, familytest::Console>(
                std::make_unique<familytest::RemoteHost>(*FindSignedModel(model)), signedLogIn, kStatusRequestPort,
                std::nullopt, 60, [](familytest::RemoteHost& h, uint16_t rate) {
                    h.device->WithPersonality<emulator::SignedFamilyPersonality>(
                        [rate](emulator::SignedFamilyPersonality& p) { SetRate(p.State(), rate); });
                });
        };
    };
    auto k500vPoll = [k500vLogIn](uint8_t typeCode) {
        return [k500vLogIn, typeCode] {
            return PollOverlap<k500vtest::Host, k500vtest::Console>(
                std::make_unique<k500vtest::Host>(typeCode), k500vLogIn, kStatusRequestPort, std::nullopt, 60,
                [](k500vtest::Host& h, uint16_t rate) { h.With([rate](K500VPersonality& p) { SetRate(p.State(), rate); }); });
        };
    };
    auto k700 = [] {
        emulator::K700State state;
        emulator::AddVideoPrograms(state, 6);
        for (uint16_t id = 101; id <= 106; ++id) state.services.push_back({id, "Sat", "Service " + std::to_string(id)});
        state.servicesPerSection = 2;
        return std::make_unique<k700test::K700Host>(R_K700V, state);
    };
    auto k700Requests = [](uint16_t opcode) {
        return [opcode](const emulator::EmulatedReceiver& host) {
            return Count(host, emulator::K700State::kDefaultCommandPort, opcode);
        };
    };
    auto k500v = [](uint8_t typeCode) {
        emulator::K500VState own;
        for (uint16_t id = 1; id <= 12; ++id) {
            emulator::K500VState::Service service;
            service.id = id;
            service.provider = "Sat";
            service.name = "Service " + std::to_string(id);
            service.pmtPid = static_cast<uint16_t>(0x100 + id);
            service.videoPid = static_cast<uint16_t>(0x200 + id);
            own.services.push_back(service);
            own.programs[id - 1].number = id;
        }
        own.servicesPerPage = 3;
        return std::make_unique<k500vtest::Host>(typeCode, own);
    };
    auto k500vRequests = [](uint16_t port) {
        return [port](const emulator::EmulatedReceiver& host) { return Count(host, port); };
    };
    auto programCells = [](int rows) {
        return [rows](ReceiverDevice& r) { return Cells(r, {PMT_PID, VIDEO_PID, PCR_PID, PROGRAM_NAME}, rows); };
    };
    auto programAndGuideCells = [](int rows, int guideRows) {
        return [=](ReceiverDevice& r) {
            std::vector<std::string> cells = Cells(r, {PMT_PID, VIDEO_PID, PCR_PID, PROGRAM_NAME}, rows);
            const std::vector<std::string> guide =
                Cells(r, {PROGRAM_GUIDE_PROGRAM_NUMBER, PROGRAM_GUIDE_PROGRAM_NAME}, guideRows);
            cells.insert(cells.end(), guide.begin(), guide.end());
            return cells;
        };
    };
    const Refresh info = [](ReceiverDevice& r) { return r.RefreshProgramInfo(); };
    const Refresh guide = [](ReceiverDevice& r) { return r.RefreshProgramGuide(); };
    // The K500V's refresh reads the program list, then the guide page by page.
    auto k500vRefresh = [=](uint8_t typeCode, Refresh operatorsRefresh) {
        return [=] {
            return RefreshOverlap<k500vtest::Host, k500vtest::Console>(
                k500v(typeCode), k500vLogIn, k500vRequests(K500VPersonality::kGuidePort), operatorsRefresh,
                programAndGuideCells(12, 13));
        };
    };
    std::vector<Case> cases = {
        {"PollK500", signedPoll(R_K500)},
        {"PollK40plus", signedPoll(R_K40PLUS)},
        {"PollK700N",
         [signedLogIn] {
             return PollOverlap<familytest::K700NHost, familytest::Console>(
                 std::make_unique<familytest::K700NHost>(), signedLogIn, kStatusRequestPort, std::nullopt, 36,
                 [](familytest::K700NHost& h, uint16_t rate) {
                     h.device->WithPersonality<emulator::K700NPersonality>(
                         [rate](emulator::K700NPersonality& p) { SetRate(p.State(), rate); });
                 });
         }},
        {"PollK700",
         [=] {
             return PollOverlap<k700test::K700Host, k700test::K700Console>(
                 k700(), k700LogIn, emulator::K700State::kDefaultCommandPort,
                 static_cast<uint16_t>(K700Opcode::GetStatus), 6, [](k700test::K700Host& h, uint16_t rate) {
                     h.WithState([rate](emulator::K700State& s) { s.lockedSymbolRate = rate; });
                 });
         }},
        {"PollK500V", k500vPoll(k500vtest::kK500VCode)},
        {"PollK500VCA", k500vPoll(k500vtest::kK500VCACode)},
        {"PollK40J",
         [] {
             return PollOverlap<k40jtest::Host, k40jtest::Console>(
                 std::make_unique<k40jtest::Host>(), [](k40jtest::Console& c) { return c.loggedIn; }, kStatusRequestPort,
                 std::nullopt, 62, [](k40jtest::Host& h, uint16_t rate) { h.With([rate](auto& s) { SetRate(s, rate); }); });
         }},
        {"ProgramInfoK700",
         [=] {
             return RefreshOverlap<k700test::K700Host, k700test::K700Console>(
                 k700(), k700LogIn, k700Requests(static_cast<uint16_t>(K700Opcode::ReadVideoPrograms)), info,
                 programCells(7));
         }},
        // The K700's guide is the operator's alone; it goes on beside the refresh.
        {"GuideK700",
         [=] {
             return RefreshOverlap<k700test::K700Host, k700test::K700Console>(
                 k700(), k700LogIn, k700Requests(static_cast<uint16_t>(K700Opcode::ReadVideoPrograms)), guide,
                 programAndGuideCells(7, 7));
         }},
        {"ProgramInfoK500V", k500vRefresh(k500vtest::kK500VCode, info)},
        {"ProgramInfoK500VCA", k500vRefresh(k500vtest::kK500VCACode, info)},
        {"GuideK500V", k500vRefresh(k500vtest::kK500VCode, guide)},
        {"GuideK500VCA", k500vRefresh(k500vtest::kK500VCACode, guide)},
    };
    // A stray datagram before each answer, or each answer twice: on the base's sockets (K500,
    // K500VCA), whose answers only their length tells apart, and on the K700's, whose answers echo
    // their opcode. A stray with a lead comes when only the test of what the answer is keeps it from
    // passing for the answer that the background left on its way. An echo of the K700's opcode that
    // is one byte longer is an answer by the K700's rule: it comes right before the answer.
    using emulator::Decoy;
    const std::pair<const char*, emulator::Faults> baseLinks[] = {
        {"Runt", {.decoys = {Decoy::Runt}, .decoyLead = kDecoyLead}},
        {"OtherLength", {.decoys = {Decoy::OtherLength}, .decoyLead = kDecoyLead}},
        {"Twice", {.duplicate = true}},
    };
    const std::pair<const char*, emulator::Faults> k700Links[] = {
        {"Runt", {.decoys = {Decoy::Runt}, .decoyLead = kDecoyLead}},
        {"OtherCode", {.decoys = {Decoy::OtherCode}, .decoyLead = kDecoyLead}},
        {"OtherLength", {.decoys = {Decoy::OtherLength}}},
        {"Twice", {.duplicate = true}},
    };
    using Links = std::span<const std::pair<const char*, emulator::Faults>>;
    auto withLinks = [&cases](const std::string& background, Links links) {
        const Case base =
            *std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == background; });
        for (const auto& [name, link] : links) cases.push_back({base.name + name, base.make, link});
    };
    for (const char* background : {"PollK500", "PollK500VCA"}) withLinks(background, baseLinks);
    withLinks("PollK700", k700Links);
    // The refresh's exchanges follow each other: a copy must not pass for the next row's answer.
    withLinks("ProgramInfoK700", std::span(k700Links).last(1));
    return cases;
}

class OwnAnswer : public ::testing::TestWithParam<Case> {};

TEST_P(OwnAnswer, TakenByTheOperatorWhateverTheMomentOfTheHandOver)
{
    const std::unique_ptr<Overlap> overlap = GetParam().make();
    ASSERT_TRUE(overlap->ready);
    ASSERT_EQ(overlap->wrong(), "") << "before any overlap";
    ReceiverDevice& receiver = *overlap->receiver;
    ExchangeTiming timing = testsupport::ShortTiming();
    // Waits far longer than the answers take: no answer comes after its wait, even on a slow run.
    timing.pause = 30ms;
    timing.copyWindow = kCopyWindow;
    timing.replyWait = 2s;
    timing.statusRequestWait = 2s;
    receiver.SetTiming(timing);
    emulator::Faults faults = GetParam().link;
    faults.delay = kLate;
    overlap->host->SetFaults(faults);
    // The operator's exchange on its own, as the late answers make it.
    const Clock::time_point aloneStart = Clock::now();
    ASSERT_TRUE(overlap->foreground());
    const Clock::duration alone = Clock::now() - aloneStart;
    ASSERT_EQ(overlap->wrong(), "") << "without the background";

    // From the moment the background's request reached the receiver: in the background's wait, at
    // its answer, in its next pause, in its next wait.
    for (const auto after : {35ms, 50ms, 62ms, 75ms, 100ms, 140ms}) {
        SCOPED_TRACE(std::to_string(after.count()) + " ms after the background's request");
        std::atomic<bool> stopped{false};
        const int before = overlap->backgroundRequests();
        std::thread background([&] {
            const ReceiverDevice::BackgroundExchanges marked(receiver, &stopped);
            while (!stopped.load()) overlap->background();
        });
        ASSERT_TRUE(WaitFor([&] { return overlap->backgroundRequests() > before; })) << "the background asked nothing";
        std::this_thread::sleep_for(after);
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(overlap->foreground());
        // The answer that the background left ends the wait for it when it comes: only one that
        // went unnoticed is waited for the whole wait it was asked under.
        EXPECT_LT(Clock::now() - start, alone + timing.replyWait / 2)
            << "the operator's exchange waited out the answer that the background left";
        // The background goes on a while, so that it meets the operator's late answers.
        std::this_thread::sleep_for(3 * kLate);
        stopped.store(true);
        background.join();
        EXPECT_EQ(overlap->wrong(), "");
        // Nothing late is left for the next round.
        std::this_thread::sleep_for(2 * kLate);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBackgroundExchange, OwnAnswer, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& row) { return row.param.name; });

}  // namespace
