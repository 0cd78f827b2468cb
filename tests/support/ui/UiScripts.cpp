/*
 * Stands in for the operator wherever the program would open a message box, a dialog or a file
 * dialog, and offers helpers that find and work controls by id. The scripted classes hold queues:
 * a test fills them in advance, each request takes the front entry, and a request with an empty
 * queue fails the test but still gets an answer, so nothing blocks. Prompts and dialogs left over
 * are reported by VerifyDone, which their destructors call. A watchdog closes modal windows that
 * came up by another way.
 */
#include "tests/support/ui/UiScripts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

#include "platform/ui/IpAddressEdit.h"

namespace testsupport {
namespace {

// A window no script expects: the failure names it, and the answer is Escape's.
ui::Answer Unexpected(const ui::Message& message)
{
    ADD_FAILURE() << "unexpected message box \"" << message.caption << "\": " << message.text;
    // A YesNo question gets No, so that the program does not go ahead with something the test did
    // not approve.
    return message.buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::Ok;
}

int Unexpected(QDialog& dialog)
{
    ADD_FAILURE() << "unexpected dialog \"" << dialog.windowTitle().toStdString() << "\"";
    // The dialog is rejected without being shown, which sets the result returned below.
    dialog.reject();
    return dialog.result();
}

std::optional<std::string> Unexpected(const ui::FileRequest& request)
{
    ADD_FAILURE() << "unexpected file dialog (" << (request.save ? "save" : "open") << ", filter \"" << request.filter
                  << "\")";
    return std::nullopt;
}

}  // namespace

// The object hands itself to its three scope members, so it answers prompts, dialogs and file
// requests alike.
UnscriptedWindows::UnscriptedWindows() : prompter_(*this), runner_(*this), picker_(*this) {}

ui::Answer UnscriptedWindows::Ask(QWidget*, const ui::Message& message) { return Unexpected(message); }
int UnscriptedWindows::Run(QDialog& dialog) { return Unexpected(dialog); }
std::optional<std::string> UnscriptedWindows::Pick(QWidget*, const ui::FileRequest& request)
{
    return Unexpected(request);
}

ModalWatchdog::ModalWatchdog(std::chrono::milliseconds patience) : patience_(patience)
{
    connect(&timer_, &QTimer::timeout, this, &ModalWatchdog::Check);
    // Looks ten times within the patience but not more often than every 20 ms: a patience of 2 s
    // gives a check every 200 ms.
    timer_.start(std::max(patience / 10, std::chrono::milliseconds(20)));
}

void ModalWatchdog::Check()
{
    QWidget* modal = QApplication::activeModalWidget();
    const auto now = std::chrono::steady_clock::now();
    // A different modal window, or none, restarts the clock, so the patience applies to one window
    // and not to a series of short ones.
    if (modal != seen_) {
        seen_ = modal;
        seenSince_ = now;
        return;
    }
    if (!modal || now - seenSince_ < patience_) return;
    std::string text;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text().toStdString();
    ADD_FAILURE() << "a modal window ran past the ui kit's seams: \"" << modal->windowTitle().toStdString()
                  << "\": " << text << " (closed after " << patience_.count() << " ms)";
    // Forgetting the window before closing it gives it a fresh period of patience if it stays
    // open, instead of a failure at each tick.
    seen_ = nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(QDialog::Rejected);
    else
        modal->close();
}

ScriptedPrompter::ScriptedPrompter() : scope_(*this) {}
ScriptedPrompter::~ScriptedPrompter() { VerifyDone(); }

ScriptedPrompter& ScriptedPrompter::Expect(const std::string& caption, const std::string& text,
                                           std::optional<ui::Icon> icon)
{
    // The icon inside the message is only a filler. Ask compares the separate optional icon, and
    // leaves the icon unchecked when none is given.
    expected_.push_back({ui::Message{text, caption, ui::Buttons::Ok, ui::Icon::None}, ui::Answer::Ok, icon});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::ExpectQuestion(const std::string& caption, const std::string& text, bool yes)
{
    expected_.push_back(
        {ui::Message{text, caption, ui::Buttons::YesNo, ui::Icon::None}, yes ? ui::Answer::Yes : ui::Answer::No,
         std::nullopt});
    return *this;
}

ui::Answer ScriptedPrompter::Ask(QWidget*, const ui::Message& message)
{
    // The message is recorded before the queue is looked at, so unexpected ones appear in shown_
    // as well.
    shown_.push_back(message);
    if (expected_.empty()) return Unexpected(message);
    const Expected next = expected_.front();
    // The entry is used up even when the comparisons below fail. Expectations are matched strictly
    // in order, and the scripted answer is given despite a mismatch, so the program can continue.
    expected_.pop_front();
    EXPECT_EQ(next.message.caption, message.caption);
    EXPECT_EQ(next.message.text, message.text);
    EXPECT_EQ(next.message.buttons, message.buttons) << message.text;
    if (next.icon) {
        EXPECT_EQ(*next.icon, message.icon) << message.text;
    }
    return next.answer;
}

void ScriptedPrompter::VerifyDone()
{
    for (const Expected& missing : expected_)
        ADD_FAILURE() << "message box never shown \"" << missing.message.caption << "\": " << missing.message.text;
    // Clearing the queue keeps the destructor from reporting the same entries again after a test
    // has called VerifyDone itself.
    expected_.clear();
}

ScriptedDialogs::ScriptedDialogs() : scope_(*this) {}
ScriptedDialogs::~ScriptedDialogs() { VerifyDone(); }

ScriptedDialogs& ScriptedDialogs::Then(Step step)
{
    steps_.push_back(std::move(step));
    return *this;
}

// Plays the part of a modal run: shows the dialog, lets the next step act on it, waits for its end
// and returns its result.
int ScriptedDialogs::Run(QDialog& dialog)
{
    ++runs_;
    const std::string title = dialog.windowTitle().toStdString();
    if (steps_.empty()) return Unexpected(dialog);
    Step step = std::move(steps_.front());
    // The step leaves the queue before it runs, so a second dialog opened from within it takes the
    // following step.
    steps_.pop_front();
    int ends = 0;
    const QMetaObject::Connection counting = QObject::connect(&dialog, &QDialog::finished, [&ends] { ++ends; });
    // A dialog that is run again must not return the result of its earlier run.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    step(dialog);
    // The step may return before the dialog ends, for instance when work it started closes the
    // dialog later. The loop turns for up to 10 s until then.
    WaitFor([&ends] { return ends > 0; }, 10000);
    // The lambda refers to the local counter, so it must be disconnected before this function
    // returns. Doing it here also keeps the forced reject below out of the count.
    QObject::disconnect(counting);
    if (ends == 0) {
        ADD_FAILURE() << "the script left \"" << title << "\" running";
        dialog.reject();
    }
    // Two ends can happen when a step closes a dialog that also closes itself.
    EXPECT_LE(ends, 1) << "\"" << title << "\" ended more than once";
    dialog.hide();
    return dialog.result();
}

void ScriptedDialogs::VerifyDone()
{
    if (!steps_.empty()) ADD_FAILURE() << steps_.size() << " scripted dialog(s) never ran";
    steps_.clear();
}

ScriptedFilePicker::ScriptedFilePicker() : scope_(*this) {}

ScriptedFilePicker& ScriptedFilePicker::Answer(std::optional<std::string> path)
{
    // An empty optional is a scripted cancel. It gives the program the same answer as an
    // unexpected request, but without a failure.
    answers_.push_back(std::move(path));
    return *this;
}

std::optional<std::string> ScriptedFilePicker::Pick(QWidget*, const ui::FileRequest& request)
{
    requests_.push_back(request);
    if (answers_.empty()) return Unexpected(request);
    std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// The record is shared with the test and can outlive the icon. Its pointer back to the icon is
// cleared on destruction, so a test can see whether the icon still exists.
FakeTrayIcon::FakeTrayIcon(std::shared_ptr<TrayRecord> record) : record_(std::move(record)) { record_->icon = this; }
FakeTrayIcon::~FakeTrayIcon() { record_->icon = nullptr; }

void FakeTrayIcon::Add(int iconId, const QIcon&, const QString& tip)
{
    record_->added = true;
    record_->tip = tip.toStdString();
    record_->icons.push_back(iconId);
}

// Add and Modify append to the same list, so it holds the sequence of icons shown, repeats
// included.
void FakeTrayIcon::Modify(int iconId, const QIcon&) { record_->icons.push_back(iconId); }
void FakeTrayIcon::Remove() { record_->removed = true; }

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0. The 10 ms bound a batch of events, but a single slow handler can still overrun
    // the deadline.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

namespace {

// Follows the path from the item (null: the tree's top level).
::testing::AssertionResult Follow(const QTreeWidget* tree, QTreeWidgetItem* from, const std::vector<int>& path,
                                  QTreeWidgetItem*& item)
{
    // An empty path succeeds and yields the starting item, which is null when the search starts at
    // the tree.
    item = from;
    std::string followed;
    for (const int index : path) {
        followed += (followed.empty() ? "" : "/") + std::to_string(index);
        // The tree is needed only while item is null, at the first step from the top level; that
        // is why ChildAt can pass a null tree. In a tree with two top-level items, the path {2, 0}
        // stops at \"2\" and reports 2 at that level.
        const int count = item ? item->childCount() : tree->topLevelItemCount();
        if (index < 0 || index >= count) {
            item = nullptr;
            return ::testing::AssertionFailure() << "the tree has no item " << followed << " (" << count
                                                 << " at that level)";
        }
        item = item ? item->child(index) : tree->topLevelItem(index);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult ItemAt(const QTreeWidget& tree, const std::vector<int>& path, QTreeWidgetItem*& item)
{
    return Follow(&tree, nullptr, path, item);
}

::testing::AssertionResult ChildAt(QTreeWidgetItem* from, const std::vector<int>& path, QTreeWidgetItem*& item)
{
    if (!from) {
        item = nullptr;
        return ::testing::AssertionFailure() << "no item to follow the path from";
    }
    return Follow(nullptr, from, path, item);
}

void ExpectColumnsWhole(const QTreeView& list)
{
    const QHeaderView* header = list.header();
    // QTreeView makes sizeHintForColumn protected, while its base class has it public, so the call
    // goes through the base.
    const auto& view = static_cast<const QAbstractItemView&>(list);
    for (int column = 0; column < header->count(); ++column) {
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "title of column " << column;
        EXPECT_GE(header->sectionSize(column), view.sizeHintForColumn(column)) << "texts of column " << column;
    }
    EXPECT_LE(header->length(), list.viewport()->width()) << "the columns do not fit in the list";
    const QWidget* window = list.window();
    // The list's right edge is mapped into the window, since a list can hold its columns and still
    // reach beyond the window.
    EXPECT_LE(list.mapTo(window, QPoint(list.width(), 0)).x(), window->width()) << "the list is cut off by its window";
}

void ExpectAtLeastLayoutMinimum(const QWidget& window)
{
    const std::string title = window.windowTitle().toStdString();
    EXPECT_GE(window.width(), window.minimumSizeHint().width()) << title;
    EXPECT_GE(window.height(), window.minimumSizeHint().height()) << title;
}

void Click(QWidget* root, int id)
{
    auto* button = root->findChild<QAbstractButton*>(ui::IdName(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    // Clicking a disabled button does nothing in Qt, so without this check a test would fail later
    // and less clearly. The assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(button->isEnabled()) << "button " << id << " is disabled";
    button->click();
}

namespace {

void PressRole(QDialog& dialog, QDialogButtonBox::ButtonRole role)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr) << "\"" << dialog.windowTitle().toStdString() << "\" has no button box";
    for (QAbstractButton* button : box->buttons()) {
        // The first button of the role decides: if it is disabled the helper fails and does not
        // try another.
        if (box->buttonRole(button) != role) continue;
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString() << " is disabled";
        button->click();
        return;
    }
    ADD_FAILURE() << "\"" << dialog.windowTitle().toStdString() << "\" has no button of role " << role;
}

}  // namespace

void PressOk(QDialog& dialog) { PressRole(dialog, QDialogButtonBox::AcceptRole); }
void PressCancel(QDialog& dialog) { PressRole(dialog, QDialogButtonBox::RejectRole); }

void Type(QWidget* root, int id, const std::string& text)
{
    auto* edit = root->findChild<QLineEdit*>(ui::IdName(id));
    ASSERT_NE(edit, nullptr) << "no edit " << id;
    edit->setFocus();
    edit->selectAll();
    // Inserting over the selection replaces the old text and passes the edit's validator, which
    // setText would bypass. An empty text clears the edit.
    edit->insert(QString::fromStdString(text));
}

void EnterAddress(ui::IpAddressEdit* address, const std::string& dotted)
{
    ASSERT_NE(address, nullptr);
    const QStringList parts = QString::fromStdString(dotted).split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 4) << dotted;
    // An underscore stands for a field left empty: \"10._.0.1\" clears the second field and fills
    // the others.
    for (int i = 0; i < 4; ++i) address->Field(i)->setText(parts[i] == QStringLiteral("_") ? QString() : parts[i]);
}

void OperatorClick(QWidget* widget)
{
    QWidget* window = widget->window();
    window->show();
    window->activateWindow();
    // Keyboard focus takes effect only in an active window, so the click waits for that; TypeKeys
    // can then find the widget that took the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << "\"" << window->windowTitle().toStdString() << "\" not active";
    QTest::mouseClick(widget, Qt::LeftButton);
}

void TypeKeys(const std::string& keys)
{
    for (char key : keys) {
        // The focus is looked up again for each character, because a key may move it to another
        // widget.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the focus for '" << key << "'";
        QTest::keyClick(focus, key);
    }
}

std::string TextOf(QWidget* root, int id)
{
    QObject* control = root->findChild<QObject*>(ui::IdName(id));
    // The casts give null for a missing control as well as for one of another kind, so both cases
    // end in the failure below.
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
    ADD_FAILURE() << "no text control " << id;
    return {};
}

QAction* CommandAction(QObject* root, int id)
{
    // Looks for an action with the id's name, then for a tool button's default action, and last
    // for an action whose data lists the id. Data that holds no list converts to an empty one and
    // does not match.
    if (auto* action = root->findChild<QAction*>(ui::IdName(id))) return action;
    if (auto* button = root->findChild<QToolButton*>(ui::IdName(id)))
        if (button->defaultAction()) return button->defaultAction();
    for (QAction* action : root->findChildren<QAction*>())
        if (action->data().value<QList<int>>().contains(id)) return action;
    ADD_FAILURE() << "no command " << id;
    return nullptr;
}

}  // namespace testsupport
