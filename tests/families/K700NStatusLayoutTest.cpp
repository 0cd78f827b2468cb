// The texts of the 130-byte K700N status report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ReceiverParam.h"
#include "families/K700NStatusLayout.h"
#include "tests/families/ReportPokes.h"

namespace {

using familytest::B;
using familytest::Poke;
using familytest::Report;
using familytest::W;

using Case = familytest::FieldCase;

// Any set bit in the word at 54 counts as lock: the cases below also use 0x0100 and 0x8000.
const Poke kLocked = W(54, 1);

// Several fields depend on more than their own word. The LO at 34 is signed: its size is
// LO_FREQUENCY and its sign CARRIER_OVER_LO, so -9750 reads as "9750" and "0", while zero counts
// as over. The level at 78 reads -100 without lock, whatever the word holds. With lock, 4 and -40
// pass through, but 5 and 7 become "100".
TEST(K700NStatusLayout, FieldTexts)
{
    // Error counts are signed 32-bit millionths with the high word first: 1 at 82 is 65536, or
    // 6.55e-02. The 64-bit totals run the other way, lowest word first, so 1 at 112 is 2^48.
    // L-band tenths are cut, not rounded: 12345 gives "1234". Code rates 0, 2, 4 and 6 become the
    // value plus one, while 3 and 5 give 0, as does MODCOD 29. The gold code takes two bits of
    // byte 41, so 0x05 there counts as 1 and 0x01 at 43 makes 65537.
    const Case cases[] = {
        {"LO below the carrier", {W(34, -9750)}, LO_FREQUENCY, "9750"},
        {"LO below the carrier flag", {W(34, -9750)}, CARRIER_OVER_LO, "0"},
        {"LO above", {W(34, 10600)}, LO_FREQUENCY, "10600"},
        {"LO above flag", {W(34, 10600)}, CARRIER_OVER_LO, "1"},
        {"LO zero flag", {}, CARRIER_OVER_LO, "1"},
        {"unlocked level", {W(78, -40)}, SIGNAL_STRENGTH_AS_DBM, "-100"},
        {"locked level 7", {kLocked, W(78, 7)}, SIGNAL_STRENGTH_AS_DBM, "100"},
        {"locked level 5", {kLocked, W(78, 5)}, SIGNAL_STRENGTH_AS_DBM, "100"},
        {"locked level 4", {kLocked, W(78, 4)}, SIGNAL_STRENGTH_AS_DBM, "4"},
        {"locked level -40", {W(54, 0x8000), W(78, -40)}, SIGNAL_STRENGTH_AS_DBM, "-40"},
        {"signal lock", {W(54, 0x0100)}, SIGNAL_LOCK, "1"},
        {"data lock agrees", {W(54, 0x0100)}, DATA_LOCK, "1"},
        {"no lock", {}, DATA_LOCK, "0"},
        {"L-band whole MHz", {W(30, 12345)}, LBAND_FREQUENCY, "1234"},
        {"offset zero", {W(30, 12345)}, CARRIER_FREQUENCY, "1234 MHz (0 kHz)"},
        {"offset 5", {W(30, 12345), W(56, 5)}, CARRIER_FREQUENCY, "1234 MHz (+5 kHz)"},
        {"offset -5", {W(30, 12345), W(56, -5)}, CARRIER_FREQUENCY, "1234 MHz (-5 kHz)"},
        {"offset in Hz", {W(56, 5)}, FREQUENCY_OFFSET, "5000"},
        {"negative offset in Hz", {W(56, -5)}, FREQUENCY_OFFSET, "-5000"},
        {"zero offset in Hz", {}, FREQUENCY_OFFSET, "0"},
        {"code rate 0", {}, VITERBI_RATE, "1"},
        {"code rate 2", {W(64, 2)}, VITERBI_RATE, "3"},
        {"code rate 3", {W(64, 3)}, VITERBI_RATE, "0"},
        {"code rate 4", {W(64, 4)}, VITERBI_RATE, "5"},
        {"code rate 5", {W(64, 5)}, VITERBI_RATE, "0"},
        {"code rate 6", {W(64, 6)}, VITERBI_RATE, "7"},
        {"MODCOD 28", {W(66, 28)}, MODCOD, "28"},
        {"MODCOD 29", {W(66, 29)}, MODCOD, "0"},
        {"MODCOD 0", {}, MODCOD, "0"},
        {"error count 123", {W(84, 123)}, VBER, "1.23e-04"},
        {"error count 123 PER", {W(84, 123)}, PER, "1.23e-04"},
        {"error count high word", {W(82, 1)}, PER, "6.55e-02"},
        {"error count negative", {W(82, 0xffff), W(84, 0xffff)}, VBER, "-1.00e-06"},
        {"total least significant word first", {W(106, 1)}, TOTAL_DVB_PACKETS_ACCEPTED, "1"},
        {"total top word", {W(112, 1)}, TOTAL_DVB_PACKETS_ACCEPTED, "281474976710656"},
        {"Ethernet total", {W(114, 2), W(116, 1)}, TOTAL_ETHERNET_PACKETS_OUT, "65538"},
        {"uncorrectable total", {W(128, 0xffff), W(122, 0xffff)}, TOTAL_UNCORRECTABLE_TS_PACKETS,
         "18446462598732906495"},
        {"gold code 18 bits", {B(41, 0xff), B(42, 0xff), B(43, 0xff)}, GOLD_CODE, "262143"},
        {"gold code ignores byte 40", {B(40, 0xff), B(41, 0x05), B(43, 0x01)}, GOLD_CODE, "65537"},
        {"signal type search bit 1", {B(39, 0x02)}, DVB_SIGNAL_TYPE_CONTROL, "1"},
        {"signal type search bit 2", {B(39, 0x04)}, DVB_SIGNAL_TYPE_CONTROL, "2"},
        {"signal type search both", {B(39, 0x06)}, DVB_SIGNAL_TYPE_CONTROL, "0"},
        {"automatic symbol rate", {B(39, 0x09)}, AUTO_SYMBOL_RATE, "1"},
        {"input stream selection", {B(39, 0x08)}, ISI_ENABLE, "1"},
        {"input stream selection off", {B(39, 0x07)}, ISI_ENABLE, "0"},
        {"input stream low 8 bits", {W(44, 0x1234)}, INPUT_STREAM_IDENTIFIER, "52"},
        {"input stream mask low 8 bits", {W(46, 0x01ff)}, INPUT_STREAM_IDENTIFIER_MASK, "255"},
        {"target MODCOD", {W(48, 17)}, TARGET_MODCOD, "17"},
        {"LNB power bit 0", {B(38, 0x45)}, LNB_POWER, "1"},
        {"polarity bit 1", {B(38, 0x45)}, POLARITY, "0"},
        {"band bit 2", {B(38, 0x45)}, BAND, "1"},
        {"tone bit 6", {B(38, 0x45)}, BAND_SWITCHING_TONE_FREQUENCY, "1"},
        {"switching voltage bit 5", {B(38, 0x20)}, POLARITY_SWITCHING_VOLTAGE, "1"},
        {"LNB fault top bit", {W(52, 0x8000)}, LNB_FAULT, "1"},
        {"LNB state without fault", {W(52, 0x7fff)}, LNB_FAULT, "0"},
        {"C/N tenths", {W(80, -55)}, CARRIER_TO_NOISE, "-5.500000"},
        {"pilots", {W(70, 0x0100)}, PILOT_SYMBOL_FLAG, "1"},
        {"frame length", {W(72, 2)}, FRAME_LENGTH, "1"},
        {"spectrum inverted", {W(76, 1)}, SPECTRAL_INVERSION_FLAG, "1"},
        {"signal type", {W(62, 1)}, DVB_SIGNAL_TYPE, "1"},
        {"locked symbol rate", {W(58, 27499)}, LOCKED_SYMBOL_RATE, "27499"},
        {"counters",
         {W(86, 1), W(88, 2), W(90, 3), W(92, 4), W(94, 5), W(96, 6), W(98, 7), W(100, 8), W(102, 9)},
         ETHERNET_PACKET_DROPPED, "2"},
        {"Ethernet received", {W(90, 3)}, ETHERNET_RECEIVE, "3"},
        {"receive errors", {W(92, 4)}, ETHERNET_RECEIVE_ERROR, "4"},
        {"accepted", {W(94, 5)}, DVB_ACCEPTED, "5"},
        {"sync losses", {W(96, 6)}, DATA_SYNC_LOSS, "6"},
        {"uncorrectables", {W(98, 7)}, UNCORRECTABLES, "7"},
        {"clear and scrambled", {W(100, 8), W(102, 9)}, DVB_SCRAMBLED, "9"},
        {"IGMP bit 2", {B(104, 0x04)}, IGMP_ENABLE, "1"},
        {"IGMP bit 1 only", {B(104, 0x02)}, IGMP_ENABLE, "0"},
        {"CAM state", {B(105, 3)}, CAM_STATUS, "3"},
        {"subnet mask", {B(14, 255), B(15, 255), B(16, 240)}, SUBNET_MASK, "255.255.240.0"},
        {"gateway", {B(18, 10), B(21, 1)}, DEFAULT_GATEWAY_IP, "10.0.0.1"},
        {"unicast address", {B(22, 127), B(25, 9)}, UNICAST_STATUS_IP, "127.0.0.9"},
        {"unicast port", {W(26, 6516)}, UNICAST_STATUS_PORT, "6516"},
        {"broadcast port", {W(28, 65000)}, BROADCAST_STATUS_PORT, "65000"},
        {"symbol rate", {W(36, 30000)}, SYMBOL_RATE, "30000"},
        {"firmware nibbles", {B(33, 0x2a)}, DSP_REVISION, "10"},
        {"firmware version", {B(33, 0x2a)}, DSP_VERSION, "2"},
        {"PID count comes from the table", {}, PID_COUNT, ""},
        {"time stamp is not in the report", {}, STATUS_TIMESTAMP, ""},
        {"MAC is identity only", {B(4, 2)}, RECEIVER_MAC, ""},
        {"FPGA is identity only", {B(2, 2)}, FPGA_VERSION, ""},
        {"CAM version is identity only", {B(0, 2)}, CAM_VERSION, ""},
        {"no percentage in this layout", {kLocked}, SIGNAL_STRENGTH_AS_PERCENTAGE, ""},
        {"address comes from the sender", {}, RECEIVER_IP, ""},
    };
    // The "counters" case fills neighbouring words with different numbers, so reading the wrong
    // offset gives a wrong text instead of another match. The cases near the end expect an empty
    // text for ids that FieldText does not supply, even where the report has bytes for them, such
    // as the MAC.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh report of full length carrying only its own pokes, so nothing
        // carries over from the case before.
        const std::vector<uint8_t> report = Report(K700NStatus::kReportLength, c.pokes);
        EXPECT_EQ(K700NStatus::FieldText(c.id, report), c.expected);
    }
}

TEST(K700NStatusLayout, IdentityTexts)
{
    // Byte 1 is 0x5f to show that the CAM revision is the high nibble, 5, and that the low one is
    // ignored. Byte 33 is split in two: 0x29 is version 2, revision 9. The MAC bytes include 0x0c
    // and 0xab to pin down the leading zero and the lower-case digits.
    const std::vector<uint8_t> report =
        Report(K700NStatus::kReportLength, {B(0, 4), B(1, 0x5f), B(2, 1), B(3, 9), B(4, 0x02), B(5, 0x51), B(6, 0x73),
                                            B(7, 0xab), B(8, 0x0c), B(9, 0xff), B(33, 0x29), W(34, -1)});
    // The identity lookup and FieldText answer for different ids. LO_FREQUENCY is empty here
    // although the word at 34 is set, just as FieldText gives nothing for RECEIVER_MAC.
    const std::pair<int, const char*> cases[] = {
        {CAM_VERSION, "4"},   {CAM_REVISION, "5"},  {FPGA_VERSION, "1"},  {FPGA_REVISION, "9"},
        {DSP_VERSION, "2"},   {DSP_REVISION, "9"},  {RECEIVER_MAC, "02-51-73-ab-0c-ff"},
        {RF_FIRMWARE_VERSION, ""}, {LO_FREQUENCY, ""},
    };
    for (const auto& [id, text] : cases) EXPECT_EQ(K700NStatus::IdentityText(id, report), text) << id;

    // A view one byte short, 129 of 130. The MAC at 4-9 and the symbol rate at 36 lie well inside
    // it, yet both lookups must return an empty text: the whole length is required before any
    // field is read.
    const std::span<const uint8_t> shortReport(report.data(), report.size() - 1);
    EXPECT_EQ(K700NStatus::IdentityText(RECEIVER_MAC, shortReport), "");
    EXPECT_EQ(K700NStatus::FieldText(SYMBOL_RATE, shortReport), "");
}

}  // namespace
