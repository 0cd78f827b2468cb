#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "content/VProgramType.h"
#include "platform/ui/Messages.h"

class ContentPage;
class QPushButton;
class QTabWidget;
class ReceiverDevice;

// The content sheet, "Content Configuration": the pages with which the operator edits what a
// receiver with a video program table forwards (video programs, MPE programs, MPE PIDs, raw PID
// groups and the entire transport stream), one tab per page. The sheet keeps what the pages share
// (the receiver, the uncommitted-changes flag, the program tree's expand state, the program and
// guide row handed from one page to the next, the "Show All" choice, whether the program guide
// has been fetched) and commits the staged changes with one ApplyConfig on OK or "&Apply".
//
// The main window builds it once a receiver is selected and runs it (ui::Exec) any number of
// times; its fields and pages keep their contents between runs. While the sheet runs, exactly the
// current tab's page is active: it is activated when the run starts or its tab is chosen, and
// deactivated when another tab is chosen or the run ends (see ContentPage).
class ProgramConfigPages : public QDialog {
    Q_OBJECT
public:
    // The sheet's buttons.
    enum class Command { Ok, Apply, Cancel, Help };

    ProgramConfigPages(const QString& caption, ReceiverDevice* device, QWidget* parent, int firstPage);
    ~ProgramConfigPages() override;

    // Adds a page as the next tab; the sheet owns it. A page whose index is the first page given
    // at construction becomes the current tab.
    void AddPage(ContentPage* page);
    int GetPageCount() const;
    ContentPage* GetPage(int index) const;
    int GetActiveIndex() const;
    ContentPage* GetActivePage() const;
    // Makes the page with the index the current one (activating it while the sheet runs); false,
    // changing nothing, for an index the sheet has no page for.
    bool SetActivePage(int index);
    // The index of the page that edits the kind (the raw PID page also the entire transport
    // stream); -1 when the sheet has no such page.
    int PageIndexOf(VProgramType kind) const;

    // What the pages share.
    ReceiverDevice* GetDevice() const { return device; }
    bool* GetGuideLoadedFlag() { return &guideLoaded; }
    bool HasExpandState() const { return !expandState.empty(); }
    std::vector<int>* GetExpandState() { return &expandState; }
    void SetSelectedProgram(int position) { selectedProgram = position; }
    int GetSelectedProgram() const { return selectedProgram; }
    void SetSelectedGuideRow(int row) { selectedGuideRow = row; }
    int GetSelectedGuideRow() const { return selectedGuideRow; }
    bool GetShowAll() const { return showAll; }
    void SetShowAll(bool show) { showAll = show; }
    // A page staged (1) or the sheet applied or discarded (0) changes; "&Apply" is enabled while
    // changes are staged.
    void SetDirty(int flag);
    bool IsDirty() const { return dirty; }

    // The sheet's buttons: OK applies what is staged and closes (also after a failed apply, the
    // changes then staying staged); "&Apply" applies and stays; Cancel closes once ConfirmDiscard
    // allows it; Help does nothing. OK and Cancel clear the guide's loaded flag, so the next run
    // fetches the guide again.
    void OnCommand(Command command);
    // True when the sheet may close: nothing staged, or the operator chose to drop the changes
    // (the receiver's pending values then return to its current ones).
    bool ConfirmDiscard();
    // The program information box of a row of the video program table.
    void ShowProgramInfo(int row);

    void accept() override;  // OK, and Enter where the active page does not take it
    void reject() override;  // Cancel, Escape and the close box
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // Enter goes to the active page first: the page moves the focus or runs its add step, so
    // Enter in a page never closes the sheet; only Enter outside the page's controls is OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnCurrentChanged(int index);
    void ActivateCurrent();
    void DeactivateActive();
    void Apply();
    // Shows a message while the active page's program refresh is held.
    void Inform(const std::string& text, const std::string& caption, ui::Icon icon = ui::Icon::None);

    // The fields of the sheet.
    ReceiverDevice* device;
    bool dirty = false;
    std::vector<int> expandState;
    int selectedProgram = -1;
    int selectedGuideRow = -1;
    bool showAll = true;
    bool guideLoaded = false;

    int firstPage_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    std::vector<ContentPage*> pages_;
    bool running_ = false;               // between the run's start (shown) and its end (done)
    ContentPage* activePage_ = nullptr;  // the page activated while the sheet runs
};
