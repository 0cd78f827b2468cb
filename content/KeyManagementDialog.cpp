/*
 * Lists the occupied rows of the fixed-key table and frees those the operator chooses.
 * OnInitDialog reads the table sizes and makes the items; an item keeps its PID as text and its
 * sign and use as an image number, but no row, so RowOfItem searches the table for it when it is
 * removed. The removal handlers free rows through FixedKeyTable and set changed, which OnOK and
 * OnCancel pass on to the caller's flag.
 */
#include "content/KeyManagementDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "content/DialogControls.h"
#include "content/EditorTables.h"
#include "content/FixedKeyTable.h"
#include "content/KeyIcons.h"
#include "content/TypedNumbers.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"

CKeyManagementDialog::CKeyManagementDialog(QWidget* parent, ReceiverDevice* receiver, bool* callerFlag)
    : QDialog(parent), device(receiver), callerChanged(callerFlag)
{
    setWindowTitle(QStringLiteral("Key Management"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(ui::IdName(kKeyList));
    list_->setViewMode(QListView::ListMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setIconSize(QSize(12, 16));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setMinimumSize(260, 280);
    left->addWidget(list_, 1);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    QPushButton* unused = PushButton(this, kRemoveUnused, "Remove Unused Keys");
    QPushButton* all = PushButton(this, kRemoveAll, "Remove All Keys");
    QPushButton* selected = PushButton(this, kRemoveSelected, "Remove Selected Keys");
    right->addWidget(unused);
    right->addWidget(all);
    right->addWidget(selected);
    auto* legend = new QGroupBox(QStringLiteral("Legend"), this);
    auto* grid = new QGridLayout(legend);
    const std::pair<int, const char*> entries[] = {{keyicons::OddKeyUsed, "Odd Key (used)"},
                                                   {keyicons::EvenKeyUsed, "Even Key (used)"},
                                                   {keyicons::OddKeyUnused, "Odd Key (unused)"},
                                                   {keyicons::EvenKeyUnused, "Even Key (unused)"}};
    for (const auto& [icon, text] : entries) {
        // An empty QGridLayout already counts one row, so the first entry lands in row 1 and the
        // next ones below it.
        const int row = grid->rowCount();
        auto* picture = new QLabel(legend);
        picture->setPixmap(KeyBitmap(icon));
        grid->addWidget(picture, row, 0);
        grid->addWidget(new QLabel(QString::fromUtf8(text), legend), row, 1);
    }
    grid->setColumnStretch(1, 1);
    right->addWidget(legend);
    right->addStretch();
    QDialogButtonBox* buttons = ui::OkCancelButtons(*this, QStringLiteral("OK"));
    right->addWidget(buttons);
    layout->addLayout(right);

    connect(unused, &QPushButton::clicked, this, &CKeyManagementDialog::OnRemoveUnused);
    connect(all, &QPushButton::clicked, this, &CKeyManagementDialog::OnRemoveAll);
    connect(selected, &QPushButton::clicked, this, &CKeyManagementDialog::OnRemoveSelected);
    // Fills list_, so it has to come after the list is made.
    OnInitDialog();
    ui::KeepTitleVisible(*this);
}

void CKeyManagementDialog::OnInitDialog()
{
    changed = false;
    list_->clear();
    // Without a device both sizes are 0, and a negative size is raised to 0, so the row loops
    // simply do not run.
    fixedKeyListSize = device ? std::max(0, CurrentShort(*device, SIZE_FIXED_KEY_LIST)) : 0;
    pidListSize = device ? std::max(0, CurrentShort(*device, SIZE_PID_LIST)) : 0;
    // The position in this array is the image number worked out below: 2 for a used PID plus 1 for
    // an odd key. The order of the four ids must match that sum.
    keyImages_ = {keyicons::EvenKeyUnused, keyicons::OddKeyUnused, keyicons::EvenKeyUsed, keyicons::OddKeyUsed};
    if (!device) return;
    const FixedKeyTable keys(*device, fixedKeyListSize);
    for (int row = 0; row < fixedKeyListSize; ++row) {
        const int pid = keys.PidOf(row);
        if (pid == kNoFixedKeyPid) continue;
        // An odd key of a used PID gives 2 + 1 = 3, an even key of an unused one gives 0.
        // RowOfItem reads the sign back from the lowest bit.
        const int image = (PidIsUsed(pid) ? 2 : 0) + (keys.IsOdd(row) ? 1 : 0);
        auto* item = new QListWidgetItem(KeyIcon(keyImages_[static_cast<size_t>(image)]),
                                         QString::fromStdString(NumberWithHex(static_cast<uint16_t>(pid))));
        item->setData(kImageRole, image);
        // Rows without a key get no item, so a row number can exceed the list's length: with keys
        // in rows 0 and 5, the second item goes in at index 1.
        list_->insertItem(std::min(row, list_->count()), item);
    }
}

bool CKeyManagementDialog::PidIsUsed(int pid)
{
    // One lock covers the whole scan and is released on either return.
    auto lock = device->LockValues();
    for (int row = 0; row < pidListSize; ++row)
        if (static_cast<uint16_t>(device->GetTableValue(PID, row, true)->AsShort()) == pid) return true;
    return false;
}

int CKeyManagementDialog::RowOfItem(const QListWidgetItem& item)
{
    const bool odd = item.data(kImageRole).toInt() % 2 == 1;
    // The PID is read back from the item's text, so the text must go on starting with the number.
    // A text without one counts as PID 0.
    const int pid = static_cast<int>(LeadingNumber(item.text().toStdString()).value_or(0));
    return FixedKeyTable(*device, fixedKeyListSize).FindRow(pid, odd);
}

void CKeyManagementDialog::OnRemoveSelected()
{
    if (!device) return;
    if (list_->selectedItems().isEmpty()) {
        ui::ShowMessage(this, "No keys are selected!", "ERROR");
        return;
    }
    changed = true;
    FixedKeyTable keys(*device, fixedKeyListSize);
    // Deleting an item takes it out of the list and moves the later ones up; going from the end
    // keeps the indexes still to be visited valid.
    for (int i = list_->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = list_->item(i);
        if (!item->isSelected()) continue;
        // The item's index is no row number where empty rows lie between, hence the search. An
        // item whose row is not found still leaves the list.
        const int row = RowOfItem(*item);
        if (row >= 0) keys.FreeRow(row);
        delete item;
    }
}

void CKeyManagementDialog::OnRemoveUnused()
{
    if (!device) return;
    FixedKeyTable keys(*device, fixedKeyListSize);
    for (int i = list_->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = list_->item(i);
        // Asks the PID table again instead of trusting the image, which shows the state at the
        // time the list was filled.
        if (PidIsUsed(static_cast<int>(LeadingNumber(item->text().toStdString()).value_or(0)))) continue;
        const int row = RowOfItem(*item);
        // Here an item without a row stays in the list and does not count as a change.
        if (row < 0) continue;
        keys.FreeRow(row);
        changed = true;
        delete item;
    }
}

void CKeyManagementDialog::OnRemoveAll()
{
    if (!device) return;
    FixedKeyTable keys(*device, fixedKeyListSize);
    // Walks the table and not the items; changed is set only when a row was occupied, so emptying
    // an empty table asks no question on Cancel.
    for (int row = 0; row < fixedKeyListSize; ++row)
        if (keys.PidOf(row) != kNoFixedKeyPid) {
            keys.FreeRow(row);
            changed = true;
        }
    list_->clear();
}

void CKeyManagementDialog::OnOK()
{
    // The flag is only ever raised, so a change the caller made earlier is not lost. A null
    // pointer means that the caller does not want to know.
    if (changed && callerChanged) *callerChanged = true;
    // The call must name QDialog: the class's own accept() calls OnOK, and an unqualified call
    // would recurse without end. The same holds for reject() in OnCancel.
    QDialog::accept();
}

void CKeyManagementDialog::OnCancel()
{
    if (changed) {
        // A refusal leaves the dialog open and the caller's flag as it was.
        if (!ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING")) return;
        // The removals stay staged: the caller must know, or it would send them unasked.
        if (callerChanged) *callerChanged = true;
    }
    QDialog::reject();
}
