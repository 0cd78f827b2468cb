// The video program page in the content sheet: the audio list and the interlocks of its check
// boxes, the checks and the comparison with the other rows when a program is added or modified,
// the columns staged, the deletes and the guide takeover.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "content/TypedNumbers.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/content/PageSheet.h"

namespace testsupport {
namespace {

using Texts = std::vector<std::string>;

// Fixture that drives the page as a user would: it fills controls found by id and calls the page's
// handlers directly. Because the handlers are not reached through their buttons, a disabled button
// does not stop a step; tests check enabling separately.
class VideoPage : public PageSheet {
protected:
    template <class T>
    T* Control(int id)
    {
        // findChild matches both object name and type and gives null when either differs. The
        // helpers below dereference the result at once, so an id has to be asked for with the type
        // its control really has.
        return video->findChild<T*>(ui::IdName(id));
    }
    QListWidget& AudioList() { return *Control<QListWidget>(VideoProgramPage::kAudioListId); }
    QCheckBox& Check(int id) { return *Control<QCheckBox>(id); }
    void TypePid(const std::string& pid)
    {
        // The text stays in the edit when the PID is refused, so a caller can read it back
        // afterwards.
        Control<QLineEdit>(VideoProgramPage::kPidEditId)->setText(QString::fromStdString(pid));
        video->OnAddPid();
    }
    // Types an entry: number, destination, port, TTL and the audio PIDs ("Forward All" when none).
    void Enter(const std::string& number, const std::string& address, const std::string& port, const Texts& pids,
               const std::string& ttl = "4")
    {
        // Number, port and TTL go in as raw text without any check here, which lets cases type
        // "zz" or "0x10" and leave the judging to the page.
        Control<QLineEdit>(VideoProgramPage::kProgramIdId)->setText(QString::fromStdString(number));
        auto& destination = *Control<ui::IpAddressEdit>(VideoProgramPage::kDestinationId);
        if (address.empty())
            destination.Clear();
        else
            EnterAddress(&destination, address);
        Control<QLineEdit>(VideoProgramPage::kPortId)->setText(QString::fromStdString(port));
        Control<QLineEdit>(VideoProgramPage::kTtlId)->setText(QString::fromStdString(ttl));
        // The list is emptied before the new PIDs are typed; otherwise those of an earlier entry
        // would remain and could trigger the duplicate or table full box.
        video->OnClearList();
        // Set before the PIDs are added, so the state is right for both kinds of entry: checked
        // with an empty list, or unchecked with PIDs following. setChecked emits no clicked
        // signal, unlike click().
        Check(VideoProgramPage::kForwardAllId).setChecked(pids.empty());
        for (const std::string& pid : pids) TypePid(pid);
    }
    Texts ListTexts()
    {
        Texts texts;
        for (int item = 0; item < AudioList().count(); ++item) texts.push_back(AudioList().item(item)->text().toStdString());
        return texts;
    }
};

// --- the audio list and the interlocks ----------------------------------------------------------------

TEST_F(VideoPage, TheAudioListTakesPidsUpToEight)
{
    Open(VProgramType::VideoStream);
    // click() rather than setChecked, so that the page's click handling runs. The assertion after
    // it makes sure that the later check for a cleared box starts from a checked one.
    Check(VideoProgramPage::kForwardAllId).click();
    ASSERT_TRUE(Check(VideoProgramPage::kForwardAllId).isChecked());
    TypePid("0x1FFE");
    EXPECT_EQ(ListTexts(), (Texts{"8190 (0x1ffe)"}));
    EXPECT_FALSE(Check(VideoProgramPage::kForwardAllId).isChecked()) << "an added PID clears Forward All";

    auto* edit = Control<QLineEdit>(VideoProgramPage::kPidEditId);
    // One text for each reason to refuse: an upper-case prefix, a letter after a decimal digit,
    // and a well-formed number that is one above 8190, which was accepted just before.
    for (const char* refused : {"0X10", "1e", "8191"}) {
        prompter.Expect("Error", "Invalid PID value", ui::Icon::Error);
        TypePid(refused);
        EXPECT_EQ(edit->text().toStdString(), refused);
    }
    prompter.Expect("PID Exists", "PID is already there!", ui::Icon::Error);
    TypePid("8190");
    // A duplicate empties the edit, whereas an invalid text is left standing for correction.
    EXPECT_TRUE(edit->text().isEmpty());
    // Seven more after 8190 fill the eight places, so the 9 that follows is the first one too
    // many.
    for (const char* pid : {"1", "2", "3", "4", "5", "6", "7"}) TypePid(pid);
    prompter.Expect("PID Table Full", "Unable to add PID -- Audio PID Table Full", ui::Icon::Error);
    TypePid("9");
    EXPECT_EQ(AudioList().count(), 8);

    prompter.Expect("ERROR", "No PIDS are selected!");
    video->OnDeletePids();
    // The list keeps the order of entry: 8190, 1, 2, 3, 4, 5, 6, 7. Items 0, 3 and 7 are therefore
    // 8190, 3 and 7, which leaves 1, 2, 4, 5 and 6. Selecting the first, a middle and the last
    // item shows that removing one does not shift the choice of the others.
    for (int item : {0, 3, 7}) AudioList().item(item)->setSelected(true);
    video->OnDeletePids();
    EXPECT_EQ(ListTexts(), (Texts{"1 (0x1)", "2 (0x2)", "4 (0x4)", "5 (0x5)", "6 (0x6)"}));
    prompter.VerifyDone();
}

// One click on one box from a given start state, with the state expected afterwards.
struct InterlockCase {
    const char* name;
    bool forwardAll, teletext, fullPmt;  // before
    int clicked;
    int answer;  // to the Full PMT question: -1 none asked, 0 No, 1 Yes
    bool forwardAllAfter, teletextAfter, fullPmtAfter, listEmptied;
};

// Forward All and a filled list exclude each other, and Full PMT holds only while both Forward All
// and Forward Teletext are on. Clearing either of those clears Full PMT too. Setting Full PMT with
// one missing asks first: Yes turns on what is missing and empties the list, No leaves the rest as
// it was.
const InterlockCase kInterlockCases[] = {
    {"SetForwardAllEmptiesTheList", false, false, false, VideoProgramPage::kForwardAllId, -1, true, false, false, true},
    {"ClearForwardAllClearsFullPmt", true, true, true, VideoProgramPage::kForwardAllId, -1, false, true, false, false},
    {"ClearTeletextClearsFullPmt", true, true, true, VideoProgramPage::kForwardTeletextId, -1, true, false, false, true},
    {"FullPmtWithBothAsksNothing", true, true, false, VideoProgramPage::kFullPmtId, -1, true, true, true, true},
    {"FullPmtWithoutAllYes", false, true, false, VideoProgramPage::kFullPmtId, 1, true, true, true, true},
    {"FullPmtWithoutTeletextNo", true, false, false, VideoProgramPage::kFullPmtId, 0, true, false, false, true},
    {"FullPmtWithNeitherNo", false, false, false, VideoProgramPage::kFullPmtId, 0, false, false, false, false},
};

class Interlocks : public VideoPage, public ::testing::WithParamInterface<InterlockCase> {};

TEST_P(Interlocks, OfForwardAllTeletextAndFullPmt)
{
    const InterlockCase& c = GetParam();
    Open(VProgramType::VideoStream);
    // The list starts with one PID exactly when Forward All starts off, so those cases have
    // something to lose.
    if (!c.forwardAll) TypePid("100");
    Check(VideoProgramPage::kForwardAllId).setChecked(c.forwardAll);
    Check(VideoProgramPage::kForwardTeletextId).setChecked(c.teletext);
    Check(VideoProgramPage::kFullPmtId).setChecked(c.fullPmt);
    // The question has to be registered before the click, since the click is what raises it. Cases
    // with -1 register none.
    if (c.answer >= 0)
        prompter.ExpectQuestion("WARNING",
                                "Forwarding a full PMT negates any selected audio PIDs,\nand turns on all audio and "
                                "telext PIDs.\n\nIs this your intention?",
                                c.answer == 1);
    // click() toggles the box before its handler runs. On a No, Full PMT is already checked at
    // that moment, and the handler has to take it back for fullPmtAfter to be false.
    Check(c.clicked).click();
    prompter.VerifyDone();
    EXPECT_EQ(Check(VideoProgramPage::kForwardAllId).isChecked(), c.forwardAllAfter);
    EXPECT_EQ(Check(VideoProgramPage::kForwardTeletextId).isChecked(), c.teletextAfter);
    EXPECT_EQ(Check(VideoProgramPage::kFullPmtId).isChecked(), c.fullPmtAfter);
    // A case that starts with Forward All never had a PID typed, so its list is empty whatever
    // listEmptied says. ClearForwardAllClearsFullPmt relies on this: nothing was emptied, yet the
    // count is 0.
    EXPECT_EQ(AudioList().count() == 0, c.listEmptied || c.forwardAll);
}

// The case name becomes the test name, so names must be unique and free of spaces or punctuation,
// as googletest demands.
INSTANTIATE_TEST_SUITE_P(, Interlocks, ::testing::ValuesIn(kInterlockCases), [](const auto& param) { return std::string(param.param.name); });

// --- adding and modifying ------------------------------------------------------------------------------

struct Box {
    std::string caption;
    std::string text;
    // The default lets a box written with just caption and text stand for a plain message; Yes()
    // and No() turn it into a question.
    int answer = -1;  // -1 an OK box; 0 No; 1 Yes
};

// One add or modify: the table before it, what is typed, the boxes met on the way and the row that
// ends up holding the program. The destination is not a field, because each case types kHere.
struct ProgramCase {
    const char* name;
    bool modify;
    // Pairs of table row and contents. Gaps are deliberate: they tell a reused row from the first
    // free one.
    std::vector<std::pair<int, ProgramRow>> rows;
    int selected;  // the entry selected before a modify (Show All)
    const char* number;
    const char* port;
    Texts pids;
    // In the order in which the page shows them. A Yes may be followed by a refusal, so an
    // answered question does not imply a staged row.
    std::vector<Box> boxes;
    int stagedRow;  // -1: nothing staged
};

// Takes a plain video row and overrides its destination, so a case can place a program at kHere,
// where it clashes with the typed entry, or elsewhere.
ProgramRow VideoAt(int number, const char* ip, const char* port, Texts pids)
{
    ProgramRow row = Video(number, std::move(pids));
    row.cells[VPROGRAM_DESTINATION_IP] = ip;
    row.cells[VPROGRAM_DESTINATION_PORT] = port;
    return row;
}
ProgramRow RawAt(const char* ip, const char* port, Texts pids)
{
    ProgramRow row = Raw(std::move(pids));
    row.cells[VPROGRAM_DESTINATION_IP] = ip;
    row.cells[VPROGRAM_DESTINATION_PORT] = port;
    return row;
}
// A row of type 131 with a program number but no destination and no PIDs, so a clash with it can
// come from the number alone.
ProgramRow Data(int number) { return {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, std::to_string(number)}}, EightPids({})}; }

// Rows at this address and port 5000 share the destination of an entry typed with port 5000.
const char* const kHere = "239.5.5.5";
const Box kSameHereQuestion = {"WARNING",
                               "This program is already being sent to this destination!\n\nDo you wish to replace the "
                               "existing entry?"};
const Box kMoreDestinations = {"WARNING",
                               "This program is already being sent to 1 or more destinations!\n\nDo you wish to send it "
                               "to an additional destination?"};
const Box kDataQuestion = {"WARNING",
                           "This program number already appears as a data program in your selected list!\n\nDo you "
                           "wish to replace the existing entry?"};
const Box kMpePidRefusal = {"LumaqMgmt",
                            "One of the audio pids has already been configured as an MPE PID!\n\nPlease remove the MPE "
                            "PID or remove the audio PID from this program before proceeding."};
// Works on its own copy, so the shared question constants keep answer -1 and can serve with Yes in
// one case and No in another.
Box Yes(Box box)
{
    box.answer = 1;
    return box;
}
Box No(Box box)
{
    box.answer = 0;
    return box;
}

// The expected row tells how a place is chosen. Program 7 found at the same destination in row 1
// is replaced there; found twice elsewhere (rows 0 and 1) it raises one question and goes to free
// row 2; found as a data program in row 3 it takes over row 3 although row 1 is free. Order of
// checks shows too: with a full table, the number "zz" is never complained about. Modify is
// stricter than add: a duplicate at the destination or a data program of the same number is
// refused instead of offered for replacement.
const ProgramCase kProgramCases[] = {
    {"TableFullBeforeTheNumber", false, {}, -1, "zz", "5000", {"100"},
     {{"Program Table Full", "Unable to add Program -- Program Table Full"}}, -1},
    {"HexNumberReadAsZero", false, {}, -1, "0x10", "5000", {"100"},
     {{"Invalid Program Number", "The program number must be between 1 and 65535"}}, -1},
    {"Number65535", false, {}, -1, "65535", "5000", {"100"}, {}, 0},
    {"Number65536", false, {}, -1, "65536", "5000", {"100"},
     {{"Invalid Program Number", "The program number must be between 1 and 65535"}}, -1},
    {"NoAudioAskedNo", false, {}, -1, "7", "5000", {}, {No({"WARNING", "This program will have no audio.\n\nIs this your intention?"})}, -1},
    {"Port1023Asks", false, {}, -1, "7", "1023", {"100"},
     {Yes({"Caution", "Port values below 1024 are typically reserved for common services,\nwhich may block us from "
                      "using them.\n\nDo you still wish to proceed?"})},
     0},
    {"Port1024DoesNot", false, {}, -1, "7", "1024", {"100"}, {}, 0},
    {"SameProgramHereReplacedInPlace", false, {{0, Data(9)}, {1, VideoAt(7, kHere, "5000", {"100"})}}, -1, "7", "5000",
     {"101"}, {Yes(kSameHereQuestion)}, 1},
    {"SameProgramHereSharedPidRefused", false, {{1, VideoAt(7, kHere, "5000", {"100"})}}, -1, "7", "5000", {"100"},
     {Yes(kSameHereQuestion),
      {"ERROR", "PID 100 (0x64) is already being sent to the same destination in an existing program!"}},
     -1},
    {"SameProgramElsewhereAskedOnce", false,
     {{0, VideoAt(7, "239.6.6.6", "5000", {"100"})}, {1, VideoAt(7, "239.7.7.7", "5000", {"100"})}}, -1, "7", "5000",
     {"100"}, {Yes(kMoreDestinations)}, 2},
    {"AnotherProgramHereReplaced", false, {{0, VideoAt(8, kHere, "5000", {"200"})}}, -1, "7", "5000", {"100"},
     {Yes({"WARNING", "Program 8 is already being sent to this destination!\n\nDo you wish to replace it with Program 7?"})},
     0},
    {"MpeProgramTurnedIntoVideo", false, {{0, Mpe(5)}, {3, Data(7)}}, -1, "7", "5000", {"100"}, {Yes(kDataQuestion)}, 3},
    {"MpeProgramNoAddsNothing", false, {{3, Data(7)}}, -1, "7", "5000", {"100"}, {No(kDataQuestion)}, -1},
    {"RawGroupHereSharedPid", false, {{0, RawAt(kHere, "5000", {"100"})}}, -1, "7", "5000", {"100"},
     {Yes({"WARNING", "This destination multicast is already programmed to receive data!\n\nDo you still wish to send "
                      "this program to the same place?"}),
      {"ERROR", "PID 100 (0x64) is already being sent to the same destination in an existing program!"}},
     -1},
    {"AudioPidIsAnMpePid", false, {{0, Mpe(100)}}, -1, "7", "5000", {"100"}, {kMpePidRefusal}, -1},
    {"ModifyWithoutSelection", true, {}, -1, "7", "5000", {"100"}, {{"ERROR", "No existing program has been selected!"}}, -1},
    {"ModifyRefusesTheSameProgramHere", true,
     {{0, VideoAt(7, "239.1.1.1", "5000", {"100"})}, {1, VideoAt(7, kHere, "5000", {"101"})}}, 0, "7", "5000", {"102"},
     {{"ERROR", "This program is already being sent to this destination!"}}, -1},
    {"ModifyAsksForAnotherProgramHere", true,
     {{0, VideoAt(7, "239.1.1.1", "5000", {"100"})}, {1, VideoAt(8, kHere, "5000", {"101"})}}, 0, "7", "5000", {"102"},
     {Yes({"WARNING", "There is already another program being sent to this destination!\n\nDo you wish to send this "
                      "program to the same destination?"})},
     0},
    {"ModifyRefusesAnMpeProgram", true, {{0, VideoAt(7, "239.1.1.1", "5000", {"100"})}, {1, Data(7)}}, 0, "7", "5000",
     {"102"}, {{"ERROR", "This program number already appears as a data program in your selected list!"}}, -1},
    {"ModifyRefusesAnMpePid", true, {{0, VideoAt(7, "239.1.1.1", "5000", {"100"})}, {1, Mpe(102)}}, 0, "7", "5000",
     {"102"}, {kMpePidRefusal}, -1},
};

class AddAndModify : public VideoPage, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(AddAndModify, AskRefuseOrStage)
{
    const ProgramCase& c = GetParam();
    // Rows go to the receiver before the sheet opens, so they count as the starting state and the
    // later IsDirty check speaks only of what the page did.
    for (const auto& [row, values] : c.rows) StageRow(*receiver, row, values);
    if (std::string(c.name) == "TableFullBeforeTheNumber") FillTableFrom(0);
    // Taken after the table is filled, as this is the state that a refused entry has to leave
    // untouched.
    const std::vector<int> before = Kinds();
    Open(VProgramType::VideoStream);
    // Selecting loads the program into the controls, so it must come before Enter, which then
    // types over the loaded values.
    if (c.selected >= 0) video->OnProgramTreeClick(video->Tree().Entry(c.selected));
    Enter(c.number, kHere, c.port, c.pids);
    // An entry without audio PIDs forwards all of them, unless the case is about no audio at all.
    if (std::string(c.name) == "NoAudioAskedNo") Check(VideoProgramPage::kForwardAllId).setChecked(false);
    // The whole sequence is queued up front, because a single call below runs through all of its
    // boxes before it returns.
    for (const Box& box : c.boxes) {
        if (box.answer < 0)
            prompter.Expect(box.caption, box.text);
        else
            prompter.ExpectQuestion(box.caption, box.text, box.answer == 1);
    }
    c.modify ? video->OnModifyProgram() : video->OnAddProgram();
    prompter.VerifyDone();

    // Comparing the complete table, not just the target row, also catches a program written to a
    // second row or an old one removed. 130 is the type of a video program. Where the row held 130
    // already, as in a modify, the columns checked further down show the change.
    std::vector<int> expected = before;
    if (c.stagedRow >= 0) expected[static_cast<size_t>(c.stagedRow)] = 130;
    EXPECT_EQ(Kinds(), expected);
    EXPECT_EQ(sheet->IsDirty(), c.stagedRow >= 0);
    // A refused or declined entry has no row whose columns could be read.
    if (c.stagedRow < 0) return;
    const int row = c.stagedRow;
    EXPECT_EQ(Pending(VPROGRAM_NUMBER, row), c.number);
    EXPECT_EQ(Pending(VPROGRAM_DESTINATION_IP, row), kHere);
    EXPECT_EQ(Pending(VPROGRAM_DESTINATION_PORT, row), c.port);
    EXPECT_EQ(Pending(VPROGRAM_DESTINATION_TTL, row), "4");
    Texts pids = c.pids;
    // PIDs are staged as decimal text, so the typed form is converted before comparing. The
    // dereference needs valid PIDs, which holds for the cases that stage a row.
    for (std::string& pid : pids) pid = std::to_string(*ParseTypedNumber(pid));
    EXPECT_EQ(PendingPids(row), EightPids(pids));
    // Each case that stages a row names its PIDs, so Forward All is off in all of them.
    EXPECT_EQ(Pending(VPROGRAM_ALL_AUDIO_FLAG, row), "0");
}

INSTANTIATE_TEST_SUITE_P(, AddAndModify, ::testing::ValuesIn(kProgramCases), [](const auto& param) { return std::string(param.param.name); });

// The staged columns: the flags as checked, every PID cell "8191" with "Forward All"; the new
// program becomes the selected one, and selected it loads back as staged.
TEST_F(VideoPage, AddStagesEveryColumn)
{
    // Occupies row 0, so the new program is expected in row 1.
    StageRow(*receiver, 0, Mpe(5));
    Open(VProgramType::VideoStream);
    // 0x2A would be 42, but the program number field does not take hexadecimal. After the refusal
    // only the number is retyped, so the second add also shows that the other entries survived the
    // first. The empty PID list stands for Forward All.
    Enter("0x2A", kHere, "40000", {}, "16");
    for (int id : {VideoProgramPage::kForwardTeletextId, VideoProgramPage::kSdtId, VideoProgramPage::kCatId,
                   VideoProgramPage::kRemoveCaDescriptorsId})
        Check(id).setChecked(true);
    prompter.Expect("Invalid Program Number", "The program number must be between 1 and 65535");
    video->OnAddProgram();
    Control<QLineEdit>(VideoProgramPage::kProgramIdId)->setText("42");
    video->OnAddProgram();
    prompter.VerifyDone();
    EXPECT_EQ(Kinds()[1], 130);
    EXPECT_EQ(PendingPids(1), EightPids({}));
    // The four boxes checked above and Forward All give "1"; Full PMT, NIT and TDT were left alone
    // and give "0". A mix of both values reveals flags written to each other's column.
    const std::pair<int, const char*> flags[] = {
        {VPROGRAM_ALL_AUDIO_FLAG, "1"}, {VPROGRAM_TELETEXT_FLAG, "1"}, {VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, "1"},
        {VPROGRAM_PMT_FLAG, "0"},       {VPROGRAM_SDT_FLAG, "1"},      {VPROGRAM_NIT_FLAG, "0"},
        {VPROGRAM_CAT_FLAG, "1"},       {VPROGRAM_TDT_FLAG, "0"}};
    for (const auto& [id, text] : flags) EXPECT_EQ(Pending(id, 1), text) << id;
    EXPECT_EQ(Pending(VPROGRAM_DESTINATION_TTL, 1), "16");
    EXPECT_EQ(video->SelectedProgram(), 1);

    // Overwrites number, destination, port and list and turns Forward All off, so the values read
    // after the click can only come from loading the staged row, not from what was left in the
    // controls.
    Enter("", "", "0", {"3"});
    video->OnProgramTreeClick(video->Tree().Entry(1));
    EXPECT_EQ(Control<QLineEdit>(VideoProgramPage::kProgramIdId)->text(), "42");
    EXPECT_EQ(Control<QLineEdit>(VideoProgramPage::kPortId)->text(), "40000");
    EXPECT_TRUE(Check(VideoProgramPage::kForwardAllId).isChecked());
    EXPECT_TRUE(Check(VideoProgramPage::kCatId).isChecked());
    EXPECT_FALSE(Check(VideoProgramPage::kNitId).isChecked());
    EXPECT_EQ(AudioList().count(), 0);
    EXPECT_TRUE(Control<QPushButton>(VideoProgramPage::kModifyProgramId)->isEnabled());
}

// A destination with a blank field among filled ones is refused, not staged with a 0 for it.
TEST_F(VideoPage, AHalfTypedDestinationIsNotValid)
{
    Open(VProgramType::VideoStream);
    // The underscore stands for the field left blank. Number, port and PID are valid, so the
    // destination is the one reason to refuse.
    Enter("7", "239.5.5._", "5000", {"100"});
    prompter.Expect("ERROR", "The program destination is not valid!");
    video->OnAddProgram();
    prompter.VerifyDone();
    EXPECT_FALSE(sheet->IsDirty());
}

// A modify of a selection that no shown row reaches stages nothing.
TEST_F(VideoPage, ModifyOfAnUnreachableSelectionStagesNothing)
{
    Open(VProgramType::DataStream);
    // Selects row 4 of an empty table while another kind is shown, then switches to the video
    // page. There is a selection, so the box for a missing one is not expected either: the modify
    // ends silently.
    sheet->SetSelectedProgram(4);
    Show(VProgramType::VideoStream);
    Enter("7", kHere, "5000", {"100"});
    video->OnModifyProgram();
    prompter.VerifyDone();
    EXPECT_FALSE(sheet->IsDirty());
    EXPECT_EQ(Kinds(), std::vector<int>(16, 0));
}

// --- deleting and the guide ---------------------------------------------------------------------------------

TEST_F(VideoPage, DeleteWithTheWholeStreamStagedRemovesOnlyThatAndUnlocks)
{
    StageRow(*receiver, 0, VideoAt(7, kHere, "5000", {"100"}));
    // Set together with a video program in row 0, to tell the whole-stream flag and the table rows
    // apart when deleting. The INFO box is registered before Open because opening the page raises
    // it.
    receiver->SetParam(FORWARD_ALL_FLAG, "1");
    prompter.Expect("INFO",
                    "You will need to remove the 'Entire Transport Stream' program before you can enter specific programs.");
    Open(VProgramType::VideoStream);
    EXPECT_FALSE(Control<QPushButton>(VideoProgramPage::kAddProgramId)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(VideoProgramPage::kProgramIdId)->isEnabled());
    // The lock covers adding and the program number but leaves the TTL editable.
    EXPECT_TRUE(Control<QLineEdit>(VideoProgramPage::kTtlId)->isEnabled());
    video->OnDeleteProgram();
    prompter.VerifyDone();
    // The first delete resets the flag alone; the program in row 0 is still there, and the entry
    // is usable again without reopening the sheet.
    EXPECT_EQ(receiver->GetParam(FORWARD_ALL_FLAG, true)->Text(), "0");
    EXPECT_EQ(Kinds()[0], 130);
    EXPECT_TRUE(Control<QPushButton>(VideoProgramPage::kAddProgramId)->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(VideoProgramPage::kProgramIdId)->isEnabled());

    // Delete All frees every kind.
    StageRow(*receiver, 1, Mpe(5));
    // With video in row 0 and MPE in row 1, the data and raw rows complete the four kinds, so the
    // delete called from the video page is seen to reach beyond its own kind.
    StageRow(*receiver, 2, Data(9));
    StageRow(*receiver, 3, Raw({"17"}));
    video->OnDeleteAllPrograms();
    EXPECT_EQ(Kinds(), std::vector<int>(16, 0));
    // -1 means no selection, and without one the delete button is disabled.
    EXPECT_EQ(video->SelectedProgram(), -1);
    EXPECT_FALSE(Control<QPushButton>(VideoProgramPage::kDeleteProgramId)->isEnabled());
}

// A guide program taken over keeps the destination typed before; it stages nothing.
TEST_F(VideoPage, AGuideTakeoverKeepsTheDestination)
{
    ReportGuideRow(*receiver, 0, "300", "News", "1");
    Open(VProgramType::VideoStream);
    // Each value differs from what the takeover sets: number 9 becomes 300, PID 100 gives way to
    // Forward All, and the CAT box checked next is cleared. Address, port 6000 and TTL 9 must
    // stay, so a reset to defaults would show.
    Enter("9", kHere, "6000", {"100"}, "9");
    Check(VideoProgramPage::kCatId).setChecked(true);
    video->OnGuideClick(video->GuideControl()->topLevelItem(0));
    EXPECT_EQ(Control<QLineEdit>(VideoProgramPage::kProgramIdId)->text(), "300");
    EXPECT_EQ(Control<ui::IpAddressEdit>(VideoProgramPage::kDestinationId)->Address(), *ScanStoredAddress(kHere));
    EXPECT_EQ(Control<QLineEdit>(VideoProgramPage::kPortId)->text(), "6000");
    EXPECT_EQ(Control<QLineEdit>(VideoProgramPage::kTtlId)->text(), "9");
    EXPECT_TRUE(Check(VideoProgramPage::kForwardAllId).isChecked());
    EXPECT_TRUE(Check(VideoProgramPage::kForwardTeletextId).isChecked());
    EXPECT_FALSE(Check(VideoProgramPage::kCatId).isChecked());
    EXPECT_EQ(AudioList().count(), 0);
    // The takeover only fills the controls; staging still needs an add or a modify.
    EXPECT_FALSE(sheet->IsDirty());
}

}  // namespace
}  // namespace testsupport
