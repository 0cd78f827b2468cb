// The raw PID page in the content sheet: its PID list, the checks of a group in their order, the
// same-destination scan, the cells a group stages, whole-stream forwarding and its removal.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "content/TypedNumbers.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/content/PageSheet.h"

namespace testsupport {
namespace {

using Texts = std::vector<std::string>;
// Asked for low ports only: in the cases below 1023 brings the question and 1024 does not.
// Answering No ends the add without a further box.
const char* const kCaution =
    "Port values below 1024 are typically reserved for common services,\nwhich may block us from using them.\n\nDo "
    "you still wish to proceed?";
// Asked at most once for an add, however many staged programs share the destination. Yes does not
// settle the add, as the PIDs are compared after it.
const char* const kSameDestination =
    "There is already another program being sent to this destination!\n\nDo you wish to send this program to the "
    "same destination?";
// Follows a more specific box when the address starts with 0 or the port is out of range, and
// comes alone for a half-typed address.
const char* const kNotValid = "The program destination is not valid!";

// Drives the raw page through its real controls, found by id, and its handlers. The tests read the
// outcome from the staged cells, the tree and the boxes.
class RawPage : public PageSheet {
protected:
    // Rows, stream settings and a full table are staged before this call in the tests below, so
    // the page meets them when it is activated.
    void OpenRaw() { Open(VProgramType::GenericPid); }
    template <class T>
    T* Control(int id)
    {
        // findChild returns null when the page has no child of this type and name. The callers use
        // the result at once, so the type has to match the id.
        return raw->findChild<T*>(ui::IdName(id));
    }
    ui::IpAddressEdit& Address() { return *Control<ui::IpAddressEdit>(RawPIDPage::kDestinationId); }
    QListWidget& PidList() { return *Control<QListWidget>(RawPIDPage::kPidListId); }
    // Types a destination, port and TTL and the PIDs into the list.
    void Enter(const std::string& address, const std::string& port, const std::string& ttl, const Texts& pids)
    {
        if (address.empty())
            Address().Clear();
        else
            EnterAddress(&Address(), address);
        Control<QLineEdit>(RawPIDPage::kPortId)->setText(QString::fromStdString(port));
        Control<QLineEdit>(RawPIDPage::kTtlId)->setText(QString::fromStdString(ttl));
        // Emptied first, so the list holds exactly the PIDs passed in and nothing from an earlier
        // Enter in the same test.
        raw->OnClearList();
        for (const std::string& pid : pids) {
            // Each PID takes the way of a typed one, through the edit and OnAddPid. A duplicate or
            // invalid PID in the argument would therefore raise a box the test has to expect.
            Control<QLineEdit>(RawPIDPage::kPidEditId)->setText(QString::fromStdString(pid));
            raw->OnAddPid();
        }
    }
    // The list in display order, which is the order of adding, each PID in decimal with its hex
    // form behind it.
    Texts ListTexts()
    {
        Texts texts;
        for (int item = 0; item < PidList().count(); ++item) texts.push_back(PidList().item(item)->text().toStdString());
        return texts;
    }
};

// --- the PID list ----------------------------------------------------------------------------------

TEST_F(RawPage, ThePidListTakesEightDistinctPids)
{
    OpenRaw();
    auto* edit = Control<QLineEdit>(RawPIDPage::kPidEditId);
    // 0x1FFE is 8190, the highest PID accepted, and 0 is accepted too. Hex input is read as a
    // number and shown again in the list's own format.
    Enter("239.1.1.1", "5000", "4", {"0x1FFE", "0", "17"});
    EXPECT_EQ(ListTexts(), (Texts{"8190 (0x1ffe)", "0 (0x0)", "17 (0x11)"}));

    // 0x11 is 17, which is in the list already: duplicates are found by value, not by the typed
    // text.
    prompter.Expect("PID Exists", "PID is already there!", ui::Icon::Error);
    edit->setText("0x11");
    raw->OnAddPid();
    // A duplicate empties the edit, while the invalid 8191 below stays there to be corrected.
    EXPECT_TRUE(edit->text().isEmpty());
    prompter.Expect("Error", "Invalid PID value", ui::Icon::Error);
    edit->setText("8191");
    raw->OnAddPid();
    EXPECT_EQ(edit->text(), "8191");

    // Five more on top of the three fill the list to its limit of eight, so 23 is a valid, new PID
    // that fails only for lack of room.
    for (const char* pid : {"18", "19", "20", "21", "22"}) {
        edit->setText(pid);
        raw->OnAddPid();
    }
    prompter.Expect("Program Table Full", "Unable to add PID -- Program Table Full", ui::Icon::Error);
    edit->setText("23");
    raw->OnAddPid();
    EXPECT_EQ(PidList().count(), 8);

    prompter.Expect("ERROR", "No PIDS are selected!");
    raw->OnDeletePids();
    // Items 1 and 7 hold PIDs 0 and 22. Removing the first moves the others up, so this fails if
    // the deletion goes on with an outdated index.
    PidList().item(1)->setSelected(true);
    PidList().item(7)->setSelected(true);
    raw->OnDeletePids();
    EXPECT_EQ(ListTexts(), (Texts{"8190 (0x1ffe)", "17 (0x11)", "18 (0x12)", "19 (0x13)", "20 (0x14)", "21 (0x15)"}));
    prompter.VerifyDone();
    EXPECT_FALSE(sheet->IsDirty()) << "the list is the page's own";
}

// --- the checks of a group, in order ----------------------------------------------------------------------

struct CheckCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    // Selects OnModifyGroup instead of OnAddGroup. Nothing is selected in the tree beforehand.
    bool modify;
    // Fills the table from row 0 on, so an add finds no free row.
    bool fullTable;
    const char* address;
    const char* port;
    const char* ttl;
    Texts pids;
    // The boxes expected, in order: a caption and its text; a "?" before the caption answers Yes,
    // "!" No.
    std::vector<std::pair<std::string, std::string>> boxes;
    // Whether the sheet is dirty afterwards. When false, the typed port and the PID list must also
    // still be there.
    bool staged;
};

// The order of the checks is selection, integer, blank address, free row, PIDs, address, port,
// TTL. A case keeps the errors of later checks in its input to prove this: ModifyWithoutSelection
// also has a full table, a blank address, TTL 0 and no PIDs, but only the first box may appear.
const CheckCase kCheckCases[] = {
    {"ModifyWithoutSelection", true, true, "", "1", "0", {}, {{"ERROR", "No existing program has been selected!"}}, false},
    {"NotAnInteger", false, true, "", "x", "0", {}, {{"Raw PID Selection", "Please enter an integer."}}, false},
    {"BlankAddress", false, true, "", "1", "0", {}, {{"ERROR", "The destination IP can not be blank!"}}, false},
    {"TableFull", false, true, "0.1.1.1", "1", "0", {}, {{"Program Table Full", "Unable to add Program -- Program Table Full"}},
     false},
    {"NoPids", false, false, "0.1.1.1", "1", "0", {}, {{"ERROR", "Please enter at least one PID!"}}, false},
    {"AddressStartsWithZero",
     false,
     false,
     "0.1.1.1",
     "1",
     "0",
     {"17"},
     {{"Error", "IP Address can not start with 0"}, {"ERROR", kNotValid}},
     false},
    // A blank field among filled ones is no 0: the address is not valid.
    {"HalfTypedAddress", false, false, "239.1._.1", "1", "0", {"17"}, {{"ERROR", kNotValid}}, false},
    {"PortZero", false, false, "239.1.1.1", "0", "0", {"17"}, {{"Error", "Forward port can not be 0"}, {"ERROR", kNotValid}}, false},
    {"PortTooHigh",
     false,
     false,
     "239.1.1.1",
     "65536",
     "0",
     {"17"},
     {{"Error", "Forward port can not be > 65535"}, {"ERROR", kNotValid}},
     false},
    // A negative port is refused before the caution question.
    {"NegativePort", false, false, "239.1.1.1", "-5", "0", {"17"}, {{"Error", "Forward port must be 1-65535"}, {"ERROR", kNotValid}},
     false},
    {"Port1023No", false, false, "239.1.1.1", "1023", "0", {"17"}, {{"!Caution", kCaution}}, false},
    {"Port1023YesTtl0", false, false, "239.1.1.1", "1023", "0", {"17"}, {{"?Caution", kCaution}, {"ERROR", "The TTL value must be 1-255!"}},
     false},
    {"Port1024Ttl256", false, false, "239.1.1.1", "1024", "256", {"17"}, {{"ERROR", "The TTL value must be 1-255!"}}, false},
    {"Port1024Ttl255", false, false, "239.1.1.1", "1024", "255", {"17"}, {}, true},
    {"Port1023YesTtl1", false, false, "239.1.1.1", "1023", "1", {"17"}, {{"?Caution", kCaution}}, true},
};

// RawPage already brings the test base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class GroupChecks : public RawPage, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(GroupChecks, StopAtTheFirstThatFails)
{
    const CheckCase& c = GetParam();
    // Has to come before the page opens and the group is added, since the free row is looked for
    // in the staged table.
    if (c.fullTable) FillTableFrom(0);
    OpenRaw();
    Enter(c.address, c.port, c.ttl, c.pids);
    for (const auto& [caption, text] : c.boxes) {
        // The mark in front of the caption tells a question from a plain box and holds the answer:
        // "?Caution" expects a question titled "Caution" and answers Yes.
        if (caption[0] == '?' || caption[0] == '!')
            prompter.ExpectQuestion(caption.substr(1), text, caption[0] == '?');
        else
            prompter.Expect(caption, text);
    }
    // Taken after typing and just before the button, so a change in row 0 can come only from the
    // add or modify.
    const Texts before = {Pending(VPROGRAM_TYPE, 0)};
    c.modify ? raw->OnModifyGroup() : raw->OnAddGroup();
    prompter.VerifyDone();
    EXPECT_EQ(sheet->IsDirty(), c.staged);
    if (!c.staged) {
        EXPECT_EQ(Texts{Pending(VPROGRAM_TYPE, 0)}, before);
        // A refused entry is not reset: with port 65536 the edit still reads 65536, so the user
        // can correct it.
        EXPECT_EQ(Control<QLineEdit>(RawPIDPage::kPortId)->text().toStdString(), c.port) << "what was typed stays";
        EXPECT_EQ(ListTexts().size(), c.pids.size());
    }
}

// The prefix is left empty and the generator returns the case name, so a test is called, for
// example, GroupChecks.StopAtTheFirstThatFails/PortZero.
INSTANTIATE_TEST_SUITE_P(, GroupChecks, ::testing::ValuesIn(kCheckCases), [](const auto& param) { return std::string(param.param.name); });

// --- the group staged ----------------------------------------------------------------------------------

// A group stages its cells with the "8191" fill; a shorter modify clears the old cells; port 40000
// reads back as 40000 and meets itself in the same-destination scan.
TEST_F(RawPage, AGroupStagesItsCellsAndAModifyRewritesThem)
{
    // Occupies row 0, so the group must go to the first free row, 1, and the new entry's position
    // is 1 as well.
    StageRow(*receiver, 0, {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, "9"}}, {}});
    OpenRaw();
    Enter("239.1.2.3", "40000", "7", {"17", "18", "0x100"});
    raw->OnAddGroup();
    EXPECT_EQ(Kinds()[1], 129);
    // A raw group has no program number of its own and stages 0.
    EXPECT_EQ(Pending(VPROGRAM_NUMBER, 1), "0");
    EXPECT_EQ(Pending(VPROGRAM_DESTINATION_IP, 1), "239.1.2.3");
    EXPECT_EQ(Pending(VPROGRAM_DESTINATION_PORT, 1), "40000");
    EXPECT_EQ(Pending(VPROGRAM_DESTINATION_TTL, 1), "7");
    // 0x100 is stored as decimal 256. The five unused cells get 8191 and not 0, because 0 is a PID
    // that can be sent.
    EXPECT_EQ(PendingPids(1), (Texts{"17", "18", "256", "8191", "8191", "8191", "8191", "8191"}));
    EXPECT_EQ(raw->SelectedProgram(), 1) << "the new group, after the MPE program";
    EXPECT_EQ(ListTexts().size(), 3u) << "the entry stays filled for the next group";

    // Selected again from the tree, it shows what was staged.
    Enter("", "0", "4", {});
    // The entry fields were overwritten just before, so the values checked next must have been
    // loaded from row 1 by this click.
    raw->OnProgramTreeClick(raw->Tree().Entry(1));
    EXPECT_EQ(Address().Address(), *ScanStoredAddress("239.1.2.3"));
    EXPECT_EQ(Control<QLineEdit>(RawPIDPage::kPortId)->text(), "40000");
    EXPECT_EQ(Control<QLineEdit>(RawPIDPage::kTtlId)->text(), "7");
    EXPECT_EQ(ListTexts(), (Texts{"17 (0x11)", "18 (0x12)", "256 (0x100)"}));

    // A modify with one PID to the same destination: the group itself is no other program.
    Enter("239.1.2.3", "40000", "8", {"19"});
    // Acts on the entry selected by the click above. No box is expected, although row 1 itself is
    // staged with this very destination.
    raw->OnModifyGroup();
    prompter.VerifyDone();
    // PIDs 18 and 256 of the longer group must be gone: a modify writes all eight cells, not just
    // the ones it has PIDs for.
    EXPECT_EQ(PendingPids(1), (Texts{"19", "8191", "8191", "8191", "8191", "8191", "8191", "8191"}));
    EXPECT_EQ(Pending(VPROGRAM_DESTINATION_TTL, 1), "8");

    // A second group to 239.1.2.3:40000 meets the first.
    prompter.ExpectQuestion("WARNING", kSameDestination, false);
    Enter("239.1.2.3", "40000", "8", {"20"});
    // Port 40000 has to compare equal to the staged text "40000" here; read as a signed 16-bit
    // value it would be negative and the question would not come.
    raw->OnAddGroup();
    prompter.VerifyDone();
    // Row 2 would have been the next free row. The answer No leaves it without a kind.
    EXPECT_EQ(Kinds()[2], 0);
}

struct DestinationCase {
    const char* name;
    // The programs staged before the page opens, each as its table row and its values.
    std::vector<std::pair<int, ProgramRow>> rows;
    Texts pids;
    // The answer to the destination question. OtherDestinations never asks it, so its value has no
    // effect there.
    bool yes;
    Texts refusals;  // the texts after the question
    int stagedRow;   // -1: nothing
};

// Builds a staged row of the given kind with the fixed number 3. These cases turn on the kind, the
// destination and the PIDs.
ProgramRow At(const char* kind, const char* ip, const char* port, Texts pids)
{
    return {{{VPROGRAM_TYPE, kind}, {VPROGRAM_NUMBER, "3"}, {VPROGRAM_DESTINATION_IP, ip}, {VPROGRAM_DESTINATION_PORT, port}},
            EightPids(std::move(pids))};
}

// In OtherDestinations each row holds PID 17 but differs in one point: the port is 6001, the
// address ends in 90, or the kind is 131. So none of them may stop the add, which lands in row 3.
// For PID 0 two separate rules apply: the clash of equal PIDs, and the ban on sending it beside a
// video program even when that program does not list it.
const DestinationCase kDestinationCases[] = {
    // Two programs at the destination: asked once.
    {"AskedOnceYes", {{0, At("129", "239.9.9.9", "6000", {"5"})}, {1, At("130", "239.9.9.9", "6000", {"6"})}}, {"17"}, true, {}, 2},
    {"AskedOnceNo", {{0, At("129", "239.9.9.9", "6000", {"5"})}, {1, At("130", "239.9.9.9", "6000", {"6"})}}, {"17"}, false, {}, -1},
    // Another port, another address, or an MPE program there: no question.
    {"OtherDestinations",
     {{0, At("129", "239.9.9.9", "6001", {"17"})}, {1, At("129", "239.9.9.90", "6000", {"17"})}, {2, At("131", "239.9.9.9", "6000", {"17"})}},
     {"17"},
     true,
     {},
     3},
    {"PidAlreadySentThere",
     {{0, At("129", "239.9.9.9", "6000", {"5", "17"})}},
     {"4", "17"},
     true,
     {"PID 17 (0x11) is already being sent to the same destination in an existing program!"},
     -1},
    {"PidZeroToAVideoProgram",
     {{0, At("130", "239.9.9.9", "6000", {"0", "8191"})}},
     {"0"},
     true,
     {"PID 0 (0x0) is already being sent to the same destination in an existing program!",
      "Sending PID 0 to the same destination as an existing video program is not allowed!"},
     -1},
    {"PidZeroBesideAVideoProgramWithoutIt",
     {{0, At("130", "239.9.9.9", "6000", {"100", "8191"})}},
     {"0"},
     true,
     {"Sending PID 0 to the same destination as an existing video program is not allowed!"},
     -1},
};

// Uses the same base as GroupChecks with a different parameter type, because one fixture class can
// carry only one.
class SameDestination : public RawPage, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(SameDestination, AskThenCompareThePids)
{
    const DestinationCase& c = GetParam();
    // The rows are staged from index 0 without gaps, so the first free row is the number of rows,
    // which is what stagedRow holds on success.
    for (const auto& [row, values] : c.rows) StageRow(*receiver, row, values);
    const std::vector<int> before = Kinds();
    OpenRaw();
    Enter("239.9.9.9", "6000", "4", c.pids);
    // Expected once, even with two matching rows. The name is compared as a std::string, since
    // comparing two char pointers would compare addresses.
    if (c.name != std::string("OtherDestinations")) prompter.ExpectQuestion("WARNING", kSameDestination, c.yes);
    // Refusals come only after the question was answered Yes: the shared destination is confirmed
    // first, then the PIDs are compared.
    for (const std::string& refusal : c.refusals) prompter.Expect("ERROR", refusal);
    raw->OnAddGroup();
    prompter.VerifyDone();
    std::vector<int> expected = before;
    if (c.stagedRow >= 0) expected[static_cast<size_t>(c.stagedRow)] = 129;
    // Comparing the kinds of the whole table also catches an add that lands in the wrong row or
    // changes a row staged before.
    EXPECT_EQ(Kinds(), expected);
}

INSTANTIATE_TEST_SUITE_P(, SameDestination, ::testing::ValuesIn(kDestinationCases),
                         [](const auto& param) { return std::string(param.param.name); });

// --- the entire transport stream -------------------------------------------------------------------------

// Checked without a stored destination it proposes 225.0.0.1:9000 and stages at once; "Remove NULLS"
// restages; unchecked it removes the stream and leaves the rows.
TEST_F(RawPage, ForwardEntireStreamStagesAtOnce)
{
    // One ordinary row, to show that forwarding the stream only hides it and does not delete it.
    StageRow(*receiver, 0, Mpe(5));
    OpenRaw();
    auto* forward = Control<QCheckBox>(RawPIDPage::kForwardEntireStreamId);
    auto* nulls = Control<QCheckBox>(RawPIDPage::kRemoveNullsId);
    // "Remove NULLS" can be used only while the stream is forwarded, so it starts out disabled.
    EXPECT_FALSE(nulls->isEnabled());
    // click() toggles the box and sends its signals as a user's click would. No add button is
    // pressed in this test.
    forward->click();
    EXPECT_EQ(receiver->GetParam(FORWARD_ALL_FLAG, true)->Text(), "1");
    // The box and the flag are opposites: "Remove NULLS" checked means that forwarding nulls is 0.
    EXPECT_EQ(receiver->GetParam(FORWARD_NULLS_FLAG, true)->Text(), "0") << "Remove NULLS proposed";
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_IP, true)->Text(), "225.0.0.1");
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_PORT, true)->Text(), "9000");
    EXPECT_EQ(Dump(*raw->TreeControl()),
              (Texts{"0 PROGRAMS", "1 Entire Transport Stream Minus NULL PID", "2 225.0.0.1:9000"}));
    EXPECT_TRUE(nulls->isEnabled());
    // While the stream is staged, PIDs can be neither entered nor deleted, as a single group has
    // no meaning beside it.
    EXPECT_FALSE(Control<QLineEdit>(RawPIDPage::kPidEditId)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(RawPIDPage::kDeleteAllId)->isEnabled());
    // The stream is now the only entry in the tree, at position 0, although table row 0 still
    // holds the MPE program.
    EXPECT_EQ(raw->SelectedProgram(), 0);

    // The box was checked by the proposal, so this click unchecks it and the nulls are forwarded
    // as well.
    nulls->click();
    EXPECT_EQ(receiver->GetParam(FORWARD_NULLS_FLAG, true)->Text(), "1");

    forward->click();
    EXPECT_EQ(receiver->GetParam(FORWARD_ALL_FLAG, true)->Text(), "0");
    // This flag has to be cleared too. It was 1 after the click above, and the tree treats that
    // flag alone as the whole stream, so the rows would stay hidden.
    EXPECT_EQ(receiver->GetParam(FORWARD_NULLS_FLAG, true)->Text(), "0");
    EXPECT_EQ(Kinds()[0], 128);
    EXPECT_TRUE(Control<QLineEdit>(RawPIDPage::kPidEditId)->isEnabled());
    EXPECT_FALSE(nulls->isEnabled());
    // The row staged at the start is visible again, which shows that it was untouched all along.
    EXPECT_EQ(Dump(*raw->TreeControl()), (Texts{"0 PROGRAMS", "1 MPE PID 5 (0x5)"}));
    prompter.VerifyDone();
}

// When its add was refused, unchecking "Forward Entire Stream" stages nothing, and the entry at
// position 0 is not deleted in its place.
TEST_F(RawPage, UncheckingAfterARefusedAddStagesNothing)
{
    // Row 0 is a raw group, the page's own kind, so it would be the one to suffer if unchecking
    // deleted the entry at position 0.
    StageRow(*receiver, 0, Raw({"17"}));
    // Leaves no free row. Adding the entire stream is refused for that just like adding a group.
    FillTableFrom(1);
    receiver->SetParam(STREAM_DESTINATION_IP, "239.0.0.2");
    receiver->SetParam(STREAM_DESTINATION_PORT, "7000");
    OpenRaw();
    auto* forward = Control<QCheckBox>(RawPIDPage::kForwardEntireStreamId);
    prompter.Expect("Program Table Full", "Unable to add Program -- Program Table Full", ui::Icon::Error);
    forward->click();
    EXPECT_EQ(Address().Address(), *ScanStoredAddress("239.0.0.2"));
    // The refused stream is not in the tree, so there is nothing that this button could remove.
    EXPECT_FALSE(Control<QPushButton>(RawPIDPage::kDeleteGroupId)->isEnabled());
    // The box stayed checked after the refusal, so this second click is the unchecking.
    forward->click();
    prompter.VerifyDone();
    EXPECT_FALSE(sheet->IsDirty());
    EXPECT_EQ(Kinds()[0], 129);
    // Still empty and not "0": the flag was never written, neither by the refused add nor by the
    // unchecking.
    EXPECT_EQ(receiver->GetParam(FORWARD_ALL_FLAG, true)->Text(), "");
}

// Activation while the stream is staged selects and loads it; the group controls stay locked.
TEST_F(RawPage, ActivationWithTheStreamStagedLoadsIt)
{
    receiver->SetParam(FORWARD_ALL_FLAG, "1");
    receiver->SetParam(FORWARD_NULLS_FLAG, "1");
    receiver->SetParam(STREAM_DESTINATION_IP, "239.0.0.3");
    receiver->SetParam(STREAM_DESTINATION_PORT, "65000");
    const char* const locked =
        "You will need to remove the 'Entire Transport Stream' program before you can enter specific programs.";
    // Two boxes, because both activations bring the message: first the data page opened by Open,
    // then the raw page brought up by Show.
    prompter.Expect("INFO", locked).Expect("INFO", locked);
    Open(VProgramType::DataStream);
    Show(VProgramType::GenericPid);
    prompter.VerifyDone();
    EXPECT_TRUE(Control<QCheckBox>(RawPIDPage::kForwardEntireStreamId)->isChecked());
    // The staged flag is 1, so nulls are forwarded and "Remove NULLS" is unchecked. It stays
    // enabled, as the stream is active.
    EXPECT_FALSE(Control<QCheckBox>(RawPIDPage::kRemoveNullsId)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(RawPIDPage::kRemoveNullsId)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(RawPIDPage::kPortId)->text(), "65000");
    EXPECT_EQ(Address().Address(), *ScanStoredAddress("239.0.0.3"));
    EXPECT_FALSE(Control<QLineEdit>(RawPIDPage::kTtlId)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(RawPIDPage::kDeleteAllId)->isEnabled());
    // The one group control left usable, since deleting is how the stream can be removed and the
    // others unlocked.
    EXPECT_TRUE(Control<QPushButton>(RawPIDPage::kDeleteGroupId)->isEnabled());
    EXPECT_EQ(raw->SelectedProgram(), 0);
}

// Enter moves from the address to the port, the TTL and the PID edit, and adds there.
TEST_F(RawPage, EnterWalksTheEntryFields)
{
    // OnEnter is called directly with the widget that has the focus. A true result tells that the
    // key was handled.
    OpenRaw();
    auto* port = Control<QLineEdit>(RawPIDPage::kPortId);
    auto* ttlEdit = Control<QLineEdit>(RawPIDPage::kTtlId);
    auto* pid = Control<QLineEdit>(RawPIDPage::kPidEditId);
    Address().SetFocusToAddress();
    EXPECT_TRUE(raw->OnEnter(Address().Field(2)));
    // The sheet's focusWidget names the child that last received setFocus. This works even when
    // the test window is not active, which the application-wide focus would need.
    EXPECT_EQ(sheet->focusWidget(), port);
    port->setText("5000");
    EXPECT_TRUE(raw->OnEnter(port));
    EXPECT_EQ(sheet->focusWidget(), ttlEdit);
    EXPECT_TRUE(raw->OnEnter(ttlEdit));
    EXPECT_EQ(sheet->focusWidget(), pid);
    pid->setText("33");
    // The PID edit is the end of the walk: Enter adds the PID here instead of moving on, so 33
    // shows up in the list as 0x21.
    EXPECT_TRUE(raw->OnEnter(pid));
    EXPECT_EQ(ListTexts(), (Texts{"33 (0x21)"}));
    // Enter on a button is reported as handled too. The sheet stays clean after the whole walk, so
    // no step of it stages a group.
    EXPECT_TRUE(raw->OnEnter(Control<QPushButton>(RawPIDPage::kDeleteAllId)));
    EXPECT_FALSE(sheet->IsDirty());
}

}  // namespace
}  // namespace testsupport
