// The content sheet and the protocol its pages share, on test pages: the sheet's buttons, Enter,
// activation, navigation through the tree and the guide in two- and four-page sheets, the item
// menu, Show All and the refresh timer.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "content/VProgramGuide.h"
#include "content/VProgramTree.h"
#include "tests/content/ContentRig.h"
#include "tests/content/TestPage.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

using Events = std::vector<std::string>;
const char* const kLocked =
    "You will need to remove the 'Entire Transport Stream' program before you can enter specific programs.";

class ContentSheet : public ::testing::Test {
protected:
    // A sheet with the four pages, or with the MPE program and MPE PID pages only.
    void MakeSheet(bool fourPages, int firstPage = 0)
    {
        sheet = std::make_unique<ProgramConfigPages>(QStringLiteral("Content Configuration"), receiver.get(), nullptr,
                                                     firstPage);
        if (fourPages) pages.push_back(new TestPage(sheet.get(), VProgramType::VideoStream, true));
        pages.push_back(new TestPage(sheet.get(), VProgramType::DataStream, true));
        pages.push_back(new TestPage(sheet.get(), VProgramType::GenericMpe));
        if (fourPages) pages.push_back(new TestPage(sheet.get(), VProgramType::GenericPid));
        for (TestPage* page : pages) sheet->AddPage(page);
    }
    // Starts a run of the sheet as ui::Exec would (without its event loop).
    void Open() { sheet->show(); }
    TestPage& Page(int index) { return *pages[static_cast<size_t>(index)]; }
    TestPage& Active() { return *static_cast<TestPage*>(sheet->GetActivePage()); }
    void ClearEvents()
    {
        for (TestPage* page : pages) page->events.clear();
    }
    // One program row of each kind, in this order: video 1, MPE program 2, MPE PID 3, raw group.
    void StageOneOfEachKind()
    {
        AppliedRow(*receiver, 0, {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, "1"}}, {}});
        AppliedRow(*receiver, 2, {{{VPROGRAM_TYPE, "131"}, {VPROGRAM_NUMBER, "2"}}, {}});
        AppliedRow(*receiver, 3, {{{VPROGRAM_TYPE, "128"}, {VPROGRAM_NUMBER, "3"}}, {}});
        AppliedRow(*receiver, 5, {{{VPROGRAM_TYPE, "129"}}, {"17", "8191", "8191", "8191", "8191", "8191", "8191", "8191"}});
    }
    QTreeWidgetItem* GuideItem(int index) { return Active().GuideControl()->topLevelItem(index); }

    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    std::unique_ptr<ScriptedReceiver> receiver = MakeContentReceiver(log);
    std::unique_ptr<ProgramConfigPages> sheet;
    std::vector<TestPage*> pages;
    ScriptedPrompter prompter;
};

// --- the sheet's buttons ---------------------------------------------------------------------

struct CommandCase {
    const char* name;
    bool dirty;
    ProgramConfigPages::Command command;
    bool applies;
    bool yes;  // the answer to the discard question, when it comes
    // Expected:
    int applyCalls;
    const char* message;  // caption of the box after the apply, or of the question
    bool open;
    bool dirtyAfter;
    bool staged;  // the staged value is still pending
};

const CommandCase kCommandCases[] = {
    {"OkClean", false, ProgramConfigPages::Command::Ok, true, true, 0, nullptr, false, false, false},
    {"ApplyClean", false, ProgramConfigPages::Command::Apply, true, true, 0, nullptr, true, false, false},
    {"CancelClean", false, ProgramConfigPages::Command::Cancel, true, true, 0, nullptr, false, false, false},
    {"OkApplied", true, ProgramConfigPages::Command::Ok, true, true, 1, "Success", false, false, false},
    {"OkFailed", true, ProgramConfigPages::Command::Ok, false, true, 1, "Error", false, true, true},
    {"ApplyApplied", true, ProgramConfigPages::Command::Apply, true, true, 1, "Success", true, false, false},
    {"ApplyFailed", true, ProgramConfigPages::Command::Apply, false, true, 1, "Error", true, true, true},
    {"CancelDiscarded", true, ProgramConfigPages::Command::Cancel, true, true, 0, "WARNING", false, false, false},
    {"CancelKept", true, ProgramConfigPages::Command::Cancel, true, false, 0, "WARNING", true, true, true},
    {"Help", true, ProgramConfigPages::Command::Help, true, true, 0, nullptr, true, true, true},
};

class SheetCommands : public ContentSheet, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SheetCommands, ApplyCloseOrAsk)
{
    const CommandCase& c = GetParam();
    MakeSheet(true);
    Open();
    receiver->applyAnswer = c.applies;
    receiver->SetCurrentParam(STREAM_DESTINATION_PORT, "9000");
    if (c.dirty) {
        receiver->SetParam(STREAM_DESTINATION_PORT, "1234");
        Page(0).Stage();
    }
    *sheet->GetGuideLoadedFlag() = true;
    const std::string message = c.message ? c.message : "";
    if (message == "Success") prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    if (message == "Error")
        prompter.Expect("Error",
                        "Unable to apply new program settings!\nPlease make sure the device is accessible over the "
                        "network, and that you are using the correct password ",
                        ui::Icon::Error);
    if (message == "WARNING")
        prompter.ExpectQuestion("WARNING", "You have made changes without committing them.  Exit anyway?", c.yes);

    sheet->OnCommand(c.command);

    EXPECT_EQ(log->Count("apply"), c.applyCalls);
    EXPECT_EQ(sheet->isVisible(), c.open);
    EXPECT_EQ(sheet->IsDirty(), c.dirtyAfter);
    EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("12321"))->isEnabled(), c.dirtyAfter);
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_PORT, true)->Text(), c.staged ? "1234" : c.applyCalls ? "1234" : "9000");
    const bool clearsGuide = c.command == ProgramConfigPages::Command::Ok || c.command == ProgramConfigPages::Command::Cancel;
    EXPECT_EQ(*sheet->GetGuideLoadedFlag(), !clearsGuide);
    if (!c.open) {
        EXPECT_EQ(sheet->result(), c.command == ProgramConfigPages::Command::Ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_FALSE(Page(0).Refresh().Running()) << "the closed sheet's page is deactivated";
    }
}

INSTANTIATE_TEST_SUITE_P(, SheetCommands, ::testing::ValuesIn(kCommandCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A failed OK closes the sheet with the changes staged; the next opening retries with OK.
TEST_F(ContentSheet, AFailedOkIsRetriedByTheNextOpening)
{
    MakeSheet(true);
    Open();
    receiver->SetParam(STREAM_DESTINATION_PORT, "1234");
    Page(0).Stage();
    receiver->applyAnswer = false;
    prompter.Expect("Error",
                    "Unable to apply new program settings!\nPlease make sure the device is accessible over the network, "
                    "and that you are using the correct password ");
    sheet->accept();
    EXPECT_FALSE(sheet->isVisible());
    receiver->applyAnswer = true;
    Open();
    EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("12321"))->isEnabled());
    prompter.Expect("Success", "New configuration successfully applied");
    sheet->accept();
    EXPECT_EQ(log->Count("apply"), 2);
    EXPECT_EQ(receiver->applied.at(STREAM_DESTINATION_PORT), "1234");
    EXPECT_EQ(receiver->GetParam(STREAM_DESTINATION_PORT, false)->Text(), "1234");
}

// Escape and the close box are Cancel.
TEST_F(ContentSheet, EscapeAsksBeforeDroppingChanges)
{
    MakeSheet(true);
    Open();
    Page(0).Stage();
    prompter.ExpectQuestion("WARNING", "You have made changes without committing them.  Exit anyway?", false);
    QTest::keyClick(Page(0).first, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    prompter.ExpectQuestion("WARNING", "You have made changes without committing them.  Exit anyway?", true);
    sheet->close();
    EXPECT_FALSE(sheet->isVisible());
}

// Enter in a page's field moves on or runs its step; on its other controls it does nothing; the
// sheet neither applies nor closes. Only Enter outside the page is OK.
TEST_F(ContentSheet, EnterStaysInThePage)
{
    MakeSheet(true);
    Open();
    TestPage& page = Page(0);
    page.Stage();
    page.first->setFocus();
    page.first->setText("12");
    QTest::keyClick(page.first, Qt::Key_Return);
    EXPECT_EQ(sheet->focusWidget(), page.second);
    QTest::keyClick(page.second, Qt::Key_Enter, Qt::KeypadModifier);
    page.add->setFocus();
    QTest::keyClick(page.add, Qt::Key_Return);
    for (QWidget* inert : std::initializer_list<QWidget*>{page.modify, page.TreeControl(), page.GuideControl(),
                                                         page.ShowAllControl()}) {
        inert->setFocus();
        QTest::keyClick(inert, Qt::Key_Return);
    }
    EXPECT_EQ(page.events, (Events{"enabled", "unselected", "add", "add"})) << "Enter on a button never clicks it";
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(log->Count("apply"), 0);

    auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("1"));
    ok->setFocus();
    prompter.Expect("Success", "New configuration successfully applied");
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(log->Count("apply"), 1);
}

// --- activation ------------------------------------------------------------------------------------

TEST_F(ContentSheet, ActivationHandsOverTheProgramAndTheGuideRow)
{
    StageOneOfEachKind();
    MakeSheet(true);
    sheet->SetSelectedProgram(1);
    sheet->SetSelectedGuideRow(7);
    Open();
    EXPECT_EQ(Page(0).events, (Events{"enabled", "load 1", "selected", "guide 7"}));
    EXPECT_EQ(Page(0).TreeControl()->currentItem(), Page(0).Tree().Entry(1));
    EXPECT_EQ(sheet->GetSelectedProgram(), -1);
    EXPECT_EQ(sheet->GetSelectedGuideRow(), -1);
    EXPECT_EQ(Page(0).ProgramListSize(), 16);
    EXPECT_EQ(Page(0).PidListSize(), 8);
    EXPECT_TRUE(Page(0).Refresh().Running());
    EXPECT_EQ(Page(0).Refresh().Period(), 5000);

    // A page that takes no guide rows leaves the row for the page that does.
    sheet->SetSelectedGuideRow(4);
    sheet->SetActivePage(2);
    EXPECT_FALSE(Page(0).Refresh().Running());
    EXPECT_TRUE(Page(2).Refresh().Running());
    EXPECT_EQ(Page(2).events, (Events{"enabled", "unselected"}));
    EXPECT_EQ(sheet->GetSelectedGuideRow(), 4);
}

TEST_F(ContentSheet, TheStagedWholeStreamLocksThePage)
{
    MakeSheet(true);
    receiver->SetParam(FORWARD_ALL_FLAG, "1");
    sheet->SetSelectedProgram(0);
    sheet->SetSelectedGuideRow(2);
    prompter.Expect("INFO", kLocked);
    Open();
    EXPECT_EQ(Page(0).events, (Events{"locked", "unselected", "guide 2"}));
    EXPECT_EQ(Page(0).SelectedProgram(), -1);
}

// The tree keeps its shape across pages while Show All is set, and the choice is the sheet's.
TEST_F(ContentSheet, TheTreeKeepsItsShapeAcrossPages)
{
    StageOneOfEachKind();
    MakeSheet(true);
    Open();
    QTreeWidgetItem* entry = nullptr;
    ASSERT_TRUE(ChildAt(Page(0).Tree().Root(), {3}, entry));
    entry->setExpanded(true);
    sheet->SetActivePage(3);
    ASSERT_TRUE(ChildAt(Page(3).Tree().Root(), {3}, entry));
    EXPECT_TRUE(entry->isExpanded());
    Page(3).OnShowAll(false);
    EXPECT_FALSE(sheet->GetShowAll());
    EXPECT_EQ(Dump(*Page(3).TreeControl()), (Events{"0 PROGRAMS", "1 RAW PID Group", "2 Destination: :0", "2 PIDs",
                                                    "3 RAW PID 17 (0x11)"}));
    sheet->SetActivePage(1);
    EXPECT_FALSE(Page(1).ShowAllControl()->isChecked());
    EXPECT_EQ(Dump(*Page(1).TreeControl()), (Events{"0 PROGRAMS", "1 MPE Program 2 (0x2)"}));
    EXPECT_EQ(Page(1).Row(0), 2);
}

// --- the tree and the guide lead to the page of the kind ------------------------------------------

struct ClickCase {
    const char* name;
    bool fourPages;
    int startPage;
    int entry;  // position in the tree (every kind shown); -1 the root
    // Expected:
    int activeAfter;
    Events clickedPage;  // events of the page clicked on
    Events pageAfter;    // events of the page active after, when it is another one
};

const ClickCase kClickCases[] = {
    {"VideoFromMpe", true, 1, 0, 0, {}, {"enabled", "load 0", "selected"}},
    {"OwnEntry", true, 1, 1, 1, {"load 1", "selected"}, {}},
    {"MpePid", true, 1, 2, 2, {}, {"enabled", "load 2", "selected"}},
    {"RawGroup", true, 0, 3, 3, {}, {"enabled", "load 3", "selected"}},
    {"Root", true, 0, -1, 0, {}, {}},
    {"TwoPagesMpePid", false, 0, 2, 1, {}, {"enabled", "load 2", "selected"}},
    {"TwoPagesOwnEntry", false, 0, 1, 0, {"load 1", "selected"}, {}},
    {"TwoPagesNoVideoPage", false, 0, 0, 0, {}, {}},
    {"TwoPagesNoRawPage", false, 1, 3, 1, {}, {}},
};

class TreeClicks : public ContentSheet, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(TreeClicks, LeadToThePageOfTheKind)
{
    const ClickCase& c = GetParam();
    StageOneOfEachKind();
    MakeSheet(c.fourPages, c.startPage);
    Open();
    ClearEvents();
    TestPage& clicked = Active();
    clicked.OnProgramTreeClick(c.entry < 0 ? clicked.Tree().Root() : clicked.Tree().Entry(c.entry));
    EXPECT_EQ(sheet->GetActiveIndex(), c.activeAfter);
    EXPECT_EQ(clicked.events, c.clickedPage);
    if (&Active() != &clicked) {
        EXPECT_EQ(Active().events, c.pageAfter);
        EXPECT_EQ(Active().SelectedProgram(), c.entry);
    }
    EXPECT_EQ(sheet->GetSelectedProgram(), -1);
}

INSTANTIATE_TEST_SUITE_P(, TreeClicks, ::testing::ValuesIn(kClickCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A click on a sub-item selects its program entry; the stream entry belongs to the raw PID page.
TEST_F(ContentSheet, SubItemsAndTheStreamEntry)
{
    AppliedRow(*receiver, 4, {{{VPROGRAM_TYPE, "129"}}, {"17", "8191", "8191", "8191", "8191", "8191", "8191", "8191"}});
    MakeSheet(true, 3);
    Open();
    ClearEvents();
    QTreeWidgetItem* pid = nullptr;
    ASSERT_TRUE(ChildAt(Page(3).Tree().Entry(0), {1, 0}, pid));  // "RAW PID 17"
    Page(3).OnProgramTreeClick(pid);
    EXPECT_EQ(Page(3).events, (Events{"load 0", "selected"}));

    receiver->SetParam(FORWARD_ALL_FLAG, "1");
    prompter.Expect("INFO", kLocked);
    sheet->SetActivePage(1);
    ClearEvents();
    prompter.Expect("INFO", kLocked);  // the test page keeps the lock of every page
    Page(1).OnProgramTreeClick(Page(1).Tree().Entry(0));  // "Entire Transport Stream Minus NULL PID"
    EXPECT_EQ(sheet->GetActiveIndex(), 3);
    EXPECT_EQ(Page(3).events, (Events{"locked", "unselected"}));
}

// Guide rows with number 0 are not listed; a click takes the right row whatever came before it.
TEST_F(ContentSheet, GuideClicksLeadToTheProgramPage)
{
    ReportGuideRow(*receiver, 0, "0", "", "");
    ReportGuideRow(*receiver, 1, "5", "Prov - News", "1");
    ReportGuideRow(*receiver, 2, "0", "", "");
    ReportGuideRow(*receiver, 3, "6", "Prov - Data (CA)", "12");
    MakeSheet(true, 2);
    Open();
    ASSERT_EQ(Active().GuideControl()->topLevelItemCount(), 2);
    ClearEvents();

    Active().OnGuideClick(GuideItem(1));  // guide row 3, a data service
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(Page(1).events, (Events{"enabled", "unselected", "guide 3"}));
    EXPECT_EQ(sheet->GetSelectedGuideRow(), -1);
    ClearEvents();

    Active().OnGuideClick(GuideItem(1));  // the page that takes it is active: at once
    EXPECT_EQ(Page(1).events, (Events{"guide 3"}));
    Active().OnGuideClick(GuideItem(0));  // guide row 1, a television service
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(Page(0).events, (Events{"enabled", "unselected", "guide 1"}));
    Active().OnGuideClick(nullptr);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
}

TEST_F(ContentSheet, GuideClicksInATwoPageSheet)
{
    ReportGuideRow(*receiver, 0, "5", "News", "1");
    MakeSheet(false, 1);
    Open();
    ClearEvents();
    Active().OnGuideClick(GuideItem(0));
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(Page(0).events, (Events{"enabled", "unselected", "guide 0"}));
}

// --- the item menu ------------------------------------------------------------------------------

TEST_F(ContentSheet, ItemMenuOnProgramEntriesOnly)
{
    StageOneOfEachKind();
    MakeSheet(true, 2);
    Open();
    TestPage& page = Active();
    page.OnProgramTreeRightClick(page.Tree().Root(), QPoint(10, 10));
    EXPECT_FALSE(page.ItemMenu()->isVisible());
    EXPECT_EQ(page.MenuProgram(), -1);
    QTreeWidgetItem* destination = nullptr;
    ASSERT_TRUE(ChildAt(page.Tree().Entry(3), {0}, destination));
    page.OnProgramTreeRightClick(destination, QPoint(10, 10));
    EXPECT_TRUE(page.ItemMenu()->isVisible());
    page.ItemMenu()->hide();
    EXPECT_EQ(page.MenuProgram(), 3);

    ClearEvents();
    page.ItemMenu()->findChild<QAction*>(QStringLiteral("32809"))->trigger();
    EXPECT_EQ(page.events, (Events{"delete 3"}));

    page.OnProgramTreeRightClick(page.Tree().Entry(2), QPoint(10, 10));
    page.ItemMenu()->hide();
    prompter.Expect("INFO", "No additional info.");
    page.ItemMenu()->findChild<QAction*>(QStringLiteral("32836"))->trigger();
    page.OnProgramTreeRightClick(page.Tree().Entry(1), QPoint(10, 10));
    page.ItemMenu()->hide();
    prompter.Expect("INFO", "Program tables are missing!");
    receiver->SetCurrentTableValue(PMT_PID, 2, "8191");
    page.OnShowProgramInfo();
    EXPECT_EQ(log->Count("refresh"), 1);

    // The entire transport stream is the only entry then, and no row of the table: its menu tells
    // nothing about the program in the table's first row.
    receiver->SetParam(FORWARD_ALL_FLAG, "1");
    page.OnShowAll(true);
    page.OnProgramTreeRightClick(page.Tree().Entry(0), QPoint(10, 10));
    EXPECT_TRUE(page.ItemMenu()->isVisible());
    page.ItemMenu()->hide();
    prompter.Expect("INFO", "No additional info.");
    page.ItemMenu()->findChild<QAction*>(QStringLiteral("32836"))->trigger();
    EXPECT_EQ(log->Count("refresh"), 1);
}

// --- the refresh timer and the guide button ------------------------------------------------------

TEST_F(ContentSheet, RefreshTicksAndRefreshGuide)
{
    MakeSheet(false);
    Open();
    EXPECT_EQ(log->Count("guide"), 1);
    Active().OnTimer();
    ASSERT_TRUE(WaitFor([this] { return !Active().Refresh().Refreshing(); }));
    EXPECT_EQ(log->Count("refresh"), 1);
    {
        ProgramInfoRefresh::Hold messageOpen(Active().Refresh());
        Active().OnTimer();
        EXPECT_FALSE(Active().Refresh().Refreshing());
    }
    EXPECT_EQ(log->Count("refresh"), 1);

    receiver->guideAnswer = false;
    prompter.Expect("INFO", "Program Guide Not Available!");
    Active().OnRefreshGuide();
    EXPECT_EQ(log->Count("guide"), 2);
    sheet->SetActivePage(1);
    EXPECT_EQ(log->Count("guide"), 3) << "a failed fetch is tried again";
}

// --- the sheet's size -----------------------------------------------------------------------------

// The sheet opens at least at its layout's minimum size, and even made as small as it goes the
// guide shows its columns whole: the widest numbers and service types, beside a scroll bar.
TEST_F(ContentSheet, OpensAtItsMinimumWithTheGuideWhole)
{
    // The service types as a receiver names them.
    const char* const types[] = {"Digital Television", "Data Broadcast", "Unknown Service Type", "NVOD Time Shifted"};
    for (int row = 0; row < 30; ++row)
        ReportGuideRow(*receiver, row, std::to_string(row == 0 ? 40000 : 65535 - row),
                       "Prov - Channel " + std::to_string(row) + (row % 3 ? "" : " (CA)"), types[row % 4]);
    MakeSheet(true);
    Open();
    QCoreApplication::processEvents();
    ExpectAtLeastLayoutMinimum(*sheet);
    ASSERT_EQ(Active().GuideControl()->topLevelItemCount(), 30);
    EXPECT_EQ(GuideItem(0)->text(0), "40000 (0x9c40)");
    ExpectColumnsWhole(*Active().GuideControl());

    sheet->resize(1, 1);
    QCoreApplication::processEvents();
    ExpectAtLeastLayoutMinimum(*sheet);
    ExpectColumnsWhole(*Active().GuideControl());
}

}  // namespace
}  // namespace testsupport
