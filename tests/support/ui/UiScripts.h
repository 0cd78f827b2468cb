#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TrayIcon.h"

class QAction;
class QDialog;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
namespace ui {
class IpAddressEdit;
}

namespace testsupport {

// The rule beneath every script of the Qt test programs (their main installs it): a message box,
// dialog or file dialog that no script expects fails the test at once with its caption and text,
// and is answered as Escape would answer it (an OK box with OK, a question with No, a dialog
// rejected, a file dialog cancelled), so that a fault fails in moments instead of leaving a window
// that nobody closes. The scripts below answer the windows they did not expect the same way.
class UnscriptedWindows : public ui::Prompter, public ui::DialogRunner, public ui::FilePicker {
public:
    UnscriptedWindows();
    ui::Answer Ask(QWidget* parent, const ui::Message& message) override;
    int Run(QDialog& dialog) override;
    std::optional<std::string> Pick(QWidget* parent, const ui::FileRequest& request) override;

private:
    ui::ScopedPrompter prompter_;
    ui::ScopedDialogRunner runner_;
    ui::ScopedFilePicker picker_;
};

// Closes a modal window that runs past the ui kit's seams (a message box or dialog run with its
// own exec()) once it has stood for the patience given, and fails the test with its caption and
// text. The Qt test programs' main keeps one for their whole run.
class ModalWatchdog : public QObject {
public:
    explicit ModalWatchdog(std::chrono::milliseconds patience);

private:
    void Check();

    std::chrono::milliseconds patience_;
    QTimer timer_;
    QPointer<QWidget> seen_;  // the modal window of the last check
    std::chrono::steady_clock::time_point seenSince_;
};

// Answers message boxes from a script: each box must be the next expected one (caption and
// text compared exactly); a box nobody expected fails the test. Installed while it lives.
class ScriptedPrompter : public ui::Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Expects an OK box; with an icon given, the box must show that icon.
    ScriptedPrompter& Expect(const std::string& caption, const std::string& text,
                             std::optional<ui::Icon> icon = std::nullopt);
    // Expects a Yes/No question and answers it.
    ScriptedPrompter& ExpectQuestion(const std::string& caption, const std::string& text, bool yes);

    ui::Answer Ask(QWidget* parent, const ui::Message& message) override;
    // Every box shown, in order.
    const std::vector<ui::Message>& Shown() const { return shown_; }
    // Fails the test for expected boxes that never came.
    void VerifyDone();

private:
    struct Expected {
        ui::Message message;
        ui::Answer answer;
        std::optional<ui::Icon> icon;
    };
    std::deque<Expected> expected_;
    std::vector<ui::Message> shown_;
    ui::ScopedPrompter scope_;
};

// Runs modal dialogs from a script, as the operator would: each step gets the next dialog
// (shown, so that its widgets behave as on screen), fills its widgets and presses its buttons.
// After the step the runner waits (serving events, up to 10 s) for the dialog to end, so a step
// may start work that ends it later. A dialog nobody expected, one left running and one that ended
// more than once fail the test. Installed while it lives.
class ScriptedDialogs : public ui::DialogRunner {
public:
    using Step = std::function<void(QDialog&)>;
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    ScriptedDialogs& Then(Step step);
    int Run(QDialog& dialog) override;
    int Runs() const { return runs_; }
    void VerifyDone();

private:
    std::deque<Step> steps_;
    int runs_ = 0;
    ui::ScopedDialogRunner scope_;
};

// Answers file dialogs from a script and records the requests; a request nobody scripted fails
// the test.
class ScriptedFilePicker : public ui::FilePicker {
public:
    ScriptedFilePicker();
    ScriptedFilePicker& Answer(std::optional<std::string> path);
    std::optional<std::string> Pick(QWidget* parent, const ui::FileRequest& request) override;
    const std::vector<ui::FileRequest>& Requests() const { return requests_; }

private:
    std::deque<std::optional<std::string>> answers_;
    std::vector<ui::FileRequest> requests_;
    ui::ScopedFilePicker scope_;
};

// What a tray icon showed; kept by the test while the window owns the icon.
struct TrayRecord {
    bool added = false;
    bool removed = false;
    std::string tip;
    std::vector<int> icons;  // every icon id set, in order
    bool available = true;   // whether the desktop has a notification area
    ui::TrayIcon* icon = nullptr;  // the icon while it exists
};

class FakeTrayIcon : public ui::TrayIcon {
public:
    explicit FakeTrayIcon(std::shared_ptr<TrayRecord> record);
    ~FakeTrayIcon() override;
    void Add(int iconId, const QIcon&, const QString& tip) override;
    void Modify(int iconId, const QIcon&) override;
    void Remove() override;
    bool Available() const override { return record_->available; }

private:
    std::shared_ptr<TrayRecord> record_;
};

// Serves events until the condition holds or the time is up; answers the condition.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Follows the path of indexes below the tree (the first a top-level row, each further one a child
// of the item before; ChildAt starts below the item given) into item. A tree of another shape
// fails, naming the index it lacks, and leaves item null: ASSERT_TRUE(ItemAt(*tree, {0, 1}, item))
// stops the test there instead of letting it crash on a missing item.
::testing::AssertionResult ItemAt(const QTreeWidget& tree, const std::vector<int>& path, QTreeWidgetItem*& item);
::testing::AssertionResult ChildAt(QTreeWidgetItem* from, const std::vector<int>& path, QTreeWidgetItem*& item);
// Fails the test unless every column of the list is at least as wide as its title and texts ask
// and the columns all fit in the list's view, and the list in its window: none of them cut off or
// scrolled away.
void ExpectColumnsWhole(const QTreeView& list);
// Fails the test unless the window is at least at the minimum size its layout asks for.
void ExpectAtLeastLayoutMinimum(const QWidget& window);

// Presses the enabled button (or any clickable control) whose objectName is the id below root.
void Click(QWidget* root, int id);
// Presses the dialog's button box button of the accepting or the rejecting role.
void PressOk(QDialog& dialog);
void PressCancel(QDialog& dialog);
// Types text into the line edit with the id below root.
void Type(QWidget* root, int id, const std::string& text);
std::string TextOf(QWidget* root, int id);
// Fills the four fields of an address control from "a.b.c.d"; a "_" leaves its field blank.
void EnterAddress(ui::IpAddressEdit* address, const std::string& dotted);
// The operator's left click into the widget: its window shown and made the active one first, so
// the click moves the focus as on screen.
void OperatorClick(QWidget* widget);
// Keys typed one by one, each into whichever widget has the focus when it comes.
void TypeKeys(const std::string& keys);
// The action of a command id below root: the action with that objectName, the default action of the
// button with that objectName, or the action whose data lists the id. Fails the test when none.
QAction* CommandAction(QObject* root, int id);

}  // namespace testsupport
