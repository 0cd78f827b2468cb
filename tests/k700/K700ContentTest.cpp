// The content of a K700 receiver against the emulator: the whole-stream forwarding and the 16 rows
// of the video program table (program models) or the PID table (PID models), written and read.
#include <gtest/gtest.h>

#include <functional>

#include "k700/K700ConfigGroups.h"
#include "tests/k700/K700LoggedIn.h"

namespace {

using Bytes = std::vector<uint8_t>;
using k700test::LoggedIn;

// Stages cells on a receiver object logged in to the emulator, lets it write and compares the
// bytes the emulator took; for reads it puts bytes into the emulated content and checks the cells
// made of them. Both directions share one layout: mode and destination first, then the rows.
// Offsets are always those of the write message, and PutContent converts them. Faults and emulated
// content must be set before the WriteContent or ReadContent they are meant for, since those calls
// work on the emulator's state of that moment.
constexpr uint16_t kWriteContent = 0x8006;
// The opcode takes bytes 0-1, the forwarding mode 2-3, the destination address 4-7 and its port
// 8-9.
constexpr size_t kRowsAt = 10;
// Within a row: type at 0, flags at 2, program number or PID at 4, address at 6, port at 10, TTL
// at 12, and eight two-byte PIDs from 14 to 29. Sixteen rows end at 10 + 16 * 30 = 490, which
// leaves 22 of the 512 bytes for nonce and tag.
constexpr size_t kRowSize = 30;

// The range must lie within the bytes; WrittenBytes asserts the length of 512 before it slices.
Bytes Slice(const Bytes& bytes, size_t offset, size_t size)
{
    return Bytes(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + size));
}

// The content the emulated receiver holds: the write's bytes 2-489.
void PutContent(LoggedIn& k, size_t offset, const Bytes& bytes)
{
    // The emulator keeps the content without the opcode, so write offset 10 is index 8 here. The
    // offset must be at least 2, and bytes outside the range keep what they held.
    k.host.WithState([&](emulator::K700State& s) { std::ranges::copy(bytes, s.content.begin() + static_cast<long>(offset - 2)); });
}

// One row of the write table. Only the ranges listed in sent are compared, so a case names just
// the bytes it is about.
struct WriteCase {
    const char* name;
    int model;
    std::function<void(K700ReceiverBase&)> stage;
    std::vector<std::pair<size_t, Bytes>> sent;  // bytes of the 512-byte write at their offsets
};

const WriteCase kWriteCases[] = {
    {"forward all without nulls to 239.1.1.1:5000", R_K700VS2,
     [](K700ReceiverBase& r) {
         // Forward all gives mode 3 without nulls and mode 2 with them. Port 5000 goes high byte
         // first: 0x13 * 256 + 0x88.
         r.SetParam(FORWARD_ALL_FLAG, "1");
         r.SetParam(FORWARD_NULLS_FLAG, "0");
         r.SetParam(STREAM_DESTINATION_IP, "239.1.1.1");
         r.SetParam(STREAM_DESTINATION_PORT, "5000");
     },
     {{2, {0x00, 0x03, 0xEF, 0x01, 0x01, 0x01, 0x13, 0x88}}}},
    {"no whole-stream forwarding: mode 1, the destination left out", R_K700VS2,
     [](K700ReceiverBase& r) {
         // The destination is staged all the same, so the zeros in bytes 4-9 come from the flag
         // being off and not from empty cells.
         r.SetParam(FORWARD_ALL_FLAG, "0");
         r.SetParam(STREAM_DESTINATION_IP, "239.1.1.1");
         r.SetParam(STREAM_DESTINATION_PORT, "5000");
     },
     {{2, {0x00, 0x01, 0, 0, 0, 0, 0, 0}}}},
    {"forward all with nulls, no destination ever staged", R_K700VS2,
     [](K700ReceiverBase& r) {
         // An empty destination does not stop the write: address and port go out as zeros.
         r.SetParam(FORWARD_ALL_FLAG, "1");
         r.SetParam(FORWARD_NULLS_FLAG, "1");
     },
     {{2, {0x00, 0x02, 0, 0, 0, 0, 0, 0}}}},
    {"a model without whole-stream forwarding sends mode 1", R_K700S2,
     [](K700ReceiverBase& r) { r.SetTableValue(VPROGRAM_NUMBER, 0, "1"); }, {{2, {0x00, 0x01}}}},
    {"a program row: type, flags with CAT in bit 5 and NIT in bit 6, destination, PIDs", R_K700VS2,
     [](K700ReceiverBase& r) {
         // Row 3 starts at 10 + 3 * 30 = 100. Type 130 is 0x82, and the flags add up to 0xA8: PMT
         // 0x08, CAT 0x20 and TDT 0x80.
         r.SetTableValue(VPROGRAM_TYPE, 3, "130");
         r.SetTableValue(VPROGRAM_NUMBER, 3, "4660");
         r.SetTableValue(VPROGRAM_PMT_FLAG, 3, "1");
         r.SetTableValue(VPROGRAM_CAT_FLAG, 3, "1");
         r.SetTableValue(VPROGRAM_TDT_FLAG, 3, "1");
         r.SetTableValue(VPROGRAM_DESTINATION_IP, 3, "239.2.3.4");
         r.SetTableValue(VPROGRAM_DESTINATION_PORT, 3, "1234");
         r.SetTableValue(VPROGRAM_DESTINATION_TTL, 3, "7");
         r.SetSubTableValue(VPROGRAM_PID, 3, 0, "256");
         // The last PID of the row sits at 14 + 7 * 2 = 28, where 8190 reads 0x1F 0xFE.
         r.SetSubTableValue(VPROGRAM_PID, 3, 7, "8190");
     },
     {{kRowsAt + 3 * kRowSize, {0x00, 0x82, 0x00, 0xA8, 0x12, 0x34, 239, 2, 3, 4, 0x04, 0xD2, 0x00, 0x07, 0x01, 0x00}},
      {kRowsAt + 3 * kRowSize + 28, {0x1F, 0xFE}}}},
    {"the NIT flag is bit 6", R_K700VS2, [](K700ReceiverBase& r) { r.SetTableValue(VPROGRAM_NIT_FLAG, 0, "1"); },
     {{kRowsAt + 2, {0x00, 0x40}}}},
    {"a program type the receiver does not know goes as a free row", R_K700VS2,
     [](K700ReceiverBase& r) {
         // Type 5 is replaced by 0, yet the program number still goes out: 100 is 0x64.
         r.SetTableValue(VPROGRAM_TYPE, 0, "5");
         r.SetTableValue(VPROGRAM_NUMBER, 0, "100");
     },
     {{kRowsAt, {0x00, 0x00, 0x00, 0x00, 0x00, 0x64}}}},
    {"cells never staged go as free ones: no address, TTL 4, PIDs 8191", R_K700VS2,
     [](K700ReceiverBase& r) { r.SetTableValue(VPROGRAM_NUMBER, 0, "1"); },
     {{kRowsAt + kRowSize + 6, {0, 0, 0, 0, 0, 0, 0x00, 0x04, 0x1F, 0xFF}}}},
    {"PID model: 8191 is a free row, 256 a forwarded one, a row never staged is free", R_K700D,
     [](K700ReceiverBase& r) {
         // In a PID model the field at offset 4 holds the PID. A forwarded row has type 0x80; a
         // free one has type 0 and 0x1FFF, which is 8191.
         r.SetTableValue(PID, 0, "8191");
         r.SetTableValue(PID, 1, "256");
     },
     {{kRowsAt, {0x00, 0x00, 0x00, 0x00, 0x1F, 0xFF}},
      {kRowsAt + kRowSize, {0x00, 0x80, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {kRowsAt + 2 * kRowSize, {0x00, 0x00, 0x00, 0x00, 0x1F, 0xFF}}}},
};

TEST(K700Content, WrittenBytes)
{
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        // A new emulator session for each case, so that cells staged by one case cannot show up in
        // the bytes of the next.
        LoggedIn k(c.model);
        ASSERT_TRUE(k.ready);
        c.stage(k.receiver());
        ASSERT_TRUE(k.receiver().WriteContent());
        const auto written = k.Got(kWriteContent);
        // One call must give exactly one message, and the check also guards the access to
        // written[0] below.
        ASSERT_EQ(written.size(), 1u);
        ASSERT_EQ(written[0].bytes.size(), 512u);
        for (const auto& [offset, bytes] : c.sent) EXPECT_EQ(Slice(written[0].bytes, offset, bytes.size()), bytes) << "at " << offset;
        // The message carries the whole content, so its echo has to clear every content parameter,
        // not only the staged ones.
        for (int id : K700ContentParamIds) EXPECT_FALSE(k.receiver().IsDirty(id)) << ReceiverParamName(id);
    }
}

// After the echo the sent cells are current, a cell that held nothing as what went out; without
// it nothing is. A cell that does not fit its field stops the write before it is sent.
TEST(K700Content, CommittedOnlyOnTheEchoAndNothingUnfit)
{
    LoggedIn k(R_K700VS2);
    ASSERT_TRUE(k.ready);
    K700ReceiverBase& r = k.receiver();
    // Nothing has been read yet, so the object holds no current values and any that appear later
    // come from the write.
    r.SetTableValue(VPROGRAM_TYPE, 2, "131");
    r.SetSubTableValue(VPROGRAM_PID, 2, 1, "300");
    k.host.SetFaults({.silent = true});
    EXPECT_FALSE(r.WriteContent());
    EXPECT_TRUE(r.IsDirty(VPROGRAM_TYPE));
    // Passing false asks for the current value, true for the staged one. Without the echo there is
    // still no current value.
    EXPECT_FALSE(r.GetTableValue(VPROGRAM_TYPE, 2, false)->IsValid());

    // Nothing is staged again: the failed write left the cells pending, and the second one sends
    // them.
    k.host.SetFaults({});
    ASSERT_TRUE(r.WriteContent());
    EXPECT_EQ(r.GetTableValue(VPROGRAM_TYPE, 2, false)->Text(), "131");
    EXPECT_EQ(r.GetSubTableValue(VPROGRAM_PID, 2, 1, false)->Text(), "300");
    // This PID was never staged. It went out as 8191, and that is what the echo makes current.
    EXPECT_EQ(r.GetSubTableValue(VPROGRAM_PID, 2, 0, false)->Text(), "8191");
    EXPECT_EQ(r.GetTableValue(VPROGRAM_DESTINATION_IP, 5, false)->Text(), "0.0.0.0");
    EXPECT_FALSE(r.IsDirty(VPROGRAM_PID));

    // The count already includes the writes above, even unanswered ones, so the refusals below are
    // measured against it.
    const size_t before = k.Got(kWriteContent).size();
    // The unary plus turns each lambda into a plain function pointer; without it the two have
    // different types and the list could not be deduced.
    for (auto stage : {+[](K700ReceiverBase& x) { x.SetTableValue(VPROGRAM_DESTINATION_IP, 4, "239.1.1"); },
                       +[](K700ReceiverBase& x) {
                           // Forwarding has to be on, because with it off the destination is left
                           // out of the message.
                           x.SetParam(FORWARD_ALL_FLAG, "1");
                           x.SetParam(STREAM_DESTINATION_IP, "239.1.1.300");
                       }}) {
        // Drops the unfit cell of the round before, which would otherwise make this write fail
        // whatever is staged now.
        r.DiscardChanges();
        stage(r);
        EXPECT_FALSE(r.WriteContent());
    }
    EXPECT_EQ(k.Got(kWriteContent).size(), before);
}

// What the read makes of a reply: the forwarding mode, a TTL the receiver left 0, a type it should
// not hold; every cell also staged as read.
TEST(K700Content, ReadProgramRows)
{
    LoggedIn k(R_K700VS2);
    ASSERT_TRUE(k.ready);
    PutContent(k, 2, {0x00, 0x03, 239, 9, 9, 9, 0x13, 0x89});
    // Flags 0x48 are NIT 0x40 plus PMT 0x08, and the number 0x65 is 101. The TTL bytes are 0,
    // which the read turns into 4.
    PutContent(k, kRowsAt, {0x00, 0x82, 0x00, 0x48, 0x00, 0x65, 10, 0, 0, 1, 0x04, 0xD2, 0x00, 0x00, 0x01, 0x00});
    // Type 0xC8 is 200, which reads as 0, a free row. Its TTL of 1 is not zero and stays 1.
    PutContent(k, kRowsAt + kRowSize, {0x00, 0xC8, 0x00, 0x00, 0x00, 0x66, 0, 0, 0, 0, 0, 0, 0x00, 0x01});
    K700ReceiverBase& r = k.receiver();
    ASSERT_TRUE(r.ReadContent());
    k.ExpectCurrent({{FORWARD_ALL_FLAG, "1"}, {FORWARD_NULLS_FLAG, "0"}, {STREAM_DESTINATION_IP, "239.9.9.9"},
                     {STREAM_DESTINATION_PORT, "5001"}});
    EXPECT_EQ(r.GetParam(STREAM_DESTINATION_PORT, true)->Text(), "5001");
    // The read stages the same value it makes current, so the two agree and nothing counts as
    // changed.
    EXPECT_FALSE(r.IsDirty(STREAM_DESTINATION_PORT));
    const std::pair<int, const char*> row0[] = {{VPROGRAM_TYPE, "130"},          {VPROGRAM_NUMBER, "101"},
                                                {VPROGRAM_PMT_FLAG, "1"},        {VPROGRAM_NIT_FLAG, "1"},
                                                {VPROGRAM_CAT_FLAG, "0"},        {VPROGRAM_DESTINATION_IP, "10.0.0.1"},
                                                {VPROGRAM_DESTINATION_PORT, "1234"}, {VPROGRAM_DESTINATION_TTL, "4"}};
    for (const auto& [id, text] : row0) {
        EXPECT_EQ(r.GetTableValue(id, 0, false)->Text(), text) << ReceiverParamName(id);
        EXPECT_EQ(r.GetTableValue(id, 0, true)->Text(), text) << ReceiverParamName(id);
    }
    EXPECT_EQ(r.GetSubTableValue(VPROGRAM_PID, 0, 0, true)->Text(), "256");
    EXPECT_EQ(r.GetTableValue(VPROGRAM_TYPE, 1, false)->Text(), "0");
    EXPECT_EQ(r.GetTableValue(VPROGRAM_DESTINATION_TTL, 1, false)->Text(), "1");
}

// The type decides whether a row's PID counts. Type 0x80 keeps 256, while types 0 and 0x81 give
// 8191 although the rows carry 257 and 258.
TEST(K700Content, ReadPidRows)
{
    LoggedIn k(R_K700DFK);
    ASSERT_TRUE(k.ready);
    PutContent(k, kRowsAt, {0x00, 0x80, 0x00, 0x00, 0x01, 0x00});
    PutContent(k, kRowsAt + kRowSize, {0x00, 0x00, 0x00, 0x00, 0x01, 0x01});
    PutContent(k, kRowsAt + 2 * kRowSize, {0x00, 0x81, 0x00, 0x00, 0x01, 0x02});
    K700ReceiverBase& r = k.receiver();
    ASSERT_TRUE(r.ReadContent());
    EXPECT_EQ(r.GetTableValue(PID, 0, true)->Text(), "256");
    EXPECT_EQ(r.GetTableValue(PID, 1, false)->Text(), "8191");
    EXPECT_EQ(r.GetTableValue(PID, 2, false)->Text(), "8191");
    // A PID model has no program details to ask for.
    EXPECT_TRUE(k.host.WithState([](emulator::K700State& s) { return s.programQueries.empty(); }));
}

// After a read, one changed flag sends the whole table: every other row as it was read.
TEST(K700Content, OneChangedFlagSendsEveryRowAsRead)
{
    LoggedIn k(R_K700VS2);
    ASSERT_TRUE(k.ready);
    // Mode 1 is what a write sends with forwarding off, so these bytes come back unchanged.
    PutContent(k, 2, {0x00, 0x01});
    // Number, address and first PID differ from row to row, so a swapped or shifted row would
    // show. The TTL is 5 because a 0 would come back as 4.
    for (size_t row = 0; row < 16; ++row)
        PutContent(k, kRowsAt + row * kRowSize,
                   {0x00, 0x80, 0x00, 0x01, 0x00, static_cast<uint8_t>(row + 1), 239, 0, 0, static_cast<uint8_t>(row), 0x10,
                    0x00, 0x00, 0x05, 0x00, static_cast<uint8_t>(row)});
    const std::array<uint8_t, 488> before = k.host.WithState([](emulator::K700State& s) { return s.content; });
    // The read has to come first: it stages every cell, and cells never staged would go out as
    // free ones.
    ASSERT_TRUE(k.receiver().ReadContent());
    ASSERT_TRUE(k.receiver().SetTableValue(VPROGRAM_PMT_FLAG, 3, "1"));
    ASSERT_TRUE(k.receiver().WriteContent());
    std::array<uint8_t, 488> expected = before;
    // Index 8 + 3 * 30 + 3 = 101 is the low flag byte of row 3, where the PMT bit turns 0x01 into
    // 0x09.
    expected[kRowsAt - 2 + 3 * kRowSize + 3] |= 0x08;
    EXPECT_EQ(k.host.WithState([](emulator::K700State& s) { return s.content; }), expected);
}

}  // namespace
