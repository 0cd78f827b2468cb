// The RF and network settings of a K700 receiver against the emulator: the bytes written and read,
// the rule every group writer follows, and how the sockets follow a receiver that moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "k700/K700ConfigGroups.h"
#include "tests/k700/K700LoggedIn.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::pair<int, const char*>>;

constexpr uint16_t kWriteRf = 0x8000;
constexpr uint16_t kWriteNetwork = 0x8001;
constexpr uint16_t kIdentify = 0x800C;

using k700test::FirstWord;

using k700test::LoggedIn;

struct RfCase {
    const char* name;
    int model;
    Texts staged;
    std::vector<std::pair<size_t, Bytes>> sent;  // bytes of the write at their offsets
    Texts readBack;                              // current values after the read that follows
};

const RfCase kRfCases[] = {
    {"L-band 1450.04 MHz, in tenths of MHz from its single-precision value", R_K700VS2CA,
     {{LBAND_FREQUENCY, "1450.04"}}, {{4, {0x38, 0xA4}}}, {{LBAND_FREQUENCY, "1450.0"}}},
    {"L-band 1450.05 MHz rounds up", R_K700VS2CA, {{LBAND_FREQUENCY, "1450.05"}}, {{4, {0x38, 0xA5}}},
     {{LBAND_FREQUENCY, "1450.1"}}},
    {"the largest symbol rate and L-band", R_K700VS2CA, {{SYMBOL_RATE, "65535"}, {LBAND_FREQUENCY, "6553.5"}},
     {{2, {0xFF, 0xFF, 0xFF, 0xFF}}}, {{SYMBOL_RATE, "65535"}, {LBAND_FREQUENCY, "6553.5"}}},
    {"LO 10600 with the carrier below it", R_K700VS2CA, {{LO_FREQUENCY, "10600"}, {CARRIER_OVER_LO, "0"}},
     {{8, {0xD6, 0x98}}}, {{LO_FREQUENCY, "10600"}, {CARRIER_OVER_LO, "0"}}},
    {"LNB bits: polarity is bit 1, band bit 2, the tone bit 6", R_K700VS2CA,
     {{LNB_POWER, "0"}, {POLARITY, "1"}, {BAND, "0"}, {BAND_SWITCHING_TONE_FREQUENCY, "1"}, {HI_VOLTAGE_SWITCH, "0"},
      {LONG_LINE_COMPENSATION_SWITCH, "0"}, {POLARITY_SWITCHING_VOLTAGE, "0"}},
     {{6, {0x42}}}, {{POLARITY, "1"}, {BAND_SWITCHING_TONE_FREQUENCY, "1"}, {BAND, "0"}, {LNB_POWER, "0"}}},
    {"search: both signal types, automatic symbol rate, stream selection", R_K700VS2CA,
     {{DVB_SIGNAL_TYPE_CONTROL, "0"}, {AUTO_SYMBOL_RATE, "1"}, {ISI_ENABLE, "1"}}, {{7, {0x0F}}},
     {{DVB_SIGNAL_TYPE_CONTROL, "0"}, {AUTO_SYMBOL_RATE, "1"}, {ISI_ENABLE, "1"}}},
    {"search: DVB-S2 only, a stream, its mask and the target MODCOD", R_K700VS2CA,
     {{DVB_SIGNAL_TYPE_CONTROL, "2"}, {AUTO_SYMBOL_RATE, "0"}, {ISI_ENABLE, "0"}, {INPUT_STREAM_IDENTIFIER, "35"},
      {INPUT_STREAM_IDENTIFIER_MASK, "255"}, {TARGET_MODCOD, "13"}},
     {{7, {0x04}}, {14, {0x00, 0x23, 0x00, 0xFF, 0x00, 0x0D}}},
     {{DVB_SIGNAL_TYPE_CONTROL, "2"}, {INPUT_STREAM_IDENTIFIER, "35"}, {INPUT_STREAM_IDENTIFIER_MASK, "255"},
      {TARGET_MODCOD, "13"}}},
    {"search of a model without signal type control", R_K700, {{AUTO_SYMBOL_RATE, "0"}}, {{7, {0x02}}},
     {{AUTO_SYMBOL_RATE, "0"}}},
    {"gold code 262143 in two words", R_K700VS2CA, {{GOLD_CODE, "262143"}}, {{10, {0x00, 0x03, 0xFF, 0xFF}}},
     {{GOLD_CODE, "262143"}}},
    {"a model without gold code and stream selection sends zeros", R_K700, {{SYMBOL_RATE, "27500"}},
     {{10, Bytes(10, 0)}}, {{SYMBOL_RATE, "27500"}}},
};

TEST(K700RfSettings, WrittenBytesAndReadBack)
{
    for (const RfCase& c : kRfCases) {
        SCOPED_TRACE(c.name);
        LoggedIn k(c.model);
        ASSERT_TRUE(k.ready);
        k.Stage(c.staged);
        ASSERT_TRUE(k.receiver().WriteRfSettings());
        const auto written = k.Got(kWriteRf);
        ASSERT_EQ(written.size(), 1u);
        ASSERT_EQ(written[0].bytes.size(), 42u);
        for (const auto& [offset, bytes] : c.sent)
            EXPECT_EQ(Bytes(written[0].bytes.begin() + static_cast<long>(offset),
                            written[0].bytes.begin() + static_cast<long>(offset + bytes.size())),
                      bytes)
                << "at " << offset;
        for (int id : K700RfParamIds) EXPECT_FALSE(k.receiver().IsDirty(id)) << ReceiverParamName(id);

        // The emulated receiver keeps what it got and answers the read with it.
        ASSERT_TRUE(k.receiver().ReadRfSettings());
        k.ExpectCurrent(c.readBack);
    }
}

// What the read makes of reply fields that no write of the console sends.
TEST(K700RfSettings, ReplyFieldsOnlyAReceiverSends)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    k.SetRfState({0x01, 0x00,              // symbol rate 256
                  0x00, 0x32,              // L-band 5.0 MHz
                  0x00, 0x06,              // LNB bits none; both signal type bits, no automatic rate
                  0x00, 0x00,              // LO 0
                  0xFF, 0xFE, 0x12, 0x34,  // gold code: byte 10 of no account, two bits of byte 11
                  0x01, 0x23,              // stream identifier: its low byte only
                  0x01, 0xFF,              // mask likewise
                  0x80, 0x01});            // target MODCOD: the whole word
    ASSERT_TRUE(k.receiver().ReadRfSettings());
    k.ExpectCurrent({{SYMBOL_RATE, "256"},
                     {LBAND_FREQUENCY, " 5.0"},
                     {DVB_SIGNAL_TYPE_CONTROL, "0"},
                     {AUTO_SYMBOL_RATE, "0"},
                     {LO_FREQUENCY, "0"},
                     {CARRIER_OVER_LO, "1"},
                     {GOLD_CODE, "135732"},
                     {INPUT_STREAM_IDENTIFIER, "35"},
                     {INPUT_STREAM_IDENTIFIER_MASK, "255"},
                     {TARGET_MODCOD, "32769"}});
}

// A value that does not fit its 16-bit field fails the write before anything is sent.
TEST(K700RfSettings, ValuesBeyondTheirFieldsAreNotSent)
{
    const Texts cases[] = {{{SYMBOL_RATE, "65536"}}, {{SYMBOL_RATE, "-1"}}, {{LBAND_FREQUENCY, "6553.55"}},
                           {{LBAND_FREQUENCY, "-1"}}, {{LBAND_FREQUENCY, "1e30"}}};
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    for (const Texts& staged : cases) {
        SCOPED_TRACE(staged[0].second);
        k.Stage(staged);
        EXPECT_FALSE(k.receiver().ApplyConfig(0));
        EXPECT_TRUE(k.receiver().IsDirty(staged[0].first));
        k.receiver().DiscardChanges();
    }
    EXPECT_EQ(k.Got(kWriteRf).size(), 0u);
}

// The rule of every group writer, shown on the RF group.
TEST(K700GroupWriter, SendsWhenDirtyAndCommitsOnlyWhatWasEchoed)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    k.SetRfState({0x6B, 0x6C});  // the receiver's symbol rate: 27500
    ASSERT_TRUE(k.receiver().ReadRfSettings());
    const int seen = k.host.Received();

    // Nothing dirty: nothing sent, done.
    EXPECT_TRUE(k.receiver().ApplyConfig(0));
    EXPECT_EQ(k.host.Received(), seen);

    // An enumerated value becomes current as its number; the symbol rate, never staged, goes out
    // as the current value and stays as it was.
    k.Stage({{LNB_POWER, "1"}, {BAND, "high"}, {POLARITY_SWITCHING_VOLTAGE, "1"}});
    ASSERT_TRUE(k.receiver().ApplyConfig(0));
    k.ExpectCurrent({{LNB_POWER, "1"}, {BAND, "0"}, {POLARITY_SWITCHING_VOLTAGE, "1"}, {SYMBOL_RATE, "27500"}});
    const auto written = k.Got(kWriteRf);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(Bytes(written[0].bytes.begin() + 2, written[0].bytes.begin() + 4), (Bytes{0x6B, 0x6C}));
    EXPECT_EQ(written[0].bytes[6], 0x21);

    // No echo: false, and every mark and current value stays.
    k.host.SetFaults({.silent = true});
    k.Stage({{SYMBOL_RATE, "30000"}, {LNB_POWER, "0"}});
    EXPECT_FALSE(k.receiver().ApplyConfig(0));
    EXPECT_TRUE(k.receiver().IsDirty(SYMBOL_RATE));
    EXPECT_TRUE(k.receiver().IsDirty(LNB_POWER));
    k.ExpectCurrent({{SYMBOL_RATE, "27500"}, {LNB_POWER, "1"}});
}

TEST(K700Apply, OnlyWithIdZeroAndNothingAfterAGroupThatFailed)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    k.Stage({{SYMBOL_RATE, "30000"}, {SUBNET_MASK, "255.255.0.0"}});
    EXPECT_FALSE(k.receiver().ApplyConfig(192));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(k.host.Received(), 1);  // the login's status request

    k.host.SetFaults({.silent = true});
    EXPECT_FALSE(k.receiver().ApplyConfig(0));
    EXPECT_EQ(k.Got(kWriteRf).size(), 4u);  // every try
    EXPECT_EQ(k.Got(kWriteNetwork).size(), 0u);
    EXPECT_TRUE(k.receiver().IsDirty(SUBNET_MASK));
}

TEST(K700Defaults, EveryWritableSettingStagedWithOrWithoutTheNetwork)
{
    for (bool withNetwork : {false, true}) {
        SCOPED_TRACE(withNetwork);
        LoggedIn k(R_K700M);
        ASSERT_TRUE(k.ready);
        const std::string address = k.console.Current(RECEIVER_IP);
        k.Stage({{SUBNET_MASK, "255.255.0.0"}});
        k.receiver().ResetToDefaults(withNetwork);

        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
            const bool kept = !withNetwork && std::ranges::count(K700NetworkParamIds, id) > 0;
            if (k.receiver().HasParam(id) && k.receiver().IsParamWritable(id) && !kept) {
                EXPECT_TRUE(k.receiver().IsDirty(id)) << ReceiverParamName(id);
            }
        }
        auto pending = [&](int id) { return k.receiver().GetParam(id, true)->Text(); };
        EXPECT_EQ(pending(SYMBOL_RATE), "0");
        EXPECT_EQ(pending(STREAM_DESTINATION_IP), "0.0.0.0");
        EXPECT_EQ(k.receiver().GetTableValue(ORIGINAL_PORT, 15, true)->Text(), "0");
        EXPECT_EQ(k.receiver().GetTableValue(IP_REMAP_ACTION, 0, true)->Text(), "No Action");
        if (withNetwork) {
            EXPECT_EQ(pending(RECEIVER_IP), "0.0.0.0");
            EXPECT_EQ(pending(SUBNET_MASK), "0.0.0.0");
            EXPECT_EQ(pending(COMMAND_PORT), "0");
            EXPECT_TRUE(k.receiver().IsDirty(IGMP_ENABLE));
        } else {
            EXPECT_EQ(pending(RECEIVER_IP), address);
            EXPECT_EQ(pending(SUBNET_MASK), "255.255.0.0");
            EXPECT_TRUE(k.receiver().IsDirty(SUBNET_MASK));
            EXPECT_FALSE(k.receiver().IsDirty(RECEIVER_IP));
            EXPECT_FALSE(k.receiver().IsDirty(IGMP_ENABLE));
        }
        // Nothing is sent by the reset.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(k.host.Received(), 1);
    }
}

// --- network ------------------------------------------------------------------------------------

// Only the mask changed: one datagram, the check answered on the same socket, no reopen.
TEST(K700NetworkSettings, MaskOnlyKeepsTheSockets)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    k.Stage({{SUBNET_MASK, "255.255.0.0"}});
    ASSERT_TRUE(k.receiver().ApplyConfig(0));
    const auto written = k.Got(kWriteNetwork);
    const auto checks = k.Got(kIdentify);
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].senderPort, written[0].senderPort);
    EXPECT_EQ(Bytes(written[0].bytes.begin() + 6, written[0].bytes.begin() + 10), (Bytes{255, 255, 0, 0}));
    EXPECT_FALSE(k.receiver().IsDirty(SUBNET_MASK));
    k.ExpectCurrent({{SUBNET_MASK, "255.255.0.0"}});
}

TEST(K700NetworkSettings, FlagsWrittenAndReadBack)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    k.Stage({{IGMP_ENABLE, "1"}, {DHCP_ENABLE, "1"}});
    ASSERT_TRUE(k.receiver().ApplyConfig(0));
    const auto written = k.Got(kWriteNetwork);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(Bytes(written[0].bytes.begin() + 16, written[0].bytes.begin() + 18), (Bytes{0x00, 0x06}));

    k.Stage({{IGMP_ENABLE, "0"}, {DHCP_ENABLE, "0"}, {COMMAND_PORT, "1"}});  // staged, not sent
    ASSERT_TRUE(k.receiver().ReadNetworkSettings());
    k.ExpectCurrent({{IGMP_ENABLE, "1"},
                     {DHCP_ENABLE, "1"},
                     {RECEIVER_IP, k.host.AddressText().c_str()},
                     {SUBNET_MASK, "255.255.255.0"},
                     {COMMAND_PORT, "5000"}});
    EXPECT_EQ(k.receiver().GetParam(COMMAND_PORT, true)->Text(), "1");
}

// A new command port: the sockets close before the check, which then fails without traffic; they
// reopen on the new port, where the second check decides. The receiver's loader keeps the old port
// open, so that a check sent there would show.
TEST(K700NetworkSettings, NewCommandPort)
{
    emulator::BootloaderOptions loader;
    loader.commandPort = 5000;
    loader.announceAddress = 0;  // no announcements
    LoggedIn k(R_K700VS2CA, {}, loader);
    ASSERT_TRUE(k.ready);
    k.Stage({{COMMAND_PORT, "5100"}});
    ASSERT_TRUE(k.receiver().ApplyConfig(0));
    EXPECT_EQ(k.Got(kWriteNetwork).size(), 1u);
    EXPECT_EQ(k.Got(kIdentify).size(), 0u);
    EXPECT_EQ(k.Got(kIdentify, 5100).size(), 1u);
    k.ExpectCurrent({{COMMAND_PORT, "5100"}});
    EXPECT_FALSE(k.receiver().IsDirty(COMMAND_PORT));
    EXPECT_TRUE(k.receiver().PollStatus());
    EXPECT_EQ(k.host.device->ReceivedCount(5100), 2);
}

// Found afresh after it took new settings, the receiver is reached where they put it: its answer
// to the probe carries them.
TEST(K700NetworkSettings, FoundAgainWithTheSettingsItTook)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    k.Stage({{COMMAND_PORT, "5100"}, {SUBNET_MASK, "255.255.0.0"}, {DEFAULT_GATEWAY_IP, "10.1.2.3"}});
    ASSERT_TRUE(k.receiver().ApplyConfig(0));
    k700test::K700Console again(k.host);
    ASSERT_TRUE(again.opened);
    EXPECT_EQ(again.Current(COMMAND_PORT), "5100");
    EXPECT_EQ(again.Current(SUBNET_MASK), "255.255.0.0");
    EXPECT_EQ(again.Current(DEFAULT_GATEWAY_IP), "10.1.2.3");
    EXPECT_TRUE(again.receiver->Login(k700test::kPassword));
}

// A new address: the check on the old connection goes unanswered; the sockets follow the receiver.
TEST(K700NetworkSettings, MovedToAnotherAddress)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    const std::string moved = testsupport::NextLoopbackText();
    k.Stage({{RECEIVER_IP, moved.c_str()}});
    ASSERT_TRUE(k.receiver().ApplyConfig(0));
    EXPECT_EQ(k.host.AddressText(), moved);
    k.ExpectCurrent({{RECEIVER_IP, moved.c_str()}});
    EXPECT_EQ(k.Got(kIdentify).size(), 1u);  // at the new address only
    EXPECT_TRUE(k.receiver().PollStatus());
}

// The receiver took the settings but answers neither where it was nor where it was sent (it could
// not take the new port): false, and the settings stay staged.
TEST(K700NetworkSettings, SilentOnBothConnections)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    net::UdpSocket squatter;  // holds the new port, so that the receiver cannot listen there
    ASSERT_TRUE(squatter.Open() && squatter.Bind(k.host.device->Address(), 5200));
    k.Stage({{COMMAND_PORT, "5200"}});
    EXPECT_FALSE(k.receiver().ApplyConfig(0));
    EXPECT_TRUE(k.receiver().IsDirty(COMMAND_PORT));
    k.ExpectCurrent({{COMMAND_PORT, "5000"}});
    EXPECT_EQ(k.receiver().GetParam(COMMAND_PORT, true)->Text(), "5200");
}

// Settings no receiver could be reached at again fail the write before anything is sent.
TEST(K700NetworkSettings, UnusableSettingsAreNotSent)
{
    const std::pair<int, const char*> cases[] = {
        {RECEIVER_IP, "10.1.2.256"}, {RECEIVER_IP, "10.1.2"},    {RECEIVER_IP, "0.0.0.0"},
        {SUBNET_MASK, "255.255.0"},  {DEFAULT_GATEWAY_IP, "x"},  {COMMAND_PORT, "0"},
        {COMMAND_PORT, "65536"},
    };
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    for (const auto& [id, text] : cases) {
        SCOPED_TRACE(text);
        k.Stage({{id, text}});
        EXPECT_FALSE(k.receiver().ApplyConfig(0));
        EXPECT_TRUE(k.receiver().IsDirty(id));
        k.receiver().DiscardChanges();
    }
    EXPECT_EQ(k.host.Received(), 1);
}

// --- reboot, factory reset and password -------------------------------------------------------------

TEST(K700DeviceCommands, RebootAndFactoryResetOnlyOnTheirEcho)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    EXPECT_TRUE(k.receiver().Reboot());
    EXPECT_TRUE(k.receiver().FactoryReset());
    EXPECT_EQ(k.host.WithState([](emulator::K700State& s) { return std::pair(s.reboots, s.factoryResets); }),
              std::pair(1, 1));
    k.host.SetFaults({.silent = true});
    EXPECT_FALSE(k.receiver().Reboot());
    EXPECT_EQ(k.Got(0x800B).size(), 1u + 4u);
}

std::array<uint8_t, 16> Key() { return GetProtocolSettings().passwordChangeKey; }

// Whether the last status request the receiver got carries a tag keyed with the password.
bool LastStatusRequestSignedWith(LoggedIn& k, const std::string& password)
{
    const auto requests = k.Got(0x8002);
    if (requests.empty()) return false;
    CommandAuthContext context = k700test::HostContext(password);
    return HmacSha1Verify(context, requests.back().bytes.data(), requests.back().bytes.size());
}

TEST(K700DeviceCommands, ConfirmedPasswordSignsWhatFollows)
{
    const std::pair<const char*, const char*> cases[] = {{"abc", "abc"}, {"abcdefghijkl", "abcdefgh"}};
    for (const auto& [typed, kept] : cases) {
        SCOPED_TRACE(typed);
        LoggedIn k;
        ASSERT_TRUE(k.ready);
        ASSERT_TRUE(k.receiver().ChangePassword(typed, Key()));

        // Sent: the MAC, two zero bytes and the password zero padded, enciphered in two blocks.
        const auto sent = k.Got(0x8003);
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].bytes.size(), 40u);
        Bytes plain = sent[0].bytes;
        TeaDecrypt(Key().data(), plain.data() + 2);
        TeaDecrypt(Key().data(), plain.data() + 10);
        Bytes expected(k700test::kMac.begin(), k700test::kMac.end());
        expected.resize(16, 0);
        std::copy_n(kept, std::strlen(kept), expected.begin() + 8);
        EXPECT_EQ(Bytes(plain.begin() + 2, plain.begin() + 18), expected);
        CommandAuthContext context = k700test::HostContext(kept);
        EXPECT_TRUE(HmacSha1Verify(context, plain.data(), plain.size()));

        EXPECT_TRUE(k.receiver().PollStatus());
        EXPECT_TRUE(LastStatusRequestSignedWith(k, kept));
    }
}

// A change the receiver cannot decipher (another key) goes unanswered.
TEST(K700DeviceCommands, UnconfirmedPasswordLeavesTheOldOne)
{
    LoggedIn k;
    ASSERT_TRUE(k.ready);
    EXPECT_FALSE(k.receiver().ChangePassword("other", std::array<uint8_t, 16>{}));
    EXPECT_EQ(k.Got(0x8003).size(), 4u);
    EXPECT_TRUE(k.receiver().PollStatus());
    EXPECT_TRUE(LastStatusRequestSignedWith(k, k700test::kPassword));
}

}  // namespace
