#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QMenu;
class QPoint;
class QPushButton;
class ReceiverDevice;

// "Program Association Table": the receiver's mini PAT, the programs it announces, each a program
// number with the PID of its PMT (the pending PROGRAM_NUMBER and PMT_PID rows; a row whose program
// number is 0 is free).
//
// Two parallel lists show the used rows packed, in row order: item i of the program list and
// item i of the PMT list are one entry. Entries come from the "Add" button or are added and edited
// in place through the lists' item menus. "Apply" writes what the lists show, packed from row 0,
// and ends the dialog once the receiver took it; Exit after edits asks first, and Yes discards what
// is staged. Enter moves from "Prog #" to "PMT PID" to "Add", and on "Add" adds.
//
// The main window keeps the dialog for the whole run and calls SetDevice before every run.
class CPATCfgDialog2 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProgramEdit = 1192;
    static constexpr int kPmtEdit = 1188;
    static constexpr int kAddButton = 1189;
    static constexpr int kDeleteButton = 1193;
    static constexpr int kDeleteAllButton = 1194;
    static constexpr int kApplyButton = 1195;
    static constexpr int kExitButton = 2;
    static constexpr int kProgramList = 1190;
    static constexpr int kPmtList = 1191;
    static constexpr int kItemMenu = 194;   // "Edit", "Add", "Delete"
    static constexpr int kEmptyMenu = 208;  // "Insert"

    explicit CPATCfgDialog2(QWidget* parent = nullptr);

    // Prepares a run on the receiver: the table size, the lists from the pending rows, empty fields.
    void SetDevice(ReceiverDevice* device);

    // The handlers, public for the lists' edits that tests end without an editor.
    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    void OnApply();
    void OnMenuAdd();
    void OnMenuEdit();
    void OnMenuDelete();
    // The end of an in-place edit of item `item`: the typed text, nothing for a cancelled edit.
    // False when the text was refused.
    bool OnEndProgramEdit(int item, const std::optional<std::string>& text);
    bool OnEndPmtEdit(int item, const std::optional<std::string>& text);
    void OnProgramListRightClick(const QPoint& position);
    void OnPmtListRightClick(const QPoint& position);

    // Exit, Escape and the close box: ends an edit still open in a list as the press on Exit does,
    // then asks first when edits were not applied.
    void reject() override;

    // What tests look at.
    bool Adding() const { return adding; }
    int MenuItem() const { return menuItem; }
    int MenuList() const { return menuList; }
    bool Changed() const { return changed; }
    QMenu* ItemMenu() const { return itemMenu_; }
    QMenu* EmptyMenu() const { return emptyMenu_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillLists();
    void RightClick(QListWidget* list, int listIndex, const QPoint& position);
    // Starts editing the item of the list with an empty text.
    void StartEdit(QListWidget* list, int item);
    // The second step of an in-place add: the PMT item at the program's index, edited.
    void StartPmtEdit(int item);
    // A refused or cancelled edit of an in-place add: the half-added entry goes, its program number
    // is unstaged, and the add is over.
    void AbandonAdd();
    void Stage(int id, int row, uint16_t value);

    ReceiverDevice* device = nullptr;
    int patSize = 0;
    int menuItem = -1;
    int menuList = 0;  // 0 program numbers, 1 PMT PIDs
    bool adding = false;
    int addItem = -1;
    bool changed = false;
    bool leaving_ = false;  // a way out is ending the open edit
    int pmtStepDue_ = -1;   // the item of an add whose PMT PID's edit waits for the way out's answer

    QLineEdit* programEdit_;
    QLineEdit* pmtEdit_;
    QPushButton* addButton_;
    QListWidget* programList_;
    QListWidget* pmtList_;
    QMenu* itemMenu_;
    QMenu* emptyMenu_;
};
