// The table values of a K700 receiver: which cells exist, how edits are staged, discarded and reset.
#include <gtest/gtest.h>

#include <memory>

#include "k700/K700Model.h"
#include "tests/support/DiscoveryRig.h"

namespace {

// A K700 (model 30): no PID table, no fixed keys and no program details among its parameters, so
// every table below also shows that the accessors do not look at the attribute words. Report puts
// what the receiver reported into a current cell, as the group readers do.
class TableK700 : public K700Model<R_K700> {
public:
    TableK700() : K700Model(testsupport::IdentifyDatagram(0x001, testsupport::TestMac(7))) {}

    void Report(int id, int cell, const std::string& text)
    {
        auto lock = LockValues();
        tables.Current(id, cell)->Set(text);
    }
};

std::unique_ptr<TableK700> MakeK700() { return std::make_unique<TableK700>(); }

struct EditableColumn {
    int id;
    int rows;
    const char* reset;
    bool enumerated;
};

// Every column with a pending copy, one cell per row.
const EditableColumn kEditable[] = {
    {PID, 16, "8191", false},
    {RAW_FORWARD_FLAG, 16, "0", true},
    {DESTINATION_MASK, 16, "0", false},
    {PID_DESTINATION_IP, 16, "0.0.0.0", false},
    {PID_DESTINATION_PORT, 16, "0", false},
    {PROGRAM_NUMBER, 16, "0", false},
    {CA_PROGRAM_NUMBER, 16, "0", false},
    {FIXED_KEY_PID, 64, "8191", false},
    {FIXED_KEY_SIGN, 64, "0", true},
    {FIXED_KEY, 64, "0000000000000000", false},
    {SOURCE_SOURCE_REMAP, 16, "0", true},
    {ORIGINAL_IP, 16, "0.0.0.0", false},
    {NEW_IP, 16, "0.0.0.0", false},
    {ORIGINAL_PORT, 16, "0", false},
    {NEW_PORT, 16, "0", false},
    {IP_REMAP_MASK, 16, "0.0.0.0", false},
    {IP_REMAP_TTL, 16, "0", false},
    {IP_REMAP_ACTION, 16, "No Action", true},
    {IP_REMAP_GATEWAY, 16, "0.0.0.0", false},
    {VPROGRAM_NUMBER, 16, "0", false},
    {VPROGRAM_TYPE, 16, "0", true},
    {VPROGRAM_ALL_AUDIO_FLAG, 16, "0", true},
    {VPROGRAM_TELETEXT_FLAG, 16, "0", true},
    {VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, 16, "0", true},
    {VPROGRAM_PMT_FLAG, 16, "0", true},
    {VPROGRAM_SDT_FLAG, 16, "0", true},
    {VPROGRAM_NIT_FLAG, 16, "0", true},
    {VPROGRAM_CAT_FLAG, 16, "0", true},
    {VPROGRAM_TDT_FLAG, 16, "0", true},
    {VPROGRAM_DESTINATION_IP, 16, "0.0.0.0", false},
    {VPROGRAM_DESTINATION_PORT, 16, "0", false},
    {VPROGRAM_DESTINATION_TTL, 16, "4", false},
};

// The last row takes a staged text and marks the id; the rows past either end are the shared
// empty value and take nothing. Reset gives every row its column's text, and leaves the current
// cells and the marks.
TEST(K700Tables, EditableColumnsRowsStagingAndReset)
{
    for (const EditableColumn& c : kEditable) {
        SCOPED_TRACE(ReceiverParamName(c.id));
        const auto receiver = MakeK700();
        const ParamValue* empty = receiver->GetParam(-1, false);
        const int last = c.rows - 1;
        receiver->Report(c.id, 0, "5");

        EXPECT_TRUE(receiver->SetTableValue(c.id, last, "7"));
        EXPECT_TRUE(receiver->IsDirty(c.id));
        EXPECT_EQ(receiver->GetTableValue(c.id, last, true)->Text(), "7");
        EXPECT_FALSE(receiver->GetTableValue(c.id, last, false)->IsValid());
        const auto* cell = dynamic_cast<const EnumParamValue*>(receiver->GetTableValue(c.id, last, true));
        EXPECT_EQ(cell != nullptr, c.enumerated);
        if (cell) {
            EXPECT_EQ(cell->ParamId(), c.id);
        }
        for (int outside : {c.rows, -1}) {
            EXPECT_FALSE(receiver->SetTableValue(c.id, outside, "9")) << outside;
            EXPECT_EQ(receiver->GetTableValue(c.id, outside, true), empty) << outside;
        }

        receiver->ResetTablesToDefaults();
        for (int row : {0, last}) EXPECT_EQ(receiver->GetTableValue(c.id, row, true)->Text(), c.reset) << row;
        EXPECT_EQ(receiver->GetTableValue(c.id, 0, false)->Text(), "5");
        EXPECT_TRUE(receiver->IsDirty(c.id));
    }
    const auto untouched = MakeK700();
    untouched->ResetTablesToDefaults();
    EXPECT_FALSE(untouched->IsDirty(PID));
    EXPECT_EQ(untouched->GetSubTableValue(VPROGRAM_PID, 15, 7, true)->Text(), "0");
}

constexpr int kOneLevel = -100;

struct CellCase {
    const char* name;
    int id;
    int row;
    int column;     // kOneLevel: GetTableValue and SetTableValue, else the sub-table operations
    bool exists;    // a cell of its own, not the shared empty value
    bool settable;  // the setter of its level takes it
};

const CellCase kCells[] = {
    {"guide row 299 before the guide is read", PROGRAM_GUIDE_PROGRAM_NAME, 299, kOneLevel, false, false},
    {"guide row 300", PROGRAM_GUIDE_PROGRAM_NUMBER, 300, kOneLevel, false, false},
    {"the receiver's program name", PROGRAM_NAME, 15, kOneLevel, true, true},
    {"program details", PMT_VERSION, 15, kOneLevel, true, false},
    {"program details past the end", PCR_PID, 16, kOneLevel, false, false},
    {"reached by no accessor", CA_PROGRAM_STATUS, 0, kOneLevel, false, false},
    {"VPROGRAM_PID has no rows of one level", VPROGRAM_PID, 0, kOneLevel, false, false},
    {"nor has audio", AUDIO_PID, 0, kOneLevel, false, false},
    {"MMI option 253", MMI_MENU_OPTION, 253, kOneLevel, true, false},
    {"MMI option 254", MMI_MENU_OPTION, 254, kOneLevel, false, false},
    {"no table", SYMBOL_RATE, 0, kOneLevel, false, false},
    {"program PID column 7", VPROGRAM_PID, 15, 7, true, true},
    {"program PID column 8", VPROGRAM_PID, 0, 8, false, false},
    {"program PID column -1", VPROGRAM_PID, 1, -1, false, false},
    {"program PID row 16", VPROGRAM_PID, 16, 0, false, false},
    {"audio column 31", AUDIO_PID, 15, 31, true, false},
    {"audio column 32", AUDIO_TYPE, 0, 32, false, false},
    {"audio language row 15", AUDIO_PID_LANGUAGE, 15, 0, true, false},
    {"a one-level column has no sub-table", PID, 0, 0, false, false},
};

TEST(K700Tables, CellsOfTheOtherColumnsAndTheSubTables)
{
    for (const CellCase& c : kCells) {
        SCOPED_TRACE(c.name);
        const auto receiver = MakeK700();
        const ParamValue* empty = receiver->GetParam(-1, false);
        if (c.column == kOneLevel) {
            EXPECT_EQ(receiver->GetTableValue(c.id, c.row, false) != empty, c.exists);
            EXPECT_EQ(receiver->SetTableValue(c.id, c.row, "12"), c.settable);
        } else {
            EXPECT_EQ(receiver->GetSubTableValue(c.id, c.row, c.column, false) != empty, c.exists);
            EXPECT_EQ(receiver->SetSubTableValue(c.id, c.row, c.column, "12"), c.settable);
        }
        // Only a staged pending cell marks its id: PROGRAM_NAME is the receiver's current name.
        EXPECT_EQ(receiver->IsDirty(c.id), c.settable && c.id != PROGRAM_NAME);
    }
}

TEST(K700Tables, GuideRowsOnceReadAndOneCellForDataAndVideoPid)
{
    const auto receiver = MakeK700();
    receiver->Report(PROGRAM_GUIDE_PROGRAM_NAME, 299, "Prov - News");
    EXPECT_EQ(receiver->GetTableValue(PROGRAM_GUIDE_PROGRAM_NAME, 299, false)->Text(), "Prov - News");
    EXPECT_FALSE(receiver->GetTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, 299, false)->IsValid());

    const ParamValue* data = receiver->GetTableValue(DATA_PID, 15, false);
    EXPECT_EQ(receiver->GetTableValue(VIDEO_PID, 15, false), data);
    EXPECT_NE(receiver->GetTableValue(VIDEO_PID, 14, false), data);
    receiver->Report(VIDEO_PID, 15, "512");
    EXPECT_EQ(data->Text(), "512");
}

// Discard undoes staged cells: a cell the receiver reported takes its raw text back (a number, not
// its display name), one it never reported becomes not valid so that pending reads show the
// current cell again. The program PID sub-table has no such fallback. Marks stay.
TEST(K700Tables, DiscardWithAndWithoutAReportedCell)
{
    const auto receiver = MakeK700();
    receiver->Report(PID, 3, "256");
    receiver->Report(IP_REMAP_ACTION, 0, "2");
    receiver->Report(VPROGRAM_PID, 2 * 8 + 1, "33");
    ASSERT_TRUE(receiver->SetTableValue(PID, 3, "100"));
    ASSERT_TRUE(receiver->SetTableValue(PID, 4, "300"));
    ASSERT_TRUE(receiver->SetTableValue(IP_REMAP_ACTION, 0, "Discard"));
    ASSERT_TRUE(receiver->SetSubTableValue(VPROGRAM_PID, 2, 1, "44"));
    ASSERT_TRUE(receiver->SetSubTableValue(VPROGRAM_PID, 2, 2, "55"));
    EXPECT_EQ(receiver->GetTableValue(PID, 3, true)->Text(), "100");
    EXPECT_EQ(receiver->GetTableValue(PID, 3, false)->Text(), "256");

    receiver->DiscardTableChanges();
    EXPECT_EQ(receiver->GetTableValue(PID, 3, true)->Text(), "256");
    EXPECT_NE(receiver->GetTableValue(PID, 3, true), receiver->GetTableValue(PID, 3, false));
    EXPECT_EQ(receiver->GetTableValue(PID, 4, true), receiver->GetTableValue(PID, 4, false));
    EXPECT_FALSE(receiver->GetTableValue(PID, 4, true)->IsValid());
    EXPECT_EQ(receiver->GetTableValue(IP_REMAP_ACTION, 0, true)->Text(), "2");
    EXPECT_EQ(receiver->GetSubTableValue(VPROGRAM_PID, 2, 1, true)->Text(), "33");
    const ParamValue* neverReported = receiver->GetSubTableValue(VPROGRAM_PID, 2, 2, true);
    EXPECT_FALSE(neverReported->IsValid());
    EXPECT_NE(neverReported, receiver->GetSubTableValue(VPROGRAM_PID, 2, 2, false));
    for (int id : {PID, IP_REMAP_ACTION, VPROGRAM_PID}) EXPECT_TRUE(receiver->IsDirty(id)) << id;
}

}  // namespace
