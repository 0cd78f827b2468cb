/*
 * Turns fields of a K500 status report into text, looked up by parameter identifier. FieldText and
 * IdentityText demand a full report, then pass on to HeadFieldText and HeadIdentityText, which
 * need only the head and can be called directly with it. Signal fields first go through
 * Demodulator, which settles the layout of byte 67 so that the cases need not know it. A report
 * that is too short gives an empty text.
 */
#include "core/K500StatusLayout.h"

#include "core/ReceiverParam.h"
#include "core/ReportFields.h"

namespace K500Status {

namespace {

using namespace ReportText;

// Byte 67 has two layouts; the marker word at 80 selects the second (and the tenths scale of
// the carrier-to-noise word at 72).
constexpr uint16_t kFormatMarker = 0x5555;

// Demodulator fills this by position, so the order of the members must match its two return lines.
struct DemodulatorBits {
    bool lock, spectralInversion, lnbFault, pilot, frameLength;
};

DemodulatorBits Demodulator(const ReportFields& r)
{
    const uint8_t b = r.U8(67);
    // With the marker, 0x03 means lock plus spectral inversion; without it the same byte means
    // lock alone.
    if (r.U16(80) == kFormatMarker)
        return {(b & 0x01) != 0, (b & 0x02) != 0, (b & 0x04) != 0, (b & 0x04) != 0, (b & 0x08) != 0};
    // Lock takes both low bits here: 0x01 or 0x02 alone counts as unlocked.
    return {(b & 0x03) == 0x03, (b & 0x10) != 0, (b & 0x20) != 0, (b & 0x04) != 0, (b & 0x08) != 0};
}

// Maps the report's codes to the numbers used for the parameter. The result 4 is never produced,
// and an unlisted code gives 0.
int ViterbiRate(uint8_t code)
{
    switch (code) {
    case 13: return 1;
    case 18: return 2;
    case 21: return 3;
    case 24: return 5;
    case 25: return 6;
    case 26: return 7;
    default: return 0;
    }
}

// Codes 1 to 17 pass unchanged, 30 and 31 move down by one, and the rest, including 18 to 29, give
// 0.
int Modcod(uint8_t code)
{
    if (code >= 1 && code <= 17) return code;
    if (code == 30) return 29;
    if (code == 31) return 30;
    return 0;
}

// Linear between -75 (0 percent) and -25 (100 percent), clamped outside: a level of -40 gives 2 *
// -40 + 150 = 70. Without lock the level is ignored.
std::string StrengthPercent(const DemodulatorBits& d, int level)
{
    if (!d.lock) return "0.0";
    double percent = 100;
    if (level <= -75)
        percent = 0;
    else if (level <= -25)
        percent = 2.0 * level + 150;
    return Fixed(percent);
}

}  // namespace

std::string HeadFieldText(int id, std::span<const uint8_t> report)
{
    if (report.size() < static_cast<size_t>(kHeadLength)) return {};
    const ReportFields r(report);
    const DemodulatorBits d = Demodulator(r);
    switch (id) {
    case DATA_SYNC_LOSS: return Decimal(r.U16(96));
    case CARRIER_FREQUENCY: return CarrierFrequencyKHz(r.U16(62), r.S16(68));
    case DVB_SIGNAL_TYPE: return Flag(r.Bit(64, 7));
    case VITERBI_RATE: return Decimal(ViterbiRate(r.U8(66)));
    case MODCOD: return Decimal(Modcod(r.U8(66)));
    // Without lock the result is -100 whatever the word holds. A locked reading of 5 or more
    // becomes 100, while 4 and below are shown as they are.
    case SIGNAL_STRENGTH_AS_DBM: return Decimal(!d.lock ? -100 : r.S16(70) >= 5 ? 100 : r.S16(70));
    case SIGNAL_STRENGTH_AS_PERCENTAGE: return StrengthPercent(d, r.S16(70));
    case SIGNAL_LOCK:
    case DATA_LOCK: return Flag(d.lock);
    case LNB_FAULT: return Flag(d.lnbFault);
    // VBER and PER share the word at 74 and differ only in scale: 250 gives 0.000025 here and
    // 0.00025 for PER.
    case VBER: return Scientific(r.U16(74) / 10000000.0);
    case PER: return Scientific(r.U16(74) / 1000000.0);
    case UNCORRECTABLES: return Decimal(r.U16(8));
    // A word of 120 reads as 12 with the marker and as 1.2 without it.
    case CARRIER_TO_NOISE: return Fixed(r.S16(72) / (r.U16(80) == kFormatMarker ? 10.0 : 100.0));
    case FREQUENCY_OFFSET: return Decimal(r.S16(68));
    case SPECTRAL_INVERSION_FLAG: return Flag(d.spectralInversion);
    case PILOT_SYMBOL_FLAG: return Flag(d.pilot);
    case FRAME_LENGTH: return Flag(d.frameLength);
    case DVB_ACCEPTED: return Decimal(r.U16(92));
    case TOTAL_DVB_PACKETS_ACCEPTED: return Decimal(r.Total(106, 104, 102, 100));
    case TOTAL_UNCORRECTABLE_TS_PACKETS: return Decimal(r.Total(130, 128, 126, 124));
    case ETHERNET_TRANSMIT: return Decimal(r.U16(82));
    case ETHERNET_RECEIVE: return Decimal(r.U16(86));
    case ETHERNET_PACKET_DROPPED: return Decimal(r.U16(84));
    case ETHERNET_RECEIVE_ERROR: return Decimal(r.U16(88));
    case TOTAL_ETHERNET_PACKETS_OUT: return Decimal(r.Total(122, 120, 118, 116));
    case CAM_STATUS: return Decimal(r.U8(99));
    case DVB_SCRAMBLED: return Decimal(r.U16(90));
    case DVB_CLEAR: return Decimal(r.U16(94));
    case BROADCAST_STATUS_PORT: return Decimal(r.U16(132));
    case IGMP_ENABLE: return Flag(r.Bit(98, 2));
    case LO_FREQUENCY:
    case CARRIER_OVER_LO: return LoFieldText(id, r, 134);
    // The same bit as DVB_SIGNAL_TYPE, but expressed as "2" or "1" instead of a flag.
    case DVB_SIGNAL_TYPE_CONTROL: return r.Bit(64, 7) ? "2" : "1";
    default: return SharedFieldText(id, r);
    }
}

// The row matters only for CA_PROGRAM_STATUS.
std::string FieldText(int id, std::span<const uint8_t> report, int row)
{
    if (report.size() < static_cast<size_t>(kReportLength)) return {};
    const ReportFields r(report);
    switch (id) {
    case CA_PROGRAM_STATUS: return CaRowText(r, 392, row);
    case RSA_FLAG: return Flag(r.Bit(13, 0));
    case CS_FLAG: return Flag(r.Bit(15, 0));
    default: return HeadFieldText(id, report);
    }
}

std::string HeadIdentityText(int id, std::span<const uint8_t> report)
{
    if (report.size() < static_cast<size_t>(kHeadLength)) return {};
    const ReportFields r(report);
    switch (id) {
    case CAM_VERSION: return Decimal(r.U8(58));
    // Only the upper four bits hold the revision: 0x35 gives 3.
    case CAM_REVISION: return Decimal(r.U8(59) >> 4);
    case FPGA_VERSION: return Decimal(r.U8(4));
    case FPGA_REVISION: return Decimal(r.U8(5));
    case RECEIVER_MAC: return r.Mac(kMacOffset);
    case DSP_VERSION:
    case DSP_REVISION: return SharedFieldText(id, r);
    default: return {};
    }
}

std::string IdentityText(int id, std::span<const uint8_t> report)
{
    // Stricter than the call below, so a report cut off after its head gives no identity here.
    if (report.size() < static_cast<size_t>(kReportLength)) return {};
    return HeadIdentityText(id, report);
}

}  // namespace K500Status
