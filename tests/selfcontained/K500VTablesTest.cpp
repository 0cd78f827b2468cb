// The tables of the K500V and K500VCA: rows, pending copies, audio cells, discard and the resets.
#include <gtest/gtest.h>

#include <string>

#include "selfcontained/ReceiverK500V.h"
#include "tests/selfcontained/K500VRig.h"

namespace {

// A K500V whose current table rows a test can set, as the content read will.
struct Receiver : ReceiverK500V {
    // No host stands behind this receiver: it is built from the bytes of a report alone, so its
    // tables hold only what a test puts there.
    Receiver() : ReceiverK500V(k500vtest::Report(k500vtest::kK500VCode)) {}
    // Writes the current copy straight into the column. SetTableValue would stage a pending copy
    // and mark the table dirty instead.
    void SetCurrentRow(TableColumn& column, int row, const std::string& text) { column.Current(row)->Set(text); }
    // Hands out the object that lookups return for a row that does not exist. Tests compare
    // pointers with it, which tells a missing row from one that exists but is not valid yet.
    const ParamValue* Empty() const { return EmptyValue(); }
    using K500VTwin::tables;
};

TEST(K500VTables, RowsOutsideATableOrOfAnotherLayoutAreEmpty)
{
    Receiver receiver;
    struct Case {
        int id;
        int row;
    };
    // Row 12 is one past the last video program row (11) and 16 one past the last destination row
    // (15). AUDIO_PID is reached by row and column, SYMBOL_RATE is a plain parameter, and the
    // guide ids are asked for before any guide has been read.
    for (const Case& c : {Case{VPROGRAM_NUMBER, 12}, Case{VPROGRAM_NUMBER, -1}, Case{PID_DESTINATION_IP, 16},
                          Case{PID, 0}, Case{FIXED_KEY, 0}, Case{AUDIO_PID, 0}, Case{SYMBOL_RATE, 0},
                          Case{PROGRAM_GUIDE_PROGRAM_NAME, 5}, Case{PROGRAM_GUIDE_PROGRAM_NUMBER, 0}}) {
        SCOPED_TRACE(ReceiverParamName(c.id) + std::string(" row ") + std::to_string(c.row));
        EXPECT_EQ(receiver.GetTableValue(c.id, c.row, false), receiver.Empty());
        // Writing must refuse the same rows that reading calls empty, or a value could be staged
        // where no one can read it back.
        EXPECT_FALSE(receiver.SetTableValue(c.id, c.row, "5"));
    }
    // Rows that exist: the last video program row and the last destination row.
    EXPECT_NE(receiver.GetTableValue(VPROGRAM_NUMBER, 11, false), receiver.Empty());
    EXPECT_NE(receiver.GetTableValue(PID_DESTINATION_PORT, 15, true), receiver.Empty());
    // The program information is the class's own to write.
    EXPECT_FALSE(receiver.SetTableValue(PMT_PID, 0, "100"));
    // The two ids share one object, and the current and the pending side share it too, so a PID
    // written once shows under both names.
    EXPECT_EQ(receiver.GetTableValue(DATA_PID, 3, false), receiver.GetTableValue(VIDEO_PID, 3, true));
}

TEST(K500VTables, StagingMarksTheTableAndNamingDoesNot)
{
    Receiver receiver;
    EXPECT_TRUE(receiver.SetTableValue(VPROGRAM_DESTINATION_PORT, 3, "5000"));
    EXPECT_TRUE(receiver.IsDirty(VPROGRAM_DESTINATION_PORT));
    EXPECT_EQ(receiver.GetTableValue(VPROGRAM_DESTINATION_PORT, 3, true)->Text(), "5000");
    // Staging leaves the current side alone: it stays not valid although the pending side already
    // reads 5000.
    EXPECT_FALSE(receiver.GetTableValue(VPROGRAM_DESTINATION_PORT, 3, false)->IsValid());

    // A name has no separate pending copy. The one write shows on both sides at once and leaves
    // nothing for an apply to send, hence no dirty mark.
    EXPECT_TRUE(receiver.SetTableValue(PROGRAM_NAME, 3, "Provider - News"));
    EXPECT_FALSE(receiver.IsDirty(PROGRAM_NAME));
    EXPECT_EQ(receiver.GetTableValue(PROGRAM_NAME, 3, false)->Text(), "Provider - News");
    EXPECT_EQ(receiver.GetTableValue(PROGRAM_NAME, 3, true)->Text(), "Provider - News");
}

TEST(K500VTables, AudioCellsReachColumn15Only)
{
    Receiver receiver;
    // The three audio tables have the same shape: rows 0 to 11, one for each video program, and
    // columns 0 to 15.
    for (int id : {AUDIO_PID, AUDIO_PID_LANGUAGE, AUDIO_TYPE}) {
        SCOPED_TRACE(ReceiverParamName(id));
        EXPECT_NE(receiver.GetSubTableValue(id, 0, 15, false), receiver.Empty());
        EXPECT_NE(receiver.GetSubTableValue(id, 11, 0, true), receiver.Empty());
        // The same column in two rows must be two cells, or the audio of one program would show up
        // under another.
        EXPECT_NE(receiver.GetSubTableValue(id, 0, 15, false), receiver.GetSubTableValue(id, 1, 15, false));
        EXPECT_EQ(receiver.GetSubTableValue(id, 0, 16, false), receiver.Empty());
        EXPECT_EQ(receiver.GetSubTableValue(id, 12, 0, false), receiver.Empty());
        EXPECT_EQ(receiver.GetSubTableValue(id, 0, -1, false), receiver.Empty());
        // Refused even for cell 0, 0, which exists: audio cells cannot be staged from outside.
        EXPECT_FALSE(receiver.SetSubTableValue(id, 0, 0, "1"));
    }
    // A table of plain rows has no cells, not even at 0, 0.
    EXPECT_EQ(receiver.GetSubTableValue(VPROGRAM_NUMBER, 0, 0, false), receiver.Empty());
}

// Discard gives each pending row its current row's text, or leaves it not valid when the current
// row never was.
TEST(K500VTables, DiscardRestoresTheCurrentRows)
{
    Receiver receiver;
    // Row 0 gets a current value (7) before 5 is staged over it; rows 1 and 15 below are staged
    // with no current value to go back to.
    receiver.SetCurrentRow(receiver.tables.vprogramNumberValues, 0, "7");
    ASSERT_TRUE(receiver.SetTableValue(VPROGRAM_NUMBER, 0, "5"));
    ASSERT_TRUE(receiver.SetTableValue(VPROGRAM_NUMBER, 1, "6"));
    ASSERT_TRUE(receiver.SetTableValue(PID_DESTINATION_IP, 15, "239.1.1.1"));
    receiver.DiscardChanges();
    EXPECT_EQ(receiver.GetTableValue(VPROGRAM_NUMBER, 0, true)->Text(), "7");
    // Read from the column itself, so that not valid speaks of the row's own pending copy and not
    // of the empty value for a missing row.
    EXPECT_FALSE(receiver.tables.vprogramNumberValues.Pending(1)->IsValid());
    EXPECT_FALSE(receiver.tables.pidDestinationIpValues.Pending(15)->IsValid());
    EXPECT_FALSE(receiver.IsDirty(VPROGRAM_NUMBER));
}

TEST(K500VTables, ResetToDefaultsKeepsTheNetworkUnlessAsked)
{
    // Each pass builds its own receiver, because the dirty marks of the first reset would
    // otherwise carry over into the second.
    for (bool withNetwork : {false, true}) {
        SCOPED_TRACE(withNetwork ? "with network" : "without network");
        Receiver receiver;
        ASSERT_TRUE(receiver.SetCurrentParam(RECEIVER_IP, "127.0.0.9"));
        receiver.DiscardChanges();  // the pending address is the current one, not dirty
        receiver.ResetToDefaults(withNetwork);

        EXPECT_EQ(receiver.GetParam(RECEIVER_IP, true)->Text(), withNetwork ? "0.0.0.0" : "127.0.0.9");
        EXPECT_EQ(receiver.IsDirty(RECEIVER_IP), withNetwork);
        // IGMP_ENABLE counts as a network setting: it is touched only when the network is reset
        // too, while SYMBOL_RATE below is reset in both passes.
        EXPECT_EQ(receiver.IsDirty(IGMP_ENABLE), withNetwork);
        EXPECT_EQ(receiver.GetParam(SYMBOL_RATE, true)->Text(), "0");
        EXPECT_TRUE(receiver.IsDirty(SYMBOL_RATE));
        EXPECT_EQ(receiver.GetParam(STREAM_DESTINATION_IP, true)->Text(), "0.0.0.0");
        EXPECT_TRUE(receiver.IsDirty(VPROGRAM_NUMBER));  // the next apply sends the content
        // The first and the last row stand for all twelve.
        for (int row : {0, 11}) {
            EXPECT_EQ(receiver.GetTableValue(VPROGRAM_NUMBER, row, true)->Text(), "0");
            EXPECT_EQ(receiver.GetTableValue(VPROGRAM_DESTINATION_IP, row, true)->Text(), "0.0.0.0");
            EXPECT_EQ(receiver.GetTableValue(VPROGRAM_DESTINATION_PORT, row, true)->Text(), "0");
        }
        EXPECT_EQ(receiver.GetTableValue(PID_DESTINATION_IP, 15, true)->Text(), "0.0.0.0");
        // Names get no default text; after a reset they are not valid.
        EXPECT_FALSE(receiver.GetTableValue(PROGRAM_NAME, 0, false)->IsValid());
    }
}

}  // namespace
