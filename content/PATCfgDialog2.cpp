/*
 * Edits the program table of the receiver as two parallel lists and sends it back packed.
 * Additions, edits and deletions are staged in the device's pending rows at once, and the lists
 * are patched or refilled from those rows to match. An in-place add runs in two steps, first the
 * program number, then the PMT PID, with adding and addItem carrying the state between them; a
 * refusal in either step undoes both. SetDevice has to run before each use, and closing ends in
 * OnApply or in reject.
 */
#include "content/PATCfgDialog2.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "content/EditorTables.h"
#include "content/TypedNumbers.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverText.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"

namespace {

// 8191 is what a row without a PMT gets, so a real PMT PID ends at 8190. Program numbers start at
// 1 because 0 marks a free row.
constexpr uint16_t kNoPmt = 8191;
constexpr uint32_t kLargestProgram = 65535;
constexpr uint32_t kLargestPmt = 8190;

bool IsProgram(std::optional<uint32_t> value) { return value && *value >= 1 && *value <= kLargestProgram; }
bool IsPmt(std::optional<uint32_t> value) { return value && *value >= 1 && *value <= kLargestPmt; }

QString ItemText(uint32_t value) { return QString::fromStdString(NumberWithHex(static_cast<uint16_t>(value))); }

// Reads the number back out of an item's text, so the lists themselves carry the data. An index
// outside the list, or the blank item of a running add, gives nothing.
std::optional<uint32_t> ItemNumber(const QListWidget* list, int item)
{
    if (item < 0 || item >= list->count()) return std::nullopt;
    return LeadingNumber(list->item(item)->text().toStdString());
}

// List items are not editable by default, and without the flag editItem would open no editor.
QListWidgetItem* NewItem(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(ui::IdName(id));
    // Enter is handed out by keyPressEvent; an auto-default button would compete for it.
    button->setAutoDefault(false);
    return button;
}

QListWidget* PatList(QWidget* parent, int id)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(ui::IdName(id));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::SelectedClicked);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Room for the longest text an entry can have, plus 40 pixels.
    list->setMinimumWidth(list->fontMetrics().horizontalAdvance(QStringLiteral("65535 (0xffff)")) + 40);
    return list;
}

}  // namespace

CPATCfgDialog2::CPATCfgDialog2(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Program Association Table"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("After removing programs from the PAT you will need to manually remove entries "
                                           "from the PID and CAM tables that may be affected by changes you make here."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* body = new QHBoxLayout;
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Program #"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("PMT PID"), this), 0, 1);
    programList_ = PatList(this, kProgramList);
    pmtList_ = PatList(this, kPmtList);
    lists->addWidget(programList_, 1, 0);
    lists->addWidget(pmtList_, 1, 1);
    lists->addWidget(new QLabel(QStringLiteral("Right Click For Item Menu"), this), 2, 0, 1, 2);
    body->addLayout(lists, 1);

    auto* right = new QVBoxLayout;
    auto* entry = new QGroupBox(QStringLiteral("PAT Entry"), this);
    auto* entryGrid = new QGridLayout(entry);
    programEdit_ = new QLineEdit(entry);
    programEdit_->setObjectName(ui::IdName(kProgramEdit));
    pmtEdit_ = new QLineEdit(entry);
    pmtEdit_->setObjectName(ui::IdName(kPmtEdit));
    entryGrid->addWidget(new QLabel(QStringLiteral("Prog #"), entry), 0, 0);
    entryGrid->addWidget(programEdit_, 0, 1);
    entryGrid->addWidget(new QLabel(QStringLiteral("PMT PID"), entry), 1, 0);
    entryGrid->addWidget(pmtEdit_, 1, 1);
    addButton_ = Button(entry, kAddButton, "Add");
    entryGrid->addWidget(addButton_, 2, 1);
    right->addWidget(entry);
    QPushButton* remove = Button(this, kDeleteButton, "Delete");
    QPushButton* removeAll = Button(this, kDeleteAllButton, "Delete All");
    right->addWidget(remove);
    right->addWidget(removeAll);
    right->addStretch();
    body->addLayout(right);
    layout->addLayout(body, 1);

    QDialogButtonBox* buttons = ui::ApplyExitButtons(*this, kApplyButton);
    layout->addWidget(buttons);

    itemMenu_ = new QMenu(this);
    itemMenu_->setObjectName(ui::IdName(kItemMenu));
    connect(itemMenu_->addAction(QStringLiteral("Edit")), &QAction::triggered, this, &CPATCfgDialog2::OnMenuEdit);
    connect(itemMenu_->addAction(QStringLiteral("Add")), &QAction::triggered, this, &CPATCfgDialog2::OnMenuAdd);
    connect(itemMenu_->addAction(QStringLiteral("Delete")), &QAction::triggered, this, &CPATCfgDialog2::OnMenuDelete);
    emptyMenu_ = new QMenu(this);
    emptyMenu_->setObjectName(ui::IdName(kEmptyMenu));
    connect(emptyMenu_->addAction(QStringLiteral("Insert")), &QAction::triggered, this, &CPATCfgDialog2::OnMenuAdd);

    // The delegate hands over what was typed, and the handler writes the item's text itself,
    // adding the hex form. Its result tells whether the text was accepted.
    programList_->setItemDelegate(new ItemEditEnd(programList_, [this](int item, std::optional<std::string> text) {
        return OnEndProgramEdit(item, text);
    }));
    pmtList_->setItemDelegate(
        new ItemEditEnd(pmtList_, [this](int item, std::optional<std::string> text) { return OnEndPmtEdit(item, text); }));

    connect(addButton_, &QPushButton::clicked, this, &CPATCfgDialog2::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CPATCfgDialog2::OnDelete);
    connect(removeAll, &QPushButton::clicked, this, &CPATCfgDialog2::OnDeleteAll);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPATCfgDialog2::OnApply);
    connect(programList_, &QListWidget::customContextMenuRequested, this, &CPATCfgDialog2::OnProgramListRightClick);
    connect(pmtList_, &QListWidget::customContextMenuRequested, this, &CPATCfgDialog2::OnPmtListRightClick);
    ui::KeepTitleVisible(*this);
}

void CPATCfgDialog2::SetDevice(ReceiverDevice* receiver)
{
    ui::WaitCursor wait;
    device = receiver;
    // No device or a negative size gives 0, and the loops over the rows then do nothing.
    patSize = device ? std::max(0, CurrentShort(*device, SIZE_MINI_PAT_LIST)) : 0;
    FillLists();
    adding = false;
    addItem = -1;
    changed = false;
    menuItem = -1;
    programEdit_->clear();
    pmtEdit_->clear();
    programEdit_->setFocus();
}

// Rebuilds both lists from the pending rows. A free row is skipped in both at once, which keeps
// the two halves of an entry at the same index. An index is therefore a position among the used
// rows, not a table row.
void CPATCfgDialog2::FillLists()
{
    programList_->clear();
    pmtList_->clear();
    if (!device) return;
    for (int row = 0; row < patSize; ++row) {
        const uint16_t program = CellNumber(*device, PROGRAM_NUMBER, row, true);
        if (program == 0) continue;
        programList_->addItem(NewItem(ItemText(program)));
        pmtList_->addItem(NewItem(ItemText(CellNumber(*device, PMT_PID, row, true))));
    }
}

void CPATCfgDialog2::Stage(int id, int row, uint16_t value) { device->SetTableValue(id, row, std::to_string(value)); }

// Adds an entry from the two fields. The first check that fails decides the message: number, PMT
// PID, room, duplicate. The fields are emptied and the focus returns to the number whether or not
// the entry was taken.
void CPATCfgDialog2::OnAdd()
{
    if (!device) return;
    const std::optional<uint32_t> program = ParseTypedNumberAnywhere(programEdit_->text().toStdString());
    const std::optional<uint32_t> pmt = ParseTypedNumberAnywhere(pmtEdit_->text().toStdString());
    if (!IsProgram(program)) {
        ui::ShowMessage(this, "Invalid Program Number", "Bad Value", ui::Icon::Error);
    } else if (!IsPmt(pmt)) {
        ui::ShowMessage(this, "Invalid PMT PID", "Bad Value", ui::Icon::Error);
    } else if (programList_->count() >= patSize) {
        ui::ShowMessage(this, "Unable to add Program -- List Full", "List Full", ui::Icon::Error);
    } else if (FirstPendingRow(*device, PROGRAM_NUMBER, patSize, static_cast<uint16_t>(*program)) >= 0) {
        ui::ShowMessage(this, "Program is already there!", "Program Exists!", ui::Icon::Error);
    } else if (const int row = FirstPendingRow(*device, PROGRAM_NUMBER, patSize, 0); row >= 0) {
        // The PMT PID is staged with the number, so a refill of the lists shows it too.
        Stage(PROGRAM_NUMBER, row, static_cast<uint16_t>(*program));
        Stage(PMT_PID, row, static_cast<uint16_t>(*pmt));
        // Every row before the first free one is in use, so the row number is also the list
        // position. With rows 0 and 2 used, the new entry takes row 1 and becomes item 1, between
        // the other two.
        const int at = std::min(row, programList_->count());
        programList_->insertItem(at, NewItem(ItemText(*program)));
        pmtList_->insertItem(std::min(row, pmtList_->count()), NewItem(ItemText(*pmt)));
        changed = true;
    }
    programEdit_->clear();
    pmtEdit_->clear();
    programEdit_->setFocus();
}

// The menu acts on the first selected item, not on the one under the cursor. With nothing selected
// the menu with "Insert" opens instead.
void CPATCfgDialog2::RightClick(QListWidget* list, int listIndex, const QPoint& position)
{
    menuItem = -1;
    for (int i = 0; i < list->count() && menuItem < 0; ++i)
        if (list->item(i)->isSelected()) menuItem = i;
    menuList = listIndex;
    QMenu* menu = menuItem < 0 ? emptyMenu_ : itemMenu_;
    menu->popup(list->viewport()->mapToGlobal(position));
}

void CPATCfgDialog2::OnProgramListRightClick(const QPoint& position) { RightClick(programList_, 0, position); }
void CPATCfgDialog2::OnPmtListRightClick(const QPoint& position) { RightClick(pmtList_, 1, position); }

void CPATCfgDialog2::StartEdit(QListWidget* list, int item)
{
    if (item < 0 || item >= list->count()) return;
    list->setFocus();
    list->setCurrentRow(item);
    list->editItem(list->item(item));
}

// First step of an in-place add. Only the program list gets a blank item; the PMT list gets its
// own in StartPmtEdit once the number is accepted, so in between the lists differ by one. Nothing
// is staged yet.
void CPATCfgDialog2::OnMenuAdd()
{
    if (!device) return;
    programList_->setFocus();
    const int row = programList_->count() >= patSize ? -1 : FirstPendingRow(*device, PROGRAM_NUMBER, patSize, 0);
    if (row < 0) {
        ui::ShowMessage(this, "The table is full!", "Error", ui::Icon::Error);
        return;
    }
    addItem = std::min(row, programList_->count());
    programList_->insertItem(addItem, NewItem(QString()));
    // Set before the editor opens, because the end of the edit reads it to tell an add from a
    // change.
    adding = true;
    StartEdit(programList_, addItem);
}

void CPATCfgDialog2::OnMenuEdit()
{
    if (menuItem >= 0) StartEdit(menuList == 0 ? programList_ : pmtList_, menuItem);
}

void CPATCfgDialog2::OnMenuDelete()
{
    OnDelete();
    menuItem = -1;
}

// Called on refusals of both kinds of edit but acts only during an add; a refused change keeps its
// old text. In the first step the item is still blank and no row needs freeing. In the second its
// number is already staged, and that row is freed. The item has to be read before FillLists
// rebuilds the lists.
void CPATCfgDialog2::AbandonAdd()
{
    if (!adding) return;
    adding = false;
    const std::optional<uint32_t> program = ItemNumber(programList_, addItem);
    if (IsProgram(program))
        if (const int row = FirstPendingRow(*device, PROGRAM_NUMBER, patSize, static_cast<uint16_t>(*program)); row >= 0)
            device->SetTableValue(PROGRAM_NUMBER, row, "0");
    FillLists();
    addItem = -1;
}

// Checks a typed program number and stages it in the row found through the item's old number, so
// the item must still show the old text when this runs. The duplicate search leaves out the item
// itself, which lets the same number be typed again.
bool CPATCfgDialog2::OnEndProgramEdit(int item, const std::optional<std::string>& text)
{
    if (!device || item < 0 || item >= programList_->count()) return true;
    const std::optional<uint32_t> value = text ? ParseTypedNumber(*text) : std::nullopt;
    if (!IsProgram(value)) {
        ui::ShowMessage(this, "Invalid Program Number", "Error", ui::Icon::Error);
        AbandonAdd();
        return false;
    }
    for (int other = 0; other < programList_->count(); ++other) {
        if (other != item && ItemNumber(programList_, other) == value) {
            ui::ShowMessage(this, "Duplicate Program Number", "Error", ui::Icon::Error);
            AbandonAdd();
            return false;
        }
    }
    // An add has no old number: 0 finds the first free row, the one OnMenuAdd placed the blank
    // item for.
    const uint32_t old = adding ? 0 : ItemNumber(programList_, item).value_or(0);
    const int row = FirstPendingRow(*device, PROGRAM_NUMBER, patSize, static_cast<uint16_t>(old));
    if (row < 0) {
        AbandonAdd();
        return true;
    }
    Stage(PROGRAM_NUMBER, row, static_cast<uint16_t>(*value));
    programList_->item(item)->setText(ItemText(*value));
    changed = true;
    if (adding) {
        // On the way out the add's PMT PID waits for the answer to the question, which would take the
        // focus from the PMT PID's editor as soon as it stood, ending that edit empty.
        if (leaving_)
            pmtStepDue_ = item;
        else
            StartPmtEdit(item);
    }
    return true;
}

void CPATCfgDialog2::StartPmtEdit(int item)
{
    pmtList_->insertItem(std::min(item, pmtList_->count()), NewItem(QString()));
    StartEdit(pmtList_, item);
}

// Stages a PMT PID in the row that holds the program at the same index. After the second step of
// an add the lists are refilled from the pending rows, which brings them back to equal length and
// shows what was really staged.
bool CPATCfgDialog2::OnEndPmtEdit(int item, const std::optional<std::string>& text)
{
    if (!device || item < 0 || item >= pmtList_->count()) return true;
    const std::optional<uint32_t> value = text ? ParseTypedNumber(*text) : std::nullopt;
    if (!IsPmt(value)) {
        ui::ShowMessage(this, "Invalid PMT PID", "Error", ui::Icon::Error);
        AbandonAdd();
        return false;
    }
    const std::optional<uint32_t> program = ItemNumber(programList_, item);
    const int row = IsProgram(program) ? FirstPendingRow(*device, PROGRAM_NUMBER, patSize, static_cast<uint16_t>(*program))
                                       : -1;
    if (row < 0) {
        AbandonAdd();
        return true;
    }
    Stage(PMT_PID, row, static_cast<uint16_t>(*value));
    pmtList_->item(item)->setText(ItemText(*value));
    changed = true;
    if (adding) {
        adding = false;
        addItem = -1;
        FillLists();
    }
    return true;
}

// A selection in the program list wins; the PMT list's selection counts only when the program list
// has none. Either way both halves of an entry go.
void CPATCfgDialog2::OnDelete()
{
    if (!device) return;
    QListWidget* source = programList_->selectedItems().isEmpty() ? pmtList_ : programList_;
    if (source->selectedItems().isEmpty()) {
        ui::ShowMessage(this, "No programs are selected!", "ERROR");
        return;
    }
    changed = true;
    // Backwards, so that a removal does not shift the items still to visit: with items 1 and 3
    // selected, 3 goes first and 1 keeps its index. takeItem gives the item up to the caller,
    // hence the delete.
    for (int i = source->count() - 1; i >= 0; --i) {
        if (!source->item(i)->isSelected()) continue;
        const uint16_t program = static_cast<uint16_t>(ItemNumber(programList_, i).value_or(0));
        if (program != 0)
            if (const int row = FirstPendingRow(*device, PROGRAM_NUMBER, patSize, program); row >= 0)
                device->SetTableValue(PROGRAM_NUMBER, row, "0");
        delete programList_->takeItem(i);
        delete pmtList_->takeItem(i);
    }
}

void CPATCfgDialog2::OnDeleteAll()
{
    if (!device) return;
    programList_->clear();
    pmtList_->clear();
    // Zeroing the number is enough to free a row, since FillLists skips it without reading its PMT
    // PID.
    for (int row = 0; row < patSize; ++row) device->SetTableValue(PROGRAM_NUMBER, row, "0");
    changed = true;
}

void CPATCfgDialog2::OnApply()
{
    // An edit ended just before (the press on Apply closed its editor) is taken or refused first.
    if (!device || !ui::SettleEditReports()) return;
    // What the lists show is the new PAT, packed from row 0.
    for (int row = 0; row < patSize; ++row) {
        // Past the last item both reads give nothing, and the row is staged as program 0 with PMT
        // PID 8191. Two entries that came from rows 0 and 2 thus land in rows 0 and 1, and row 2
        // becomes free.
        const std::optional<uint32_t> program = ItemNumber(programList_, row);
        const std::optional<uint32_t> pmt = ItemNumber(pmtList_, row);
        const uint16_t programValue = IsProgram(program) ? static_cast<uint16_t>(*program) : 0;
        const uint16_t pmtValue = IsPmt(pmt) ? static_cast<uint16_t>(*pmt) : kNoPmt;
        Stage(PROGRAM_NUMBER, row, programValue);
        Stage(PMT_PID, row, pmtValue);
        if (programValue != 0 && pmtValue == kNoPmt) {
            ui::ShowMessage(this, "There is a problem with this PAT!", "Invalid PAT", ui::Icon::Error);
            return;
        }
    }
    const std::optional<bool> applied = ui::RunBeside(device, [this] { return device->ApplyConfig(0); });
    if (!applied) return;  // a refused edit has said why; nothing went out
    // After a failed upload the dialog stays open and changed keeps its value, so Exit still asks
    // about open edits.
    if (!*applied) {
        ui::ShowMessage(this, "Unable to upload new PAT table to receiver!\n", "Error", ui::Icon::Error);
        return;
    }
    changed = false;
    ui::ShowMessage(this, "New configuration successfully applied", "Success", ui::Icon::Information);
    accept();
}

void CPATCfgDialog2::reject()
{
    // Every way out (Exit, Escape, the close box) ends an open edit as the press on Exit does, and
    // takes or refuses it first: a taken one counts as a change.
    leaving_ = true;
    const bool settled = ui::EndOpenEdit(*this);
    leaving_ = false;
    // Taken out once, whatever the outcome, so that a later exit does not start this step again.
    const int pmtStep = std::exchange(pmtStepDue_, -1);
    if (!settled ||
        (changed && !ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING"))) {
        // The dialog stays: an add whose program number the way out took goes on with its PMT PID.
        if (pmtStep >= 0) StartPmtEdit(pmtStep);
        return;
    }
    // The staged cells live in the device, not in the dialog, so closing alone would leave them
    // pending.
    if (changed) {
        if (device) device->DiscardChanges();
        changed = false;
    }
    adding = false;
    QDialog::reject();
}

void CPATCfgDialog2::keyPressEvent(QKeyEvent* event)
{
    // Enter is kept from QDialog, which would press its default button.
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    if (focus == programEdit_) {
        pmtEdit_->setFocus();
    } else if (focus == pmtEdit_) {
        addButton_->setFocus();
    } else if (focus == addButton_) {
        OnAdd();
    } else {
        // "Apply" applies and, once the receiver took it, ends the dialog.
        ui::PressFocusedButton(*this);
    }
}
