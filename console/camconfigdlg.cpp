/*
 * Edits a receiver's CA program table through a list widget and sets the CAM watchdog timeout.
 * Adding and deleting change the pending table rows and the list items together, so both must stay
 * in step; nothing goes to the receiver until an apply runs. The list is filled from pending
 * program numbers combined with reported states. A changed flag follows the program edits and
 * makes leaving ask first, while the watchdog has its own path that stages, sends and, on failure,
 * reverts a single parameter. SetDevice must run first, because the handlers do nothing without a
 * receiver.
 */
#include "console/camconfigdlg.h"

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
#include <optional>
#include <string_view>

#include "console/ConsoleIcons.h"
#include "console/ReceiverText.h"
#include "core/ReceiverDevice.h"
#include "core/TextFormat.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"

namespace {

constexpr long kLargestProgram = 65535;
constexpr long kLargestTimeout = 65535;

// A CA program table cell as an unsigned 16-bit number (0 for a cell that holds none).
long ProgramCell(ReceiverDevice& device, int id, int row, bool pending)
{
    // Held until the number has been taken from the value, since the table value is reached
    // through a pointer into the device.
    auto lock = device.LockValues();
    // The cast turns a negative short back into its unsigned reading: -25536 becomes 40000.
    return static_cast<uint16_t>(device.GetTableValue(id, row, pending)->AsShort());
}

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(ui::IdName(id));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one that the operator did not mean. keyPressEvent decides what Enter does instead.
    button->setAutoDefault(false);
    return button;
}

QLabel* IconLabel(QWidget* parent, int icon)
{
    auto* label = new QLabel(parent);
    label->setPixmap(ConsoleBitmap(icon));
    return label;
}

}  // namespace

long CCamConfigDlg::ParseProgramNumber(const std::string& text)
{
    // Decimal digits are decimal; any of a-f makes the number hexadecimal, and "x" may only stand in
    // the prefix "0x".
    if (const std::optional<long> decimal = ParseDigits(text)) return *decimal;
    std::string_view digits = text;
    // Digits alone were taken as decimal above, so "10" is 10 while "0x10" is 16. The prefix is
    // removed once and in lower case only; an "x" left anywhere else makes the hexadecimal parse
    // fail and gives -1.
    if (digits.starts_with("0x")) digits.remove_prefix(2);
    return ParseDigits(digits, 16).value_or(-1);
}

CCamConfigDlg::WatchdogEntry CCamConfigDlg::CheckWatchdogEntry(const std::string& text)
{
    // Has to come before the parse, which would report the empty entry as not a number.
    if (text.empty()) return WatchdogEntry::Valid;
    const std::optional<long> value = ParseDigits(text);
    if (!value) return WatchdogEntry::NotANumber;
    return *value > kLargestTimeout ? WatchdogEntry::OutOfRange : WatchdogEntry::Valid;
}

CCamConfigDlg::CCamConfigDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Conditional Access Module"));
    // The position is the image index, and a reported status is used directly as that index, so
    // the order is fixed. Statuses 3 and 4 share one picture.
    images_ = {ConsoleIcon(icons::CamProgramAdded), ConsoleIcon(icons::CamProgramNotFound),
               ConsoleIcon(icons::CamProgramSearching), ConsoleIcon(icons::CamProgramFound),
               ConsoleIcon(icons::CamProgramFound)};
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("Unless you are using a professional CAM, you will only be able to descramble one program."), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* addGroup = new QGroupBox(QStringLiteral("Add Program"), this);
    auto* addRow = new QHBoxLayout(addGroup);
    addRow->addWidget(new QLabel(QStringLiteral("Prog #"), addGroup));
    programEdit_ = new QLineEdit(addGroup);
    programEdit_->setObjectName(ui::IdName(kProgramEdit));
    addRow->addWidget(programEdit_, 1);
    QPushButton* add = Button(addGroup, kAddButton, "ADD");
    addRow->addWidget(add);
    left->addWidget(addGroup);

    list_ = new QListWidget(this);
    list_->setObjectName(ui::IdName(kProgramList));
    list_->setIconSize(QSize(32, 16));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(list_, 1);
    left->addWidget(new QLabel(QStringLiteral("Right Click For Item Menu"), this));
    auto* deleteRow = new QHBoxLayout;
    QPushButton* remove = Button(this, kDeleteButton, "Delete");
    QPushButton* removeAll = Button(this, kDeleteAllButton, "Delete All");
    deleteRow->addWidget(remove);
    deleteRow->addWidget(removeAll);
    deleteRow->addStretch();
    left->addLayout(deleteRow);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* legend = new QGroupBox(QStringLiteral("Legend"), this);
    auto* legendGrid = new QGridLayout(legend);
    const std::pair<int, const char*> entries[] = {{icons::CamProgramNotFound, "Non-existant Program"},
                                                   {icons::CamProgramSearching, "Searching"},
                                                   {icons::CamProgramFound, "Program Found"}};
    for (const auto& [icon, text] : entries) {
        // rowCount is read before the row is filled, so each legend entry is appended below the
        // one before it.
        const int row = legendGrid->rowCount();
        legendGrid->addWidget(IconLabel(legend, icon), row, 0);
        legendGrid->addWidget(new QLabel(QString::fromUtf8(text), legend), row, 1);
    }
    legendGrid->setColumnStretch(1, 1);
    right->addWidget(legend);
    auto* watchdog = new QGroupBox(QStringLiteral("CAM Watchdog Timeout"), this);
    auto* watchdogRow = new QHBoxLayout(watchdog);
    watchdogEdit_ = new QLineEdit(watchdog);
    watchdogEdit_->setObjectName(ui::IdName(kWatchdogEdit));
    watchdogEdit_->setMaximumWidth(watchdogEdit_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    watchdogRow->addWidget(watchdogEdit_);
    watchdogRow->addWidget(new QLabel(QStringLiteral("seconds [Off:0]"), watchdog));
    QPushButton* watchdogApply = Button(watchdog, kWatchdogApplyButton, "Apply");
    watchdogRow->addWidget(watchdogApply);
    right->addWidget(watchdog);
    right->addStretch();
    body->addLayout(right);
    layout->addLayout(body, 1);

    QDialogButtonBox* buttons = ui::ApplyExitButtons(*this, kApplyButton);
    layout->addWidget(buttons);

    itemMenu_ = new QMenu(this);
    QAction* menuDelete = itemMenu_->addAction(QStringLiteral("Delete"));
    menuDelete->setObjectName(ui::IdName(kMenuDelete));

    connect(add, &QPushButton::clicked, this, &CCamConfigDlg::OnAddProgram);
    connect(remove, &QPushButton::clicked, this, &CCamConfigDlg::OnDeleteProgram);
    connect(removeAll, &QPushButton::clicked, this, &CCamConfigDlg::OnDeleteAll);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCamConfigDlg::OnApply);
    connect(watchdogApply, &QPushButton::clicked, this, &CCamConfigDlg::OnApplyWatchdog);
    connect(list_, &QListWidget::customContextMenuRequested, this, &CCamConfigDlg::OnListRightClick);
    connect(menuDelete, &QAction::triggered, this, &CCamConfigDlg::OnMenuDelete);
}

void CCamConfigDlg::SetDevice(ReceiverDevice* receiver)
{
    ui::WaitCursor wait;
    device = receiver;
    // A missing receiver or a negative size gives 0 rows; the list is then empty and an add is
    // answered with "List Full".
    programRows = device ? std::max(0, CurrentShort(*device, SIZE_CA_PROGRAM_LIST)) : 0;
    changed = false;
    contextRow = -1;
    programEdit_->clear();
    // Needs device and programRows set first, as it walks the table up to that row count.
    FillProgramList();
    watchdogEdit_->setText(
        QString::fromStdString(device ? CurrentText(*device, CAM_WATCHDOG_INTERVAL).value_or("") : ""));
    programEdit_->setFocus();
}

void CCamConfigDlg::InsertItem(int position, long program, int image)
{
    // Both notations are shown, so 26 reads "26 (0x1a)".
    auto* item = new QListWidgetItem(QString::fromStdString(FormatText("%lu (0x%lx)", static_cast<unsigned long>(program),
                                                                       static_cast<unsigned long>(program))));
    // The number is kept as data so that deleting does not have to parse the label.
    item->setData(kProgramRole, QVariant::fromValue(static_cast<qlonglong>(program)));
    // A status is any 16-bit number, so it is checked before it serves as an index. One outside
    // the images leaves the item without an icon and stores -1.
    const bool shown = image >= 0 && image < static_cast<int>(images_.size());
    item->setData(kImageRole, shown ? image : -1);
    if (shown) item->setIcon(images_[static_cast<size_t>(image)]);
    // The position is a table row, which can exceed the item count when free rows lie before it.
    // With rows 0 and 3 in use, the second item asks for position 3 and goes to 1.
    list_->insertItem(std::min(position, list_->count()), item);
}

void CCamConfigDlg::FillProgramList()
{
    // Cleared before the device test so that a run without a receiver does not show the previous
    // one's programs.
    list_->clear();
    if (!device) return;
    for (int row = 0; row < programRows; ++row) {
        // Numbers come from the pending rows, so staged edits are shown; the state below comes
        // from the current values, which is where the receiver's report is.
        const long program = ProgramCell(*device, CA_PROGRAM_NUMBER, row, true);
        if (program == 0) continue;
        // A program the status reports on shows its state, any other as not found.
        const long status = ProgramCell(*device, CA_PROGRAM_STATUS, row, false);
        InsertItem(row, program, status > 0 ? static_cast<int>(status) : 1);
    }
}

// Uses device without a null test; callers must have made it. Passing 0 finds the lowest free row.
int CCamConfigDlg::FindRow(long value)
{
    for (int row = 0; row < programRows; ++row)
        if (ProgramCell(*device, CA_PROGRAM_NUMBER, row, true) == value) return row;
    return -1;
}

void CCamConfigDlg::OnAddProgram()
{
    if (!device) return;
    const long value = ParseProgramNumber(programEdit_->text().toStdString());
    // Shared by the two ways of being full: as many items as rows, and a row the device does not
    // take.
    const auto full = [this] {
        ui::ShowMessage(this, "Unable to add Program -- List Full", "List Full", ui::Icon::Error);
    };
    // Zero is refused along with the parser's -1, because storing it would mark the row as free
    // instead of naming a program.
    if (value <= 0 || value > kLargestProgram) {
        ui::ShowMessage(this, "Invalid Program Number", "Bad Value", ui::Icon::Error);
    } else if (list_->count() >= programRows) {
        full();
    } else if (FindRow(value) >= 0) {
        ui::ShowMessage(this, "Program is already there!", "Program Exists", ui::Icon::Error);
    } else {
        const int row = FindRow(0);
        // A row the receiver's table does not have takes nothing: the list is full after all.
        if (row < 0 || !device->SetTableValue(CA_PROGRAM_NUMBER, row, std::to_string(value))) {
            full();
        } else {
            // The item is added only after the table took the number, so a refused row leaves no
            // item behind. Image 0 stands until a later run reads a status.
            InsertItem(row, value, 0);
            changed = true;
        }
    }
    // The entry is emptied after a refusal as well as after a success.
    programEdit_->clear();
}

void CCamConfigDlg::OnDeleteProgram()
{
    if (!device) return;
    if (list_->selectedItems().isEmpty()) {
        ui::ShowMessage(this, "No programs are selected!", "ERROR");
        return;
    }
    changed = true;
    // Runs from the last item to the first, because removing an item shifts the indices of those
    // after it.
    for (int i = list_->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = list_->item(i);
        if (!item->isSelected()) continue;
        // The row is looked up by program number: free rows have no item, so an item's index need
        // not be its table row.
        const int row = FindRow(static_cast<long>(item->data(kProgramRole).toLongLong()));
        if (row >= 0) device->SetTableValue(CA_PROGRAM_NUMBER, row, "0");
        // Deleting a QListWidgetItem also takes it out of its list.
        delete item;
    }
}

void CCamConfigDlg::OnDeleteAll()
{
    if (!device) return;
    list_->clear();
    // Walks the table rows and not the items, so rows are zeroed whether or not the list showed
    // them.
    for (int row = 0; row < programRows; ++row) device->SetTableValue(CA_PROGRAM_NUMBER, row, "0");
    changed = true;
}

void CCamConfigDlg::OnApply()
{
    if (!device) return;
    // The result has three outcomes: no value when the send was refused, false when it failed,
    // true when the receiver took it. The 0 asks for all staged groups, not just the program
    // table.
    const std::optional<bool> applied = ui::RunBeside(device, [this] { return device->ApplyConfig(0); });
    if (!applied) return;  // a refused edit has said why; nothing went out
    if (!*applied) {
        ui::ShowMessage(this, "Unable to upload new CA Program list to receiver!\n", "Error", ui::Icon::Error);
        // The changed flag stays set and the edits stay staged, so the operator can press Apply
        // again or be asked on leaving.
        return;
    }
    ui::ShowMessage(this, "New configuration successfully applied", "Success", ui::Icon::Information);
    changed = false;
    accept();
}

void CCamConfigDlg::OnApplyWatchdog()
{
    if (!device) return;
    const std::string text = watchdogEdit_->text().toStdString();
    switch (CheckWatchdogEntry(text)) {
        case WatchdogEntry::NotANumber: ui::ShowMessage(this, "The timeout must be a number!", "ERROR"); return;
        // A timeout that the watchdog message's 16 bits cannot carry.
        case WatchdogEntry::OutOfRange: ui::ShowMessage(this, "The timeout must be 0-65535!", "ERROR"); return;
        case WatchdogEntry::Valid: break;
    }
    // Must precede the send, which works on staged values. Naming the parameter below keeps staged
    // program edits out of this send, and the changed flag is left as it was.
    device->SetParam(CAM_WATCHDOG_INTERVAL, text);
    const std::optional<bool> sent =
        ui::RunBeside(device, [this] { return device->ApplyConfig(CAM_WATCHDOG_INTERVAL); });
    if (sent.value_or(false)) {
        ui::ShowMessage(this, "CAM watchdog timer sent successfuly", "CAM Watchdog Timer");
        return;
    }
    // A timeout that did not reach the receiver stays out of the next apply.
    device->RevertParam(CAM_WATCHDOG_INTERVAL);
    // Without a value the refusal has already been explained to the operator, so a message is
    // shown only when the send itself failed.
    if (sent) ui::ShowMessage(this, "CAM watchdog timer set failed.", "Error", ui::Icon::Error);
}

void CCamConfigDlg::OnListRightClick(const QPoint& position)
{
    contextRow = -1;
    // Finds the first selected item from the top, not the one under the pointer. It mainly answers
    // whether there is a selection, without which no menu opens.
    for (int i = 0; i < list_->count() && contextRow < 0; ++i)
        if (list_->item(i)->isSelected()) contextRow = i;
    // The signal gives the position in viewport coordinates, hence the viewport's mapping. popup
    // returns at once; the choice arrives later in OnMenuDelete.
    if (contextRow >= 0) itemMenu_->popup(list_->viewport()->mapToGlobal(position));
}

void CCamConfigDlg::OnMenuDelete()
{
    // Deletes the whole selection, not just the item at contextRow.
    OnDeleteProgram();
    contextRow = -1;
}

void CCamConfigDlg::reject()
{
    if (changed) {
        if (!ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING")) return;
        // Without this the staged rows would remain on the device and could go out with a later
        // apply. The watchdog needs no such step, since its failed value is reverted at once.
        if (device) device->DiscardChanges();
        changed = false;
    }
    QDialog::reject();
}

void CCamConfigDlg::keyPressEvent(QKeyEvent* event)
{
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter in the entry adds the program directly, which works because the buttons are not
    // auto-default.
    if (focusWidget() == programEdit_)
        OnAddProgram();
    else
        ui::PressFocusedButton(*this);
}
