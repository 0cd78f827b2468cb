#pragma once

#include <QCursor>

class QWidget;
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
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

namespace detail {
void RunBeside(const void* subject, const std::function<void()>& work);
}  // namespace detail

// Runs blocking work (a receiver exchange) on a worker of the thread pool and answers its result,
// as if the call had blocked: the caller goes on only when the work has ended. Meanwhile the event
// loop keeps turning, so every window keeps painting and timers keep ticking, while the program
// takes no input: mouse buttons, keys, shortcuts, the wheel and drops are refused, the wait
// cursor shows, and a request to close a window is held and made again once no work runs and no
// other modal window stands above it.
//
// The subject (the receiver the work exchanges with) is what the work occupies: a timer whose tick
// would use the same subject asks BusyWith and skips the tick. The work must not touch widgets.
// Called off the window's thread, the work simply runs.
template <class Work>
std::invoke_result_t<Work&> RunBeside(const void* subject, Work&& work)
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        detail::RunBeside(subject, [&work] { work(); });
    } else {
        std::optional<Result> result;
        detail::RunBeside(subject, [&work, &result] { result.emplace(work()); });
        return std::move(*result);
    }
}

// Takes back a close request for the window that came while work ran and is still held: the
// caller ends the window its own way (not using the work's answer). False when none is held.
bool TakeHeldClose(QWidget& window);

// Whether work for the subject is running beside the event loop.
bool BusyWith(const void* subject);
// Whether any work is running beside the event loop.
bool Busy();

}  // namespace ui
