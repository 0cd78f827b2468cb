// The texts of the 424-byte K500 and 426-byte K40-plus status reports.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/ReceiverParam.h"
#include "families/K40PlusStatusLayout.h"
#include "core/K500StatusLayout.h"
#include "tests/families/ReportPokes.h"

namespace {

using familytest::B;
using familytest::Poke;
using familytest::Report;
using familytest::W;

using Case = familytest::FieldCase;

// Put as a word at byte 80 of a K500 report, this value switches the meaning of byte 67 and the
// scale of the carrier-to-noise word.
constexpr int kMarker = 0x5555;
// Without the marker a K500 lock needs bits 0 and 1 of byte 67 together, hence 0x03; bit 0 alone
// reads as unlocked.
const Poke kLockedOldLayout = B(67, 0x03);

// Pins the text of single K500 fields, each from a report that is zero apart from the case's
// pokes. An id that the layout does not serve gives an empty string, while a served field that
// holds zero gives a text such as "0", so the two must not be mixed up. Negative pokes are stored
// as their low 16 bits, so -30 goes in as 0xffe2 and the layout has to read it back as signed.
TEST(K500StatusLayout, FieldTexts)
{
    // Some expected texts worked out: carrier 12349 is in tenths of a MHz and is cut to 1234, not
    // rounded. The total from words 1, 2, 3, 4 is 1 + 2 * 2^16 + 3 * 2^32 + 4 * 2^48 =
    // 1125912791875585. The uncorrectable total has its top bit set, so it only fits an unsigned
    // 64-bit value. The word 12000 reads 1.20e-03 as VBER but 1.20e-02 as PER. CA rows are words
    // from byte 392, so row 15 sits at 422, the last word of the report, and row 16 must give "0"
    // instead of reading past it.
    const Case cases[] = {
        {"offset above zero", {W(62, 12345), W(68, 250)}, CARRIER_FREQUENCY, "1234 MHz (+250 kHz)"},
        {"offset zero", {W(62, 12345)}, CARRIER_FREQUENCY, "1234 MHz (0 kHz)"},
        {"offset below zero", {W(62, 12345), W(68, -30)}, CARRIER_FREQUENCY, "1234 MHz (-30 kHz)"},
        {"offset field", {W(68, -30)}, FREQUENCY_OFFSET, "-30"},
        {"L-band whole MHz", {W(62, 12349)}, LBAND_FREQUENCY, "1234"},
        {"locked -80 dBm", {kLockedOldLayout, W(70, -80)}, SIGNAL_STRENGTH_AS_DBM, "-80"},
        {"locked -80 percent", {kLockedOldLayout, W(70, -80)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.000000"},
        {"locked -75 percent", {kLockedOldLayout, W(70, -75)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.000000"},
        {"locked -50 percent", {kLockedOldLayout, W(70, -50)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "50.000000"},
        {"locked -20 percent", {kLockedOldLayout, W(70, -20)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "100.000000"},
        {"locked level 7", {kLockedOldLayout, W(70, 7)}, SIGNAL_STRENGTH_AS_DBM, "100"},
        {"locked level 4", {kLockedOldLayout, W(70, 4)}, SIGNAL_STRENGTH_AS_DBM, "4"},
        {"unlocked dBm", {B(67, 0x01), W(70, -50)}, SIGNAL_STRENGTH_AS_DBM, "-100"},
        {"unlocked percent", {B(67, 0x01), W(70, -50)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.0"},
        {"old layout bit 0 only", {B(67, 0x01)}, SIGNAL_LOCK, "0"},
        {"old layout bits 0 and 1", {B(67, 0x03)}, DATA_LOCK, "1"},
        {"marker bit 0", {W(80, kMarker), B(67, 0x01)}, SIGNAL_LOCK, "1"},
        {"marker bit 0 level", {W(80, kMarker), B(67, 0x01), W(70, -60)}, SIGNAL_STRENGTH_AS_DBM, "-60"},
        {"old layout inversion bit 4", {B(67, 0x10)}, SPECTRAL_INVERSION_FLAG, "1"},
        {"old layout fault bit 5", {B(67, 0x20)}, LNB_FAULT, "1"},
        {"old layout bit 2 no fault", {B(67, 0x04)}, LNB_FAULT, "0"},
        {"marker inversion bit 1", {W(80, kMarker), B(67, 0x02)}, SPECTRAL_INVERSION_FLAG, "1"},
        {"marker fault bit 2", {W(80, kMarker), B(67, 0x04)}, LNB_FAULT, "1"},
        {"marker pilot bit 2", {W(80, kMarker), B(67, 0x04)}, PILOT_SYMBOL_FLAG, "1"},
        {"frame length bit 3", {B(67, 0x08)}, FRAME_LENGTH, "1"},
        {"C/N hundredths", {W(72, 1234)}, CARRIER_TO_NOISE, "12.340000"},
        {"C/N tenths with marker", {W(80, kMarker), W(72, 1234)}, CARRIER_TO_NOISE, "123.400000"},
        {"C/N negative", {W(80, kMarker), W(72, -55)}, CARRIER_TO_NOISE, "-5.500000"},
        {"LO below carrier", {W(134, -10750)}, LO_FREQUENCY, "10750"},
        {"LO below carrier flag", {W(134, -10750)}, CARRIER_OVER_LO, "0"},
        {"LO zero", {}, LO_FREQUENCY, "0"},
        {"LO zero flag", {}, CARRIER_OVER_LO, "1"},
        {"LO above", {W(134, 9750)}, CARRIER_OVER_LO, "1"},
        {"MODCOD 30", {B(66, 30)}, MODCOD, "29"},
        {"MODCOD 31", {B(66, 31)}, MODCOD, "30"},
        {"MODCOD 20", {B(66, 20)}, MODCOD, "0"},
        {"MODCOD 13", {B(66, 13)}, MODCOD, "13"},
        {"Viterbi 13", {B(66, 13)}, VITERBI_RATE, "1"},
        {"Viterbi 24", {B(66, 24)}, VITERBI_RATE, "5"},
        {"Viterbi 26", {B(66, 26)}, VITERBI_RATE, "7"},
        {"Viterbi 14", {B(66, 14)}, VITERBI_RATE, "0"},
        {"VBER", {W(74, 12000)}, VBER, "1.20e-03"},
        {"PER", {W(74, 12000)}, PER, "1.20e-02"},
        {"DVB total least significant word first",
         {W(100, 1), W(102, 2), W(104, 3), W(106, 4)}, TOTAL_DVB_PACKETS_ACCEPTED, "1125912791875585"},
        {"Ethernet total", {W(116, 1), W(118, 2), W(120, 3), W(122, 4)}, TOTAL_ETHERNET_PACKETS_OUT,
         "1125912791875585"},
        {"uncorrectable total", {W(124, 0xffff), W(130, 0xffff)}, TOTAL_UNCORRECTABLE_TS_PACKETS,
         "18446462598732906495"},
        {"counters", {W(82, 1), W(84, 2), W(86, 3), W(88, 4)}, ETHERNET_PACKET_DROPPED, "2"},
        {"Ethernet receive", {W(86, 65535)}, ETHERNET_RECEIVE, "65535"},
        {"uncorrectables", {W(8, 77)}, UNCORRECTABLES, "77"},
        {"sync loss", {W(96, 9)}, DATA_SYNC_LOSS, "9"},
        {"accepted, scrambled, clear", {W(90, 1), W(92, 2), W(94, 3)}, DVB_CLEAR, "3"},
        {"CA row 3", {W(392 + 6, 2)}, CA_PROGRAM_STATUS, "2", 3},
        {"CA row 15", {W(392 + 30, 4)}, CA_PROGRAM_STATUS, "4", 15},
        {"CA row 16", {W(392 + 30, 4)}, CA_PROGRAM_STATUS, "0", 16},
        {"CA row -1", {}, CA_PROGRAM_STATUS, "0", -1},
        {"CAM state", {B(99, 7)}, CAM_STATUS, "7"},
        {"subnet mask", {B(44, 255), B(45, 255), B(46, 240), B(47, 0)}, SUBNET_MASK, "255.255.240.0"},
        {"unicast address", {B(52, 10), B(55, 9)}, UNICAST_STATUS_IP, "10.0.0.9"},
        {"ports", {W(56, 6516), W(132, 65000)}, BROADCAST_STATUS_PORT, "65000"},
        {"IGMP bit 2", {B(98, 0x04)}, IGMP_ENABLE, "1"},
        {"IGMP bit 1 only", {B(98, 0x02)}, IGMP_ENABLE, "0"},
        {"DVB-S2 bit", {B(64, 0x80)}, DVB_SIGNAL_TYPE, "1"},
        {"DVB-S2 control", {B(64, 0x80)}, DVB_SIGNAL_TYPE_CONTROL, "2"},
        {"DVB-S control", {}, DVB_SIGNAL_TYPE_CONTROL, "1"},
        {"LNB power bit 0", {B(64, 0x45)}, LNB_POWER, "1"},
        {"polarity bit 1", {B(64, 0x45)}, POLARITY, "0"},
        {"band bit 2", {B(64, 0x45)}, BAND, "1"},
        {"tone bit 6", {B(64, 0x45)}, BAND_SWITCHING_TONE_FREQUENCY, "1"},
        {"symbol rate", {W(60, 27500)}, SYMBOL_RATE, "27500"},
        {"firmware nibbles", {B(33, 0x5a)}, DSP_REVISION, "10"},
        {"RSA key", {W(12, 1)}, RSA_FLAG, "1"},
        {"CS key bit 0 only", {W(14, 2)}, CS_FLAG, "0"},
        {"address comes from the sender", {}, RECEIVER_IP, ""},
        {"PID count comes from the table", {}, PID_COUNT, ""},
        {"time stamp is not in the report", {}, STATUS_TIMESTAMP, ""},
        {"no AGC in this layout", {B(67, 9)}, AGCA, ""},
        {"MAC is identity only", {B(34, 2)}, RECEIVER_MAC, ""},
    };
    // The case name goes into the trace, because the id and the text alone would not tell apart
    // cases that share a field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh zero report, so no poke reaches the next case.
        const std::vector<uint8_t> report = Report(K500Status::kReportLength, c.pokes);
        EXPECT_EQ(K500Status::FieldText(c.id, report, c.row), c.expected);
    }
}

// Pins the K40-plus fields in the same way, with model 10's strength scaling switched off. Several
// fields share bytes here: 70 and 71 feed both the error rate and the carrier-to-noise estimate,
// and byte 80 is read whole as well as in two parts, 0x3a giving 58, 3 (bits 4-5) and 10 (bits
// 0-3).
TEST(K40PlusStatusLayout, FieldTexts)
{
    // The strengths fit 140 - AGC / 2, so AGC 0 gives 140 and 255 gives 12.5, except that 255
    // without signal lock gives 0. The error rate takes bytes 68 to 70 as a 24-bit number and byte
    // 71 as a negative power of ten: 65536e-9 prints as 6.55e-05. The Viterbi text is the code
    // plus one, with codes 3 and 7 giving 0. Firmware 0x47 orders the total's words differently
    // from 0x48: words 1, 2, 3, 4 then mean 3 * 2^48 + 4 * 2^32 + 1 * 2^16 + 2 = 844442110066690.
    const Case cases[] = {
        {"AGC 255 no lock", {B(67, 255)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.000000"},
        {"AGC 255 signal lock", {B(67, 255), B(66, 0x01)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "12.500000"},
        {"AGC 0 no clamp", {}, SIGNAL_STRENGTH_AS_PERCENTAGE, "140.000000"},
        {"AGC 255 data lock only", {B(67, 255), B(66, 0x10)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.000000"},
        {"C/N 1e-5", {B(65, 2), B(70, 1), B(71, 5)}, CARRIER_TO_NOISE, "7.125000"},
        {"C/N 1e-9", {B(65, 2), B(70, 1), B(71, 9)}, CARRIER_TO_NOISE, "50.0"},
        {"C/N 2e-2", {B(65, 2), B(70, 2), B(71, 2)}, CARRIER_TO_NOISE, "0.0"},
        {"C/N other code rate", {B(65, 1), B(70, 1), B(71, 5)}, CARRIER_TO_NOISE, "100.0"},
        {"bit-error rate", {B(68, 0x01), B(69, 0x00), B(70, 0x00), B(71, 9)}, VBER, "6.55e-05"},
        {"offset -1", {W(62, 12345), W(76, -1)}, CARRIER_FREQUENCY, "1234 MHz (-1 Hz)"},
        {"offset -1 error", {W(76, -1)}, FREQUENCY_ERROR, "-1"},
        {"offset 1000", {W(62, 12345), W(76, 1000)}, CARRIER_FREQUENCY, "1234 MHz (+1464 Hz)"},
        {"offset 1000 error", {W(76, 1000)}, FREQUENCY_ERROR, "1464"},
        {"offset 0", {W(62, 12345)}, CARRIER_FREQUENCY, "1234 MHz (0 Hz)"},
        {"L-band", {W(62, 12345)}, LBAND_FREQUENCY, "1234"},
        {"totals, firmware 0x48",
         {B(33, 0x48), W(102, 1), W(104, 2), W(106, 3), W(108, 4)}, TOTAL_DVB_PACKETS_ACCEPTED, "1125912791875585"},
        {"totals, firmware 0x47",
         {B(33, 0x47), W(102, 1), W(104, 2), W(106, 3), W(108, 4)}, TOTAL_DVB_PACKETS_ACCEPTED, "844442110066690"},
        {"Ethernet total", {B(33, 0x48), W(118, 1), W(124, 4)}, TOTAL_ETHERNET_PACKETS_OUT, "1125899906842625"},
        {"uncorrectable total", {B(33, 0x10), W(128, 5)}, TOTAL_UNCORRECTABLE_TS_PACKETS, "5"},
        {"LO below carrier", {W(136, -1250)}, LO_FREQUENCY, "1250"},
        {"LO below carrier flag", {W(136, -1250)}, CARRIER_OVER_LO, "0"},
        {"LO zero", {}, LO_FREQUENCY, "0"},
        {"LO zero flag", {}, CARRIER_OVER_LO, "1"},
        {"Viterbi 0", {B(65, 0)}, VITERBI_RATE, "1"},
        {"Viterbi 2", {B(65, 2)}, VITERBI_RATE, "3"},
        {"Viterbi 3", {B(65, 3)}, VITERBI_RATE, "0"},
        {"Viterbi 4", {B(65, 4)}, VITERBI_RATE, "5"},
        {"Viterbi 6", {B(65, 6)}, VITERBI_RATE, "7"},
        {"Viterbi 7", {B(65, 7)}, VITERBI_RATE, "0"},
        {"CA row 15", {W(394 + 30, 7)}, CA_PROGRAM_STATUS, "7", 15},
        {"CA row 0", {W(394, 3)}, CA_PROGRAM_STATUS, "3", 0},
        {"CA row 16", {W(394 + 30, 7)}, CA_PROGRAM_STATUS, "0", 16},
        {"CA row -1", {}, CA_PROGRAM_STATUS, "0", -1},
        {"demodulator gain", {B(73, 42)}, DEMODULATOR_GAIN, "42"},
        {"AGCN is the same byte", {B(73, 42)}, AGCN, "42"},
        {"AGCA", {B(67, 200)}, AGCA, "200"},
        {"GNYQA bits 4-5", {B(80, 0x3a)}, GNYQA, "3"},
        {"GFARA bits 0-3", {B(80, 0x3a)}, GFARA, "10"},
        {"digital gain whole byte", {B(80, 0x3a)}, DIGITAL_GAIN, "58"},
        {"NEST, clock, ADC, clamp", {B(74, 1), B(75, 2), B(78, 3), B(79, 4), B(81, 5)}, AA_CLAMP, "5"},
        {"clock offset", {B(75, 2)}, CLOCK_OFFSET, "2"},
        {"LNB fault bit 7", {B(64, 0x80)}, LNB_FAULT, "1"},
        {"high voltage bit 3", {B(64, 0x08)}, HI_VOLTAGE_SWITCH, "1"},
        {"signal lock bit 0", {B(66, 0x01)}, SIGNAL_LOCK, "1"},
        {"data lock bit 4", {B(66, 0x10)}, DATA_LOCK, "1"},
        {"data lock bit 0 only", {B(66, 0x01)}, DATA_LOCK, "0"},
        {"uncorrectables byte", {B(72, 250)}, UNCORRECTABLES, "250"},
        {"counters", {W(84, 1), W(86, 2), W(88, 3), W(90, 4)}, ETHERNET_RECEIVE, "3"},
        {"DVB counters", {W(92, 1), W(94, 2), W(96, 3), W(98, 4)}, DVB_ACCEPTED, "2"},
        {"sync loss", {W(98, 4)}, DATA_SYNC_LOSS, "4"},
        {"CAM state", {B(101, 3)}, CAM_STATUS, "3"},
        {"IGMP bit 2 of 100", {B(100, 0x04)}, IGMP_ENABLE, "1"},
        {"gateway", {B(48, 192), B(49, 168), B(50, 1), B(51, 1)}, DEFAULT_GATEWAY_IP, "192.168.1.1"},
        {"broadcast port", {W(134, 6516)}, BROADCAST_STATUS_PORT, "6516"},
        {"unicast port", {W(56, 1234)}, UNICAST_STATUS_PORT, "1234"},
        {"symbol rate", {W(60, 30000)}, SYMBOL_RATE, "30000"},
        {"no DVB-S2 in this layout", {B(64, 0x80)}, DVB_SIGNAL_TYPE_CONTROL, ""},
        {"no dBm in this layout", {}, SIGNAL_STRENGTH_AS_DBM, ""},
        {"no MODCOD in this layout", {B(65, 1)}, MODCOD, ""},
        {"no PER in this layout", {}, PER, ""},
        {"PID count comes from the table", {}, PID_COUNT, ""},
        {"MAC is identity only", {B(34, 2)}, RECEIVER_MAC, ""},
        {"versions are identity only", {W(58, 0x1234)}, RF_FIRMWARE_VERSION, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> report = Report(K40PlusStatus::kReportLength, c.pokes);
        // The last argument selects the model 10 strength scale, which has its own test below;
        // false gives the plain percentages.
        EXPECT_EQ(K40PlusStatus::FieldText(c.id, report, c.row, false), c.expected);
    }
}

// Model 10 scales its signal strength; the same reports give other texts for the other models.
TEST(K40PlusStatusLayout, JplusStrengthScale)
{
    // The lock byte goes to byte 66, where bit 0 is signal lock and bit 4 is data lock. So 0x11
    // means both, and 0x10 means data lock only.
    struct Strength {
        int agc;
        int lockByte;
        const char* jplus;
        const char* other;
    };
    // The column for the other models is the starting value: AGC 100 gives 140 - 50 = 90, 200
    // gives 40 and 254 gives 13. The scale then applies to that value, and the cases lie on each
    // side of its limits. The 12 for a zero strength depends on a lock, as the last two rows show.
    const Strength cases[] = {
        {100, 0x11, "100.000000", "90.000000"},  // 90 x 1.25 = 112.5, clamped
        {200, 0x11, "50.000000", "40.000000"},   // 40 x 1.25
        {255, 0x10, "12.000000", "0.000000"},    // 0 with data lock
        {254, 0x11, "13.000000", "13.000000"},   // not above 30, not below 8
        {255, 0x00, "0.000000", "0.000000"},     // no lock at all
    };
    for (const Strength& c : cases) {
        // AGC 255 occurs twice, so the trace alone does not name the case; the expected text does.
        SCOPED_TRACE(c.agc);
        const std::vector<uint8_t> report = Report(K40PlusStatus::kReportLength, {B(67, c.agc), B(66, c.lockByte)});
        EXPECT_EQ(K40PlusStatus::FieldText(SIGNAL_STRENGTH_AS_PERCENTAGE, report, 0, true), c.jplus);
        EXPECT_EQ(K40PlusStatus::FieldText(SIGNAL_STRENGTH_AS_PERCENTAGE, report, 0, false), c.other);
    }
}

// Feeds the same identity bytes to both layouts, to show where they agree and where one id comes
// from different bytes. Status ids such as SIGNAL_LOCK must give no text through IdentityText,
// just as the identity-only ids give none through FieldText.
TEST(StatusLayouts, IdentityTexts)
{
    // The bytes differ from each other, so a read from a neighbouring offset shows in the text.
    // Byte 33 splits into nibbles 5 and 10.
    const std::vector<Poke> identity = {B(4, 2),     B(5, 9),     B(33, 0x5a), B(34, 0x02), B(35, 0x51),
                                        B(36, 0x73), B(37, 0xab), B(38, 0x0c), B(39, 0xff), W(58, 0x1234)};
    struct Expect {
        int id;
        const char* k500;
        const char* k40plus;
    };
    // The word 0x1234 at 58 gives 0x12 = 18 as the version, the nibble 3 as the revision, and 4660
    // when taken whole. On the K40-plus the FPGA and CAM ids share it, so their expected texts are
    // equal, while the K500 takes its FPGA pair from bytes 4 and 5.
    const Expect cases[] = {
        {DSP_VERSION, "5", "5"},
        {DSP_REVISION, "10", "10"},
        {RECEIVER_MAC, "02-51-73-ab-0c-ff", "02-51-73-ab-0c-ff"},
        {CAM_VERSION, "18", "18"},   // K500: byte 58; K40-plus: high byte of the word at 58
        {CAM_REVISION, "3", "3"},    // K500: high nibble of byte 59; K40-plus: bits 4-7 of the word
        {FPGA_VERSION, "2", "18"},   // K500: byte 4
        {FPGA_REVISION, "9", "3"},   // K500: byte 5
        {RF_FIRMWARE_VERSION, "", "4660"},
        {DSP_MINOR_REVISION, "", ""},
        {SIGNAL_LOCK, "", ""},
    };
    const std::vector<uint8_t> k500 = Report(K500Status::kReportLength, identity);
    const std::vector<uint8_t> k40plus = Report(K40PlusStatus::kReportLength, identity);
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(K500Status::IdentityText(c.id, k500), c.k500);
        EXPECT_EQ(K40PlusStatus::IdentityText(c.id, k40plus), c.k40plus);
    }
}

// One layout as the pinning tests below see it: its length and how it gives a field's text.
struct Layout {
    // Used only in the failure traces.
    const char* name;
    size_t length;
    // Hides the different FieldText signatures behind one call, so the same loops can run over
    // both layouts.
    std::function<std::string(int id, const std::vector<uint8_t>& report)> text;
};

// The row is fixed to 0, since the fields tested through this wrapper are not table columns.
const Layout kK500{"K500", K500Status::kReportLength,
                   [](int id, const std::vector<uint8_t>& r) { return K500Status::FieldText(id, r, 0); }};
// Besides row 0, this fixes the model 10 flag to false, which only the K40-plus FieldText takes.
const Layout kK40Plus{"K40 plus", K40PlusStatus::kReportLength, [](int id, const std::vector<uint8_t>& r) {
                          return K40PlusStatus::FieldText(id, r, 0, false);
                      }};

// Reads a big-endian word, the byte order that the pokes write: 0x12 followed by 0x34 gives
// 0x1234. There is no bounds check, so offset + 1 must lie inside the report.
uint16_t WordAt(const std::vector<uint8_t>& report, size_t offset)
{
    return static_cast<uint16_t>(report[offset] << 8 | report[offset + 1]);
}

// Every byte of the report holds a value of its own, so every 16-bit word differs from the words
// around it: a counter read from any other word than its own shows a value that is not its own.
TEST(StatusLayouts, EveryCounterReadsItsOwnField)
{
    struct Field {
        int id;
        size_t offset;
        // For width 8 the offset names the lowest word, and the other three follow it upwards.
        int width;  // 1 byte, 2 a word, 8 a total of four words, least significant first
    };
    // The expected offsets are written out instead of being taken from the layout, so that a moved
    // field shows up as a failure.
    const std::vector<Field> k500 = {
        {UNCORRECTABLES, 8, 2},           {ETHERNET_TRANSMIT, 82, 2},      {ETHERNET_PACKET_DROPPED, 84, 2},
        {ETHERNET_RECEIVE, 86, 2},        {ETHERNET_RECEIVE_ERROR, 88, 2}, {DVB_SCRAMBLED, 90, 2},
        {DVB_ACCEPTED, 92, 2},            {DVB_CLEAR, 94, 2},              {DATA_SYNC_LOSS, 96, 2},
        {CAM_STATUS, 99, 1},              {TOTAL_DVB_PACKETS_ACCEPTED, 100, 8},
        {TOTAL_ETHERNET_PACKETS_OUT, 116, 8}, {TOTAL_UNCORRECTABLE_TS_PACKETS, 124, 8},
    };
    // From the Ethernet counters on, each field lies two bytes later than in the K500 table, for
    // example 82 becomes 84. UNCORRECTABLES does not follow this: it goes from a word at 8 to a
    // single byte at 72.
    const std::vector<Field> k40Plus = {
        {UNCORRECTABLES, 72, 1},          {ETHERNET_TRANSMIT, 84, 2},      {ETHERNET_PACKET_DROPPED, 86, 2},
        {ETHERNET_RECEIVE, 88, 2},        {ETHERNET_RECEIVE_ERROR, 90, 2}, {DVB_SCRAMBLED, 92, 2},
        {DVB_ACCEPTED, 94, 2},            {DVB_CLEAR, 96, 2},              {DATA_SYNC_LOSS, 98, 2},
        {CAM_STATUS, 101, 1},             {TOTAL_DVB_PACKETS_ACCEPTED, 102, 8},
        {TOTAL_ETHERNET_PACKETS_OUT, 118, 8}, {TOTAL_UNCORRECTABLE_TS_PACKETS, 126, 8},
    };
    // The pairs hold pointers, so neither the layouts nor the field tables are copied.
    for (const auto& [layout, fields] : {std::pair{&kK500, &k500}, std::pair{&kK40Plus, &k40Plus}}) {
        std::vector<uint8_t> report(layout->length);
        // The step 7 is odd, so the byte pattern repeats only after 256 bytes, and the fields
        // checked here end at byte 133. For example, bytes 82 and 83 become 65 and 72, so the word
        // there is 65 * 256 + 72 = 16712.
        for (size_t i = 0; i < report.size(); ++i) report[i] = static_cast<uint8_t>(i * 7 + 3);
        // Byte 33 becomes 33 * 7 + 3 = 234. Changing the fill pattern so that it drops to 0x47 or
        // below would change the word order of the K40-plus totals and make the sums below wrong.
        ASSERT_GT(report[33], 0x47);  // the K40-plus firmware that sends its totals least significant word first
        for (const Field& field : *fields) {
            SCOPED_TRACE(std::string(layout->name) + " " + ReceiverParamName(field.id));
            uint64_t value = field.width == 1 ? report[field.offset] : WordAt(report, field.offset);
            // Words 1 to 3 are added at shifts 16, 32 and 48. The widening to 64 bits has to come
            // before the shift, because shifting a 32-bit int by 32 or more is undefined.
            if (field.width == 8)
                for (size_t word = 1; word < 4; ++word)
                    value |= uint64_t{WordAt(report, field.offset + 2 * word)} << (16 * word);
            EXPECT_EQ(layout->text(field.id, report), std::to_string(value));
        }
    }
}

// Each bit of the bytes that carry flags, alone in an otherwise empty report (the K500 byte 67 in
// both of its layouts): exactly the flags it stands for read "1", and every other flag "0".
TEST(StatusLayouts, EveryFlagReadsItsOwnBit)
{
    struct Bit {
        size_t offset;
        int bit;
        // A set, because one bit can drive several flags: with the marker, bit 0 of byte 67 gives
        // both locks.
        std::set<int> flags;
    };
    // Each id listed here is asked for in every report of its case and must answer "0" or "1". An
    // id for which the layout gives an empty text would fail, so a list may hold only flags that
    // its layout serves.
    const std::vector<int> k500Flags = {SIGNAL_LOCK, DATA_LOCK, LNB_FAULT, SPECTRAL_INVERSION_FLAG, PILOT_SYMBOL_FLAG,
                                        FRAME_LENGTH, LNB_POWER, POLARITY, BAND, HI_VOLTAGE_SWITCH,
                                        LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE,
                                        BAND_SWITCHING_TONE_FREQUENCY, DVB_SIGNAL_TYPE, IGMP_ENABLE, RSA_FLAG, CS_FLAG};
    // Shorter than the K500 list: DVB_SIGNAL_TYPE, the pilot, frame length and inversion flags and
    // the two key flags are not asked of this layout.
    const std::vector<int> k40PlusFlags = {SIGNAL_LOCK, DATA_LOCK, LNB_FAULT, LNB_POWER, POLARITY, BAND,
                                           HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE,
                                           BAND_SWITCHING_TONE_FREQUENCY, IGMP_ENABLE};
    // Both layouts agree on bits 0 to 6 of byte 64. Bit 7 is left out because it means
    // DVB_SIGNAL_TYPE on the K500 but LNB_FAULT on the K40-plus; each case adds its own.
    const std::vector<Bit> lnbByte = {{64, 0, {LNB_POWER}},
                                      {64, 1, {POLARITY}},
                                      {64, 2, {BAND}},
                                      {64, 3, {HI_VOLTAGE_SWITCH}},
                                      {64, 4, {LONG_LINE_COMPENSATION_SWITCH}},
                                      {64, 5, {POLARITY_SWITCHING_VOLTAGE}},
                                      {64, 6, {BAND_SWITCHING_TONE_FREQUENCY}}};
    // One layout variant with the bytes to try and what their bits mean. A bit that is tried but
    // not listed is expected to set no flag at all, so leaving out a meaning is itself a claim
    // that the test checks.
    struct BitCase {
        const Layout* layout;
        bool marker;  // the K500 marker word at 80 (0x5555)
        const std::vector<int>* flags;
        std::vector<size_t> bytes;  // every bit of these is tried
        std::vector<Bit> meanings;  // bits not listed stand for no flag
    };
    // Not const, since the meanings are completed below by index: 0 is the K500 without the
    // marker, 1 with it, 2 the K40-plus. Reordering the entries would attach the meanings to the
    // wrong layout. The marker case tries only byte 67.
    std::vector<BitCase> cases = {
        {&kK500, false, &k500Flags, {13, 15, 64, 67, 98}, lnbByte},
        {&kK500, true, &k500Flags, {67}, {}},
        {&kK40Plus, false, &k40PlusFlags, {64, 66, 100}, lnbByte},
    };
    // Bits 0 and 1 of byte 67 are missing on purpose: neither alone makes a lock without the
    // marker, so both must leave all flags at "0". Bytes 13 and 15 are the low halves of the key
    // words at 12 and 14.
    for (Bit b : std::vector<Bit>{{13, 0, {RSA_FLAG}},
                                  {15, 0, {CS_FLAG}},
                                  {64, 7, {DVB_SIGNAL_TYPE}},
                                  {67, 2, {PILOT_SYMBOL_FLAG}},
                                  {67, 3, {FRAME_LENGTH}},
                                  {67, 4, {SPECTRAL_INVERSION_FLAG}},
                                  {67, 5, {LNB_FAULT}},
                                  {98, 2, {IGMP_ENABLE}}})
        cases[0].meanings.push_back(b);
    // With the marker, bit 0 alone is enough for both locks, and bit 2 reads as LNB fault and
    // pilot at once. Bits 4 and 5, which mean inversion and fault without the marker, must now set
    // nothing.
    cases[1].meanings = {{67, 0, {SIGNAL_LOCK, DATA_LOCK}},
                         {67, 1, {SPECTRAL_INVERSION_FLAG}},
                         {67, 2, {LNB_FAULT, PILOT_SYMBOL_FLAG}},
                         {67, 3, {FRAME_LENGTH}}};
    // Here the two locks have separate bits in byte 66, so neither may switch the other on.
    for (Bit b : std::vector<Bit>{{64, 7, {LNB_FAULT}}, {66, 0, {SIGNAL_LOCK}}, {66, 4, {DATA_LOCK}}, {100, 2, {IGMP_ENABLE}}})
        cases[2].meanings.push_back(b);

    for (const BitCase& c : cases) {
        for (size_t offset : c.bytes) {
            for (int bit = 0; bit < 8; ++bit) {
                SCOPED_TRACE(std::string(c.layout->name) + (c.marker ? " with the marker" : "") + ", byte " +
                             std::to_string(offset) + " bit " + std::to_string(bit));
                std::vector<Poke> pokes = {B(offset, 1 << bit)};
                // The marker puts bits into bytes 80 and 81 as well, and these must not show up in
                // any flag either.
                if (c.marker) pokes.push_back(W(80, kMarker));
                const std::vector<uint8_t> report = Report(c.layout->length, pokes);
                // Stays empty unless a meaning matches both the byte and the bit.
                std::set<int> expected;
                for (const Bit& meaning : c.meanings)
                    if (meaning.offset == offset && meaning.bit == bit) expected = meaning.flags;
                std::set<int> set;
                for (int id : *c.flags) {
                    const std::string text = c.layout->text(id, report);
                    // Checked apart from the sets, because an empty or odd text would otherwise
                    // count silently as a flag that is not set.
                    EXPECT_TRUE(text == "0" || text == "1") << ReceiverParamName(id) << " " << text;
                    if (text == "1") set.insert(id);
                }
                // Comparing whole sets catches a flag that is missing as well as one that reads a
                // bit belonging to another.
                EXPECT_EQ(set, expected);
            }
        }
    }
    // The lock of the first layout takes both of its bits.
    EXPECT_EQ(kK500.text(SIGNAL_LOCK, Report(kK500.length, {kLockedOldLayout})), "1");
    EXPECT_EQ(kK500.text(DATA_LOCK, Report(kK500.length, {kLockedOldLayout})), "1");
}

// A report one byte short must give nothing, even for fields that lie wholly inside the bytes
// present.
TEST(StatusLayouts, ShortReportGivesNoTexts)
{
    // The fill is not zero, so a layout that skipped its length check would give a visible text:
    // the symbol rate word would read 0x1111 = 4369.
    const std::vector<uint8_t> report(K40PlusStatus::kReportLength - 1, 0x11);
    // Views the start of the same buffer, cut one byte below the K500 length. It owns nothing, so
    // the vector must outlive it.
    const std::span<const uint8_t> k500Short(report.data(), K500Status::kReportLength - 1);
    EXPECT_EQ(K500Status::FieldText(SYMBOL_RATE, k500Short, 0), "");
    EXPECT_EQ(K500Status::IdentityText(RECEIVER_MAC, k500Short), "");
    EXPECT_EQ(K40PlusStatus::FieldText(SYMBOL_RATE, report, 0, false), "");
    EXPECT_EQ(K40PlusStatus::IdentityText(RECEIVER_MAC, report), "");
}

}  // namespace
