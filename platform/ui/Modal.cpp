/*
 * Runs dialogs modally and routes their keys, buttons and close box to OnOK and OnCancel. RunModal
 * resets the dialog, calls OnInitDialog and hands it to the current runner, whose local loop spins
 * until done() emits finished.
 */
#include "platform/ui/Modal.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/ui/Busy.h"
#include "platform/ui/Commands.h"

namespace ui {
namespace {

class EventLoopRunner : public ModalRunner {
public:
    int Run(Dialog& dialog) override
    {
        CursorsSuspended normalCursor;
        QEventLoop loop;
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        dialog.setWindowModality(Qt::ApplicationModal);
        if (dialog.ShowOnRun()) dialog.show();
        // A dialog can end while it is being shown. quit() has no effect on a loop that has not
        // started, so exec() would then wait for a signal already sent.
        if (!dialog.Ended()) loop.exec(QEventLoop::DialogExec);
        return dialog.result();
    }
};

EventLoopRunner eventLoopRunner;
ModalRunner* currentRunner = &eventLoopRunner;

}  // namespace

Dialog::Dialog(QWidget* parent) : QDialog(parent) {}

QWidget* OkCancelButtons(Dialog& dialog, const QString& okText)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    SetControlId(ok, IdOk);
    SetControlId(cancel, IdCancel);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnCancel(); });
    return buttons;
}

void Dialog::done(int result)
{
    // Set before the base call, because that emits finished and its receivers may ask Ended().
    ended_ = true;
    QDialog::done(result);
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter carries KeypadModifier, so it counts as unmodified too.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            if (button->isEnabled()) button->click();
        } else {
            OnOK();
        }
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OnCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::closeEvent(QCloseEvent* event)
{
    // Qt must not close the window itself: an overridden OnCancel may decide to keep the dialog
    // open.
    event->ignore();
    OnCancel();
}

int RunModal(Dialog& dialog)
{
    // Clears what an earlier run left, so one dialog object can be run again.
    dialog.ended_ = false;
    dialog.setResult(0);
    dialog.OnInitDialog();
    if (dialog.Ended()) return dialog.result();
    return currentRunner->Run(dialog);
}

ScopedModalRunner::ScopedModalRunner(ModalRunner& runner) : previous_(currentRunner) { currentRunner = &runner; }
ScopedModalRunner::~ScopedModalRunner() { currentRunner = previous_; }

}  // namespace ui
