// The K40J's configuration messages byte by byte, and the staging around them.
#include <gtest/gtest.h>

#include "tests/selfcontained/K40JRig.h"

namespace {

// Checks the messages a K40J receiver object builds, without opening a socket: each test makes an
// offline receiver, stages texts through SetParam or SetTableValue and looks at the content, RF or
// network bytes that result. Multi-byte values are big-endian in all three messages. The last two
// tests turn to the staging itself: which rows are accepted, what marks an id dirty, and what a
// discard or a reset to defaults leaves behind.
uint16_t Word(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

TEST(K40JMessages, ContentCarriesSixteenPidWords)
{
    auto receiver = k40jtest::Offline();
    // Rows never read nor staged, and rows that hold no PID 0-8191, go out as the empty row.
    const std::pair<int, const char*> rows[] = {{0, "8191"}, {1, "100"}, {2, "0"}, {3, "8192"}, {4, "abc"}, {5, "-1"}};
    for (const auto& [row, text] : rows) ASSERT_TRUE(receiver->SetTableValue(PID, row, text));
    const auto message = receiver->ContentMessage();
    EXPECT_EQ(Word(message, 0), 2);  // write
    // A valid PID goes out with 0x2000 added, so 100 (0x64) becomes 0x2064 and PID 0 becomes
    // 0x2000, distinct from the empty row 0x1fff. 8191 is itself 0x1fff and goes out without that
    // bit.
    const uint16_t expected[] = {0x1fff, 0x2064, 0x2000, 0x1fff, 0x1fff, 0x1fff};
    for (size_t row = 0; row < 16; ++row)
        EXPECT_EQ(Word(message, 2 + 2 * row), row < std::size(expected) ? expected[row] : 0x1fff) << row;
}

struct RfCase {
    const char* name;
    std::vector<std::pair<int, const char*>> staged;
    // Only bytes.size() bytes from this offset are compared, so a case says nothing about the rest
    // of the message.
    size_t offset;
    std::vector<uint8_t> bytes;
};

const RfCase kRfCases[] = {
    {"symbol rate", {{SYMBOL_RATE, "27500"}}, 0, {0x6b, 0x6c}},
    {"L-band in tenths", {{LBAND_FREQUENCY, "1210"}}, 2, {0x2f, 0x44}},
    {"L-band rounded to a whole MHz first", {{LBAND_FREQUENCY, "1210.6"}}, 2, {0x2f, 0x4e}},
    {"LO, carrier below", {{LO_FREQUENCY, "9750"}, {CARRIER_OVER_LO, "0"}}, 6, {0xd9, 0xea}},
    {"LO, carrier above", {{LO_FREQUENCY, "9750"}, {CARRIER_OVER_LO, "1"}}, 6, {0x26, 0x16}},
    {"all five LNB bits",
     {{LNB_POWER, "1"}, {POLARITY, "1"}, {BAND, "1"}, {HI_VOLTAGE_SWITCH, "1"}, {LONG_LINE_COMPENSATION_SWITCH, "1"}},
     4,
     {0x1f, 8}},
    {"LNB power alone", {{LNB_POWER, "1"}}, 4, {0x01, 8}},
    {"band alone", {{BAND, "1"}}, 4, {0x04, 8}},
};

TEST(K40JMessages, RfSettings)
{
    for (const RfCase& c : kRfCases) {
        SCOPED_TRACE(c.name);
        auto receiver = k40jtest::Offline();
        for (const auto& [id, text] : c.staged) ASSERT_TRUE(receiver->SetParam(id, text));
        const auto message = receiver->RfSettingsMessage();
        EXPECT_EQ(std::vector<uint8_t>(message.begin() + static_cast<long>(c.offset),
                                       message.begin() + static_cast<long>(c.offset + c.bytes.size())),
                  c.bytes);
    }
}

// Stages all seven network values each time, so a second call on the same receiver replaces what
// the first one staged. A failed ASSERT leaves only this helper, not the calling test.
void StageNetwork(ReceiverK40J& receiver, const char* address, const char* mask)
{
    const std::pair<int, const char*> staged[] = {{RECEIVER_IP, address},         {SUBNET_MASK, mask},
                                                  {DEFAULT_GATEWAY_IP, "192.168.1.1"}, {UNICAST_STATUS_IP, "10.1.2.3"},
                                                  {UNICAST_STATUS_PORT, "8080"},  {BROADCAST_STATUS_PORT, "6516"},
                                                  {IGMP_ENABLE, "1"}};
    for (const auto& [id, text] : staged) ASSERT_TRUE(receiver.SetParam(id, text));
}

TEST(K40JMessages, NetworkSettings)
{
    auto receiver = k40jtest::Offline();
    StageNetwork(*receiver, "192.168.1.20", "255.255.255.0");
    const auto message = receiver->NetworkSettingsMessage();
    ASSERT_TRUE(message);
    // Address, mask and gateway take four bytes each; then come the unicast status port (8080 is
    // 0x1f90) ahead of its address, the broadcast port (6516 is 0x1974) and the IGMP word.
    const std::vector<uint8_t> expected = {0xc0, 0xa8, 0x01, 0x14, 0xff, 0xff, 0xff, 0x00, 192, 168, 1,    1,
                                           0x1f, 0x90, 10,   1,    2,    3,    0x19, 0x74, 0,   1,   0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(message->begin(), message->begin() + 26), expected);

    // Nothing that could take the receiver off the network goes out.
    for (const auto& [address, mask] : {std::pair{"192.168.1", "255.255.255.0"}, std::pair{"192.168.1.20", "256.0.0.0"},
                                        std::pair{"0.0.0.0", "255.255.255.0"}, std::pair{"255.255.255.255", "255.0.0.0"},
                                        std::pair{"192.168.1.20", "255.255.255.0 "}}) {
        SCOPED_TRACE(std::string(address) + " / " + mask);
        StageNetwork(*receiver, address, mask);
        EXPECT_FALSE(receiver->NetworkSettingsMessage());
    }
}

TEST(K40JTable, RowsAndTheirLimits)
{
    auto receiver = k40jtest::Offline();
    EXPECT_FALSE(receiver->SetTableValue(PID, 16, "100"));
    EXPECT_FALSE(receiver->SetTableValue(PID, -1, "100"));
    EXPECT_FALSE(receiver->SetTableValue(VPROGRAM_NUMBER, 0, "100"));
    EXPECT_FALSE(receiver->IsDirty(PID));
    // An impossible row still gives a value object that can be asked, but an invalid one. The last
    // argument picks the view: true includes staged changes, false gives the current value.
    EXPECT_FALSE(receiver->GetTableValue(PID, 16, true)->IsValid());

    ASSERT_TRUE(receiver->SetTableValue(PID, 3, "100"));
    EXPECT_TRUE(receiver->IsDirty(PID));
    EXPECT_EQ(receiver->GetTableValue(PID, 3, true)->Text(), "100");
    EXPECT_FALSE(receiver->GetTableValue(PID, 3, false)->IsValid());
    receiver->DiscardChanges();
    EXPECT_FALSE(receiver->GetTableValue(PID, 3, true)->IsValid());
    EXPECT_FALSE(receiver->IsDirty(PID));
}

TEST(K40JDefaults, ResetKeepsTheNetworkUnlessAsked)
{
    auto receiver = k40jtest::Offline("10.0.0.40");
    // A reset stages the defaults, as the dirty marks below show; with false the receiver's
    // address keeps its current value and stays unmarked.
    receiver->ResetToDefaults(false);
    EXPECT_EQ(receiver->GetParam(RECEIVER_IP, true)->Text(), "10.0.0.40");
    EXPECT_FALSE(receiver->IsDirty(RECEIVER_IP));
    EXPECT_EQ(receiver->GetParam(LBAND_FREQUENCY, true)->Text(), "0");
    EXPECT_TRUE(receiver->IsDirty(LBAND_FREQUENCY));
    EXPECT_TRUE(receiver->IsDirty(PID));
    for (int row = 0; row < 16; ++row) EXPECT_EQ(receiver->GetTableValue(PID, row, true)->Text(), "8191");

    receiver->ResetToDefaults(true);
    for (int id : {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP}) {
        EXPECT_EQ(receiver->GetParam(id, true)->Text(), "0.0.0.0");
        EXPECT_TRUE(receiver->IsDirty(id));
    }
    EXPECT_EQ(receiver->GetParam(UNICAST_STATUS_PORT, true)->Text(), "0");
}

}  // namespace
