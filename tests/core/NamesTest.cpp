/*
 * Checks the translation between numeric parameter values and their texts in both directions, and
 * the lookups for receiver models. Most tests share one fake receiver that supports every
 * parameter: they format a value, parse the text and compare, with tables of exceptions and edge
 * cases beside the plain round trips. Support matters because a parameter the receiver lacks
 * formats as an empty text and parses as -1. Parameter 0 is special: its values are themselves
 * parameter ids, so formatting them gives parameter names.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/ReceiverModel.h"
#include "tests/support/FakeReceiver.h"

namespace {

using testsupport::FakeReceiver;

// A receiver that has every parameter, so every name table is reachable.
FakeReceiver& EveryParameter()
{
    // Built once, on the first call, and shared by the tests that follow. They only format and
    // parse with it; a test that sets values builds its own receiver, so no state leaks between
    // them.
    static FakeReceiver receiver([] {
        std::map<int, uint16_t> words;
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) words[id] = 0x0003;
        return words;
    }());
    return receiver;
}

TEST(Names, ParameterNameTableForEveryId)
{
    FakeReceiver& receiver = EveryParameter();
    const std::map<int, std::string> spotChecks = {
        {0, "ALL_PARAMETERS"}, {1, "DEVICE_TYPE"},   {139, "RECEIVER_IP"}, {206, "SOURCE_SOURCE_REMAP"},
        {226, "PASSWORD"},     {228, "FIXED_KEY_SIGN"}, {229, "MAX_RECEIVER_PARAM"},
    };
    // The loop includes MAX_RECEIVER_PARAM itself, 229, which has a name but is no parameter:
    // formatting gives the name, while parsing it back gives -1, as checked at the end.
    for (int id = 0; id <= MAX_RECEIVER_PARAM; ++id) {
        SCOPED_TRACE(id);
        const std::string name = receiver.FormatParamValue(0, id);
        // These ids have no name and appear as their number. The number parses back too: 20 gives
        // "20", and "20" gives 20.
        const bool unnamed = id == 20 || id == 31 || id == 35 || id == 36 || id == 209 || id == 210 || id == 214;
        if (unnamed) {
            EXPECT_EQ(name, std::to_string(id));
        } else if (id < MAX_RECEIVER_PARAM) {
            EXPECT_EQ(name, ReceiverParamName(id));
        }
        // The comparison above sets two lookups against each other and would miss an error they
        // share. These literal names pin some of them down.
        if (spotChecks.count(id)) {
            EXPECT_EQ(name, spotChecks.at(id));
        }
        if (id < MAX_RECEIVER_PARAM) {
            EXPECT_EQ(receiver.ParseParamValue(0, name), id);
        }
    }
    // Ids outside the table, below or above it, come out as plain decimal text.
    EXPECT_EQ(receiver.FormatParamValue(0, -5), "-5");
    EXPECT_EQ(receiver.FormatParamValue(0, 230), "230");
    EXPECT_EQ(receiver.ParseParamValue(0, "MAX_RECEIVER_PARAM"), -1);
}

TEST(Names, ParseOfFormatGivesTheValueBackOverEveryTable)
{
    FakeReceiver& receiver = EveryParameter();
    // Values whose names another value of the same table takes first, or that name nothing.
    const std::map<std::pair<int, int>, int> exceptions = {
        {{VITERBI_RATE, 0}, 0},  // "Unknown" is 0
        {{CA_PROGRAM_STATUS, 0}, 1},  // "No Program" gives 1
        {{CA_PROGRAM_STATUS, 4}, 3},  // "Decoding" gives 3
        {{CAM_STATUS, 2}, -1},        // "Unknown" names nothing
        {{CAM_TYPE, 2}, -1},
        {{MMI_MESSAGE_TYPE, 0}, -1},
        {{MMI_MESSAGE_TYPE, 2}, -1},
        {{PROGRAM_GUIDE_PROGRAM_TYPE, 0}, -1},
        {{PROGRAM_STREAM_TYPE, 0}, -1},
        {{DEVICE_TYPE, 1}, 1},
    };
    struct Table {
        int id;
        int from;
        int to;
    };
    // Both ends of each range are included.
    std::vector<Table> tables = {
        {DEVICE_TYPE, 0, 44},          {VITERBI_RATE, 0, 8},   {MODCOD, 1, 30},           {TARGET_MODCOD, 1, 30},
        {PROGRAM_GUIDE_PROGRAM_TYPE, 0, 12}, {PROGRAM_STREAM_TYPE, 1, 4}, {CAM_STATUS, 0, 3}, {CAM_TYPE, 0, 2},
        {CA_PROGRAM_STATUS, 0, 4},     {MMI_MESSAGE_TYPE, 0, 3}, {DVB_SIGNAL_TYPE_CONTROL, 0, 2},
        {IP_REMAP_ACTION, 0, 3},
    };
    // Parameters with two values, given by id: each must have two texts that parse back to 0 and
    // 1.
    for (int id : {41, 47, 48, 49, 72, 73, 74, 128, 129, 136, 148, 149, 152, 155, 159, 160, 161, 162, 163, 165, 170, 183,
                   184, 185, 186, 187, 188, 189, 190, 193, 194, 195, 196, 200, 204, 205, 206, 228})
        tables.push_back({id, 0, 1});
    for (const Table& table : tables)
        for (int value = table.from; value <= table.to; ++value) {
            SCOPED_TRACE(std::to_string(table.id) + " value " + std::to_string(value));
            const std::string text = receiver.FormatParamValue(table.id, value);
            auto exception = exceptions.find({table.id, value});
            // Where two values share a text, parsing can return only one of them:
            // CA_PROGRAM_STATUS 0 formats as "No Program", which parses as 1, so 1 is expected for
            // it.
            const int expected = exception == exceptions.end() ? value : exception->second;
            EXPECT_EQ(receiver.ParseParamValue(table.id, text), expected) << text;
        }
    for (int value : {0, 128, 129, 130, 131})
        EXPECT_EQ(receiver.ParseParamValue(VPROGRAM_TYPE, receiver.FormatParamValue(VPROGRAM_TYPE, value)), value);
    for (int value : {6, 10, 13, 27})
        EXPECT_EQ(receiver.ParseParamValue(PROGRAM_STREAM_TYPE, receiver.FormatParamValue(PROGRAM_STREAM_TYPE, value)),
                  value);
    // The name depends on the high byte alone, so the low byte is lost on the way back: 0xB00 |
    // 0x42 = 0xB42 formats as the name of 0xB00 and parses as 0xB00.
    for (int value : {0, 0x100, 0x500, 0x600, 0xB00, 0xD00, 0x1700})
        EXPECT_EQ(receiver.ParseParamValue(CA_SYSTEM_ID, receiver.FormatParamValue(CA_SYSTEM_ID, value | 0x42)), value);
}

// What a value without a name gives differs by table: "Unknown" or a longer phrase, an empty text,
// or for CA_SYSTEM_ID the number in lower-case hex. Flags go by zero or not, so SIGNAL_LOCK -1
// reads "Locked". RECEIVER_IP has no table and gives an empty text.
TEST(Names, FormatEdgeCases)
{
    FakeReceiver& receiver = EveryParameter();
    struct Case {
        int id;
        int value;
        const char* text;
    };
    const Case cases[] = {
        {SIGNAL_LOCK, 1, "Locked"},       {SIGNAL_LOCK, 0, "No Lock"},      {SIGNAL_LOCK, -1, "Locked"},
        {DEVICE_TYPE, 45, "Unknown"},     {DEVICE_TYPE, -1, "Unknown"},     {DEVICE_TYPE, 0, "Any"},
        {DEVICE_TYPE, 21, "K500CA-CS"},   {CA_SYSTEM_ID, 0x0B12, "Conax"},  {CA_SYSTEM_ID, 0x4A20, "0x4a20"},
        {CA_SYSTEM_ID, 0x0042, "Standardized"}, {CA_SYSTEM_ID, 0, "No CA System"}, {VPROGRAM_TYPE, 5, ""},
        {IP_REMAP_ACTION, 7, ""},         {MODULATION, 3, "32APSK"},        {MODULATION, 4, "Unknown"},
        {VITERBI_RATE, 0, "Unknown"},     {MODCOD, 31, "Unknown"},          {MODCOD, 24, "3/4 32APSK"},
        {SPECTRAL_INVERSION_FLAG, 0, "Inverted"}, {FRAME_LENGTH, 0, "Long"}, {FORWARD_ALL_FLAG, 0, "Filtering"},
        {CIPHER_SABER_VERSION, 0, "1"},   {VPROGRAM_TELETEXT_FLAG, 1, "Forwarding Teletex"},
        {DVB_SIGNAL_TYPE_CONTROL, 3, "None"}, {CA_PROGRAM_STATUS, 5, "Unknown"},
        {PROGRAM_GUIDE_PROGRAM_TYPE, 0, "Unknown Service Type"}, {PROGRAM_STREAM_TYPE, 5, "Unknown Stream Type"},
        {MMI_MESSAGE_TYPE, 2, "Unknown Message Type"}, {POLARITY_SWITCHING_VOLTAGE, 2, "11-15V"},
        {RECEIVER_IP, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(receiver.FormatParamValue(c.id, c.value), c.text) << c.id << " " << c.value;
}

// Parsing accepts some texts that formatting does not produce: "3/4 32PSK" gives 24, although 24
// is shown as "3/4 32APSK", and a device type may carry the prefix R_. Case matters, so "k500" and
// "enabled" give -1. CIPHER_SABER_VERSION is stored one below its text: "2" is 1.
TEST(Names, ParseEdgeCases)
{
    FakeReceiver& receiver = EveryParameter();
    struct Case {
        int id;
        const char* text;
        int value;
    };
    const Case cases[] = {
        {TARGET_MODCOD, "3/4 32PSK", 24}, {MODCOD, "2/3 16PSK", 18},  {MODULATION, "QPSK", -1},
        {DEVICE_TYPE, "R_K700VS2CA", 44}, {DEVICE_TYPE, "K700VS2CA", 44}, {DEVICE_TYPE, "R_K500", 17},
        {DEVICE_TYPE, "k500", -1},        {CA_PROGRAM_STATUS, "No Program", 1}, {CIPHER_SABER_VERSION, "2", 1},
        {CIPHER_SABER_VERSION, "1", 0},   {POLARITY_SWITCHING_VOLTAGE, "12-20V", 0}, {IGMP_ENABLE, "enabled", -1},
        {0, "20", 20},                    {RECEIVER_IP, "1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(receiver.ParseParamValue(c.id, c.text), c.value) << c.id << " " << c.text;
}

TEST(Names, SupportAndTheHighVoltageSwitch)
{
    // This receiver has DATA_LOCK but not SIGNAL_LOCK, so the latter neither formats nor parses.
    // Parameter 0 is not in its list either, yet its names still work.
    FakeReceiver withoutLock({{DATA_LOCK, 0x2283}});
    EXPECT_EQ(withoutLock.FormatParamValue(SIGNAL_LOCK, 1), "");
    EXPECT_EQ(withoutLock.ParseParamValue(SIGNAL_LOCK, "Locked"), -1);
    EXPECT_EQ(withoutLock.FormatParamValue(0, 1), "DEVICE_TYPE");

    FakeReceiver lnb({{POLARITY_SWITCHING_VOLTAGE, 0x4287}, {HI_VOLTAGE_SWITCH, 0x4287}});
    EXPECT_EQ(lnb.FormatParamValue(POLARITY_SWITCHING_VOLTAGE, 0), "13-18V");
    // The text for value 0 depends on the current state of another parameter: with the switch at 1
    // it changes from 13-18V to 12-20V. Only FormatParamValue looks at the switch; the stored
    // value's own ToString keeps the first text.
    lnb.SetCurrentParam(HI_VOLTAGE_SWITCH, "1");
    lnb.SetCurrentParam(POLARITY_SWITCHING_VOLTAGE, "0");
    EXPECT_EQ(lnb.FormatParamValue(POLARITY_SWITCHING_VOLTAGE, 0), "12-20V");
    EXPECT_EQ(lnb.GetParam(POLARITY_SWITCHING_VOLTAGE, false)->ToString(), "13-18V");
}

// The same id can therefore read differently on the two paths: 206 is "SOURCE_REMAP" here and
// "SOURCE_SOURCE_REMAP" through FormatParamValue. Ids this table lacks stay numbers.
TEST(Names, EnumValuesUseTheShorterParameterNameTable)
{
    EnumParamValue value;
    const std::map<int, std::string> expected = {{25, "25"}, {37, "37"},   {42, "42"},  {93, "93"},
                                                 {101, "101"}, {118, "118"}, {119, "119"}, {142, "142"},
                                                 {206, "SOURCE_REMAP"}, {20, "20"}, {41, "DVB_SIGNAL_TYPE"}};
    for (const auto& [id, text] : expected) {
        value.Set(std::to_string(id));
        EXPECT_EQ(value.ToString(), text);
    }
}

TEST(Names, ModelTable)
{
    EXPECT_STREQ(ReceiverModelDisplayName(R_K40PLUSPRO), "K40+ Pro");
    EXPECT_STREQ(ReceiverModelEnumerator(R_K500CAPRORSACS), "R_K500CAPRORSACS");
    EXPECT_EQ(ReceiverModelConfigTag(R_K700VS2CA), "K700VS2CA_CONFIG");
    // An empty tag does not mean an unknown model: R_K40 exists and has none. 0 and 45 lie just
    // outside the models, as R_K700VS2CA is 44.
    EXPECT_EQ(ReceiverModelConfigTag(R_K40), "");
    EXPECT_EQ(ReceiverModelConfigTag(0), "");
    EXPECT_EQ(ReceiverModelConfigTag(45), "");
    // An unknown model gives a null pointer here, not an empty text, so the result must be checked
    // before it is used as a string.
    EXPECT_EQ(ReceiverModelEnumerator(0), nullptr);
}

}  // namespace
