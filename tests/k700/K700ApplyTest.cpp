// A K700 receiver's whole configuration against the emulator, which logs the opcodes it takes:
// the order and choice of the groups an apply writes and a read-back reads, and every group of
// three models round-tripped into a fresh object.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <utility>

#include "core/ReceiverModel.h"
#include "k700/K700ConfigGroups.h"
#include "tests/k700/K700LoggedIn.h"

namespace {

using k700test::LoggedIn;
using Opcodes = std::vector<uint16_t>;

constexpr uint16_t kWriteRf = 0x8000, kWriteNetwork = 0x8001, kWriteContent = 0x8006, kReadContent = 0x8007,
                   kWriteRemap = 0x8009, kReadRemap = 0x800A, kReadRf = 0x800D, kReadNetwork = 0x800E,
                   kWriteFixedKeys = 0x8015;

Opcodes Taken(LoggedIn& k)
{
    return k.host.WithState([](emulator::K700State& s) { return std::exchange(s.opcodes, {}); });
}

// The opcodes without the repeats of one exchange's tries.
Opcodes Exchanges(const Opcodes& opcodes)
{
    Opcodes once;
    for (uint16_t opcode : opcodes)
        if (once.empty() || once.back() != opcode) once.push_back(opcode);
    return once;
}

TEST(K700Apply, GroupsInOrderEachOnlyWhenChanged)
{
    LoggedIn k(R_K700DFK);
    ASSERT_TRUE(k.ready);
    K700ReceiverBase& r = k.receiver();
    Taken(k);
    EXPECT_TRUE(r.ApplyConfig(0));
    EXPECT_EQ(Taken(k), Opcodes{});

    // Defaults mark every group the model has; the network settings stay as they were.
    r.ResetToDefaults(false);
    ASSERT_TRUE(r.ApplyConfig(0));
    EXPECT_EQ(Taken(k), (Opcodes{kWriteContent, kWriteRf, kWriteFixedKeys, kWriteRemap}));

    // Only RF and network changed: the check of the receiver follows the network write.
    k.Stage({{SYMBOL_RATE, "30000"}, {SUBNET_MASK, "255.255.0.0"}});
    ASSERT_TRUE(r.ApplyConfig(0));
    EXPECT_EQ(Taken(k), (Opcodes{kWriteRf, kWriteNetwork}));
}

// The groups each model has: a K700R no fixed keys and no IP remap, a K700M the extended rules.
TEST(K700Apply, TheModelsGroups)
{
    struct Case {
        int model;
        Opcodes written;
        Opcodes read;
    };
    const Case cases[] = {
        {R_K700R, {kWriteContent, kWriteRf, kWriteNetwork}, {kReadNetwork, kReadRf, kReadContent}},
        {R_K700M, {kWriteContent, kWriteRf, kWriteRemap, kWriteNetwork}, {kReadNetwork, kReadRf, kReadRemap, kReadContent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ReceiverModelDisplayName(c.model));
        LoggedIn k(c.model);
        ASSERT_TRUE(k.ready);
        K700ReceiverBase& r = k.receiver();
        r.ResetToDefaults(false);
        k.Stage({{SUBNET_MASK, "255.255.0.0"}});
        Taken(k);
        ASSERT_TRUE(r.ApplyConfig(0));
        EXPECT_EQ(Taken(k), c.written);
        ASSERT_TRUE(r.ReadConfiguration());
        EXPECT_EQ(Taken(k), c.read);
    }
}

// The first group without an echo ends the apply: what was written before it stays current, what
// comes after it is not sent.
TEST(K700Apply, ASilentGroupStopsTheRest)
{
    emulator::K700State state;
    state.unansweredOpcodes = {kWriteRf};
    LoggedIn k(R_K700VS2, state);
    ASSERT_TRUE(k.ready);
    K700ReceiverBase& r = k.receiver();
    r.SetTableValue(VPROGRAM_NUMBER, 0, "101");
    k.Stage({{SYMBOL_RATE, "30000"}, {IP_REMAP_ENABLE, "1"}, {SUBNET_MASK, "255.255.0.0"}});
    Taken(k);
    EXPECT_FALSE(r.ApplyConfig(0));
    EXPECT_EQ(Exchanges(Taken(k)), (Opcodes{kWriteContent, kWriteRf}));
    EXPECT_EQ(r.GetTableValue(VPROGRAM_NUMBER, 0, false)->Text(), "101");
    EXPECT_FALSE(r.IsDirty(VPROGRAM_NUMBER));
    for (int id : {SYMBOL_RATE, IP_REMAP_ENABLE, SUBNET_MASK}) EXPECT_TRUE(r.IsDirty(id)) << ReceiverParamName(id);
}

// A read that goes unanswered does not stop the others; the read-back then answers false.
TEST(K700Apply, ReadBackGoesOnPastAFailedRead)
{
    emulator::K700State state;
    state.unansweredOpcodes = {kReadNetwork};
    state.rfSettings[1] = 0x64;  // symbol rate 100
    LoggedIn k(R_K700VS2, state);
    ASSERT_TRUE(k.ready);
    Taken(k);
    EXPECT_FALSE(k.receiver().ReadConfiguration());
    EXPECT_EQ(Exchanges(Taken(k)), (Opcodes{kReadNetwork, kReadRf, kReadRemap, kReadContent}));
    k.ExpectCurrent({{SYMBOL_RATE, "100"}});
}

// --- round trip ---------------------------------------------------------------------------------

// Stages a value in every group the model has, on every row kind it carries.
void StageEverything(LoggedIn& k)
{
    K700ReceiverBase& r = k.receiver();
    const bool programs = r.HasParam(VPROGRAM_NUMBER);
    k.Stage({{SYMBOL_RATE, "29900"}, {LBAND_FREQUENCY, "1234.5"}, {LO_FREQUENCY, "9750"}, {CARRIER_OVER_LO, "1"},
             {LNB_POWER, "1"}, {POLARITY, "1"}, {AUTO_SYMBOL_RATE, "1"}, {SUBNET_MASK, "255.255.0.0"},
             {IGMP_ENABLE, "1"}});
    if (r.HasParam(GOLD_CODE)) k.Stage({{GOLD_CODE, "70000"}, {INPUT_STREAM_IDENTIFIER, "12"}, {TARGET_MODCOD, "9"}});
    if (r.HasParam(FORWARD_ALL_FLAG))
        k.Stage({{FORWARD_ALL_FLAG, "1"}, {FORWARD_NULLS_FLAG, "1"}, {STREAM_DESTINATION_IP, "239.7.7.7"},
                 {STREAM_DESTINATION_PORT, "7000"}});
    for (int row = 0; row < 16; ++row) {
        const std::string n = std::to_string(row + 1);
        if (programs) {
            r.SetTableValue(VPROGRAM_TYPE, row, row % 2 ? "128" : "129");
            r.SetTableValue(VPROGRAM_NUMBER, row, std::to_string(1000 + row));
            r.SetTableValue(VPROGRAM_SDT_FLAG, row, row % 3 ? "1" : "0");
            r.SetTableValue(VPROGRAM_CAT_FLAG, row, row % 2 ? "1" : "0");
            r.SetTableValue(VPROGRAM_DESTINATION_IP, row, "239.1.1." + n);
            r.SetTableValue(VPROGRAM_DESTINATION_PORT, row, std::to_string(5000 + row));
            r.SetTableValue(VPROGRAM_DESTINATION_TTL, row, n);
            for (int c = 0; c < 8; ++c) r.SetSubTableValue(VPROGRAM_PID, row, c, std::to_string(100 * row + c));
        } else {
            r.SetTableValue(PID, row, row == 15 ? "8191" : std::to_string(256 + row));
        }
        if (r.HasParam(IP_REMAP_ENABLE)) {
            r.SetTableValue(IP_REMAP_ACTION, row, std::to_string(row % 4));
            r.SetTableValue(IP_REMAP_TTL, row, n);
            r.SetTableValue(ORIGINAL_IP, row, "239.2.2." + n);
            r.SetTableValue(NEW_IP, row, "239.3.3." + n);
            r.SetTableValue(IP_REMAP_MASK, row, "255.255.255.0");
        }
        if (r.HasParam(IP_REMAP_GATEWAY)) {
            r.SetTableValue(IP_REMAP_GATEWAY, row, "10.0.0." + n);
            r.SetTableValue(ORIGINAL_PORT, row, std::to_string(6000 + row));
            r.SetTableValue(NEW_PORT, row, std::to_string(7000 + row));
            r.SetTableValue(SOURCE_SOURCE_REMAP, row, row % 2 ? "1" : "0");
        }
    }
    if (r.HasParam(IP_REMAP_ENABLE)) k.Stage({{IP_REMAP_ENABLE, "1"}});
    if (r.HasParam(MCAST_SOURCE_REMAP)) k.Stage({{MCAST_SOURCE_REMAP, "1"}});
    if (r.HasParam(SIZE_FIXED_KEY_LIST))
        for (int row = 0; row < 64; ++row) {
            r.SetTableValue(FIXED_KEY_PID, row, std::to_string(300 + row));
            r.SetTableValue(FIXED_KEY_SIGN, row, row % 2 ? "1" : "0");
            const char digits[] = "0123456789abcdef";
            r.SetTableValue(FIXED_KEY, row, std::string("00112233445566") + digits[row / 16] + digits[row % 16]);
        }
}

// Every value an object holds of the groups, as text: the scalars of the groups and every cell of
// the columns its messages carry.
std::vector<std::string> Held(K700ReceiverBase& r)
{
    const std::set<int> tables = {PID, VPROGRAM_NUMBER, VPROGRAM_TYPE, VPROGRAM_ALL_AUDIO_FLAG, VPROGRAM_TELETEXT_FLAG,
                                  VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, VPROGRAM_PMT_FLAG, VPROGRAM_SDT_FLAG,
                                  VPROGRAM_NIT_FLAG, VPROGRAM_CAT_FLAG, VPROGRAM_TDT_FLAG, VPROGRAM_DESTINATION_IP,
                                  VPROGRAM_DESTINATION_PORT, VPROGRAM_DESTINATION_TTL, VPROGRAM_PID, FIXED_KEY_PID,
                                  FIXED_KEY, FIXED_KEY_SIGN, SOURCE_SOURCE_REMAP, ORIGINAL_IP, NEW_IP, ORIGINAL_PORT,
                                  NEW_PORT, IP_REMAP_MASK, IP_REMAP_TTL, IP_REMAP_ACTION, IP_REMAP_GATEWAY};
    auto lock = r.LockValues();
    std::vector<std::string> held;
    auto add = [&](int id, const std::string& where, const ParamValue* value) {
        held.push_back(std::string(ReceiverParamName(id)) + where + "=" + value->Text());
    };
    std::vector<int> ids(K700RfParamIds.begin(), K700RfParamIds.end());
    for (auto list : {std::span<const int>(K700NetworkParamIds), std::span<const int>(K700ContentParamIds),
                      std::span<const int>(K700FixedKeyParamIds), std::span<const int>(K700IpRemapParamIds)})
        ids.insert(ids.end(), list.begin(), list.end());
    for (int id : ids) {
        if (!r.HasParam(id)) continue;
        if (!tables.contains(id)) {
            add(id, "", r.GetParam(id, false));
            continue;
        }
        const int rows = id == FIXED_KEY_PID || id == FIXED_KEY || id == FIXED_KEY_SIGN ? 64 : 16;
        for (int row = 0; row < rows; ++row) {
            if (id == VPROGRAM_PID) {
                for (int c = 0; c < 8; ++c)
                    add(id, "[" + std::to_string(row) + "," + std::to_string(c) + "]", r.GetSubTableValue(id, row, c, false));
            } else {
                add(id, "[" + std::to_string(row) + "]", r.GetTableValue(id, row, false));
            }
        }
    }
    return held;
}

TEST(K700RoundTrip, EveryGroupIntoAFreshObject)
{
    for (const int model : {R_K700DFK, R_K700M, R_K700VS2}) {
        SCOPED_TRACE(ReceiverModelDisplayName(model));
        LoggedIn k(model);
        ASSERT_TRUE(k.ready);
        // What is not staged goes out as read.
        ASSERT_TRUE(k.receiver().ReadConfiguration());
        StageEverything(k);
        ASSERT_TRUE(k.receiver().ApplyConfig(0));

        k700test::K700Console fresh(k.host);
        ASSERT_TRUE(fresh.opened && fresh.receiver->Login(k700test::kPassword));
        ASSERT_TRUE(fresh.receiver->ReadConfiguration());
        const std::vector<std::string> written = Held(k.receiver());
        EXPECT_EQ(Held(*fresh.receiver), written);
        EXPECT_GT(written.size(), 100u);
    }
}

}  // namespace
