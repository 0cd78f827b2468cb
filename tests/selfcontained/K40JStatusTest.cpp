// The K40J's report: identity and the decoding of every value, formulas included.
#include <gtest/gtest.h>

#include "core/ReceiverFactory.h"

#include "selfcontained/K40JStatusReport.h"
#include "tests/selfcontained/K40JRig.h"

namespace {

using k40jtest::Report;
using Pokes = std::vector<std::pair<size_t, std::vector<uint8_t>>>;

// Checks the two ways a K40J reads its 180-byte report. The table cases write a few bytes into an
// otherwise zero report and expect the text StatusFieldText gives for one id; the identity test
// builds a receiver from a report and reads what its constructor stored. The two overlap in part:
// the subnet mask comes from the status path alone, the RF firmware version from the identity path
// alone, and the DSP version from both.
struct DecodeCase {
    const char* name;
    Pokes pokes;
    int id;
    std::string text;
};

// Bits 0 and 1 of byte 69. Data lock counts towards the signal percentage: at AGC 250 and step 1,
// adding bit 1 to the signal bit lifts it from 55 to 58.
constexpr uint8_t kLocked = 0x03;  // signal and data lock
constexpr uint8_t kSignalOnly = 0x01;

// AGC (68), locks (69) and gain step (75) for the signal percentage.
Pokes Signal(uint8_t agc, uint8_t locks, uint8_t step) { return {{68, {agc}}, {69, {locks}}, {75, {step}}}; }
// Code rate (67), error-rate mantissa (70-72) and exponent (73).
Pokes ErrorRate(uint8_t codeRate, std::vector<uint8_t> mantissa, uint8_t exponent)
{
    return {{67, {codeRate}}, {70, std::move(mantissa)}, {73, {exponent}}};
}

// The error rate is the mantissa times ten to the minus exponent: 0x0004d2 is 1234, which with
// exponent 7 is 1.234e-4, shown as 1.23e-04. At code rate 2 an error rate of exactly 0.01 still
// gives a C/N of 5.25, while 0.02 gives 0.0 and a zero mantissa 50.0. L-band drops its tenths:
// 0x2f47 is 12103, so 1210. The signed LO word feeds two ids, magnitude and side, and zero counts
// as carrier above. An empty expected text means the status path gives no value for that id.
const DecodeCase kDecodeCases[] = {
    {"DSP version, high nibble", {{33, {0x4b}}}, DSP_VERSION, "4"},
    {"DSP revision, low nibble", {{33, {0x4b}}}, DSP_REVISION, "11"},
    {"subnet mask", {{44, {255, 255, 255, 0}}}, SUBNET_MASK, "255.255.255.0"},
    {"unicast status port", {{56, {0x1f, 0x90}}}, UNICAST_STATUS_PORT, "8080"},
    {"symbol rate", {{62, {0x6b, 0x6c}}}, SYMBOL_RATE, "27500"},
    {"L-band tenths rounded down", {{64, {0x2f, 0x47}}}, LBAND_FREQUENCY, "1210"},
    {"LNB bit 2 is the band", {{66, {0x04}}}, BAND, "1"},
    {"LNB bit 4 is long-line compensation", {{66, {0x0f}}}, LONG_LINE_COMPENSATION_SWITCH, "0"},
    {"LO below the carrier", {{178, {0xd9, 0xea}}}, LO_FREQUENCY, "9750"},
    {"negative LO: carrier below", {{178, {0xd9, 0xea}}}, CARRIER_OVER_LO, "0"},
    {"positive LO", {{178, {0x26, 0x16}}}, LO_FREQUENCY, "9750"},
    {"positive LO: carrier above", {{178, {0x26, 0x16}}}, CARRIER_OVER_LO, "1"},
    {"LO zero", {{178, {0, 0}}}, CARRIER_OVER_LO, "1"},
    {"code rate 3 is unknown", {{67, {3}}}, VITERBI_RATE, "0"},
    {"code rate 6 is 7/8", {{67, {6}}}, VITERBI_RATE, "7"},
    {"data lock is bit 1", {{69, {0x02}}}, DATA_LOCK, "1"},
    {"LNB fault is bit 2", {{69, {0x03}}}, LNB_FAULT, "0"},
    {"VBER 1234e-7", ErrorRate(2, {0x00, 0x04, 0xd2}, 7), VBER, "1.23e-04"},
    {"C/N at 3/4", ErrorRate(2, {0x00, 0x04, 0xd2}, 7), CARRIER_TO_NOISE, "6.442928"},
    {"C/N at another rate", ErrorRate(1, {0x00, 0x04, 0xd2}, 7), CARRIER_TO_NOISE, "100.0"},
    {"C/N with no errors", ErrorRate(2, {0, 0, 0}, 7), CARRIER_TO_NOISE, "50.0"},
    {"C/N at exactly 0.01", ErrorRate(2, {0, 0, 1}, 2), CARRIER_TO_NOISE, "5.250000"},
    {"C/N above 0.01", ErrorRate(2, {0, 0, 2}, 2), CARRIER_TO_NOISE, "0.0"},
    {"signal below the curve", Signal(64, 0, 0), SIGNAL_STRENGTH_AS_PERCENTAGE, "100.000000"},
    {"signal at 250", Signal(250, 0, 0), SIGNAL_STRENGTH_AS_PERCENTAGE, "0.000000"},
    {"signal at 250, data lock", Signal(250, kLocked, 0), SIGNAL_STRENGTH_AS_PERCENTAGE, "10.000000"},
    {"signal at 250, step 1", Signal(250, kSignalOnly, 1), SIGNAL_STRENGTH_AS_PERCENTAGE, "55.000000"},
    {"signal at 250, step 1, data lock", Signal(250, kLocked, 1), SIGNAL_STRENGTH_AS_PERCENTAGE, "58.000000"},
    {"signal at 100", Signal(100, 0, 0), SIGNAL_STRENGTH_AS_PERCENTAGE, "79.000000"},
    {"signal at 100, step 2", Signal(100, 0, 2), SIGNAL_STRENGTH_AS_PERCENTAGE, "100.000000"},
    {"signal at 200", Signal(200, 0, 0), SIGNAL_STRENGTH_AS_PERCENTAGE, "36.000000"},
    {"signal at 200, step 4", Signal(200, 0, 4), SIGNAL_STRENGTH_AS_PERCENTAGE, "37.000000"},
    {"signal at 65, step 8", Signal(65, 0, 8), SIGNAL_STRENGTH_AS_PERCENTAGE, "70.000000"},
    {"signal at 249", Signal(249, 0, 0), SIGNAL_STRENGTH_AS_PERCENTAGE, "5.000000"},
    {"gain step is both gain values", {{75, {4}}}, AGCN, "4"},
    {"IGMP is bit 2 of 103", {{103, {0x04}}}, IGMP_ENABLE, "1"},
    {"64-bit total, most significant word first", {{144, {0, 0, 0, 1, 0, 0, 0, 0}}}, TOTAL_DVB_PACKETS_ACCEPTED,
     "4294967296"},
    {"total Ethernet packets", {{160, {0, 0, 0, 0, 0, 0, 0x01, 0x00}}}, TOTAL_ETHERNET_PACKETS_OUT, "256"},
    {"broadcast status port", {{176, {0x19, 0x74}}}, BROADCAST_STATUS_PORT, "6516"},
    {"counters are unsigned", {{86, {0xff, 0xff}}}, ETHERNET_TRANSMIT, "65535"},
    // Not in the status: identity only, or not in the report at all.
    {"no MAC from the status", {}, RECEIVER_MAC, ""},
    {"no RF firmware from the status", {{60, {1, 2}}}, RF_FIRMWARE_VERSION, ""},
    {"no receiver address", {}, RECEIVER_IP, ""},
    {"no PID rows", {}, PID, ""},
    {"no password", {}, PASSWORD, ""},
    {"the store counts the PID rows", {}, PID_COUNT, ""},
};

TEST(K40JStatusReport, DecodesEveryValue)
{
    auto receiver = k40jtest::Offline();
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        // Every byte a case does not set is zero, and a new report per case keeps bytes from
        // carrying over.
        const std::vector<uint8_t> report = Report(c.pokes);
        EXPECT_EQ(receiver->StatusFieldText(c.id, report.data(), 0), c.text);
    }
    // The timestamp does not come from the report: it must give a text even for a null pointer.
    EXPECT_FALSE(receiver->StatusFieldText(STATUS_TIMESTAMP, nullptr, 0).empty());
}

TEST(K40JStatusReport, IdentityFromTheReport)
{
    // Byte 33 holds two values, 0x4b giving version 4 and revision 11; the word at 60 is 0x0102,
    // or 258.
    const std::vector<uint8_t> report = Report({{33, {0x4b}}, {60, {0x01, 0x02}}, {44, {255, 255, 255, 0}}});
    ReceiverK40J receiver(report);
    EXPECT_EQ(receiver.GetParam(DEVICE_TYPE, false)->Text(), "9");
    EXPECT_EQ(receiver.FormatParamValue(DEVICE_TYPE, receiver.GetModel()), "K40J");
    EXPECT_EQ(receiver.GetParam(RECEIVER_MAC, false)->Text(), k40jtest::kMacText);
    EXPECT_EQ(receiver.GetParam(DSP_VERSION, false)->Text(), "4");
    EXPECT_EQ(receiver.GetParam(DSP_REVISION, false)->Text(), "11");
    EXPECT_EQ(receiver.GetParam(RF_FIRMWARE_VERSION, false)->Text(), "258");
    EXPECT_EQ(receiver.GetParam(SIZE_PID_LIST, false)->Text(), "16");
    EXPECT_EQ(receiver.IdentityFieldText(SUBNET_MASK, report), "");
    // A datagram of another model, or one cut short of the report, identifies nothing.
    std::vector<uint8_t> foreign = report;
    // Report() puts 0x55 at byte 32, so this one changed byte makes the datagram another model's.
    foreign[32] = 0x56;
    // 179 bytes instead of 180. The type code and the MAC are still intact, so it is the length
    // that must reject it.
    const std::vector<uint8_t> cut(report.begin(), report.end() - 1);
    for (const auto& datagram : {foreign, cut}) {
        // Constructing from a foreign datagram goes through and leaves DEVICE_TYPE invalid, while
        // the factory function gives a null pointer for the same bytes. Code that constructs
        // directly has to check for itself.
        ReceiverK40J other(datagram);
        EXPECT_FALSE(other.GetParam(DEVICE_TYPE, false)->IsValid());
        EXPECT_EQ(ConstructorOf<ReceiverK40J>()(datagram), nullptr);
    }
}

}  // namespace
