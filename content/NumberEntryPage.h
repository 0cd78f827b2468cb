#pragma once

#include <string>

#include "content/ContentPage.h"

class QLineEdit;
class QPushButton;

// What the MPE PID and MPE program pages share: an entry is one row of the page's kind whose
// VPROGRAM_NUMBER holds the one number the operator typed (a PID, a program number). The page
// shows an edit for the number with its add and delete buttons and "Delete All Programs"; the
// derived page adds its own add step.
class NumberEntryPage : public ContentPage {
    Q_OBJECT
public:
    static constexpr int kAddId = 1182;
    static constexpr int kDeleteId = 1183;
    static constexpr int kDeleteAllId = 1346;

    // What differs between the pages' entry controls.
    struct EntryControls {
        int editId;
        const char* label;
        const char* addText;
        const char* deleteText;
    };

    QLineEdit* EntryEdit() const { return entryEdit_; }
    QPushButton* AddButton() const { return addButton_; }
    QPushButton* DeleteButton() const { return deleteButton_; }
    QPushButton* DeleteAllButton() const { return deleteAllButton_; }

protected:
    NumberEntryPage(ProgramConfigPages* owner, VProgramType ownKind, const QString& caption, const SharedIds& ids,
                    const EntryControls& controls);

    // The page's text member exchanged with the edit.
    virtual std::string& EntryText() = 0;
    // The page's add step (its button, Enter in the edit or on the button).
    virtual void AddEntry() = 0;

    // The edit's text into the member / the member into the edit.
    void TakeValues();
    void ShowMembers();
    // After an add that got past the number's checks: the edit emptied and focused.
    void EndAdd();

    // The delete of the selected entry, or of the staged entire transport stream whatever is
    // selected; a selection that no shown row reaches stages nothing.
    void DeleteEntry();
    // Every row freed, whatever its kind; the entire transport stream stays.
    void DeleteAllEntries();
    // The number of entry n into the edit.
    void LoadEntry(int n);

    void LoadProgram(int n) override { LoadEntry(n); }
    void DeleteSelected() override { DeleteEntry(); }
    void SetEntryEnabled(bool enabled) override;
    void SetProgramSelected(bool selected) override;

private:
    void EndDelete();

    QLineEdit* entryEdit_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* deleteAllButton_ = nullptr;
};
