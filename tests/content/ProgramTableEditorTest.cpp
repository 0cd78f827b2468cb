// The program table editor on a scripted receiver with a K500V's program table: adding video and
// data programs with their checks, deleting, the stream destination, the program guide, the
// program information box, Apply and Exit.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "content/ProgramConfigDialog.h"
#include "core/ReceiverModel.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/content/EditorRig.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

// Asked for a program's port when a video program is added and for the stream's port on Apply;
// answering No stops either one.
const char* const kLowPortQuestion =
    "Port values below 1024 are typically reserved for common services,\nwhich may block us from using them.\n\nDo "
    "you still wish to proceed?";
const std::string kExitQuestion = "You have made changes without committing them.  Exit anyway?";
using Lines = std::vector<std::string>;
using Dialog = CProgramConfigDialog;

// Used both as the table size the receiver reports and as the number of rows filled and read back.
// AddingVideoAndDataPrograms counts on exactly four: one program at the start and three added fill
// the table.
constexpr int kProgramRows = 4;

// A test calls Make, then writes what the receiver is to report, and only then Open, because the
// dialog reads the receiver when it is given it. From there the tests work the dialog's controls
// or call its handlers, and compare the lists on screen with the pending rows in the receiver.
class ProgramTableEditor : public ::testing::Test {
public:
    void Make()
    {
        EditorTables tables;
        tables.sizes = {{SIZE_VPROGRAM_LIST, std::to_string(kProgramRows)},
                        {SIZE_PROGRAM_GUIDE, "6"},
                        {SIZE_AUDIO_PID_LIST, "3"}};
        tables.tables = {VPROGRAM_NUMBER, VPROGRAM_DESTINATION_IP, VPROGRAM_DESTINATION_PORT};
        tables.settings = {FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT};
        tables.reports = {PROGRAM_GUIDE_PROGRAM_NUMBER, PROGRAM_GUIDE_PROGRAM_NAME, PROGRAM_STREAM_TYPE, CA_SYSTEM_ID,
                          CA_PROGRAM_SCRAMBLED_FLAG,    PMT_PID,                    PCR_PID,            DATA_PID,
                          VIDEO_PID,                    AUDIO_PID,                  AUDIO_PID_LANGUAGE};
        receiver = MakeEditorReceiver(log, tables, R_K500V);
        // A row with number 0 is a free one: the list leaves it out and an added program may take
        // it. Tests overwrite single rows before Open.
        for (int row = 0; row < kProgramRows; ++row) Program(row, 0, "0.0.0.0", 0);
        receiver->SetCurrentParam(FORWARD_ALL_FLAG, "0");
        receiver->SetCurrentParam(FORWARD_NULLS_FLAG, "0");
        receiver->SetCurrentParam(STREAM_DESTINATION_IP, "239.9.9.9");
        receiver->SetCurrentParam(STREAM_DESTINATION_PORT, "7000");
        dialog = std::make_unique<Dialog>();
        // Each end of a run adds its result, so a test can tell a dialog that stayed open (nothing
        // added) from one that closed, and count the runs.
        QObject::connect(dialog.get(), &QDialog::finished, [this](int result) { results.push_back(result); });
    }
    // May be called again on the same dialog to begin another run, as ApplyAndExit does after a
    // successful Apply.
    void Open() { dialog->SetDevice(receiver.get()); }
    // A program row as the receiver reported it.
    void Program(int row, int number, const std::string& address, int port)
    {
        receiver->StoreRow(VPROGRAM_NUMBER, row, std::to_string(number));
        receiver->StoreRow(VPROGRAM_DESTINATION_IP, row, address);
        receiver->StoreRow(VPROGRAM_DESTINATION_PORT, row, std::to_string(port));
    }
    QTreeWidget* List(int id) { return dialog->findChild<QTreeWidget*>(ui::IdName(id)); }
    Lines Items(int id)
    {
        Lines items;
        QTreeWidget* list = List(id);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            std::string line;
            for (int column = 0; column < list->columnCount(); ++column)
                line += (column ? "|" : "") + list->topLevelItem(i)->text(column).toStdString();
            items.push_back(line);
        }
        return items;
    }
    Lines Programs() { return Items(Dialog::kProgramList); }
    // The pending program rows as "number address:port".
    Lines Rows()
    {
        Lines rows;
        for (int row = 0; row < kProgramRows; ++row)
            rows.push_back(Pending(*receiver, VPROGRAM_NUMBER, row) + " " + Pending(*receiver, VPROGRAM_DESTINATION_IP, row) +
                           ":" + Pending(*receiver, VPROGRAM_DESTINATION_PORT, row));
        return rows;
    }
    ui::IpAddressEdit* Address(int id) { return dialog->findChild<ui::IpAddressEdit*>(ui::IdName(id)); }
    void Entry(const std::string& program, uint32_t address, const std::string& port)
    {
        Type(dialog.get(), Dialog::kProgramEdit, program);
        if (address)
            Address(Dialog::kDestinationAddress)->SetAddress(address);
        else
            Address(Dialog::kDestinationAddress)->Clear();
        Type(dialog.get(), Dialog::kDestinationPort, port);
    }
    // The numbers are positions in the list, not table rows; the two differ as soon as a free row
    // lies before the item. The earlier selection is dropped first. A failed ASSERT leaves only
    // this function, so the test that called it runs on.
    void Select(std::initializer_list<int> items, int list = Dialog::kProgramList)
    {
        List(list)->clearSelection();
        for (int i : items) {
            QTreeWidgetItem* item = nullptr;
            ASSERT_TRUE(ItemAt(*List(list), {i}, item));
            item->setSelected(true);
        }
    }

    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    // Declared before the dialog and so destroyed after it: the dialog holds a plain pointer to
    // this receiver.
    std::unique_ptr<ScriptedReceiver> receiver;
    std::unique_ptr<Dialog> dialog;
    std::vector<int> results;
};

TEST_F(ProgramTableEditor, OpeningRefreshesAndShowsTheStream)
{
    Make();
    Program(1, 300, "239.1.1.1", 5000);
    Program(3, 7, "0.0.0.0", 0);
    Open();
    EXPECT_EQ(log->Count("refresh"), 1);
    EXPECT_EQ(Programs(), (Lines{"300 (0x12c)|239.1.1.1|5000", "7 (0x7)|Data|"}));
    EXPECT_EQ(Address(Dialog::kStreamAddress)->Address(), 0xEF090909u);
    EXPECT_EQ(TextOf(dialog.get(), Dialog::kStreamPort), "7000");
    EXPECT_TRUE(dialog->findChild<QLineEdit*>(ui::IdName(Dialog::kProgramEdit))->isEnabled());
    // The check box for null packets is locked because the receiver reports FORWARD_ALL_FLAG as 0;
    // PassAllLocksTheProgramControls sees it unlocked.
    EXPECT_FALSE(dialog->findChild<QCheckBox*>(ui::IdName(Dialog::kNullsCheck))->isEnabled());
}

TEST_F(ProgramTableEditor, AddingVideoAndDataPrograms)
{
    Make();
    Program(0, 1, "239.1.1.1", 5000);
    Open();
    struct Case {
        const char* program;
        uint32_t address;
        const char* port;
        bool data;
        std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
        // Without a value no question may come; with one, the port question must come and gets
        // this answer.
        std::optional<bool> lowPortAnswer;
        const char* listed;  // the new list item; nullptr for none
        // Emptied after the whole address was entered, so the other three fields keep their
        // values. Field 3 of 0xEF010105 leaves 239.1.1 and a blank.
        int blankField = -1;  // a field of the address left blank
    };
    // The cases run in this order on one dialog, and each program added stays for the next ones.
    // So 17 can be refused with No and then added with Yes, and program 1 is there from the start
    // to be found twice. The limits lie close together: port 1023 asks and 1024 does not, and port
    // 65536 is refused. "0x10" is read as hexadecimal, 16. Address 0x00010105 with field 1 blank
    // has two faults, and the incomplete address is the one reported.
    const Case cases[] = {
        {"19", 0, "5000", false, {}, std::nullopt, nullptr},  // no address: nothing happens
        {"", 0xEF010104, "5000", false, {}, std::nullopt, nullptr},
        {"1", 0xEF010105, "5000", false, {{"Program Exists", "Program is already there!"}}, std::nullopt, nullptr},
        {"12a", 0xEF010105, "5000", false, {{"Error", "Invalid Program value"}}, std::nullopt, nullptr},
        {"65536", 0xEF010105, "5000", false, {{"Error", "Invalid Program value"}}, std::nullopt, nullptr},
        {"20", 0x00010105, "5000", false, {{"Error", "IP Address can not start with 0"}}, std::nullopt, nullptr},
        {"20", 0xEF010105, "5000", false, {{"Error", "The destination IP address is incomplete."}}, std::nullopt, nullptr, 3},
        {"20", 0x00010105, "5000", false, {{"Error", "The destination IP address is incomplete."}}, std::nullopt, nullptr, 1},
        {"20", 0xEF010105, "0", false, {{"Error", "Forward port can not be 0"}}, std::nullopt, nullptr},
        {"20", 0xEF010105, "65536", false, {{"Error", "Forward port can not be > 65535"}}, std::nullopt, nullptr},
        {"1", 0, "", true, {{"Program Exists", "Program is already there!"}}, std::nullopt, nullptr},
        {"", 0, "", true, {}, std::nullopt, nullptr},
        {"0x10", 0xEF010102, "1024", false, {}, std::nullopt, "16 (0x10)|239.1.1.2|1024"},
        {"17", 0xEF010103, "1023", false, {}, false, nullptr},
        {"17", 0xEF010103, "1023", false, {}, true, "17 (0x11)|239.1.1.3|1023"},
        {"18", 0xEF010104, "40000", false, {}, std::nullopt, "18 (0x12)|239.1.1.4|40000"},
    };
    // Grows with each case that adds a program, so a refused entry is also checked for leaving the
    // earlier items alone.
    Lines expected = Programs();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ":" + c.port);
        Entry(c.program, c.address, c.port);
        // Has to follow Entry, whose SetAddress would fill the field again.
        if (c.blankField >= 0) Address(Dialog::kDestinationAddress)->Field(c.blankField)->clear();
        // A new prompter for each case, so that a box left over from one case can't satisfy the
        // next.
        ScriptedPrompter prompter;
        for (const auto& [caption, text] : c.boxes) prompter.Expect(caption, text, ui::Icon::Error);
        if (c.lowPortAnswer) prompter.ExpectQuestion("Caution", kLowPortQuestion, *c.lowPortAnswer);
        Click(dialog.get(), c.data ? Dialog::kAddDataButton : Dialog::kAddVideoButton);
        if (c.listed) expected.push_back(c.listed);
        EXPECT_EQ(Programs(), expected);
        prompter.VerifyDone();
    }
    // The three added programs took rows 1 to 3 in the order of entry, and none of the refused
    // entries used up a row.
    EXPECT_EQ(Rows(), (Lines{"1 239.1.1.1:5000", "16 239.1.1.2:1024", "17 239.1.1.3:1023", "18 239.1.1.4:40000"}));

    // The table is full: the box counts the data programs and the rest.
    Entry("21", 0, "");
    ScriptedPrompter prompter;
    // All four rows have a destination address and count as A/V programs, which leaves 0 data
    // programs.
    prompter.Expect("Table Full", "Unable to add Program -- Table Full, 0 IP Data Programs and 4 A/V Programs",
                    ui::Icon::Error);
    Click(dialog.get(), Dialog::kAddDataButton);
}

// A data program needs only its number; the destination fields are emptied after it.
TEST_F(ProgramTableEditor, DataProgramWithTheVideoEntries)
{
    Make();
    Open();
    Entry("44", 0, "5000");
    Click(dialog.get(), Dialog::kAddVideoButton);
    EXPECT_TRUE(Programs().empty());
    Click(dialog.get(), Dialog::kAddDataButton);
    EXPECT_EQ(Programs(), (Lines{"44 (0x2c)|Data|"}));
    EXPECT_EQ(Rows()[0], "44 0.0.0.0:0");
    EXPECT_TRUE(Address(Dialog::kDestinationAddress)->IsBlank());
    // The address fields end up blank but the port shows 0, so emptied means something different
    // for each of them.
    EXPECT_EQ(TextOf(dialog.get(), Dialog::kDestinationPort), "0");
    EXPECT_TRUE(dialog->Changed());
}

TEST_F(ProgramTableEditor, DeletingFreesRowsAndDestinations)
{
    Make();
    Program(0, 1, "239.1.1.1", 5000);
    Program(1, 2, "239.1.1.2", 5002);
    Program(2, 3, "0.0.0.0", 0);
    Open();
    {
        ScriptedPrompter prompter;
        prompter.Expect("ERROR", "No Programs are selected!");
        Click(dialog.get(), Dialog::kDeleteButton);
    }
    // No row is free here, so list positions 0 and 2 are also table rows 0 and 2.
    Select({0, 2});
    Click(dialog.get(), Dialog::kDeleteButton);
    EXPECT_EQ(Programs(), (Lines{"2 (0x2)|239.1.1.2|5002"}));
    // Deleting clears a row where it stands: program 2 stays in row 1 and isn't moved up to row 0.
    EXPECT_EQ(Rows(), (Lines{"0 0.0.0.0:0", "2 239.1.1.2:5002", "0 0.0.0.0:0", "0 0.0.0.0:0"}));
    Click(dialog.get(), Dialog::kDeleteAllButton);
    EXPECT_TRUE(Programs().empty());
    EXPECT_EQ(Rows()[1], "0 0.0.0.0:0");
}

TEST_F(ProgramTableEditor, PassAllLocksTheProgramControls)
{
    Make();
    Open();
    Click(dialog.get(), Dialog::kPassAllCheck);
    // The click stages the flag at once, without waiting for Apply; GetParam with true reads the
    // staged value.
    EXPECT_EQ(receiver->GetParam(FORWARD_ALL_FLAG, true)->Text(), "1");
    for (int id : {Dialog::kProgramList, Dialog::kProgramEdit, Dialog::kDestinationAddress, Dialog::kDestinationPort,
                   Dialog::kAddVideoButton, Dialog::kAddDataButton, Dialog::kDeleteButton, Dialog::kDeleteAllButton})
        EXPECT_FALSE(dialog->findChild<QWidget*>(ui::IdName(id))->isEnabled()) << id;
    // The stream's own destination stays open to edits, because that is where everything goes
    // while all programs are passed.
    for (int id : {Dialog::kNullsCheck, Dialog::kStreamAddress, Dialog::kStreamPort})
        EXPECT_TRUE(dialog->findChild<QWidget*>(ui::IdName(id))->isEnabled()) << id;
    Click(dialog.get(), Dialog::kNullsCheck);
    EXPECT_EQ(receiver->GetParam(FORWARD_NULLS_FLAG, true)->Text(), "1");

    // Apply checks the stream destination first; a blank field of its address is no 0.
    Address(Dialog::kStreamAddress)->Field(1)->clear();
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "The destination IP address is incomplete.", ui::Icon::Error);
        Click(dialog.get(), Dialog::kApplyButton);
    }
    // The address must be complete again, or Apply would stop at it and never reach the check of
    // the port.
    Address(Dialog::kStreamAddress)->SetAddress(0xEF090909);
    Type(dialog.get(), Dialog::kStreamPort, "0");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Forward port can not be 0", ui::Icon::Error);
        Click(dialog.get(), Dialog::kApplyButton);
    }
    // 1000 is a valid port but lies below 1024, so Apply asks; the answer No leaves the
    // configuration unsent.
    Type(dialog.get(), Dialog::kStreamPort, "1000");
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("Caution", kLowPortQuestion, false);
        Click(dialog.get(), Dialog::kApplyButton);
    }
    // Covers the three tries above together: two were stopped by an error and one by the answer
    // No.
    EXPECT_EQ(log->Count("apply"), 0);
    Click(dialog.get(), Dialog::kPassAllCheck);
    EXPECT_TRUE(dialog->findChild<QWidget*>(ui::IdName(Dialog::kProgramEdit))->isEnabled());
    EXPECT_EQ(receiver->GetParam(FORWARD_ALL_FLAG, true)->Text(), "0");
}

// A stream address or port typed back to what the receiver has leaves nothing staged.
TEST_F(ProgramTableEditor, StreamDestinationEdits)
{
    Make();
    Open();
    ui::IpAddressEdit* address = Address(Dialog::kStreamAddress);
    address->SetAddress(0xEF0A0A0A);
    // The test calls the handler itself once the fields are set, and does the same for the port
    // further down.
    dialog->OnForwardAddressChanged();
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_IP, true)->Text(), "239.10.10.10");
    EXPECT_TRUE(receiver->IsDirty(STREAM_DESTINATION_IP));
    address->SetAddress(0xEF090909);
    dialog->OnForwardAddressChanged();
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_IP, true)->Text(), "239.9.9.9");
    EXPECT_FALSE(receiver->IsDirty(STREAM_DESTINATION_IP));
    // Half typed, nothing is staged: the blank field is no 0.
    address->SetAddress(0xEF0A0A0A);
    address->Field(3)->clear();
    dialog->OnForwardAddressChanged();
    EXPECT_FALSE(receiver->IsDirty(STREAM_DESTINATION_IP));
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "IP Address can not start with 0", ui::Icon::Error);
        // This is 0.10.10.10. Unlike the half-typed address before it, a complete address that
        // starts with 0 is refused with a box and replaced in the fields.
        address->SetAddress(0x000A0A0A);
        dialog->OnForwardAddressChanged();
    }
    EXPECT_EQ(address->Address(), 0xEF090909u) << "the receiver's address put back";

    Type(dialog.get(), Dialog::kStreamPort, "7001");
    dialog->OnForwardPortKillFocus();
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_PORT, true)->Text(), "7001");
    Type(dialog.get(), Dialog::kStreamPort, "7000");
    dialog->OnForwardPortKillFocus();
    EXPECT_FALSE(receiver->IsDirty(STREAM_DESTINATION_PORT));
    // Just below the range, just above it, and nothing at all. Each round puts 7000 back, so the
    // next one starts from the same state.
    for (const char* bad : {"0", "65536", ""}) {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Forward port must be 1-65535", ui::Icon::Error);
        Type(dialog.get(), Dialog::kStreamPort, bad);
        dialog->OnForwardPortKillFocus();
        EXPECT_EQ(TextOf(dialog.get(), Dialog::kStreamPort), "7000") << bad;
    }
    EXPECT_FALSE(receiver->IsDirty(STREAM_DESTINATION_PORT));
}

// Rows with number 0 leave no gap; a click takes the entry's number over.
TEST_F(ProgramTableEditor, GuideList)
{
    Make();
    receiver->SetCurrentTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, 0, "100");
    receiver->SetCurrentTableValue(PROGRAM_GUIDE_PROGRAM_NAME, 0, "News");
    // The number alone decides: the name "Gone" is still in the row, yet the row isn't listed.
    receiver->SetCurrentTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, 1, "0");
    receiver->SetCurrentTableValue(PROGRAM_GUIDE_PROGRAM_NAME, 1, "Gone");
    receiver->SetCurrentTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, 2, "40000");
    receiver->SetCurrentTableValue(PROGRAM_GUIDE_PROGRAM_NAME, 2, "Sport");
    Open();
    EXPECT_EQ(Items(Dialog::kGuideList), (Lines{"100 (0x64)|News", "40000 (0x9c40)|Sport"}));
    // With nothing selected the click must leave the program field as it is, here empty.
    dialog->OnGuideClick();
    EXPECT_EQ(TextOf(dialog.get(), Dialog::kProgramEdit), "");
    // Position 1 of the list is table row 2, since row 1 was left out. Taking the position for a
    // row would give 0 instead of 40000.
    Select({1}, Dialog::kGuideList);
    dialog->OnGuideClick();
    EXPECT_EQ(TextOf(dialog.get(), Dialog::kProgramEdit), "40000");
}

TEST_F(ProgramTableEditor, ProgramInfo)
{
    Make();
    // Row 1 applied: a data service on stream type 10, scrambled; its program information read.
    Program(1, 500, "0.0.0.0", 0);
    // Stream type 10 makes the box show a Data line and no Video line, though both PIDs are 257.
    // PCR 8191 gets no line, and neither does the CA system 0.
    const std::pair<int, const char*> cells[] = {{PROGRAM_STREAM_TYPE, "10"}, {CA_SYSTEM_ID, "0"},
                                                 {CA_PROGRAM_SCRAMBLED_FLAG, "1"}, {PMT_PID, "256"},
                                                 {PCR_PID, "8191"},           {DATA_PID, "257"},
                                                 {VIDEO_PID, "257"}};
    for (const auto& [id, text] : cells) receiver->SetCurrentTableValue(id, 1, text);
    // Column 1 has PID 0 and must be passed over without ending the list, so that 260 in column 2
    // still gets its line.
    const std::tuple<int, const char*, const char*> audio[] = {{0, "258", "eng"}, {1, "0", "fre"}, {2, "260", "ger"}};
    for (const auto& [column, pid, language] : audio) {
        receiver->SetCurrentSubTableValue(AUDIO_PID, 1, column, pid);
        receiver->SetCurrentSubTableValue(AUDIO_PID_LANGUAGE, 1, column, language);
    }
    Open();
    {
        ScriptedPrompter prompter;
        prompter.Expect("ERROR", "No Programs are selected!");
        dialog->OnShowProgramInfo();
    }
    // Position 0 of the list is table row 1, the only row with a program.
    Select({0});
    {
        ScriptedPrompter prompter;
        prompter.Expect("Program Info",
                        "Program 500 (0x1f4)\n\nISO/IEC 13818-6 type A, MPE\n\nProgram sent scrambled.\n\nPIDs ...\n\n"
                        "PMT\t: 256 (0x100)\nData\t: 257 (0x101)\nAudio\t: 258 (0x102)\n\t  260 (0x104) ger\n");
        dialog->OnShowProgramInfo();
    }
    // A program staged in this run has no information yet.
    Entry("501", 0, "");
    Click(dialog.get(), Dialog::kAddDataButton);
    // 501 took the free row 0 and so stands before 500, which is in row 1. The selection below
    // relies on that, hence an ASSERT.
    ASSERT_EQ(Programs().front(), "501 (0x1f5)|Data|");
    Select({0});
    ScriptedPrompter prompter;
    prompter.Expect("Program Info Not Available",
                    "The receiver can not discover program information for this program until after the "
                    "configuration is applied.");
    dialog->OnShowProgramInfo();
}

TEST_F(ProgramTableEditor, ApplyAndExit)
{
    Make();
    Open();
    Entry("9", 0, "");
    Click(dialog.get(), Dialog::kAddDataButton);
    // The scripted receiver now refuses the upload. The dialog must report it and stay open with
    // its edits, so that Apply can be tried again.
    receiver->applyAnswer = false;
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Unable to upload new Program table to receiver!\n", ui::Icon::Error);
        Click(dialog.get(), Dialog::kApplyButton);
    }
    EXPECT_TRUE(results.empty());
    receiver->applyAnswer = true;
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        Click(dialog.get(), Dialog::kApplyButton);
    }
    // The only entry: the refused Apply added none, and the successful one closed the dialog by
    // itself.
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(receiver->applied.count(VPROGRAM_NUMBER), 1u);

    // A new run: Exit after an edit asks, and Yes discards it.
    Open();
    // Row 0 still holds program 9 from the first run, so program 10 is staged in row 1, the row
    // checked at the end.
    Entry("10", 0, "");
    Click(dialog.get(), Dialog::kAddDataButton);
    ScriptedPrompter prompter;
    prompter.ExpectQuestion("WARNING", kExitQuestion, true);
    Click(dialog.get(), Dialog::kExitButton);
    EXPECT_EQ(results.size(), 2u);
    // Leaving with Yes puts the pending row back to what the receiver holds, so nothing of the
    // discarded edit would go out with a later Apply.
    EXPECT_EQ(Rows()[1], "0 0.0.0.0:0");
}

}  // namespace
}  // namespace testsupport
