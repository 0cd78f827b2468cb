#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "content/ContentPage.h"
#include "content/ProgramConfigPages.h"

namespace testsupport {

// A content page that records what the shared protocol asks of it: "load N", "delete N",
// "enabled"/"locked", "selected"/"unselected", "guide R", "add". Its entry area holds two edits
// and an "Add" button: Enter in the first edit moves to the second, in the second or on "Add"
// runs the add step, on "Modify" does nothing.
class TestPage : public ContentPage {
public:
    TestPage(ProgramConfigPages* owner, VProgramType ownKind, bool takesGuideRows = false)
        : ContentPage(owner, ownKind, QString::number(static_cast<int>(ownKind)),
                      SharedIds{ownKind == VProgramType::VideoStream || ownKind == VProgramType::GenericPid ? 1341 : 1289,
                                {1365, 1292, 1293}}),
          takesGuideRows_(takesGuideRows)
    {
        auto* layout = new QVBoxLayout(EntryArea());
        first = new QLineEdit(EntryArea());
        second = new QLineEdit(EntryArea());
        add = new QPushButton(QStringLiteral("Add"), EntryArea());
        modify = new QPushButton(QStringLiteral("Modify"), EntryArea());
        for (QWidget* control : std::initializer_list<QWidget*>{first, second, add, modify}) layout->addWidget(control);
        EnterMovesFocus(first, second);
        EnterRuns(second, [this] { events.push_back("add"); });
        EnterRuns(add, [this] { events.push_back("add"); });
        EnterDoesNothing({modify});
        QObject::connect(add, &QPushButton::clicked, [this] { events.push_back("add clicked"); });
    }

    // A staging step of the page.
    void Stage() { MarkChanged(); }
    int Row(int n) { return RowOfPosition(n); }

    std::vector<std::string> events;
    QLineEdit* first;
    QLineEdit* second;
    QPushButton* add;
    QPushButton* modify;

protected:
    void LoadProgram(int n) override { events.push_back("load " + std::to_string(n)); }
    void DeleteSelected() override { events.push_back("delete " + std::to_string(selectedProgram)); }
    void SetEntryEnabled(bool enabled) override { events.push_back(enabled ? "enabled" : "locked"); }
    void SetProgramSelected(bool selected) override { events.push_back(selected ? "selected" : "unselected"); }
    bool TakeOverGuideRow(int row) override
    {
        if (!takesGuideRows_) return false;
        events.push_back("guide " + std::to_string(row));
        return true;
    }

private:
    bool takesGuideRows_;
};

}  // namespace testsupport
