/*
 * Describes one receiver model as data: a table gives each supported parameter id its attribute
 * word, and InitParamAttributes loads it into the object. The default constructor stops there. The
 * one taking a status report goes on to read the identity from it and then makes the table rows,
 * in that order.
 */
#include "families/ReceiverK700N.h"

#include <initializer_list>

#include "core/ReceiverModel.h"

namespace {

struct WordGroup {
    uint16_t word;
    // Refers to a backing array that copying a WordGroup does not copy; the array lives as long as
    // the namespace-scope table.
    std::initializer_list<int> ids;
};

// The model's 82 supported ids by attribute word; every other id has the word 0.
const WordGroup kAttributes[] = {
    {0x1A13, {DEVICE_TYPE}},
    {0x080B, {RECEIVER_MAC}},
    {0x1013, {DSP_VERSION, DSP_REVISION, FPGA_VERSION, FPGA_REVISION, SIZE_PID_LIST, SIZE_IP_REMAP_LIST}},
    {0x1083, {MPE, CODE_DOWNLOAD, NETWORK_CODE_DOWNLOAD, REBOOT, AUTO_DVBS_TYPE, RESERVED_FLAG_35}},
    {0x200B, {STATUS_TIMESTAMP, CARRIER_FREQUENCY}},
    {0x2013, {DATA_SYNC_LOSS, SIGNAL_STRENGTH_AS_DBM, UNCORRECTABLES, FREQUENCY_OFFSET, PID_COUNT, DVB_ACCEPTED}},
    {0x2023, {ETHERNET_TRANSMIT, ETHERNET_RECEIVE, ETHERNET_PACKET_DROPPED, ETHERNET_RECEIVE_ERROR, DVB_SCRAMBLED,
              DVB_CLEAR}},
    {0x2043, {VBER, PER, CARRIER_TO_NOISE, LOCKED_SYMBOL_RATE}},
    {0x2103, {TOTAL_DVB_PACKETS_ACCEPTED, TOTAL_UNCORRECTABLE_TS_PACKETS, TOTAL_ETHERNET_PACKETS_OUT}},
    {0x220B, {VITERBI_RATE, MODCOD}},
    {0x2283, {DVB_SIGNAL_TYPE, SIGNAL_LOCK, DATA_LOCK, LNB_FAULT, SPECTRAL_INVERSION_FLAG, PILOT_SYMBOL_FLAG,
              FRAME_LENGTH}},
    {0x480F, {RECEIVER_IP}},
    {0x400F, {SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP}},
    {0x4017, {UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT, INPUT_STREAM_IDENTIFIER, INPUT_STREAM_IDENTIFIER_MASK,
              STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT}},
    {0x4027, {GOLD_CODE}},
    {0x4047, {LBAND_FREQUENCY, LO_FREQUENCY, SYMBOL_RATE}},
    {0x4087, {AUTO_SYMBOL_RATE}},
    {0x4217, {TARGET_MODCOD, DVB_SIGNAL_TYPE_CONTROL}},
    {0x4287, {IGMP_ENABLE, CARRIER_OVER_LO, ISI_ENABLE, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH,
              LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY,
              FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, IP_REMAP_ENABLE, MCAST_SOURCE_REMAP}},
    {0x440F, {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK}},
    {0x4417, {PID, IP_REMAP_TTL}},
    {0x460F, {IP_REMAP_ACTION}},
    {0x000D, {PASSWORD}},
};

}  // namespace

ReceiverK700N::ReceiverK700N() { InitParamAttributes(); }

ReceiverK700N::ReceiverK700N(std::span<const uint8_t> reply) : K700NReceiverBase(reply)
{
    // Must run before the identity is read: the firmware rule of ReceiverBaseV2 withdraws
    // MCAST_SOURCE_REMAP, and loading the words afterwards would give that id its 0x4287 back.
    InitParamAttributes();
    identified = FillIdentityFromReply(reply);
    CreateTableValues();
}

ReceiverK700N::~ReceiverK700N() = default;

int ReceiverK700N::GetTypeCode() { return kTypeCode; }
int ReceiverK700N::GetModel() { return R_K700N; }

void ReceiverK700N::InitParamAttributes()
{
    // Clearing first leaves an id that is missing from kAttributes without a word from an earlier
    // call.
    ClearAttributes();
    for (const WordGroup& group : kAttributes)
        for (int id : group.ids) SetAttribute(id, group.word);
    // Comes last, when the listed ids already have their words.
    CreateParamValues();
}
