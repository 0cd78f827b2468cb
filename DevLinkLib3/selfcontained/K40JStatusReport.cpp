/*
 * Turns the raw bytes of a status datagram into display text, one value per call. FieldText asks
 * StatusField for the byte range of an id, checks that the report holds that range, and then
 * decodes it. IdentityText does its own range checks because it also serves ids that the status
 * layout leaves out. The formulas for error rate, carrier to noise and signal percentage take
 * plain numbers, so they work without a report. Nothing is kept between calls.
 */
#include "selfcontained/K40JStatusReport.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/ReceiverParam.h"
#include "core/ReportFields.h"
#include "core/Timestamp.h"

namespace K40JStatusReport {
namespace {

using ReportText::Decimal;
using ReportText::Flag;

// Offsets of the fields past the identity.
constexpr size_t kLockBits = 69;
// One signed 16-bit word serves two ids: its magnitude is LO_FREQUENCY and its sign decides
// CARRIER_OVER_LO.
constexpr size_t kLoOffset = 178;

// The AGC curve of the signal percentage: AGC points falling, percent rising.
constexpr std::array<int, 7> kAgcPoints = {250, 220, 140, 120, 105, 80, 65};
// Paired with kAgcPoints by index. Neighbouring AGC points must differ, since the slope divides by
// their distance.
constexpr std::array<int, 7> kAgcPercent = {4, 35, 40, 60, 75, 95, 100};

// The byte range that must be present in the report before a value is decoded.
struct Field {
    size_t offset;
    size_t size;
};

// Where each value of the status layout lies (identity-only fields excluded).
bool StatusField(int id, Field& field)
{
    // A value computed from several fields gets a range spanning all of them, because FieldText
    // makes just this one check before its reads. An id missing here yields the empty text.
    switch (id) {
    case DSP_VERSION:
    case DSP_REVISION: field = {33, 1}; return true;
    case SUBNET_MASK: field = {44, 4}; return true;
    case DEFAULT_GATEWAY_IP: field = {48, 4}; return true;
    case UNICAST_STATUS_IP: field = {52, 4}; return true;
    case UNICAST_STATUS_PORT: field = {56, 2}; return true;
    case SYMBOL_RATE: field = {62, 2}; return true;
    case LBAND_FREQUENCY: field = {64, 2}; return true;
    case LNB_POWER:
    case POLARITY:
    case BAND:
    case HI_VOLTAGE_SWITCH:
    case LONG_LINE_COMPENSATION_SWITCH: field = {66, 1}; return true;
    case VITERBI_RATE: field = {67, 1}; return true;
    case AGCA: field = {68, 1}; return true;
    case SIGNAL_LOCK:
    case DATA_LOCK:
    case LNB_FAULT: field = {kLockBits, 1}; return true;
    case VBER: field = {70, 4}; return true;
    case CARRIER_TO_NOISE: field = {67, 7}; return true;       // code rate, mantissa, exponent
    // Eight bytes from 68 reach byte 75, so the AGC (68), the lock bits (69) and the gain step
    // (75) are all covered.
    case SIGNAL_STRENGTH_AS_PERCENTAGE: field = {68, 8}; return true;  // AGC, locks .. gain step
    case UNCORRECTABLES: field = {74, 1}; return true;
    case DEMODULATOR_GAIN:
    case AGCN: field = {75, 1}; return true;
    case ETHERNET_TRANSMIT: field = {86, 2}; return true;
    case ETHERNET_PACKET_DROPPED: field = {88, 2}; return true;
    case ETHERNET_RECEIVE: field = {90, 2}; return true;
    case ETHERNET_RECEIVE_ERROR: field = {92, 2}; return true;
    case ETHERNET_TRANSMIT_ERROR: field = {94, 2}; return true;
    case DVB_ACCEPTED: field = {96, 2}; return true;
    case FRONT_END_LOCK_LOSS: field = {98, 2}; return true;
    case DATA_SYNC_LOSS: field = {100, 2}; return true;
    case IGMP_ENABLE: field = {103, 1}; return true;
    case TOTAL_DVB_PACKETS_ACCEPTED: field = {144, 8}; return true;
    case TOTAL_DVB_PACKETS_RX_IN_ERROR: field = {152, 8}; return true;
    case TOTAL_ETHERNET_PACKETS_OUT: field = {160, 8}; return true;
    case TOTAL_UNCORRECTABLE_TS_PACKETS: field = {168, 8}; return true;
    case BROADCAST_STATUS_PORT: field = {176, 2}; return true;
    case LO_FREQUENCY:
    case CARRIER_OVER_LO: field = {kLoOffset, 2}; return true;
    default: return false;
    }
}

// Passes the offsets of the four 16-bit words; for offset 144 these are 144, 146, 148 and 150.
uint64_t Total(const ReportFields& r, size_t offset) { return r.Total(offset, offset + 2, offset + 4, offset + 6); }

}  // namespace

std::string IdentityText(int id, std::span<const uint8_t> report)
{
    const ReportFields r(report);
    switch (id) {
    // Byte 33 packs two numbers: 0x21 gives version 2 from the high four bits and revision 1 from
    // the low four.
    case DSP_VERSION: return r.Holds(33, 1) ? Decimal(r.U8(33) >> 4) : std::string();
    case DSP_REVISION: return r.Holds(33, 1) ? Decimal(r.U8(33) & 0x0f) : std::string();
    case RF_FIRMWARE_VERSION: return r.Holds(60, 2) ? Decimal(unsigned{r.U16(60)}) : std::string();
    case RECEIVER_MAC: return r.Holds(kMacOffset, 6) ? r.Mac(kMacOffset) : std::string();
    default: return {};
    }
}

std::string FieldText(int id, std::span<const uint8_t> report)
{
    // Answered before any range check, so even an empty report gets a timestamp.
    if (id == STATUS_TIMESTAMP) return FormatTimestamp();
    Field field{};
    const ReportFields r(report);
    // The reads below rely on this check. StatusField must run first, as it fills in the offset
    // and size that Holds is given.
    if (!StatusField(id, field) || !r.Holds(field.offset, field.size)) return {};
    switch (id) {
    case DSP_VERSION: return Decimal(r.U8(33) >> 4);
    case DSP_REVISION: return Decimal(r.U8(33) & 0x0f);
    case SUBNET_MASK:
    case DEFAULT_GATEWAY_IP:
    case UNICAST_STATUS_IP: return r.Address(field.offset);
    // Integer division drops the last decimal digit of the raw word: 14509 gives 1450.
    case LBAND_FREQUENCY: return Decimal(r.U16(64) / 10);
    case LNB_POWER: return Flag(r.Bit(66, 0));
    case POLARITY: return Flag(r.Bit(66, 1));
    case BAND: return Flag(r.Bit(66, 2));
    case HI_VOLTAGE_SWITCH: return Flag(r.Bit(66, 3));
    case LONG_LINE_COMPENSATION_SWITCH: return Flag(r.Bit(66, 4));
    case VITERBI_RATE: return Decimal(CodeRateValue(r.U8(67)));
    case SIGNAL_LOCK: return Flag(r.Bit(kLockBits, 0));
    case DATA_LOCK: return Flag(r.Bit(kLockBits, 1));
    case LNB_FAULT: return Flag(r.Bit(kLockBits, 2));
    case VBER: return ReportText::Scientific(ErrorRate(r.U24(70), r.U8(73)));
    case CARRIER_TO_NOISE: return CarrierToNoiseText(r.U8(67), ErrorRate(r.U24(70), r.U8(73)));
    case SIGNAL_STRENGTH_AS_PERCENTAGE:
        return ReportText::Fixed(SignalPercentage(r.U8(68), r.Bit(kLockBits, 1), r.U8(75)));
    case IGMP_ENABLE: return Flag(r.Bit(103, 2));
    case TOTAL_DVB_PACKETS_ACCEPTED:
    case TOTAL_DVB_PACKETS_RX_IN_ERROR:
    case TOTAL_ETHERNET_PACKETS_OUT:
    case TOTAL_UNCORRECTABLE_TS_PACKETS: return Decimal(Total(r, field.offset));
    case LO_FREQUENCY: {
        // Widened to int so that negating the lowest 16-bit value, -32768, gives 32768.
        const int lo = r.S16(kLoOffset);
        return Decimal(lo < 0 ? -lo : lo);
    }
    // Zero counts as carrier over LO.
    case CARRIER_OVER_LO: return Flag(r.S16(kLoOffset) >= 0);
    default:
        // The plain counters and numbers: one or two bytes, unsigned.
        return Decimal(static_cast<unsigned>(field.size == 1 ? r.U8(field.offset) : r.U16(field.offset)));
    }
}

// The power is computed in floating point, so a large exponent cannot overflow an integer.
// Mantissa 25 with exponent 6 gives 0.000025.
double ErrorRate(uint32_t mantissa, uint8_t exponent) { return mantissa / std::pow(10.0, exponent); }

std::string CarrierToNoiseText(uint8_t codeRate, double errorRate)
{
    constexpr uint8_t kThreeQuarters = 2;
    // Any other code rate gets this fixed text, whatever the error rate.
    if (codeRate != kThreeQuarters) return "100.0";
    const float rate = static_cast<float>(errorRate);
    // Also keeps an error rate of zero away from the logarithm below.
    if (rate < 1e-8f) return "50.0";
    if (rate > 0.01f) return "0.0";
    // A rate of 0.0001 has the logarithm -4, so the result is 4.0 + 2.5 = 6.5. Within the two
    // limits the estimate runs from about 9.0 down to 5.25.
    return ReportText::Fixed(4.0 - 0.625 * std::log10(static_cast<double>(rate)));
}

int SignalPercentage(uint8_t agc, bool dataLock, uint8_t gainStep)
{
    double value = 0;
    // At AGC 250 and above the curve is not used; the gain step and the lock alone decide. With a
    // data lock, steps 1, 2 and 4 give 58, 35 and 29, and any other step gives 3.
    if (agc >= kAgcPoints.front()) {
        value = dataLock ? 3 : 0;
        switch (gainStep) {
        case 1: value += 25 * 2.2; break;
        case 2: value += 2 * 16; break;
        case 4: value += 2 * 8 + 10; break;
        default: break;
        }
    } else if (agc < kAgcPoints.back()) {
        value = 100;
    } else {
        // Finds the segment whose two points enclose the AGC. For 100 that is 105 to 80, with
        // slope 20 / -25 = -0.8, so the value is 75 + 4 = 79.
        for (size_t i = 0; i + 1 < kAgcPoints.size(); ++i) {
            if (kAgcPoints[i] < agc || agc < kAgcPoints[i + 1]) continue;
            // The straight line through the two points, evaluated from the nearer one's end so that
            // the curve's own points come out exact.
            const double slope = static_cast<double>(kAgcPercent[i + 1] - kAgcPercent[i]) /
                                 (kAgcPoints[i + 1] - kAgcPoints[i]);
            value = kAgcPercent[i] + slope * (agc - kAgcPoints[i]);
            break;
        }
        // The lower bounds 58, 35 and 29 equal what the top AGC branch gives the same steps with a
        // data lock, so a stronger signal never falls below that. A curve value of 79 becomes
        // 119.8 at step 1 and 55.3 at step 8.
        switch (gainStep) {
        case 1: value = std::max(value * 1.2 + 25, 25 * 2.2 + 3); break;
        case 2: value = std::max(value * 1.1 + 16, 2.0 * 16 + 3); break;
        case 4: value = std::max(value * 0.8 + 8, 2.0 * 8 + 13); break;
        case 8: value *= 0.7; break;
        default: break;
        }
    }
    int percent = static_cast<int>(value);  // toward zero
    // Step 1 can exceed the scale, as 119 does, hence the cap.
    if (percent > 100) percent = 100;
    // A receiver with a data lock shows at least 10: AGC 255 with step 8 computes 3 and is raised
    // to 10.
    if (percent < 10 && dataLock) percent = 10;
    return percent;
}

}  // namespace K40JStatusReport
