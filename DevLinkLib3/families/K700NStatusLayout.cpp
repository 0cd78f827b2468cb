/*
 * Turns a raw status report into the text of one field per call, keeping no state between calls.
 * FieldText serves the status ids and IdentityText the version and MAC ids; the latter hands the
 * two DSP ids back to FieldText, so both give the same text. Each checks the report length before
 * it reads, since the fixed offsets reach as far as byte 129.
 */
#include "families/K700NStatusLayout.h"

#include "core/ReceiverParam.h"
#include "core/ReportFields.h"

namespace K700NStatus {

namespace {

using namespace ReportText;

// Byte 38 carries the LNB control bits, bit 0 LNB power to bit 6 the band switching tone.
int LnbBit(int id)
{
    // The result is a bit number, with -1 for an id that is no LNB switch. FieldText asks here
    // before its own switch, which is why these ids have no case there.
    switch (id) {
    case LNB_POWER: return 0;
    case POLARITY: return 1;
    case BAND: return 2;
    case HI_VOLTAGE_SWITCH: return 3;
    case LONG_LINE_COMPENSATION_SWITCH: return 4;
    case POLARITY_SWITCHING_VOLTAGE: return 5;
    case BAND_SWITCHING_TONE_FREQUENCY: return 6;
    default: return -1;
    }
}

// Bits 1-2 of byte 39: the signal type search, 1 DVB-S, 2 DVB-S2, anything else automatic (0).
std::string SignalTypeControl(const ReportFields& r)
{
    // Byte 39 = 0x05 gives (5 >> 1) & 3 = 2, DVB-S2. With both search bits set the result is 3,
    // which is shown as 0, the same number the RF writer takes for automatic.
    const int search = (r.U8(39) >> 1) & 3;
    return Decimal(search == 1 || search == 2 ? search : 0);
}

// 18 bits: the low two bits of byte 41, then bytes 42 and 43.
uint32_t GoldCode(const ReportFields& r) { return (r.U24(41) & 0x3FFFFu); }

std::string SignalLevel(const ReportFields& r)
{
    // Word 54 is also the lock flag: without a lock the measured level is ignored and the fixed
    // text -100 stands in for it.
    if (r.U16(54) == 0) return "-100";
    const int level = r.S16(78);
    // Levels of 5 and above are shown as 100, lower ones unchanged: 4 stays 4, 5 becomes 100, -47
    // stays -47.
    return Decimal(level >= 5 ? 100 : level);
}

// The error count: high word at 82, low word at 84, a signed 32-bit number, per million.
std::string ErrorRate(const ReportFields& r)
{
    // The words are joined as unsigned, so the shift cannot overflow, and only then read as
    // signed: 0x0001 and 0x86A0 make 100000, which the division turns into 0.1.
    const auto count = static_cast<int32_t>(uint32_t{r.U16(82)} << 16 | r.U16(84));
    return Scientific(count / 1000000.0);
}

}  // namespace

std::string FieldText(int id, std::span<const uint8_t> report)
{
    // A short report ends here, before any offset is read.
    if (report.size() < static_cast<size_t>(kReportLength)) return {};
    const ReportFields r(report);
    if (const int bit = LnbBit(id); bit >= 0) return Flag(r.Bit(38, bit));
    switch (id) {
    // Version and revision share byte 33, high half first: 0x2A reads as version 2, revision 10.
    case DSP_VERSION: return Decimal(r.U8(33) >> 4);
    case DSP_REVISION: return Decimal(r.U8(33) & 0x0f);
    case SUBNET_MASK: return r.Address(14);
    case DEFAULT_GATEWAY_IP: return r.Address(18);
    case UNICAST_STATUS_IP: return r.Address(22);
    case UNICAST_STATUS_PORT: return Decimal(r.U16(26));
    case BROADCAST_STATUS_PORT: return Decimal(r.U16(28));
    // The word holds tenths of MHz and the integer division drops the last digit: 14257 is shown
    // as 1425.
    case LBAND_FREQUENCY: return Decimal(r.U16(30) / 10);
    case LO_FREQUENCY:
    case CARRIER_OVER_LO: return LoFieldText(id, r, 34);
    case SYMBOL_RATE: return Decimal(r.U16(36));
    case AUTO_SYMBOL_RATE: return Flag(r.Bit(39, 0));
    case DVB_SIGNAL_TYPE_CONTROL: return SignalTypeControl(r);
    case ISI_ENABLE: return Flag(r.Bit(39, 3));
    case GOLD_CODE: return Decimal(GoldCode(r));
    // Only the low byte of the word is shown, so 0x0105 gives 5; the mask below is cut the same
    // way.
    case INPUT_STREAM_IDENTIFIER: return Decimal(r.U16(44) & 0xffu);
    case INPUT_STREAM_IDENTIFIER_MASK: return Decimal(r.U16(46) & 0xffu);
    case TARGET_MODCOD: return Decimal(r.U16(48));
    case LNB_FAULT: return Flag((r.U16(52) & 0x8000) != 0);
    // Both locks are read from the same word, so these two ids cannot differ.
    case SIGNAL_LOCK:
    case DATA_LOCK: return Flag(r.U16(54) != 0);
    case FREQUENCY_OFFSET: return Decimal(r.S16(56) * 1000);
    case CARRIER_FREQUENCY: return CarrierFrequencyKHz(r.U16(30), r.S16(56));
    case LOCKED_SYMBOL_RATE: return Decimal(r.U16(58));
    case DVB_SIGNAL_TYPE: return Decimal(r.U16(62));
    case VITERBI_RATE: return Decimal(CodeRateValue(r.U16(64)));
    // Only 1 to 28 pass; 0, 29 and anything higher are shown as 0.
    case MODCOD: return Decimal(r.U16(66) >= 1 && r.U16(66) <= 28 ? r.U16(66) : 0);
    case PILOT_SYMBOL_FLAG: return Flag(r.U16(70) != 0);
    case FRAME_LENGTH: return Flag(r.U16(72) != 0);
    case SPECTRAL_INVERSION_FLAG: return Flag(r.U16(76) != 0);
    case SIGNAL_STRENGTH_AS_DBM: return SignalLevel(r);
    case CARRIER_TO_NOISE: return Fixed(r.S16(80) / 10.0);
    case VBER:
    // Both ids show the one error count of the report.
    case PER: return ErrorRate(r);
    case ETHERNET_TRANSMIT: return Decimal(r.U16(86));
    case ETHERNET_PACKET_DROPPED: return Decimal(r.U16(88));
    case ETHERNET_RECEIVE: return Decimal(r.U16(90));
    case ETHERNET_RECEIVE_ERROR: return Decimal(r.U16(92));
    case DVB_ACCEPTED: return Decimal(r.U16(94));
    case DATA_SYNC_LOSS: return Decimal(r.U16(96));
    case UNCORRECTABLES: return Decimal(r.U16(98));
    case DVB_CLEAR: return Decimal(r.U16(100));
    case DVB_SCRAMBLED: return Decimal(r.U16(102));
    case IGMP_ENABLE: return Flag(r.Bit(104, 2));
    case CAM_STATUS: return Decimal(r.U8(105));
    case TOTAL_DVB_PACKETS_ACCEPTED: return Decimal(r.Total(112, 110, 108, 106));
    case TOTAL_ETHERNET_PACKETS_OUT: return Decimal(r.Total(120, 118, 116, 114));
    case TOTAL_UNCORRECTABLE_TS_PACKETS: return Decimal(r.Total(128, 126, 124, 122));
    default: return {};
    }
}

std::string IdentityText(int id, std::span<const uint8_t> report)
{
    if (report.size() < static_cast<size_t>(kReportLength)) return {};
    const ReportFields r(report);
    switch (id) {
    case CAM_VERSION: return Decimal(r.U8(0));
    // Only the high half of byte 1 counts: 0x30 gives 3.
    case CAM_REVISION: return Decimal(r.U8(1) >> 4);
    case FPGA_VERSION: return Decimal(r.U8(2));
    case FPGA_REVISION: return Decimal(r.U8(3));
    case RECEIVER_MAC: return r.Mac(kMacOffset);
    case DSP_VERSION:
    case DSP_REVISION: return FieldText(id, report);
    default: return {};
    }
}

}  // namespace K700NStatus
