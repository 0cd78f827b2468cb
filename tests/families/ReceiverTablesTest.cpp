#include <gtest/gtest.h>

#include "tests/families/TestModel.h"

namespace {

using familytest::TestModel;

struct ColumnCase {
    int id;
    int rows;
    const char* pendingDefault;  // nullptr: a status column without pending rows
    bool enumerated;
};

const ColumnCase kColumns[] = {
    {PID, 32, "8191", false},
    {RAW_FORWARD_FLAG, 32, "0", true},
    {DESTINATION_MASK, 32, "0", false},
    {PID_DESTINATION_IP, 16, "0.0.0.0", false},
    {PID_DESTINATION_PORT, 16, "0", false},
    {PROGRAM_NUMBER, 16, "0", false},
    {PMT_PID, 16, "0", false},
    {CA_PROGRAM_NUMBER, 16, "0", false},
    {CA_PROGRAM_STATUS, 16, nullptr, true},
    {FIXED_KEY_PID, 64, "8191", false},
    {FIXED_KEY_SIGN, 64, "0", true},
    {FIXED_KEY, 64, "0000000000000000", false},
    {ORIGINAL_IP, 16, "0.0.0.0", false},
    {NEW_IP, 16, "0.0.0.0", false},
    {IP_REMAP_MASK, 16, "0.0.0.0", false},
    {IP_REMAP_TTL, 16, "0", false},
    {IP_REMAP_ACTION, 16, "No Action", true},
};

// The receiver's current rows, as the read messages leave them: "c<row>" in every current row
// of the first half of each column, the second half never read.
void ReadFirstHalf(TestModel& receiver)
{
    auto lock = receiver.LockValues();
    for (const ColumnCase& c : kColumns)
        for (int row = 0; row < c.rows / 2; ++row)
            const_cast<ParamValue*>(receiver.GetTableValue(c.id, row, false))->Set("c" + std::to_string(row));
}

TEST(ReceiverBaseTables, EveryColumnByRowCountDefaultAndKind)
{
    for (const ColumnCase& c : kColumns) {
        SCOPED_TRACE(c.id);
        TestModel receiver(TestModel::BasicIdentity());
        ReadFirstHalf(receiver);
        const int last = c.rows - 1;
        const bool status = c.pendingDefault == nullptr;

        // Before anything is staged, pending asks give the current row.
        EXPECT_EQ(receiver.GetTableValue(c.id, 0, true)->Text(), "c0");
        EXPECT_EQ(receiver.GetTableValue(c.id, 0, true), receiver.GetTableValue(c.id, 0, false));

        EXPECT_TRUE(receiver.SetTableValue(c.id, last, "7"));
        EXPECT_EQ(receiver.IsDirty(c.id), !status);
        EXPECT_EQ(receiver.GetTableValue(c.id, last, true)->Text(), "7");
        EXPECT_EQ(receiver.GetTableValue(c.id, last, false)->IsValid(), status);

        const auto* enumRow = dynamic_cast<const EnumParamValue*>(receiver.GetTableValue(c.id, last, false));
        EXPECT_EQ(enumRow != nullptr, c.enumerated);
        if (enumRow) {
            EXPECT_EQ(enumRow->ParamId(), c.id);
        }

        // Past the last row and below the first, nothing is stored and the shared empty value answers.
        for (int outside : {c.rows, -1, -c.rows}) {
            EXPECT_FALSE(receiver.SetTableValue(c.id, outside, "9")) << outside;
            for (bool pending : {false, true}) {
                const ParamValue* value = receiver.GetTableValue(c.id, outside, pending);
                EXPECT_FALSE(value->IsValid()) << outside;
                EXPECT_EQ(value, receiver.GetTableValue(MAX_RECEIVER_PARAM, 0, false));
            }
        }

        // Reset: every pending row takes the default; current rows (the status column's set row
        // included) stay as they were.
        auto currentText = [&](int row) -> std::string {
            if (row < c.rows / 2) return "c" + std::to_string(row);
            return status && row == last ? "7" : "";
        };
        receiver.ResetTablesToDefaults();
        for (int row = 0; row < c.rows; ++row) {
            EXPECT_EQ(receiver.GetTableValue(c.id, row, true)->Text(), status ? currentText(row) : c.pendingDefault)
                << row;
            EXPECT_EQ(receiver.GetTableValue(c.id, row, false)->Text(), currentText(row)) << row;
        }

        // Discard: rows that were read take the current text back, rows never read are not valid.
        receiver.DiscardTableChanges();
        for (int row = 0; row < c.rows; ++row) {
            const ParamValue* pending = receiver.GetTableValue(c.id, row, true);
            const ParamValue* current = receiver.GetTableValue(c.id, row, false);
            EXPECT_EQ(pending->Text(), currentText(row)) << row;
            if (row >= c.rows / 2) {
                EXPECT_EQ(pending, current) << row;  // no valid pending row is left to prefer
            }
        }
    }
}

TEST(ReceiverBaseTables, OtherIdsHaveNoRows)
{
    TestModel receiver(TestModel::BasicIdentity());
    const int others[] = {VPROGRAM_NUMBER, ORIGINAL_PORT, NEW_PORT, IP_REMAP_GATEWAY, SIZE_PID_LIST, -1, MAX_RECEIVER_PARAM};
    for (int id : others) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(receiver.SetTableValue(id, 0, "1"));
        EXPECT_FALSE(receiver.IsDirty(id));
        EXPECT_FALSE(receiver.GetTableValue(id, 0, true)->IsValid());
    }
}

// Discarding on a receiver whose tables were never read leaves every pending row not valid,
// so the dialogs show empty rows rather than stale staged ones.
TEST(ReceiverBaseTables, DiscardWithoutReadLeavesNothingValid)
{
    TestModel receiver(TestModel::BasicIdentity());
    receiver.ResetTablesToDefaults();
    ASSERT_TRUE(receiver.SetTableValue(PID, 3, "100"));
    receiver.DiscardTableChanges();
    for (const ColumnCase& c : kColumns)
        for (int row = 0; row < c.rows; ++row)
            EXPECT_FALSE(receiver.GetTableValue(c.id, row, true)->IsValid()) << c.id << " row " << row;
}

}  // namespace
