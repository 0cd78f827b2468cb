// The PID and destination editor on scripted receivers of the signed-command families: its trees,
// adding PIDs and destinations, the item menus and deletion, mapping by drag and drop, the
// whole-stream boxes, output encryption, fixed keys, Apply and Exit.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "content/FixedKeyDlg.h"
#include "content/KeyManagementDialog.h"
#include "content/PIDConfigDlg.h"
#include "core/FixedKeyExchange.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/content/KeyTablesRig.h"
#include "tests/support/ui/OperatorInput.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

const std::string kKey = "0011223344556677";
const char* const kUncommitted = "You have made changes without committing them.  Exit anyway?";

// A K500-like receiver: PID table with raw flags and masks, 16 destinations, the stream, fixed keys.
IpDataProfile Editor()
{
    // Cipher Saber encryption is not switched on here. The tests that type iterations set
    // profile.encryption themselves and then call Make again.
    IpDataProfile profile;
    profile.raw = true;
    profile.miniPat = true;
    profile.keys = true;
    profile.stream = true;
    profile.destinations = true;
    return profile;
}

// The tree as "depth text image" lines in pre-order (image -1 for none).
std::vector<std::string> Dump(QTreeWidget& tree)
{
    std::vector<std::string> lines;
    // A std::function, because the lambda calls itself for the children and an auto variable could
    // not be named inside its own initializer.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        // QVariant::toInt gives 0 for a role that was not set, so isValid is asked first. Without
        // it an item with no image would read like one with image 0.
        lines.push_back(std::to_string(depth) + " " + item->text(0).toStdString() + " " +
                        std::to_string(item->data(0, CPIDConfigDlg::kImageRole).isValid()
                                           ? item->data(0, CPIDConfigDlg::kImageRole).toInt()
                                           : -1));
        // The children follow directly after their parent's line, so an item's index in the result
        // is its pre-order position. Some tests pick one line by such an index.
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(tree.topLevelItem(i), 0);
    return lines;
}

// Fixture for the editor on a scripted receiver. A test reports its rows to the receiver first and
// then calls Open, because SetDevice is where the editor takes over the receiver's tables. Rows
// reported later need another Open before the trees show them.
class PidEditor : public ::testing::Test {
protected:
    void SetUp() override { Make(Editor()); }
    // The fixed-key variables are globals and outlive the fixture. Adding a PID stages the key
    // text found in them, so a key left here would slip into the next test's key table.
    void TearDown() override
    {
        FixedKeyPid = 0;
        OddKeyText.clear();
        EvenKeyText.clear();
        OddKeyDisplay.clear();
        EvenKeyDisplay.clear();
    }
    // Starts again with an empty receiver of the given profile and no editor. The same log is
    // handed to the new receiver.
    void Make(const IpDataProfile& made)
    {
        profile = made;
        // The editor goes first: it was given a plain pointer to the receiver that the next line
        // replaces.
        editor.reset();
        receiver = MakeIpDataReceiver(profile, log);
    }
    // Builds a new editor on the current receiver and drops the previous one, so item pointers
    // taken from the earlier trees are dead after this call. What is staged in the receiver stays
    // staged.
    CPIDConfigDlg& Open()
    {
        editor = std::make_unique<CPIDConfigDlg>();
        editor->SetDevice(receiver.get());
        return *editor;
    }
    void AddPid(const std::string& text)
    {
        Type(editor.get(), CPIDConfigDlg::kPidField, text);
        Click(editor.get(), CPIDConfigDlg::kAddPid);
    }
    // Fills in address and port and presses the add button. The address has its first octet in the
    // top byte: 0xEF010101 is 239.1.1.1. blankField counts the octets from 0, and -1 blanks none.
    void AddDestination(uint32_t address, const std::string& port, int blankField = -1)
    {
        auto* field = editor->findChild<ui::IpAddressEdit*>(ui::IdName(CPIDConfigDlg::kAddressField));
        field->SetAddress(address);
        // Cleared after SetAddress, which would fill the field again if it came second.
        if (blankField >= 0) field->Field(blankField)->clear();
        Type(editor.get(), CPIDConfigDlg::kPortField, port);
        Click(editor.get(), CPIDConfigDlg::kAddDestination);
    }
    // The i-th item under the tree's root, or a failure that names what the tree lacks.
    ::testing::AssertionResult PidItem(int i, QTreeWidgetItem*& item) { return ItemAt(*editor->PidTree(), {0, i}, item); }
    ::testing::AssertionResult DestinationItem(int i, QTreeWidgetItem*& item)
    {
        // The 0 is the root item and i counts the items shown beneath it, not table rows. With
        // destinations in rows 0 and 2, item 1 is the one of row 2.
        return ItemAt(*editor->DestinationTree(), {0, i}, item);
    }
    // Right-clicks the item at the path of the tree (the PID tree's on its label) and closes the
    // menu it opened; fails when the tree has no such item or no menu opened.
    void MenuOn(QTreeWidget* tree, const std::vector<int>& path)
    {
        QTreeWidgetItem* item = nullptr;
        // A failed ASSERT leaves just this helper, not the test. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that they do not go on with a menu of an earlier click.
        ASSERT_TRUE(ItemAt(*tree, path, item));
        if (tree == editor->PidTree())
            editor->OnPidTreeRightClick(item, false, true, QPoint());
        else
            editor->OnDestinationTreeRightClick(item, QPoint());
        ASSERT_NE(editor->LastMenu(), nullptr) << "no menu opened";
        // The closed menu stays reachable through LastMenu, and its actions can still be
        // triggered. They act on the item that was right-clicked here.
        editor->LastMenu()->close();
    }
    // Shows the editor as the active window, for the operator's queued input.
    void ShowActive()
    {
        editor->show();
        editor->activateWindow();
        // Queued keys go to the focus widget, and a widget has the focus only in the active
        // window, so the typing must wait for the activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    }
    // Clicks into the iterations field and types the keys over its text, with queued input.
    void TypeIterations(const std::string& keys)
    {
        // Leaves the cursor in the field on return. The text has been typed but its loss of focus
        // is still to come, so nothing is staged yet; the tests then end the edit in the way they
        // examine.
        QueueClick(editor->findChild<QLineEdit*>(ui::IdName(CPIDConfigDlg::kIterations)));
        QueueKey(editor.get(), Qt::Key_End);
        // Four backspaces from the end clear any text of up to four characters; on a shorter one
        // such as "5" the surplus presses do nothing. A longer text would leave a rest and fail
        // the comparison below.
        for (int i = 0; i < 4; ++i) QueueKey(editor.get(), Qt::Key_Backspace);
        QueueKeys(editor.get(), keys);
        DeliverQueued();
        ASSERT_EQ(TextOf(editor.get(), CPIDConfigDlg::kIterations), keys);
    }
    // Reads the pending value, which is what the editor has staged, not what the receiver last
    // reported.
    std::string Cell(int id, int row) { return Pending(*receiver, id, row); }
    // As Cell, for a parameter outside the tables; true asks for the pending value.
    std::string Value(int id) { return receiver->GetParam(id, true)->Text(); }

    IpDataProfile profile;
    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    std::unique_ptr<ScriptedReceiver> receiver;
    // Declared after the receiver and therefore destroyed before it, so the editor's pointer to it
    // stays valid to the end.
    std::unique_ptr<CPIDConfigDlg> editor;
};

// --- trees ---------------------------------------------------------------------------------------

TEST_F(PidEditor, TreesShowTheTablesWithMappingsAndKeyImages)
{
    ReportDestinationRow(*receiver, 0, "239.1.1.1", 5000);
    ReportDestinationRow(*receiver, 2, "239.1.1.3", 5002);
    // The mask counts destination rows from the top bit: row n is 0x8000 >> n, so row 2 is 0x2000.
    ReportPidRow(*receiver, 0, 100, true, 0x8000 | 0x2000);  // RAW to rows 0 and 2
    ReportPidRow(*receiver, 1, 200, false, 0x8000);          // MPE with a mask bit
    // Row 2 is left free, and the trees skip it: 300 follows 200 directly.
    ReportPidRow(*receiver, 3, 300, true);
    // The last argument is true for an odd key and false for an even one. The image tells which a
    // PID has: 100 with odd gives 1, 200 with even gives 2, and 300 with both gives 3.
    ReportKeyRow(*receiver, 0, 100, true);
    ReportKeyRow(*receiver, 1, 200, false);
    ReportKeyRow(*receiver, 2, 300, true);
    ReportKeyRow(*receiver, 3, 300, false);
    Open();
    const std::vector<std::string> pids = {"0 PIDS -1",
                                           "1 100 (0x64)  RAW 1",
                                           "2 239.1.1.1:5000 -1",
                                           "2 239.1.1.3:5002 -1",
                                           "1 200 (0xc8)  MPE 2",
                                           "1 300 (0x12c)  RAW 3"};
    EXPECT_EQ(Dump(*editor->PidTree()), pids);
    const std::vector<std::string> destinations = {"0 DESTINATIONS -1",  "1 239.1.1.1:5000 -1", "2 100 (0x64) -1",
                                                   "2 200 (0xc8) -1",    "1 239.1.1.3:5002 -1", "2 100 (0x64) -1"};
    EXPECT_EQ(Dump(*editor->DestinationTree()), destinations);
    // The counts take in the PIDs or destinations themselves, without the root and the mappings: 3
    // of the 6 lines above, and 2 of the 6 in the other tree.
    EXPECT_EQ(editor->CountPidItems(), 3);
    EXPECT_EQ(editor->CountDestinationItems(), 2);
}

TEST_F(PidEditor, TreesShowTheWholeStreamInsteadOfTheTables)
{
    // This row must not appear in either expected tree, since the stream's single entry takes the
    // place of the table.
    ReportPidRow(*receiver, 0, 100, true);
    struct Case {
        const char* all;
        const char* nulls;
        const char* port;
        std::vector<std::string> pids, destinations;
    };
    const Case cases[] = {
        {"1", "1", "5000",
         {"0 PIDS -1", "1 Entire Transport Stream -1", "2 239.1.1.1:5000 -1"},
         {"0 DESTINATIONS -1", "1 239.1.1.1:5000 -1", "2 Entire Transport Stream -1"}},
        {"1", "0", "0", {"0 PIDS -1", "1 Entire Transport Stream Minus NULL PID -1"}, {"0 DESTINATIONS -1"}},
    };
    for (const Case& c : cases) {
        receiver->SetParam(FORWARD_ALL_FLAG, c.all);
        receiver->SetParam(FORWARD_NULLS_FLAG, c.nulls);
        // Port 0 stands for no stream destination. In the second case the destination tree is
        // therefore just its root, and the stream's entry has nothing beneath it.
        receiver->SetParam(STREAM_DESTINATION_PORT, c.port);
        Open();
        EXPECT_EQ(Dump(*editor->PidTree()), c.pids);
        EXPECT_EQ(Dump(*editor->DestinationTree()), c.destinations);
        // Single PIDs cannot be added while the whole stream is forwarded, and the stream has one
        // destination, which is changed rather than added to.
        EXPECT_FALSE(editor->findChild<QWidget*>(ui::IdName(CPIDConfigDlg::kAddPid))->isEnabled());
        EXPECT_EQ(editor->findChild<QPushButton*>(ui::IdName(CPIDConfigDlg::kAddDestination))->text().toStdString(),
                  "Change");
    }
}

// --- adding ----------------------------------------------------------------------------------------

TEST_F(PidEditor, AddPidReadsATypedPid)
{
    // Valid PIDs run from 0 to 8190, because 8191 (0x1fff) marks a free row. The hexadecimal
    // prefix counts in lower case only, and a leading zero does not mean octal: "08" is 8.
    const std::pair<std::string, std::string> cases[] = {
        {"0x1ffe", "8190"}, {"0x1fff", ""}, {"8191", ""}, {"0x", ""}, {"0X10", ""},
        {"12a", ""},        {"-5", ""},     {"0", "0"},   {"08", "8"}};
    for (const auto& [entry, staged] : cases) {
        SCOPED_TRACE(entry);
        // A new receiver for each entry, so that row 0 is free and the changed flag starts out
        // false.
        Make(Editor());
        Open();
        ScriptedPrompter prompter;
        // An accepted entry gets no script, so a message box for it would fail the test.
        if (staged.empty()) prompter.Expect("Error", "Invalid PID value", ui::Icon::Error);
        AddPid(entry);
        prompter.VerifyDone();
        EXPECT_EQ(Cell(PID, 0), staged.empty() ? "8191" : staged);
        EXPECT_EQ(editor->changed, !staged.empty());
        if (!staged.empty()) {
            // A new PID starts as RAW and mapped to no destination.
            EXPECT_EQ(Cell(RAW_FORWARD_FLAG, 0), "1");
            EXPECT_EQ(Cell(DESTINATION_MASK, 0), "0");
        }
    }
}

TEST_F(PidEditor, AddPidChecksTheEntryThenTheTableThenDuplicates)
{
    IpDataProfile small = Editor();
    // Two rows, one of them in use: the test needs exactly one successful add to fill the table.
    small.pidRows = 2;
    Make(small);
    ReportPidRow(*receiver, 0, 100, true);
    Open();
    {
        // A duplicate stages only its keys.
        ScriptedPrompter prompter;
        prompter.Expect("PID Exists", "PID is already there!", ui::Icon::Error);
        Type(editor.get(), CPIDConfigDlg::kPidField, "100");
        // The click stages this key under the PID in the field, and does so even though the PID
        // itself is refused as a duplicate.
        OddKeyText = kKey;
        Click(editor.get(), CPIDConfigDlg::kAddPid);
    }
    EXPECT_EQ(Cell(PID, 1), "8191");
    // KeyRows gives a row as PID, key kind and key, with 1 for odd.
    EXPECT_EQ(KeyRows(*receiver, 4)[0], "100 1 " + kKey);
    Click(editor.get(), CPIDConfigDlg::kMpeRadio);
    AddPid("200");
    // The radio button chosen before the add decides the flag: 1 for RAW, 0 for MPE.
    EXPECT_EQ(Cell(RAW_FORWARD_FLAG, 1), "0");
    // The table now holds 100 and 200. "zz" is still refused for its text, so the entry is checked
    // before the table; "100" is a duplicate but is answered with the full table, so that check
    // comes before the one for duplicates.
    for (const auto& [entry, message] : {std::pair<std::string, std::string>{"zz", "Invalid PID value"},
                                         {"100", "Unable to add PID -- Table Full"}}) {
        ScriptedPrompter prompter;
        prompter.Expect(entry == "zz" ? "Error" : "Table Full", message, ui::Icon::Error);
        AddPid(entry);
    }
}

// A refusal that the test did not script fails the test at once, with its caption and text,
// instead of a message box waiting for an operator; the refused PID is not staged.
TEST_F(PidEditor, AnUnscriptedRefusalFailsTheTest)
{
    Open();
    // The macro passes when the statement records exactly one non-fatal failure containing this
    // text, so the failure raised inside is the expected outcome. No ScriptedPrompter may be
    // created here, or its script would answer instead.
    EXPECT_NONFATAL_FAILURE(AddPid("zz"), "unexpected message box \"Error\": Invalid PID value");
    // A non-fatal failure does not stop the add, so the refusal itself has to be checked as well.
    EXPECT_EQ(Cell(PID, 0), "8191");
    EXPECT_FALSE(editor->changed);
}

TEST_F(PidEditor, AddDestinationChecksAddressAndPort)
{
    // An empty message means the destination is added. The "-" marks the one case that adds
    // nothing without an error box: the operator answers No to the low-port question.
    struct Case {
        uint32_t address;
        std::string port;
        std::optional<bool> lowPortAnswer;
        std::string caption, message;  // empty: added
        int blankField = -1;           // a field of the address left blank
    };
    const Case cases[] = {
        {0xEF010101u, "1024", std::nullopt, "", ""},
        {0xEF010101u, "1023", true, "", ""},
        {0xEF010101u, "1023", false, "", "-"},
        {0xEF010101u, "0", std::nullopt, "ERROR", "Port number must be 1-65535!"},
        {0xEF010101u, "70000", std::nullopt, "ERROR", "Invalid Port! Must be 1-65535."},
        {0xEF010101u, "-1", std::nullopt, "ERROR", "Invalid Port! Must be 1-65535."},
        {0x00010203u, "5000", std::nullopt, "Invalid IP", "Invalid IP Address!"},
        {0xEF010101u, "5000", std::nullopt, "Invalid IP", "Invalid IP Address!", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        Make(Editor());
        Open();
        ScriptedPrompter prompter;
        if (c.lowPortAnswer)
            prompter.ExpectQuestion("Caution",
                                    "Port values below 1024 are typically reserved for common services,\nwhich may block "
                                    "us from using them.\n\nDo you still wish to proceed?",
                                    *c.lowPortAnswer);
        // Keyed on the caption, not the message, so the "-" of the declined question does not
        // script a box.
        if (!c.caption.empty()) prompter.Expect(c.caption, c.message);
        AddDestination(c.address, c.port, c.blankField);
        prompter.VerifyDone();
        const bool added = c.message.empty();
        // Port 0 in a destination row means the row is free, so it is also the value after a
        // refusal.
        EXPECT_EQ(Cell(PID_DESTINATION_PORT, 0), added ? c.port : "0");
        if (added) {
            EXPECT_EQ(Cell(PID_DESTINATION_IP, 0), "239.1.1.1");
        }
    }

    Make(Editor());
    Open();
    // A port above 32767, which a signed 16-bit value could not hold, must still compare equal
    // when the same destination is entered again.
    AddDestination(0xEF010101u, "40000");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Destination Exists", "Destination is already there!", ui::Icon::Error);
        AddDestination(0xEF010101u, "40000");
    }
    EXPECT_EQ(Cell(PID_DESTINATION_PORT, 1), "0");

    IpDataProfile without = Editor();
    // A receiver with no destination table is answered like one whose table is full.
    without.destinations = false;
    Make(without);
    Open();
    ScriptedPrompter prompter;
    prompter.Expect("Table Full", "Unable to add Destination -- Table Full", ui::Icon::Error);
    AddDestination(0xEF010101u, "5000");
}

// --- deleting and mapping ------------------------------------------------------------------------

// PIDs 100 (RAW, mapped to rows 0 and 1) and 200 (RAW, mapped to row 0), destinations 0 and 1.
class PidEditorTables : public PidEditor {
protected:
    // The base makes the receiver, the rows are reported, and the editor opens last so that its
    // trees show them. A test that reports further rows has to open it again.
    void SetUp() override
    {
        PidEditor::SetUp();
        ReportDestinationRow(*receiver, 0, "239.1.1.1", 5000);
        ReportDestinationRow(*receiver, 1, "239.1.1.2", 5001);
        // 0xC000 is 0x8000 for row 0 plus 0x4000 for row 1; as a cell it reads 49152. PID 200 has
        // just 0x8000, which reads 32768.
        ReportPidRow(*receiver, 0, 100, true, 0xC000);
        ReportPidRow(*receiver, 1, 200, true, 0x8000);
        ReportKeyRow(*receiver, 0, 100, true);
        Open();
    }
};

TEST_F(PidEditorTables, DeleteActsOnTheItemItNames)
{
    struct Case {
        const char* name;
        bool pidTree;
        std::vector<int> path;  // indexes from the root
        std::string mask100, mask200, port0, pid0;
        std::string keys0;
    };
    // Removing the second mapping of PID 100 clears 0x4000: 49152 becomes 32768. The second PID
    // under the first destination is 200, whose mask drops to 0. Deleting that destination clears
    // 0x8000 in both masks, leaving 16384 and 0, and sets its port to 0.
    const Case cases[] = {
        {"a PID", true, {0, 0}, "0", "32768", "5000", "8191", "-"},
        {"a mapping under a PID", true, {0, 0, 1}, "32768", "32768", "5000", "100", "100 1 0123456789abcdef"},
        {"a mapping under a destination", false, {0, 0, 1}, "49152", "0", "5000", "100", "100 1 0123456789abcdef"},
        {"a destination", false, {0, 0}, "16384", "0", "0", "100", "100 1 0123456789abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one receiver. Discarding takes the pending rows back to the reported
        // ones, and the new editor then builds its trees from them.
        receiver->DiscardChanges();
        Open();
        ASSERT_NO_FATAL_FAILURE(MenuOn(c.pidTree ? editor->PidTree() : editor->DestinationTree(), c.path));
        editor->LastMenu()->actions().last()->trigger();  // "Delete", without a message
        EXPECT_EQ(Cell(DESTINATION_MASK, 0), c.mask100);
        EXPECT_EQ(Cell(DESTINATION_MASK, 1), c.mask200);
        EXPECT_EQ(Cell(PID_DESTINATION_PORT, 0), c.port0);
        EXPECT_EQ(Cell(PID_DESTINATION_IP, 0), "239.1.1.1") << "a freed destination keeps its address";
        EXPECT_EQ(Cell(PID, 0), c.pid0);
        // The keys go with the PID alone; removing a mapping or a destination leaves them in
        // place.
        EXPECT_EQ(KeyRows(*receiver, 1)[0], c.keys0);
        EXPECT_TRUE(editor->changed);
        // The trees agree with the table as a rebuild shows it.
        const std::vector<std::string> pids = Dump(*editor->PidTree());
        const std::vector<std::string> destinations = Dump(*editor->DestinationTree());
        // A deletion must update both trees to match the tables. Rebuilding them from the pending
        // rows and comparing shows any item left over or lost.
        editor->FillTrees();
        EXPECT_EQ(Dump(*editor->PidTree()), pids);
        EXPECT_EQ(Dump(*editor->DestinationTree()), destinations);
    }
}

TEST_F(PidEditorTables, DeleteNeedsATargetAndTurnsTheStreamOff)
{
    // Nothing is selected in either tree yet, so both buttons must refuse.
    for (const auto& [id, message] : {std::pair<int, std::string>{CPIDConfigDlg::kDeletePid,
                                                                  "You need to select a PID for deletion from the PID tree."},
                                      {CPIDConfigDlg::kDeleteDestination,
                                       "You need to select a destination for deletion from the destination tree."}}) {
        ScriptedPrompter prompter;
        prompter.Expect("Error", message, ui::Icon::Error);
        Click(editor.get(), id);
    }
    Click(editor.get(), CPIDConfigDlg::kCompleteTs);
    EXPECT_EQ(Value(FORWARD_NULLS_FLAG), "1");
    // With the whole stream on, this item is the stream's destination, not table row 0.
    ASSERT_NO_FATAL_FAILURE(MenuOn(editor->DestinationTree(), {0, 0}));
    // In this mode "Delete" clears the two stream flags and leaves the table rows alone, so the
    // PIDs come back with the trees.
    editor->OnMenuDelete();
    EXPECT_EQ(Value(FORWARD_ALL_FLAG), "0");
    EXPECT_EQ(Value(FORWARD_NULLS_FLAG), "0");
    EXPECT_EQ(Cell(PID, 0), "100") << "nothing deleted";
    EXPECT_TRUE(editor->findChild<QWidget*>(ui::IdName(CPIDConfigDlg::kDeletePid))->isEnabled());
}

TEST_F(PidEditorTables, MappingsSetTheDestinationBits)
{
    ReportPidRow(*receiver, 2, 300, true);
    ReportPidRow(*receiver, 3, 400, false);
    // The last of the 16 destination rows has the lowest mask bit: 0x8000 >> 15 is 1.
    ReportDestinationRow(*receiver, 15, "239.1.1.16", 5015);
    Open();
    editor->MapPidToDestination(300, {239, 1, 1, 1}, 5000);
    EXPECT_EQ(Cell(DESTINATION_MASK, 2), "32768");
    editor->FillTrees();
    editor->MapPidToDestination(300, {239, 1, 1, 16}, 5015);
    // Row 0 and row 15 together: 32768 + 1. The new bit is added to the earlier one rather than
    // replacing it.
    EXPECT_EQ(Cell(DESTINATION_MASK, 2), "32769");
    EXPECT_TRUE(editor->changed) << "a mapping is a change";
    // Mapping the same pair again must neither toggle the bit nor add a second item.
    editor->MapPidToDestination(300, {239, 1, 1, 16}, 5015);
    // In pre-order: the root, 100 with two mappings, 200 with one, 300 at index 6 with its two at
    // 7 and 8, then 400 at 9. That makes the 10 lines checked next.
    EXPECT_EQ(Dump(*editor->PidTree())[8], "2 239.1.1.16:5015 -1");
    EXPECT_EQ(Dump(*editor->PidTree()).size(), 10u) << "no second item for a mapped pair";
    {
        ScriptedPrompter prompter;
        prompter.Expect("Warning", "Can't map an MPE PID. The destination is part of the payload.", ui::Icon::Error);
        editor->MapPidToDestination(400, {239, 1, 1, 1}, 5000);
    }
    EXPECT_EQ(Cell(DESTINATION_MASK, 3), "0");

    // What a drop maps: a PID and a destination in either order, nothing else.
    const auto mapping = [](const char* a, const char* b) {
        // Gives "-" when the two texts make no mapping. The last octet is enough to tell these
        // addresses apart.
        const std::optional<DropMapping> m = MappingOfDrop(a, b);
        return m ? std::to_string(m->pid) + "->" + std::to_string(m->address[3]) + ":" + std::to_string(m->port) : "-";
    };
    // The label may carry the RAW suffix of the PID tree or come without it, as in the destination
    // tree.
    EXPECT_EQ(mapping("100 (0x64)  RAW", "239.1.1.2:5001"), "100->2:5001");
    EXPECT_EQ(mapping("239.1.1.2:5001", "100 (0x64)"), "100->2:5001");
    EXPECT_EQ(mapping("100 (0x64)  RAW", "200 (0xc8)  RAW"), "-");
    EXPECT_EQ(mapping("239.1.1.2:5001", "239.1.1.1:5000"), "-");
    EXPECT_EQ(mapping("Entire Transport Stream", "239.1.1.1:5000"), "-");
}

TEST_F(PidEditorTables, RawAndMpeFromTheMenu)
{
    // An MPE PID that has a mask bit, here for destination row 1, so that the change to RAW has
    // something to clear.
    ReportPidRow(*receiver, 2, 300, false, 0x4000);
    Open();
    ASSERT_NO_FATAL_FAILURE(MenuOn(editor->PidTree(), {0, 2}));
    EXPECT_EQ(editor->LastMenu(), editor->Menu(CPIDConfigDlg::kPidMenu));
    editor->Menu(CPIDConfigDlg::kPidMenu)->actions().at(0)->trigger();  // "RAW" on an MPE PID
    // Changing the kind drops the mappings; choosing the kind a PID already has, as with 100
    // below, keeps its mask.
    EXPECT_EQ(Cell(DESTINATION_MASK, 2), "0");
    EXPECT_EQ(Cell(RAW_FORWARD_FLAG, 2), "1");
    // The menu is opened again before each choice because it acts on the item last right-clicked.
    ASSERT_NO_FATAL_FAILURE(MenuOn(editor->PidTree(), {0, 0}));
    editor->Menu(CPIDConfigDlg::kPidMenu)->actions().at(0)->trigger();  // "RAW" on a RAW PID
    EXPECT_EQ(Cell(DESTINATION_MASK, 0), "49152");
    ASSERT_NO_FATAL_FAILURE(MenuOn(editor->PidTree(), {0, 0}));
    editor->Menu(CPIDConfigDlg::kPidMenu)->actions().at(1)->trigger();  // "MPE"
    EXPECT_EQ(Cell(DESTINATION_MASK, 0), "0");
    QTreeWidgetItem* item = nullptr;
    ASSERT_TRUE(PidItem(0, item));
    EXPECT_EQ(item->text(0).toStdString(), "100 (0x64)  MPE");
    EXPECT_EQ(item->childCount(), 0);
    // The PID leaves both destinations; 300 stays listed under the second until the trees rebuild.
    ASSERT_TRUE(ItemAt(*editor->DestinationTree(), {0, 0, 0}, item));
    // With 100 gone, 200 has moved up from the second place to the first.
    EXPECT_EQ(item->text(0).toStdString(), "200 (0xc8)");
    EXPECT_EQ(item->parent()->childCount(), 1);
    ASSERT_TRUE(ItemAt(*editor->DestinationTree(), {0, 1, 0}, item));
    EXPECT_EQ(item->text(0).toStdString(), "300 (0x12c)");
    EXPECT_EQ(item->parent()->childCount(), 1);
}

// One drag with the mouse, offscreen: a destination dropped on a RAW PID maps it; a drop on the
// dragged item itself maps nothing. The item under the cursor is marked as the drop target while
// the drag lasts, and neither stays marked nor becomes the selection after the drop.
TEST_F(PidEditorTables, DraggingMapsOnDrop)
{
    ReportPidRow(*receiver, 2, 300, true);
    Open();
    editor->resize(900, 600);
    editor->show();
    // The centre is in the coordinates of the tree's viewport, the widget that receives the mouse
    // events of an item view.
    const auto centre = [](QTreeWidgetItem* item) { return item->treeWidget()->visualItemRect(item).center(); };
    QWidget* from = editor->DestinationTree()->viewport();
    QWidget* to = editor->PidTree()->viewport();
    QTreeWidgetItem* dragged = nullptr;
    QTreeWidgetItem* passed = nullptr;
    QTreeWidgetItem* dropped = nullptr;
    ASSERT_TRUE(DestinationItem(1, dragged));
    ASSERT_TRUE(PidItem(1, passed));
    ASSERT_TRUE(PidItem(2, dropped));
    const QPoint start = centre(dragged);
    QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, start);
    // A drag needs the left button reported as held during the move, hence an event built by hand.
    // The 20 pixels exceed Qt's default drag distance of 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(20, 0)), QPointF(from->mapToGlobal(start + QPoint(20, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(from, &move);
    ASSERT_NE(editor->DragItem(), nullptr);
    const QPoint target = to->mapToGlobal(centre(dropped));
    const auto marked = [](QTreeWidgetItem* item) { return item->data(0, Qt::BackgroundRole).isValid(); };
    // The cursor passes over one PID on the way to another, so the mark has to be taken off the
    // first as well as put on the second.
    for (QTreeWidgetItem* over : {passed, dropped}) {
        const QPoint at = to->mapToGlobal(centre(over));
        // The widget that got the press keeps receiving the mouse until the release, so the events
        // go to the destination tree even over the PID tree. Their local position is mapped back
        // to it and may lie outside it.
        QMouseEvent across(QEvent::MouseMove, QPointF(from->mapFromGlobal(at)), QPointF(at), Qt::NoButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(from, &across);
    }
    EXPECT_FALSE(marked(passed)) << "the mark follows the cursor";
    EXPECT_TRUE(marked(dropped));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from->mapFromGlobal(target)), QPointF(target),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(from, &release);
    EXPECT_EQ(editor->DragItem(), nullptr);
    // The second destination is row 1, whose bit is 0x4000, or 16384.
    EXPECT_EQ(Cell(DESTINATION_MASK, 2), "16384");
    // Looked up again, so that the check does not depend on the old item outlasting the drop.
    ASSERT_TRUE(PidItem(2, dropped));
    EXPECT_FALSE(marked(dropped));
    EXPECT_TRUE(editor->PidTree()->selectedItems().isEmpty());

    // The drop on the dragged item itself goes straight to the handlers, without mouse events. The
    // mask must keep its value.
    editor->OnBeginDrag(dropped);
    editor->OnDrop(dropped);
    EXPECT_EQ(Cell(DESTINATION_MASK, 2), "16384");
    editor->hide();
}

// "Expand All" opens the items under the root and becomes "Collapse All". The editor is reused:
// its next run starts as a new one, the items closed and both buttons reading "Expand All".
TEST_F(PidEditorTables, ExpandAllTogglesAndTheNextRunStartsAfresh)
{
    QTreeWidgetItem* item = nullptr;
    Click(editor.get(), CPIDConfigDlg::kExpandPids);
    ASSERT_TRUE(PidItem(0, item));
    EXPECT_TRUE(item->isExpanded());
    EXPECT_EQ(TextOf(editor.get(), CPIDConfigDlg::kExpandPids), "Collapse All");
    Click(editor.get(), CPIDConfigDlg::kExpandDestinations);
    ASSERT_TRUE(DestinationItem(0, item));
    EXPECT_TRUE(item->isExpanded());
    // Handing over a device is what begins a run. The items are fetched again afterwards because
    // the trees have been filled anew.
    editor->SetDevice(receiver.get());
    ASSERT_TRUE(PidItem(0, item));
    EXPECT_FALSE(item->isExpanded());
    EXPECT_EQ(TextOf(editor.get(), CPIDConfigDlg::kExpandPids), "Expand All");
    EXPECT_EQ(TextOf(editor.get(), CPIDConfigDlg::kExpandDestinations), "Expand All");
}

// --- whole stream, encryption, apply ---------------------------------------------------------------

TEST_F(PidEditor, StreamBoxesStageTheFlagsAndChanged)
{
    Open();
    // The two boxes share two flags: FORWARD_ALL_FLAG says whether the stream goes out whole, and
    // FORWARD_NULLS_FLAG whether its NULL packets go too. Choosing the other box changes just the
    // second flag.
    Click(editor.get(), CPIDConfigDlg::kTsWithoutNulls);
    EXPECT_EQ(Value(FORWARD_ALL_FLAG), "1");
    EXPECT_EQ(Value(FORWARD_NULLS_FLAG), "0");
    EXPECT_TRUE(editor->changed);
    EXPECT_EQ(TextOf(editor.get(), CPIDConfigDlg::kPortField), "5000") << "the staged stream port";
    Click(editor.get(), CPIDConfigDlg::kCompleteTs);
    EXPECT_EQ(Value(FORWARD_NULLS_FLAG), "1");
    // Clicking the box that is set clears it, which turns the stream off.
    Click(editor.get(), CPIDConfigDlg::kCompleteTs);
    EXPECT_EQ(Value(FORWARD_ALL_FLAG), "0");
    // The flag compares the stream's mode with the one at opening, so a round trip ends as no
    // change.
    EXPECT_FALSE(editor->changed) << "back to the tables as opened";

    // Opened with "TS without NULLs": clearing and setting it again is no change.
    receiver->SetCurrentParam(FORWARD_ALL_FLAG, "1");
    // SetCurrentParam alters the reported value; discarding then brings the pending one into line
    // with it, so the editor opens with nothing staged.
    receiver->DiscardChanges();
    Open();
    // 2 is the mode of the whole stream without NULLs.
    EXPECT_EQ(editor->openingStreamMode, 2);
    Click(editor.get(), CPIDConfigDlg::kTsWithoutNulls);
    EXPECT_TRUE(editor->changed);
    Click(editor.get(), CPIDConfigDlg::kTsWithoutNulls);
    EXPECT_FALSE(editor->changed);
}

TEST_F(PidEditor, ApplyRefusesWhatCannotBeSent)
{
    IpDataProfile encrypted = Editor();
    encrypted.encryption = true;
    Make(encrypted);
    // No stream destination, so that switching the stream on later leaves something for Apply to
    // refuse.
    receiver->SetParam(STREAM_DESTINATION_PORT, "0");
    Open();
    Type(editor.get(), CPIDConfigDlg::kIterations, "100");
    {
        ScriptedPrompter prompter;
        prompter.Expect("ERROR", "Please enter a value between 1 and 99!");
        // Called directly, because setting the text without focus brings no loss of focus.
        editor->OnIterationsKillFocus();
    }
    {
        ScriptedPrompter prompter;
        // Apply checks the field again with a message of its own, so a refused value left standing
        // cannot go out.
        prompter.Expect("ERROR", "Cipher Saber iterations value is out of range (1-99)!");
        Click(editor.get(), CPIDConfigDlg::kApply);
    }
    Type(editor.get(), CPIDConfigDlg::kIterations, "7");
    editor->OnIterationsKillFocus();
    // The iterations are staged when the field is left, before any Apply.
    EXPECT_EQ(Value(CIPHER_SABER_ITERATIONS), "7");
    Click(editor.get(), CPIDConfigDlg::kTsWithoutNulls);
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "You must supply a destination IP and port for the TS stream!", ui::Icon::Error);
        Click(editor.get(), CPIDConfigDlg::kApply);
    }
    EXPECT_EQ(log->Count("apply"), 0);
    // 0xE1000001 is 225.0.0.1.
    AddDestination(0xE1000001u, "9000");  // "Change" stages the stream destination
    EXPECT_EQ(Value(STREAM_DESTINATION_PORT), "9000");
    // A failed apply leaves the staged values pending: the 7 entered before it arrives with the
    // successful one further down.
    receiver->applyAnswer = false;
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Unable to apply change to receiver!", ui::Icon::Error);
        Click(editor.get(), CPIDConfigDlg::kApply);
    }
    {
        ScriptedFilePicker picker;
        // Choosing the file just stages its path; it reaches the receiver with the next Apply, as
        // the applied values below show.
        picker.Answer("/keys/output.csk");
        ScriptedPrompter prompter;
        prompter.Expect("New Key Loaded",
                        "The new key will be committed to the receiver when you click on the Apply button.");
        Click(editor.get(), CPIDConfigDlg::kKeyFileButton);
        EXPECT_EQ(picker.Requests().at(0).defaultExtension, "csk");
    }
    receiver->applyAnswer = true;
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        Click(editor.get(), CPIDConfigDlg::kApply);
    }
    EXPECT_EQ(receiver->applied.at(CIPHER_SABER_KEY_FILE), "/keys/output.csk");
    EXPECT_EQ(receiver->applied.at(CIPHER_SABER_ITERATIONS), "7");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
}

// The iterations left by the press on Apply or Exit, its press and release handled in one pass:
// the field's report runs first. A value out of range stops the Apply before anything is sent; a
// value taken makes Exit ask, and Yes leaves nothing staged.
TEST_F(PidEditor, IterationsLeftByThePressOnApplyOrExitAreTakenOrRefusedFirst)
{
    IpDataProfile encrypted = Editor();
    encrypted.encryption = true;
    Make(encrypted);
    // Read before the editor opens, as the value that Exit must restore.
    const std::string opened = Value(CIPHER_SABER_ITERATIONS);
    Open();
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    auto* iterations = editor->findChild<QLineEdit*>(ui::IdName(CPIDConfigDlg::kIterations));
    ASSERT_NE(iterations, nullptr);
    int finished = 0;
    QObject::connect(editor.get(), &QDialog::finished, [&finished] { ++finished; });
    const auto typeIterations = [&](const std::string& keys) {
        QueueClick(iterations);
        QueueKey(editor.get(), Qt::Key_End);
        for (int i = 0; i < 4; ++i) QueueKey(editor.get(), Qt::Key_Backspace);
        QueueKeys(editor.get(), keys);
        DeliverQueued();
        ASSERT_EQ(iterations->text().toStdString(), keys);
    };

    typeIterations("100");
    {
        ScriptedPrompter prompter;
        // One box only. Apply's own range message is not scripted, so it would fail the test if
        // the Apply went on after the field's refusal.
        prompter.Expect("ERROR", "Please enter a value between 1 and 99!");
        ClickInOneTurn(editor->findChild<QPushButton*>(ui::IdName(CPIDConfigDlg::kApply)));
        prompter.VerifyDone();
    }
    EXPECT_EQ(log->Count("apply"), 0) << "the apply went out with a refused edit";
    EXPECT_EQ(finished, 0);

    typeIterations("7");
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kUncommitted, true);
        ClickInOneTurn(editor->findChild<QPushButton*>(ui::IdName(CPIDConfigDlg::kExit)));
        prompter.VerifyDone();
    }
    // Lets events left over from the click run before the closing is counted.
    DeliverQueued();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Value(CIPHER_SABER_ITERATIONS), opened) << "the iterations stayed staged after Exit";
    EXPECT_EQ(log->Count("apply"), 0);
}

// Every way out with iterations still typed into their field: the field is left as the press on
// Exit leaves it and its report runs before the question, so iterations taken make the editor ask
// (No keeps it open with them staged, Yes discards) and iterations refused say why and keep it.
TEST_F(PidEditor, EveryWayOutLeavesTheIterationsAndAsksAsExitDoes)
{
    struct Case {
        WayOut way;
        const char* typed;
        std::optional<bool> yes;  // the answer to the question; none: no question
        bool refused;
        bool ends;
        const char* staged;  // the pending iterations afterwards
    };
    // The receiver starts with 5 iterations. A 7 that is taken stays staged after No and goes back
    // to 5 after Yes; a refused 100 is not staged at all. Escape in this field is a way out,
    // unlike in a list's in-place editor.
    const Case cases[] = {
        {WayOut::Button, "7", false, false, false, "7"},
        {WayOut::Button, "7", true, false, true, "5"},
        {WayOut::Escape, "7", false, false, false, "7"},
        {WayOut::Escape, "7", true, false, true, "5"},
        {WayOut::CloseBox, "7", false, false, false, "7"},
        {WayOut::CloseBox, "7", true, false, true, "5"},
        {WayOut::Escape, "100", std::nullopt, true, false, "5"},
        {WayOut::CloseBox, "100", std::nullopt, true, false, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.way)) + ", " + c.typed);
        IpDataProfile encrypted = Editor();
        encrypted.encryption = true;
        // A new receiver for each case, so that a 7 left staged by a No does not carry over.
        Make(encrypted);
        Open();
        ASSERT_NO_FATAL_FAILURE(ShowActive());
        int finished = 0;
        QObject::connect(editor.get(), &QDialog::finished, [&finished] { ++finished; });
        ASSERT_NO_FATAL_FAILURE(TypeIterations(c.typed));
        // Without this the test could pass on a value staged while typing, and would say nothing
        // about the way out.
        ASSERT_FALSE(editor->changed) << "the iterations were taken before the way out";
        {
            ScriptedPrompter prompter;
            // A refusal ends the way out before the question, so no case scripts both boxes.
            if (c.refused) prompter.Expect("ERROR", "Please enter a value between 1 and 99!");
            if (c.yes) prompter.ExpectQuestion("WARNING", kUncommitted, *c.yes);
            LeaveBy(*editor, c.way);
            prompter.VerifyDone();
        }
        EXPECT_EQ(finished, c.ends ? 1 : 0);
        EXPECT_EQ(editor->isVisible(), !c.ends);
        EXPECT_EQ(Value(CIPHER_SABER_ITERATIONS), c.staged);
        EXPECT_EQ(log->Count("apply"), 0);
    }
}

// Iterations out of range from the receiver, 5 typed and left by the press on Apply (press and
// release in one pass): Apply checks the 5, not the receiver's value, and sends it.
TEST_F(PidEditor, ApplyChecksTheIterationsLeftByItsPress)
{
    IpDataProfile encrypted = Editor();
    encrypted.encryption = true;
    Make(encrypted);
    receiver->SetCurrentParam(CIPHER_SABER_ITERATIONS, "0");
    // Makes the pending value follow the reported 0, which is outside 1 to 99. An Apply that
    // checked this value would refuse.
    receiver->RevertParam(CIPHER_SABER_ITERATIONS);
    Open();
    ASSERT_NO_FATAL_FAILURE(ShowActive());
    ASSERT_NO_FATAL_FAILURE(TypeIterations("5"));
    ScriptedPrompter prompter;
    prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    ClickInOneTurn(editor->findChild<QPushButton*>(ui::IdName(CPIDConfigDlg::kApply)));
    prompter.VerifyDone();
    EXPECT_EQ(log->Count("apply"), 1);
    // The count comes first because at() throws for a key that is not there; an unsent value then
    // shows as a plain mismatch with "5".
    EXPECT_EQ(receiver->applied.count(CIPHER_SABER_ITERATIONS) ? receiver->applied.at(CIPHER_SABER_ITERATIONS) : "",
              "5");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
}

// --- fixed keys ------------------------------------------------------------------------------------

TEST_F(PidEditorTables, FixedKeysOfThePidInTheField)
{
    // 0 can be added to the PID table but takes no fixed keys, and 8191 is no valid PID.
    for (const char* pid : {"0", "8191"}) {
        Type(editor.get(), CPIDConfigDlg::kPidField, pid);
        ScriptedPrompter prompter;
        prompter.Expect("ERROR", "PID is invalid or not eligable for fixed keys!");
        Click(editor.get(), CPIDConfigDlg::kKeyButton);
    }
    // Clicking the PID's item takes it into the field; an odd key passes before the even is refused.
    QTreeWidgetItem* item = nullptr;
    ASSERT_TRUE(PidItem(1, item));
    editor->OnPidTreeClick(item, false);
    // The field receives the bare decimal number, not the whole label "200 (0xc8)  RAW".
    EXPECT_EQ(TextOf(editor.get(), CPIDConfigDlg::kPidField), "200");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "The even key is not the correct length");
        // The script has to stand before the click on the key button, since that click returns
        // only after the key dialog has closed.
        ScriptedDialogs dialogs;
        dialogs.Then([](QDialog& keys) {
            Type(&keys, CFixedKeyDlg::kOddKeyField, kKey);
            Type(&keys, CFixedKeyDlg::kEvenKeyField, "12");
            Click(&keys, CFixedKeyDlg::kOkButton);
            // The short even key keeps the dialog open after OK, so it has to be closed
            // separately. The odd key accepted before it stays staged.
            Click(&keys, CFixedKeyDlg::kExitButton);
        });
        Click(editor.get(), CPIDConfigDlg::kKeyButton);
    }
    // Row 0 holds the key of PID 100, so 200 takes the next free row.
    EXPECT_EQ(KeyRows(*receiver, 2)[1], "200 1 " + kKey);
    // Index 4 comes after the root, 100 and its two mappings. Image 1 means an odd key alone.
    EXPECT_EQ(Dump(*editor->PidTree())[4], "1 200 (0xc8)  RAW 1");
    EXPECT_TRUE(editor->changed) << "staged keys are a change";

    // The test words are no keys here.
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "The odd key is invalid!");
        ScriptedDialogs dialogs;
        dialogs.Then([](QDialog& keys) {
            Type(&keys, CFixedKeyDlg::kOddKeyField, "GAMMA");
            Type(&keys, CFixedKeyDlg::kEvenKeyField, "SIGMA");
            Click(&keys, CFixedKeyDlg::kOkButton);
        });
        Click(editor.get(), CPIDConfigDlg::kKeyButton);
    }
    EXPECT_EQ(KeyRows(*receiver, 4)[2], "-");
}

// The table's last row is as free as any: with only it free the key lands there, and the table is
// not called full.
TEST_F(PidEditorTables, OnlyTheLastFreeKeyRowTakesTheKey)
{
    // Row 0 replaces the key that SetUp gave PID 100, so the table holds 500 to 502 and row 3 is
    // free.
    for (int row = 0; row < 3; ++row) ReportKeyRow(*receiver, row, 500 + row, true);
    Open();
    Type(editor.get(), CPIDConfigDlg::kPidField, "100");
    ScriptedDialogs dialogs;
    dialogs.Then([](QDialog& keys) {
        Type(&keys, CFixedKeyDlg::kOddKeyField, kKey);
        Click(&keys, CFixedKeyDlg::kOkButton);
    });
    Click(editor.get(), CPIDConfigDlg::kKeyButton);
    dialogs.VerifyDone();
    EXPECT_EQ(KeyRows(*receiver, 4)[3], "100 1 " + kKey);
}

TEST_F(PidEditorTables, AFullKeyTableOpensKeyManagementFirst)
{
    // PIDs 500 to 503 fill the four rows, and none of them is in the PID table, so "remove unused"
    // can free every row.
    for (int row = 0; row < 4; ++row) ReportKeyRow(*receiver, row, 500 + row, true);
    Open();
    Type(editor.get(), CPIDConfigDlg::kPidField, "100");
    ScriptedPrompter prompter;
    prompter.Expect("Error", "The Fixed Key Table is Full!  Please use the following dialog to free some keys.");
    ScriptedDialogs dialogs;
    // The one dialog scripted is key management; the title check makes sure it opens in place of
    // the key dialog.
    dialogs.Then([](QDialog& keys) {
        EXPECT_EQ(keys.windowTitle().toStdString(), "Key Management");
        Click(&keys, CKeyManagementDialog::kRemoveUnused);
        PressOk(keys);
    });
    Click(editor.get(), CPIDConfigDlg::kKeyButton);
    dialogs.VerifyDone();
    // All four rows are free and PID 100 has no key: this click freed the table and staged nothing
    // for the PID in the field.
    EXPECT_EQ(KeyRows(*receiver, 4), std::vector<std::string>(4, "-"));
    EXPECT_TRUE(editor->changed);
}

TEST_F(PidEditorTables, ExitAsksAfterAFailedApply)
{
    // Takes row 2, the first free one after 100 and 200.
    AddPid("300");
    receiver->applyAnswer = false;
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Unable to upload new PID table to receiver!", ui::Icon::Error);
        Click(editor.get(), CPIDConfigDlg::kApply);
    }
    ScriptedPrompter prompter;
    // The failed apply did not clear the changed flag, so Exit still has to ask.
    prompter.ExpectQuestion("WARNING", kUncommitted, true);
    Click(editor.get(), CPIDConfigDlg::kExit);
    // Yes discards the added PID, and its row reads 8191, free, again.
    EXPECT_EQ(Cell(PID, 2), "8191");
}

}  // namespace
}  // namespace testsupport
