// The K700N without a receiver: its RF, network and PID table messages, its identity rule, its
// 16-row PID table and its reset to defaults.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CommandAuth.h"
#include "families/ReceiverK700N.h"
#include "tests/families/K700NReport.h"

namespace {

using familytest::Signed;
using Settings = std::map<int, std::string>;
using familytest::K700NReport;

// Builds a receiver from the default report (firmware byte 0x2a) and stages each setting through
// SetParam. Settings is a std::map, so parameters go in by ascending id, not in the order a test
// writes them. A refused setting fails the test with the parameter's name, but staging carries on
// with the next one.
std::unique_ptr<ReceiverK700N> Staged(const Settings& settings)
{
    auto receiver = std::make_unique<ReceiverK700N>(K700NReport());
    for (const auto& [id, text] : settings) EXPECT_TRUE(receiver->SetParam(id, text)) << ReceiverParamName(id);
    return receiver;
}

// Takes the base map by value, so kRf and the other shared tables stay as they are. A change
// overwrites an id that is already present and adds one that is not.
Settings With(Settings settings, const Settings& changes)
{
    for (const auto& [id, text] : changes) settings[id] = text;
    return settings;
}

// The base of the RF cases, with a value for each field of the message, so that a case names only
// what it changes. SetParam takes whole MHz for the L-band frequency, while the message carries
// tenths: 1550 goes out as 15500, or 0x3c8c.
const Settings kRf = {
    {SYMBOL_RATE, "27500"},         {LBAND_FREQUENCY, "1550"},         {DVB_SIGNAL_TYPE_CONTROL, "0"},
    {AUTO_SYMBOL_RATE, "1"},        {ISI_ENABLE, "1"},                 {GOLD_CODE, "262143"},
    {INPUT_STREAM_IDENTIFIER, "7"}, {INPUT_STREAM_IDENTIFIER_MASK, "255"}, {TARGET_MODCOD, "17"},
    {LNB_POWER, "1"},               {BAND, "0"},                       {POLARITY, "1"},
    {HI_VOLTAGE_SWITCH, "0"},       {LONG_LINE_COMPENSATION_SWITCH, "0"}, {POLARITY_SWITCHING_VOLTAGE, "0"},
    {BAND_SWITCHING_TONE_FREQUENCY, "1"}, {LO_FREQUENCY, "9750"},      {CARRIER_OVER_LO, "0"},
};

TEST(K700NMessages, RfSettingsByteForByte)
{
    // The expected bytes are big-endian. Bytes 0-1 are the symbol rate (27500 is 0x6b6c), 2-3 the
    // L-band frequency, 4 the LNB bits, 5 the tuning bits, 6-7 the signed LO, 8-11 the gold code,
    // 12-13 the input stream, 14-15 its mask and 16-17 the target MODCOD.
    struct Case {
        const char* what;
        Settings settings;
        std::vector<uint8_t> bytes;  // 0-17
    };
    // In byte 5, bit 0 is the automatic symbol rate, bits 1 and 2 the signal type and bit 3 the
    // stream selection. Type 0 sets both type bits, so the first case gives 0x06 + 0x01 + 0x08 =
    // 0x0f; type 1 gives 0x02, type 2 gives 0x04 and the unknown type 3 gives neither. The LO is
    // negated when CARRIER_OVER_LO is 0: -9750 is 0xd9ea, while +9750 is 0x2616. The base LNB byte
    // 0x43 holds power, polarity and tone; the last case adds bits 2 to 5 and reaches 0x7f.
    const Case cases[] = {
        {"automatic type search, every tuning bit, carrier below the LO", kRf,
         {0x6b, 0x6c, 0x3c, 0x8c, 0x43, 0x0f, 0xd9, 0xea, 0x00, 0x03, 0xff, 0xff, 0x00, 0x07, 0x00, 0xff, 0x00, 0x11}},
        {"DVB-S, carrier above the LO",
         With(kRf, {{DVB_SIGNAL_TYPE_CONTROL, "1"}, {AUTO_SYMBOL_RATE, "0"}, {ISI_ENABLE, "0"}, {CARRIER_OVER_LO, "1"},
                    {GOLD_CODE, "65537"}}),
         {0x6b, 0x6c, 0x3c, 0x8c, 0x43, 0x02, 0x26, 0x16, 0x00, 0x01, 0x00, 0x01, 0x00, 0x07, 0x00, 0xff, 0x00, 0x11}},
        {"DVB-S2, no gold code",
         With(kRf, {{DVB_SIGNAL_TYPE_CONTROL, "2"}, {AUTO_SYMBOL_RATE, "0"}, {ISI_ENABLE, "0"}, {GOLD_CODE, "0"}}),
         {0x6b, 0x6c, 0x3c, 0x8c, 0x43, 0x04, 0xd9, 0xea, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0xff, 0x00, 0x11}},
        {"unknown signal type, every LNB flag",
         With(kRf, {{DVB_SIGNAL_TYPE_CONTROL, "3"}, {AUTO_SYMBOL_RATE, "0"}, {ISI_ENABLE, "0"}, {BAND, "1"},
                    {HI_VOLTAGE_SWITCH, "1"}, {LONG_LINE_COMPENSATION_SWITCH, "1"}, {POLARITY_SWITCHING_VOLTAGE, "1"}}),
         {0x6b, 0x6c, 0x3c, 0x8c, 0x7f, 0x00, 0xd9, 0xea, 0x00, 0x03, 0xff, 0xff, 0x00, 0x07, 0x00, 0xff, 0x00, 0x11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> expected = c.bytes;
        expected.insert(expected.end(), {0x34, 0x12});  // nonce 0x1234, low byte first
        // The message is 18 bytes of settings, 2 of nonce and 20 more. Those last 20 are checked
        // only through the total length of 40, since the comparison stops after the nonce.
        const std::vector<uint8_t> message = Signed(Staged(c.settings)->RfSettingsBody(), 0x1234);
        ASSERT_EQ(message.size(), 40u);
        EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.begin() + 20), expected);
    }
}

TEST(K700NMessages, NetworkSettingsAreTheK500Message)
{
    // The addresses take bytes 0-15 in the order receiver, mask, gateway, unicast status. The two
    // ports follow, high byte first: 6516 is 0x1974 and 8309 is 0x2075. IGMP_ENABLE shows up as
    // bit 2 of the word at 20-21, hence 0x0004.
    const Settings network = {
        {RECEIVER_IP, "127.0.0.5"},      {SUBNET_MASK, "255.255.255.0"}, {DEFAULT_GATEWAY_IP, "127.0.0.1"},
        {UNICAST_STATUS_IP, "10.1.2.3"}, {UNICAST_STATUS_PORT, "6516"},  {BROADCAST_STATUS_PORT, "8309"},
        {IGMP_ENABLE, "1"},
    };
    const std::optional<std::array<uint8_t, 46>> body = Staged(network)->NetworkSettingsBody();
    ASSERT_TRUE(body.has_value());
    // The nonce goes out low byte first, unlike the fields before it, so 0xbeef ends the compared
    // bytes as 0xef, 0xbe.
    const std::vector<uint8_t> message = Signed(*body, 0xbeef);
    const std::vector<uint8_t> expected = {0x7f, 0x00, 0x00, 0x05, 0xff, 0xff, 0xff, 0x00, 0x7f, 0x00, 0x00, 0x01, 0x0a,
                                           0x01, 0x02, 0x03, 0x19, 0x74, 0x20, 0x75, 0x00, 0x04, 0x00, 0x00, 0xef, 0xbe};
    EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.begin() + 26), expected);

    // SetParam accepts the three-part address, because Staged expects each set to succeed. The
    // refusal comes when the body is built: there is no message, the write reports failure, and
    // the value stays dirty so that it is still pending.
    auto refused = Staged(With(network, {{UNICAST_STATUS_IP, "10.1.2"}}));
    EXPECT_FALSE(refused->NetworkSettingsBody().has_value());
    EXPECT_FALSE(refused->WriteNetworkConfig());
    EXPECT_TRUE(refused->IsDirty(UNICAST_STATUS_IP));
}

// No device is opened and no login is made here, yet both writes return true: with nothing staged,
// a write counts as done and not as failed.
TEST(K700NMessages, NothingStagedNothingToWrite)
{
    auto receiver = Staged({});
    EXPECT_TRUE(receiver->WriteRfConfig());
    EXPECT_TRUE(receiver->WriteNetworkConfig());
}

// One content message. Rows that are missing from pids must come out as 8191 (0x1fff), the largest
// 13-bit value, which the message uses for an empty row.
struct PidCase {
    const char* what;
    Settings settings;
    std::map<int, std::string> rows;  // pending PID rows
    std::vector<uint8_t> head;        // bytes 0-9
    std::map<int, int> pids;          // PID words expected by row (others 8191)
};

TEST(K700NMessages, PidTableByteForByte)
{
    const Settings stream = {{STREAM_DESTINATION_IP, "239.1.2.3"}, {STREAM_DESTINATION_PORT, "5000"}};
    const PidCase cases[] = {
        {"PID table only", stream, {{0, "100"}, {15, "8190"}},
         {0x00, 0x02, 0x00, 0x01, 0xef, 0x01, 0x02, 0x03, 0x13, 0x88}, {{0, 100}, {15, 8190}}},
        {"whole stream without nulls", With(stream, {{FORWARD_ALL_FLAG, "1"}, {FORWARD_NULLS_FLAG, "0"}}), {},
         {0x00, 0x02, 0x00, 0x03, 0xef, 0x01, 0x02, 0x03, 0x13, 0x88}, {}},
        {"whole stream with nulls", With(stream, {{FORWARD_ALL_FLAG, "1"}, {FORWARD_NULLS_FLAG, "1"}}), {},
         {0x00, 0x02, 0x00, 0x02, 0xef, 0x01, 0x02, 0x03, 0x13, 0x88}, {}},
        {"rows without a PID are sent empty, never as PID 0", {}, {{1, "abc"}, {2, ""}, {3, "0"}, {4, "9000"}},
         {0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {{3, 0}}},
    };
    for (const PidCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto receiver = Staged(c.settings);
        // The table takes any of these texts, even "abc", so it is the message builder that has to
        // sort out what is not a PID.
        for (const auto& [row, text] : c.rows) ASSERT_TRUE(receiver->SetTableValue(PID, row, text));
        const auto body = receiver->BuildWriteMessage(CommandChannel::Content);
        ASSERT_TRUE(body.has_value());
        const std::vector<uint8_t> message = Signed(*body, 0x0042);
        std::vector<uint8_t> expected = c.head;
        // All 16 rows are sent, staged or not, as words with the high byte first: row 15 of the
        // first case, 8190, is 0x1f 0xfe. They fill bytes 10-41, which puts the nonce at 42-43.
        for (int row = 0; row < 16; ++row) {
            const int pid = c.pids.contains(row) ? c.pids.at(row) : 8191;
            expected.insert(expected.end(), {static_cast<uint8_t>(pid >> 8), static_cast<uint8_t>(pid & 0xff)});
        }
        expected.insert(expected.end(), {0x42, 0x00});
        EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.begin() + 44), expected);
    }
}

// The mode follows FORWARD_ALL_FLAG as GetParam gives it: a flag only read back selects it too.
TEST(K700NMessages, PidTableModeFollowsACurrentFlagNeverStaged)
{
    auto receiver = Staged({});
    ASSERT_TRUE(receiver->SetCurrentParam(FORWARD_ALL_FLAG, "1"));
    ASSERT_TRUE(receiver->SetCurrentParam(FORWARD_NULLS_FLAG, "1"));
    ASSERT_TRUE(receiver->SetTableValue(PID, 0, "256"));
    // Byte 3 is the low byte of the mode, and 2 means the whole stream with nulls. The PID staged
    // in row 0 does not pull the mode back to 1.
    EXPECT_EQ((*receiver->BuildWriteMessage(CommandChannel::Content))[3], 2);
}

TEST(K700NMessages, PidTableRefusesAStreamDestinationThatIsNotAnAddress)
{
    // The texts are one part short, one part above 255, wrongly separated, and blank. Each is
    // accepted by SetParam and refused only when the message is built. A blank text is not the
    // same as no destination at all, which is sent as 0.0.0.0.
    for (const char* text : {"239.1.2", "239.1.2.256", "239-1-2-3", " "}) {
        SCOPED_TRACE(text);
        auto receiver = Staged({{STREAM_DESTINATION_IP, text}});
        EXPECT_FALSE(receiver->BuildWriteMessage(CommandChannel::Content).has_value());
    }
}

TEST(K700NIdentity, FirmwareOlderThan2_10WithdrawsTheSourceRemapSwitch)
{
    struct Case {
        uint8_t firmware;
        bool sourceRemap;
    };
    // The high nibble is the major version and the low one the minor, so 0x29 is 2.9 and 0x2a is
    // 2.10. 0x1f, or 1.15, has a minor above 10 but is still older, which a test of the minor
    // alone would get wrong; 0x30, or 3.0, is the opposite case.
    for (const Case c : {Case{0x29, false}, Case{0x1f, false}, Case{0x2a, true}, Case{0x30, true}}) {
        SCOPED_TRACE(c.firmware);
        ReceiverK700N receiver(K700NReport(c.firmware));
        EXPECT_EQ(receiver.HasParam(MCAST_SOURCE_REMAP), c.sourceRemap);
        int supported = 0;
        // Counting every id shows that old firmware loses this one parameter and no other. The
        // totals change whenever the family gains or loses a parameter.
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) supported += receiver.HasParam(id) ? 1 : 0;
        EXPECT_EQ(supported, c.sourceRemap ? 82 : 81);
        EXPECT_EQ(receiver.SetParam(MCAST_SOURCE_REMAP, "1"), c.sourceRemap);
        EXPECT_EQ(receiver.GetParam(DEVICE_TYPE, false)->Text(), "29");
        EXPECT_EQ(receiver.GetParam(SIZE_PID_LIST, false)->Text(), "16");
        EXPECT_EQ(receiver.GetParam(SIZE_IP_REMAP_LIST, false)->Text(), "16");
        EXPECT_EQ(receiver.GetParam(RECEIVER_MAC, false)->Text(), familytest::kReportMacText);
        EXPECT_EQ(receiver.GetParam(FPGA_REVISION, false)->Text(), "4");
    }
    // Another type code, or a report cut off after its type code: nothing set, nothing withdrawn.
    const std::vector<uint8_t> old = K700NReport(0x29);
    // Held in a named vector because the spans in the loop below only view it; a temporary could
    // be gone before the loop body reads it.
    const std::vector<uint8_t> foreignReport = K700NReport(0x29, 0x70);
    // The first 40 bytes still contain the type code at 32, the firmware byte at 33 and the MAC at
    // 4-9, so only the length can make the constructor ignore them. Since firmware 0x29 is not
    // acted on either, the source switch stays.
    for (std::span<const uint8_t> report : {std::span<const uint8_t>(foreignReport), std::span(old).first(40)}) {
        ReceiverK700N foreign(report);
        EXPECT_TRUE(foreign.HasParam(MCAST_SOURCE_REMAP));
        EXPECT_FALSE(foreign.GetParam(DEVICE_TYPE, false)->IsValid());
        EXPECT_FALSE(foreign.GetParam(RECEIVER_MAC, false)->IsValid());
    }
}

TEST(K700NTables, RowsOfEachColumn)
{
    ReceiverK700N receiver(K700NReport());
    const std::pair<int, int> lastRows[] = {
        {PID, 15},           {RAW_FORWARD_FLAG, 15}, {DESTINATION_MASK, 15}, {PID_DESTINATION_IP, 15},
        {PROGRAM_NUMBER, 15}, {CA_PROGRAM_NUMBER, 15}, {ORIGINAL_IP, 15},     {IP_REMAP_ACTION, 15},
        {FIXED_KEY_PID, 63}, {FIXED_KEY, 63},
    };
    // The last row is 15 in the 16-row tables and 63 in the fixed-key table. The text "1" is
    // accepted and read back unchanged even in the address columns, so setting a cell checks the
    // row and not the form of the value.
    for (const auto& [id, last] : lastRows) {
        SCOPED_TRACE(ReceiverParamName(id));
        EXPECT_TRUE(receiver.SetTableValue(id, last, "1"));
        EXPECT_TRUE(receiver.IsDirty(id));
        EXPECT_EQ(receiver.GetTableValue(id, last, true)->Text(), "1");
        // One past the end and -1 must both be refused, and reading them gives an invalid value.
        for (int outside : {last + 1, -1}) {
            EXPECT_FALSE(receiver.SetTableValue(id, outside, "1"));
            EXPECT_FALSE(receiver.GetTableValue(id, outside, true)->IsValid());
        }
    }
}

TEST(K700NTables, CommandPorts)
{
    ReceiverK700N receiver(K700NReport());
    EXPECT_EQ(receiver.GetCommandPortCount(), 19);
    EXPECT_EQ(receiver.GetCommandPort(CommandChannel::Status, true), 8209);
    EXPECT_EQ(receiver.GetCommandPort(CommandChannel::IpRemap, false), 39316);
    EXPECT_EQ(receiver.GetCommandPort(CommandChannel::OutputEncryptionServer, false), 8193);
    // Valid channels run from 0 to 18, and an index on either side of that range yields port 0.
    EXPECT_EQ(receiver.GetCommandPort(19, false), 0);
    EXPECT_EQ(receiver.GetCommandPort(-1, false), 0);
}

TEST(K700NResetToDefaults, SoundDefaultsAndTheNetworkKept)
{
    for (bool withNetwork : {false, true}) {
        SCOPED_TRACE(withNetwork);
        ReceiverK700N receiver(K700NReport());
        // Staged before the reset so that the check of row 5 below proves a pending value is
        // replaced by the default 8191.
        ASSERT_TRUE(receiver.SetTableValue(PID, 5, "100"));
        receiver.ResetToDefaults(withNetwork);
        // On a fresh receiver no network value is pending. Without withNetwork the reset must
        // leave it that way, so a later write cannot change the receiver's addresses; with it,
        // each network id is staged.
        for (int id : SignedCommandReceiver::kNetworkIds) {
            EXPECT_EQ(receiver.IsDirty(id), withNetwork) << ReceiverParamName(id);
            EXPECT_EQ(receiver.GetParam(id, true)->IsValid(), withNetwork) << ReceiverParamName(id);
        }
        if (withNetwork) {
            EXPECT_EQ(receiver.GetParam(SUBNET_MASK, true)->Text(), "0.0.0.0");
        }
        // The first element spells out its type so that the bare braces after it can convert to
        // the same pair.
        for (const auto& [id, text] : {std::pair<int, const char*>{STREAM_DESTINATION_IP, "0.0.0.0"},
                                       {SYMBOL_RATE, "0"}, {GOLD_CODE, "0"}, {MCAST_SOURCE_REMAP, "0"}}) {
            EXPECT_EQ(receiver.GetParam(id, true)->Text(), text) << ReceiverParamName(id);
            EXPECT_TRUE(receiver.IsDirty(id)) << ReceiverParamName(id);
        }
        EXPECT_TRUE(receiver.ParamEquals(PASSWORD, "0", true));
        EXPECT_EQ(receiver.GetTableValue(PID, 5, true)->Text(), "8191");
        EXPECT_EQ(receiver.GetTableValue(IP_REMAP_ACTION, 0, true)->Text(), "No Action");
        // The reset stages values but leaves the identity learned from the report in place.
        EXPECT_EQ(receiver.GetParam(DEVICE_TYPE, false)->Text(), "29");
    }
}

}  // namespace

namespace {

TEST(K700NMessages, IpRemapEnableWordCarriesTheSourceSwitch)
{
    struct Case {
        const char* what;
        uint8_t firmware;
        const char* enable;
        const char* sources;  // nullptr: not staged
        int word;
    };
    // The word is 0 when remapping is off, whatever the source switch says, 1 when it is on and 2
    // when the source switch is on as well. The old firmware case stages no source value, because
    // SetParam would refuse it.
    const Case cases[] = {
        {"off, sources on", 0x2a, "0", "1", 0},
        {"on, sources on", 0x2a, "1", "1", 2},
        {"on, sources off", 0x2a, "1", "0", 1},
        {"on, old firmware", 0x29, "1", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiverK700N receiver(K700NReport(c.firmware));
        ASSERT_TRUE(receiver.SetParam(IP_REMAP_ENABLE, c.enable));
        if (c.sources) {
            ASSERT_TRUE(receiver.SetParam(MCAST_SOURCE_REMAP, c.sources));
        }
        // Makes the current value 1 in each case. "On, sources off" then shows that a staged 0
        // wins over it, and the old firmware case that it cannot turn the word into 2. The result
        // is not asserted because it differs with the firmware.
        receiver.SetCurrentParam(MCAST_SOURCE_REMAP, "1");  // ignored where the switch was withdrawn
        ASSERT_TRUE(receiver.SetTableValue(IP_REMAP_ACTION, 1, "2"));
        ASSERT_TRUE(receiver.SetTableValue(ORIGINAL_IP, 1, "239.1.1.1"));
        const std::optional<config::Message> message = receiver.BuildWriteMessage(CommandChannel::IpRemap);
        ASSERT_TRUE(message.has_value());
        // A 4-byte head, 16 rules of 16 bytes and 22 bytes for nonce and tag: 4 + 256 + 22 = 282.
        ASSERT_EQ(message->size(), 282u);
        EXPECT_EQ((*message)[2] << 8 | (*message)[3], c.word);
        // The rules as ReceiverBase sends them: action 2 ("Forward"), original address.
        EXPECT_EQ((*message)[4 + 16 + 1], 2);
        // Rule 1 starts at 4 + 16 = 20. Its action is the byte at 21 and its original address
        // starts at 24, where 239 is the first part.
        EXPECT_EQ((*message)[4 + 16 + 4], 239);
    }
}

}  // namespace
