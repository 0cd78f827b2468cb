// The video wizard on a scripted receiver of the K500 family: the rows it stages in the mini PAT,
// the CA program, destination and PID tables, the reuse of existing rows, its checks and
// "Operation Failed" codes, and that a failure stages nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "content/VIDConfigDlg.h"
#include "core/ReceiverModel.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/content/EditorRig.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

const char* const kLowPortQuestion =
    "Port values below 1024 are typically reserved for common services,\nwhich may block us from using them.\n\nDo "
    "you still wish to proceed?";
const std::string kDone = "Updates to the PAT and Content tables have been applied.";
using Lines = std::vector<std::string>;

constexpr int kPidRows = 6;
constexpr int kDestinationRows = 4;
constexpr int kPatRows = 2;
constexpr int kCaRows = 1;

struct Entries {
    std::string program = "0x10";
    std::string pmt = "0x20";
    std::string video = "0x21";
    std::string audio = "0x22";
    uint32_t address = 0xEF010101;  // 239.1.1.1
    int blankField = -1;            // a field of the address left blank
    std::string port = "5000";
    bool scrambled = false;
};

class VideoWizard : public ::testing::Test {
public:
    // A receiver whose tables are empty as the receiver reports them, with `destinations` rows.
    void Open(int destinations = kDestinationRows)
    {
        EditorTables tables;
        tables.sizes = {{SIZE_PID_LIST, std::to_string(kPidRows)},
                        {SIZE_DESTINATION_LIST, std::to_string(destinations)},
                        {SIZE_MINI_PAT_LIST, std::to_string(kPatRows)},
                        {SIZE_CA_PROGRAM_LIST, std::to_string(kCaRows)}};
        tables.tables = {PROGRAM_NUMBER, PMT_PID,          CA_PROGRAM_NUMBER, PID_DESTINATION_IP, PID_DESTINATION_PORT,
                         PID,            RAW_FORWARD_FLAG, DESTINATION_MASK};
        receiver = MakeEditorReceiver(log, tables, R_K500CAPRO);
        for (int row = 0; row < kPidRows; ++row) Pid(row, 8191, 0, 0);
        for (int row = 0; row < destinations; ++row) Destination(row, "0.0.0.0", 0);
        for (int row = 0; row < kPatRows; ++row) Pat(row, 0, 8191);
        for (int row = 0; row < kCaRows; ++row) receiver->StoreRow(CA_PROGRAM_NUMBER, row, "0");
        dialog = std::make_unique<CVIDConfigDlg>();
        QObject::connect(dialog.get(), &QDialog::finished, [this](int result) { results.push_back(result); });
        dialog->SetDevice(receiver.get());
    }
    void Pid(int row, int pid, int raw, int mask)
    {
        receiver->StoreRow(PID, row, std::to_string(pid));
        receiver->StoreRow(RAW_FORWARD_FLAG, row, std::to_string(raw));
        receiver->StoreRow(DESTINATION_MASK, row, std::to_string(mask));
    }
    void Destination(int row, const std::string& address, int port)
    {
        receiver->StoreRow(PID_DESTINATION_IP, row, address);
        receiver->StoreRow(PID_DESTINATION_PORT, row, std::to_string(port));
    }
    void Pat(int row, int program, int pmt)
    {
        receiver->StoreRow(PROGRAM_NUMBER, row, std::to_string(program));
        receiver->StoreRow(PMT_PID, row, std::to_string(pmt));
    }
    void Enter(const Entries& e)
    {
        Type(dialog.get(), CVIDConfigDlg::kProgramEdit, e.program);
        Type(dialog.get(), CVIDConfigDlg::kPmtEdit, e.pmt);
        Type(dialog.get(), CVIDConfigDlg::kVideoEdit, e.video);
        Type(dialog.get(), CVIDConfigDlg::kAudioEdit, e.audio);
        auto* address = dialog->findChild<ui::IpAddressEdit*>(ui::IdName(CVIDConfigDlg::kAddressEdit));
        address->SetAddress(e.address);
        if (e.blankField >= 0) address->Field(e.blankField)->clear();
        Type(dialog.get(), CVIDConfigDlg::kPortEdit, e.port);
        dialog->findChild<QCheckBox*>(ui::IdName(CVIDConfigDlg::kScrambledCheck))->setChecked(e.scrambled);
    }
    // Runs the wizard with the entries, expecting the message (caption, text) or, for an empty
    // caption, none.
    void Run(const Entries& e, const std::string& caption = "INFO", const std::string& text = kDone)
    {
        Enter(e);
        ScriptedPrompter prompter;
        if (!caption.empty()) prompter.Expect(caption, text);
        Click(dialog.get(), CVIDConfigDlg::kApplyButton);
    }
    // The pending PID rows as "pid raw mask".
    Lines Pids()
    {
        Lines rows;
        for (int row = 0; row < kPidRows; ++row)
            rows.push_back(Pending(*receiver, PID, row) + " " + Pending(*receiver, RAW_FORWARD_FLAG, row) + " " +
                           Pending(*receiver, DESTINATION_MASK, row));
        return rows;
    }
    Lines Destinations()
    {
        Lines rows;
        for (int row = 0; row < kDestinationRows; ++row)
            rows.push_back(Pending(*receiver, PID_DESTINATION_IP, row) + ":" + Pending(*receiver, PID_DESTINATION_PORT, row));
        return rows;
    }
    Lines Pats()
    {
        Lines rows;
        for (int row = 0; row < kPatRows; ++row)
            rows.push_back(Pending(*receiver, PROGRAM_NUMBER, row) + "/" + Pending(*receiver, PMT_PID, row));
        return rows;
    }
    bool AnythingStaged()
    {
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
            if (receiver->IsDirty(id)) return true;
        return false;
    }

    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    std::unique_ptr<ScriptedReceiver> receiver;
    std::unique_ptr<CVIDConfigDlg> dialog;
    std::vector<int> results;
};

const Lines kFirstProgramPids = {"32 1 32768", "33 1 32768", "34 1 32768", "8191 0 0", "8191 0 0", "8191 0 0"};

// On empty tables: PAT row 0, destination row 0, PID rows 0 to 2 forwarded RAW to destination row
// 0 (the mask's top bit), all in one apply; a second run with the same entries reuses every row.
TEST_F(VideoWizard, FillsEmptyTablesAndReusesTheRowsOnASecondRun)
{
    Open();
    Run({});
    EXPECT_EQ(log->Count("apply"), 1);
    EXPECT_EQ(Pats(), (Lines{"16/32", "0/8191"}));
    EXPECT_EQ(Destinations(), (Lines{"239.1.1.1:5000", "0.0.0.0:0", "0.0.0.0:0", "0.0.0.0:0"}));
    EXPECT_EQ(Pids(), kFirstProgramPids);
    EXPECT_EQ(Pending(*receiver, CA_PROGRAM_NUMBER, 0), "0") << "not scrambled";
    EXPECT_EQ(results, std::vector<int>{}) << "the wizard stays open";

    // The entries stay for the next run.
    dialog->SetDevice(receiver.get());
    EXPECT_EQ(TextOf(dialog.get(), CVIDConfigDlg::kProgramEdit), "0x10");
    ScriptedPrompter prompter;
    prompter.Expect("INFO", kDone);
    Click(dialog.get(), CVIDConfigDlg::kApplyButton);
    EXPECT_EQ(log->Count("apply"), 2);
    EXPECT_EQ(Pats(), (Lines{"16/32", "0/8191"}));
    EXPECT_EQ(Destinations()[1], "0.0.0.0:0");
    EXPECT_EQ(Pids(), kFirstProgramPids);
}

// A second program to the same destination takes it from the first program's PIDs; a PID that was
// an MPE row becomes RAW and keeps its other destination.
TEST_F(VideoWizard, ASecondProgramTakesTheDestinationAndAnMpePidBecomesRaw)
{
    Open();
    Run({});
    Pid(3, 0x42, 0, 0x4000);  // MPE to destination row 1
    Run({.program = "40000", .pmt = "0x40", .video = "0x41", .audio = "0x42"});
    EXPECT_EQ(Pats(), (Lines{"16/32", "40000/64"}));
    EXPECT_EQ(Pids(), (Lines{"32 1 0", "33 1 0", "34 1 0", "66 1 49152", "64 1 32768", "65 1 32768"}));

    // 40000 is found in the PAT and not added twice: with the PAT full, its PMT PID still changes.
    Run({.program = "40000", .pmt = "0x41", .video = "0x41", .audio = "0x42"});
    EXPECT_EQ(Pats(), (Lines{"16/32", "40000/65"}));
    EXPECT_EQ(Pids()[0], "32 1 0");
}

// A scrambled program takes a CA program row and the other success message.
TEST_F(VideoWizard, ScrambledProgramTakesACaRow)
{
    Open();
    Run({.scrambled = true}, "INFO", "Updates to the PAT, CAM, and Content tables have been applied.");
    EXPECT_EQ(Pending(*receiver, CA_PROGRAM_NUMBER, 0), "16");
}

TEST_F(VideoWizard, ChecksAndTheirMessages)
{
    struct Case {
        Entries entries;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {{.program = "0"}, "Operation Failed", "Invalid Program Number"},
        {{.program = "65536"}, "Operation Failed", "Invalid Program Number"},
        {{.program = "12a"}, "Operation Failed", "Invalid Program Number"},
        {{.pmt = "8191"}, "Operation Failed", "Invalid PMT PID"},
        {{.video = ""}, "Operation Failed", "Invalid Video PID"},
        {{.audio = "0"}, "Operation Failed", "Invalid Audio PID"},
        {{.address = 0x01020304, .port = "0"}, "Operation Failed", "Invalid Port"},
        {{.address = 0x00010101}, "Invalid IP", "Invalid IP Address!"},
        {{.address = 0xEF020202, .blankField = 3}, "Invalid IP", "Invalid IP Address!"},
        // The address is checked after the four numbers.
        {{.audio = "x", .address = 0x00010101}, "Operation Failed", "Invalid Audio PID"},
        {{.port = "65536"}, "Operation Failed", "Invalid Port"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Run(c.entries, c.caption, c.text);
    }
    EXPECT_EQ(log->Count("apply"), 0);
    EXPECT_FALSE(AnythingStaged());
}

// Ports below 1024 ask first; No ends the wizard silently with nothing staged.
TEST_F(VideoWizard, LowPortAsks)
{
    Open();
    Enter({.port = "1023"});
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("Caution", kLowPortQuestion, false);
        Click(dialog.get(), CVIDConfigDlg::kApplyButton);
    }
    EXPECT_FALSE(AnythingStaged());
    EXPECT_EQ(log->Count("apply"), 0);
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("Caution", kLowPortQuestion, true).Expect("INFO", kDone);
        Click(dialog.get(), CVIDConfigDlg::kApplyButton);
    }
    EXPECT_EQ(Destinations()[0], "239.1.1.1:1023");
    Run({.port = "1024"});  // no question
    EXPECT_EQ(log->Count("apply"), 2);
}

// A table without room stops the wizard before it stages anything, so nothing of the failed run
// is sent by a later apply.
TEST_F(VideoWizard, AFullTableStagesNothing)
{
    struct Case {
        const char* text;
        std::function<void(VideoWizard&)> fill;
        bool scrambled;
    };
    const Case cases[] = {
        {"CAM Program Table is Full", [](VideoWizard& t) { t.receiver->StoreRow(CA_PROGRAM_NUMBER, 0, "99"); }, true},
        {"PAT is Full", [](VideoWizard& t) { 
             t.Pat(0, 1, 100);
             t.Pat(1, 2, 200);
          }, true},
        {"Destination List is Full",
         [](VideoWizard& t) {
             for (int row = 0; row < kDestinationRows; ++row) t.Destination(row, "10.0.0.9", 6000 + row);
         },
         false},
        {"PID List is Full",
         [](VideoWizard& t) {
             for (int row = 0; row < kPidRows - 2; ++row) t.Pid(row, 100 + row, 1, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Open();
        c.fill(*this);
        Run({.scrambled = c.scrambled}, "Operation Failed", c.text);
        EXPECT_FALSE(AnythingStaged());
        EXPECT_NE(Pending(*receiver, CA_PROGRAM_NUMBER, 0), "16");
    }
    EXPECT_EQ(log->Count("apply"), 0);
}

// The mask names 16 destination rows: a free row beyond them is no room.
TEST_F(VideoWizard, DestinationRowsBeyondTheMaskAreNoRoom)
{
    Open(20);
    for (int row = 0; row < 16; ++row) Destination(row, "10.0.0.9", 6000 + row);
    Run({}, "Operation Failed", "Destination List is Full");
    EXPECT_FALSE(AnythingStaged());
}

TEST_F(VideoWizard, ExitAsksAfterTypingAndNeverDiscards)
{
    Open();
    Run({});
    Type(dialog.get(), CVIDConfigDlg::kPortEdit, "5001");
    ScriptedPrompter prompter;
    prompter.ExpectQuestion("WARNING", "You have made changes without committing them.  Exit anyway?", false);
    Click(dialog.get(), CVIDConfigDlg::kExitButton);
    EXPECT_TRUE(results.empty());
    prompter.ExpectQuestion("WARNING", "You have made changes without committing them.  Exit anyway?", true);
    Click(dialog.get(), CVIDConfigDlg::kExitButton);
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});

    // Without typing since the last Apply, Exit closes at once.
    dialog->SetDevice(receiver.get());
    Click(dialog.get(), CVIDConfigDlg::kExitButton);
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(VideoWizard, ScrambledHiddenWithoutACaTable)
{
    EditorTables tables;
    tables.sizes = {{SIZE_PID_LIST, "4"}, {SIZE_DESTINATION_LIST, "4"}, {SIZE_MINI_PAT_LIST, "2"}};
    auto plain = MakeEditorReceiver(log, tables, R_K500);
    CVIDConfigDlg wizard;
    wizard.SetDevice(plain.get());
    EXPECT_TRUE(wizard.findChild<QCheckBox*>(ui::IdName(CVIDConfigDlg::kScrambledCheck))->isHidden());
}

}  // namespace
}  // namespace testsupport
