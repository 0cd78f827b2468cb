/*
 * Puts mouse, key and close events into Qt's window system queue, so that they reach widgets by
 * the route real input takes. The queueing functions return before anything is handled; the
 * effects come when the event loop turns, either in the test's own loop or through DeliverQueued
 * and ClickInOneTurn. LeaveBy combines the two steps for a dialog. The events are addressed to a
 * native window, so the widget's window has to be shown first.
 */
#include "tests/support/ui/OperatorInput.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <optional>

namespace testsupport {
namespace {

using Queued = QWindowSystemInterface::AsynchronousDelivery;

QWindow* WindowOf(QWidget* widget)
{
    // A top-level widget has no window handle until its native window is created. The failure is
    // recorded here and callers return on null, so the test goes on without the input.
    QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
    EXPECT_NE(window, nullptr) << "the widget's window is not shown";
    return window;
}

void QueueMouse(QWidget* widget, Qt::MouseButton button, QEvent::Type type, std::optional<QPoint> at = std::nullopt)
{
    QWindow* window = WindowOf(widget);
    if (!window) return;
    const QPoint point = at.value_or(widget->rect().center());
    // The event needs the point in the window's coordinates and in the screen's, while callers
    // give it in the widget's own.
    const QPoint local = widget->mapTo(widget->window(), point);
    const QPoint global = widget->mapToGlobal(point);
    // Qt expects the buttons held after the event: a press includes its own button, a release of
    // the only button leaves none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, held, button, type);
}

}  // namespace

void QueuePress(QWidget* widget, Qt::MouseButton button) { QueueMouse(widget, button, QEvent::MouseButtonPress); }

void QueueRelease(QWidget* widget, Qt::MouseButton button) { QueueMouse(widget, button, QEvent::MouseButtonRelease); }

void QueueClick(QWidget* widget, Qt::MouseButton button)
{
    QueuePress(widget, button);
    QueueRelease(widget, button);
}

void QueueKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow* handle = WindowOf(window);
    if (!handle) return;
    QWindowSystemInterface::handleKeyEvent<Queued>(handle, QEvent::KeyPress, key, modifiers);
    QWindowSystemInterface::handleKeyEvent<Queued>(handle, QEvent::KeyRelease, key, modifiers);
}

void QueueKeys(QWidget* window, const std::string& keys)
{
    QWindow* handle = WindowOf(window);
    if (!handle) return;
    for (const char key : keys) {
        // The key codes of letters, digits and the point are their upper-case characters.
        const QString text(QChar::fromLatin1(key));
        // For 'a' the code is 65, that of 'A', while the text stays \"a\"; an edit inserts the
        // text, not the code.
        const int code = QChar::fromLatin1(key).toUpper().unicode();
        QWindowSystemInterface::handleKeyEvent<Queued>(handle, QEvent::KeyPress, code, Qt::NoModifier, text);
        QWindowSystemInterface::handleKeyEvent<Queued>(handle, QEvent::KeyRelease, code, Qt::NoModifier, text);
    }
}

void QueueClickAt(QWidget* widget, const QPoint& at, Qt::MouseButton button)
{
    QueueMouse(widget, button, QEvent::MouseButtonPress, at);
    QueueMouse(widget, button, QEvent::MouseButtonRelease, at);
}

void QueueClose(QWidget* window)
{
    if (QWindow* handle = WindowOf(window)) QWindowSystemInterface::handleCloseEvent<Queued>(handle);
}

const char* NameOf(WayOut way)
{
    switch (way) {
        case WayOut::Button: return "the rejecting button";
        case WayOut::Escape: return "Escape";
        case WayOut::CloseBox: return "the close box";
    }
    return "?";
}

void LeaveBy(QDialog& dialog, WayOut way)
{
    switch (way) {
        case WayOut::Button: {
            QAbstractButton* button = nullptr;
            for (const QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
                for (QAbstractButton* candidate : buttons->buttons())
                    if (!button && buttons->buttonRole(candidate) == QDialogButtonBox::RejectRole) button = candidate;
            // The assertion returns from LeaveBy at once, so nothing is clicked or delivered.
            ASSERT_NE(button, nullptr) << "the dialog has no button of the rejecting role";
            ClickInOneTurn(button);
            break;
        }
        case WayOut::Escape: QueueKey(&dialog, Qt::Key_Escape); break;
        case WayOut::CloseBox: QueueClose(&dialog); break;
    }
    DeliverQueued();
}

void ClickInOneTurn(QWidget* widget)
{
    QueueClick(widget);
    QCoreApplication::processEvents();
}

void DeliverQueued()
{
    // Handling one event can post others, such as a close that follows from a click, so a single
    // pass may not be enough. The passes do not wait for timers or threads that are not ready yet.
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
}

}  // namespace testsupport
