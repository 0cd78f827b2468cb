#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QPixmap;

namespace ui {

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Takes every override cursor (the wait cursor) away for its lifetime and puts them back
// after: a dialog or message box that the operator works in shows the normal cursor.
class CursorsSuspended {
public:
    CursorsSuspended();
    ~CursorsSuspended();
    CursorsSuspended(const CursorsSuspended&) = delete;
    CursorsSuspended& operator=(const CursorsSuspended&) = delete;

private:
    std::vector<Qt::CursorShape> shapes_;
};

// Runs work on a thread of its own while this thread keeps painting its windows and serving
// timers (input is held back until the work is done). Returns when the work has finished.
// The work must not touch widgets.
void RunWithoutFreezing(const std::function<void()>& work);

// A small borderless window with a picture and a line of text, shown while a search runs.
class SearchSplash : public QWidget {
    Q_OBJECT
public:
    SearchSplash(const QPixmap& picture, const std::string& text, QWidget* parent = nullptr);
    // Shows the splash centred on the screen and paints it at once.
    void ShowNow();
};

}  // namespace ui
