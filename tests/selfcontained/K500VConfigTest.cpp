// The K500V and K500VCA configured against the emulator: the bytes of their content, RF and network
// messages, what ApplyConfig sends and commits, the content read, the password change, the reboot
// and the return to factory settings.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "selfcontained/ReceiverK500V.h"
#include "tests/selfcontained/K500VRig.h"

namespace {

using emulator::K500VPersonality;
using emulator::K500VState;
using emulator::kStatusRequestPort;
using emulator::SignedFamilyPersonality;
using k500vtest::Console;
using k500vtest::Host;
using k500vtest::kK500VCACode;
using k500vtest::kK500VCode;

// Runs K500V and K500VCA receiver objects against an emulated receiver and checks both ends. A
// test makes a Host and a Console logged in to it, stages values, and calls ApplyConfig or a
// command; then it compares the emulator's datagram log and state with the console's current
// values and dirty marks. Commands are signed from one shared context per model, so the login has
// to come first. kTries is how often an unanswered command is sent before it fails, and several
// tests count datagrams against it.
constexpr int kTries = 4;
// SignedWithNonceOf reads the nonce from the first two of these bytes, which leaves 20 for the
// tag. The sizes checked further down include them: 38 is 16 + 22 for a password change, 26 is 4 +
// 22 for a reboot.
constexpr size_t kTrailer = 22;  // nonce and tag

using Staging = std::vector<std::pair<int, std::string>>;

// Stages the pairs in order; nothing is sent until ApplyConfig. A refused value fails the test,
// but ASSERT returns from this helper alone, so the caller runs on.
void Stage(ReceiverDevice& receiver, const Staging& staging)
{
    for (const auto& [id, text] : staging) ASSERT_TRUE(receiver.SetParam(id, text)) << ReceiverParamName(id);
}

// Copies count bytes from offset. The bounds are not checked here, so offset + count must lie
// within bytes.
std::vector<uint8_t> Slice(std::span<const uint8_t> bytes, size_t offset, size_t count)
{
    return {bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + count)};
}

// The body signed as the receiver class signs it, with the nonce that went out in `sent`.
std::vector<uint8_t> SignedWithNonceOf(std::span<const uint8_t> body, const std::vector<uint8_t>& sent,
                                       const SharedAuthContext& context)
{
    std::vector<uint8_t> message(body.begin(), body.end());
    // The body already has its full length, trailer included, so signing fills the last 22 bytes
    // in place.
    const size_t at = message.size() - kTrailer;
    // The nonce is little-endian, unlike the big-endian fields of the body: bytes 0x34 0x12 are
    // 0x1234. It is taken from the datagram because the expected tag can only be computed with the
    // nonce the sender used.
    const auto nonce = static_cast<uint16_t>(sent[at] | sent[at + 1] << 8);
    EXPECT_TRUE(SignCommandMessage(context.Get(), message.data(), message.size(), nonce));
    return message;
}

// Twelve programs the emulated receiver forwards at first, each with a destination of its own.
K500VState Forwarding()
{
    K500VState own;
    for (size_t row = 0; row < own.programs.size(); ++row)
        own.programs[row] = {static_cast<uint16_t>(100 + row), 0xEF000000u + static_cast<uint32_t>(row),
                             static_cast<uint16_t>(5000 + row)};
    // Mode 1 is the whole stream with nulls. Address and port are non-zero so that the case that
    // stops forwarding can be seen to clear them.
    own.streamMode = 1;
    own.streamIp = 0x0A000001;
    own.streamPort = 1;
    return own;
}

struct MessageCase {
    const char* what;
    Staging staging;
    uint16_t port;
    // Counted from the start of the message. In the content message the write word fills bytes 0
    // and 1, so its cases start at 2.
    size_t offset;
    std::vector<uint8_t> bytes;
    std::function<bool(Host&)> took;  // what the emulated receiver holds after the message
};

// Each message as its builder makes it, sent exactly so (nonce and tag under the login), and taken
// by the receiver.
TEST(K500VMessages, BytesOfTheContentRfAndNetworkMessages)
{
    const uint16_t content = K500VPersonality::kContentPort;
    const uint16_t rf = SignedFamilyPersonality::kRfPort;
    const uint16_t network = SignedFamilyPersonality::kNetworkPort;
    // One byte packs all the LNB switches, so these are staged as 0 to leave exactly the bits a
    // case sets.
    const Staging lnbOff = {{POLARITY, "0"},
                            {HI_VOLTAGE_SWITCH, "0"},
                            {LONG_LINE_COMPENSATION_SWITCH, "0"},
                            {POLARITY_SWITCHING_VOLTAGE, "0"},
                            {BAND_SWITCHING_TONE_FREQUENCY, "0"}};
    auto with = [](Staging staging, const Staging& more) {
        staging.insert(staging.end(), more.begin(), more.end());
        return staging;
    };
    // The stream mode word is 0 for off, 1 for the whole stream with nulls and 2 without them. In
    // the LNB byte, 0x85 is 0x80 for DVB-S2, 0x04 for the band and 0x01 for power; the seven
    // switches together fill 0x7F, and DVB-S leaves the top bit clear. L-band 1210 is 12100
    // tenths, 0x2F44. A carrier below the LO makes the LO word negative: 65536 - 10000 = 55536,
    // 0xD8F0.
    const MessageCase cases[] = {
        {"whole stream without nulls",
         {{FORWARD_ALL_FLAG, "1"}, {FORWARD_NULLS_FLAG, "0"}, {STREAM_DESTINATION_IP, "239.1.2.3"},
          {STREAM_DESTINATION_PORT, "5000"}},
         content, 2, {0x00, 0x02, 0xEF, 0x01, 0x02, 0x03, 0x13, 0x88},
         [](Host& h) {
             const K500VState s = h.Own();
             return s.streamMode == 2 && s.streamIp == 0xEF010203 && s.streamPort == 5000;
         }},
        {"whole stream with nulls",
         {{FORWARD_ALL_FLAG, "1"}, {FORWARD_NULLS_FLAG, "1"}, {STREAM_DESTINATION_IP, "239.1.2.3"},
          {STREAM_DESTINATION_PORT, "5000"}},
         content, 2, {0x00, 0x01, 0xEF, 0x01, 0x02, 0x03, 0x13, 0x88},
         [](Host& h) { return h.Own().streamMode == 1; }},
        {"whole stream not forwarded: no destination goes along",
         {{FORWARD_ALL_FLAG, "0"}, {FORWARD_NULLS_FLAG, "1"}, {STREAM_DESTINATION_IP, "239.1.2.3"},
          {STREAM_DESTINATION_PORT, "5000"}},
         content, 2, std::vector<uint8_t>(8, 0),
         [](Host& h) {
             const K500VState s = h.Own();
             return s.streamMode == 0 && s.streamIp == 0 && s.streamPort == 0;
         }},
        {"DVB-S2, LNB power and high band",
         with({{DVB_SIGNAL_TYPE_CONTROL, "2"}, {LNB_POWER, "1"}, {BAND, "1"}}, lnbOff), rf, 4, {0x85, 0x00},
         [](Host& h) { return h.Settings().lnb == 0x85; }},
        {"every LNB switch, DVB-S",
         {{DVB_SIGNAL_TYPE_CONTROL, "1"}, {LNB_POWER, "1"}, {BAND, "1"}, {POLARITY, "1"}, {HI_VOLTAGE_SWITCH, "1"},
          {LONG_LINE_COMPENSATION_SWITCH, "1"}, {POLARITY_SWITCHING_VOLTAGE, "1"},
          {BAND_SWITCHING_TONE_FREQUENCY, "1"}},
         rf, 4, {0x7F, 0x00}, [](Host& h) { return h.Settings().lnb == 0x7F; }},
        {"symbol rate and L-band in tenths", {{SYMBOL_RATE, "27500"}, {LBAND_FREQUENCY, "1210"}}, rf, 0,
         {0x6B, 0x6C, 0x2F, 0x44},
         [](Host& h) { return h.Settings().symbolRate == 27500 && h.Settings().lbandTenths == 12100; }},
        {"carrier below the LO", {{LO_FREQUENCY, "10000"}, {CARRIER_OVER_LO, "0"}}, rf, 6, {0xD8, 0xF0},
         [](Host& h) { return h.Settings().lo == -10000; }},
        {"carrier above the LO", {{LO_FREQUENCY, "10000"}, {CARRIER_OVER_LO, "1"}}, rf, 6, {0x27, 0x10},
         [](Host& h) { return h.Settings().lo == 10000; }},
        {"IGMP on", {{IGMP_ENABLE, "1"}}, network, 20, {0x00, 0x04, 0x00, 0x00},
         [](Host& h) { return h.Settings().igmp; }},
        {"status destination", {{UNICAST_STATUS_IP, "10.1.2.3"}, {UNICAST_STATUS_PORT, "8080"}}, network, 12,
         {10, 1, 2, 3, 0x1F, 0x90},
         [](Host& h) { return h.Settings().unicastIp == 0x0A010203 && h.Settings().unicastPort == 8080; }},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A message changes what the emulated receiver holds, so each case gets a new one that
        // starts from Forwarding() again.
        Host host(kK500VCode, Forwarding());
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        Stage(*console.receiver, c.staging);
        K500VTwin& twin = console.Twin();
        // Built before ApplyConfig, while the values are still staged. Its trailer does not matter
        // here, since SignedWithNonceOf writes it anew.
        std::vector<uint8_t> body;
        if (c.port == content) {
            // The content and network messages carry addresses and are refused when one is bad, so
            // their builders may give nothing and are checked first; the RF builder returns its
            // message directly.
            const auto message = twin.ContentConfigMessage();
            ASSERT_TRUE(message);
            body.assign(message->begin(), message->end());
        } else if (c.port == rf) {
            const auto message = twin.RfSettingsMessage();
            body.assign(message.begin(), message.end());
        } else {
            const auto message = twin.NetworkSettingsMessage();
            ASSERT_TRUE(message);
            body.assign(message->begin(), message->end());
        }
        EXPECT_EQ(Slice(body, c.offset, c.bytes.size()), c.bytes);

        // Drops what connecting and logging in sent, so the log holds just the datagrams of
        // ApplyConfig.
        host.device->ClearLog();
        ASSERT_TRUE(console.receiver->ApplyConfig(0));
        const std::vector<emulator::LoggedDatagram> sent = host.Log(c.port);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(sent[0].accepted);
        // Proves two things at once: the body sent equals the one built above, and its trailer is
        // right for the K500V login. Every case runs with the K500V code, hence that context.
        EXPECT_EQ(sent[0].bytes, SignedWithNonceOf(body, sent[0].bytes, K500VAuthContext));
        EXPECT_TRUE(c.took(host));
        // A successful apply commits what was staged, which clears the marks.
        for (const auto& [id, text] : c.staging) EXPECT_FALSE(console.receiver->IsDirty(id)) << ReceiverParamName(id);
    }
}

// An address that holds no value goes out as zeros; a text that is no address stops the write
// before anything is sent.
TEST(K500VMessages, AddressesWithoutAValueGoOutAsZerosAndOthersThatAreNoAddressStopTheWrite)
{
    {
        // Never read from the receiver: every row and the stream destination hold no value, or the
        // empty text.
        ReceiverK500V unread(k500vtest::Report(kK500VCode));
        // FORWARD_NULLS_FLAG is left without a value, which counts as off, so the mode expected
        // below is 2.
        ASSERT_TRUE(unread.SetParam(FORWARD_ALL_FLAG, "1"));
        ASSERT_TRUE(unread.SetParam(STREAM_DESTINATION_IP, ""));
        ASSERT_TRUE(unread.SetTableValue(VPROGRAM_DESTINATION_IP, 4, ""));
        const auto message = unread.ContentConfigMessage();
        ASSERT_TRUE(message);
        // 106 is the 128-byte content message without its trailer: 10 bytes for the write word,
        // the mode and the stream's address and port, and 8 for each of the twelve rows.
        EXPECT_EQ(Slice(*message, 0, 106), [] {
            std::vector<uint8_t> expected(106, 0);
            expected[1] = 2;  // write
            expected[3] = 2;  // the whole stream without nulls
            return expected;
        }());
    }
    struct Case {
        const char* what;
        Staging staging;
        int row;  // the video program row whose destination is staged; -1 for none
        std::string destination;
        int dirty;  // an id whose dirty mark stays
    };
    const Case cases[] = {
        {"a program destination of three numbers", {}, 5, "239.1.2", VPROGRAM_DESTINATION_IP},
        {"a program destination with a number past 255", {}, 5, "239.1.2.256", VPROGRAM_DESTINATION_IP},
        {"a stream destination of one number", {{FORWARD_ALL_FLAG, "1"}, {STREAM_DESTINATION_IP, "0"}}, -1, "",
         STREAM_DESTINATION_IP},
        {"a receiver address past 255", {{RECEIVER_IP, "10.0.0.256"}}, -1, "", RECEIVER_IP},
        {"the broadcast address for the receiver", {{RECEIVER_IP, "255.255.255.255"}}, -1, "", RECEIVER_IP},
        {"a mask with a space", {{SUBNET_MASK, "255.255.255.0 "}}, -1, "", SUBNET_MASK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host(kK500VCode, Forwarding());
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        Stage(*console.receiver, c.staging);
        if (c.row >= 0) {
            ASSERT_TRUE(console.receiver->SetTableValue(VPROGRAM_DESTINATION_IP, c.row, c.destination));
        }
        host.device->ClearLog();
        EXPECT_FALSE(console.receiver->ApplyConfig(0));
        EXPECT_EQ(host.ReceivedOnAnyPort(), 0);
        EXPECT_TRUE(console.receiver->IsDirty(c.dirty));
    }
}

// Another id than 0 sends nothing, nor does an apply with nothing staged; one changed row sends one
// content message carrying all twelve rows and nothing else.
TEST(K500VApply, SendsOnlyTheGroupsThatChanged)
{
    const K500VState forwarding = Forwarding();
    Host host(kK500VCACode, forwarding);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    // A content message carries all twelve rows, and a row never read goes out as zeros. Without
    // this read, changing one row would wipe the other eleven in the receiver.
    ASSERT_TRUE(console.receiver->ReadConfiguration());
    host.device->ClearLog();

    ASSERT_TRUE(console.receiver->SetParam(SYMBOL_RATE, "30000"));
    // A change is staged at this point, so the false comes from the id and not from having nothing
    // to send.
    EXPECT_FALSE(console.receiver->ApplyConfig(CAM_WATCHDOG_INTERVAL));
    console.receiver->DiscardChanges();
    EXPECT_TRUE(console.receiver->ApplyConfig(0));
    EXPECT_EQ(host.ReceivedOnAnyPort(), 0);

    ASSERT_TRUE(console.receiver->SetTableValue(VPROGRAM_DESTINATION_PORT, 3, "6003"));
    EXPECT_TRUE(console.receiver->ApplyConfig(0));
    // One datagram on any port and one on the content port together mean that no other group went
    // out.
    EXPECT_EQ(host.ReceivedOnAnyPort(), 1);
    ASSERT_EQ(host.Received(K500VPersonality::kContentPort), 1);
    const K500VState taken = host.Own();
    for (size_t row = 0; row < taken.programs.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(taken.programs[row].number, forwarding.programs[row].number);
        EXPECT_EQ(taken.programs[row].address, forwarding.programs[row].address);
        EXPECT_EQ(taken.programs[row].port, row == 3 ? 6003 : forwarding.programs[row].port);
    }
    EXPECT_EQ(taken.streamMode, 1);  // read with its nulls, sent back so
    EXPECT_EQ(console.Cell(VPROGRAM_DESTINATION_PORT, 3), "6003");
    EXPECT_FALSE(console.receiver->IsDirty(VPROGRAM_DESTINATION_PORT));
}

// The network group commits only once the receiver has been reached again, at its old address or
// at the new one.
TEST(K500VApply, NetworkChangeCommitsOnlyWhenTheReceiverIsFoundAgain)
{
    for (const bool moves : {true, false}) {
        SCOPED_TRACE(moves ? "moves to the new address" : "never answers again");
        emulator::SignedFamilyState settings;
        settings.moveOnNetworkChange = moves;
        Host host(kK500VCode, {}, "secret", settings);
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        const std::string oldAddress = host.AddressText();
        const std::string newAddress = testsupport::NextLoopbackText();
        const Staging network = {{RECEIVER_IP, newAddress},        {SUBNET_MASK, "255.255.0.0"},
                                 {DEFAULT_GATEWAY_IP, "127.0.0.1"}, {UNICAST_STATUS_IP, "127.0.0.2"},
                                 {UNICAST_STATUS_PORT, "7000"},     {BROADCAST_STATUS_PORT, "7001"},
                                 {IGMP_ENABLE, "1"}};
        Stage(*console.receiver, network);
        // Silences the status request port alone: the network message is still echoed, but the
        // search for the receiver afterwards finds nobody. This keeps a lost receiver apart from a
        // lost message.
        if (!moves) host.device->SetFaults(kStatusRequestPort, {.silent = true});

        EXPECT_EQ(console.receiver->ApplyConfig(0), moves);
        EXPECT_EQ(host.Received(SignedFamilyPersonality::kNetworkPort), 1);
        EXPECT_EQ(host.Settings().broadcastPort, 7001);  // the receiver echoed and took it
        for (const auto& [id, text] : network) {
            SCOPED_TRACE(ReceiverParamName(id));
            EXPECT_EQ(console.receiver->IsDirty(id), !moves);
        }
        // After a failure the console keeps the old address as the current one, even though the
        // emulated receiver took the new settings.
        EXPECT_EQ(console.Current(RECEIVER_IP), moves ? newAddress : oldAddress);
        EXPECT_EQ(console.Current(SUBNET_MASK), moves ? "255.255.0.0" : "255.255.255.0");
        if (moves) {
            EXPECT_TRUE(console.receiver->CheckConnection(200));
        }
    }
}

// A content answer one byte short or long is no answer: the read changes nothing (and asks for no
// guide), the write commits nothing.
TEST(K500VApply, ContentAnswerOfAnotherLengthChangesNothing)
{
    for (const int delta : {-1, 1}) {
        SCOPED_TRACE(128 + delta);
        Host host(kK500VCode, Forwarding());
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        ASSERT_TRUE(console.receiver->ReadConfiguration());
        // Changes the receiver without the console knowing: had an answer of the wrong length been
        // used, row 0 would show 999 instead of 100.
        host.With([](K500VPersonality& p) { p.Own().programs[0].number = 999; });
        host.device->SetFaults(K500VPersonality::kContentPort, {.lengthDelta = delta});
        host.device->ClearLog();

        EXPECT_FALSE(console.receiver->ReadConfiguration());
        EXPECT_EQ(console.Cell(VPROGRAM_NUMBER, 0), "100");
        EXPECT_EQ(console.receiver->GetTableValue(VPROGRAM_NUMBER, 0, true)->Text(), "100");
        EXPECT_EQ(host.Received(K500VPersonality::kGuidePort), 0);

        ASSERT_TRUE(console.receiver->SetTableValue(VPROGRAM_NUMBER, 1, "777"));
        EXPECT_FALSE(console.receiver->ApplyConfig(0));
        // A wrong length is treated like silence and the message is repeated, so the read and the
        // write each use up four tries, 8 in all.
        EXPECT_EQ(host.Received(K500VPersonality::kContentPort), 2 * kTries);
        EXPECT_EQ(console.Cell(VPROGRAM_NUMBER, 1), "101");
        EXPECT_TRUE(console.receiver->IsDirty(VPROGRAM_NUMBER));
    }
}

// Twelve rows and the whole stream's settings written by one console are what another reads back
// from the receiver.
TEST(K500VContent, RoundTripThroughTheReceiver)
{
    for (const uint8_t code : {kK500VCode, kK500VCACode}) {
        SCOPED_TRACE(static_cast<int>(code));
        Host host(code);
        {
            // The writer goes out of scope before the reader is made, so what the reader shows
            // must have come from the receiver.
            Console writer(host);
            ASSERT_TRUE(writer.loggedIn);
            for (int row = 0; row < 12; ++row) {
                // Numbers from 40000 do not fit a signed 16-bit value, so these, like the ports
                // from 60000, would come back wrong if a sign crept in.
                ASSERT_TRUE(writer.receiver->SetTableValue(VPROGRAM_NUMBER, row, std::to_string(40000 + row)));
                ASSERT_TRUE(writer.receiver->SetTableValue(VPROGRAM_DESTINATION_IP, row,
                                                           "239.2.3." + std::to_string(row + 1)));
                ASSERT_TRUE(
                    writer.receiver->SetTableValue(VPROGRAM_DESTINATION_PORT, row, std::to_string(60000 + row)));
            }
            Stage(*writer.receiver, {{FORWARD_ALL_FLAG, "1"},
                                     {FORWARD_NULLS_FLAG, "1"},
                                     {STREAM_DESTINATION_IP, "239.9.9.9"},
                                     {STREAM_DESTINATION_PORT, "65000"}});
            ASSERT_TRUE(writer.receiver->ApplyConfig(0));
            EXPECT_EQ(writer.Cell(VPROGRAM_DESTINATION_IP, 11), "239.2.3.12");
            EXPECT_EQ(writer.Current(STREAM_DESTINATION_PORT), "65000");
        }
        Console reader(host);
        ASSERT_TRUE(reader.loggedIn);
        ASSERT_TRUE(reader.receiver->ReadConfiguration());
        for (int row = 0; row < 12; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(reader.Cell(VPROGRAM_NUMBER, row), std::to_string(40000 + row));
            EXPECT_EQ(reader.Cell(VPROGRAM_DESTINATION_IP, row), "239.2.3." + std::to_string(row + 1));
            EXPECT_EQ(reader.Cell(VPROGRAM_DESTINATION_PORT, row), std::to_string(60000 + row));
            EXPECT_EQ(reader.receiver->GetTableValue(VPROGRAM_NUMBER, row, true)->Text(), std::to_string(40000 + row));
        }
        EXPECT_EQ(reader.Current(FORWARD_ALL_FLAG), "1");
        EXPECT_EQ(reader.Current(FORWARD_NULLS_FLAG), "1");
        EXPECT_EQ(reader.Current(STREAM_DESTINATION_IP), "239.9.9.9");
        EXPECT_EQ(reader.Current(STREAM_DESTINATION_PORT), "65000");
        // Values taken from the receiver are not changes, so a read must leave no dirty mark.
        EXPECT_FALSE(reader.receiver->IsDirty(VPROGRAM_NUMBER));
    }
}

// --- password, reboot, factory reset -------------------------------------------------------------

CommandAuthContext Credentials(const char* password)
{
    // The MAC is set along with the password so that the result can be compared with a context
    // that a login or a password change has filled.
    CommandAuthContext context;
    EXPECT_TRUE(SetContextMac(context, k500vtest::kMacText));
    SetContextPassword(context, password);
    return context;
}

bool SameCredentials(const CommandAuthContext& a, const CommandAuthContext& b)
{
    return a.mac == b.mac && a.password == b.password;
}

// Each twin changes its own context: a password of nine characters goes out and stays as its first
// eight, and the receiver takes every later command under it.
TEST(K500VPassword, NineCharactersAreSentAndKeptAsEight)
{
    // References, because the shared contexts are the global objects the receivers sign with; a
    // copy would not see the change.
    struct Twin {
        uint8_t code;
        SharedAuthContext& own;
        SharedAuthContext& other;
    };
    const std::array<uint8_t, 16> key = GetProtocolSettings().passwordChangeKey;
    for (const Twin& t : {Twin{kK500VCode, K500VAuthContext, K500VCAAuthContext},
                          Twin{kK500VCACode, K500VCAAuthContext, K500VAuthContext}}) {
        SCOPED_TRACE(static_cast<int>(t.code));
        // Gives the other model's context something to lose, so a change written to the wrong one
        // would be noticed.
        t.other.Set(Credentials("other"));
        Host host(t.code);
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        EXPECT_TRUE(console.receiver->ChangePassword("abcdefghi", key));
        EXPECT_EQ(host.Settings().passwordChanges, 1);
        EXPECT_TRUE(SameCredentials(t.own.Get(), Credentials("abcdefgh")));
        EXPECT_TRUE(SameCredentials(t.other.Get(), Credentials("other")));
        // Signed with the password just kept, so it succeeds only if both sides cut the nine
        // characters to the same eight.
        EXPECT_TRUE(console.receiver->Reboot());
        EXPECT_EQ(host.Settings().reboots, 1);
        EXPECT_TRUE(console.receiver->Login("abcdefgh"));
        // The contexts are global: left set, these credentials would reach the next pass and later
        // tests.
        t.other.Clear();
    }
}

// The first 16 bytes depend only on the MAC, the password and the key (the nonce and the tag
// follow them), and they are enciphered.
TEST(K500VPassword, EqualInputsGiveEqualFirstSixteenBytes)
{
    Host host(kK500VCode);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    const std::array<uint8_t, 16> key = GetProtocolSettings().passwordChangeKey;
    // The new password equals the one in use, so both changes have the same inputs and are signed
    // under the same password.
    ASSERT_TRUE(console.receiver->ChangePassword("secret", key));
    ASSERT_TRUE(console.receiver->ChangePassword("secret", key));
    const std::vector<emulator::LoggedDatagram> sent = host.Log(SignedFamilyPersonality::kPasswordPort);
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[0].bytes.size(), 38u);
    EXPECT_EQ(Slice(sent[0].bytes, 0, 16), Slice(sent[1].bytes, 0, 16));
    // Six bytes are the length of the MAC, which must not stand in plain form at the start of the
    // message.
    EXPECT_NE(Slice(sent[0].bytes, 0, 6), Slice(k500vtest::kMac, 0, 6));
}

// A change the receiver did not confirm (it cannot read it under another key) leaves the old
// password signing, and the receiver still takes commands under it.
TEST(K500VPassword, UnconfirmedChangeLeavesTheOldPasswordSigning)
{
    Host host(kK500VCACode);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    const std::array<uint8_t, 16> wrongKey{};
    EXPECT_FALSE(console.receiver->ChangePassword("newpass", wrongKey));
    EXPECT_EQ(host.Received(SignedFamilyPersonality::kPasswordPort), kTries);
    // The context changes on confirmation, not on sending. Otherwise the console would sign with a
    // password the receiver never took, and its later commands would be refused.
    EXPECT_TRUE(SameCredentials(K500VCAAuthContext.Get(), Credentials("secret")));
    EXPECT_TRUE(console.receiver->Reboot());
}

// True as soon as the receiver echoed the 26 bytes with their guard words; false after four tries
// without an echo.
TEST(K500VCommands, RebootAndFactoryResetAreTrueOnTheEcho)
{
    Host host(kK500VCode);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    EXPECT_TRUE(console.receiver->Reboot());
    EXPECT_TRUE(console.receiver->FactoryReset());
    EXPECT_EQ(host.Settings().reboots, 1);
    EXPECT_EQ(host.Own().factoryResets, 1);
    // at(0) throws when nothing was logged, so a missing datagram fails the test instead of
    // reading past the end.
    const std::vector<uint8_t> reboot = host.Log(SignedFamilyPersonality::kRebootPort).at(0).bytes;
    const std::vector<uint8_t> reset = host.Log(K500VPersonality::kResetPort).at(0).bytes;
    EXPECT_EQ(reboot.size(), 26u);
    // The guard word is the first four bytes; the trailer makes up the other 22.
    EXPECT_EQ(Slice(reboot, 0, 4), Slice(GetProtocolSettings().rebootGuardWord, 0, 4));
    EXPECT_EQ(reset.size(), 26u);
    EXPECT_EQ(Slice(reset, 0, 4), (std::vector<uint8_t>{0x5A, 0x5A, 0xA5, 0xA5}));

    // Given without a port, the fault covers the whole receiver, so neither command is answered,
    // yet arriving datagrams are still counted.
    host.device->SetFaults({.silent = true});
    host.device->ClearLog();
    EXPECT_FALSE(console.receiver->Reboot());
    EXPECT_FALSE(console.receiver->FactoryReset());
    EXPECT_EQ(host.Received(SignedFamilyPersonality::kRebootPort), kTries);
    EXPECT_EQ(host.Received(K500VPersonality::kResetPort), kTries);
}

}  // namespace
