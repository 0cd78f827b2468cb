/*
 * Builds the number edit with its add and delete buttons and moves text between that edit and the
 * derived page's string. Buttons and Enter lead to AddEntry, which the derived page supplies, or
 * to one of two deletes, which both finish in EndDelete. The edit and the string do not follow
 * each other: TakeValues has to run before the string is used, ShowMembers after it was changed.
 */
#include "content/NumberEntryPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "content/ProgramConfigPages.h"
#include "content/ProgramTable.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Dialogs.h"

NumberEntryPage::NumberEntryPage(ProgramConfigPages* owner, VProgramType ownKind, const QString& caption,
                                 const SharedIds& ids, const EntryControls& controls)
    : ContentPage(owner, ownKind, caption, ids)
{
    auto* layout = new QGridLayout(EntryArea());
    layout->addWidget(new QLabel(QString::fromLatin1(controls.label), EntryArea()), 0, 0);
    entryEdit_ = new QLineEdit(EntryArea());
    entryEdit_->setObjectName(ui::IdName(controls.editId));
    layout->addWidget(entryEdit_, 0, 1);
    const auto button = [this](int id, const char* text) {
        auto* made = new QPushButton(QString::fromLatin1(text), EntryArea());
        made->setObjectName(ui::IdName(id));
        return made;
    };
    addButton_ = button(kAddId, controls.addText);
    deleteButton_ = button(kDeleteId, controls.deleteText);
    deleteAllButton_ = button(kDeleteAllId, "Delete All Programs");
    layout->addWidget(addButton_, 0, 2);
    layout->addWidget(deleteButton_, 1, 2);
    layout->setRowStretch(2, 1);
    layout->addWidget(deleteAllButton_, 3, 0, 1, 3);
    // Off until SetProgramSelected reports a selection.
    deleteButton_->setEnabled(false);

    connect(addButton_, &QPushButton::clicked, this, [this] { AddEntry(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteEntry(); });
    connect(deleteAllButton_, &QPushButton::clicked, this, [this] { DeleteAllEntries(); });

    EnterRuns(entryEdit_, [this] { AddEntry(); });
    EnterRuns(addButton_, [this] { AddEntry(); });
    EnterDoesNothing({deleteButton_, deleteAllButton_});
}

void NumberEntryPage::TakeValues() { EntryText() = entryEdit_->text().toStdString(); }

void NumberEntryPage::ShowMembers() { entryEdit_->setText(QString::fromStdString(EntryText())); }

void NumberEntryPage::EndAdd()
{
    EntryText().clear();
    entryEdit_->setFocus();
    ShowMembers();
}

void NumberEntryPage::DeleteEntry()
{
    // On false the typed text and the selection stay as they are.
    if (!DeleteSelectedEntry()) return;
    EndDelete();
}

void NumberEntryPage::DeleteAllEntries()
{
    DeleteEveryEntry();
    EndDelete();
}

void NumberEntryPage::EndDelete()
{
    EntryText().clear();
    entryEdit_->setFocus();
    // Lifts a button that is still drawn pressed before it is disabled.
    deleteButton_->setDown(false);
    deleteButton_->setEnabled(false);
    selectedProgram = -1;
    ShowMembers();
}

void NumberEntryPage::LoadEntry(int n)
{
    // A position without a row comes back negative and leaves the edit alone.
    const int row = RowOfPosition(n);
    if (row < 0) return;
    {
        auto lock = device->LockValues();
        EntryText() = device->GetTableValue(VPROGRAM_NUMBER, row, true)->Text();
    }
    sheet->SetSelectedProgram(-1);
    ShowMembers();
}

void NumberEntryPage::SetEntryEnabled(bool enabled)
{
    // The delete button is left out: it follows the selection through SetProgramSelected.
    for (QWidget* control : std::initializer_list<QWidget*>{entryEdit_, addButton_, deleteAllButton_})
        control->setEnabled(enabled);
}

void NumberEntryPage::SetProgramSelected(bool selected) { deleteButton_->setEnabled(selected); }
