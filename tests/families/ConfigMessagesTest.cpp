// The configuration write messages of the K500 and K40-plus families byte for byte, the rules of
// the PID word, addresses that are not addresses, the output-encryption key file and iterations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ReceiverModel.h"
#include "core/SecureWipe.h"
#include "families/ReceiverK500.h"
#include "families/ReceiverK500CAPROCS.h"
#include "families/ReceiverK500CAPROCS2.h"
#include "families/ReceiverK500PRO.h"
#include "tests/emulator/SignedFamilyTables.h"
#include "tests/families/FamilyRig.h"

namespace {

using familytest::Console;
using familytest::KeyFile;
using familytest::RemoteHost;

// Rows count from 0, so -1 can never be mistaken for a table row. Stage and the later checks
// compare against it to choose between the setting calls and the table calls.
constexpr int kSetting = -1;
constexpr uint16_t kOutputEncryptionPort = ReceiverPortList::kStandardPorts[CommandChannel::OutputEncryption];

// A staged value: a setting (row kSetting) or a table row.
struct Value {
    int id;
    int row;
    std::string text;
};

// Values are staged in list order, and a later value for the same id and row replaces an earlier
// one; PidWordRules relies on this to override its default row. A refused value is reported but
// does not stop the rest, so one run shows all refusals of a case.
void Stage(ReceiverDevice& receiver, const std::vector<Value>& values)
{
    for (const Value& v : values) {
        const bool staged = v.row == kSetting ? receiver.SetParam(v.id, v.text) : receiver.SetTableValue(v.id, v.row, v.text);
        EXPECT_TRUE(staged) << v.id << " row " << v.row;
    }
}

// Bytes at an offset, repeated count times every stride bytes; every byte not named is zero.
struct Field {
    size_t offset;
    std::vector<uint8_t> bytes;
    // Copies are written at offset, offset + stride and so on. For example {10, {0x1f, 0xff}, 30,
    // 4} fills offsets 10, 14, up to 10 + 29 * 4 = 126, which marks thirty table rows as empty.
    int count = 1;
    size_t stride = 0;
};

// Fields are laid over the zeroed buffer in order, so where two overlap the later one wins.
// Nothing is clipped: offset + stride * (count - 1) plus the size of the bytes must stay within
// length.
std::vector<uint8_t> Bytes(size_t length, const std::vector<Field>& fields)
{
    std::vector<uint8_t> bytes(length, 0);
    for (const Field& f : fields)
        for (int i = 0; i < f.count; ++i) std::ranges::copy(f.bytes, bytes.begin() + static_cast<long>(f.offset + f.stride * static_cast<size_t>(i)));
    return bytes;
}

// Bytes 0 to 63 in ascending order, so a shifted or reversed key shows up in a comparison. This
// has to equal the key a default KeyFile writes, because the output-encryption case stages such a
// file and expects these bytes in the message.
std::vector<uint8_t> KeyMaterial()
{
    std::vector<uint8_t> key(64);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
    return key;
}

// Staged values to the bytes of each message kind (nonce 0x1234), then sent to the emulated
// receiver, which must echo the message and hold what it says.
TEST(ConfigMessages, EveryWriteMessageByteForByteAndTakenByTheReceiver)
{
    // Created ahead of the cases because one of them stages its path, and the file must exist by
    // the time the message is built from that path.
    const KeyFile keyFile("encoding");
    struct Case {
        const char* what;
        int model;
        int channel;
        // The whole message, including two bytes of nonce and twenty bytes of tag at its end. For
        // the mini PAT, 88 - 22 leaves 66 bytes: a two-byte head and sixteen rows of four.
        size_t length;
        std::vector<Value> staged;
        std::vector<Field> plain;  // before the fixed-key records are enciphered; nonce and tag aside
    };
    // Offsets follow from the row sizes. In the PID table row n starts at 2 + 4n, and its 32 rows
    // end at 130, where the six-byte destinations begin, so destination row 15 is at 130 + 15 * 6
    // = 220. Fixed-key rows take ten bytes, putting row 63 at 2 + 63 * 10 = 632. Remap rules take
    // sixteen bytes after a four-byte head, putting rule 3 at 4 + 3 * 16 = 52; rule 2, staged as
    // "No Action", is expected as zeros and so is not named.
    const std::vector<Case> cases = {
        {"PID table: rows never staged are sent empty",
         R_K500PRO,
         CommandChannel::Content,
         248,
         {{PID, 0, "100"}, {RAW_FORWARD_FLAG, 0, "1"}, {DESTINATION_MASK, 0, "3"},
          {PID, 1, "8190"}, {RAW_FORWARD_FLAG, 1, "0"}, {DESTINATION_MASK, 1, "65535"},
          {PID_DESTINATION_IP, 0, "10.1.2.3"}, {PID_DESTINATION_PORT, 0, "5000"},
          {PID_DESTINATION_IP, 15, "239.255.0.1"}, {PID_DESTINATION_PORT, 15, "1234"}},
         {{0, {0x00, 0x02}},
          {2, {0x00, 0x64, 0x00, 0x03}},
          {6, {0x3f, 0xfe, 0xff, 0xff}},
          {10, {0x1f, 0xff}, 30, 4},
          {130, {10, 1, 2, 3, 0x13, 0x88}},
          {220, {239, 255, 0, 1, 0x04, 0xd2}}}},
        {"mini PAT",
         R_K500PRO,
         CommandChannel::MiniPat,
         88,
         {{PROGRAM_NUMBER, 0, "1"}, {PMT_PID, 0, "256"}, {PROGRAM_NUMBER, 15, "65535"}, {PMT_PID, 15, "8191"}},
         {{0, {0x00, 0x02}}, {2, {0x00, 0x01, 0x01, 0x00}}, {62, {0xff, 0xff, 0x1f, 0xff}}}},
        {"CA programs",
         R_K500CA,
         CommandChannel::CaPrograms,
         56,
         {{CA_PROGRAM_NUMBER, 0, "3"}, {CA_PROGRAM_NUMBER, 7, "1000"}},
         {{0, {0x00, 0x02}}, {2, {0x00, 0x03}}, {16, {0x03, 0xe8}}}},
        {"CAM watchdog", R_K500CA, CommandChannel::CamWatchdog, 26, {{CAM_WATCHDOG_INTERVAL, kSetting, "30"}},
         {{0, {0x00, 0x02, 0x00, 30}}}},
        {"fixed keys: odd key, upper-case key text, empty rows",
         R_K500FK,
         CommandChannel::FixedKeys,
         664,
         {{FIXED_KEY_PID, 0, "100"}, {FIXED_KEY_SIGN, 0, "1"}, {FIXED_KEY, 0, "0011223344556677"},
          {FIXED_KEY_PID, 63, "8190"}, {FIXED_KEY_SIGN, 63, "0"}, {FIXED_KEY, 63, "FFEEDDCCBBAA9988"}},
         {{0, {0x00, 0x02}},
          {2, {0x20, 0x64, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
          {12, {0x1f, 0xff}, 62, 10},
          {632, {0x1f, 0xfe, 0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88}}}},
        {"IP remap: actions by their display text",
         R_K500,
         CommandChannel::IpRemap,
         282,
         {{IP_REMAP_ENABLE, kSetting, "1"}, {IP_REMAP_ACTION, 0, "1"}, {IP_REMAP_TTL, 0, "64"},
          {ORIGINAL_IP, 0, "10.0.0.1"}, {NEW_IP, 0, "127.0.0.2"}, {IP_REMAP_MASK, 0, "255.255.255.0"},
          {IP_REMAP_ACTION, 1, "3"}, {IP_REMAP_ACTION, 2, "No Action"}, {IP_REMAP_ACTION, 3, "2"},
          {IP_REMAP_TTL, 3, "65535"}},
         {{0, {0x00, 0x02, 0x00, 0x01}},
          {4, {0x00, 0x01, 0x00, 64, 10, 0, 0, 1, 127, 0, 0, 2, 255, 255, 255, 0}},
          {20, {0x00, 0x03}},
          {52, {0x00, 0x02, 0xff, 0xff}}}},
        {"output encryption with a new key",
         R_K500CAPROCS2,
         CommandChannel::OutputEncryption,
         90,
         {{CIPHER_SABER_KEY_FILE, kSetting, keyFile.path}, {CIPHER_SABER_VERSION, kSetting, "1"},
          {CIPHER_SABER_ITERATIONS, kSetting, "50"}},
         {{0, {0x00, 0x01}}, {2, KeyMaterial()}, {66, {0x01, 50}}}},
        {"output-encryption server", R_K500CAPRORSACS, CommandChannel::OutputEncryptionServer, 30,
         {{CS_SERVER_IP, kSetting, "127.0.0.9"}, {CS_SERVER_PORT, kSetting, "8193"}},
         {{0, {0x00, 0x02, 127, 0, 0, 9, 0x20, 0x01}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new emulated receiver for each case, so the tables read back at the end hold nothing
        // written by an earlier case.
        RemoteHost host(*FindSignedModel(c.model));
        Console console(host);
        // A failed ASSERT leaves the whole test, not just this turn of the loop, so the cases
        // after it do not run.
        ASSERT_TRUE(console.loggedIn);
        Stage(*console.receiver, c.staged);

        // The trailer is 22 bytes: the nonce, then the 20-byte HMAC-SHA1 tag. A 248-byte PID table
        // therefore has its nonce at 226.
        const size_t nonceAt = c.length - 22;
        // Two copies are needed: plain stays readable for the comparison with the receiver's
        // tables, while expected becomes the bytes as they travel.
        std::vector<uint8_t> plain = Bytes(c.length, c.plain);
        std::vector<uint8_t> expected = plain;
        // The records are enciphered in place, starting after the two-byte head and covering all
        // 64 rows, empty ones included. The head itself stays readable.
        if (c.channel == CommandChannel::FixedKeys) ScrambleFixedKey(expected.data() + 2, 64);
        // The nonce goes low byte first, unlike the other words of the message, which go high byte
        // first: 0x1234 becomes 0x34, 0x12.
        expected[nonceAt] = 0x34;
        expected[nonceAt + 1] = 0x12;

        std::vector<uint8_t> message = console.SignedWriteMessage(c.channel, 0x1234);
        ASSERT_EQ(message.size(), c.length);
        // The comparison takes in the nonce but stops before the tag, which is not predicted here;
        // the HMAC check below covers it instead.
        EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.end() - 20),
                  std::vector<uint8_t>(expected.begin(), expected.end() - 20));
        // The tag is checked with the emulated receiver's own authentication context, so this also
        // shows that both ends agree on the session after login.
        CommandAuthContext receiverSide = host.device->AuthContext();
        EXPECT_TRUE(HmacSha1Verify(receiverSide, message.data(), message.size()));

        // The receiver echoes it and then holds what the message says (the fixed keys deciphered);
        // the output-encryption key is never read back, so it is compared on its own.
        ASSERT_TRUE(console.receiver->SendCommand(c.channel, message.data(), static_cast<int>(message.size())));
        // Taken only after the send, since this is a copy of the tables and would not follow a
        // later write.
        const emulator::SignedFamilyTables tables = host.Tables();
        emulator::Bytes held = emulator::ConfigReadReply(tables, c.channel);
        if (c.channel == CommandChannel::OutputEncryption) std::ranges::copy(tables.cipherKey, held.begin() + 2);
        // The first word is left out on both sides, as is everything from the nonce on, so only
        // the configuration itself is compared. Using plain rather than expected is what proves
        // that the receiver deciphered the fixed keys.
        EXPECT_EQ(std::vector<uint8_t>(held.begin() + 2, held.begin() + static_cast<long>(nonceAt)),
                  std::vector<uint8_t>(plain.begin() + 2, plain.begin() + static_cast<long>(nonceAt)));
        SecureWipe(message.data(), message.size());
    }
}

// Builds a receiver of the model's own class from a report alone, with no host or login, for tests
// that only look at built messages. Callers use the result directly, so a model added to their
// cases needs its own branch here first.
std::unique_ptr<ReceiverBase> Receiver(int model)
{
    const SignedModelInfo& info = *FindSignedModel(model);
    const std::vector<uint8_t> report = familytest::FamilyReport(info);
    switch (model) {
    case R_K500: return std::make_unique<ReceiverK500>(report);
    case R_K500PRO: return std::make_unique<ReceiverK500PRO>(report);
    case R_K500CAPROCS: return std::make_unique<ReceiverK500CAPROCS>(report);
    case R_K500CAPROCS2: return std::make_unique<ReceiverK500CAPROCS2>(report);
    default: return nullptr;
    }
}

// Reads a word high byte first: the bytes 0x20, 0x64 give 0x2064. Both at and at + 1 must lie
// inside the message.
uint16_t Word(const std::vector<uint8_t>& message, size_t at) { return static_cast<uint16_t>(message[at] << 8 | message[at + 1]); }

// The first PID word, the first row's mask and the first destination row of the PID table.
TEST(ConfigMessages, PidWordRules)
{
    // The usual first row: PID 100 (0x0064), mask 5 and a destination. No raw flag is staged, so
    // on its own this row goes out as MPE, 0x2064.
    const std::vector<Value> firstRow = {{PID, 0, "100"}, {DESTINATION_MASK, 0, "5"}, {PID_DESTINATION_IP, 0, "10.0.0.1"},
                                         {PID_DESTINATION_PORT, 0, "100"}};
    // Puts the usual row in front of the case's own values. Stage works from front to back, so a
    // case that names the PID again overrides the 100. The list is taken by value, which leaves
    // the caller's vector unchanged.
    auto with = [&](std::vector<Value> more) {
        more.insert(more.begin(), firstRow.begin(), firstRow.end());
        return more;
    };
    const std::vector<uint8_t> tableDestination = {10, 0, 0, 1, 0x00, 0x64};
    // Port 9999 is 0x270f. Address and port both differ from the table's destination, so a mix of
    // the two could not pass.
    const std::vector<uint8_t> streamDestination = {10, 9, 9, 9, 0x27, 0x0f};
    const std::vector<Value> streamDestinationStaged = {{STREAM_DESTINATION_IP, kSetting, "10.9.9.9"},
                                                        {STREAM_DESTINATION_PORT, kSetting, "9999"}};
    struct Case {
        const char* what;
        int model;
        std::vector<Value> staged;
        std::vector<Value> current;  // settings as a read left them, not staged
        // The low 13 bits carry the PID and the top three the way of forwarding. With PID 100, RAW
        // gives 0x0064, MPE 0x2064, the whole stream with nulls 0x6064 and without nulls 0x8064.
        // An empty row is 0x1fff with no forwarding bits at all.
        uint16_t word;
        // The row's own mask is replaced by 0x8000 only when the whole stream goes out with a
        // stream destination. Without such a destination the staged 5 stays, even though the word
        // already says whole stream.
        uint16_t mask;
        // The six bytes of the first destination row, address then port. A stream destination
        // takes the place of that row when the whole stream is forwarded.
        std::vector<uint8_t> destination;
        bool built = true;  // false: no message at all
    };
    const std::vector<Value> badStreamDestination = {{STREAM_DESTINATION_IP, kSetting, "10.9.9"},
                                                     {STREAM_DESTINATION_PORT, kSetting, "9999"}};
    const Case cases[] = {
        {"row never staged nor read: empty", R_K500PRO, {}, {}, 0x1fff, 0, {0, 0, 0, 0, 0, 0}},
        {"8191 is empty whatever the flag", R_K500PRO, with({{PID, 0, "8191"}, {RAW_FORWARD_FLAG, 0, "1"}}), {}, 0x1fff, 5,
         tableDestination},
        {"text that is no number: empty", R_K500PRO, with({{PID, 0, "abc"}}), {}, 0x1fff, 5, tableDestination},
        {"PID past 13 bits: empty", R_K500PRO, with({{PID, 0, "8192"}}), {}, 0x1fff, 5, tableDestination},
        {"negative PID: empty", R_K500PRO, with({{PID, 0, "-1"}}), {}, 0x1fff, 5, tableDestination},
        {"PID 0 is a PID", R_K500PRO, with({{PID, 0, "0"}, {RAW_FORWARD_FLAG, 0, "1"}}), {}, 0x0000, 5, tableDestination},
        {"RAW", R_K500PRO, with({{RAW_FORWARD_FLAG, 0, "1"}}), {}, 0x0064, 5, tableDestination},
        {"MPE", R_K500PRO, with({{RAW_FORWARD_FLAG, 0, "0"}}), {}, 0x2064, 5, tableDestination},
        {"model without raw flags: MPE and no mask", R_K500, with({{RAW_FORWARD_FLAG, 0, "1"}}), {}, 0x2064, 0,
         tableDestination},
        {"whole stream with nulls", R_K500PRO,
         with({{FORWARD_ALL_FLAG, kSetting, "1"}, {FORWARD_NULLS_FLAG, kSetting, "1"}, streamDestinationStaged[0],
               streamDestinationStaged[1]}),
         {}, 0x6064, 0x8000, streamDestination},
        {"whole stream without nulls", R_K500PRO,
         with({{FORWARD_ALL_FLAG, kSetting, "1"}, {FORWARD_NULLS_FLAG, kSetting, "0"}, streamDestinationStaged[0],
               streamDestinationStaged[1]}),
         {}, 0x8064, 0x8000, streamDestination},
        {"whole stream without a stream destination keeps the table's", R_K500PRO,
         with({{FORWARD_ALL_FLAG, kSetting, "1"}}), {}, 0x8064, 5, tableDestination},
        {"whole stream as read survives editing a row", R_K500PRO, with({}),
         {{FORWARD_ALL_FLAG, kSetting, "1"}, {FORWARD_NULLS_FLAG, kSetting, "1"}, streamDestinationStaged[0],
          streamDestinationStaged[1]},
         0x6064, 0x8000, streamDestination},
        {"whole stream staged off", R_K500PRO, with({{FORWARD_ALL_FLAG, kSetting, "0"}, {RAW_FORWARD_FLAG, 0, "1"}}),
         {{FORWARD_ALL_FLAG, kSetting, "1"}}, 0x0064, 5, tableDestination},
        // An address is sent only as four numbers 0-255, never as whatever a lenient reading makes of it.
        {"whole stream to a destination that is no address: nothing", R_K500PRO,
         with({{FORWARD_ALL_FLAG, kSetting, "1"}, badStreamDestination[0], badStreamDestination[1]}), {}, 0, 0, {},
         false},
        {"a stream destination that does not go along is not looked at", R_K500PRO, with(badStreamDestination), {},
         0x2064, 5, tableDestination},
        {"destination row that is no address: nothing", R_K500PRO, with({{PID_DESTINATION_IP, 0, "10.0.0.256"}}), {},
         0, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ReceiverBase> receiver = Receiver(c.model);
        // Current values go in before staging, as they would after a read. A case can then show
        // that an unstaged setting still counts in the message and that a staged one overrides it.
        for (const Value& v : c.current) ASSERT_TRUE(receiver->SetCurrentParam(v.id, v.text));
        Stage(*receiver, c.staged);
        const std::optional<std::vector<uint8_t>> built = receiver->BuildWriteMessage(CommandChannel::Content);
        ASSERT_EQ(built.has_value(), c.built);
        // There is no message to look into here, and reading an empty optional would be undefined.
        if (!c.built) continue;
        const std::vector<uint8_t>& message = *built;
        EXPECT_EQ(Word(message, 2), c.word);
        EXPECT_EQ(Word(message, 4), c.mask);
        EXPECT_EQ(std::vector<uint8_t>(message.begin() + 130, message.begin() + 136), c.destination);
        // Every other row is empty.
        EXPECT_EQ(Word(message, 6), 0x1fff);
    }
}

// Every address a configuration write carries goes out only as four numbers 0-255: a group that
// holds anything else is not sent, the apply ends with false and the group stays staged as it was.
TEST(ConfigMessages, AddressThatIsNotOneIsNeverSent)
{
    struct Case {
        const char* what;
        int model;
        int channel;
        std::vector<Value> staged;  // the last one is the bad address
    };
    // Each bad address breaks the four-number form in its own way: too few or too many groups, a
    // number above 255, wrong separators, a leading space, a letter, a host name. A lenient parser
    // would accept some of these, so they should not be reduced to one kind.
    const Case cases[] = {
        {"PID destination row", R_K500PRO, CommandChannel::Content, {{PID, 0, "100"}, {PID_DESTINATION_IP, 3, "10.0.0"}}},
        {"stream destination", R_K40CAPRO, CommandChannel::Content,
         {{FORWARD_ALL_FLAG, kSetting, "1"}, {STREAM_DESTINATION_IP, kSetting, "239.1.1.256"}}},
        {"original address of a rule", R_K500, CommandChannel::IpRemap, {{ORIGINAL_IP, 0, "10-0-0-1"}}},
        {"new address of a rule", R_K500FKPRO, CommandChannel::IpRemap,
         {{ORIGINAL_IP, 2, "10.0.0.1"}, {NEW_IP, 2, " 10.0.0.2"}}},
        {"mask of a rule", R_K500CAPRO, CommandChannel::IpRemap, {{IP_REMAP_MASK, 15, "255.255.255.0.0"}}},
        {"rule of the second line", R_K700N, CommandChannel::IpRemap, {{NEW_IP, 0, "10.0.0.x"}}},
        {"output-encryption server", R_K500CAPRORSACS, CommandChannel::OutputEncryptionServer,
         {{CS_SERVER_PORT, kSetting, "8193"}, {CS_SERVER_IP, kSetting, "localhost"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<familytest::EmulatedHost> host = familytest::HostOfModel(c.model);
        Console console(*host);
        ASSERT_TRUE(console.loggedIn);
        Stage(*console.receiver, c.staged);
        host->device->ClearLog();  // the login went to the PID table's port

        EXPECT_FALSE(console.receiver->ApplyConfig(0));
        // A false result alone could also follow a send that went wrong. Counting datagrams on the
        // group's port shows that nothing left for it.
        EXPECT_EQ(host->Received(ReceiverPortList::kStandardPorts[static_cast<size_t>(c.channel)]), 0);
        const Value& bad = c.staged.back();
        EXPECT_TRUE(console.receiver->IsDirty(bad.id));
        // The last argument chooses the pending value over the current one. The text must come
        // back exactly as staged, so that the user can correct it and apply again.
        const ParamValue* pending = bad.row == kSetting ? console.receiver->GetParam(bad.id, true)
                                                        : console.receiver->GetTableValue(bad.id, bad.row, true);
        EXPECT_EQ(pending->Text(), bad.text);
    }
}

// An address left empty (a row never filled, a setting cleared) sets no address: it goes as
// 0.0.0.0, the apply goes on through every later group to the network settings, and the committed
// text is what was sent.
TEST(ConfigMessages, EmptyAddressGoesAsNoAddress)
{
    struct Case {
        const char* what;
        int model;
        int channel;
        std::vector<Value> staged;  // the last one is the empty address
        // Worked out from the same layouts as above: destination row 3 is at 130 + 6 * 3 = 148. In
        // the first remap rule the original address is at 4 + 2 + 2 = 8, after head, action and
        // TTL, and the new address four bytes later at 12.
        size_t offset;              // of its four bytes in the message
    };
    const Case cases[] = {
        {"PID destination row", R_K500PRO, CommandChannel::Content, {{PID, 0, "100"}, {PID_DESTINATION_IP, 3, ""}},
         130 + 6 * 3},
        {"stream destination", R_K40CAPRO, CommandChannel::Content,
         {{FORWARD_ALL_FLAG, kSetting, "1"}, {STREAM_DESTINATION_IP, kSetting, ""}}, 130},
        {"original address of a rule", R_K500, CommandChannel::IpRemap, {{ORIGINAL_IP, 0, ""}}, 8},
        {"rule of the second line", R_K700N, CommandChannel::IpRemap, {{NEW_IP, 0, ""}}, 12},
        {"stream destination of the second line", R_K700N, CommandChannel::Content,
         {{FORWARD_ALL_FLAG, kSetting, "1"}, {STREAM_DESTINATION_IP, kSetting, ""}}, 4},
        {"output-encryption server", R_K500CAPRORSACS, CommandChannel::OutputEncryptionServer,
         {{CS_SERVER_PORT, kSetting, "8193"}, {CS_SERVER_IP, kSetting, ""}}, 2},
    };
    const uint16_t networkPort = ReceiverPortList::kStandardPorts[CommandChannel::NetworkSettings];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<familytest::EmulatedHost> host = familytest::HostOfModel(c.model);
        Console console(*host);
        ASSERT_TRUE(console.loggedIn);
        Stage(*console.receiver, c.staged);
        // Gives the network group something to send. Its datagram arriving shows that the empty
        // address did not end the apply early.
        Stage(*console.receiver, {{IGMP_ENABLE, kSetting, "1"}});  // the last group of every apply
        host->device->ClearLog();

        ASSERT_TRUE(console.receiver->ApplyConfig(0));
        const uint16_t port = ReceiverPortList::kStandardPorts[static_cast<size_t>(c.channel)];
        const std::vector<emulator::LoggedDatagram> sent = host->device->Received(port);
        // Must hold before sent[0] is read. Exactly one is expected because the log was cleared
        // after login and the group is written once.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + static_cast<long>(c.offset),
                                       sent[0].bytes.begin() + static_cast<long>(c.offset + 4)),
                  (std::vector<uint8_t>{0, 0, 0, 0}));
        EXPECT_EQ(host->Received(networkPort), 1);
        const Value& empty = c.staged.back();
        for (bool pending : {false, true}) {
            const ParamValue* held = empty.row == kSetting ? console.receiver->GetParam(empty.id, pending)
                                                            : console.receiver->GetTableValue(empty.id, empty.row, pending);
            EXPECT_EQ(held->Text(), "0.0.0.0");
        }
    }
}

// Each file is tried twice: read directly for the exact result, then staged and written through
// the receiver, where a bad file must stop the message before it is sent. A good file commits the
// whole group; a bad one leaves path and iterations staged.
TEST(ConfigMessages, KeyFileIsCheckedBeforeAnythingIsSent)
{
    // One host and one login serve all the cases, so its counters keep growing and the checks
    // below compare differences rather than totals.
    RemoteHost host(*FindSignedModel(R_K500CAPROCS));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ReceiverBase& receiver = console.Family();
    struct Case {
        const char* what;
        std::function<std::unique_ptr<KeyFile>()> make;  // nullptr: a path that names no file
        config::KeyFileResult result;
    };
    // A complete file has 84 bytes, the 64-byte key and then its 20-byte SHA-1 digest. Damaging
    // byte 83 hits the end of the digest and damaging byte 0 the start of the key; both must give
    // a mismatch. A file of 83 bytes is already too short.
    const Case cases[] = {
        {"good file", [] { return std::make_unique<KeyFile>("good"); }, config::KeyFileResult::Ok},
        {"bytes after the digest are ignored", [] { return std::make_unique<KeyFile>("longer", std::nullopt, -1, 16); },
         config::KeyFileResult::Ok},
        {"wrong digest byte", [] { return std::make_unique<KeyFile>("digest", std::nullopt, 83); },
         config::KeyFileResult::DigestMismatch},
        {"wrong key byte", [] { return std::make_unique<KeyFile>("key", std::nullopt, 0); },
         config::KeyFileResult::DigestMismatch},
        {"one byte short", [] { return std::make_unique<KeyFile>("short83", 83); }, config::KeyFileResult::TooShort},
        {"key without digest", [] { return std::make_unique<KeyFile>("short64", 64); }, config::KeyFileResult::TooShort},
        {"empty file", [] { return std::make_unique<KeyFile>("empty", 0); }, config::KeyFileResult::TooShort},
        {"missing path", nullptr, config::KeyFileResult::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file object is kept for the whole turn, since its path is opened once by the direct
        // read and again by the write. A std::function made from nullptr tests false, which
        // selects the missing path.
        std::unique_ptr<KeyFile> file = c.make ? c.make() : nullptr;
        const std::string path = file ? file->path : ::testing::TempDir() + "no-such-key.csk";
        std::array<uint8_t, 64> key{};
        EXPECT_EQ(config::ReadKeyFile(path, key), c.result);
        const bool good = c.result == config::KeyFileResult::Ok;
        // The key is compared only after a good read; in the missing-path case there is no file
        // object to compare with.
        if (good) {
            EXPECT_EQ(key, file->key);
        }

        // Both counts are taken before the write: one shows whether a datagram was sent, the other
        // whether the receiver loaded a key from it.
        const int sentBefore = host.Received(kOutputEncryptionPort);
        const int loadedBefore = host.Tables().keysLoaded;
        ASSERT_TRUE(receiver.SetParam(CIPHER_SABER_KEY_FILE, path));
        ASSERT_TRUE(receiver.SetParam(CIPHER_SABER_ITERATIONS, "5"));
        EXPECT_EQ(receiver.WriteOutputEncryption(), good);
        EXPECT_EQ(host.Received(kOutputEncryptionPort) - sentBefore, good ? 1 : 0);
        const emulator::SignedFamilyTables tables = host.Tables();
        EXPECT_EQ(tables.keysLoaded - loadedBefore, good ? 1 : 0);
        if (good) {
            std::array<uint8_t, 20> digest{};
            // Hashing the key the receiver now holds and matching it against the file's digest
            // shows that all 64 bytes arrived unchanged.
            Sha1(digest.data(), tables.cipherKey.data(), tables.cipherKey.size());
            EXPECT_EQ(digest, file->digest);
            // The path is not kept once the key has gone.
            EXPECT_EQ(receiver.GetParam(CIPHER_SABER_KEY_FILE, true)->Text(), "");
            EXPECT_EQ(receiver.GetParam(CIPHER_SABER_KEY_FILE, false)->Text(), "");
        } else {
            // After a failure the path stays staged, so the next apply tries the same file again.
            EXPECT_EQ(receiver.GetParam(CIPHER_SABER_KEY_FILE, true)->Text(), path);
        }
        // Dirty has to be the opposite of good: a sent group is no longer staged, and a refused
        // one stays staged as a whole, iterations included.
        EXPECT_NE(receiver.IsDirty(CIPHER_SABER_KEY_FILE), good);
        EXPECT_NE(receiver.IsDirty(CIPHER_SABER_ITERATIONS), good);
    }
}

// Iterations are range-checked on their whole value; the version byte is 0 without the setting.
TEST(ConfigMessages, OutputEncryptionIterationsAndVersion)
{
    struct Case {
        int model;
        const char* iterations;
        uint8_t sent;
        const char* pendingAfter;
        uint8_t version;
    };
    // Values from 1 to 99 go out as they are, and anything else becomes 1. The 300 case shows why
    // the check must come before narrowing to a byte: 300 - 256 = 44 would pass as a valid count.
    const Case cases[] = {
        {R_K500CAPROCS2, "50", 50, "50", 1}, {R_K500CAPROCS2, "99", 99, "99", 1}, {R_K500CAPROCS2, "1", 1, "1", 1},
        {R_K500CAPROCS2, "0", 1, "1", 1},    {R_K500CAPROCS2, "100", 1, "1", 1},  {R_K500CAPROCS2, "300", 1, "1", 1},
        {R_K500CAPROCS2, "-5", 1, "1", 1},   {R_K500CAPROCS, "7", 7, "7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iterations);
        std::unique_ptr<ReceiverBase> receiver = Receiver(c.model);
        ASSERT_TRUE(receiver->SetParam(CIPHER_SABER_ITERATIONS, c.iterations));
        // The result is not checked, because the cases include a model without this setting; there
        // the version byte must stay 0 although "1" was offered.
        receiver->SetParam(CIPHER_SABER_VERSION, "1");
        const std::vector<uint8_t> message = receiver->BuildWriteMessage(CommandChannel::OutputEncryption).value();
        EXPECT_EQ(Word(message, 0), 2);  // no new key
        // The version follows the two-byte head and the 64 key bytes, 2 + 64 = 66, and the
        // iterations come right after it.
        EXPECT_EQ(message[66], c.version);
        EXPECT_EQ(message[67], c.sent);
        // Building the message also corrects the pending text, so an out-of-range "300" reads "1"
        // afterwards and the user sees what is really sent.
        EXPECT_EQ(receiver->GetParam(CIPHER_SABER_ITERATIONS, true)->Text(), c.pendingAfter);
    }
}

}  // namespace
