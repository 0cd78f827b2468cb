// The MPE PID and MPE program pages in the content sheet: the typed numbers, the add steps with
// their checks and questions, the replacement of a program number, the guide takeover and the
// deletes.
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

#include "content/TypedNumbers.h"
#include "tests/content/PageSheet.h"

namespace testsupport {
namespace {

using RowKinds = std::vector<int>;
const char* const kInvalidPid = "Invalid PID value";
const char* const kInvalidProgram = "Invalid Program value";

RowKinds KindsWith(std::initializer_list<std::pair<int, int>> rows)
{
    RowKinds kinds(16, 0);
    for (const auto& [row, kind] : rows) kinds[static_cast<size_t>(row)] = kind;
    return kinds;
}

// --- the typed number ----------------------------------------------------------------------------

struct NumberCase {
    const char* text;
    bool programPage;
    int added;  // the number staged in row 0; -1: refused with the page's message; -2: nothing at all
};

const NumberCase kNumberCases[] = {
    {"0x1FFE", false, 8190}, {"8190", false, 8190}, {"0x1fff", false, -1}, {"8191", false, -1},
    {"-1", false, -1},       {"0X10", false, -1},   {"1a", false, -1},     {" 1", false, -1},
    {"0x", false, -1},       {"0x1x", false, 1},    {"", false, -2},       {"65535", true, 65535},
    {"0xFFFF", true, 65535}, {"65536", true, -1},   {"0x10000", true, -1}, {"", true, -2},
};

class EntryNumbers : public PageSheet, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(EntryNumbers, AddOrRefuse)
{
    const NumberCase& c = GetParam();
    Open(c.programPage ? VProgramType::DataStream : VProgramType::GenericMpe);
    NumberEntryPage* page = c.programPage ? static_cast<NumberEntryPage*>(mpeProgram) : mpePid;
    if (c.added == -1) prompter.Expect("Error", c.programPage ? kInvalidProgram : kInvalidPid, ui::Icon::Error);
    page->EntryEdit()->setText(QString::fromLatin1(c.text));
    page->AddButton()->click();
    prompter.VerifyDone();
    const int kind = c.programPage ? 131 : 128;
    EXPECT_EQ(Kinds(), c.added >= 0 ? KindsWith({{0, kind}}) : RowKinds(16, 0));
    EXPECT_EQ(sheet->IsDirty(), c.added >= 0);
    if (c.added >= 0) {
        EXPECT_EQ(Pending(VPROGRAM_NUMBER, 0), std::to_string(c.added));
    }
    // A refused text stays for the operator to mend; an added one is gone.
    EXPECT_EQ(page->EntryEdit()->text().toStdString(), c.added == -1 ? c.text : "");
}

INSTANTIATE_TEST_SUITE_P(, EntryNumbers, ::testing::ValuesIn(kNumberCases), [](const auto& param) {
    std::string name = std::string(param.param.programPage ? "Program_" : "Pid_") + std::to_string(param.index);
    return name;
});

// --- adding an MPE PID -----------------------------------------------------------------------------------

struct AddPidCase {
    const char* name;
    std::vector<std::pair<int, ProgramRow>> rows;
    const char* typed;
    std::vector<bool> answers;          // to the raw-group question, in order
    std::vector<std::string> captions;  // of the boxes shown, in order
    int addedRow;                       // -1 none
};

const AddPidCase kAddPidCases[] = {
    {"FreeTable", {{0, Mpe(5)}}, "33", {}, {}, 1},
    {"DuplicateMpePid", {{0, Mpe(5)}, {1, Mpe(33)}}, "0x21", {}, {"PID Exists"}, -1},
    {"AudioPidOfAVideoProgram", {{0, Video(1, {"100", "33", "8191"})}}, "33", {}, {"ERROR"}, -1},
    {"TwoRawGroupsAskedOnceYes", {{0, Raw({"33", "8191"})}, {1, Raw({"7", "33"})}}, "33", {true}, {"WARNING"}, 2},
    {"TwoRawGroupsAskedOnceNo", {{0, Raw({"33", "8191"})}, {1, Raw({"7", "33"})}}, "33", {false}, {"WARNING"}, -1},
    // The raw group says Yes, the MPE PID after it still refuses.
    {"RawThenMpeDuplicate", {{0, Raw({"33"})}, {1, Mpe(33)}}, "33", {true}, {"WARNING", "PID Exists"}, -1},
    {"FreedMiddleRowReused", {{0, Mpe(5)}, {1, {{{VPROGRAM_TYPE, "NULL_STREAM"}, {VPROGRAM_NUMBER, "6"}}, {}}}, {2, Mpe(7)}},
     "8", {}, {}, 1},
};

class AddPid : public PageSheet, public ::testing::WithParamInterface<AddPidCase> {};

TEST_P(AddPid, ChecksInTableOrder)
{
    const AddPidCase& c = GetParam();
    for (const auto& [row, values] : c.rows) StageRow(*receiver, row, values);
    const RowKinds before = Kinds();
    Open(VProgramType::GenericMpe);
    size_t answer = 0;
    for (const std::string& caption : c.captions) {
        if (caption == "WARNING")
            prompter.ExpectQuestion(caption, "PID already appears as a RAW PID!\n\nDo you still want to add it again as an MPE PID?",
                                    c.answers[answer++]);
        else if (caption == "PID Exists")
            prompter.Expect(caption, "MPE PID is already there!", ui::Icon::Error);
        else if (caption == "ERROR")
            prompter.Expect(caption, "PID already appears as an Audio PID!", ui::Icon::Error);
        else
            prompter.Expect(caption, kInvalidPid, ui::Icon::Error);
    }
    mpePid->EntryEdit()->setText(QString::fromLatin1(c.typed));
    mpePid->OnAddPid();
    prompter.VerifyDone();

    RowKinds expected = before;
    if (c.addedRow >= 0) expected[static_cast<size_t>(c.addedRow)] = 128;
    EXPECT_EQ(Kinds(), expected);
    EXPECT_EQ(sheet->IsDirty(), c.addedRow >= 0);
    EXPECT_TRUE(mpePid->EntryEdit()->text().isEmpty()) << "a PID that got past its text check is emptied";
    if (c.addedRow >= 0) {
        EXPECT_EQ(receiver->GetTableValue(VPROGRAM_NUMBER, c.addedRow, true)->AsLong(),
                  static_cast<int32_t>(*ParseTypedNumber(c.typed)));
        EXPECT_EQ(mpePid->TreeControl()->findItems(QStringLiteral("MPE PID"), Qt::MatchStartsWith | Qt::MatchRecursive).size(),
                  std::count(expected.begin(), expected.end(), 128))
            << "the tree shows the new entry";
    }
}

INSTANTIATE_TEST_SUITE_P(, AddPid, ::testing::ValuesIn(kAddPidCases), [](const auto& param) { return std::string(param.param.name); });

// The full table is refused before the text is read, on both pages; the text stays.
TEST_F(PageSheet, AFullTableRefusesBeforeTheTextIsRead)
{
    FillTableFrom(0);
    Open(VProgramType::GenericMpe);
    prompter.Expect("Program Table Full", "Unable to add PID -- Program Table Full", ui::Icon::Error);
    mpePid->EntryEdit()->setText("zz");
    mpePid->OnAddPid();
    EXPECT_EQ(mpePid->EntryEdit()->text(), "zz");

    Show(VProgramType::DataStream);
    prompter.Expect("Program Table Full", "Unable to add Program -- Program Table Full", ui::Icon::Error);
    mpeProgram->EntryEdit()->setText("1000");  // a replacement of a number the table does not hold as a program
    mpeProgram->OnAddProgram();
    prompter.VerifyDone();
    EXPECT_FALSE(sheet->IsDirty());
}

// --- adding an MPE program -------------------------------------------------------------------------

class ReplaceAll : public PageSheet, public ::testing::WithParamInterface<bool> {};

TEST_P(ReplaceAll, ReplacesEveryInstanceOrNothing)
{
    const bool yes = GetParam();
    StageRow(*receiver, 0, Mpe(7));  // an MPE PID of that number plays no part
    StageRow(*receiver, 1, {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, "7"}, {VPROGRAM_DESTINATION_IP, "239.1.1.1"}},
                            {"100", "101", "8191"}});
    StageRow(*receiver, 2, {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, "8"}}, {}});
    StageRow(*receiver, 3, {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, "7"}}, {}});
    StageRow(*receiver, 4, Video(7, {}));
    Open(VProgramType::DataStream);
    prompter.ExpectQuestion("WARNING", "Program number is already there!\n\nReplace all exisiting instances?", yes);
    mpeProgram->EntryEdit()->setText("0x7");
    mpeProgram->OnAddProgram();
    prompter.VerifyDone();

    EXPECT_EQ(Kinds(), yes ? KindsWith({{0, 128}, {1, 131}, {2, 131}}) : KindsWith({{0, 128}, {1, 130}, {2, 131}, {3, 131}, {4, 130}}));
    EXPECT_EQ(Pending(VPROGRAM_NUMBER, 1), "7");
    // The reused row keeps its other cells.
    EXPECT_EQ(Pending(VPROGRAM_DESTINATION_IP, 1), "239.1.1.1");
    EXPECT_EQ(PendingPids(1)[1], "101");
    EXPECT_EQ(sheet->IsDirty(), yes);
    EXPECT_TRUE(mpeProgram->EntryEdit()->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(, ReplaceAll, ::testing::Bool(), [](const auto& param) { return param.param ? "Yes" : "No"; });

// A click on a data service in the guide fills the edit and stages nothing, on the page and when
// it arrives from another page, also while the entire stream locks it.
TEST_F(PageSheet, AGuideClickOnADataServiceFillsTheEditOnly)
{
    ReportGuideRow(*receiver, 0, "300", "News", "1");
    ReportGuideRow(*receiver, 1, "4660", "Data Carousel", "12");
    Open(VProgramType::DataStream);
    ASSERT_EQ(mpeProgram->GuideControl()->topLevelItemCount(), 2);
    mpeProgram->OnGuideClick(mpeProgram->GuideControl()->topLevelItem(1));
    EXPECT_EQ(mpeProgram->EntryEdit()->text(), "4660");
    EXPECT_EQ(sheet->GetSelectedGuideRow(), -1);
    EXPECT_FALSE(sheet->IsDirty());
    EXPECT_EQ(Kinds(), RowKinds(16, 0));

    // From the MPE PID page, while the entire stream is staged: the program page is locked and
    // still takes the number.
    receiver->SetParam(FORWARD_ALL_FLAG, "1");
    mpeProgram->EntryEdit()->clear();
    prompter.Expect("INFO",
                    "You will need to remove the 'Entire Transport Stream' program before you can enter specific programs.");
    Show(VProgramType::GenericMpe);
    prompter.Expect("INFO",
                    "You will need to remove the 'Entire Transport Stream' program before you can enter specific programs.");
    mpePid->OnGuideClick(mpePid->GuideControl()->topLevelItem(1));
    prompter.VerifyDone();
    EXPECT_EQ(sheet->GetActivePage(), mpeProgram);
    EXPECT_EQ(mpeProgram->EntryEdit()->text(), "4660");
    EXPECT_FALSE(mpeProgram->AddButton()->isEnabled());
    EXPECT_FALSE(sheet->IsDirty());
}

// --- deleting ------------------------------------------------------------------------------------------

// While the entire stream is staged, each page's delete (here the item menu's on the stream's
// entry) removes only that, and the page is unlocked.
class DeleteWholeStream : public PageSheet, public ::testing::WithParamInterface<VProgramType> {};

TEST_P(DeleteWholeStream, RemovesOnlyTheStream)
{
    const VProgramType page = GetParam();
    const char* const locked =
        "You will need to remove the 'Entire Transport Stream' program before you can enter specific programs.";
    StageRow(*receiver, 0, Mpe(5));
    StageRow(*receiver, 1, {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, "9"}}, {}});
    receiver->SetParam(FORWARD_ALL_FLAG, "1");
    receiver->SetParam(FORWARD_NULLS_FLAG, "1");
    receiver->SetParam(STREAM_DESTINATION_IP, "239.0.0.9");
    receiver->SetParam(STREAM_DESTINATION_PORT, "5000");
    prompter.Expect("INFO", locked);
    Open(VProgramType::DataStream);
    if (page == VProgramType::GenericMpe) prompter.Expect("INFO", locked);
    // The raw PID page, reached through the stream's entry, selects it without a message.
    if (page == VProgramType::GenericPid) sheet->SetSelectedProgram(0);
    Show(page);
    ContentPage* active = sheet->GetActivePage();
    EXPECT_EQ(Dump(*active->TreeControl()),
              (std::vector<std::string>{"0 PROGRAMS", "1 Entire Transport Stream", "2 239.0.0.9:5000"}));
    active->OnProgramTreeRightClick(active->Tree().Entry(0), {});
    active->ItemMenu()->close();
    active->OnDeleteItem();
    prompter.VerifyDone();

    EXPECT_EQ(Kinds(), KindsWith({{0, 128}, {1, 131}}));
    EXPECT_EQ(receiver->GetParam(FORWARD_ALL_FLAG, true)->Text(), "0");
    EXPECT_EQ(receiver->GetParam(FORWARD_NULLS_FLAG, true)->Text(), "0");
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_IP, true)->Text(), "239.0.0.9");
    EXPECT_TRUE(sheet->IsDirty());
    EXPECT_EQ(Dump(*active->TreeControl()),
              (std::vector<std::string>{"0 PROGRAMS", "1 MPE PID 5 (0x5)", "1 MPE Program 9 (0x9)"}));
    if (page != VProgramType::GenericPid) {
        EXPECT_TRUE(static_cast<NumberEntryPage*>(active)->AddButton()->isEnabled()) << "unlocked";
    }
}

INSTANTIATE_TEST_SUITE_P(, DeleteWholeStream,
                         ::testing::Values(VProgramType::DataStream, VProgramType::GenericMpe, VProgramType::GenericPid));

// A deleted entry's row is freed (its other cells stay); a selection no shown row reaches stages
// nothing; "Delete All Programs" frees every kind and leaves the stream settings alone.
TEST_F(PageSheet, DeleteFreesTheSelectedRowAndDeleteAllEveryRow)
{
    StageRow(*receiver, 0, Raw({"17"}));
    StageRow(*receiver, 2, Mpe(5));
    StageRow(*receiver, 3, Video(1, {}));
    StageRow(*receiver, 4, Mpe(6));
    receiver->SetParam(STREAM_DESTINATION_IP, "239.0.0.9");
    Open(VProgramType::GenericMpe);
    mpePid->OnShowAll(false);
    mpePid->OnProgramTreeClick(mpePid->Tree().Entry(1));
    EXPECT_EQ(mpePid->EntryEdit()->text(), "6");
    ASSERT_TRUE(mpePid->DeleteButton()->isEnabled());
    mpePid->DeleteButton()->click();
    EXPECT_EQ(Kinds(), KindsWith({{0, 129}, {2, 128}, {3, 130}}));
    EXPECT_EQ(Pending(VPROGRAM_NUMBER, 4), "6");
    EXPECT_FALSE(mpePid->DeleteButton()->isEnabled());
    EXPECT_TRUE(mpePid->EntryEdit()->text().isEmpty());

    // The item menu on a position past the shown entries deletes nothing.
    // A selection that no shown entry reaches loads and deletes nothing.
    sheet->SetDirty(0);
    Show(VProgramType::DataStream);
    sheet->SetSelectedProgram(5);
    Show(VProgramType::GenericMpe);
    EXPECT_TRUE(mpePid->EntryEdit()->text().isEmpty());
    mpePid->DeleteButton()->click();
    EXPECT_FALSE(sheet->IsDirty());
    EXPECT_EQ(Kinds(), KindsWith({{0, 129}, {2, 128}, {3, 130}}));

    mpePid->DeleteAllButton()->click();
    EXPECT_EQ(Kinds(), RowKinds(16, 0));
    EXPECT_EQ(receiver->GetTableValue(VPROGRAM_TYPE, 0, true)->Text(), "0");
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_IP, true)->Text(), "239.0.0.9");
    EXPECT_EQ(receiver->GetParam(FORWARD_ALL_FLAG, true)->Text(), "");
    EXPECT_TRUE(sheet->IsDirty());
    EXPECT_EQ(Dump(*mpePid->TreeControl()), (std::vector<std::string>{"0 PROGRAMS"}));
}

// Enter in the edit or on "Add PID" adds; on the other buttons it does nothing; the sheet stays.
TEST_F(PageSheet, EnterInTheEditAdds)
{
    Open(VProgramType::GenericMpe);
    mpePid->EntryEdit()->setFocus();
    mpePid->EntryEdit()->setText("40");
    EXPECT_TRUE(mpePid->OnEnter(mpePid->EntryEdit()));
    mpePid->EntryEdit()->setText("41");
    EXPECT_TRUE(mpePid->OnEnter(mpePid->AddButton()));
    mpePid->EntryEdit()->setText("42");
    EXPECT_TRUE(mpePid->OnEnter(mpePid->DeleteAllButton()));
    EXPECT_EQ(Kinds(), KindsWith({{0, 128}, {1, 128}}));
    EXPECT_EQ(mpePid->EntryEdit()->text(), "42");
}

}  // namespace
}  // namespace testsupport
