/*
 * Narrows the shared K500 head decoder to what two models offer. FieldText rejects short reports
 * and unlisted ids, applies the differences held in the traits, and passes the rest to K500Status.
 * IdentityText passes straight through.
 */
#include "selfcontained/K500VStatusReport.h"

#include <algorithm>

#include "core/K500StatusLayout.h"
#include "core/ReceiverParam.h"
#include "core/ReportFields.h"

namespace K500VStatusReport {

// The constants repeat the shared layout's values; this stops the build if they drift apart, since
// reports checked against kLength go to the shared decoder.
static_assert(kLength == K500Status::kHeadLength && kMacOffset == K500Status::kMacOffset);

namespace {

// The ids whose status text comes from the report, in the order of the report's fields.
constexpr int kStatusIds[] = {
    DSP_VERSION, DSP_REVISION, DATA_SYNC_LOSS, CARRIER_FREQUENCY, DVB_SIGNAL_TYPE, VITERBI_RATE, MODCOD,
    SIGNAL_STRENGTH_AS_DBM, SIGNAL_STRENGTH_AS_PERCENTAGE, SIGNAL_LOCK, DATA_LOCK, LNB_FAULT, VBER, PER,
    UNCORRECTABLES, CARRIER_TO_NOISE, FREQUENCY_OFFSET, SPECTRAL_INVERSION_FLAG, PILOT_SYMBOL_FLAG, FRAME_LENGTH,
    DVB_ACCEPTED, TOTAL_DVB_PACKETS_ACCEPTED, TOTAL_UNCORRECTABLE_TS_PACKETS, ETHERNET_TRANSMIT, ETHERNET_RECEIVE,
    ETHERNET_PACKET_DROPPED, ETHERNET_RECEIVE_ERROR, CAM_STATUS, DVB_SCRAMBLED, DVB_CLEAR, SUBNET_MASK,
    DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP, UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT, IGMP_ENABLE, LBAND_FREQUENCY,
    LO_FREQUENCY, CARRIER_OVER_LO, SYMBOL_RATE, LNB_POWER, POLARITY, BAND, HI_VOLTAGE_SWITCH,
    LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY,
    DVB_SIGNAL_TYPE_CONTROL, TOTAL_ETHERNET_PACKETS_OUT};

}  // namespace

std::string FieldText(const K500VTraits& traits, int id, std::span<const uint8_t> report)
{
    if (report.size() < static_cast<size_t>(kLength)) return {};
    // The list is the gate: an id added to the shared layout stays empty here until it is listed
    // too.
    if (std::find(std::begin(kStatusIds), std::end(kStatusIds), id) == std::end(kStatusIds)) return {};
    if (id == TOTAL_ETHERNET_PACKETS_OUT && !traits.packetsOut) return {};
    if (id == CARRIER_FREQUENCY && traits.signedFrequency) {
        // Read as signed, an L-band word of 0xFFFF is -1 and not 65535, which changes the carrier
        // computed from it.
        const ReportFields r(report);
        return CarrierFrequencyKHz(r.S16(62), r.S16(68));
    }
    return K500Status::HeadFieldText(id, report);
}

std::string IdentityText(int id, std::span<const uint8_t> report) { return K500Status::HeadIdentityText(id, report); }

}  // namespace K500VStatusReport
