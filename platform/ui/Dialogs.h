#pragma once

#include <QString>
#include <span>

class QDialog;
class QDialogButtonBox;
class QKeyEvent;
class QTreeView;
class QWidget;

// How a dialog of this console is written and tested
// ---------------------------------------------------
// - A dialog is a QDialog subclass. Its constructor builds the widgets in layouts and keeps the
//   controls it touches as members. A control or command that has an id (the number that the
//   dialog gives it, a constant of the dialog class such as CPasswordEntryDlg::kPasswordEdit) gets
//   that number as its objectName (ui::IdName(1108)), so tests and readers find it with
//   findChild<QLineEdit*>(ui::IdName(1108)); the number is never the mechanism.
// - Widgets are filled before the run: by the constructor from what it is given (the receiver),
//   or by a setter the opener calls. OK and Cancel are a QDialogButtonBox (ui::OkCancelButtons)
//   wired to accept() and reject(); a dialog whose OK checks or sends something overrides accept()
//   and calls QDialog::accept() only when it is done. Enter presses the default button and Escape
//   rejects, as Qt does; a dialog whose rules differ overrides keyPressEvent for those keys only.
// - The opener runs it with ui::Exec(dialog) (QDialog::exec() in the program) and reads the result
//   and the dialog's getters afterwards. Messages go through ui::ShowMessage / ui::AskYesNo, file
//   dialogs through ui::PickFile.
// - Work that can block for more than a moment (every exchange with a receiver, probes) runs
//   beside the event loop through ui::RunBeside (platform/ui/Busy.h): the caller gets the answer as
//   from a blocking call while the windows keep painting and show the wait cursor; what the
//   operator types and clicks meanwhile stays queued and arrives after the work, and a message
//   opened meanwhile takes input as usual. Work that the window goes on beside (the start-up
//   search, a firmware transfer that "Exit" can cancel, the content pages' timed refresh) runs on
//   a ui::BesideWork member whose finished signal carries on. Timers are QTimer members or
//   QTimer::singleShot.
// - What a dialog does when the operator has finished an edit and that must wait for the widget
//   to be done (an in-place editor closed, a field left) is an edit report (ui::PostEditReport),
//   and a command that exchanges with the receiver first settles them (ui::SettleEditReports):
//   a refused edit stops it, a taken one goes out with it.
// - A dialog opens at the size its contents need and never below the minimum its layout gives it
//   (Qt keeps a window at its layout's minimum unless the window's own minimum is set; the ui kit
//   never sets one that replaces it). A list whose columns fit their contents sets its minimum
//   width from ui::FitColumns when the dialog opens; rows added afterwards refit the columns only,
//   so the list scrolls and the window keeps the size the operator gave it.
// - Tests (tests/support/ui) install a ScriptedDialogs runner whose steps fill the real widgets and
//   press the real buttons, a ScriptedPrompter that expects every message box by caption and text,
//   and a ScriptedFilePicker; anything unscripted fails the test instead of opening a window.
namespace ui {

// The objectName that carries the id that a dialog gives one of its controls ("1108").
inline QString IdName(int id) { return QString::number(id); }

class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // Runs the dialog until it ends; answers its result.
    virtual int Run(QDialog& dialog) = 0;
};

// Runs the dialog modally and answers its result (QDialog::Accepted, Rejected or the code given to
// done()). The program runs QDialog::exec() with the normal cursor, putting any wait cursor back
// afterwards; a test runs it from its script.
int Exec(QDialog& dialog);

// Installs a runner for the lifetime of this object (tests); the previous one comes back after.
class ScopedDialogRunner {
public:
    explicit ScopedDialogRunner(DialogRunner& runner);
    ~ScopedDialogRunner();
    ScopedDialogRunner(const ScopedDialogRunner&) = delete;
    ScopedDialogRunner& operator=(const ScopedDialogRunner&) = delete;

private:
    DialogRunner* previous_;
};

// The row of a dialog's two buttons: the default button with acceptText (accept()) and "Cancel"
// (reject()).
QDialogButtonBox* OkCancelButtons(QDialog& dialog, const QString& acceptText);

// The row of a settings dialog's two buttons: "Apply" (accepting role, objectName applyId; the
// caller connects its accepted signal to the dialog's apply) and "Exit" (objectName 2, reject()).
// Neither is pressed by Enter unless it has the focus.
QDialogButtonBox* ApplyExitButtons(QDialog& dialog, int applyId);

// Ends the edit open in the dialog as the press on its rejecting button ("Exit", "Cancel") ends it:
// that button takes the focus (with none, the focus just leaves the widget that has it), so an
// in-place editor closes with what was typed and a field is left, each posting its edit report;
// then settles the edit reports. False when one of them refused its edit (it has said why): the
// way out stops there and the dialog stays. What a dialog that asks before it drops staged edits
// does first on every way out (its reject(): the button, Escape, the close box), so that an edit
// taken counts as a change before it asks.
bool EndOpenEdit(QDialog& dialog);

// Whether the key is Return or Enter without a modifier: what a dialog with Enter rules of its
// own handles in keyPressEvent.
bool IsEnterKey(const QKeyEvent& event);
// Presses the enabled push button that has the window's focus, if one has it: what Enter does in
// the dialogs whose OK ends them only from their "Apply" button.
void PressFocusedButton(const QWidget& window);

// Keeps the window at least wide enough for its title to show whole in the title bar, and at least
// at the minimum size its layout gives it, as that changes: the wider of the two counts.
void KeepTitleVisible(QWidget& window);

// Widens each column of the list to its title and its texts, with a little room beside them and
// never below its given width (columns beyond the widths given: no least width), and answers the
// width the list needs to show every column whole beside a vertical scroll bar.
int FitColumns(QTreeView& list, std::span<const int> leastWidths);
// The width a column of the list needs for the text, with the room FitColumns leaves: a least width
// for a column that may come to hold it.
int CellWidth(const QTreeView& list, const QString& text);

}  // namespace ui
