#pragma once

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <vector>

class QAbstractButton;
class QEvent;
class QWidget;

namespace ui {

// The repeat rule of work run beside the event loop, inside the ui kit (Busy.cpp runs it; the
// dialogs reach it only through RunBeside, Busy.h): which of the operator's input queued during the
// work repeats the command that started it, and is let go.
//
// Work runs in a loop that leaves the operator's input queued. When the work has ended that input
// reaches the windows, except what would give the command that started the work once more: its
// button clicked again, or activated by Space, by Enter or by its mnemonic. Enter gives the
// command when it comes to the button itself, or when it comes up to the window of the default
// button with no widget on its way having taken it (an item editor or another push button takes
// Enter itself). A field of that window (a line edit that is no item editor) passes Enter on up
// after it has acted on it: that Enter is let go at the field already, so that the field acts on
// it no more than the command does. Everything else reaches its widget.
//
// The button that starts work is the one whose click is being handled when the work begins,
// whatever the command asked in between: a question runs an event loop of its own, one level
// deeper, so the clicks that answer it are followed at that level and leave the command's alone.
// At each level the application's event filter follows the release of a click or of Space on a
// button, the timer on which a mnemonic's animated click ends, and the button's released signal,
// which every click emits (one that the program makes, Enter on a default button among them).
// Other input, a timer or a posted call at that level ends it: work begun there was not begun by
// the button.
class RepeatRule : public QObject {
public:
    // Follows the operator's strokes from now on, through an event filter on the application.
    explicit RepeatRule(QObject* parent = nullptr);

    // Work begins: when the current level of the event loops is handling a button's click, that
    // button started it, and its repeats are let go until the input queued meanwhile is through.
    void WorkBegins();
    // Whether a button started work whose queued input has not been delivered yet.
    bool Started() const { return !starts_.empty(); }
    // Once no work runs any more: delivers the input queued meanwhile, with the repeats of the
    // starting commands let go, then forgets those buttons. What the input starts anew stays.
    void DeliverQueuedInput();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Start {
        QPointer<QAbstractButton> button;
        uint64_t number = 0;
        int letGo = 0;  // the mouse button or the key of a repeat let go, until its release
    };

    // A button's release ends its click, whoever makes it: the operator or the program.
    void OnReleased();

    // The level of the event loops on the window's thread that is handling the event.
    std::size_t LoopLevel() const;
    // Records the button whose click the current level of the event loops is handling (null: none).
    void Activate(QAbstractButton* button);
    // Drops what the levels deeper than the current one recorded: their loops have ended.
    void ForgetEndedLevels();
    // The button whose click the current level is handling, as recorded (null: none).
    QAbstractButton* Activating() const;
    // Records what the input handed to the widget activates at the current level.
    void Follow(QObject* watched, QEvent* event);

    // Whether the input handed to the widget activates the button: a click on it; Space, Enter or
    // its mnemonic on it; Enter that comes up to its window, unhandled on the way, or to a field of
    // its window, while it is the default button. The stroke's mouse button or key (-1 for a
    // mnemonic), or 0.
    static int Activation(const QAbstractButton& button, const QWidget& watched, QEvent* event);
    // Answers true for input that repeats the command of work that started from a button: it is
    // let go, and so is the release of a press let go.
    bool LetGo(const QWidget& watched, QEvent* event);

    std::vector<QPointer<QAbstractButton>> activating_;  // by loop level: the button whose click is being handled
    std::vector<Start> starts_;  // the buttons that started work, until its queued input is through
    uint64_t nextStart_ = 0;
};

}  // namespace ui
