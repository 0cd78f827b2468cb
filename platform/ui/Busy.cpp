#include "platform/ui/Busy.h"

#include <QApplication>

namespace ui {

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

CursorsSuspended::CursorsSuspended()
{
    while (const QCursor* cursor = QApplication::overrideCursor()) {
        shapes_.push_back(cursor->shape());
        QApplication::restoreOverrideCursor();
    }
}

CursorsSuspended::~CursorsSuspended()
{
    for (auto shape = shapes_.rbegin(); shape != shapes_.rend(); ++shape)
        QApplication::setOverrideCursor(QCursor(*shape));
}

}  // namespace ui
