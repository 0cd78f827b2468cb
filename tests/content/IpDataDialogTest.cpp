// The IP data dialog on scripted receivers of each capability profile: its modes, adding (typed
// numbers, full tables, duplicates), deleting, the stream destination, Apply and Exit, and the
// fixed keys of its PIDs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>
#include <tuple>

#include "content/FixedKeyDlg.h"
#include "content/KeyManagementDialog.h"
#include "content/MPEConfigDlg.h"
#include "core/FixedKeyExchange.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/content/KeyTablesRig.h"
#include "tests/support/ui/OperatorInput.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

// Sixteen hex digits, the length the key dialog accepts, since a shorter entry such as "123" is
// refused. The key tests read it back from the pending key row exactly as typed.
const std::string kKey = "0011223344556677";
// The two spaces before "Exit" belong to the expected text. A change to the dialog's wording has
// to be made here too, as each Exit question in the tests is matched against this constant.
const char* const kUncommitted = "You have made changes without committing them.  Exit anyway?";

// The table that IP data shares with the A/V PIDs. Both flags matter: raw alone puts the dialog
// into Data mode with its radio buttons, while raw together with miniPat hides the RAW rows from
// the list and treats them as A/V PIDs.
IpDataProfile AvShared(bool keys = true)
{
    IpDataProfile profile;
    profile.raw = true;
    profile.miniPat = true;
    profile.keys = keys;
    return profile;
}

// The fixture pairs one scripted receiver with one dialog. A test optionally calls Make for
// another profile, then reports the rows and values the receiver already holds, and only then
// calls Open, because the list is checked right after Open without any further refresh. From there
// it drives the dialog by typed text and clicks, and checks the receiver's pending values rather
// than the dialog's own state.
class IpData : public ::testing::Test {
protected:
    void SetUp() override { Make(AvShared()); }
    // These are globals shared with the key dialogs, not fixture members, so they would carry the
    // PID and keys of one test into the next. They are cleared while the dialog still exists, as
    // the members are destroyed only after TearDown.
    void TearDown() override
    {
        FixedKeyPid = 0;
        OddKeyText.clear();
        EvenKeyText.clear();
        OddKeyDisplay.clear();
        EvenKeyDisplay.clear();
    }
    // Starts over with an empty receiver of the given profile. The log is not renewed, so a test
    // that calls Make in a loop counts "apply" over all its cases so far.
    void Make(const IpDataProfile& made)
    {
        profile = made;
        // The dialog goes first: it was given a raw pointer to the receiver that the next line
        // replaces.
        dialog.reset();
        receiver = MakeIpDataReceiver(profile, log);
    }
    // Any earlier dialog is replaced, so the returned reference holds only until the next Open or
    // Make. The dialog is not shown here; tests that depend on keyboard focus show and activate it
    // themselves.
    CMPEConfigDlg& Open()
    {
        dialog = std::make_unique<CMPEConfigDlg>();
        dialog->SetDevice(receiver.get());
        return *dialog;
    }
    // The texts in list order. A list index is not a table row: free rows and rows owned by
    // another editor have no item, so the item at index 0 may stand for row 1.
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        for (int i = 0; i < dialog->List()->count(); ++i) items.push_back(dialog->List()->item(i)->text().toStdString());
        return items;
    }
    // The state image of the list's item; -1, failing the test, when the list has no such item.
    int ImageOf(int item)
    {
        const QListWidgetItem* entry = dialog->List()->item(item);
        // A non-fatal check, because the ASSERT macros return without a value and cannot be used
        // in a function that returns int. The next line therefore still has to guard against null.
        EXPECT_NE(entry, nullptr) << "the list has no item " << item;
        return entry ? entry->data(CMPEConfigDlg::kStateImageRole).toInt() : -1;
    }
    // Goes through the entry field and the button as an operator would. A test that expects a
    // refusal must have its prompter in place before this call, since the message comes up during
    // the click.
    void Add(const std::string& entry)
    {
        Type(dialog.get(), CMPEConfigDlg::kEntryField, entry);
        Click(dialog.get(), CMPEConfigDlg::kAddButton);
    }
    // The pending PID of a table row, counted in the receiver's table and not in the list. A free
    // row reads "8191".
    std::string Pid(int row) { return Pending(*receiver, PID, row); }
    // The whole table, free rows included, which is why Make keeps the profile: its pidRows gives
    // the length.
    std::vector<std::string> Pids()
    {
        std::vector<std::string> pids;
        for (int row = 0; row < profile.pidRows; ++row) pids.push_back(Pid(row));
        return pids;
    }
    // Runs the fixed-key dialog from the key button: the keys typed and "OK".
    void EnterKeys(const std::string& odd, const std::string& even)
    {
        ScriptedDialogs dialogs;
        // The script is queued before the click that opens the dialog and copies both keys. An
        // empty string leaves that key out, so typing only the odd key stages a single key row.
        dialogs.Then([odd, even](QDialog& keys) {
            EXPECT_EQ(keys.windowTitle().toStdString(), "Fixed Keys");
            Type(&keys, CFixedKeyDlg::kOddKeyField, odd);
            Type(&keys, CFixedKeyDlg::kEvenKeyField, even);
            Click(&keys, CFixedKeyDlg::kOkButton);
        });
        Click(dialog.get(), CMPEConfigDlg::kKeyButton);
        dialogs.VerifyDone();
    }

    IpDataProfile profile;
    // Created once per test and shared with each receiver that Make builds, so it outlives a
    // replaced receiver.
    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    // Declared before the dialog on purpose: members are destroyed in reverse order, so the dialog
    // is gone before the receiver it points to.
    std::unique_ptr<ScriptedReceiver> receiver;
    std::unique_ptr<CMPEConfigDlg> dialog;
};

// --- modes -------------------------------------------------------------------------------------

TEST_F(IpData, ModesFollowTheCapabilities)
{
    struct Case {
        const char* name;
        IpDataProfile profile;
        std::string title, group, label;
        // Whether the MPE/RAW radios with their hint, the key button and the stream group are
        // offered to the operator.
        bool radios, keyButton, stream;
        std::vector<std::string> items;
    };
    IpDataProfile plain;
    IpDataProfile data;
    data.raw = true;
    IpDataProfile programs;
    // PIDs are on by default, so a program profile has to switch them off. The entry label then
    // reads "Prog ID" and the list holds program numbers.
    programs.pids = false;
    programs.programs = true;
    programs.stream = true;
    IpDataProfile streamPids;
    streamPids.stream = true;
    streamPids.keys = true;
    const Case cases[] = {
        {"plain PID table", plain, "IP Data", "Add PID", "PID", false, false, false, {"256 (0x100)", "512 (0x200)"}},
        {"A/V-shared with keys", AvShared(), "IP Data", "Add PID", "PID", false, true, false, {"256 (0x100)"}},
        {"Data mode", data, "Data", "Add PID", "PID", true, false, false,
         {"256 (0x100) MPE", "512 (0x200) RAW 239.0.0.1:1234"}},
        {"programs with the stream", programs, "IP Data", "Add Program", "Prog ID", false, false, true,
         {"10 (0xa)"}},
        {"PIDs with the stream and keys", streamPids, "IP Data", "Add PID", "PID", false, true, true,
         {"256 (0x100)", "512 (0x200)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.profile);
        if (c.profile.pids) {
            // Rows 1 and 3 are used, with gaps around them, so the list has to skip free rows. Row
            // 3 is RAW: it is listed with its destination in Data mode, listed as a plain PID
            // without the mini PAT, and left out of the A/V-shared list.
            ReportPidRow(*receiver, 1, 256);
            ReportPidRow(*receiver, 3, 512, true);
            receiver->StoreRow(PID_DESTINATION_IP, 3, "239.0.0.1");
            receiver->StoreRow(PID_DESTINATION_PORT, 3, "1234");
        }
        if (c.profile.programs) {
            ReportProgramRow(*receiver, 0, 10);
            ReportProgramRow(*receiver, 2, 20, 5000);  // another editor's
        }
        Open();
        EXPECT_EQ(dialog->windowTitle().toStdString(), c.title);
        EXPECT_EQ(dialog->findChild<QGroupBox*>(ui::IdName(CMPEConfigDlg::kAddGroup))->title().toStdString(), c.group);
        EXPECT_EQ(dialog->findChild<QLabel*>(ui::IdName(CMPEConfigDlg::kEntryLabel))->text().toStdString(), c.label);
        // The dialog was never shown, so isVisible would be false for every child. isHidden tells
        // whether the dialog itself hid the widget.
        EXPECT_EQ(!dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kMpeRadio))->isHidden(), c.radios);
        EXPECT_EQ(!dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kRawHint))->isHidden(), c.radios);
        EXPECT_EQ(!dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kKeyButton))->isHidden(), c.keyButton);
        EXPECT_EQ(!dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kStreamGroup))->isHidden(), c.stream);
        // Hidden in each of these profiles, including those that offer keys.
        EXPECT_TRUE(dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kRememberKeys))->isHidden());
        EXPECT_EQ(Items(), c.items);
    }
}

// --- adding ------------------------------------------------------------------------------------

TEST_F(IpData, AddReadsTheEntryAsATypedPid)
{
    struct Case {
        std::string entry;
        std::string staged;  // empty: "Invalid PID value"
    };
    // The highest accepted PID is 0x1ffe, or 8190; 8191 is refused in both notations because it
    // marks a free row. A leading zero does not mean octal, so "08" gives 8. "0x1x2" is read up to
    // the second x and gives 1, while "12a" and the upper-case prefix in "0X10" are refused
    // outright.
    const Case cases[] = {{"0x1ffe", "8190"}, {"0x1fff", ""}, {"8191", ""}, {"0", "0"},  {"08", "8"},
                          {"0x1x2", "1"},     {"0x", ""},     {"12a", ""},  {"-5", ""}, {"0X10", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Make(AvShared(false));
        Open();
        ScriptedPrompter prompter;
        if (c.staged.empty()) prompter.Expect("Error", "Invalid PID value", ui::Icon::Error);
        Add(c.entry);
        prompter.VerifyDone();
        // After a refusal row 0 must still be free, hence 8191 and not an empty text.
        EXPECT_EQ(Pid(0), c.staged.empty() ? "8191" : c.staged);
        if (c.staged.empty()) {
            EXPECT_FALSE(dialog->changed);
            EXPECT_EQ(TextOf(dialog.get(), CMPEConfigDlg::kEntryField), c.entry) << "a refused entry stays";
            continue;
        }
        // An A/V-shared table gets an MPE row without destinations.
        EXPECT_EQ(Pending(*receiver, RAW_FORWARD_FLAG, 0), "0");
        EXPECT_EQ(Pending(*receiver, DESTINATION_MASK, 0), "0");
        EXPECT_TRUE(dialog->changed);
        EXPECT_EQ(TextOf(dialog.get(), CMPEConfigDlg::kEntryField), "");
        // Stops the test if the new PID did not produce exactly one item.
        ASSERT_EQ(Items().size(), 1u);
    }
}

TEST_F(IpData, AFullTableRefusesBeforeTheEntryIsRead)
{
    struct Case {
        const char* name;
        IpDataProfile profile;
        std::string message;
    };
    IpDataProfile avShared = AvShared(false);
    // Two rows are enough to fill the table below with one MPE and one RAW row, which gives the "1
    // IP Data PIDs and 1 A/V PIDs" of the message. Without the mini PAT the same two rows are not
    // broken down by kind.
    avShared.pidRows = 2;
    IpDataProfile plain;
    plain.pidRows = 2;
    const Case cases[] = {
        {"A/V-shared", avShared, "Unable to add PID -- Table Full, 1 IP Data PIDs and 1 A/V PIDs"},
        {"without the mini PAT", plain, "Unable to add PID -- Table Full"},
    };
    for (const Case& c : cases) {
        // A new PID, one already in the table and a text that is no number. All three must get the
        // same message, which shows that the room in the table is checked before the entry is
        // parsed or compared.
        for (const std::string entry : {"300", "256", "junk"}) {
            SCOPED_TRACE(std::string(c.name) + " " + entry);
            Make(c.profile);
            ReportPidRow(*receiver, 0, 256);
            ReportPidRow(*receiver, 1, 512, true);
            Open();
            ScriptedPrompter prompter;
            prompter.Expect("Table Full", c.message, ui::Icon::Error);
            Add(entry);
            prompter.VerifyDone();
            EXPECT_FALSE(dialog->changed);
        }
    }
}

TEST_F(IpData, DuplicatesAreRefusedAndTheEntryCleared)
{
    ReportPidRow(*receiver, 0, 256);
    ReportPidRow(*receiver, 1, 512, true);
    Open();
    // The comparison is by value: "0x200" is 512 and so meets the RAW row 1. That row has no item
    // in the list, so its message names it as an A/V PID, whereas 256 is visible and simply
    // "already there".
    const std::pair<std::string, std::string> cases[] = {{"256", "PID is already there!"},
                                                         {"0x200", "PID already exists as an A/V PID!"}};
    for (const auto& [entry, message] : cases) {
        ScriptedPrompter prompter;
        prompter.Expect("PID Exists", message, ui::Icon::Error);
        Add(entry);
        prompter.VerifyDone();
        // Unlike an invalid number, which stays in the field for correction, a duplicate is
        // cleared.
        EXPECT_EQ(TextOf(dialog.get(), CMPEConfigDlg::kEntryField), "");
    }
    EXPECT_EQ(Pid(2), "8191");
    EXPECT_FALSE(dialog->changed);
}

TEST_F(IpData, DataModeAddsTheCheckedKindAndInPlace)
{
    IpDataProfile data;
    data.raw = true;
    Make(data);
    Open();
    // The radio checked at the moment of adding decides the row's kind: 100 gets RAW flag 1 in row
    // 0, then 101 gets flag 0 in row 1.
    Click(dialog.get(), CMPEConfigDlg::kRawRadio);
    Add("100");
    Click(dialog.get(), CMPEConfigDlg::kMpeRadio);
    Add("101");
    EXPECT_EQ(Items(), (std::vector<std::string>{"100 (0x64) RAW", "101 (0x65) MPE"}));
    EXPECT_EQ(Pending(*receiver, RAW_FORWARD_FLAG, 0), "1");
    EXPECT_EQ(Pending(*receiver, RAW_FORWARD_FLAG, 1), "0");

    // The row menus: a RAW row's carries "Set Destination", an MPE row's not.
    dialog->OnListRightClick(0, false, QPoint());
    ASSERT_EQ(dialog->LastMenu(), dialog->Menu(CMPEConfigDlg::kRawRowMenu));
    // Each popup is closed before the next right click so that no menu stays open over the rest of
    // the test.
    dialog->LastMenu()->close();
    dialog->OnListRightClick(1, false, QPoint());
    ASSERT_EQ(dialog->LastMenu(), dialog->Menu(CMPEConfigDlg::kMpeRowMenu));
    dialog->LastMenu()->close();

    // In place: a valid number becomes an MPE row, anything else removes the edited item.
    dialog->OnMenuAdd();
    // The item is already in the list before anything is typed, which is why a refused edit has to
    // remove it again.
    EXPECT_EQ(dialog->List()->count(), 3);
    // Calls the handler directly with the text an in-place editor would report; the dialog is not
    // shown in this test. 0x66 is 102 and lands in row 2, the first free one, as an MPE row even
    // in Data mode.
    dialog->OnEndLabelEdit("0x66");
    EXPECT_EQ(Pid(2), "102");
    EXPECT_EQ(Pending(*receiver, RAW_FORWARD_FLAG, 2), "0");
    EXPECT_EQ(dialog->List()->item(2)->text().toStdString(), "102 (0x66)");
    for (const auto& [typed, message, caption] :
         {std::tuple<std::string, std::string, std::string>{"", "Invalid PID value", "Error"},
          {"zz", "Invalid PID value", "Error"},
          {"100", "PID is already there!", "PID Exists"}}) {
        SCOPED_TRACE(typed);
        // Each round brings the list to four items, and the refusal takes it back to three. The
        // last typed text, 100, is a valid number but already sits in row 0, so its caption
        // differs.
        dialog->OnMenuAdd();
        ScriptedPrompter prompter;
        prompter.Expect(caption, message, ui::Icon::Error);
        dialog->OnEndLabelEdit(typed);
        EXPECT_EQ(dialog->List()->count(), 3);
    }
    EXPECT_EQ(Pid(3), "8191");
}

// --- deleting ----------------------------------------------------------------------------------

TEST_F(IpData, DeleteFreesTheSelectedRowsAndTheirKeys)
{
    ReportPidRow(*receiver, 0, 256);
    ReportPidRow(*receiver, 1, 300);
    ReportPidRow(*receiver, 2, 400);
    // The keys sit in rows 0 and 1 while their PIDs sit in rows 1 and 2, so the deletion must find
    // keys by PID and not by row number.
    ReportKeyRow(*receiver, 0, 300, true);
    ReportKeyRow(*receiver, 1, 400, false);
    Open();
    {
        ScriptedPrompter prompter;
        // With nothing selected the button only reports it; the dialog must not count as changed.
        prompter.Expect("ERROR", "No PIDS are selected!");
        Click(dialog.get(), CMPEConfigDlg::kDeleteButton);
    }
    EXPECT_FALSE(dialog->changed);
    dialog->List()->item(1)->setSelected(true);
    dialog->List()->item(2)->setSelected(true);
    Click(dialog.get(), CMPEConfigDlg::kDeleteButton);
    EXPECT_EQ(Items(), std::vector<std::string>{"256 (0x100)"});
    // The freed rows read 8191 again, and 256 stays in row 0 of the eight rows.
    EXPECT_EQ(Pids(), (std::vector<std::string>{"256", "8191", "8191", "8191", "8191", "8191", "8191", "8191"}));
    EXPECT_EQ(KeyRows(*receiver, 4), std::vector<std::string>(4, "-"));
    EXPECT_TRUE(dialog->changed);
}

// Delete All leaves what the other editors own: the RAW rows of an A/V-shared table with their
// keys, and the programs with a destination port.
TEST_F(IpData, DeleteAllKeepsWhatOtherEditorsOwn)
{
    ReportPidRow(*receiver, 0, 256);
    ReportPidRow(*receiver, 1, 512, true);
    ReportKeyRow(*receiver, 0, 256, true);
    ReportKeyRow(*receiver, 1, 512, true, "5555555555555555");
    ReportKeyRow(*receiver, 2, 999, false);  // a PID that no row holds
    Open();
    Click(dialog.get(), CMPEConfigDlg::kDeleteAllButton);
    EXPECT_EQ(Pid(0), "8191");
    EXPECT_EQ(Pid(1), "512");
    // The key of 256 goes with its row, and so does the key of 999, which belongs to no PID. The
    // key of the RAW row stays where it was, in key row 1; the rows are not moved up.
    EXPECT_EQ(KeyRows(*receiver, 4), (std::vector<std::string>{"-", "512 1 5555555555555555", "-", "-"}));
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(dialog->changed);

    IpDataProfile programs;
    programs.pids = false;
    programs.programs = true;
    Make(programs);
    ReportProgramRow(*receiver, 0, 10);
    ReportProgramRow(*receiver, 1, 20, 5000);
    Open();
    Click(dialog.get(), CMPEConfigDlg::kDeleteAllButton);
    // A free program row reads 0, unlike a free PID row with its 8191. Program 20 stays because
    // its row has a destination port.
    EXPECT_EQ(Pending(*receiver, VPROGRAM_NUMBER, 0), "0");
    EXPECT_EQ(Pending(*receiver, VPROGRAM_NUMBER, 1), "20");
}

// --- the stream destination, Apply and Exit ------------------------------------------------------

TEST_F(IpData, PassAllOpensTheStreamAndApplyChecksIt)
{
    IpDataProfile stream;
    stream.stream = true;
    Make(stream);
    Open();
    auto* list = dialog->List();
    EXPECT_TRUE(list->isEnabled());
    // While single PIDs are chosen the list is open and the stream fields are closed; passing
    // everything turns this round.
    EXPECT_FALSE(dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kForwardPort))->isEnabled());
    Click(dialog.get(), CMPEConfigDlg::kPassAll);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kAddButton))->isEnabled());
    EXPECT_TRUE(dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kNulls))->isEnabled());
    // The flag is staged by the click itself, before any Apply. The second argument asks for the
    // pending value.
    EXPECT_EQ(receiver->GetParam(FORWARD_ALL_FLAG, true)->Text(), "1");
    EXPECT_TRUE(dialog->changed);

    // A stream address with a blank field is incomplete (239.8.8._ is not 239.8.8.0), and one that
    // starts with 0 is refused for that.
    auto* address = dialog->findChild<ui::IpAddressEdit*>(ui::IdName(CMPEConfigDlg::kForwardAddress));
    for (const auto& [typed, message] :
         {std::pair<uint32_t, std::string>{0xEF080808u, "The destination IP address is incomplete."},
          {0x00080808u, "IP Address can not start with 0"}}) {
        address->SetAddress(typed);
        // Only the address with a first byte other than 0 gets its last field blanked: 0xEF080808
        // shifted by 24 bits is 239, so it becomes 239.8.8._. For 0x00080808 the shift gives 0 and
        // the address stays complete, so it is refused for its leading 0 and not as incomplete.
        if (typed >> 24) address->Field(3)->clear();
        ScriptedPrompter prompter;
        prompter.Expect("Error", message, ui::Icon::Error);
        Click(dialog.get(), CMPEConfigDlg::kApplyButton);
    }
    // A complete, valid address again, so that only the port is left to be refused in the next two
    // steps.
    address->SetAddress(0xEF080808u);
    Type(dialog.get(), CMPEConfigDlg::kForwardPort, "0");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Forward port can not be 0", ui::Icon::Error);
        Click(dialog.get(), CMPEConfigDlg::kApplyButton);
    }
    Type(dialog.get(), CMPEConfigDlg::kForwardPort, "70000");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Forward port can not be > 65535", ui::Icon::Error);
        Click(dialog.get(), CMPEConfigDlg::kApplyButton);
    }
    // Four presses on Apply so far, two stopped by the address and two by the port, and none of
    // them reached the receiver.
    EXPECT_EQ(log->Count("apply"), 0);
    Type(dialog.get(), CMPEConfigDlg::kForwardPort, "6000");
    // The dialog is not shown here, so the handler is called by hand to stage the port as leaving
    // the field would.
    dialog->OnForwardPortKillFocus();
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        Click(dialog.get(), CMPEConfigDlg::kApplyButton);
    }
    EXPECT_EQ(receiver->applied.at(FORWARD_ALL_FLAG), "1");
    EXPECT_EQ(receiver->applied.at(STREAM_DESTINATION_PORT), "6000");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->changed);
}

// An edit ended by the press on Apply, its press and release handled in one pass (as when the
// window's thread was busy a moment): its report runs before Apply sends anything. A PID typed in
// place that is no number is refused with its message, which is answered, and nothing is sent; the
// dialog then takes input. A port typed into the field goes out with that same Apply.
TEST_F(IpData, AnEditEndedByThePressOnApplyIsCheckedBeforeTheApply)
{
    IpDataProfile stream;
    stream.stream = true;
    Make(stream);
    Open();
    dialog->show();
    dialog->activateWindow();
    // The in-place editor and the queued keys depend on real keyboard focus, so the window must be
    // active before the edit starts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* apply = dialog->findChild<QPushButton*>(ui::IdName(CMPEConfigDlg::kApplyButton));
    ASSERT_NE(apply, nullptr);

    dialog->OnMenuAdd();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Item views place their editors inside the viewport. A focus widget with that parent shows
    // that the keys queued next go to the editor and not to some other field.
    ASSERT_EQ(QApplication::focusWidget()->parentWidget(), dialog->List()->viewport()) << "no editor in place";
    QueueKeys(dialog.get(), "zz");
    DeliverQueued();
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Invalid PID value", ui::Icon::Error);
        // Press and release arrive without a return to the event loop between them, so the dialog
        // cannot rely on a later event to finish the edit before it applies.
        ClickInOneTurn(apply);
        prompter.VerifyDone();
    }
    EXPECT_EQ(log->Count("apply"), 0) << "the apply went out with a refused edit";
    EXPECT_EQ(dialog->List()->count(), 0);
    EXPECT_TRUE(dialog->isVisible());
    QueueClick(dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kEntryField)));
    QueueKeys(dialog.get(), "256");
    DeliverQueued();
    EXPECT_EQ(TextOf(dialog.get(), CMPEConfigDlg::kEntryField), "256") << "the dialog takes no input";

    // The port field accepts input only while everything is passed on.
    Click(dialog.get(), CMPEConfigDlg::kPassAll);
    QueueClick(dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kForwardPort)));
    QueueKey(dialog.get(), Qt::Key_End);
    // From the end of the text, five backspaces empty any valid port, as 65535 has five digits.
    for (int i = 0; i < 5; ++i) QueueKey(dialog.get(), Qt::Key_Backspace);
    QueueKeys(dialog.get(), "6001");
    DeliverQueued();
    ASSERT_EQ(TextOf(dialog.get(), CMPEConfigDlg::kForwardPort), "6001");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        ClickInOneTurn(apply);
        prompter.VerifyDone();
    }
    EXPECT_EQ(log->Count("apply"), 1);
    // The lookup is guarded because at() would throw if no port was sent; an empty text instead
    // gives a readable failure.
    EXPECT_EQ(receiver->applied.count(STREAM_DESTINATION_PORT) ? receiver->applied.at(STREAM_DESTINATION_PORT) : "",
              "6001")
        << "the port left by the press on Apply did not go out with it";
}

// A PID typed in place and left by the press on Exit, its press and release handled in one pass:
// the edit is taken first, so Exit asks; No keeps it staged and the dialog open, and Yes leaves
// nothing staged.
TEST_F(IpData, AnEditEndedByThePressOnExitIsTakenBeforeExitAsks)
{
    Open();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* exit = dialog->findChild<QPushButton*>(ui::IdName(CMPEConfigDlg::kExitButton));
    ASSERT_NE(exit, nullptr);
    int finished = 0;
    // Counts how often the dialog really ends, so the test can tell a question answered with No
    // from one answered with Yes.
    QObject::connect(dialog.get(), &QDialog::finished, [&finished] { ++finished; });

    dialog->OnMenuAdd();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget()->parentWidget(), dialog->List()->viewport()) << "no editor in place";
    QueueKeys(dialog.get(), "300");
    DeliverQueued();
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kUncommitted, false);
        ClickInOneTurn(exit);
        prompter.VerifyDone();
    }
    EXPECT_EQ(finished, 0);
    // The edit was taken before the question: it sits in row 0 and in the list although the
    // operator chose to stay.
    EXPECT_EQ(Pid(0), "300");
    EXPECT_EQ(Items(), (std::vector<std::string>{"300 (0x12c)"}));
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kUncommitted, true);
        ClickInOneTurn(exit);
        prompter.VerifyDone();
    }
    DeliverQueued();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Pids(), std::vector<std::string>(Pids().size(), "8191")) << "the edit stayed staged after Exit";
    EXPECT_EQ(log->Count("apply"), 0);
}

// Every way out with an edit still open (a PID typed into the in-place editor, a port typed into
// the forward port field): the edit ends as the press on Exit ends it and its report runs before
// the question, so a taken edit makes the dialog ask (No keeps it open with the edit staged, Yes
// discards) and a refused one says why and keeps the dialog. Escape inside the in-place editor is
// the editor's: it cancels the edit, which counts as empty, hence refused.
TEST_F(IpData, EveryWayOutEndsTheOpenEditAndAsksAsExitDoes)
{
    struct Case {
        WayOut way;
        bool port;  // the forward port field, else the in-place PID editor
        const char* typed;
        std::optional<bool> yes;  // the answer to the question; none: no question
        const char* refusal;      // the message of a refused edit
        bool ends;
        const char* staged;  // the pending PID of row 0, or the pending port, afterwards
    };
    // A No keeps what was typed, a Yes restores the receiver's own value: 8191 for the free row,
    // 5000 for the port. "9000" is a number but lies above 8190, so it is refused like a text.
    // "300" followed by Escape is refused although valid, since the cancelled editor reports
    // nothing.
    const Case cases[] = {
        {WayOut::Button, false, "300", false, nullptr, false, "300"},
        {WayOut::Button, false, "300", true, nullptr, true, "8191"},
        {WayOut::CloseBox, false, "300", false, nullptr, false, "300"},
        {WayOut::CloseBox, false, "300", true, nullptr, true, "8191"},
        {WayOut::CloseBox, false, "9000", std::nullopt, "Invalid PID value", false, "8191"},
        {WayOut::Escape, false, "300", std::nullopt, "Invalid PID value", false, "8191"},
        {WayOut::Escape, true, "6000", false, nullptr, false, "6000"},
        {WayOut::Escape, true, "6000", true, nullptr, true, "5000"},
        {WayOut::CloseBox, true, "6000", false, nullptr, false, "6000"},
        {WayOut::CloseBox, true, "6000", true, nullptr, true, "5000"},
        {WayOut::Button, true, "6000", false, nullptr, false, "6000"},
        {WayOut::Escape, true, "0", std::nullopt, "Forward port must be 1-65535", false, "5000"},
        {WayOut::CloseBox, true, "0", std::nullopt, "Forward port must be 1-65535", false, "5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.way)) + (c.port ? ", port " : ", PID ") + c.typed);
        IpDataProfile stream;
        stream.stream = true;
        Make(c.port ? stream : AvShared());
        if (c.port) {
            // Forwarded as a stream: the port field is open to edits.
            receiver->SetCurrentParam(FORWARD_ALL_FLAG, "1");
            // Brings the pending value in line with the current one, so that the forwarding itself
            // does not count as a change and only the typed port can make the dialog ask.
            receiver->RevertParam(FORWARD_ALL_FLAG);
        }
        Open();
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        int finished = 0;
        QObject::connect(dialog.get(), &QDialog::finished, [&finished] { ++finished; });
        if (c.port) {
            QueueClick(dialog->findChild<QWidget*>(ui::IdName(CMPEConfigDlg::kForwardPort)));
            QueueKey(dialog.get(), Qt::Key_End);
            for (int i = 0; i < 5; ++i) QueueKey(dialog.get(), Qt::Key_Backspace);
        } else {
            dialog->OnMenuAdd();
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            ASSERT_EQ(QApplication::focusWidget()->parentWidget(), dialog->List()->viewport()) << "no editor in place";
        }
        QueueKeys(dialog.get(), c.typed);
        DeliverQueued();
        // Guards the premise of each case: the edit must still be open here, or the way out would
        // have nothing left to end.
        ASSERT_FALSE(dialog->changed) << "the edit was taken before the way out";
        {
            ScriptedPrompter prompter;
            if (c.refusal) prompter.Expect("Error", c.refusal, ui::Icon::Error);
            // A case expects either a refusal or the question, not both, because a refused edit
            // stops the way out before anything is asked.
            if (c.yes) prompter.ExpectQuestion("WARNING", kUncommitted, *c.yes);
            LeaveBy(*dialog, c.way);
            prompter.VerifyDone();
        }
        EXPECT_EQ(finished, c.ends ? 1 : 0);
        EXPECT_EQ(dialog->isVisible(), !c.ends);
        if (c.port) {
            EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_PORT, true)->Text(), c.staged);
        } else {
            EXPECT_EQ(Pid(0), c.staged);
            if (!c.ends) {
                // One side is a std::string so that the characters are compared and not the two
                // pointers. A taken edit leaves its item, and a refused one must leave an empty
                // list.
                const bool taken = c.staged == std::string("300");
                EXPECT_EQ(Items(), taken ? std::vector<std::string>{"300 (0x12c)"} : std::vector<std::string>{});
            }
        }
        EXPECT_EQ(log->Count("apply"), 0);
    }
}

// Typing the receiver's own value back puts it back: nothing typed earlier stays pending.
TEST_F(IpData, TypingBackTheCurrentStreamValueRevertsIt)
{
    IpDataProfile stream;
    stream.stream = true;
    Make(stream);
    Open();
    Click(dialog.get(), CMPEConfigDlg::kPassAll);
    // The click was needed only to open the stream fields. Its flag is taken back so that the port
    // and the address are the only values under test.
    receiver->RevertParam(FORWARD_ALL_FLAG);

    Type(dialog.get(), CMPEConfigDlg::kForwardPort, "6000");
    dialog->OnForwardPortKillFocus();
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_PORT, true)->Text(), "6000");
    Type(dialog.get(), CMPEConfigDlg::kForwardPort, "5000");
    dialog->OnForwardPortKillFocus();
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_PORT, true)->Text(), "5000");
    // The text alone would not show it, since a staged 5000 reads the same as the current 5000.
    // The value must not be pending at all.
    EXPECT_FALSE(receiver->IsDirty(STREAM_DESTINATION_PORT));

    auto* address = dialog->findChild<ui::IpAddressEdit*>(ui::IdName(CMPEConfigDlg::kForwardAddress));
    address->SetAddress(0xEF020202u);
    dialog->OnForwardAddressChanged();
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_IP, true)->Text(), "239.2.2.2");
    address->SetAddress(0xEF010101u);
    dialog->OnForwardAddressChanged();
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_IP, true)->Text(), "239.1.1.1");
    EXPECT_FALSE(receiver->IsDirty(STREAM_DESTINATION_IP));
    // Half typed, nothing is staged: the blank field is no 0.
    address->SetAddress(0xEF020202u);
    address->Field(3)->clear();
    dialog->OnForwardAddressChanged();
    EXPECT_FALSE(receiver->IsDirty(STREAM_DESTINATION_IP));

    // Refused values put the receiver's own back in the field.
    for (const auto& [apply, message] : {std::pair<std::function<void()>, std::string>{
                                             [&] {
                                                 Type(dialog.get(), CMPEConfigDlg::kForwardPort, "0");
                                                 dialog->OnForwardPortKillFocus();
                                             },
                                             "Forward port must be 1-65535"},
                                         {[&] {
                                              address->SetAddress(0x00010101u);
                                              dialog->OnForwardAddressChanged();
                                          },
                                          "IP Address can not start with 0"}}) {
        ScriptedPrompter prompter;
        prompter.Expect("Error", message, ui::Icon::Error);
        apply();
    }
    EXPECT_EQ(TextOf(dialog.get(), CMPEConfigDlg::kForwardPort), "5000");
    EXPECT_EQ(address->Address(), 0xEF010101u);
}

TEST_F(IpData, ApplyFailureKeepsTheDialogAndExitAsksBeforeDiscarding)
{
    Open();
    Add("256");
    // Makes the receiver answer the next apply with a failure.
    receiver->applyAnswer = false;
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Unable to upload new PID table to receiver!\n", ui::Icon::Error);
        Click(dialog.get(), CMPEConfigDlg::kApplyButton);
    }
    // A failed upload must not lose the edit: it stays staged, and that is why Exit asks
    // afterwards.
    EXPECT_EQ(Pid(0), "256");
    int finished = 0;
    QObject::connect(dialog.get(), &QDialog::finished, [&finished] { ++finished; });
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kUncommitted, false);
        Click(dialog.get(), CMPEConfigDlg::kExitButton);
    }
    EXPECT_EQ(finished, 0);
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kUncommitted, true);
        Click(dialog.get(), CMPEConfigDlg::kExitButton);
    }
    EXPECT_EQ(finished, 1);
    // Yes reverts the staged row on the receiver, so closing the dialog leaves nothing for a later
    // apply to send.
    EXPECT_EQ(Pid(0), "8191");
}

// --- fixed keys --------------------------------------------------------------------------------

TEST_F(IpData, StateImagesFollowTheKeys)
{
    ReportPidRow(*receiver, 0, 256);
    ReportKeyRow(*receiver, 0, 256, true);
    ReportKeyRow(*receiver, 1, 256, false);
    Open();
    ASSERT_EQ(Items(), std::vector<std::string>{"256 (0x100)"});
    // The image combines the two keys: 1 for the odd key plus 2 for the even one gives 3. Deleting
    // the odd key below leaves 2, and deleting the even one as well leaves 0.
    EXPECT_EQ(ImageOf(0), 3);

    // A right click on the image takes the PID and opens the key menu.
    dialog->OnListRightClick(0, true, QPoint());
    ASSERT_EQ(dialog->LastMenu(), dialog->Menu(CMPEConfigDlg::kKeyMenu));
    dialog->LastMenu()->close();
    EXPECT_EQ(TextOf(dialog.get(), CMPEConfigDlg::kEntryField), "256");
    EXPECT_EQ(FixedKeyPid, 256);
    // A key already on the receiver is shown masked, one asterisk for each of its sixteen digits.
    EXPECT_EQ(OddKeyText, "****************");
    // The entries are picked by position, so inserting or moving an entry in this menu changes
    // what the test triggers.
    dialog->Menu(CMPEConfigDlg::kKeyMenu)->actions().at(1)->trigger();  // "Delete Odd Fixed Key"
    EXPECT_EQ(ImageOf(0), 2);
    // The odd key's row becomes free while the even key keeps its own row, number 1.
    EXPECT_EQ(KeyRows(*receiver, 2), (std::vector<std::string>{"-", "256 0 0123456789abcdef"}));
    EXPECT_TRUE(dialog->changed);
    dialog->Menu(CMPEConfigDlg::kKeyMenu)->actions().at(2)->trigger();  // "Delete Even Fixed Key"
    EXPECT_EQ(ImageOf(0), 0);
}

TEST_F(IpData, KeysOfAPidNotYetListedAreStagedWhenItIsAdded)
{
    Open();
    Type(dialog.get(), CMPEConfigDlg::kEntryField, "0x100");
    EnterKeys(kKey, "");
    // Accepting the key dialog writes nothing to the table while the PID is not listed; the key is
    // held until the PID is added. The click on Add then stages the PID and the key together.
    EXPECT_EQ(KeyRows(*receiver, 4), std::vector<std::string>(4, "-"));
    Click(dialog.get(), CMPEConfigDlg::kAddButton);
    EXPECT_EQ(Pid(0), "256");
    EXPECT_EQ(KeyRows(*receiver, 4), (std::vector<std::string>{"256 1 " + kKey, "-", "-", "-"}));
    EXPECT_EQ(ImageOf(0), 1);
}

TEST_F(IpData, KeyChecksOfTheKeyButton)
{
    ReportPidRow(*receiver, 0, 256);
    Open();
    const std::pair<std::string, std::string> refusals[] = {
        {"", "No PID has been entered or selected!"},
        {"0", "PID is invalid or not eligable for fixed keys!"},
        {"8191", "PID is invalid or not eligable for fixed keys!"},
        {"zz", "PID is invalid or not eligable for fixed keys!"},
    };
    for (const auto& [entry, message] : refusals) {
        SCOPED_TRACE(entry);
        Type(dialog.get(), CMPEConfigDlg::kEntryField, entry);
        ScriptedPrompter prompter;
        prompter.Expect("ERROR", message);
        Click(dialog.get(), CMPEConfigDlg::kKeyButton);
    }
    // An odd key staged before a refused even key stays staged.
    Type(dialog.get(), CMPEConfigDlg::kEntryField, "256");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "The even key is not the correct length");
        ScriptedDialogs dialogs;
        dialogs.Then([](QDialog& keys) {
            Type(&keys, CFixedKeyDlg::kOddKeyField, kKey);
            Type(&keys, CFixedKeyDlg::kEvenKeyField, "123");
            Click(&keys, CFixedKeyDlg::kOkButton);
            // The refused even key leaves the key dialog open after OK, so the script has to close
            // it with Exit.
            Click(&keys, CFixedKeyDlg::kExitButton);
        });
        Click(dialog.get(), CMPEConfigDlg::kKeyButton);
    }
    EXPECT_EQ(KeyRows(*receiver, 4), (std::vector<std::string>{"256 1 " + kKey, "-", "-", "-"}));
}

TEST_F(IpData, TheTestEntryFillsTheFreeKeyRows)
{
    ReportPidRow(*receiver, 0, 256);
    ReportKeyRow(*receiver, 1, 256, true);
    Open();
    Type(dialog.get(), CMPEConfigDlg::kEntryField, "256");
    EnterKeys("GAMMA", "SIGMA");
    // The two words are no hex keys, yet they are accepted and fill the free rows with the row's
    // own number as PID: 0 in row 0 and 3 in row 3. Row 1 was occupied and keeps its 256.
    EXPECT_EQ(Pending(*receiver, FIXED_KEY_PID, 0), "0");
    EXPECT_EQ(Pending(*receiver, FIXED_KEY_PID, 1), "256");
    EXPECT_EQ(Pending(*receiver, FIXED_KEY_PID, 3), "3");
}

// The table's last row is as free as any: with only it free the key lands there, and the table is
// not called full.
TEST_F(IpData, OnlyTheLastFreeKeyRowTakesTheKey)
{
    ReportPidRow(*receiver, 0, 256);
    // Fills rows 0 to 2 with the PIDs 300 to 302, which leaves row 3 as the only free one of the
    // four.
    for (int row = 0; row < 3; ++row) ReportKeyRow(*receiver, row, 300 + row, true);
    Open();
    Type(dialog.get(), CMPEConfigDlg::kEntryField, "256");
    EnterKeys(kKey, "");
    EXPECT_EQ(KeyRows(*receiver, 4)[3], "256 1 " + kKey);
}

TEST_F(IpData, AFullKeyTableOpensKeyManagementFirst)
{
    ReportPidRow(*receiver, 0, 256);
    for (int row = 0; row < 4; ++row) ReportKeyRow(*receiver, row, 300 + row, true);
    Open();
    Type(dialog.get(), CMPEConfigDlg::kEntryField, "256");
    // One click raises the message and then the Key Management dialog, so the answers to both must
    // be in place before it.
    ScriptedPrompter prompter;
    prompter.Expect("Error", "The Fixed Key Table is Full!  Please use the following dialog to free some keys.");
    ScriptedDialogs dialogs;
    dialogs.Then([](QDialog& keys) {
        EXPECT_EQ(keys.windowTitle().toStdString(), "Key Management");
        auto* list = keys.findChild<QListWidget*>(ui::IdName(CKeyManagementDialog::kKeyList));
        ASSERT_EQ(list->count(), 4);
        // Item 2 stands for key row 2, which held PID 302; removing it makes exactly that row
        // free.
        list->item(2)->setSelected(true);
        Click(&keys, CKeyManagementDialog::kRemoveSelected);
        PressOk(keys);
    });
    Click(dialog.get(), CMPEConfigDlg::kKeyButton);
    dialogs.VerifyDone();
    EXPECT_EQ(Pending(*receiver, FIXED_KEY_PID, 2), "8191");
    EXPECT_TRUE(dialog->changed);
    // Now the key button reaches the key entry.
    EnterKeys(kKey, "");
    // The key of 256 goes into the row just freed.
    EXPECT_EQ(KeyRows(*receiver, 4)[2], "256 1 " + kKey);
}

// Staged keys count as changes: Exit asks, and Yes takes them back.
TEST_F(IpData, ExitAfterStagingKeysAsks)
{
    ReportPidRow(*receiver, 0, 256);
    Open();
    Type(dialog.get(), CMPEConfigDlg::kEntryField, "256");
    EnterKeys(kKey, kKey);
    EXPECT_TRUE(dialog->changed);
    ScriptedPrompter prompter;
    prompter.ExpectQuestion("WARNING", kUncommitted, true);
    Click(dialog.get(), CMPEConfigDlg::kExitButton);
    prompter.VerifyDone();
    // Taking the changes back covers the key table as well as the PID table, so no key row stays
    // staged.
    EXPECT_EQ(KeyRows(*receiver, 4), std::vector<std::string>(4, "-"));
}

}  // namespace
}  // namespace testsupport
