// The IP remap rules (short and extended form) and the fixed keys of a K700 receiver against the
// emulator: what the writes carry and what the reads make of the replies.
#include <gtest/gtest.h>

#include "k700/K700ConfigGroups.h"
#include "tests/k700/K700LoggedIn.h"

namespace {

using Bytes = std::vector<uint8_t>;
using k700test::LoggedIn;

constexpr uint16_t kWriteRemap = 0x8009;
constexpr uint16_t kWriteFixedKeys = 0x8015;

Bytes Slice(const Bytes& bytes, size_t offset, size_t size)
{
    return Bytes(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + size));
}

// The rules in both forms: the action by its name (a number names one, "No Action" and 7 none),
// the rule's fields, and the extended form's gateway, ports and source switch.
TEST(K700IpRemap, RulesInBothForms)
{
    for (const int model : {R_K700VS2, R_K700M}) {
        const bool extended = model == R_K700M;
        SCOPED_TRACE(extended ? "extended" : "short");
        LoggedIn k(model);
        ASSERT_TRUE(k.ready);
        K700ReceiverBase& r = k.receiver();
        ASSERT_TRUE(r.SetParam(IP_REMAP_ENABLE, "1"));
        const char* actions[] = {"2", "No Action", "7", "3"};
        for (int row = 0; row < 4; ++row) ASSERT_TRUE(r.SetTableValue(IP_REMAP_ACTION, row, actions[row]));
        r.SetTableValue(IP_REMAP_TTL, 0, "9");
        r.SetTableValue(ORIGINAL_IP, 0, "239.1.1.1");
        r.SetTableValue(NEW_IP, 0, "239.2.2.2");
        r.SetTableValue(IP_REMAP_MASK, 0, "255.255.255.0");
        r.SetTableValue(IP_REMAP_GATEWAY, 0, "10.0.0.254");
        r.SetTableValue(ORIGINAL_PORT, 0, "5000");
        r.SetTableValue(NEW_PORT, 0, "6000");
        r.SetTableValue(SOURCE_SOURCE_REMAP, 0, "1");
        ASSERT_TRUE(extended ? r.WriteIpRemapExtended() : r.WriteIpRemap());

        const auto written = k.Got(kWriteRemap);
        ASSERT_EQ(written.size(), 1u);
        const Bytes& m = written[0].bytes;
        ASSERT_EQ(m.size(), extended ? 442u : 282u);
        const size_t rule = extended ? 26 : 16;
        EXPECT_EQ(Slice(m, 2, 2), (Bytes{0x00, 0x01}));
        Bytes first = {0x00, 0x02, 0x00, 0x09, 239, 1, 1, 1, 239, 2, 2, 2, 255, 255, 255, 0};
        if (extended) first.insert(first.end(), {10, 0, 0, 254, 0x13, 0x88, 0x17, 0x70, 0x00, 0x01});
        EXPECT_EQ(Slice(m, 4, rule), first);
        for (int row = 1; row < 4; ++row)
            EXPECT_EQ(Slice(m, 4 + rule * static_cast<size_t>(row), 2), (Bytes{0x00, static_cast<uint8_t>(row == 3 ? 3 : 0)}))
                << row;
        for (int id : K700IpRemapParamIds) EXPECT_FALSE(r.IsDirty(id)) << ReceiverParamName(id);
        EXPECT_EQ(r.GetTableValue(IP_REMAP_ACTION, 0, false)->Text(), "2");

        // A fresh object reads back what the receiver holds; the action as its number.
        k700test::K700Console fresh(k.host);
        ASSERT_TRUE(fresh.opened && fresh.receiver->Login(k700test::kPassword));
        ASSERT_TRUE(extended ? fresh.receiver->ReadIpRemapExtended() : fresh.receiver->ReadIpRemap());
        K700ReceiverBase& back = *fresh.receiver;
        EXPECT_EQ(fresh.Current(IP_REMAP_ENABLE), "1");
        const std::pair<int, const char*> cells[] = {{IP_REMAP_ACTION, "2"},   {IP_REMAP_TTL, "9"},
                                                     {ORIGINAL_IP, "239.1.1.1"}, {NEW_IP, "239.2.2.2"},
                                                     {IP_REMAP_MASK, "255.255.255.0"}};
        for (const auto& [id, text] : cells) EXPECT_EQ(back.GetTableValue(id, 0, true)->Text(), text) << ReceiverParamName(id);
        EXPECT_EQ(back.GetTableValue(IP_REMAP_ACTION, 1, false)->Text(), "0");
        if (extended) {
            EXPECT_EQ(back.GetTableValue(IP_REMAP_GATEWAY, 0, false)->Text(), "10.0.0.254");
            EXPECT_EQ(back.GetTableValue(NEW_PORT, 0, false)->Text(), "6000");
            EXPECT_EQ(back.GetTableValue(SOURCE_SOURCE_REMAP, 0, false)->Text(), "1");
        }
    }
}

// The switch word from IP_REMAP_ENABLE and MCAST_SOURCE_REMAP, and back.
TEST(K700IpRemap, SwitchWord)
{
    struct Case {
        const char* enable;
        const char* sourceRemap;
        uint8_t word;
    };
    for (const Case& c : {Case{"1", "1", 2}, Case{"0", "1", 0}, Case{"1", "0", 1}, Case{"0", "0", 0}}) {
        SCOPED_TRACE(std::string(c.enable) + c.sourceRemap);
        LoggedIn k(R_K700VS2);
        ASSERT_TRUE(k.ready);
        k.Stage({{IP_REMAP_ENABLE, c.enable}, {MCAST_SOURCE_REMAP, c.sourceRemap}});
        ASSERT_TRUE(k.receiver().WriteIpRemap());
        ASSERT_EQ(k.Got(kWriteRemap).size(), 1u);
        EXPECT_EQ(k.Got(kWriteRemap)[0].bytes[3], c.word);
        ASSERT_TRUE(k.receiver().ReadIpRemap());
        k.ExpectCurrent({{IP_REMAP_ENABLE, c.word != 0 ? "1" : "0"}, {MCAST_SOURCE_REMAP, c.word == 2 ? "1" : "0"}});
    }
    // A word the receiver should not send leaves the switch and clears the source remapping.
    LoggedIn k(R_K700VS2);
    ASSERT_TRUE(k.ready);
    k.host.WithState([](emulator::K700State& s) { s.ipRemap[1] = 2; });
    ASSERT_TRUE(k.receiver().ReadIpRemap());
    k.host.WithState([](emulator::K700State& s) { s.ipRemap[1] = 5; });
    ASSERT_TRUE(k.receiver().ReadIpRemap());
    k.ExpectCurrent({{IP_REMAP_ENABLE, "1"}, {MCAST_SOURCE_REMAP, "0"}});
}

// The keys travel enciphered: the receiver, deciphering them, finds the odd key of PID 0x100 under
// the word 0x2100 and an upper-case key as its bytes; they come back in lower case.
TEST(K700FixedKeys, WrittenEncipheredAndReadBack)
{
    LoggedIn k(R_K700DFK);
    ASSERT_TRUE(k.ready);
    K700ReceiverBase& r = k.receiver();
    r.SetTableValue(FIXED_KEY_PID, 0, "256");
    r.SetTableValue(FIXED_KEY_SIGN, 0, "1");
    r.SetTableValue(FIXED_KEY, 0, "0123456789ABCDEF");
    r.SetTableValue(FIXED_KEY_PID, 1, "256");
    r.SetTableValue(FIXED_KEY_SIGN, 1, "0");
    r.SetTableValue(FIXED_KEY, 1, "fedcba9876543210");
    ASSERT_TRUE(r.WriteFixedKeys());
    const auto written = k.Got(kWriteFixedKeys);
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].bytes.size(), 664u);
    EXPECT_NE(Slice(written[0].bytes, 2, 10), (Bytes{0x21, 0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
    const std::array<uint8_t, 640> keys = k.host.WithState([](emulator::K700State& s) { return s.fixedKeys; });
    EXPECT_EQ(Bytes(keys.begin(), keys.begin() + 30),
              (Bytes{0x21, 0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x00, 0xFE, 0xDC, 0xBA,
                     0x98, 0x76, 0x54, 0x32, 0x10, 0x1F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.GetTableValue(FIXED_KEY, 0, false)->Text(), "0123456789ABCDEF");
    for (int id : K700FixedKeyParamIds) EXPECT_FALSE(r.IsDirty(id));

    k.host.WithState([](emulator::K700State& s) { s.fixedKeys[20] = 0x3F; });
    ASSERT_TRUE(r.ReadFixedKeys());
    EXPECT_EQ(r.GetTableValue(FIXED_KEY, 0, true)->Text(), "0123456789abcdef");
    const std::pair<int, const char*> rows[][2] = {{{FIXED_KEY_PID, "256"}, {FIXED_KEY_SIGN, "1"}},
                                                   {{FIXED_KEY_PID, "256"}, {FIXED_KEY_SIGN, "0"}},
                                                   {{FIXED_KEY_PID, "8191"}, {FIXED_KEY_SIGN, "1"}}};
    for (int row = 0; row < 3; ++row)
        for (const auto& [id, text] : rows[row]) EXPECT_EQ(r.GetTableValue(id, row, false)->Text(), text) << row;

    // A key that is not 16 hexadecimal digits stops the write before it is sent.
    r.SetTableValue(FIXED_KEY, 5, "0123456789ABCDEG");
    EXPECT_FALSE(r.WriteFixedKeys());
    EXPECT_EQ(k.Got(kWriteFixedKeys).size(), 1u);
    EXPECT_TRUE(r.IsDirty(FIXED_KEY));
}

}  // namespace
