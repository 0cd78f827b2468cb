// The live status display as a plain computation: the values of a report in, the view out;
// the packet counters and their resets; the responding rule and the tray icon over ticks.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/ConsoleIconIds.h"
#include "console/StatusDisplay.h"
#include "core/ReceiverParam.h"

namespace {

// One parameter of a report. The name is the readable form that goes with the raw value, as in
// MODCOD "6" with "QPSK 3/4"; the cases expect the display to show the name, not the number.
struct Value {
    int id;
    const char* text;  // nullptr: supported without a valid value
    const char* name = "";
};

// Ids that are not listed stay unsupported. That differs from a null text, which makes the
// parameter supported but leaves it without a value, and the display and the counters are expected
// to tell the two apart.
StatusValues Report(const std::vector<Value>& values)
{
    StatusValues report;
    for (const Value& v : values) {
        if (v.text)
            report.Set(v.id, v.text, v.name);
        else
            report.Support(v.id);
    }
    return report;
}

// Grey leaves the switch and shares the final return. Without a default label the compiler can
// warn when a new light is added but not named here.
const char* LightName(Light light)
{
    switch (light) {
        case Light::Red: return "red";
        case Light::Yellow: return "yellow";
        case Light::Green: return "green";
        case Light::Grey: break;
    }
    return "grey";
}

// The view as named fields, so that a case names only what it is about.
std::map<std::string, std::string> Fields(const StatusView& v)
{
    const auto flag = [](bool on) { return std::string(on ? "shown" : "hidden"); };
    // The keys are the vocabulary of the expected maps in the cases below, so renaming one means
    // renaming it there too. Rows and the strip become "shown" or "hidden", which lets every field
    // be compared as text.
    return {{"status", LightName(v.status)},
            {"signal", LightName(v.signal)},
            {"data", LightName(v.data)},
            {"ca", LightName(v.caModule)},
            {"lnb", LightName(v.lnb)},
            {"bar", std::to_string(v.bar)},
            {"strip", flag(v.overflowStrip)},
            {"signalText", v.signalText},
            {"group", v.signalGroup},
            {"codingLabel", v.codingLabel},
            {"coding", v.coding},
            {"errorLabel", v.errorRateLabel},
            {"error", v.errorRate},
            {"bchRow", flag(v.bchRow)},
            {"bch", v.bchBer},
            {"uncorrectables", v.uncorrectables},
            {"cn", v.carrierToNoise},
            {"frequencyLabel", v.frequencyLabel},
            {"frequency", v.frequency},
            {"symbolRate", v.symbolRate},
            {"spectrum", v.spectrum},
            {"droppedRow", flag(v.ethernetDroppedRow)},
            {"badSyncRow", flag(v.dvbBadSyncRow)},
            {"clearRow", flag(v.dvbClearRow)},
            {"scrambledRow", flag(v.dvbScrambledRow)},
            {"mpeRow", flag(v.mpeRow)}};
}

const Value kLocked[] = {{SIGNAL_LOCK, "1"}, {DATA_LOCK, "1"}};

struct DisplayCase {
    const char* name;
    std::vector<Value> before;  // a report shown first (empty: none)
    std::vector<Value> report;
    std::map<std::string, std::string> expected;
};

// Adds both locks to a case's own values, since most signal texts are expected only while the
// receiver is locked. The values must not hold a lock of their own, or the report would set it
// twice.
std::vector<Value> Locked(std::vector<Value> values)
{
    values.insert(values.end(), std::begin(kLocked), std::end(kLocked));
    return values;
}

const DisplayCase kDisplayCases[] = {
    // Signal strength in dBm: the bar spans -70 to -15 dBm; -100 and 100 stand for out of range.
    {"DbmBelowRangeLocked", {}, {{SIGNAL_STRENGTH_AS_DBM, "-100"}, {SIGNAL_LOCK, "1"}},
     {{"signalText", "<-70 dBm"}, {"bar", "0"}, {"signal", "green"}, {"data", "red"}}},
    {"DbmBelowRangeUnlocked", {}, {{SIGNAL_STRENGTH_AS_DBM, "-100"}, {SIGNAL_LOCK, "0"}},
     {{"signalText", "???"}, {"bar", "0"}, {"signal", "red"}}},
    {"DbmAboveRangeLocked", {}, {{SIGNAL_STRENGTH_AS_DBM, "100"}, {SIGNAL_LOCK, "1"}},
     {{"signalText", ">-15 dBm"}, {"bar", "100"}}},
    {"DbmInRange", {}, {{SIGNAL_STRENGTH_AS_DBM, "-42"}}, {{"signalText", "-42 dBm"}, {"bar", "50"}}},
    {"DbmBarEnds", {}, {{SIGNAL_STRENGTH_AS_DBM, "-70"}}, {{"signalText", "-70 dBm"}, {"bar", "0"}}},
    {"DbmBarTop", {}, {{SIGNAL_STRENGTH_AS_DBM, "-14"}}, {{"bar", "100"}}},
    // Percentage: above 100 the bar stops at 100 and the red strip shows.
    {"PercentAbove100", {}, {{SIGNAL_STRENGTH_AS_PERCENTAGE, "120"}},
     {{"bar", "100"}, {"signalText", "100 %"}, {"strip", "shown"}}},
    {"PercentInRange", {}, {{SIGNAL_STRENGTH_AS_PERCENTAGE, "57.6"}},
     {{"bar", "57"}, {"signalText", "58 %"}, {"strip", "hidden"}}},
    {"DbmWinsOverPercent", {}, {{SIGNAL_STRENGTH_AS_PERCENTAGE, "120"}, {SIGNAL_STRENGTH_AS_DBM, "-42"}},
     {{"bar", "50"}, {"signalText", "-42 dBm"}, {"strip", "hidden"}}},
    {"NoStrengthKeepsBar", {{SIGNAL_STRENGTH_AS_PERCENTAGE, "30"}}, {}, {{"bar", "30"}, {"signalText", "30 %"}}},
    // Carrier to noise, only while locked.
    {"CarrierToNoiseTop", {}, Locked({{CARRIER_TO_NOISE, "100"}}), {{"cn", " > 20dB"}}},
    {"CarrierToNoiseBottom", {}, Locked({{CARRIER_TO_NOISE, "-5"}}), {{"cn", " < -3dB"}}},
    {"CarrierToNoiseValue", {}, Locked({{CARRIER_TO_NOISE, "7.3"}}), {{"cn", "7.3 dB"}}},
    {"CarrierToNoiseLowEdge", {}, Locked({{CARRIER_TO_NOISE, "-3"}}), {{"cn", "-3.0 dB"}}},
    // DVB-S2 and its MODCOD forms; DVB-S.
    {"DvbS2Modcod", {}, Locked({{DVB_SIGNAL_TYPE, "1"}, {MODCOD, "6", "QPSK 3/4"}, {PER, "1.20e-05"}}),
     {{"group", "DVBS2 Signal Parameters"}, {"codingLabel", "MODCOD"}, {"coding", "QPSK 3/4"}, {"errorLabel", "PER"},
      {"error", "1.20e-05"}, {"bchRow", "hidden"}}},
    {"DvbS2ConstantModcod", {},
     Locked({{DVB_SIGNAL_TYPE, "1"}, {MODCOD, "6", "QPSK 3/4"}, {TARGET_MODCOD, "0", "None"}}),
     {{"coding", "CCM-QPSK 3/4"}}},
    {"DvbS2TargetModcod", {},
     Locked({{DVB_SIGNAL_TYPE, "1"}, {MODCOD, "6", "QPSK 3/4"}, {TARGET_MODCOD, "13", "8PSK 2/3"}}),
     {{"coding", "8PSK 2/3"}}},
    {"DvbS2LdpcAndBch", {},
     Locked({{DVB_SIGNAL_TYPE, "1"}, {MODCOD, "6", "QPSK 3/4"}, {LDPC_BER, "2.00e-03"}, {BCH_BER, "1.00e-07"}}),
     {{"errorLabel", "LDPC BER"}, {"error", "2.00e-03"}, {"bchRow", "shown"}, {"bch", "1.00e-07"}}},
    {"DvbS", {},
     Locked({{DVB_SIGNAL_TYPE, "0"}, {VITERBI_RATE, "3", "3/4"}, {VBER, "3.00e-06"}, {BCH_BER, "1.00e-07"}}),
     {{"group", "DVBS Signal Parameters"}, {"codingLabel", "Coding Rate"}, {"coding", "3/4"},
      {"errorLabel", "Viterbi BER"}, {"error", "3.00e-06"}, {"bchRow", "hidden"}}},
    // Locked: frequency, symbol rate and spectrum.
    {"CarrierFrequency", {},
     Locked({{CARRIER_FREQUENCY, "1234 MHz (+5 kHz)"}, {LOCKED_SYMBOL_RATE, "27500"}, {SYMBOL_RATE, "30000"},
             {SPECTRAL_INVERSION_FLAG, "1", "Inverted"}}),
     {{"frequencyLabel", "Carrier Freq."}, {"frequency", "1234 MHz (+5 kHz)"}, {"symbolRate", "27.500"},
      {"spectrum", "Inverted"}}},
    {"LBandFrequency", {}, Locked({{LBAND_FREQUENCY, "1234"}, {SYMBOL_RATE, "2500"}}),
     {{"frequencyLabel", "        LBand"}, {"frequency", "1234 MHz"}, {"symbolRate", "2.500"}}},
    // Losing the lock empties the signal texts and keeps the labels.
    {"UnlockedClears",
     Locked({{DVB_SIGNAL_TYPE, "0"}, {VITERBI_RATE, "3", "3/4"}, {VBER, "3.00e-06"}, {CARRIER_TO_NOISE, "7.3"},
             {LBAND_FREQUENCY, "1234"}, {SYMBOL_RATE, "27500"}, {UNCORRECTABLES, "4"}}),
     {{SIGNAL_LOCK, "0"}, {DVB_SIGNAL_TYPE, "0"}, {VITERBI_RATE, "3", "3/4"}, {VBER, "3.00e-06"},
      {CARRIER_TO_NOISE, "7.3"}, {LBAND_FREQUENCY, "1234"}, {SYMBOL_RATE, "27500"}, {UNCORRECTABLES, "4"}},
     {{"error", ""}, {"cn", ""}, {"frequency", ""}, {"symbolRate", ""}, {"coding", ""}, {"uncorrectables", ""},
      {"frequencyLabel", "        LBand"}, {"signal", "red"}}},
    // Lights.
    {"CamNotInserted", {}, {{CAM_STATUS, "0"}}, {{"ca", "red"}}},
    {"CamInitializing", {}, {{CAM_STATUS, "1"}}, {{"ca", "yellow"}}},
    {"CamInitialized", {}, {{CAM_STATUS, "3"}}, {{"ca", "yellow"}}},
    {"CamReady", {}, {{CAM_STATUS, "7"}}, {{"ca", "green"}}},
    {"CamOtherStateKeepsLight", {{CAM_STATUS, "7"}}, {{CAM_STATUS, "5"}}, {{"ca", "green"}}},
    {"NoCamGrey", {{CAM_STATUS, "7"}}, {}, {{"ca", "grey"}}},
    {"LnbOff", {}, {{LNB_POWER, "0"}, {LNB_FAULT, "1"}}, {{"lnb", "grey"}}},
    {"LnbFault", {}, {{LNB_POWER, "1"}, {LNB_FAULT, "1"}}, {{"lnb", "red"}}},
    {"LnbGood", {}, {{LNB_POWER, "1"}, {LNB_FAULT, "0"}}, {{"lnb", "green"}}},
    {"LnbUnsupported", {}, {}, {{"lnb", "grey"}, {"signal", "red"}, {"data", "red"}}},
    // Counter rows of parameters the receiver does not report are hidden.
    {"UnsupportedCounterRowsHide", {}, {{ETHERNET_TRANSMIT, "1"}},
     {{"droppedRow", "hidden"}, {"badSyncRow", "hidden"}, {"clearRow", "hidden"}, {"scrambledRow", "hidden"},
      {"mpeRow", "hidden"}}},
    {"SupportedCounterRowsShow", {},
     {{ETHERNET_PACKET_DROPPED, "0"}, {DATA_SYNC_LOSS, "0"}, {DVB_CLEAR, "0"}, {DVB_SCRAMBLED, "0"},
      {TOTAL_MPE_PACKETS, "0"}},
     {{"droppedRow", "shown"}, {"badSyncRow", "shown"}, {"clearRow", "shown"}, {"scrambledRow", "shown"},
      {"mpeRow", "shown"}}},
};

// The instance below puts these cases in the suite "Console/StatusDisplay", so the plain TEST of
// the same name further down belongs to a separate suite.
class StatusDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(StatusDisplay, ShowsTheReport)
{
    const DisplayCase& c = GetParam();
    StatusCounters counters;
    StatusView view;
    // The earlier view is handed back to the next composition, which is what the "keeps" cases
    // rely on: a bar of 30 survives a report without any strength. The earlier report is composed
    // only, not counted, so the counters hold just the second one.
    if (!c.before.empty()) view = ComposeStatusView(Report(c.before), counters, view);
    const StatusValues report = Report(c.report);
    // Counted before the view is composed, because the view takes its counter texts from the
    // counters.
    counters.Update(report);
    const std::map<std::string, std::string> shown = Fields(ComposeStatusView(report, counters, view));
    // Only the fields that a case names are compared. A misspelt field makes at() throw, which
    // fails the case instead of passing unnoticed.
    for (const auto& [field, expected] : c.expected) EXPECT_EQ(shown.at(field), expected) << field;
}

INSTANTIATE_TEST_SUITE_P(Console, StatusDisplay, ::testing::ValuesIn(kDisplayCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The report first lights and fills what the look has to undo: 120 percent brings up the red
// strip, and the lock, the CAM and the LNB power give lights that are not grey. The frequency
// label is expected to stay, as it does when the lock is lost.
TEST(StatusDisplay, NotRespondingLookGreysTheLightsAndEmptiesTheSignal)
{
    StatusCounters counters;
    const StatusValues report =
        Report(Locked({{SIGNAL_STRENGTH_AS_PERCENTAGE, "120"}, {CAM_STATUS, "7"}, {LNB_POWER, "1"},
                       {VITERBI_RATE, "3", "3/4"}, {VBER, "1e-6"}, {CARRIER_TO_NOISE, "9"}, {LBAND_FREQUENCY, "1200"},
                       {SYMBOL_RATE, "27500"}, {UNCORRECTABLES, "2"}}));
    counters.Update(report);
    const StatusView view = NotRespondingView(ComposeStatusView(report, counters, StatusView()));
    const std::map<std::string, std::string> shown = Fields(view);
    const std::map<std::string, std::string> expected = {
        {"signal", "grey"}, {"data", "grey"}, {"ca", "grey"},  {"lnb", "grey"},       {"bar", "0"},
        {"signalText", "???"}, {"strip", "hidden"}, {"coding", ""}, {"error", ""}, {"uncorrectables", ""},
        {"cn", ""},          {"frequency", ""},     {"symbolRate", ""}, {"frequencyLabel", "        LBand"}};
    for (const auto& [field, text] : expected) EXPECT_EQ(shown.at(field), text) << field;
}

// --- counters ---------------------------------------------------------------------------

TEST(StatusCounters, AddThenTakeAndResetPoints)
{
    LiveStatus live;
    // Passes the same time as now and as the time of the last report, so the receiver counts as
    // responding throughout. The report need only live for the call, since the ticks after it get
    // a new one.
    const auto report = [&](std::vector<Value> values, int64_t now) {
        const StatusValues r = Report(values);
        live.Tick(now, now, &r);
    };
    // Each count is what arrived since the previous report, so two equal reports double it: 5 sent
    // becomes 10, 2 dropped becomes 4, 40 accepted becomes 80 and 1 bad sync becomes 2.
    const std::vector<Value> counts = {{ETHERNET_TRANSMIT, "5"},  {ETHERNET_RECEIVE, "7"},  {ETHERNET_RECEIVE_ERROR, "1"},
                                       {ETHERNET_PACKET_DROPPED, "2"}, {DVB_ACCEPTED, "40"}, {DVB_SCRAMBLED, "3"},
                                       {DVB_CLEAR, "4"}, {DATA_SYNC_LOSS, "1"}};
    report(counts, 10);
    report(counts, 11);
    EXPECT_EQ(live.view.ethernetSent, "10");
    EXPECT_EQ(live.view.ethernetDropped, "4");
    EXPECT_EQ(live.view.dvbAccepted, "80");
    EXPECT_EQ(live.view.dvbBadSync, "2");

    // Ethernet Reset shows 0 at once and counts up from there; the DVB side is untouched.
    live.ResetEthernet();
    EXPECT_EQ(live.view.ethernetSent, "0");
    EXPECT_EQ(live.view.ethernetReceived, "0");
    EXPECT_EQ(live.view.ethernetErrors, "0");
    EXPECT_EQ(live.view.ethernetDropped, "0");
    EXPECT_EQ(live.view.dvbAccepted, "80");
    report(counts, 12);
    // Only the third report lies after the reset, so its own 5 and 7 are shown and nothing of the
    // 10 and 14 from before.
    EXPECT_EQ(live.view.ethernetSent, "5");
    EXPECT_EQ(live.view.ethernetReceived, "7");

    live.ResetDvb();
    EXPECT_EQ(live.view.dvbAccepted, "0");
    EXPECT_EQ(live.view.dvbScrambled, "0");
    EXPECT_EQ(live.view.dvbClear, "0");
    EXPECT_EQ(live.view.dvbBadSync, "0");
    // The reverse of the check above: resetting the DVB side leaves the Ethernet count where it
    // was.
    EXPECT_EQ(live.view.ethernetSent, "5");
}

TEST(StatusCounters, ReceiverTotalsReplaceTheSumsAndRestartFromZeroWhenTheyFall)
{
    StatusCounters counters;
    counters.Update(Report({{ETHERNET_TRANSMIT, "5"}, {TOTAL_ETHERNET_PACKETS_OUT, "1000000"}}));
    // The report carries both a count of 5 and a total of 1000000. The total is taken as it is,
    // without the 5 added to it.
    EXPECT_EQ(counters.ethernetSent.SinceReset(), 1000000u);
    counters.ResetEthernet();
    counters.Update(Report({{TOTAL_ETHERNET_PACKETS_OUT, "1000250"}}));
    // The reset point is 1000000, so a total of 1000250 shows as 250.
    EXPECT_EQ(counters.ethernetSent.SinceReset(), 250u);
    // The receiver restarted its count below the reset point: the display follows it from zero.
    counters.Update(Report({{TOTAL_ETHERNET_PACKETS_OUT, "30"}}));
    EXPECT_EQ(counters.ethernetSent.SinceReset(), 30u);
    counters.Update(Report({{TOTAL_ETHERNET_PACKETS_OUT, "45"}}));
    // The whole 45 and not 45 - 30 = 15: after a fall the reset point is zero, not the first total
    // that was seen after it.
    EXPECT_EQ(counters.ethernetSent.SinceReset(), 45u);
}

// A model that declares a total without ever reporting it counts from its reports.
TEST(StatusCounters, TotalNeverReportedLeavesTheSums)
{
    // The null text declares the total without giving it a value. If support alone were enough to
    // switch to the total, the two reports of 250 would be lost instead of adding up to 500.
    StatusCounters counters;
    counters.Update(Report({{ETHERNET_TRANSMIT, "250"}, {TOTAL_ETHERNET_PACKETS_OUT, nullptr}}));
    counters.Update(Report({{ETHERNET_TRANSMIT, "250"}, {TOTAL_ETHERNET_PACKETS_OUT, nullptr}}));
    EXPECT_EQ(counters.ethernetSent.SinceReset(), 500u);
}

// Both values fit 16 bits only without a sign. Read as signed 16-bit numbers they would be -25536
// and -1, and the counters would run backwards.
TEST(StatusCounters, ReportCountsAbove32767NeverCountBackwards)
{
    StatusCounters counters;
    counters.Update(Report({{DVB_SCRAMBLED, "40000"}, {DVB_ACCEPTED, "65535"}}));
    EXPECT_EQ(counters.dvbScrambled, 40000u);
    EXPECT_EQ(counters.dvbAccepted.SinceReset(), 65535u);
}

TEST(StatusCounters, UncorrectablesCountWhileLockedAndResetByTheirKind)
{
    LiveStatus live;
    // The fixed time keeps the receiver responding, so the lock alone decides whether a report's
    // uncorrectables are counted.
    const auto report = [&](std::vector<Value> values) {
        const StatusValues r = Report(values);
        live.Tick(5, 5, &r);
    };
    report({{SIGNAL_LOCK, "1"}, {UNCORRECTABLES, "3"}});
    report({{SIGNAL_LOCK, "0"}, {UNCORRECTABLES, "50"}});
    report({{SIGNAL_LOCK, "1"}, {UNCORRECTABLES, "2"}});
    // 3 + 2 from the two locked reports; the 50 that came without a lock is not added.
    EXPECT_EQ(live.view.uncorrectables, "5");
    // Without the receiver's total the Reset clears the sum; it shows with the next report.
    live.ResetUncorrectables(false);
    // Unlike the Ethernet and DVB resets, this one leaves the view alone, so the old 5 is still
    // shown until a report arrives.
    EXPECT_EQ(live.view.uncorrectables, "5");
    report({{SIGNAL_LOCK, "1"}, {UNCORRECTABLES, "1"}});
    // The sum started again from zero and took in 1. Had the reset not cleared it, this would be
    // 6.
    EXPECT_EQ(live.view.uncorrectables, "1");

    // With the total the Reset moves the reset point.
    report({{SIGNAL_LOCK, "1"}, {TOTAL_UNCORRECTABLE_TS_PACKETS, "900"}});
    // As soon as a total is reported it replaces the sum of 1 instead of being added to it.
    EXPECT_EQ(live.view.uncorrectables, "900");
    live.ResetUncorrectables(true);
    report({{SIGNAL_LOCK, "1"}, {TOTAL_UNCORRECTABLE_TS_PACKETS, "912"}});
    // The flag says that the receiver reports a total, so the reset remembers 900 and the next
    // total shows as 912 - 900 = 12.
    EXPECT_EQ(live.view.uncorrectables, "12");
}

TEST(StatusCounters, RebootZeroesEveryCounterAndEndsResponding)
{
    LiveStatus live;
    const StatusValues r = Report({{SIGNAL_LOCK, "1"}, {TOTAL_ETHERNET_PACKETS_OUT, "70"}, {DVB_CLEAR, "9"},
                                   {TOTAL_UNCORRECTABLE_TS_PACKETS, "8"}});
    live.Tick(5, 5, &r);
    // Checked first, with an ASSERT, because the check after the reboot would prove nothing if the
    // receiver had never been responding.
    ASSERT_TRUE(live.receiverResponding);
    live.Rebooted();
    EXPECT_FALSE(live.receiverResponding);
    EXPECT_EQ(live.view.ethernetSent, "0");
    EXPECT_EQ(live.view.dvbClear, "0");
    // The uncorrectables are checked in the counters and not in the view. The count and its reset
    // point must both be zero, so that nothing from before the reboot enters the next difference.
    EXPECT_EQ(live.counters.uncorrectables.count, 0u);
    EXPECT_EQ(live.counters.uncorrectables.baseline, 0u);
}

// --- ticks ------------------------------------------------------------------------------

// The receiver counts as not responding once more than 2 whole seconds passed without a report.
TEST(StatusTicks, NotRespondingAfterThreeSilentSeconds)
{
    // Tick takes the present second, the second of the last report, and the report itself, or null
    // when none has come since the previous tick. The silence is measured between the first two.
    LiveStatus live;
    live.Tick(1000, 0, nullptr);  // before the first report the time of the last one is 0
    EXPECT_FALSE(live.receiverResponding);
    EXPECT_EQ(live.view.status, Light::Red);
    EXPECT_EQ(live.view.signalText, "???");

    const StatusValues report = Report(Locked({{SIGNAL_STRENGTH_AS_DBM, "-50"}}));
    live.Tick(1000, 1000, &report);
    EXPECT_TRUE(live.receiverResponding);
    // Tells a tick that brought a report from one that did not; the silent tick at the end of the
    // test has to clear it.
    EXPECT_TRUE(live.newStatusThisTick);
    EXPECT_EQ(live.view.status, Light::Green);
    // Silences of 0, 1 and 2 seconds are all still within the limit, and the text of the last
    // report has to stay on display meanwhile.
    for (int64_t now : {1000, 1001, 1002}) {
        live.Tick(now, 1000, nullptr);
        EXPECT_TRUE(live.receiverResponding) << now;
        EXPECT_EQ(live.view.signalText, "-50 dBm") << now;
    }
    // 1003 - 1000 = 3 seconds is the first silence beyond the limit. The status light turns red
    // while the signal light turns grey, so the two must not be treated alike.
    live.Tick(1003, 1000, nullptr);
    EXPECT_FALSE(live.receiverResponding);
    EXPECT_FALSE(live.newStatusThisTick);
    EXPECT_EQ(live.view.status, Light::Red);
    EXPECT_EQ(live.view.signal, Light::Grey);
    EXPECT_EQ(live.view.signalText, "???");
}

// An icon is expected only when the tray state changes, so an optional without a value means that
// the tray is left alone.
TEST(StatusTicks, TrayIconFollowsTheLocks)
{
    LiveStatus live;
    const StatusValues none = Report({{SIGNAL_LOCK, "0"}, {DATA_LOCK, "0"}});
    const StatusValues signal = Report({{SIGNAL_LOCK, "1"}, {DATA_LOCK, "0"}});
    const StatusValues both = Report({{SIGNAL_LOCK, "1"}, {DATA_LOCK, "1"}});
    const StatusValues dataOnly = Report({{SIGNAL_LOCK, "0"}, {DATA_LOCK, "1"}});
    struct Step {
        const StatusValues* report;
        int64_t now, last;
        std::optional<int> icon;  // the icon set, if any
    };
    // The steps share one LiveStatus and build on each other, so one cannot be moved or removed
    // without checking those after it. The silence at 13 is 1 second and changes nothing; at 15 it
    // is 3 seconds and brings the not-responding icon, once. The final step sets the data lock
    // icon again, although it was also the last lock icon before the silence, because the
    // not-responding state came in between.
    const Step steps[] = {
        {nullptr, 10, 0, std::nullopt},  // not responding from the start: the icon already shows it
        {&none, 10, 10, icons::TrayNoLock},
        {&none, 10, 10, std::nullopt},
        {&signal, 11, 11, icons::TraySignalLock},
        {&both, 12, 12, icons::TrayDataLock},
        {&both, 12, 12, std::nullopt},
        {&dataOnly, 12, 12, std::nullopt},  // data lock without signal lock changes nothing
        {nullptr, 13, 12, std::nullopt},
        {nullptr, 15, 12, icons::TrayNotResponding},
        {nullptr, 16, 12, std::nullopt},
        {&both, 17, 17, icons::TrayDataLock},  // the lock state shows again with the first report
    };
    // Takes the report first, in the order of the table, while Tick takes it last. A state from
    // Tick is turned into its icon id, so the table can name icons.
    const auto tick = [&](const StatusValues* report, int64_t now, int64_t last) -> std::optional<int> {
        const std::optional<int> state = live.Tick(now, last, report);
        if (!state) return std::nullopt;
        return TrayIconFor(*state);
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        EXPECT_EQ(tick(step.report, step.now, step.last), step.icon) << "step " << i;
    }
    // Every 20 ticks the icon is set again with the next report.
    while (live.timerTicks % kTrayRefreshTicks != 1) tick(nullptr, 17, 17);
    // The tick on which the refresh falls due sets no icon itself, it only marks the state. Time
    // 17 is passed both as now and as the last report, so these silent ticks do not count as a
    // silent receiver.
    EXPECT_EQ(tick(nullptr, 17, 17), std::nullopt);
    EXPECT_EQ(live.trayState, kTrayRefresh);
    // The locks are the same as in the last step of the table, and without the refresh mark this
    // tick would give no icon, just as the repeated report at 12 did.
    EXPECT_EQ(tick(&both, 17, 17), icons::TrayDataLock);
}

}  // namespace
