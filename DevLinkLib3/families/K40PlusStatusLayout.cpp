/*
 * Turns the bytes of one status report into display text. FieldText and IdentityText first reject
 * a short report, then wrap it in ReportFields and pick a fixed offset by id; values that need
 * scaling or a firmware-dependent layout go through the helpers above them. Ids not handled in
 * FieldText fall to SharedFieldText, while IdentityText gives them the empty text. No state is
 * kept between calls.
 */
#include "families/K40PlusStatusLayout.h"

#include <cmath>

#include "core/ReceiverParam.h"
#include "core/ReportFields.h"

namespace K40PlusStatus {

namespace {

using namespace ReportText;

// Code-rate byte 65; the carrier-to-noise estimate exists only for code 2.
constexpr uint8_t kCodeRateWithNoiseEstimate = 2;
// The carrier offset word counts steps of this many Hz.
constexpr double kOffsetStepHz = 1.46484;

// Bit-error rate: a 24-bit mantissa at 68 over a power of ten at 71.
double BitErrorRate(const ReportFields& r) { return r.U24(68) / std::pow(10.0, r.U8(71)); }

std::string CarrierToNoise(const ReportFields& r)
{
    // Any other code rate gives the fixed text "100.0", whatever the error rate is.
    if (r.U8(65) != kCodeRateWithNoiseEstimate) return "100.0";
    const double ber = static_cast<float>(BitErrorRate(r));
    // This exit also keeps a zero error rate away from log10. In between, mantissa 100 with
    // exponent 6 is 1e-4 and gives 4 + 0.625 * 4 = 6.5.
    if (ber < 1e-8) return "50.0";
    if (ber > 0.01) return "0.0";
    return Fixed(4 - 0.625 * std::log10(ber));
}

std::string StrengthPercent(const ReportFields& r, bool jplusStrength)
{
    const uint8_t agc = r.U8(67);
    const bool signalLock = r.Bit(66, 0);
    const bool dataLock = r.Bit(66, 4);
    // A higher gain byte means a weaker signal: 80 gives 100, 200 gives 40, and 0 gives 140, which
    // is not capped on the plain scale. 255 counts as no signal only without signal lock; with
    // lock it gives 12.5.
    double percent = agc == 255 && !signalLock ? 0.0 : 140 - agc / 2.0;
    if (jplusStrength) {
        // The order matters: gain 100 gives 90, is stretched to 112.5 and then capped at 100. The
        // last step can only meet the 0.0 case, since every other gain gives at least 12.5; it
        // shows 12 when data lock is set without signal lock.
        if (percent > 30) percent *= 1.25;
        if (percent > 100) percent = 100;
        if (percent < 8 && dataLock) percent = 12;
    }
    return Fixed(percent);
}

// The carrier offset in whole Hz, truncated toward zero.
int OffsetHz(const ReportFields& r) { return static_cast<int>(r.S16(76) * kOffsetStepHz); }

std::string CarrierFrequency(const ReportFields& r)
{
    // The integer division drops the tenths of a MHz, so 9505 shows as 950. An offset word of 10
    // shows as "+14 Hz"; a negative one brings its own minus sign.
    return Decimal(r.U16(62) / 10) + " MHz (" + (r.S16(76) > 0 ? "+" : "") + Decimal(OffsetHz(r)) + " Hz)";
}

// Firmware after 0x47 sends the totals least significant word first; earlier firmware sends
// two big-endian 32-bit halves, the low half first.
uint64_t Total(const ReportFields& r, size_t at)
{
    // Arguments run from the most to the least significant word. Words 1, 2, 0, 0 in report order
    // make 131073 here and 65538 in the earlier layout.
    if (r.U8(33) > 0x47) return r.Total(at + 6, at + 4, at + 2, at);
    return r.Total(at + 4, at + 6, at, at + 2);
}

}  // namespace

std::string FieldText(int id, std::span<const uint8_t> report, int row, bool jplusStrength)
{
    if (report.size() < static_cast<size_t>(kReportLength)) return {};
    const ReportFields r(report);
    switch (id) {
    case DATA_SYNC_LOSS: return Decimal(r.U16(98));
    case CARRIER_FREQUENCY: return CarrierFrequency(r);
    case VITERBI_RATE: return Decimal(CodeRateValue(r.U8(65)));
    case SIGNAL_STRENGTH_AS_PERCENTAGE: return StrengthPercent(r, jplusStrength);
    case SIGNAL_LOCK: return Flag(r.Bit(66, 0));
    case DATA_LOCK: return Flag(r.Bit(66, 4));
    case LNB_FAULT: return Flag(r.Bit(64, 7));
    case VBER: return Scientific(BitErrorRate(r));
    case UNCORRECTABLES: return Decimal(r.U8(72));
    case CARRIER_TO_NOISE: return CarrierToNoise(r);
    case DEMODULATOR_GAIN:
    case AGCN: return Decimal(r.U8(73));
    case AGCA: return Decimal(r.U8(67));
    // Byte 80 is read three ways: 0x2b gives GNYQA 2, GFARA 11 and DIGITAL_GAIN 43.
    case GNYQA: return Decimal((r.U8(80) >> 4) & 0x3);
    case GFARA: return Decimal(r.U8(80) & 0x0f);
    case NEST: return Decimal(r.U8(74));
    case CLOCK_OFFSET: return Decimal(r.U8(75));
    case FREQUENCY_ERROR: return Decimal(OffsetHz(r));
    case ADC_MID: return Decimal(r.U8(78));
    case ADC_CLIP: return Decimal(r.U8(79));
    case DIGITAL_GAIN: return Decimal(r.U8(80));
    case AA_CLAMP: return Decimal(r.U8(81));
    case DVB_ACCEPTED: return Decimal(r.U16(94));
    case TOTAL_DVB_PACKETS_ACCEPTED: return Decimal(Total(r, 102));
    case TOTAL_UNCORRECTABLE_TS_PACKETS: return Decimal(Total(r, 126));
    case ETHERNET_TRANSMIT: return Decimal(r.U16(84));
    case ETHERNET_RECEIVE: return Decimal(r.U16(88));
    case ETHERNET_PACKET_DROPPED: return Decimal(r.U16(86));
    case ETHERNET_RECEIVE_ERROR: return Decimal(r.U16(90));
    case TOTAL_ETHERNET_PACKETS_OUT: return Decimal(Total(r, 118));
    case CAM_STATUS: return Decimal(r.U8(101));
    case DVB_SCRAMBLED: return Decimal(r.U16(92));
    case DVB_CLEAR: return Decimal(r.U16(96));
    case CA_PROGRAM_STATUS: return CaRowText(r, 394, row);
    case BROADCAST_STATUS_PORT: return Decimal(r.U16(134));
    case IGMP_ENABLE: return Flag(r.Bit(100, 2));
    case LO_FREQUENCY:
    case CARRIER_OVER_LO: return LoFieldText(id, r, 136);
    default: return SharedFieldText(id, r);
    }
}

std::string IdentityText(int id, std::span<const uint8_t> report)
{
    if (report.size() < static_cast<size_t>(kReportLength)) return {};
    const ReportFields r(report);
    switch (id) {
    case RF_FIRMWARE_VERSION: return Decimal(r.U16(58));
    case CAM_VERSION:
    // The version is the high byte and the revision the next four bits: 0x1234 gives version 18
    // and revision 3. The lowest four bits show only in RF_FIRMWARE_VERSION, here 4660.
    case FPGA_VERSION: return Decimal(r.U16(58) >> 8);
    case CAM_REVISION:
    case FPGA_REVISION: return Decimal((r.U16(58) >> 4) & 0x0f);
    case RECEIVER_MAC: return r.Mac(kMacOffset);
    case DSP_VERSION:
    case DSP_REVISION: return SharedFieldText(id, r);
    default: return {};
    }
}

}  // namespace K40PlusStatus
