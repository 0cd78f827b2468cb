#pragma once

#include <QPoint>
#include <Qt>
#include <string>

class QDialog;
class QWidget;

namespace testsupport {

// The operator's input as the window system hands it over: queued, and delivered to the windows
// when the event loop next turns (in order, through the same path as a click or a key on screen:
// the window's modality, focus and mouse grab). A loop that leaves user input queued (work run
// beside the event loop) holds it back. The widget's window must be shown.
void QueuePress(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
void QueueRelease(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
// A press and its release at the widget's centre.
void QueueClick(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
// A press and its release at the point of the widget (in its own coordinates): a line of a list
// (its viewport and the line's rectangle). Two of them in a row are a double click.
void QueueClickAt(QWidget* widget, const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
// Each character pressed and released (letters, digits, the point), into the widget's window,
// where the widget with the focus takes it.
void QueueKeys(QWidget* window, const std::string& keys);
void QueueKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The window system's request to close the window: what the close box of its title bar (or the
// desktop's close) sends.
void QueueClose(QWidget* window);
// The operator's ways out of a dialog: the press on its button of the rejecting role ("Exit",
// "Cancel"; press and release in one turn, see ClickInOneTurn), Escape, and the close box.
enum class WayOut { Button, Escape, CloseBox };
const char* NameOf(WayOut way);
// The way out given to the shown dialog, and what was queued delivered.
void LeaveBy(QDialog& dialog, WayOut way);
// A click whose press and release the window handles in one turn of its event loop, as when the
// window's thread was busy a moment: the press's effects (an edit ended by the focus it takes)
// have not run yet when the release clicks.
void ClickInOneTurn(QWidget* widget);
// Turns the event loop until what was queued has been delivered (once no work runs beside it).
void DeliverQueued();

}  // namespace testsupport
