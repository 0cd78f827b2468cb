#pragma once

#include <QCursor>
#include <vector>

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

}  // namespace ui
