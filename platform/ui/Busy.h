#pragma once

#include <QCursor>
#include <QObject>
#include <atomic>
#include <exception>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

    // Starts the work; nothing while other work runs (answers false then). Throws what starting a
    // thread throws, with nothing started.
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
    // Joins the work once the work started last has ended: the end of work waited for, or of work
    // started before it, is not reported.
    void Finish();
    void RunPosted();

private:
    std::thread thread_;
    unsigned run_ = 0;                // the number of the work started last
    std::atomic<unsigned> ended_{0};  // the number of the work that ended last
    std::exception_ptr failure_;
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

// What a failure that work threw says (its what(), for a std::exception).
std::string FailureText(const std::exception_ptr& failure);  // failure: not null

namespace detail {
// False, without running the work, when an edit report refused its edit.
bool RunBeside(const void* subject, const std::function<void()>& work);
}  // namespace detail

// What RunBeside answers: the work's result, or nothing when the work did not run because an edit
// report refused its edit (the report has said why; the command stops there). Work without a
// result answers whether it ran.
template <class Work>
using BesideResult = std::conditional_t<std::is_void_v<std::invoke_result_t<Work&>>, bool,
                                        std::optional<std::invoke_result_t<Work&>>>;

// Runs blocking work (a receiver exchange) beside the event loop and answers its result, as if the
// call had blocked: the caller goes on only when the work has ended. Meanwhile the event loop keeps
// turning, so every window keeps painting and timers keep ticking, and the wait cursor shows. What
// the operator does meanwhile (keys, clicks, a close from the desktop) stays queued and reaches the
// windows after the work, in order, as it did when the call blocked; a message or dialog that
// opens meanwhile takes input as usual. Most commands end with a result message, which the caller
// opens before that input comes: the message's modality then drops the clicks and keys aimed at
// the windows it blocks, as it did after a blocking call. Input that repeats the command whose
// click started the work, whatever the command asked before it (its button clicked again, or
// activated by Space, by its mnemonic or by Enter that reaches it as the focused or the default
// button), is let go once the work has ended, so the command runs once; Enter for the default
// button is let go at the field it is given in, which then does not act on it either. An object
// released with deleteLater during the work can be deleted before RunBeside returns to its caller:
// keep no plain pointer to such an object across the call.
//
// Edit reports posted before (PostEditReport) run first: when one of them refuses its edit, the
// work does not run and the answer is empty (false for work without a result), so nothing is sent
// with a refused edit.
//
// The subject (the receiver the work exchanges with) is what the work occupies: a timer whose tick
// would use the same subject asks BusyWith and skips the tick. The work must not touch widgets.
// Called off the window's thread, the work simply runs.
template <class Work>
BesideResult<Work> RunBeside(const void* subject, Work&& work)
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        return detail::RunBeside(subject, [&work] { work(); });
    } else {
        std::optional<Result> result;
        detail::RunBeside(subject, [&work, &result] { result.emplace(work()); });
        return result;
    }
}

// Whether work for the subject is running beside the event loop.
bool BusyWith(const void* subject);
// Whether any work is running beside the event loop.
bool Busy();

// Runs the function now when no work runs beside the event loop, else once the work has ended (from
// the event loop, after the caller of the work has gone on). Nothing once the context is gone.
void WhenIdle(QObject* context, std::function<void()> function);

// Edit reports: what a dialog does when the operator has finished an edit (an in-place editor
// closed, a field left): check the value, say why it is refused or stage it. A report is posted,
// so that it runs once the widget that ended the edit is done with it, and it never runs while
// work runs beside the event loop (it waits for the end). The report answers false when it
// refused the edit. Nothing once the context is gone or its window has ended (a dialog closed): a
// dialog's Exit settles its reports before it asks or ends.
void PostEditReport(QObject* context, std::function<bool()> report);
// Runs every edit report posted and not yet run, in order: what a command calls before it
// exchanges with the receiver. False when one of them refused its edit (the command then sends
// nothing). While work runs beside the event loop the reports wait for its end (true).
bool SettleEditReports();

}  // namespace ui
