// The CAM dialog on a scripted receiver: the program entry, the list against the pending rows and
// the states of the last report, the checks of ADD, deleting, Apply, the watchdog, Exit and Enter.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "console/camconfigdlg.h"
#include "core/ReceiverModel.h"
#include "tests/console/ConsoleFixture.h"

namespace testsupport {
namespace {

constexpr uint16_t kReadable = PARAM_SUPPORTED | PARAM_READABLE;
constexpr uint16_t kSetting = kReadable | PARAM_WRITABLE | PARAM_CONFIGURATION;
const std::string kExitQuestion = "You have made changes without committing them.  Exit anyway?";

// A receiver with a CA program list; its discards are counted.
class CamReceiver : public ScriptedReceiver {
public:
    explicit CamReceiver(std::shared_ptr<ReceiverLog> log)
        : ScriptedReceiver({{DEVICE_TYPE, kReadable | PARAM_ENUMERATED},
                            {SIZE_CA_PROGRAM_LIST, kReadable},
                            {CA_PROGRAM_NUMBER, kSetting | PARAM_TABLE},
                            {CA_PROGRAM_STATUS, kReadable | PARAM_TABLE | PARAM_ENUMERATED},
                            {CAM_WATCHDOG_INTERVAL, kSetting}},
                           std::move(log))
    {
        SetCurrentParam(DEVICE_TYPE, std::to_string(R_K500CA));
    }
    void DiscardChanges() override
    {
        ++discards;
        ScriptedReceiver::DiscardChanges();
    }
    int discards = 0;
};

class CamDialog : public ::testing::Test {
protected:
    // Opens the dialog on a receiver of `rows` rows holding the programs (0: a free row) with the
    // reported states.
    void Open(const std::vector<int>& programs, const std::vector<int>& states = {}, int rows = 16)
    {
        receiver = std::make_unique<CamReceiver>(log);
        receiver->SetCurrentParam(SIZE_CA_PROGRAM_LIST, std::to_string(rows));
        receiver->SetCurrentParam(CAM_WATCHDOG_INTERVAL, "10");
        for (int row = 0; row < rows; ++row) {
            const size_t at = static_cast<size_t>(row);
            receiver->StoreRow(CA_PROGRAM_NUMBER, row, std::to_string(at < programs.size() ? programs[at] : 0));
            receiver->StoreRow(CA_PROGRAM_STATUS, row, std::to_string(at < states.size() ? states[at] : 0));
        }
        dialog = std::make_unique<CCamConfigDlg>();
        QObject::connect(dialog.get(), &QDialog::finished, [this](int result) { results.push_back(result); });
        dialog->SetDevice(receiver.get());
    }
    QListWidget* List() { return dialog->findChild<QListWidget*>(ui::IdName(CCamConfigDlg::kProgramList)); }
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        for (int i = 0; i < List()->count(); ++i) items.push_back(List()->item(i)->text().toStdString());
        return items;
    }
    std::vector<int> Images()
    {
        std::vector<int> images;
        for (int i = 0; i < List()->count(); ++i)
            images.push_back(List()->item(i)->data(CCamConfigDlg::kImageRole).toInt());
        return images;
    }
    std::string Row(int row) { return receiver->GetTableValue(CA_PROGRAM_NUMBER, row, true)->Text(); }
    void Add(const std::string& entry)
    {
        Type(dialog.get(), CCamConfigDlg::kProgramEdit, entry);
        Click(dialog.get(), CCamConfigDlg::kAddButton);
    }
    void Select(std::initializer_list<int> items)
    {
        List()->clearSelection();
        for (int i : items) List()->item(i)->setSelected(true);
    }
    void PressEnterIn(QWidget* widget)
    {
        widget->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }

    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    std::unique_ptr<CamReceiver> receiver;
    std::unique_ptr<CCamConfigDlg> dialog;
    std::vector<int> results;
};

// Decimal, or hexadecimal with an optional "0x"; "x" only in that prefix; 1 to 65535.
TEST_F(CamDialog, ProgramEntries)
{
    const std::pair<const char*, const char*> cases[] = {
        {"100", "100 (0x64)"}, {"0x64", "100 (0x64)"}, {"1A", "26 (0x1a)"},     {"0x1A", "26 (0x1a)"},
        {"65535", "65535 (0xffff)"}, {"12g", nullptr}, {"", nullptr},       {"0", nullptr},
        {"70000", nullptr},          {"1x2", nullptr}, {"0x", nullptr},     {"FFFFFFFFFFFF", nullptr},
    };
    for (const auto& [entry, item] : cases) {
        SCOPED_TRACE(entry);
        Open({});
        ScriptedPrompter prompter;
        if (!item) prompter.Expect("Bad Value", "Invalid Program Number", ui::Icon::Error);
        Add(entry);
        EXPECT_EQ(Items(), item ? std::vector<std::string>{item} : std::vector<std::string>{});
        EXPECT_EQ(TextOf(dialog.get(), CCamConfigDlg::kProgramEdit), "") << "the entry is emptied";
    }
}

// The list shows the pending rows in row order with the states of the last report; an added
// program fills the lowest free row and shows as added until the dialog opens again.
TEST_F(CamDialog, ListMirrorsTheRowsAndAddFillsTheLowestFreeRow)
{
    Open({5, 0, 7, 11}, {2, 0, 0, 9});
    EXPECT_EQ(Items(), (std::vector<std::string>{"5 (0x5)", "7 (0x7)", "11 (0xb)"}));
    // Searching; not found for a state of 0; no image for a state beyond the legend.
    EXPECT_EQ(Images(), (std::vector<int>{2, 1, -1}));
    Add("9");
    EXPECT_EQ(Items(), (std::vector<std::string>{"5 (0x5)", "9 (0x9)", "7 (0x7)", "11 (0xb)"}));
    EXPECT_EQ(Images(), (std::vector<int>{2, 0, 1, -1}));
    EXPECT_EQ(Row(1), "9");
    EXPECT_TRUE(receiver->IsDirty(CA_PROGRAM_NUMBER));

    dialog->SetDevice(receiver.get());
    EXPECT_EQ(Images(), (std::vector<int>{2, 1, 1, -1})) << "reopened, the added program shows its state";
}

TEST_F(CamDialog, FullComesBeforeExistsAndDeletingFreesTheRow)
{
    Open({40000, 8}, {}, 2);
    {
        ScriptedPrompter prompter;
        prompter.Expect("List Full", "Unable to add Program -- List Full", ui::Icon::Error);
        Add("40000");
    }
    Select({1});
    Click(dialog.get(), CCamConfigDlg::kDeleteButton);
    EXPECT_EQ(Row(1), "0");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Program Exists", "Program is already there!", ui::Icon::Error);
        Add("40000");
    }
    Add("0x29");
    EXPECT_EQ(Row(1), "41");
    // Both selected: the menu's Delete clears both rows.
    Select({0, 1});
    CommandAction(dialog.get(), CCamConfigDlg::kMenuDelete)->trigger();
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(Row(0), "0");
    EXPECT_EQ(Row(1), "0");

    ScriptedPrompter prompter;
    prompter.Expect("ERROR", "No programs are selected!", ui::Icon::None);
    Click(dialog.get(), CCamConfigDlg::kDeleteButton);
}

TEST_F(CamDialog, DeleteAllFreesEveryRow)
{
    Open({3, 0, 4}, {}, 4);
    Click(dialog.get(), CCamConfigDlg::kDeleteAllButton);
    EXPECT_TRUE(Items().empty());
    for (int row = 0; row < 4; ++row) EXPECT_EQ(Row(row), "0") << row;
}

TEST_F(CamDialog, ApplySendsEverythingAndEndsOnlyWhenTheReceiverTookIt)
{
    Open({5});
    Add("6");
    receiver->applyAnswer = false;
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Unable to upload new CA Program list to receiver!\n", ui::Icon::Error);
        Click(dialog.get(), CCamConfigDlg::kApplyButton);
    }
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(Items().size(), 2u);
    EXPECT_EQ(Row(1), "6");

    receiver->applyAnswer = true;
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        Click(dialog.get(), CCamConfigDlg::kApplyButton);
    }
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(log->Count("apply"), 2);
}

TEST_F(CamDialog, ExitAfterAnAddAsksAndYesDiscardsOnce)
{
    Open({5});
    Add("6");
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kExitQuestion, false);
        Click(dialog.get(), CCamConfigDlg::kExitButton);
    }
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(receiver->discards, 0);
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kExitQuestion, true);
        Click(dialog.get(), CCamConfigDlg::kExitButton);
    }
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
    EXPECT_EQ(receiver->discards, 1);
    EXPECT_EQ(Row(1), "0");

    // Without edits Exit asks nothing.
    dialog->SetDevice(receiver.get());
    Click(dialog.get(), CCamConfigDlg::kExitButton);
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(receiver->discards, 1);
}

// The watchdog goes out on its own; a timeout the message cannot carry is refused, and one that
// the receiver did not take stays out of the next apply.
TEST_F(CamDialog, WatchdogEntries)
{
    struct Case {
        const char* entry;
        bool answer;
        const char* caption;  // nullptr: sent and confirmed
        const char* message;
    };
    const Case cases[] = {
        {"30", true, nullptr, nullptr},
        {"", true, nullptr, nullptr},
        {"3 0", true, "ERROR", "The timeout must be a number!"},
        {"-1", true, "ERROR", "The timeout must be a number!"},
        {"70000", true, "ERROR", "The timeout must be 0-65535!"},
        {"45", false, "Error", "CAM watchdog timer set failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Open({});
        EXPECT_EQ(TextOf(dialog.get(), CCamConfigDlg::kWatchdogEdit), "10");
        log->events.clear();
        receiver->applyAnswer = c.answer;
        const bool valid = !c.caption || std::string(c.caption) == "Error";
        ScriptedPrompter prompter;
        if (c.caption)
            prompter.Expect(c.caption, c.message, valid ? ui::Icon::Error : ui::Icon::None);
        else
            prompter.Expect("CAM Watchdog Timer", "CAM watchdog timer sent successfuly", ui::Icon::None);
        Type(dialog.get(), CCamConfigDlg::kWatchdogEdit, c.entry);
        Click(dialog.get(), CCamConfigDlg::kWatchdogApplyButton);
        EXPECT_EQ(log->Count("apply"), valid ? 1 : 0);
        if (valid) {
            EXPECT_EQ(receiver->applied.at(CAM_WATCHDOG_INTERVAL), c.entry);
        }
        EXPECT_FALSE(receiver->IsDirty(CAM_WATCHDOG_INTERVAL));
        EXPECT_TRUE(results.empty());
    }
}

// Enter in the program entry adds it, on "Apply" applies (and so ends the dialog), and elsewhere
// does nothing: the dialog never ends with the added rows left staged.
TEST_F(CamDialog, EnterRules)
{
    Open({});
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    Type(dialog.get(), CCamConfigDlg::kProgramEdit, "77");
    PressEnterIn(dialog->findChild<QLineEdit*>(ui::IdName(CCamConfigDlg::kProgramEdit)));
    EXPECT_EQ(Items(), std::vector<std::string>{"77 (0x4d)"});
    PressEnterIn(List());
    PressEnterIn(dialog->findChild<QLineEdit*>(ui::IdName(CCamConfigDlg::kWatchdogEdit)));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(log->Count("apply"), 0);

    ScriptedPrompter prompter;
    prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    PressEnterIn(dialog->findChild<QPushButton*>(ui::IdName(CCamConfigDlg::kApplyButton)));
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(log->Count("apply"), 1);
}

}  // namespace
}  // namespace testsupport
