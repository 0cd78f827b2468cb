/*
 * Maps a parameter id and a raw value to the text shown for it. Lookup sends ALL_PARAMETERS to
 * ParameterName, then searches the two-text tables, then the list tables, and last uses a switch
 * for the ids whose text needs an index, a mask or the receiver's voltage state. The first table
 * that has the id decides, so an id entered in a second table would never be reached there. The
 * tables are constant and the functions keep no state.
 */
#include "core/ValueNames.h"

#include <array>
#include <cstdio>
#include <utility>

#include "core/ReceiverModel.h"
#include "core/ReceiverParam.h"

namespace ValueNames {
namespace {

struct TwoTexts {
    int id;
    const char* zero;
    const char* other;
};

// The text for value 0 comes first and is not always the "off" one: SPECTRAL_INVERSION_FLAG shows
// "Inverted" for 0. IsTwoTextTable walks the same rows, so a row added here changes its answer as
// well.
constexpr TwoTexts kTwoTextTables[] = {
    {DVB_SIGNAL_TYPE, "DVBS", "DVBS2"},
    {SIGNAL_LOCK, "No Lock", "Locked"},
    {DATA_LOCK, "No Lock", "Locked"},
    {LNB_FAULT, "No Fault", "Fault"},
    {SPECTRAL_INVERSION_FLAG, "Inverted", "Normal"},
    {PILOT_SYMBOL_FLAG, "Off", "On"},
    {LNB_POWER, "Off", "On"},
    {HI_VOLTAGE_SWITCH, "Off", "On"},
    {LONG_LINE_COMPENSATION_SWITCH, "Off", "On"},
    {FRAME_LENGTH, "Long", "Short"},
    {CA_PROGRAM_SCRAMBLED_FLAG, "Clear", "Scrambled"},
    {MMI_FLAG, "No Message", "Message Available"},
    {MMI_ANSWER_BLIND, "Answer Clear", "Answer Blind"},
    {IGMP_ENABLE, "Disabled", "Enabled"},
    {DHCP_ENABLE, "Disabled", "Enabled"},
    {ISI_ENABLE, "Disabled", "Enabled"},
    {IP_REMAP_ENABLE, "Disabled", "Enabled"},
    {MCAST_SOURCE_REMAP, "Disabled", "Enabled"},
    {SOURCE_SOURCE_REMAP, "Disabled", "Enabled"},
    {CARRIER_OVER_LO, "Carrier Freq. < L.O. Freq.", "Carrier Freq. >= L.O. Freq."},
    {BAND, "Low", "High"},
    {POLARITY, "Vertical/Right", "Horizontal/Left"},
    {BAND_SWITCHING_TONE_FREQUENCY, "22 kHz", "44 kHz"},
    {RAW_FORWARD_FLAG, "MPE", "RAW"},
    {VPROGRAM_ALL_AUDIO_FLAG, "Forwarding Selected Audio", "Forwarding All Audio"},
    {VPROGRAM_TELETEXT_FLAG, "Teletext Off", "Forwarding Teletex"},
    {VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, "CA Descriptors Intact", "Removing CA Descriptors"},
    {VPROGRAM_PMT_FLAG, "No PMT", "Forwarding PMT"},
    {VPROGRAM_SDT_FLAG, "No SDT", "Forwarding SDT"},
    {VPROGRAM_NIT_FLAG, "No NIT", "Forwarding NIT"},
    {VPROGRAM_CAT_FLAG, "No CAT", "Forwarding CAT"},
    {VPROGRAM_TDT_FLAG, "No TDT", "Forwarding TDT"},
    {RSA_FLAG, "No Key", "Has Key"},
    {CS_FLAG, "No Key", "Has Key"},
    {FORWARD_ALL_FLAG, "Filtering", "Filters Off"},
    {FORWARD_NULLS_FLAG, "No NULLS", "NULLS On"},
    {CIPHER_SABER_VERSION, "1", "2"},
    {FIXED_KEY_SIGN, "Even", "Odd"},
};

struct Entry {
    uint32_t value;
    const char* text;
};

// The entries need not be contiguous, since they are searched by value: CAM_STATUS lists 0, 1, 3
// and 7, and a 2 gets the text in other.
struct ListTable {
    int id;
    std::initializer_list<Entry> entries;
    const char* other;
};

// An initializer_list does not own its elements. Their arrays live as long as this namespace-scope
// table; a copy of a ListTable would still point at them.
const ListTable kListTables[] = {
    {MODULATION, {{0, "QPSK"}, {1, "8PSK"}, {2, "16APSK"}, {3, "32APSK"}}, "Unknown"},
    {VITERBI_RATE,
     {{1, "1/2 QPSK"}, {2, "2/3 QPSK"}, {3, "3/4 QPSK"}, {4, "4/5 QPSK"}, {5, "5/6 QPSK"}, {6, "6/7 QPSK"},
      {7, "7/8 QPSK"}, {8, "8/9 QPSK"}},
     "Unknown"},
    {PROGRAM_GUIDE_PROGRAM_TYPE,
     {{1, "Digital Television"}, {2, "Digital Radio"}, {3, "Teletext"}, {4, "NVOD Reference"},
      {5, "NVOD Time Shifted"}, {6, "Mosaic"}, {7, "PAL coded"}, {8, "SECAM coded"}, {9, "D/D2 MAC"},
      {10, "FM Radio"}, {11, "NTSC coded"}, {12, "Data Broadcast"}},
     "Unknown Service Type"},
    {PROGRAM_STREAM_TYPE,
     {{1, "MPEG-1 Video"}, {2, "MPEG-2 Video"}, {3, "MPEG-1 Audio"}, {4, "MPEG-2 Audio"}, {6, "MPEG-2 A/V"},
      {10, "ISO/IEC 13818-6 type A, MPE"}, {13, "ISO/IEC 13818-6 type D, DSM-CC Sections"}, {27, "H.264 Video"}},
     "Unknown Stream Type"},
    {CAM_STATUS, {{0, "Not Inserted"}, {1, "Initializing"}, {3, "Initialized"}, {7, "Ready"}}, "Unknown"},
    {CAM_TYPE, {{0, "CI"}, {1, "CI+"}}, "Unknown"},
    {CA_PROGRAM_STATUS, {{0, "No Program"}, {1, "No Program"}, {2, "Searching"}, {3, "Decoding"}, {4, "Decoding"}},
     "Unknown"},
    {MMI_MESSAGE_TYPE, {{1, "MMI Menu"}, {3, "MMI Enquiry"}}, "Unknown Message Type"},
    {DVB_SIGNAL_TYPE_CONTROL, {{0, "Auto"}, {1, "DVBS"}, {2, "DVBS2"}}, "None"},
    {VPROGRAM_TYPE,
     {{0, "No Stream"}, {128, "Generic MPE"}, {129, "Generic PID"}, {130, "Video Stream"}, {131, "Data Stream"}},
     ""},
    {IP_REMAP_ACTION, {{0, "No Rule"}, {1, "Normal"}, {2, "Forward"}, {3, "Discard"}}, ""},
};

// The value is the index, so the order must not change: 4 gives "1/2 QPSK", 17 gives "9/10 8PSK"
// and 30 gives "1/4 BPSK". Lookup answers "Unknown" from 31 on.
constexpr std::array<const char*, 31> kModcodNames = {
    "Unknown",    "1/4 QPSK",   "1/3 QPSK",    "2/5 QPSK",    "1/2 QPSK",    "3/5 QPSK",   "2/3 QPSK",
    "3/4 QPSK",   "4/5 QPSK",   "5/6 QPSK",    "8/9 QPSK",    "9/10 QPSK",   "3/5 8PSK",   "2/3 8PSK",
    "3/4 8PSK",   "5/6 8PSK",   "8/9 8PSK",    "9/10 8PSK",   "2/3 16APSK",  "3/4 16APSK", "4/5 16APSK",
    "5/6 16APSK", "8/9 16APSK", "9/10 16APSK", "3/4 32APSK",  "4/5 32APSK",  "5/6 32APSK", "8/9 32APSK",
    "9/10 32APSK", "1/3 BPSK",  "1/4 BPSK"};

// highByte is kept in its place, bits 8 to 15, so it compares with the masked id without a shift.
struct CaFamily {
    uint32_t highByte;
    const char* name;
};

constexpr CaFamily kCaFamilies[] = {
    {0x0000, "Standardized"}, {0x0100, "Canal Plus"}, {0x0500, "France Telecom"}, {0x0600, "Irdeto"},
    {0x0B00, "Conax"},        {0x0D00, "Philips"},    {0x1700, "Beta Technik"},
};

std::string Decimal(int64_t value) { return std::to_string(value); }

// True for the ids that are shown as a number. The second group is numeric in the Value flavour
// only; in the Receiver flavour ParameterName goes on to look up their names.
bool IsUnnamed(int64_t id, Flavour flavour)
{
    switch (id) {
    case 20: case 31: case 35: case 36: case 209: case 210: case 214:
        return true;
    case 25: case 37: case 42: case 93: case 101: case 118: case 119: case 142:
        return flavour == Flavour::Value;
    default:
        return false;
    }
}

}  // namespace

// The id stays 64 bits wide until the range check has passed, so the cast to int in the last step
// loses nothing. Negative ids and ids past the end marker come back as decimal text.
std::string ParameterName(int64_t paramId, Flavour flavour)
{
    // Tested first, because the range check below would let the end marker through to
    // ReceiverParamName.
    if (paramId == MAX_RECEIVER_PARAM) return "MAX_RECEIVER_PARAM";
    if (paramId < 0 || paramId > MAX_RECEIVER_PARAM || IsUnnamed(paramId, flavour)) return Decimal(paramId);
    if (flavour == Flavour::Value && paramId == SOURCE_SOURCE_REMAP) return "SOURCE_REMAP";
    return ReceiverParamName(static_cast<int>(paramId));
}

bool IsTwoTextTable(int id)
{
    for (const TwoTexts& table : kTwoTextTables)
        if (table.id == id) return true;
    return false;
}

std::optional<std::string> Lookup(int id, int64_t value, Flavour flavour, bool hiVoltageOn)
{
    // From here on just the low 32 bits count: -1 becomes 4294967295, which is "other" in a
    // two-text table and past the end of the indexed ones. ParameterName gets the full value.
    const uint32_t unsignedValue = static_cast<uint32_t>(value);
    if (id == ALL_PARAMETERS) return ParameterName(value, flavour);
    for (const TwoTexts& table : kTwoTextTables)
        if (table.id == id) return std::string(unsignedValue == 0 ? table.zero : table.other);
    for (const ListTable& table : kListTables) {
        if (table.id != id) continue;
        for (const Entry& entry : table.entries)
            if (entry.value == unsignedValue) return std::string(entry.text);
        // Once the id's table is found the search ends, even when no entry matches.
        return std::string(table.other);
    }
    switch (id) {
    case DEVICE_TYPE:
        // A device type past the model list is passed on as -1, so one out-of-range number stands
        // for them all.
        return std::string(ReceiverModelDisplayName(unsignedValue < kReceiverModelCount ? static_cast<int>(unsignedValue)
                                                                                         : -1));
    case MODCOD:
    case TARGET_MODCOD:
        return std::string(unsignedValue < kModcodNames.size() ? kModcodNames[unsignedValue] : "Unknown");
    case CA_SYSTEM_ID: {
        // Zero has to be taken out before the family search, where it would match the 0x0000
        // family and read "Standardized".
        if (unsignedValue == 0) return std::string("No CA System");
        // The low byte does not count: 0x0012 masks to 0x0000 and reads "Standardized", while
        // 0x4a10 masks to 0x4a00, matches no family and is shown as "0x4a10".
        for (const CaFamily& family : kCaFamilies)
            if ((unsignedValue & 0xff00u) == family.highByte) return std::string(family.name);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%04x", unsignedValue);
        return std::string(buffer);
    }
    case POLARITY_SWITCHING_VOLTAGE:
        if (unsignedValue != 0) return std::string("11-15V");
        return std::string(flavour == Flavour::Receiver && hiVoltageOn ? "12-20V" : "13-18V");
    default:
        // No result means the id has no names at all, unlike the empty text that VPROGRAM_TYPE
        // gives for an unlisted value.
        return std::nullopt;
    }
}

}  // namespace ValueNames
