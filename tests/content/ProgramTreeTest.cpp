// The program tree: what it shows of the staged table and stream settings, its expand state
// across rebuilds, highlighting, and the status colours from the receiver's reported values.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "content/VProgramTree.h"
#include "content/VProgramType.h"
#include "tests/content/ContentRig.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

using Lines = std::vector<std::string>;

// The tree shows staged values only: a real K700V keeps them. The colours come from what the
// receiver reported, which the scripted twin holds.
class ProgramTree : public ::testing::Test {
protected:
    // Rebuilds the tree from what is staged in receiver and returns it as text, one line for each
    // item from the root down. A line starts with the item's depth, so "3 SDT" sits three levels
    // below "0 PROGRAMS".
    Lines Build(bool showAll, VProgramType ownKind)
    {
        tree.Build(*receiver, showAll, static_cast<int>(ownKind));
        return Dump(control);
    }
    // Opens or closes the item at the path below the root ({}: the root, {0}: the first entry).
    ::testing::AssertionResult Expand(const std::vector<int>& path, bool open)
    {
        QTreeWidgetItem* item = nullptr;
        ::testing::AssertionResult found = ChildAt(tree.Root(), path, item);
        // The item pointer is set only when the path was found, so the result is tested before it
        // is used. The caller gets the failure text of ChildAt through the returned result.
        if (found) item->setExpanded(open);
        return found;
    }
    // Whether the item at the path below the root is open; a missing item fails the test.
    bool Expanded(const std::vector<int>& path)
    {
        QTreeWidgetItem* item = nullptr;
        const ::testing::AssertionResult found = ChildAt(tree.Root(), path, item);
        // EXPECT_TRUE records the failure but does not leave the method, so the return below still
        // has to guard against a null item.
        EXPECT_TRUE(found);
        return found && item->isExpanded();
    }

    // The staged side: Build reads this receiver, and the status colours do not depend on it.
    std::unique_ptr<ReceiverDevice> receiver = MakeK700(R_K700V);
    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    // The reported side: ColoursFromTheReportedPrograms writes and reads this one alone, without
    // building a tree.
    std::unique_ptr<ScriptedReceiver> reporting = MakeContentReceiver(log);
    // Must be declared before tree, which takes its address. Members are destroyed in reverse
    // order, so the tree object goes before the control it points to.
    QTreeWidget control;
    VProgramTree tree{&control};
};

// A table with one row of each kind, a freed row and gaps.
void StageMixedTable(ReceiverDevice& receiver)
{
    // 40000 is above 32767, so a number or port read as a signed 16-bit value would show up as
    // negative. Of the eight PIDs only 101 and 102 appear under the audio heading: 0, 8191 and
    // 9000 are skipped there.
    StageRow(receiver, 0, {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, "40000"}, {VPROGRAM_DESTINATION_IP, "225.0.0.1"},
                            {VPROGRAM_DESTINATION_PORT, "40000"}, {VPROGRAM_TELETEXT_FLAG, "1"}, {VPROGRAM_SDT_FLAG, "1"},
                            {VPROGRAM_TDT_FLAG, "1"}},
                           {"0", "101", "8191", "102", "9000", "8191", "8191", "8191"}});
    // Row 1 is left unstaged, so from here on a row's index and its position in the tree differ:
    // row 2 becomes entry 1.
    StageRow(receiver, 2, {{{VPROGRAM_TYPE, "128"}, {VPROGRAM_NUMBER, "300"}}, {}});
    // In a raw group PID 0 is a real entry and is shown, unlike in the audio list of row 0. The
    // 8191 between 8190 and 5 is skipped without ending the list.
    StageRow(receiver, 3, {{{VPROGRAM_TYPE, "129"}, {VPROGRAM_DESTINATION_IP, "10.1.1.1"}, {VPROGRAM_DESTINATION_PORT, "1234"}},
                           {"0", "8190", "8191", "5", "8191", "8191", "8191", "8191"}});
    // The freed row keeps its number 7, yet no line may appear for it: the kind decides, not the
    // leftover values.
    StageRow(receiver, 4, {{{VPROGRAM_TYPE, "NULL_STREAM"}, {VPROGRAM_NUMBER, "7"}}, {}});
    StageRow(receiver, 5, {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, "12"}}, {}});
    // All eight audio cells are 8191 here, and the all-audio flag replaces the PID list with a
    // single line.
    StageRow(receiver, 6, {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, "9"}, {VPROGRAM_ALL_AUDIO_FLAG, "1"},
                            {VPROGRAM_DESTINATION_IP, "225.0.0.2"}, {VPROGRAM_DESTINATION_PORT, "5000"}},
                           {"8191", "8191", "8191", "8191", "8191", "8191", "8191", "8191"}});
}

// Entries follow the row order with the gaps closed up: rows 0, 2, 3, 5 and 6 become entries 0 to
// 4. With showAll false only rows of the given kind remain.
TEST_F(ProgramTree, ShowsEveryKindOrOnlyTheOwnOne)
{
    StageMixedTable(*receiver);
    const Lines all = {"0 PROGRAMS",
                       "1 Video Program 40000 (0x9c40)",
                       "2 Destination: 225.0.0.1:40000",
                       "2 Audio PIDs Selected",
                       "3 RAW PID 101 (0x65)",
                       "3 RAW PID 102 (0x66)",
                       "2 Teletext On",
                       "2 Service Information Tables",
                       "3 PMT (Sel. Audio)",
                       "3 SDT",
                       "3 TDT",
                       "1 MPE PID 300 (0x12c)",
                       "1 RAW PID Group",
                       "2 Destination: 10.1.1.1:1234",
                       "2 PIDs",
                       "3 RAW PID 0 (0x0)",
                       "3 RAW PID 8190 (0x1ffe)",
                       "3 RAW PID 5 (0x5)",
                       "1 MPE Program 12 (0xc)",
                       "1 Video Program 9 (0x9)",
                       "2 Destination: 225.0.0.2:5000",
                       "2 Forwarding All Audio PIDs",
                       "2 Teletext Off",
                       "2 Service Information Tables",
                       "3 PMT (No Teletext)"};
    EXPECT_EQ(Build(true, VProgramType::DataStream), all);

    EXPECT_EQ(Build(false, VProgramType::DataStream), (Lines{"0 PROGRAMS", "1 MPE Program 12 (0xc)"}));
    EXPECT_EQ(Build(false, VProgramType::GenericMpe), (Lines{"0 PROGRAMS", "1 MPE PID 300 (0x12c)"}));
    const Lines video = Build(false, VProgramType::VideoStream);
    // The root, ten lines for program 40000 and six for program 9 make 17, which puts the second
    // program at index 11.
    EXPECT_EQ(video.size(), 17u);
    EXPECT_EQ(video[1], "1 Video Program 40000 (0x9c40)");
    EXPECT_EQ(video[11], "1 Video Program 9 (0x9)");
    // A fresh build leaves the root open and the first entry closed. The expand test relies on
    // this starting state.
    EXPECT_TRUE(Expanded({}));
    EXPECT_FALSE(Expanded({0}));
}

// Once the stream is staged as a whole, the five staged entries disappear from the tree, whatever
// showAll and the own kind say.
TEST_F(ProgramTree, TheWholeStreamHidesTheRows)
{
    StageMixedTable(*receiver);
    receiver->SetParam(STREAM_DESTINATION_IP, "225.0.0.1");
    receiver->SetParam(STREAM_DESTINATION_PORT, "9000");
    receiver->SetParam(FORWARD_ALL_FLAG, "1");
    // FORWARD_NULLS_FLAG is not staged yet, hence "Minus NULL PID"; setting it to 1 below drops
    // that suffix.
    EXPECT_EQ(Build(true, VProgramType::GenericPid),
              (Lines{"0 PROGRAMS", "1 Entire Transport Stream Minus NULL PID", "2 225.0.0.1:9000"}));
    receiver->SetParam(FORWARD_NULLS_FLAG, "1");
    EXPECT_EQ(Build(false, VProgramType::VideoStream),
              (Lines{"0 PROGRAMS", "1 Entire Transport Stream", "2 225.0.0.1:9000"}));
    receiver->SetParam(FORWARD_ALL_FLAG, "0");  // the nulls alone count as the whole stream
    receiver->SetParam(STREAM_DESTINATION_PORT, "0");
    EXPECT_EQ(Build(true, VProgramType::GenericPid), (Lines{"0 PROGRAMS", "1 Entire Transport Stream"}));
}

TEST_F(ProgramTree, PmtSuffixes)
{
    // The four flag texts staged in row 0, and the PMT line they must produce.
    struct Case {
        const char *allAudio, *teletext, *removeCa, *fullPmt;
        std::string pmt;
    };
    // The full PMT flag overrides the others: 0, 0, 1, 1 gives "PMT (Complete)", while 0, 0, 1, 0
    // gives all three suffixes in the order audio, teletext, CA. The PMT is also complete without
    // that flag when nothing is left out, as in 1, 1, 0, 0.
    const Case cases[] = {
        {"1", "1", "0", "0", "PMT (Complete)"},
        {"1", "1", "0", "1", "PMT (Complete)"},
        {"0", "0", "1", "1", "PMT (Complete)"},
        {"0", "1", "0", "0", "PMT (Sel. Audio)"},
        {"1", "0", "0", "0", "PMT (No Teletext)"},
        {"1", "1", "1", "0", "PMT (No CA)"},
        {"0", "0", "1", "0", "PMT (Sel. Audio) (No Teletext) (No CA)"},
    };
    for (const Case& c : cases) {
        // All four flags are written in each round, so no value from the round before can leak
        // into the next.
        StageRow(*receiver, 0, {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_ALL_AUDIO_FLAG, c.allAudio}, {VPROGRAM_TELETEXT_FLAG, c.teletext},
                                 {VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, c.removeCa}, {VPROGRAM_PMT_FLAG, c.fullPmt}},
                                {}});
        const Lines lines = Build(true, VProgramType::VideoStream);
        const auto tables = std::find(lines.begin(), lines.end(), "2 Service Information Tables");
        // Must stop the test here: the next line reads the item after the one found, which would
        // be out of bounds if the heading were not there.
        ASSERT_NE(tables, lines.end());
        EXPECT_EQ(*(tables + 1), "3 " + c.pmt) << c.allAudio << c.teletext << c.removeCa << c.fullPmt;
    }
}

// The saved list is flat, with one value for each item. Restoring walks the rebuilt tree and hands
// the values out by position, so it does not depend on the old item pointers, which a rebuild
// invalidates.
TEST_F(ProgramTree, ExpandStateSurvivesARebuild)
{
    StageMixedTable(*receiver);
    Build(true, VProgramType::VideoStream);
    ASSERT_TRUE(Expand({0}, true));
    ASSERT_TRUE(Expand({0, 3}, true));  // "Service Information Tables"
    // Entry 2 is the raw group from row 3. Entry 1 stays closed so that the restore is also
    // checked for an item that must not open.
    ASSERT_TRUE(Expand({2}, true));
    std::vector<int> saved;
    tree.SaveExpandState(saved);
    // Both sides are 25 for the mixed table. The build on this line also replaces the items, so
    // the open states checked later can come only from the saved list.
    ASSERT_EQ(saved.size(), Build(true, VProgramType::VideoStream).size());

    // Build opens the root by itself, so it is closed first; otherwise its check after the restore
    // would prove nothing.
    ASSERT_TRUE(Expand({}, false));
    tree.RestoreExpandState(saved);
    EXPECT_TRUE(saved.empty()) << "the restore consumes the list";
    EXPECT_TRUE(Expanded({}));
    EXPECT_TRUE(Expanded({0}));
    EXPECT_TRUE(Expanded({0, 3}));
    EXPECT_FALSE(Expanded({1}));
    EXPECT_TRUE(Expanded({2}));

    // A list shorter than the tree (the tree grew meanwhile): the walk stops where it ends.
    std::vector<int> shorter = {0, 1};
    // Starts again from closed entries. Without this build, entry 2 would still be open from the
    // first restore and the last check would fail.
    Build(true, VProgramType::VideoStream);
    tree.RestoreExpandState(shorter);
    EXPECT_TRUE(Expanded({}));
    EXPECT_TRUE(Expanded({0}));
    // The two values cover the root and entry 0 only, so entry 2 keeps the closed state the build
    // gave it.
    EXPECT_FALSE(Expanded({2}));
}

TEST_F(ProgramTree, HighlightsOnlyEntriesThatExist)
{
    StageMixedTable(*receiver);
    Build(true, VProgramType::VideoStream);
    // The argument is a position among the shown entries, not a table row: position 3 is the
    // program from row 5.
    tree.HighlightProgram(3);
    EXPECT_EQ(control.currentItem(), tree.Entry(3));
    // There are five entries, 0 to 4, so 5 is the first position past the end. Both this and -1
    // must leave the current item as it was.
    tree.HighlightProgram(5);
    tree.HighlightProgram(-1);
    EXPECT_EQ(control.currentItem(), tree.Entry(3));
    QTreeWidgetItem* pmt = nullptr;
    // Path 3, 0 below the first program is its PMT line. EntryOf must climb from there over two
    // levels to the entry itself.
    ASSERT_TRUE(ChildAt(tree.Entry(0), {3, 0}, pmt));
    EXPECT_EQ(VProgramTree::EntryOf(pmt), tree.Entry(0));
    EXPECT_EQ(VProgramTree::PositionOf(tree.Entry(4)), 4);
    // The root is no entry and gives -1, a value HighlightProgram ignores.
    EXPECT_EQ(VProgramTree::PositionOf(tree.Root()), -1);
}

TEST_F(ProgramTree, ColoursFromTheReportedPrograms)
{
    // Row 1: a clear video program; row 2: a scrambled data program with only teletext; row 3:
    // video program 7 without elementary PIDs; row 4: MPE program 8 without PMT.
    ReportRow(*reporting, 1, {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, "40000"}, {PMT_PID, "100"}, {PROGRAM_STREAM_TYPE, "2"},
                              {VIDEO_PID, "101"}},
                             {}});
    // The data PID 8191 counts as absent, so teletext PID 201 alone makes the program present.
    // Only then can the scrambled flag decide its status.
    ReportRow(*reporting, 2, {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, "5"}, {PMT_PID, "200"}, {PROGRAM_STREAM_TYPE, "13"},
                              {DATA_PID, "8191"}, {TELETEXT_PID, "201"}, {CA_PROGRAM_SCRAMBLED_FLAG, "1"}},
                             {}});
    ReportRow(*reporting, 3, {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, "7"}, {PMT_PID, "300"}, {PROGRAM_STREAM_TYPE, "2"},
                              {VIDEO_PID, "8191"}, {TELETEXT_PID, "8191"}},
                             {}});
    // Audio PIDs live in a sub table and need their own call. With this cell at 8191 as well, row
    // 3 has no elementary PID left and counts as Missing in spite of its PMT PID.
    reporting->SetCurrentSubTableValue(AUDIO_PID, 3, 0, "8191");
    // The reverse of row 3: a video PID is there, but the PMT PID is 8191, and that alone makes
    // the program Missing.
    ReportRow(*reporting, 4, {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, "8"}, {PMT_PID, "8191"}, {VIDEO_PID, "5"}}, {}});
    // Row 5: a data stream whose data PID is there.
    ReportRow(*reporting, 5, {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, "9"}, {PMT_PID, "10"}, {PROGRAM_STREAM_TYPE, "10"},
                              {DATA_PID, "11"}, {TELETEXT_PID, "8191"}},
                             {}});
    reporting->SetCurrentSubTableValue(AUDIO_PID, 5, 0, "8191");
    // Row 6: audio alone makes a program clear.
    ReportRow(*reporting, 6, {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, "10"}, {PMT_PID, "10"}, {VIDEO_PID, "8191"},
                              {TELETEXT_PID, "8191"}},
                             {}});
    reporting->SetCurrentSubTableValue(AUDIO_PID, 6, 0, "64");

    // The status is found from the item's text: the number after "Program" is looked up among the
    // reported rows. "MPE PID 40000" carries a number that is reported, yet stays Plain because it
    // names no program.
    const std::pair<const char*, ProgramStatus> cases[] = {
        {"Video Program 40000 (0x9c40)", ProgramStatus::Clear},
        {"MPE Program 40000 (0x9c40)", ProgramStatus::Clear},  // the number decides, not the kind
        {"MPE Program 5 (0x5)", ProgramStatus::Scrambled},
        {"Video Program 7 (0x7)", ProgramStatus::Missing},
        {"MPE Program 8 (0x8)", ProgramStatus::Missing},
        {"MPE Program 9 (0x9)", ProgramStatus::Clear},
        {"Video Program 10 (0xa)", ProgramStatus::Clear},
        {"Video Program 11 (0xb)", ProgramStatus::Missing},  // staged, not reported
        {"MPE PID 40000 (0x9c40)", ProgramStatus::Plain},
        {"RAW PID Group", ProgramStatus::Plain},
        {"PROGRAMS", ProgramStatus::Plain},
    };
    // With a table size of 16 all reported rows are searched. With 6 below, the search ends at row
    // 5 and program 10 in row 6 is no longer found.
    for (const auto& [text, status] : cases) EXPECT_EQ(ProgramStatusOf(*reporting, text, 16), status) << text;
    // Only the rows below the table size count.
    EXPECT_EQ(ProgramStatusOf(*reporting, "Video Program 10 (0xa)", 6), ProgramStatus::Missing);
    EXPECT_EQ(StatusColour(ProgramStatus::Clear), QColor(144, 238, 144));
    EXPECT_EQ(StatusColour(ProgramStatus::Scrambled), QColor(255, 106, 106));
    EXPECT_EQ(StatusColour(ProgramStatus::Missing), QColor(255, 255, 70));
}

}  // namespace
}  // namespace testsupport
