// The RF, network and reboot messages of the K500 and K40-plus families, and the reset to defaults.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "families/ReceiverK40PLUS.h"
#include "families/ReceiverK500.h"
#include "families/ReceiverK500CAPROCS.h"
#include "families/ReceiverK500CAPRORSACS.h"
#include "families/ReceiverK500PRO.h"
#include "tests/families/FamilyReports.h"

namespace {

using familytest::Signed;
using Settings = std::map<int, std::string>;

// Builds a receiver from a status report of its own model and stages the settings on it. The
// default-constructed Model serves only to look up the model number. A setting the model refuses
// fails the test, so callers must leave out what a model lacks.
template <class Model>
std::unique_ptr<Model> Staged(const Settings& settings)
{
    auto receiver = std::make_unique<Model>(familytest::FamilyReport(*FindSignedModel(Model().GetModel())));
    for (const auto& [id, text] : settings) EXPECT_TRUE(receiver->SetParam(id, text)) << id;
    return receiver;
}

// The base case in numbers: 27500 is 0x6b6c, 1234 in tenths is 12340 or 0x3034, and an LO of 9750
// with the carrier below it is -9750 or 0xd9ea. The four LNB settings at 1 (power, polarity, long
// line, tone) together give 0x53.
const Settings kRf = {
    {SYMBOL_RATE, "27500"},   {LBAND_FREQUENCY, "1234"},    {DVB_SIGNAL_TYPE_CONTROL, "2"},
    {LNB_POWER, "1"},         {BAND, "0"},                  {POLARITY, "1"},
    {HI_VOLTAGE_SWITCH, "0"}, {LONG_LINE_COMPENSATION_SWITCH, "1"}, {POLARITY_SWITCHING_VOLTAGE, "0"},
    {BAND_SWITCHING_TONE_FREQUENCY, "1"}, {LO_FREQUENCY, "9750"}, {CARRIER_OVER_LO, "0"},
};

// Takes the base by value, so the shared constants stay as they are. A change replaces the entry
// with the same id or adds a new one.
Settings With(Settings settings, const Settings& changes)
{
    for (const auto& [id, text] : changes) settings[id] = text;
    return settings;
}

TEST(FamilyMessages, RfSettingsByteForByte)
{
    struct Case {
        const char* what;
        Settings settings;
        std::vector<uint8_t> k500;  // bytes 0-7; the K40-plus message differs in bytes 4 and 5 only
        uint8_t k40Byte4;
    };
    // Type 2 alone adds 0x80 to byte 4, turning 0x53 into 0xd3. L-band is rounded to a whole
    // number before it is put in tenths: 1234.6 becomes 1235, then 12350 or 0x303e. Only the low
    // 16 bits are kept, so 12000 gives 120000 or 0x1d4c0 and is sent as 0xd4c0. An LO of 10750
    // below the carrier stays positive as 0x29fe.
    const Case cases[] = {
        {"DVB-S2, carrier below the LO", kRf, {0x6b, 0x6c, 0x30, 0x34, 0xd3, 0x00, 0xd9, 0xea}, 0x53},
        {"automatic type, carrier above the LO, L-band rounded",
         With(kRf, {{DVB_SIGNAL_TYPE_CONTROL, "0"}, {CARRIER_OVER_LO, "1"}, {LO_FREQUENCY, "10750"},
                    {LBAND_FREQUENCY, "1234.6"}}),
         {0x6b, 0x6c, 0x30, 0x3e, 0x53, 0x00, 0x29, 0xfe}, 0x53},
        {"DVB-S, every LNB flag off, L-band past 16 bits",
         With(kRf, {{DVB_SIGNAL_TYPE_CONTROL, "1"}, {LNB_POWER, "0"}, {POLARITY, "0"}, {LONG_LINE_COMPENSATION_SWITCH, "0"},
                    {BAND_SWITCHING_TONE_FREQUENCY, "0"}, {LBAND_FREQUENCY, "12000"}}),
         {0x6b, 0x6c, 0xd4, 0xc0, 0x00, 0x00, 0xd9, 0xea}, 0x00},
        {"every LNB flag on", With(kRf, {{BAND, "1"}, {HI_VOLTAGE_SWITCH, "1"}, {POLARITY_SWITCHING_VOLTAGE, "1"}}),
         {0x6b, 0x6c, 0x30, 0x34, 0xff, 0x00, 0xd9, 0xea}, 0x7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto k500 = Staged<ReceiverK500>(c.settings);
        Settings k40Settings = c.settings;
        // Staged fails on a refused setting, and the K40-plus model has no DVB type to set.
        k40Settings.erase(DVB_SIGNAL_TYPE_CONTROL);
        auto k40 = Staged<ReceiverK40PLUS>(k40Settings);

        std::vector<uint8_t> expected = c.k500;
        expected.resize(8);
        expected.insert(expected.end(), {0x34, 0x12});  // nonce 0x1234, low byte first
        std::vector<uint8_t> message = Signed(k500->RfSettingsBody(), 0x1234);
        // The 30 bytes are 8 of settings, 2 of nonce and 20 of HMAC-SHA1 digest. Only the first 10
        // are compared here, and the size is asserted first so that the ranges below stay inside
        // the message.
        ASSERT_EQ(message.size(), 30u);
        EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.begin() + 10), expected);

        // The K40-plus message has no type bit in byte 4, so 0xd3 becomes 0x53, and its byte 5 is
        // 8 where the K500 has 0. The rest must be identical.
        expected[4] = c.k40Byte4;
        expected[5] = 8;
        message = Signed(k40->RfSettingsBody(), 0x1234);
        EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.begin() + 10), expected);
    }
}

// The ports are sent high byte first: 6516 is 0x1974 and 8309 is 0x2075.
const Settings kNetwork = {
    {RECEIVER_IP, "127.0.0.5"},     {SUBNET_MASK, "255.255.255.0"}, {DEFAULT_GATEWAY_IP, "127.0.0.1"},
    {UNICAST_STATUS_IP, "10.1.2.3"}, {UNICAST_STATUS_PORT, "6516"},  {BROADCAST_STATUS_PORT, "8309"},
    {IGMP_ENABLE, "1"},
};

TEST(FamilyMessages, NetworkSettingsByteForByte)
{
    struct Case {
        const char* what;
        Settings settings;
        std::vector<uint8_t> bytes;  // bytes 0-23
    };
    const Case cases[] = {
        {"IGMP on", kNetwork, {0x7f, 0x00, 0x00, 0x05, 0xff, 0xff, 0xff, 0x00, 0x7f, 0x00, 0x00, 0x01,
                               0x0a, 0x01, 0x02, 0x03, 0x19, 0x74, 0x20, 0x75, 0x00, 0x04, 0x00, 0x00}},
        {"IGMP off, no unicast status", With(kNetwork, {{IGMP_ENABLE, "0"}, {UNICAST_STATUS_IP, "0.0.0.0"},
                                                         {UNICAST_STATUS_PORT, "0"}, {BROADCAST_STATUS_PORT, "65000"}}),
         {0x7f, 0x00, 0x00, 0x05, 0xff, 0xff, 0xff, 0x00, 0x7f, 0x00, 0x00, 0x01,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xfd, 0xe8, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unlike the RF message, this one has the same bytes in both families, so one expectation
        // serves for both.
        for (bool k500Family : {true, false}) {
            std::optional<std::array<uint8_t, 46>> body = k500Family
                                                              ? Staged<ReceiverK500>(c.settings)->NetworkSettingsBody()
                                                              : Staged<ReceiverK40PLUS>(c.settings)->NetworkSettingsBody();
            ASSERT_TRUE(body.has_value());
            // Signing puts the nonce at bytes 24 and 25, low byte first, so 0xbeef appears as ef
            // be. The digest takes up the remaining 20 of the 46 bytes.
            std::vector<uint8_t> message = Signed(*body, 0xbeef);
            std::vector<uint8_t> expected = c.bytes;
            expected.insert(expected.end(), {0xef, 0xbe});
            EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.begin() + 26), expected);
        }
    }
}

TEST(FamilyMessages, NetworkSettingsRefuseWhatIsNotAnAddress)
{
    const Settings refused[] = {
        {{RECEIVER_IP, "127.0.0"}},
        {{RECEIVER_IP, "0.0.0.0"}},
        {{RECEIVER_IP, "255.255.255.255"}},
        {{RECEIVER_IP, "0"}},
        {{SUBNET_MASK, "255.255.255.0.1"}},
        {{DEFAULT_GATEWAY_IP, "127.0.0.256"}},
        {{UNICAST_STATUS_IP, "10-1-2-3"}},
        {{UNICAST_STATUS_IP, ""}},
    };
    for (const Settings& change : refused) {
        SCOPED_TRACE(change.begin()->second);
        // Staged expects each of these texts to be accepted, so the refusal has to come from
        // building the body. The write then fails and the setting stays dirty for a later
        // correction.
        auto receiver = Staged<ReceiverK500>(With(kNetwork, change));
        EXPECT_FALSE(receiver->NetworkSettingsBody().has_value());
        EXPECT_FALSE(receiver->WriteNetworkConfig());
        EXPECT_TRUE(receiver->IsDirty(change.begin()->first));
    }
    // Nothing staged and nothing read: no address to send.
    ReceiverK500 unread;
    EXPECT_FALSE(unread.NetworkSettingsBody().has_value());
}

// The guard word is a protocol setting: the default, then a word set for the whole library.
TEST(FamilyMessages, RebootCarriesTheGuardWordOfTheSettings)
{
    // Of the 26 bytes, 4 are the guard word, 2 the nonce and 20 the digest. The nonce 0x0102 shows
    // up as 02 01.
    const std::vector<uint8_t> message = Signed(SignedFamilyBase::RebootBody(), 0x0102);
    ASSERT_EQ(message.size(), 26u);
    EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.begin() + 6),
              (std::vector<uint8_t>{0x52, 0x42, 0x4f, 0x54, 0x02, 0x01}));

    // The settings are shared by the whole process. They are put back as soon as the body is
    // built, before the check, so that later tests see the default word again.
    const ProtocolSettings saved = GetProtocolSettings();
    ProtocolSettings changed = saved;
    changed.rebootGuardWord = {0x11, 0x22, 0x33, 0x44};
    SetProtocolSettings(changed);
    const std::array<uint8_t, 26> body = SignedFamilyBase::RebootBody();
    SetProtocolSettings(saved);
    EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.begin() + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
}

// Values that came with the report are current but not dirty, so both writes have nothing to send
// and must count that as success.
TEST(FamilyMessages, NothingDirtyNothingToWrite)
{
    auto receiver = Staged<ReceiverK500>({});
    EXPECT_TRUE(receiver->WriteRfConfig());
    EXPECT_TRUE(receiver->WriteNetworkConfig());
}

TEST(FamilyResetToDefaults, SoundDefaultsAndTheNetworkKept)
{
    // An empty string and nullptr mean different things here: the first expects a valid pending
    // value with empty text, the second expects no valid pending value at all.
    struct Expect {
        int id;
        const char* pending;  // nullptr: not valid
        bool dirty;
    };
    struct Case {
        const char* what;
        std::function<std::unique_ptr<SignedFamilyBase>()> make;
        bool withNetwork;
        std::vector<Expect> expected;
    };
    // Without the network flag, the network settings must be left unstaged, so that a later write
    // can't move the receiver to 0.0.0.0. With it they are staged as zeros like the other
    // settings. The key file is the exception among the staged ones: it ends up empty and not
    // dirty.
    const Case cases[] = {
        {"CS model without network",
         [] { return std::make_unique<ReceiverK500CAPROCS>(familytest::FamilyReport(*FindSignedModel(R_K500CAPROCS))); },
         false,
         {{RECEIVER_IP, nullptr, false},
          {BROADCAST_STATUS_PORT, nullptr, false},
          {IGMP_ENABLE, nullptr, false},
          {SYMBOL_RATE, "0", true},
          {DVB_SIGNAL_TYPE_CONTROL, "0", true},
          {PASSWORD, "0", true},
          {CIPHER_SABER_KEY_FILE, "", false},
          {CIPHER_SABER_ITERATIONS, "0", true},
          {PID, "0", true},
          {CA_PROGRAM_NUMBER, "0", true}}},
        {"RSA CS model with network",
         [] {
             return std::make_unique<ReceiverK500CAPRORSACS>(
                 familytest::FamilyReport(*FindSignedModel(R_K500CAPRORSACS)));
         },
         true,
         {{RECEIVER_IP, "0.0.0.0", true},
          {SUBNET_MASK, "0.0.0.0", true},
          {DEFAULT_GATEWAY_IP, "0.0.0.0", true},
          {UNICAST_STATUS_IP, "0.0.0.0", true},
          {UNICAST_STATUS_PORT, "0", true},
          {IGMP_ENABLE, "0", true},
          {CS_SERVER_IP, "0.0.0.0", true},
          {CS_SERVER_PORT, "0", true}}},
        {"Pro model stream destination",
         [] { return std::make_unique<ReceiverK500PRO>(familytest::FamilyReport(*FindSignedModel(R_K500PRO))); },
         false,
         {{STREAM_DESTINATION_IP, "0.0.0.0", true}, {STREAM_DESTINATION_PORT, "0", true}, {FORWARD_ALL_FLAG, "0", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SignedFamilyBase> receiver = c.make();
        // These give the reset something to replace: a staged file path and a table row that
        // differs from its default. The results are ignored because a model may lack the setting.
        // Both must come before ResetToDefaults.
        receiver->SetParam(CIPHER_SABER_KEY_FILE, "/tmp/old.csk");
        receiver->SetTableValue(PID, 5, "100");
        receiver->ResetToDefaults(c.withNetwork);
        for (const Expect& e : c.expected) {
            SCOPED_TRACE(ReceiverParamName(e.id));
            // A write-only setting can't be checked by reading it back, so its pending value is
            // only compared for equality.
            if (e.pending && !receiver->IsParamReadable(e.id)) {
                EXPECT_TRUE(receiver->ParamEquals(e.id, e.pending, true));  // the write-only password
            } else if (e.pending) {
                EXPECT_TRUE(receiver->GetParam(e.id, true)->IsValid());
                EXPECT_EQ(receiver->GetParam(e.id, true)->Text(), e.pending);
            } else {
                EXPECT_FALSE(receiver->GetParam(e.id, true)->IsValid());
            }
            EXPECT_EQ(receiver->IsDirty(e.id), e.dirty);
        }
        // Table rows take their column defaults; identity is not touched.
        EXPECT_EQ(receiver->GetTableValue(PID, 5, true)->Text(), "8191");
        // DEVICE_TYPE is read as a current value, the one that came with the report, and must
        // still be the model's number after the reset.
        EXPECT_EQ(receiver->GetParam(DEVICE_TYPE, false)->Text(), std::to_string(dynamic_cast<ReceiverBase&>(*receiver).GetModel()));
    }
}

}  // namespace
