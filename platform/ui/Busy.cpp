#include "platform/ui/Busy.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/RepeatRule.h"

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

namespace {

// The widget a report's context belongs to: the context itself, or the nearest widget above it.
const QWidget* WidgetOf(const QObject* context)
{
    for (const QObject* object = context; object; object = object->parent())
        if (object->isWidgetType()) return static_cast<const QWidget*>(object);
    return nullptr;
}

// The work under way beside the event loop: the subjects it occupies (the receivers it exchanges
// with), and the wait cursor, which shows while any work runs.
class WorkUnderWay {
public:
    void Begin(const void* subject)
    {
        if (subjects_.empty()) cursor_.emplace();
        subjects_.push_back(subject);
    }

    void End(const void* subject)
    {
        subjects_.erase(std::find(subjects_.begin(), subjects_.end(), subject));
        if (subjects_.empty()) cursor_.reset();
    }

    bool Any() const { return !subjects_.empty(); }
    bool With(const void* subject) const
    {
        return std::find(subjects_.begin(), subjects_.end(), subject) != subjects_.end();
    }

private:
    std::vector<const void*> subjects_;
    std::optional<WaitCursor> cursor_;
};

// The functions waiting for the end of the work under way, run in order once it has ended. One
// whose context is gone is dropped.
class IdleFunctions {
public:
    explicit IdleFunctions(const WorkUnderWay& work) : work_(work) {}

    void Add(QObject* context, std::function<void()> function) { idle_.push_back({context, std::move(function)}); }
    bool Empty() const { return idle_.empty(); }

    // Runs them in order while no work runs: work that one of them starts holds back the rest
    // until its own end.
    void Run()
    {
        while (!work_.Any() && !idle_.empty()) {
            Idle idle = std::move(idle_.front());
            idle_.pop_front();
            if (idle.context) idle.run();
        }
    }

private:
    struct Idle {
        QPointer<QObject> context;
        std::function<void()> run;
    };

    const WorkUnderWay& work_;
    std::deque<Idle> idle_;
};

// The edit reports posted and not yet run, in order (see PostEditReport): run at the next turn of
// the event loop, or settled at once by a command, never while work runs.
class EditReports {
public:
    explicit EditReports(const WorkUnderWay& work) : work_(work) {}

    void Add(QObject* context, std::function<bool()> report) { reports_.push_back({context, std::move(report)}); }
    bool Empty() const { return reports_.empty(); }

    // Runs the reports posted, in order, unless work runs or a command settles them.
    void RunPosted()
    {
        while (!work_.Any() && !settling_ && !reports_.empty()) RunNext();
    }

    // Runs every report posted, in order: false when one of them refused its edit. While work runs
    // they wait for its end (true).
    bool Settle()
    {
        if (work_.Any()) return true;
        const bool outer = !settling_;
        settling_ = true;
        bool accepted = true;
        while (!reports_.empty())
            if (!RunNext()) accepted = false;
        if (outer) settling_ = false;
        return accepted;
    }

private:
    struct Report {
        QPointer<QObject> context;
        std::function<bool()> run;
    };

    // Takes the first report off the queue and runs it: false when it refused its edit. A report
    // whose context is gone, or whose window has ended (a dialog closed), is dropped unrun.
    bool RunNext()
    {
        Report report = std::move(reports_.front());
        reports_.pop_front();
        if (!report.context) return true;
        const QWidget* widget = WidgetOf(report.context);
        if (widget && !widget->window()->isVisible()) return true;
        return report.run();
    }

    const WorkUnderWay& work_;
    std::deque<Report> reports_;
    bool settling_ = false;
};

// What runs beside the event loop, kept on the window's thread: the work under way, the functions
// waiting for its end, the edit reports and the repeat rule, which lets go the input queued during
// the work that repeats the command that started it. Once the last work has ended, in order: what
// waited for the end runs, the reports posted meanwhile run, then the input queued meanwhile
// reaches the windows.
class BusyState : public QObject {
public:
    explicit BusyState(QObject* parent) : QObject(parent) {}

    void Begin(const void* subject)
    {
        work_.Begin(subject);
        repeats_.WorkBegins();
    }

    void End(const void* subject)
    {
        work_.End(subject);
        if (work_.Any()) return;
        if (repeats_.Started() || !idle_.Empty() || !reports_.Empty())
            QMetaObject::invokeMethod(this, [this] { AfterWork(); }, Qt::QueuedConnection);
    }

    bool Busy() const { return work_.Any(); }
    bool BusyWith(const void* subject) const { return work_.With(subject); }

    void WhenIdle(QObject* context, std::function<void()> function)
    {
        if (!Busy()) {
            function();
            return;
        }
        idle_.Add(context, std::move(function));
    }

    void PostReport(QObject* context, std::function<bool()> report)
    {
        reports_.Add(context, std::move(report));
        QMetaObject::invokeMethod(this, [this] { reports_.RunPosted(); }, Qt::QueuedConnection);
    }

    bool SettleReports() { return reports_.Settle(); }

private:
    // Anything here may start work again, whose end comes back here.
    void AfterWork()
    {
        idle_.Run();
        reports_.RunPosted();
        if (!Busy()) repeats_.DeliverQueuedInput();
    }

    WorkUnderWay work_;
    IdleFunctions idle_{work_};
    EditReports reports_{work_};
    RepeatRule repeats_;
};

BusyState& State()
{
    static QPointer<BusyState> state;
    if (!state) state = new BusyState(qApp);
    return *state;
}

// Follows the operator's strokes from the application's start, before any work has run.
void StartFollowing() { State(); }
Q_COREAPP_STARTUP_FUNCTION(StartFollowing)

bool OnWindowThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// The subject occupied for the lifetime of this object, whatever ends the wait.
class Occupied {
public:
    Occupied(BusyState& state, const void* subject) : state_(state), subject_(subject) { state_.Begin(subject_); }
    ~Occupied() { state_.End(subject_); }
    Occupied(const Occupied&) = delete;
    Occupied& operator=(const Occupied&) = delete;

private:
    BusyState& state_;
    const void* subject_;
};

}  // namespace

BesideWork::BesideWork(QObject* parent) : QObject(parent) {}

BesideWork::~BesideWork() { Wait(); }

bool BesideWork::Start(std::function<void()> work)
{
    if (Running()) return false;
    failure_ = nullptr;
    const unsigned run = run_ + 1;
    thread_ = std::thread([this, run, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
        }
        ended_.store(run);
        // Reaches the window's thread through its event queue; Finish joins this thread.
        QMetaObject::invokeMethod(this, "Finish", Qt::QueuedConnection);
    });
    run_ = run;
    return true;
}

void BesideWork::Wait()
{
    if (thread_.joinable()) thread_.join();
}

void BesideWork::Post(std::function<void()> function)
{
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(function));
    }
    QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void BesideWork::RunPosted()
{
    std::function<void()> function;
    {
        std::lock_guard lock(postedMutex_);
        if (posted_.empty()) return;
        function = std::move(posted_.front());
        posted_.pop_front();
    }
    function();
}

void BesideWork::Finish()
{
    // Work waited for has been reported already, and the end of earlier work is not this one's.
    if (!thread_.joinable() || ended_.load() != run_) return;
    thread_.join();
    emit finished();
}

std::string FailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "an unknown failure";
    }
}

bool detail::RunBeside(const void* subject, const std::function<void()>& work)
{
    if (!OnWindowThread()) {
        work();
        return true;
    }
    BusyState& state = State();
    // Edits finished before the command reach the receiver's values now, never during the work; a
    // refused one stops the command.
    if (!state.SettleReports()) return false;
    const Occupied occupied(state, subject);
    BesideWork worker;
    QEventLoop loop;
    QObject::connect(&worker, &BesideWork::finished, &loop, &QEventLoop::quit);
    worker.Start([&work] { work(); });
    // The operator's input stays queued, neither handled nor dropped, until the work has ended.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application exits: the work still owns this frame.
    worker.Wait();
    if (std::exception_ptr failure = worker.TakeFailure()) std::rethrow_exception(failure);
    return true;
}

bool BusyWith(const void* subject) { return OnWindowThread() && State().BusyWith(subject); }

bool Busy() { return OnWindowThread() && State().Busy(); }

void WhenIdle(QObject* context, std::function<void()> function) { State().WhenIdle(context, std::move(function)); }

void PostEditReport(QObject* context, std::function<bool()> report)
{
    State().PostReport(context, std::move(report));
}

bool SettleEditReports() { return !OnWindowThread() || State().SettleReports(); }

}  // namespace ui
