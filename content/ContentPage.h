#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "content/ProgramInfoRefresh.h"
#include "content/VProgramType.h"
#include "platform/ui/Messages.h"

class ProgramConfigPages;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ReceiverDevice;
class VProgramGuide;
class VProgramTree;

// The base of the content sheet's pages: the protocol the four pages share.
//
// A page edits the rows of one kind of the video program table. The base builds the right-hand
// part every page shows (the "PROGRAMS" tree with its legend and "Show All", the "PROGRAM GUIDE"
// list with its legend and "Refresh Guide", the item menu) and runs the shared steps: activation
// and deactivation, the 5000 ms program-information refresh, the Enter key, navigation through
// the tree and the guide, "Show All", "Refresh Guide" and the end of a staging step. A page
// builds its entry controls into EntryArea() and gives the base what the protocol asks of it
// through the virtual operations below.
//
// Values are read under the receiver's values lock; changes are staged as pending values and
// reach the receiver only with the sheet's OK or "&Apply".
class ContentPage : public QWidget {
    Q_OBJECT
public:
    // The ids of the shared controls that differ between the pages (objectNames).
    struct SharedIds {
        int tree;
        std::array<int, 3> treeLegend;  // "Clear", "Missing", "Scrambled"
    };
    static constexpr int kGuideId = 1291;
    static constexpr int kShowAllId = 1348;
    static constexpr int kRefreshGuideId = 1347;
    static constexpr std::array<int, 2> kGuideLegendIds = {1287, 1286};  // "Clear", "Scrambled"
    static constexpr int kShowProgramInfoCommand = 32836;
    static constexpr int kDeleteCommand = 32809;

    ContentPage(ProgramConfigPages* owner, VProgramType ownKind, const QString& caption, const SharedIds& ids);
    ~ContentPage() override;

    VProgramType Kind() const { return kind; }
    QString Caption() const { return caption_; }

    // --- the protocol, run by the sheet ----------------------------------------------------
    // Activation: legend, tree and guide, the saved expand state, the lock while the entire
    // transport stream is staged, the program or guide row handed over by the sheet, the sizes of
    // the tables, the refresh timer.
    virtual void OnSetActive();
    // Deactivation: the tree's expand state into the sheet, the refresh stopped (a refresh under way
    // sends nothing more).
    virtual void OnKillActive();
    // Enter with the focus on focus (or inside it): true when the page took it (it moved the focus
    // on, ran a step or ignores Enter there); false when the focus is on none of its controls.
    bool OnEnter(QWidget* focus);

    // --- the shared handlers ------------------------------------------------------------------
    // A click on a tree item: an entry of another page's kind switches to that page, which then
    // selects it; an entry of this page's kind is selected and loaded here.
    void OnProgramTreeClick(QTreeWidgetItem* item);
    // A right click: remembers the entry and shows the item menu at globalPos for a program entry.
    void OnProgramTreeRightClick(QTreeWidgetItem* item, const QPoint& globalPos);
    // A click on a guide row: the video program page (a data service: the MPE program page) takes
    // the program over, switching to it when it is not this page.
    void OnGuideClick(QTreeWidgetItem* item);
    void OnShowAll(bool checked);
    void OnRefreshGuide();
    // The item menu's commands on the entry last right-clicked.
    void OnShowProgramInfo();
    void OnDeleteItem();
    // One tick of the refresh timer: the receiver's program information, then the tree redrawn.
    void OnTimer() { refresh.OnTimer(); }

    // --- what tests and the sheet look at --------------------------------------------------------
    QTreeWidget* TreeControl() const { return treeControl_; }
    QTreeWidget* GuideControl() const { return guideControl_; }
    QCheckBox* ShowAllControl() const { return showAllControl_; }
    QMenu* ItemMenu() const { return itemMenu_; }
    VProgramTree& Tree() const { return *programTree; }
    ProgramInfoRefresh& Refresh() { return refresh; }
    int SelectedProgram() const { return selectedProgram; }
    int MenuProgram() const { return menuProgram; }
    int ProgramListSize() const { return programListSize; }
    int PidListSize() const { return pidListSize; }

protected:
    // --- what each page gives the protocol -----------------------------------------------------
    // Loads program entry n (a position among the shown entries) into the entry controls.
    virtual void LoadProgram(int n) = 0;
    // The page's delete of its selected program (the item menu's "Delete" selects the entry first).
    virtual void DeleteSelected() = 0;
    // Enables or disables the entry controls and editing buttons that are locked while the entire
    // transport stream is staged.
    virtual void SetEntryEnabled(bool enabled) = 0;
    // Enables the modify and delete buttons exactly while a program is selected.
    virtual void SetProgramSelected(bool selected) = 0;
    // Takes a program guide row over as a new program; false for a page that takes none (the
    // default).
    virtual bool TakeOverGuideRow(int row);
    // Activation while the entire transport stream is staged: the entry controls locked, nothing
    // selected, the operator told. The raw PID page, which edits the stream, has its own rule.
    virtual void ActivateLocked();

    // --- helpers for the pages -------------------------------------------------------------------
    QWidget* EntryArea() const { return entryArea_; }
    // The row of the video program table that entry n shows, counted over the shown rows as the
    // tree counts them (pending values, at most programListSize rows); -1 when no row is.
    int RowOfPosition(int n);
    // Rebuilds the tree with the page's "Show All" choice and kind, or every kind.
    void BuildTree(bool allKinds = false);
    // The end of every step that stages values: the sheet marked dirty ("&Apply" enabled) and the
    // tree rebuilt ("Delete All Programs" passes allKinds).
    void MarkChanged(bool allKinds = false);
    // Whether the entire transport stream is staged (pending FORWARD_ALL_FLAG).
    bool ForwardingAll();
    // The page's Delete: the staged whole-stream forwarding goes (and the entry unlocks), or else
    // the selected entry's row is freed. False, nothing changed, when no row is selected.
    bool DeleteSelectedEntry();
    // The page's "Delete All Programs": every row of the table freed.
    void DeleteEveryEntry();
    // Message boxes of the page; the refresh ticks wait while one is open.
    void Inform(const std::string& text, const std::string& caption, ui::Icon icon = ui::Icon::None);
    bool Ask(const std::string& text, const std::string& caption, ui::Icon icon = ui::Icon::None);
    // The page's Enter rules, by the control that has the focus: the focus moves on to the next
    // control (an edit's text selected), a step runs, or nothing happens. Controls without a rule
    // leave Enter to the sheet (OK).
    void EnterMovesFocus(QWidget* from, QWidget* to);
    void EnterRuns(QWidget* from, std::function<void()> step);
    void EnterDoesNothing(std::initializer_list<QWidget*> controls);

    ProgramConfigPages* sheet;
    ReceiverDevice* device;
    VProgramType kind;
    std::unique_ptr<VProgramTree> programTree;
    std::unique_ptr<VProgramGuide> programGuide;
    ProgramInfoRefresh refresh;
    bool showAll = true;
    int selectedProgram = -1;  // the entry being edited; -1 none
    int menuProgram = -1;      // the entry last right-clicked; -1 none
    int programListSize = 0;   // SIZE_VPROGRAM_LIST, read at activation
    int pidListSize = 0;       // SIZE_VPROGRAM_PID_LIST, read at activation (0 without it)

private:
    QString caption_;
    QWidget* entryArea_ = nullptr;
    QTreeWidget* treeControl_ = nullptr;
    QTreeWidget* guideControl_ = nullptr;
    QCheckBox* showAllControl_ = nullptr;
    QPushButton* refreshGuideButton_ = nullptr;
    QMenu* itemMenu_ = nullptr;
    std::map<QWidget*, std::function<void()>> enterRules_;
};
