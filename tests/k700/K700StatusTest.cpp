// The K700 status report's texts, the login and the status poll against the emulator.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "core/DiscoveryMessages.h"
#include "k700/K700StatusReport.h"
#include "k700/ReceiverK700VS2CA.h"
#include "tests/k700/K700Rig.h"

namespace {

using namespace std::chrono_literals;
using k700test::K700Console;
using k700test::K700Host;
using Report = std::vector<uint8_t>;

// Stores the value high byte first, as the report's words are laid out. Negative values go in as
// two's complement: -60 becomes FF C4. There is no bounds check, so at + 1 must lie inside the
// report.
void Put16(Report& r, size_t at, int value)
{
    r[at] = static_cast<uint8_t>(value >> 8);
    r[at + 1] = static_cast<uint8_t>(value);
}
// Two words, the high one first: 10000000 is 0x00989680 and is stored as 00 98 96 80.
void Put32(Report& r, size_t at, uint32_t value)
{
    Put16(r, at, static_cast<int>(value >> 16));
    Put16(r, at + 2, static_cast<int>(value & 0xFFFF));
}

// One row of the field table: a change made to an all-zero report and the exact text that the
// field id must then give.
struct FieldCase {
    const char* name;
    int id;
    std::function<void(Report&)> poke;
    const char* text;
};

// Sets the lock word and the level together, because the dBm text depends on both: without lock
// the level is ignored. The lambda captures by value, since it runs long after the arguments are
// gone.
std::function<void(Report&)> Lock(int lockWord, int level)
{
    return [=](Report& r) {
        Put16(r, 2, lockWord);
        Put16(r, 24, level);
    };
}
std::function<void(Report&)> Word(size_t at, int value)
{
    return [=](Report& r) { Put16(r, at, value); };
}
// For fields whose layout is not a plain high-byte-first word, or that are a single byte. The
// closure keeps its own copy of the bytes, and the whole run must fit into the report from the
// given offset.
std::function<void(Report&)> Bytes(size_t at, std::vector<uint8_t> bytes)
{
    return [=](Report& r) { std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<long>(at)); };
}

// Decodes each field from a report in which only the poked bytes differ from zero. The
// neighbouring rows sit on both sides of a limit, such as levels 4 and 5, MODCOD 28 and 29 or LNB
// words 0x7FFF and 0x8000, so a shifted comparison fails exactly one of them.
TEST(K700StatusReport, FieldTexts)
{
    // Locked percentages rise by 2 per dBm from -75: -74 gives (-74 + 75) * 2 = 2, -25 gives 100,
    // and -24 stays at 100 instead of 102. The signal type is read low byte first, so bytes 00 01
    // are 256; Put16(r, 8, 1) writes just those bytes to make a DVB-S2 report, where data lock
    // needs lock word 2 and not 1. The 8-byte totals are four words, lowest word first, each high
    // byte first: 0, 2, 0, 1 is 2 + 1 * 65536 = 65538.
    const FieldCase cases[] = {
        {"no lock: -100 dBm whatever the level", SIGNAL_STRENGTH_AS_DBM, Lock(0, -30), "-100"},
        {"level 4", SIGNAL_STRENGTH_AS_DBM, Lock(1, 4), "4"},
        {"level 5 and up show 100", SIGNAL_STRENGTH_AS_DBM, Lock(1, 5), "100"},
        {"level -60", SIGNAL_STRENGTH_AS_DBM, Lock(2, -60), "-60"},
        {"no lock: 0.0 %", SIGNAL_STRENGTH_AS_PERCENTAGE, Lock(0, -30), "0.0"},
        {"-75 dBm", SIGNAL_STRENGTH_AS_PERCENTAGE, Lock(1, -75), "0.000000"},
        {"-74 dBm", SIGNAL_STRENGTH_AS_PERCENTAGE, Lock(1, -74), "2.000000"},
        {"-25 dBm", SIGNAL_STRENGTH_AS_PERCENTAGE, Lock(1, -25), "100.000000"},
        {"-24 dBm", SIGNAL_STRENGTH_AS_PERCENTAGE, Lock(1, -24), "100.000000"},
        {"offset +250", CARRIER_FREQUENCY, Word(4, 250), "1234.5 MHz (+250 kHz)"},
        {"offset 0", CARRIER_FREQUENCY, Word(4, 0), "1234.5 MHz (0 kHz)"},
        {"offset -40", CARRIER_FREQUENCY, Word(4, -40), "1234.5 MHz (-40 kHz)"},
        {"offset -40 in kHz", FREQUENCY_OFFSET, Word(4, -40), "-40"},
        {"symbol rate above 32767", LOCKED_SYMBOL_RATE, Word(6, 40000), "40000"},
        {"LDPC not available", LDPC_BER, [](Report& r) { Put32(r, 32, 10000000); }, "N/A"},
        {"LDPC 4", LDPC_BER, [](Report& r) { Put32(r, 32, 4); }, "1.000e+00"},
        {"Viterbi 1500", VBER, [](Report& r) { Put32(r, 28, 1500); }, "1.50e-06"},
        {"signal type bytes 00 01", DVB_SIGNAL_TYPE, Bytes(8, {0x00, 0x01}), "256"},
        {"signal type bytes 01 00", DVB_SIGNAL_TYPE, Bytes(8, {0x01, 0x00}), "1"},
        {"signal type bytes 00 00", DVB_SIGNAL_TYPE, Bytes(8, {0x00, 0x00}), "0"},
        {"code rate index 2", VITERBI_RATE, Word(10, 2), "3"},
        {"code rate index 3", VITERBI_RATE, Word(10, 3), "0"},
        {"code rate index 5", VITERBI_RATE, Word(10, 5), "0"},
        {"code rate index 6", VITERBI_RATE, Word(10, 6), "7"},
        {"MODCOD 28", MODCOD, Word(12, 28), "28"},
        {"MODCOD 29", MODCOD, Word(12, 29), "0"},
        {"modulation 3", MODULATION, Word(14, 3), "3"},
        {"modulation 4", MODULATION, Word(14, 4), ""},
        {"DVB-S2, carrier lock only", DATA_LOCK, [](Report& r) { Put16(r, 2, 1), Put16(r, 8, 1); }, "0"},
        {"DVB-S2, data lock", DATA_LOCK, [](Report& r) { Put16(r, 2, 2), Put16(r, 8, 1); }, "1"},
        {"DVB-S, lock 1", DATA_LOCK, Word(2, 1), "1"},
        {"no lock", DATA_LOCK, Word(2, 0), "0"},
        {"carrier lock", SIGNAL_LOCK, Word(2, 1), "1"},
        {"LNB fault", LNB_FAULT, Word(44, 0x8000), "1"},
        {"no LNB fault", LNB_FAULT, Word(44, 0x7FFF), "0"},
        {"carrier to noise", CARRIER_TO_NOISE, Word(26, -12), "-1.200000"},
        {"pilots", PILOT_SYMBOL_FLAG, Word(16, 4), "1"},
        {"short frames", FRAME_LENGTH, Word(18, 1), "1"},
        {"inverted", SPECTRAL_INVERSION_FLAG, Word(22, 0), "0"},
        {"total 1", TOTAL_DVB_PACKETS_ACCEPTED, Bytes(46, {0, 1, 0, 0, 0, 0, 0, 0}), "1"},
        {"total 2^48", TOTAL_ETHERNET_RECEIVE_ERRORS, Bytes(86, {0, 0, 0, 0, 0, 0, 0, 1}), "281474976710656"},
        {"total of MPE packets", TOTAL_MPE_PACKETS, Bytes(62, {0, 2, 0, 1, 0, 0, 0, 0}), "65538"},
        {"CAM state", CAM_STATUS, Bytes(38, {0xFF, 7}), "7"},
        {"CAM kind 0x80", CAM_TYPE, Bytes(41, {0x80}), "1"},
        {"CAM kind 0", CAM_TYPE, Bytes(41, {0x00}), "0"},
        {"CAM kind 0x40", CAM_TYPE, Bytes(41, {0x40}), ""},
        {"MMI object waiting", MMI_FLAG, Bytes(40, {0x80}), "1"},
        {"PID_COUNT is recounted, not reported", PID_COUNT, Word(2, 1), ""},
        {"not a field", RF_FIRMWARE_VERSION, Word(2, 1), ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh zeroed report for every row, so that no poke reaches the next one.
        Report report(K700StatusReport::kSize, 0);
        c.poke(report);
        // The frequency is handed in and not taken from the report; it appears only in the
        // CARRIER_FREQUENCY texts.
        EXPECT_EQ(K700StatusReport(report).FieldText(c.id, 1234.5f), c.text);
    }
}

// A report may come short: only the fields wholly inside it have a value.
TEST(K700StatusReport, TwentyByteReport)
{
    // Bytes 0 to 19 exist, so the word at 18 is the last whole one.
    Report report(20, 0);
    Put16(report, 2, 2);
    Put16(report, 6, 27500);
    const K700StatusReport shortReport(report);
    EXPECT_EQ(shortReport.FieldText(SIGNAL_LOCK, 0), "1");
    EXPECT_EQ(shortReport.FieldText(LOCKED_SYMBOL_RATE, 0), "27500");
    EXPECT_EQ(shortReport.FieldText(FRAME_LENGTH, 0), "0");        // bytes 18-19
    EXPECT_EQ(shortReport.FieldText(SPECTRAL_INVERSION_FLAG, 0), "");  // bytes 22-23
    EXPECT_EQ(shortReport.FieldText(SIGNAL_STRENGTH_AS_DBM, 0), "");   // locked: the level at 24 counts
    EXPECT_EQ(shortReport.FieldText(LNB_FAULT, 0), "");
    EXPECT_EQ(shortReport.FieldText(TOTAL_DVB_PACKETS_ACCEPTED, 0), "");
    // The time does not depend on the report's length, so even a short report has one.
    EXPECT_FALSE(shortReport.FieldText(STATUS_TIMESTAMP, 0).empty());
    // With no bytes at all the lock word is missing too, which gives an empty text and not the "0"
    // of an unlocked receiver.
    EXPECT_EQ(K700StatusReport(std::span<const uint8_t>()).FieldText(SIGNAL_LOCK, 0), "");
}

// One request is enough: the answer to the login is itself a status report, and its fields are
// already decoded before any poll.
TEST(K700Login, RightPasswordDecodesTheReport)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));
    EXPECT_EQ(host.Received(), 1);
    // Login leaves the MAC and password in this shared context, which later status requests are
    // signed from.
    const CommandAuthContext context = K700AuthContext.Get();
    EXPECT_EQ(context.mac, k700test::kMac);
    // The password array is longer than the text, so only the first six bytes are compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(context.password.data()), 6), k700test::kPassword);

    // ToString gives display names where a field has them, while Current gives the raw text: a
    // locked signal is "Locked" here and "1" there.
    const std::pair<int, const char*> shown[] = {
        {SIGNAL_LOCK, "Locked"}, {DATA_LOCK, "Locked"},   {MODULATION, "8PSK"},     {VITERBI_RATE, "3/4 QPSK"},
        {DVB_SIGNAL_TYPE, "DVBS2"}, {SIGNAL_STRENGTH_AS_DBM, "-40"}, {LOCKED_SYMBOL_RATE, "27500"},
        {CAM_STATUS, "Not Inserted"}, {CAM_TYPE, "CI"},  {TOTAL_DVB_PACKETS_ACCEPTED, "1200"},
    };
    for (const auto& [id, text] : shown)
        EXPECT_EQ(console.receiver->GetParam(id, false)->ToString(), text) << ReceiverParamName(id);
    EXPECT_FALSE(console.Current(STATUS_TIMESTAMP).empty());

    // The poll asks under the login.
    EXPECT_TRUE(console.receiver->PollStatus());
    // PollStatus only fetches the report into the status buffer; the values change when
    // DecodeStatus runs.
    EXPECT_TRUE(console.receiver->DecodeStatus());
    // The total was 1200 after the login, so 2400 shows that the poll's own report was decoded and
    // not the earlier one again.
    EXPECT_EQ(console.Current(TOTAL_DVB_PACKETS_ACCEPTED), "2400");
}

// A wrong password draws silence: four requests, each signed anew under it, and the login fails,
// leaving nothing in the context to sign the poll with.
TEST(K700Login, WrongPasswordFailsAfterFourRequests)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    // A good login comes first, so that the context holds a working password which the failed
    // login has to remove.
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));
    EXPECT_FALSE(console.receiver->Login("wrong"));
    std::vector<emulator::LoggedDatagram> sent = host.device->Received(host.commandPort);
    // One request of the good login plus four of the failed one. The assertion also guards the
    // erase below, which drops the good one.
    ASSERT_EQ(sent.size(), 5u);
    sent.erase(sent.begin());
    std::set<std::vector<uint8_t>> distinct;
    for (const emulator::LoggedDatagram& request : sent) {
        CommandAuthContext wrong = k700test::HostContext("wrong");
        // Verifying under a context built from the wrong password proves that the request was
        // signed with it and not with the password left by the first login.
        EXPECT_TRUE(HmacSha1Verify(wrong, request.bytes.data(), request.bytes.size()));
        EXPECT_FALSE(request.accepted);
        distinct.insert(request.bytes);
    }
    // Plain resends of one datagram would collapse into a single set entry. More than one is asked
    // for, not four, so two tries may still be equal.
    EXPECT_GT(distinct.size(), 1u);
    EXPECT_EQ(K700AuthContext.Get().password, (std::array<uint8_t, 8>{}));
    EXPECT_FALSE(console.receiver->PollStatus());
}

// The texts are a MAC one pair short, one with a digit that is not hexadecimal, an empty one and
// one with a digit too many. Login takes the MAC from the current RECEIVER_MAC value and must
// refuse before it sends.
TEST(K700Login, MacTextThatIsNoMacSendsNothing)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    for (const char* mac : {"02-51-73-07-00", "02-51-73-07-00-0g", "", "02-51-73-07-00-011"}) {
        SCOPED_TRACE(mac);
        console.receiver->SetCurrentParam(RECEIVER_MAC, mac);
        EXPECT_FALSE(console.receiver->Login(k700test::kPassword));
    }
    // Gives a datagram sent by mistake time to reach the emulator; an immediate count could be 0
    // too early.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(host.Received(), 0);
}

// A 20-byte answer is a report: the fields inside it are decoded, the others keep their values and
// are not read from what the buffer held before.
TEST(K700Login, ShortReportLeavesTheFieldsBeyondItsEnd)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));
    // The symbol rate at byte 6 is inside the shortened report; the level at 24 and the LNB word
    // at 44 are beyond its end.
    host.WithState([](emulator::K700State& s) {
        s.lockedSymbolRate = 30000;
        s.level = -60;
        s.lnbFault = true;
    });
    // The full report has 94 bytes, so a change of -74 leaves 20.
    host.SetFaults({.lengthDelta = 20 - 94});
    ASSERT_TRUE(console.receiver->PollStatus());
    ASSERT_TRUE(console.receiver->DecodeStatus());
    EXPECT_EQ(console.Current(LOCKED_SYMBOL_RATE), "30000");
    // Still the login's value: -60 would mean that the decoder had read past the answer's end.
    EXPECT_EQ(console.Current(SIGNAL_STRENGTH_AS_DBM), "-40");
    EXPECT_EQ(console.Current(LNB_FAULT), "0");
    // An empty field text is how the decoder learns that a field is absent and its value must
    // stay.
    EXPECT_EQ(console.receiver->StatusFieldText(LNB_FAULT, console.receiver->StatusBuffer(), 0), "");
}

// The second copy of a report that came twice waits on the socket; the next status request, to a
// receiver gone silent, fails after its four tries instead of taking it.
TEST(K700Login, StaleDuplicateReportIsNotTaken)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));
    std::vector<uint8_t> report(kStatusBufferSize, 0);
    host.SetFaults({.duplicate = true});
    // Takes the first copy and leaves the second queued on the socket.
    ASSERT_TRUE(console.receiver->RequestStatus(report.data(), 100));
    host.SetFaults({.silent = true});
    // Empties the log, so that the counts below cover only the second request's tries.
    host.device->ClearLog();
    EXPECT_FALSE(console.receiver->RequestStatus(report.data(), 100));
    EXPECT_TRUE(host.device->WaitForReceived(host.commandPort, 4, 1s));
    std::this_thread::sleep_for(20ms);  // room for a request too many to show up
    EXPECT_EQ(host.Received(), 4);
}

// Every K700 model the console configures is found, checked, logged in to and polled.
TEST(K700Login, EverySelectableModel)
{
    // A failed ASSERT leaves the whole test, so the models after it are not tried; a failed EXPECT
    // lets the loop go on.
    for (const k700::ModelInfo& model : k700::Models()) {
        if (model.model == R_K700J) continue;  // found and listed only
        SCOPED_TRACE(model.className);
        K700Host host(model.model);
        ASSERT_TRUE(host.started);
        K700Console console(host);
        ASSERT_NE(console.receiver, nullptr);
        EXPECT_EQ(console.receiver->GetModel(), model.model);
        EXPECT_TRUE(console.opened);
        EXPECT_TRUE(console.receiver->CheckConnection(200));
        EXPECT_TRUE(console.receiver->Login(k700test::kPassword));
        EXPECT_TRUE(console.receiver->PollStatus());
        EXPECT_TRUE(console.receiver->DecodeStatus());
        EXPECT_EQ(console.Current(SIGNAL_LOCK), "1");
        // Fields of a group that the model lacks must stay not valid even after a decoded report.
        // The comparison with 0 turns the group bit into a bool.
        EXPECT_EQ(console.receiver->GetParam(CAM_TYPE, false)->IsValid(), (model.groups & k700::Cam) != 0);
        EXPECT_EQ(console.receiver->GetParam(LDPC_BER, false)->IsValid(), (model.groups & k700::S2) != 0);
    }
}

}  // namespace
