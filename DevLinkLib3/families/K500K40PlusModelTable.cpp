#include "families/K500K40PlusModelTable.h"

#include <initializer_list>
#include <map>

#include "core/ReceiverModel.h"

namespace {

// The word of each id. Bits: S supported, R readable, W writable, then kind and groups.
struct WordRow {
    uint16_t word;
    std::initializer_list<ReceiverParam> ids;
};

const WordRow kWords[] = {
    {0x1a13, {DEVICE_TYPE}},  // S R int enumerated key definition
    {0x080b, {RECEIVER_MAC}},  // S R text key
    {0x1013,  // S R int definition
     {DSP_VERSION, DSP_REVISION, RF_FIRMWARE_VERSION, CAM_VERSION, CAM_REVISION, FPGA_VERSION, FPGA_REVISION,
      SIZE_PID_LIST, SIZE_CA_PROGRAM_LIST, SIZE_DESTINATION_LIST, SIZE_MINI_PAT_LIST, SIZE_FIXED_KEY_LIST,
      SIZE_IP_REMAP_LIST}},
    {0x1083, {MPE, CODE_DOWNLOAD, NETWORK_CODE_DOWNLOAD, REBOOT, RESERVED_FLAG_35, HI_VOLTAGE_12_20V}},  // S R flag definition
    {0x200b, {STATUS_TIMESTAMP, CARRIER_FREQUENCY}},  // S R text status
    {0x2013,  // S R int status
     {DATA_SYNC_LOSS, SIGNAL_STRENGTH_AS_DBM, SIGNAL_STRENGTH_AS_PERCENTAGE, UNCORRECTABLES, DEMODULATOR_GAIN, AGCA,
      AGCN, GNYQA, GFARA, NEST, CLOCK_OFFSET, FREQUENCY_OFFSET, FREQUENCY_ERROR, ADC_MID, ADC_CLIP, DIGITAL_GAIN,
      AA_CLAMP, PID_COUNT, DVB_ACCEPTED}},
    {0x2023,  // S R long status
     {ETHERNET_TRANSMIT, ETHERNET_RECEIVE, ETHERNET_PACKET_DROPPED, ETHERNET_RECEIVE_ERROR, DVB_SCRAMBLED, DVB_CLEAR}},
    {0x2043, {VBER, PER, CARRIER_TO_NOISE}},  // S R real status
    {0x2103, {TOTAL_DVB_PACKETS_ACCEPTED, TOTAL_UNCORRECTABLE_TS_PACKETS, TOTAL_ETHERNET_PACKETS_OUT}},  // S R uint64 status
    {0x220b, {VITERBI_RATE, MODCOD}},  // S R text enumerated status
    {0x2213, {CAM_STATUS}},            // S R int enumerated status
    {0x2283,  // S R flag enumerated status
     {DVB_SIGNAL_TYPE, SIGNAL_LOCK, DATA_LOCK, LNB_FAULT, SPECTRAL_INVERSION_FLAG, PILOT_SYMBOL_FLAG, FRAME_LENGTH,
      RSA_FLAG, CS_FLAG}},
    {0x0613, {CA_PROGRAM_STATUS}},  // S R int enumerated table
    {0x480f, {RECEIVER_IP}},        // S R W text key configuration
    {0x400f, {SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP, CIPHER_SABER_KEY_FILE, CS_SERVER_IP}},  // S R W text configuration
    {0x4017,  // S R W int configuration
     {UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT, CAM_WATCHDOG_INTERVAL, STREAM_DESTINATION_IP,
      STREAM_DESTINATION_PORT, CIPHER_SABER_ITERATIONS, CS_SERVER_PORT}},
    {0x4047, {LBAND_FREQUENCY, LO_FREQUENCY}},  // S R W real configuration
    {0x6047, {SYMBOL_RATE}},                    // S R W real status configuration
    {0x4217, {DVB_SIGNAL_TYPE_CONTROL}},        // S R W int enumerated configuration
    {0x4287,  // S R W flag enumerated configuration
     {IGMP_ENABLE, CARRIER_OVER_LO, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH,
      POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY, FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG,
      CIPHER_SABER_VERSION, IP_REMAP_ENABLE}},
    {0x4417,  // S R W int table configuration
     {PID, DESTINATION_MASK, PID_DESTINATION_IP, PID_DESTINATION_PORT, PROGRAM_NUMBER, PMT_PID, CA_PROGRAM_NUMBER,
      IP_REMAP_TTL, FIXED_KEY_PID}},
    {0x4617, {RAW_FORWARD_FLAG}},                     // S R W int enumerated table configuration
    {0x440f, {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK}},   // S R W text table configuration
    {0x460f, {IP_REMAP_ACTION}},                      // S R W text enumerated table configuration
    {0x4687, {FIXED_KEY_SIGN}},                       // S R W flag enumerated table configuration
    {0x000d, {PASSWORD}},                             // S W text
    {0x040d, {FIXED_KEY}},                            // S W text table
};

// The id sets.
struct SetRow {
    IdSet set;
    std::initializer_list<int> ids;
};

const SetRow kSets[] = {
    {IdSet::Common, {1,   5,   6,   13,  14,  37,  39,  43,  46,  47,  48,  49,  50,  54,  56,  92,
                     97,  98,  100, 112, 113, 115, 116, 117, 124, 125, 139, 140, 141, 145, 146, 147,
                     148, 150, 151, 152, 153, 159, 160, 161, 162, 163, 164, 165, 169, 226}},
    {IdSet::K500Core, {35, 40, 41, 44, 45, 51, 64, 72, 73, 74, 166}},
    {IdSet::K40PlusCore, {36, 57, 58, 59, 60, 61, 62, 63, 65, 68, 69, 70, 71}},
    {IdSet::Firmware, {26, 27, 31}},
    {IdSet::Fpga, {11, 12}},
    {IdSet::Ca, {9, 10, 15, 122, 126, 176, 192}},
    {IdSet::Routing, {16, 17, 170, 171, 172, 173, 174, 175}},
    {IdSet::Stream, {195, 196, 197, 198}},
    {IdSet::FixedKey, {18, 225, 227, 228}},
    {IdSet::IpRemap, {19, 204, 207, 208, 211, 212, 213}},
};

// The models: the union of their sets and single ids.
struct ModelRow {
    SignedModelInfo info;
    std::initializer_list<IdSet> sets;
    std::initializer_list<int> singleIds;
};

using S = IdSet;
constexpr SignedFamily K500 = SignedFamily::K500;
constexpr SignedFamily K40P = SignedFamily::K40Plus;

const ModelRow kModels[] = {
    // class, family, model, type code, supported ids      sets                                           single ids
    {{"ReceiverK500", K500, R_K500, 0x70, 69}, {S::Common, S::K500Core, S::Firmware, S::Fpga, S::IpRemap}, {}},
    {{"ReceiverK500PRO", K500, R_K500PRO, 0x71, 81},
     {S::Common, S::K500Core, S::Firmware, S::Fpga, S::IpRemap, S::Routing, S::Stream}, {}},
    {{"ReceiverK500CA", K500, R_K500CA, 0x72, 76},
     {S::Common, S::K500Core, S::Firmware, S::Fpga, S::IpRemap, S::Ca}, {}},
    {{"ReceiverK500CAPRO", K500, R_K500CAPRO, 0x73, 88},
     {S::Common, S::K500Core, S::Firmware, S::Fpga, S::IpRemap, S::Ca, S::Routing, S::Stream}, {}},
    {{"ReceiverK500CAPROCS", K500, R_K500CAPROCS, 0x78, 76},
     {S::Common, S::K500Core, S::Fpga, S::Ca, S::Routing}, {199, 201}},
    {{"ReceiverK500CAPROCS2", K500, R_K500CAPROCS2, 0x79, 77},
     {S::Common, S::K500Core, S::Fpga, S::Ca, S::Routing}, {199, 200, 201}},
    {{"ReceiverK500CAPRORSACS", K500, R_K500CAPRORSACS, 0x7a, 78},
     {S::Common, S::K500Core, S::Fpga, S::Ca, S::Routing}, {193, 194, 202, 203}},
    {{"ReceiverK500FK", K500, R_K500FK, 0x74, 73},
     {S::Common, S::K500Core, S::Firmware, S::Fpga, S::IpRemap, S::FixedKey}, {}},
    {{"ReceiverK500FKPRO", K500, R_K500FKPRO, 0x75, 85},
     {S::Common, S::K500Core, S::Firmware, S::Fpga, S::IpRemap, S::FixedKey, S::Routing, S::Stream}, {}},
    {{"ReceiverK500J", K500, R_K500J, 0x77, 61}, {S::Common, S::K500Core, S::Firmware}, {28}},
    {{"ReceiverK40CA", K40P, R_K40CA, 0x67, 69}, {S::Common, S::K40PlusCore, S::Firmware, S::Ca}, {}},
    {{"ReceiverK40JPLUS", K40P, R_K40JPLUS, 0x69, 62}, {S::Common, S::K40PlusCore, S::Firmware}, {}},
    {{"ReceiverK40FK", K40P, R_K40FK, 0x6b, 68}, {S::Common, S::K40PlusCore, S::Firmware, S::Fpga, S::FixedKey}, {}},
    {{"ReceiverK40PLUS", K40P, R_K40PLUS, 0x69, 62}, {S::Common, S::K40PlusCore, S::Firmware}, {}},
    {{"ReceiverK40CAPRO", K40P, R_K40CAPRO, 0x66, 81},
     {S::Common, S::K40PlusCore, S::Firmware, S::Ca, S::Routing, S::Stream}, {}},
    {{"ReceiverK40FKPRO", K40P, R_K40FKPRO, 0x6a, 80},
     {S::Common, S::K40PlusCore, S::Firmware, S::Fpga, S::FixedKey, S::Routing, S::Stream}, {}},
    {{"ReceiverK40PLUSPRO", K40P, R_K40PLUSPRO, 0x68, 74},
     {S::Common, S::K40PlusCore, S::Firmware, S::Routing, S::Stream}, {}},
    {{"ReceiverK40IPREMAP", K40P, R_K40IPREMAP, 0x6c, 70},
     {S::Common, S::K40PlusCore, S::Firmware, S::IpRemap}, {8}},
};

constexpr size_t kModelCount = sizeof kModels / sizeof kModels[0];

const AttributeWords& WordTable()
{
    static const AttributeWords words = [] {
        AttributeWords table{};
        for (const WordRow& row : kWords)
            for (ReceiverParam id : row.ids) table[static_cast<size_t>(id)] = row.word;
        return table;
    }();
    return words;
}

AttributeWords BuildModel(const ModelRow& row)
{
    const AttributeWords& words = WordTable();
    AttributeWords table{};
    auto add = [&](int id) {
        if (IsValidParamId(id)) table[static_cast<size_t>(id)] = words[static_cast<size_t>(id)];
    };
    for (IdSet set : row.sets)
        for (const SetRow& setRow : kSets)
            if (setRow.set == set)
                for (int id : setRow.ids) add(id);
    for (int id : row.singleIds) add(id);
    return table;
}

}  // namespace

std::span<const SignedModelInfo> SignedFamilyModels()
{
    static const std::array<SignedModelInfo, kModelCount> infos = [] {
        std::array<SignedModelInfo, kModelCount> list{};
        for (size_t i = 0; i < kModelCount; ++i) list[i] = kModels[i].info;
        return list;
    }();
    return infos;
}

const SignedModelInfo* FindSignedModel(int model)
{
    for (const SignedModelInfo& info : SignedFamilyModels())
        if (info.model == model) return &info;
    return nullptr;
}

const AttributeWords& SignedModelAttributes(int model)
{
    static const std::map<int, AttributeWords> tables = [] {
        std::map<int, AttributeWords> byModel;
        for (const ModelRow& row : kModels) byModel[row.info.model] = BuildModel(row);
        return byModel;
    }();
    static const AttributeWords none{};
    const auto found = tables.find(model);
    return found == tables.end() ? none : found->second;
}

uint16_t SignedFamilyWord(int id) { return IsValidParamId(id) ? WordTable()[static_cast<size_t>(id)] : 0; }
