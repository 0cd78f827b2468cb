/*
 * Works out which parameters each K700 model has and with what attribute word, from two tables.
 * One table lists ids and their words by group, the other gives each model a set of group bits.
 * WordsOf merges the common set with the model's groups into one array indexed by parameter id.
 * ModelAttributes does this for all models on its first call and afterwards only looks the result
 * up, while FindModel serves the lookups by model number.
 */
#include "k700/K700ModelTable.h"

#include <algorithm>
#include <initializer_list>

#include "core/ReceiverModel.h"

namespace k700 {
namespace {

// One attribute word and the ids that carry it, so that a word shared by many ids is written once.
struct Words {
    uint16_t word;
    std::initializer_list<int> ids;
};

// The ids that one Group bit adds to a model, sorted by attribute word.
struct GroupIds {
    unsigned group;  // 0: the common set
    std::initializer_list<Words> words;
};

// No id stands in two groups, so the order of the groups does not matter. An id added to a second
// group with another word would take the word of the later group in every model that has both.
const GroupIds kGroups[] = {
    {0,
     {{0x1a13, {DEVICE_TYPE}},
      {0x1013, {PROTOCOL_VERSION, PROTOCOL_REVISION, DSP_VERSION, DSP_REVISION, DSP_MINOR_REVISION, FPGA_VERSION,
                FPGA_REVISION}},
      {0x080b, {RECEIVER_MAC}},
      {0x1083, {DISCOVERY_REQUEST, CODE_DOWNLOAD, NETWORK_CODE_DOWNLOAD_2, REBOOT, FACTORY_RESET, RESERVED_FLAG_35}},
      {0x4087, {AUTO_SYMBOL_RATE}},
      {0x200b, {STATUS_TIMESTAMP, CARRIER_FREQUENCY}},
      {0x220b, {MODULATION, VITERBI_RATE, MODCOD}},
      {0x2013, {SIGNAL_STRENGTH_AS_DBM, SIGNAL_STRENGTH_AS_PERCENTAGE, FREQUENCY_OFFSET}},
      {0x2283, {SIGNAL_LOCK, DATA_LOCK, LNB_FAULT, SPECTRAL_INVERSION_FLAG}},
      {0x2043, {VBER, CARRIER_TO_NOISE, LOCKED_SYMBOL_RATE}},
      {0x2103, {TOTAL_DVB_PACKETS_ACCEPTED, TOTAL_UNCORRECTABLE_TS_PACKETS, TOTAL_MPE_PACKETS,
                TOTAL_ETHERNET_PACKETS_OUT, TOTAL_ETHERNET_PACKETS_IN, TOTAL_ETHERNET_RECEIVE_ERRORS}},
      {0x480f, {RECEIVER_IP}},
      {0x400f, {SUBNET_MASK, DEFAULT_GATEWAY_IP}},
      {0x4017, {COMMAND_PORT}},
      {0x4287, {IGMP_ENABLE, CARRIER_OVER_LO, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH,
                LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY}},
      {0x4047, {LBAND_FREQUENCY, LO_FREQUENCY}},
      {0x6047, {SYMBOL_RATE}},
      {0x000d, {PASSWORD}}}},
    {S2,
     {{0x1083, {AUTO_DVBS_TYPE}},
      {0x2283, {DVB_SIGNAL_TYPE, PILOT_SYMBOL_FLAG, FRAME_LENGTH}},
      {0x2043, {LDPC_BER}},
      {0x4027, {GOLD_CODE}},
      {0x4287, {ISI_ENABLE}},
      {0x4017, {INPUT_STREAM_IDENTIFIER, INPUT_STREAM_IDENTIFIER_MASK}},
      {0x4217, {TARGET_MODCOD, DVB_SIGNAL_TYPE_CONTROL}}}},
    {Pid, {{0x1013, {SIZE_PID_LIST}}, {0x1083, {MPE}}, {0x2013, {PID_COUNT}}, {0x4417, {PID}}}},
    {FK,
     {{0x1013, {SIZE_FIXED_KEY_LIST}}, {0x4417, {FIXED_KEY_PID}}, {0x040d, {FIXED_KEY}}, {0x4687, {FIXED_KEY_SIGN}}}},
    {Remap,
     {{0x1013, {SIZE_IP_REMAP_LIST}},
      {0x0087, {IP_REMAP_ENABLE}},
      {0x440f, {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK}},
      {0x4417, {IP_REMAP_TTL}},
      {0x460f, {IP_REMAP_ACTION}}}},
    {Msr, {{0x4287, {MCAST_SOURCE_REMAP}}}},
    {RemapX,
     {{0x1083, {UNICAST_IP_REMAP}},
      {0x4687, {SOURCE_SOURCE_REMAP}},
      {0x4017, {ORIGINAL_PORT, NEW_PORT}},
      {0x440f, {IP_REMAP_GATEWAY}}}},
    {VProg,
     {{0x1013, {SIZE_VPROGRAM_LIST, SIZE_PROGRAM_GUIDE}},
      {0x2013, {VPROGRAM_COUNT}},
      {0x0413, {PROGRAM_GUIDE_PROGRAM_NUMBER, PMT_VERSION, DATA_PID, PMT_PID}},
      {0x040b, {PROGRAM_GUIDE_PROGRAM_NAME}},
      {0x0613, {PROGRAM_GUIDE_PROGRAM_TYPE, PROGRAM_STREAM_TYPE, CA_SYSTEM_ID}},
      {0x0683, {CA_PROGRAM_SCRAMBLED_FLAG}},
      {0x4417, {VPROGRAM_NUMBER, VPROGRAM_PID}},
      {0x4617, {VPROGRAM_TYPE}},
      {0x440b, {PROGRAM_NAME}},
      {0x4687, {VPROGRAM_ALL_AUDIO_FLAG, VPROGRAM_TELETEXT_FLAG, VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG,
                VPROGRAM_PMT_FLAG, VPROGRAM_SDT_FLAG, VPROGRAM_NIT_FLAG, VPROGRAM_CAT_FLAG, VPROGRAM_TDT_FLAG}}}},
    {VDet,
     {{0x1013, {SIZE_VPROGRAM_PID_LIST, SIZE_AUDIO_PID_LIST}},
      {0x0413, {VIDEO_PID, PCR_PID, TELETEXT_PID, AUDIO_PID, AUDIO_TYPE}},
      {0x0423, {TELETEXT_PID_LANGUAGE, AUDIO_PID_LANGUAGE}},
      {0x4417, {VPROGRAM_DESTINATION_IP, VPROGRAM_DESTINATION_PORT, VPROGRAM_DESTINATION_TTL}},
      {0x4287, {FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG}},
      {0x4017, {STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT}}}},
    {Dhcp, {{0x4287, {DHCP_ENABLE}}}},
    {Cam,
     {{0x1013, {CAM_VERSION, CAM_REVISION}},
      {0x1083, {CAM_CODE_DOWNLOAD}},
      {0x200b, {CAM_MANUFACTURER, CAM_PRODUCT_NAME}},
      {0x2213, {CAM_STATUS, CAM_TYPE}}}},
};

// Most models with remap rules take these two together; the two RemapX models take Remap without
// Msr.
constexpr unsigned kRemapMsr = Remap | Msr;

// A row's position is also its index in the arrays ModelAttributes builds. Both come from this
// table, so a row can be added without touching the code below, as long as its groups are listed
// in kGroups.
constexpr ModelInfo kModels[] = {
    {"ReceiverK700", R_K700, 0x001, kRemapMsr | VProg | Dhcp},
    {"ReceiverK700CA", R_K700CA, 0x101, kRemapMsr | VProg | Dhcp | Cam},
    {"ReceiverK700S2", R_K700S2, 0x002, S2 | kRemapMsr | VProg | Dhcp},
    {"ReceiverK700D", R_K700D, 0x202, S2 | Pid | kRemapMsr},
    {"ReceiverK700DFK", R_K700DFK, 0xa00, S2 | Pid | FK | kRemapMsr},
    {"ReceiverK700J", R_K700J, 0x802, S2 | Pid},
    {"ReceiverK700E", R_K700E, 0x402, S2 | Pid | kRemapMsr},
    {"ReceiverK700R", R_K700R, 0x602, S2 | Pid},
    {"ReceiverK700M", R_K700M, 0x812, S2 | Remap | RemapX | VProg | VDet},
    {"ReceiverK700MCA", R_K700MCA, 0x912, S2 | Remap | RemapX | VProg | VDet | Cam},
    {"ReceiverK700S2CA", R_K700S2CA, 0x102, S2 | kRemapMsr | VProg | Dhcp | Cam},
    {"ReceiverK700V", R_K700V, 0x011, kRemapMsr | VProg | VDet | Dhcp},
    {"ReceiverK700VCA", R_K700VCA, 0x111, kRemapMsr | VProg | VDet | Dhcp | Cam},
    {"ReceiverK700VS2", R_K700VS2, 0x012, S2 | kRemapMsr | VProg | VDet | Dhcp},
    {"ReceiverK700VS2CA", R_K700VS2CA, 0x112, S2 | kRemapMsr | VProg | VDet | Dhcp | Cam},
};

AttributeWords WordsOf(const ModelInfo& info)
{
    // Starts all zero, so an id that none of the model's groups lists ends with the word 0.
    AttributeWords words{};
    for (const GroupIds& group : kGroups) {
        // Group 0 needs its own test, because a mask of 0 never matches any bits. ReceiverK700J
        // has S2 | Pid = 3: it takes the 54 common ids, 11 from S2 and 4 from Pid, 69 in all, and
        // skips FK since 3 & 4 is 0.
        if (group.group != 0 && (info.groups & group.group) == 0) continue;
        for (const Words& set : group.words)
            for (int id : set.ids) words[static_cast<size_t>(id)] = set.word;
    }
    return words;
}

}  // namespace

std::span<const ModelInfo> Models() { return kModels; }

// A linear search over the model field, so it does not depend on the row order. K700Model
// dereferences the result, so each number it is instantiated with needs a row in kModels.
const ModelInfo* FindModel(int model)
{
    const auto it = std::ranges::find(kModels, model, &ModelInfo::model);
    return it == std::end(kModels) ? nullptr : &*it;
}

const AttributeWords& ModelAttributes(int model)
{
    // Built once, on the first call; the language makes this initialization safe when several
    // threads arrive together. Being static, the arrays outlive every caller that keeps the
    // returned reference.
    static const auto tables = [] {
        std::array<AttributeWords, std::size(kModels)> all{};
        for (size_t i = 0; i < all.size(); ++i) all[i] = WordsOf(kModels[i]);
        return all;
    }();
    static const AttributeWords none{};
    const ModelInfo* info = FindModel(model);
    // FindModel returns a pointer into kModels, so the difference is the row index: the third row,
    // ReceiverK700S2, gives 2 and so tables[2].
    return info ? tables[static_cast<size_t>(info - kModels)] : none;
}

}  // namespace k700
