#pragma once

#include <QCursor>
#include <QObject>
#include <exception>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

class QWidget;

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

// Blocking work (a receiver exchange, a search, a transfer) on a thread of its own beside the
// window thread's event loop. Start runs it; once it has ended and its thread has been joined,
// finished is emitted on the window's thread. The thread's start and join are what hand the data
// over in both directions, as a blocking call would.
class BesideWork : public QObject {
    Q_OBJECT
public:
    explicit BesideWork(QObject* parent = nullptr);
    // Waits for work under way.
    ~BesideWork() override;
    BesideWork(const BesideWork&) = delete;
    BesideWork& operator=(const BesideWork&) = delete;

    // Starts the work; nothing while other work runs (answers false then).
    bool Start(std::function<void()> work);
    bool Running() const { return thread_.joinable(); }
    // Waits for the work under way; finished is then not emitted for it.
    void Wait();
    // What the last work threw, taken once (null when it ended normally).
    std::exception_ptr TakeFailure() { return std::exchange(failure_, nullptr); }
    // Runs the function on the window's thread as soon as its event loop turns, after what was
    // posted before it (what the work shows on the way: a status line, a question).
    void Post(std::function<void()> function);

signals:
    void finished();

private slots:
    void Finish();
    void RunPosted();

private:
    std::thread thread_;
    std::exception_ptr failure_;
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

namespace detail {
void RunBeside(const void* subject, const std::function<void()>& work);
}  // namespace detail

// Runs blocking work (a receiver exchange) beside the event loop and answers its result, as if the
// call had blocked: the caller goes on only when the work has ended. Meanwhile the event loop keeps
// turning, so every window keeps painting and timers keep ticking, while the program takes no
// input: mouse buttons, keys, shortcuts, the wheel and drops are refused, the wait cursor shows,
// and a request to close a window is held and made again once no work runs and no other modal
// window stands above it.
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
