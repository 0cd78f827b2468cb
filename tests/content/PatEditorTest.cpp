// The PAT editor on a scripted receiver: the lists against the pending rows, the "Add" entries and
// their checks, the in-place add and edit, deleting, Apply (the lists define the PAT), Exit and
// the Enter chain.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "content/PATCfgDialog2.h"
#include "platform/ui/Busy.h"
#include "tests/content/EditorRig.h"
#include "tests/support/ui/OperatorInput.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

const std::string kExitQuestion = "You have made changes without committing them.  Exit anyway?";
using Lines = std::vector<std::string>;

// Answers from the script (the prompter installed before it), but first takes the activation from
// the dialog as a real message box does, with a window of its own; the dialog gets it back once the
// box has gone. An editor open in the dialog loses the focus while the box stands, which ends its
// edit.
class BoxTakingTheFocus : public ui::Prompter {
public:
    BoxTakingTheFocus() : script_(ui::CurrentPrompter()), scope_(*this) {}
    ui::Answer Ask(QWidget* parent, const ui::Message& message) override
    {
        QWidget box;
        box.setWindowTitle(QString::fromStdString(message.caption));
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        const ui::Answer answer = script_.Ask(parent, message);
        box.hide();
        if (parent) {
            parent->window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(parent->window()));
        }
        return answer;
    }

private:
    ui::Prompter& script_;
    ui::ScopedPrompter scope_;
};

class PatEditor : public ::testing::Test {
protected:
    // Opens the editor on a mini PAT of `rows` rows holding (program, PMT PID) pairs; program 0 is
    // a free row.
    void Open(const std::vector<std::pair<int, int>>& entries, int rows = 4)
    {
        receiver = MakePatReceiver(log, rows);
        for (size_t row = 0; row < entries.size(); ++row) {
            receiver->StoreRow(PROGRAM_NUMBER, static_cast<int>(row), std::to_string(entries[row].first));
            receiver->StoreRow(PMT_PID, static_cast<int>(row), std::to_string(entries[row].second));
        }
        dialog = std::make_unique<CPATCfgDialog2>();
        QObject::connect(dialog.get(), &QDialog::finished, [this](int result) { results.push_back(result); });
        dialog->SetDevice(receiver.get());
    }
    QListWidget* List(int id) { return dialog->findChild<QListWidget*>(ui::IdName(id)); }
    Lines Items(int id)
    {
        Lines items;
        for (int i = 0; i < List(id)->count(); ++i) items.push_back(List(id)->item(i)->text().toStdString());
        return items;
    }
    Lines Programs() { return Items(CPATCfgDialog2::kProgramList); }
    Lines Pmts() { return Items(CPATCfgDialog2::kPmtList); }
    // The pending rows as "program/pmt".
    Lines Rows()
    {
        Lines rows;
        for (int row = 0; row < 4; ++row)
            rows.push_back(Pending(*receiver, PROGRAM_NUMBER, row) + "/" + Pending(*receiver, PMT_PID, row));
        return rows;
    }
    void Add(const std::string& program, const std::string& pmt)
    {
        Type(dialog.get(), CPATCfgDialog2::kProgramEdit, program);
        Type(dialog.get(), CPATCfgDialog2::kPmtEdit, pmt);
        Click(dialog.get(), CPATCfgDialog2::kAddButton);
    }
    QPushButton* Button(int id)
    {
        auto* button = dialog->findChild<QPushButton*>(ui::IdName(id));
        EXPECT_NE(button, nullptr) << "no button " << id;
        return button;
    }
    // Opens the program list's editor on the row in place and types the keys into it.
    void EditInPlace(int row, const std::string& keys)
    {
        QListWidget* programs = List(CPATCfgDialog2::kProgramList);
        programs->setFocus();
        programs->setCurrentRow(row);
        programs->editItem(programs->item(row));
        TypeIntoEditor(programs, keys);
    }
    // Types the keys, queued, into the list's editor once it has the focus.
    void TypeIntoEditor(QListWidget* list, const std::string& keys)
    {
        // The editor of an earlier edit may still wait for its deletion: the new one takes the focus.
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && list->isAncestorOf(editor);
        })) << "no editor in place";
        QueueKeys(dialog.get(), keys);
        DeliverQueued();
        ASSERT_EQ(editor->text().toStdString(), keys);
    }
    void ShowAndEditInPlace(int row, const std::string& keys)
    {
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        EditInPlace(row, keys);
    }
    void PressEnterIn(QWidget* widget)
    {
        widget->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }

    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    std::unique_ptr<ScriptedReceiver> receiver;
    std::unique_ptr<CPATCfgDialog2> dialog;
    std::vector<int> results;
};

// Free rows leave no gap in the lists, and Apply writes the entries packed from row 0.
TEST_F(PatEditor, UsedRowsShowPackedAndApplyPacked)
{
    Open({{0, 0}, {100, 0x100}, {0, 0}, {300, 0x300}});
    EXPECT_EQ(Programs(), (Lines{"100 (0x64)", "300 (0x12c)"}));
    EXPECT_EQ(Pmts(), (Lines{"256 (0x100)", "768 (0x300)"}));

    ScriptedPrompter prompter;
    prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    Click(dialog.get(), CPATCfgDialog2::kApplyButton);
    EXPECT_EQ(log->Count("apply"), 1);
    EXPECT_EQ(Rows(), (Lines{"100/256", "300/768", "0/8191", "0/8191"}));
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
}

// "0x" anywhere makes an entry hexadecimal; the checks come in their order, each ending the add
// with the fields emptied.
TEST_F(PatEditor, AddButtonEntries)
{
    struct Case {
        const char* program;
        const char* pmt;
        const char* caption;  // nullptr: added
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"10x5", "0x20", nullptr, nullptr, "16 (0x10)"},
        {"40000", "0x100", nullptr, nullptr, "40000 (0x9c40)"},
        {"12a", "32", "Bad Value", "Invalid Program Number", nullptr},
        {"", "32", "Bad Value", "Invalid Program Number", nullptr},
        {"0", "32", "Bad Value", "Invalid Program Number", nullptr},
        {"65536", "32", "Bad Value", "Invalid Program Number", nullptr},
        {"7", "8191", "Bad Value", "Invalid PMT PID", nullptr},
        {"7", "", "Bad Value", "Invalid PMT PID", nullptr},
        {"12a", "8191", "Bad Value", "Invalid Program Number", nullptr},
        {"40000", "0x200", "Program Exists!", "Program is already there!", nullptr},
    };
    Open({});
    Lines expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " / " + c.pmt);
        ScriptedPrompter prompter;
        if (c.caption) prompter.Expect(c.caption, c.text, ui::Icon::Error);
        Add(c.program, c.pmt);
        if (!c.caption) expected.push_back(c.shown);
        EXPECT_EQ(Programs(), expected);
        EXPECT_EQ(TextOf(dialog.get(), CPATCfgDialog2::kProgramEdit), "");
        EXPECT_EQ(TextOf(dialog.get(), CPATCfgDialog2::kPmtEdit), "");
    }
    EXPECT_EQ(Pmts(), (Lines{"32 (0x20)", "256 (0x100)"}));
    // Staged with its PMT PID, so nothing is lost when the lists are refilled.
    EXPECT_EQ(Rows(), (Lines{"16/32", "40000/256", "/", "/"}));
    EXPECT_TRUE(dialog->Changed());
}

TEST_F(PatEditor, AddIntoAFullListIsRefused)
{
    Open({{1, 10}, {2, 20}}, 2);
    ScriptedPrompter prompter;
    prompter.Expect("List Full", "Unable to add Program -- List Full", ui::Icon::Error);
    Add("3", "30");
    prompter.Expect("Error", "The table is full!", ui::Icon::Error);
    dialog->OnMenuAdd();
    EXPECT_EQ(Programs().size(), 2u);
}

// The in-place add: the program item first, then its PMT item; a refused or cancelled PMT PID
// takes the half-added entry away again, so a later Edit changes the one row it shows.
TEST_F(PatEditor, InPlaceAddAndEdit)
{
    Open({{0, 0}, {100, 0x100}});
    dialog->OnMenuAdd();
    ASSERT_TRUE(dialog->Adding());
    EXPECT_EQ(Programs(), (Lines{"", "100 (0x64)"}));
    dialog->OnEndProgramEdit(0, "0x2A");
    EXPECT_EQ(Programs(), (Lines{"42 (0x2a)", "100 (0x64)"}));
    EXPECT_EQ(Pmts(), (Lines{"", "256 (0x100)"}));
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Invalid PMT PID", ui::Icon::Error);
        dialog->OnEndPmtEdit(0, "8191");
    }
    EXPECT_FALSE(dialog->Adding());
    EXPECT_EQ(Programs(), (Lines{"100 (0x64)"}));
    EXPECT_EQ(Pmts(), (Lines{"256 (0x100)"}));
    EXPECT_EQ(Pending(*receiver, PROGRAM_NUMBER, 0), "0");

    // Edit of the remaining entry changes its own row, and adds none.
    dialog->OnEndProgramEdit(0, "101");
    EXPECT_EQ(Rows(), (Lines{"0/0", "101/256", "/", "/"}));
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Invalid PMT PID", ui::Icon::Error);
        dialog->OnEndPmtEdit(0, std::nullopt);  // cancelled
    }
    EXPECT_EQ(Programs(), (Lines{"101 (0x65)"}));

    // A complete add, with a duplicate refused on the way; the new entry takes the free row 0.
    dialog->OnMenuAdd();
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Duplicate Program Number", ui::Icon::Error);
        dialog->OnEndProgramEdit(0, "101");
    }
    EXPECT_FALSE(dialog->Adding());
    EXPECT_EQ(Programs(), (Lines{"101 (0x65)"}));
    dialog->OnMenuAdd();
    dialog->OnEndProgramEdit(0, "7");
    dialog->OnEndPmtEdit(0, "70");
    EXPECT_FALSE(dialog->Adding());
    EXPECT_EQ(Programs(), (Lines{"7 (0x7)", "101 (0x65)"}));
    EXPECT_EQ(Pmts(), (Lines{"70 (0x46)", "256 (0x100)"}));
    EXPECT_EQ(Rows(), (Lines{"7/70", "101/256", "/", "/"}));
    // Editing a number to its own value is no duplicate.
    dialog->OnEndProgramEdit(0, "7");
    EXPECT_EQ(Programs(), (Lines{"7 (0x7)", "101 (0x65)"}));
}

// The lists' editors as the operator uses them: the item menu's "Add", typing, Enter.
TEST_F(PatEditor, InPlaceAddThroughTheEditors)
{
    Open({{100, 0x100}});
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    QListWidget* programs = List(CPATCfgDialog2::kProgramList);
    dialog->OnProgramListRightClick(QPoint(5, 5));
    EXPECT_TRUE(dialog->EmptyMenu()->isVisible());
    dialog->EmptyMenu()->close();
    dialog->OnMenuAdd();
    auto typeIntoEditor = [](QListWidget* list, const QString& text) {
        auto* editor = list->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(WaitFor([editor] { return editor->isVisible(); }));
        EXPECT_EQ(editor->text(), "");
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    typeIntoEditor(programs, "55");
    ASSERT_TRUE(WaitFor([this] { return Pmts().size() == 2; }));
    typeIntoEditor(List(CPATCfgDialog2::kPmtList), "0x37");
    ASSERT_TRUE(WaitFor([this] { return !dialog->Adding(); }));
    EXPECT_EQ(Programs(), (Lines{"100 (0x64)", "55 (0x37)"}));
    EXPECT_EQ(Pmts(), (Lines{"256 (0x100)", "55 (0x37)"}));

    // The item menu on a selected item, and its "Delete".
    programs->item(0)->setSelected(true);
    dialog->OnPmtListRightClick(QPoint(5, 5));
    EXPECT_EQ(dialog->MenuItem(), -1) << "nothing selected in the PMT list";
    dialog->EmptyMenu()->close();
    dialog->OnProgramListRightClick(QPoint(5, 5));
    EXPECT_TRUE(dialog->ItemMenu()->isVisible());
    EXPECT_EQ(dialog->MenuItem(), 0);
    dialog->ItemMenu()->close();
    dialog->OnMenuDelete();
    EXPECT_EQ(dialog->MenuItem(), -1);
    EXPECT_EQ(Programs(), (Lines{"55 (0x37)"}));
    dialog->hide();
}

// A program number typed in place and left by the press on Apply, its press and release handled
// in one pass: the edit's report runs first, so the number goes out with that Apply.
TEST_F(PatEditor, AnEditEndedByThePressOnApplyGoesOutWithIt)
{
    Open({{100, 0x100}});
    ShowAndEditInPlace(0, "77");
    std::string sent;
    receiver->duringApply = [this, &sent] { sent = Pending(*receiver, PROGRAM_NUMBER, 0); };
    QListWidget* programs = List(CPATCfgDialog2::kProgramList);
    bool listChangedDuringTheExchange = false;
    QObject::connect(programs->model(), &QAbstractItemModel::dataChanged, dialog.get(),
                     [&listChangedDuringTheExchange] { listChangedDuringTheExchange |= ui::Busy(); });
    ScriptedPrompter prompter;
    prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    ClickInOneTurn(Button(CPATCfgDialog2::kApplyButton));
    prompter.VerifyDone();
    EXPECT_EQ(log->Count("apply"), 1);
    EXPECT_EQ(sent, "77") << "the program typed in place did not go out with the Apply";
    EXPECT_FALSE(listChangedDuringTheExchange) << "the edit was taken while the Apply's exchange ran";
}

// The same in one pass with a number that is refused, and then with Exit: the refusal stops the
// Apply before anything is sent; an edit taken makes Exit ask, and Yes leaves nothing staged.
TEST_F(PatEditor, AnEditEndedByThePressOnApplyOrExitIsTakenOrRefusedFirst)
{
    Open({{100, 0x100}});
    const Lines opened = Rows();
    ShowAndEditInPlace(0, "zz");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Invalid Program Number", ui::Icon::Error);
        ClickInOneTurn(Button(CPATCfgDialog2::kApplyButton));
        prompter.VerifyDone();
    }
    EXPECT_EQ(log->Count("apply"), 0) << "the apply went out with a refused edit";
    EXPECT_TRUE(results.empty());

    EditInPlace(0, "77");
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kExitQuestion, true);
        ClickInOneTurn(Button(CPATCfgDialog2::kExitButton));
        prompter.VerifyDone();
    }
    DeliverQueued();
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
    EXPECT_EQ(Rows(), opened) << "the edit stayed staged after Exit";
    EXPECT_EQ(log->Count("apply"), 0);
}

// An entry added in place, its PMT PID typed and left by the press on Apply (press and release in
// one pass): Apply checks the lists with that PMT PID in them, and the entry goes out.
TEST_F(PatEditor, AnEntryAddedInPlaceAndEndedByThePressOnApplyGoesOut)
{
    Open({{100, 0x100}});
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->OnMenuAdd();
    ASSERT_NO_FATAL_FAILURE(TypeIntoEditor(List(CPATCfgDialog2::kProgramList), "55"));
    QueueKey(dialog.get(), Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(TypeIntoEditor(List(CPATCfgDialog2::kPmtList), "70"));
    ScriptedPrompter prompter;
    prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    ClickInOneTurn(Button(CPATCfgDialog2::kApplyButton));
    prompter.VerifyDone();
    EXPECT_EQ(log->Count("apply"), 1);
    EXPECT_EQ(Rows(), (Lines{"100/256", "55/70", "0/8191", "0/8191"}));
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
}

// Every way out with a program number still typed into the list's editor: the edit ends as the
// press on Exit ends it and its report runs before the question, so a number taken makes the
// editor ask (No keeps it open with the number staged, Yes discards) and a number refused says
// why and keeps it. Escape inside the editor is the editor's: it cancels the edit, which the
// editor refuses as no number.
TEST_F(PatEditor, EveryWayOutEndsTheOpenEditAndAsksAsExitDoes)
{
    struct Case {
        WayOut way;
        const char* typed;
        std::optional<bool> yes;  // the answer to the question; none: no question
        bool refused;
        bool ends;
    };
    const Case cases[] = {
        {WayOut::Button, "77", false, false, false},         {WayOut::Button, "77", true, false, true},
        {WayOut::CloseBox, "77", false, false, false},       {WayOut::CloseBox, "77", true, false, true},
        {WayOut::CloseBox, "zz", std::nullopt, true, false}, {WayOut::Escape, "77", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.way)) + ", " + c.typed);
        Open({{100, 0x100}});
        const Lines opened = Rows();
        ASSERT_NO_FATAL_FAILURE(ShowAndEditInPlace(0, c.typed));
        ASSERT_FALSE(dialog->Changed()) << "the edit was taken before the way out";
        {
            ScriptedPrompter prompter;
            if (c.refused) prompter.Expect("Error", "Invalid Program Number", ui::Icon::Error);
            if (c.yes) prompter.ExpectQuestion("WARNING", kExitQuestion, *c.yes);
            LeaveBy(*dialog, c.way);
            prompter.VerifyDone();
        }
        const bool staged = c.yes == false;
        EXPECT_EQ(results, c.ends ? std::vector<int>{QDialog::Rejected} : std::vector<int>{});
        EXPECT_EQ(dialog->isVisible(), !c.ends);
        if (!c.ends) {
            EXPECT_EQ(Programs(), (Lines{staged ? "77 (0x4d)" : "100 (0x64)"}));
        }
        EXPECT_EQ(Rows()[0], staged ? "77/256" : opened[0]);
        EXPECT_EQ(log->Count("apply"), 0);
        results.clear();
    }
}

// A way out that ends the program number's edit of an in-place add: the question stands with no
// editor open, and No goes on with the add's PMT PID (Yes leaves nothing staged). Were the PMT PID's
// editor open, the question's box would end that edit empty and refuse it beneath the question.
TEST_F(PatEditor, AWayOutDuringAnInPlaceAddAsksBeforeItsPmtPid)
{
    struct Case {
        WayOut way;
        bool yes;
    };
    for (const Case& c : {Case{WayOut::Button, false}, Case{WayOut::CloseBox, false}, Case{WayOut::CloseBox, true}}) {
        SCOPED_TRACE(std::string(NameOf(c.way)) + (c.yes ? ", Yes" : ", No"));
        Open({});
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        dialog->OnMenuAdd();
        ASSERT_NO_FATAL_FAILURE(TypeIntoEditor(List(CPATCfgDialog2::kProgramList), "55"));
        {
            ScriptedPrompter prompter;
            prompter.ExpectQuestion("WARNING", kExitQuestion, c.yes);
            BoxTakingTheFocus box;
            LeaveBy(*dialog, c.way);
            prompter.VerifyDone();
        }
        if (c.yes) {
            EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
            EXPECT_EQ(Rows(), (Lines{"/", "/", "/", "/"}));
        } else {
            EXPECT_TRUE(results.empty());
            EXPECT_TRUE(dialog->Adding());
            ASSERT_NO_FATAL_FAILURE(TypeIntoEditor(List(CPATCfgDialog2::kPmtList), "70"));
            QueueKey(dialog.get(), Qt::Key_Return);
            DeliverQueued();
            EXPECT_FALSE(dialog->Adding());
            EXPECT_EQ(Programs(), (Lines{"55 (0x37)"}));
            EXPECT_EQ(Pmts(), (Lines{"70 (0x46)"}));
            EXPECT_EQ(Rows()[0], "55/70");
        }
        EXPECT_EQ(log->Count("apply"), 0);
        results.clear();
    }
}

// An entry without a PMT PID makes the PAT unusable: nothing is sent.
TEST_F(PatEditor, ApplyRefusesAnEntryWithoutPmt)
{
    Open({{100, 0x100}, {200, 0x200}});
    List(CPATCfgDialog2::kPmtList)->item(1)->setText("");
    ScriptedPrompter prompter;
    prompter.Expect("Invalid PAT", "There is a problem with this PAT!", ui::Icon::Error);
    Click(dialog.get(), CPATCfgDialog2::kApplyButton);
    EXPECT_EQ(log->Count("apply"), 0);
    EXPECT_TRUE(results.empty());
}

TEST_F(PatEditor, DeleteAndDeleteAll)
{
    Open({{100, 0x100}, {200, 0x200}, {300, 0x300}});
    {
        ScriptedPrompter prompter;
        prompter.Expect("ERROR", "No programs are selected!");
        Click(dialog.get(), CPATCfgDialog2::kDeleteButton);
    }
    // The PMT list's selection counts when the program list has none.
    List(CPATCfgDialog2::kPmtList)->item(0)->setSelected(true);
    List(CPATCfgDialog2::kPmtList)->item(2)->setSelected(true);
    Click(dialog.get(), CPATCfgDialog2::kDeleteButton);
    EXPECT_EQ(Programs(), (Lines{"200 (0xc8)"}));
    EXPECT_EQ(Pmts(), (Lines{"512 (0x200)"}));
    EXPECT_EQ(Rows(), (Lines{"0/256", "200/512", "0/768", "/"}));

    Click(dialog.get(), CPATCfgDialog2::kDeleteAllButton);
    EXPECT_TRUE(Programs().empty());
    ScriptedPrompter prompter;
    prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    Click(dialog.get(), CPATCfgDialog2::kApplyButton);
    EXPECT_EQ(log->Count("apply"), 1);
    EXPECT_EQ(Rows(), (Lines{"0/8191", "0/8191", "0/8191", "0/8191"}));
}

TEST_F(PatEditor, FailedApplyKeepsTheDialog)
{
    Open({{100, 0x100}});
    receiver->applyAnswer = false;
    ScriptedPrompter prompter;
    prompter.Expect("Error", "Unable to upload new PAT table to receiver!\n", ui::Icon::Error);
    Click(dialog.get(), CPATCfgDialog2::kApplyButton);
    EXPECT_TRUE(results.empty());
}

// Exit after edits asks; No keeps the dialog, Yes discards what the add staged.
TEST_F(PatEditor, ExitAfterEdits)
{
    Open({});
    Add("5", "50");
    ScriptedPrompter prompter;
    prompter.ExpectQuestion("WARNING", kExitQuestion, false);
    Click(dialog.get(), CPATCfgDialog2::kExitButton);
    EXPECT_TRUE(results.empty());
    prompter.ExpectQuestion("WARNING", kExitQuestion, true);
    Click(dialog.get(), CPATCfgDialog2::kExitButton);
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
    EXPECT_EQ(Rows(), (Lines{"/", "/", "/", "/"}));
}

// Enter in "Prog #", then in "PMT PID", then on "Add" adds the entry without the mouse.
TEST_F(PatEditor, EnterChainAdds)
{
    Open({});
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    auto* program = dialog->findChild<QLineEdit*>(ui::IdName(CPATCfgDialog2::kProgramEdit));
    auto* pmt = dialog->findChild<QLineEdit*>(ui::IdName(CPATCfgDialog2::kPmtEdit));
    Type(dialog.get(), CPATCfgDialog2::kProgramEdit, "9");
    PressEnterIn(program);
    EXPECT_EQ(dialog->focusWidget(), pmt);
    Type(dialog.get(), CPATCfgDialog2::kPmtEdit, "90");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pmt, &press);
    auto* add = dialog->findChild<QPushButton*>(ui::IdName(CPATCfgDialog2::kAddButton));
    EXPECT_EQ(dialog->focusWidget(), add);
    QApplication::sendEvent(add, &press);
    EXPECT_EQ(Programs(), (Lines{"9 (0x9)"}));
    EXPECT_EQ(dialog->focusWidget(), program);
    EXPECT_TRUE(results.empty());
    dialog->hide();
}

}  // namespace
}  // namespace testsupport
