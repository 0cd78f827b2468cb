#include "platform/ui/Busy.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <exception>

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

// One press-and-release of the operator's: a mouse button or a key, on the widget that takes it.
struct Stroke {
    QPointer<QObject> target;
    bool mouse = false;
    int code = 0;  // the button or the key

    bool Matches(const QObject* widget, bool isMouse, int buttonOrKey) const
    {
        return target == widget && mouse == isMouse && code == buttonOrKey;
    }
};

// What runs beside the event loop, kept on the window's thread: the subjects of the work under
// way, the strokes that started it, the edit reports and the functions waiting for its end.
//
// Work runs in a loop that leaves the operator's input queued. When the work has ended that input
// reaches the windows; a stroke in it that repeats the one which started the work (a second click
// on the same button, Enter again in the same field) is let go, so that a command given twice
// runs once. The starting stroke is the one whose handling the work began in: the application's
// event filter follows the strokes, and forgets the latest once the loop has turned to a timer or
// a posted call (work begun there was not begun by the operator's stroke).
class BusyState : public QObject {
public:
    explicit BusyState(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

    void Begin(const void* subject)
    {
        if (subjects_.empty()) QApplication::setOverrideCursor(Qt::WaitCursor);
        subjects_.push_back(subject);
        if (latest_ && latest_->target) starts_.push_back({*latest_, nextStart_++});
        latest_.reset();
    }

    void End(const void* subject)
    {
        subjects_.erase(std::find(subjects_.begin(), subjects_.end(), subject));
        if (!subjects_.empty()) return;
        QApplication::restoreOverrideCursor();
        if (!starts_.empty() || !idle_.empty() || !reports_.empty())
            QMetaObject::invokeMethod(this, [this] { AfterWork(); }, Qt::QueuedConnection);
    }

    bool Busy() const { return !subjects_.empty(); }
    bool BusyWith(const void* subject) const
    {
        return std::find(subjects_.begin(), subjects_.end(), subject) != subjects_.end();
    }

    void WhenIdle(QObject* context, std::function<void()> function)
    {
        if (!Busy()) {
            function();
            return;
        }
        idle_.push_back({context, std::move(function)});
    }

    void PostReport(QObject* context, std::function<bool()> report)
    {
        reports_.push_back({context, std::move(report)});
        QMetaObject::invokeMethod(this, [this] { RunReports(); }, Qt::QueuedConnection);
    }

    bool SettleReports()
    {
        if (Busy()) return true;
        const bool outer = !settling_;
        settling_ = true;
        bool accepted = true;
        while (!reports_.empty())
            if (!RunNextReport()) accepted = false;
        if (outer) settling_ = false;
        return accepted;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // The window hands the stroke on to its widget, which is where it is followed.
            return watched->isWidgetType() && FollowStroke(watched, event);
        case QEvent::Timer:
        case QEvent::MetaCall:
            latest_.reset();
            return false;
        default:
            return false;
        }
    }

private:
    struct Start {
        Stroke stroke;
        uint64_t number = 0;
        bool letGo = false;  // a repeat of it was pressed and is let go until its release
    };
    struct Idle {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    struct Report {
        QPointer<QObject> context;
        std::function<bool()> run;
    };

    // Answers true for a stroke that is let go.
    bool FollowStroke(QObject* watched, QEvent* event)
    {
        const QEvent::Type type = event->type();
        const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseButtonDblClick;
        const int code = mouse ? static_cast<int>(static_cast<QMouseEvent*>(event)->button())
                               : static_cast<QKeyEvent*>(event)->key();
        // A second press in quick succession comes as a double click.
        const bool pressed =
            type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress;
        const bool released = type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease;
        for (Start& start : starts_) {
            if (!start.stroke.Matches(watched, mouse, code)) continue;
            if (!pressed && !start.letGo) continue;  // the end of the starting stroke itself
            start.letGo = !released;
            event->accept();
            return true;
        }
        // A bare press starts nothing that its release could repeat.
        if (type == QEvent::MouseButtonPress)
            latest_.reset();
        else
            latest_ = Stroke{watched, mouse, code};
        return false;
    }

    // Once the last work has ended: what waited for the end runs, then the input queued meanwhile
    // reaches the windows with the repeats of the starting strokes let go. Anything here may start
    // work again, whose end comes back here.
    void AfterWork()
    {
        while (!Busy() && !idle_.empty()) {
            Idle idle = std::move(idle_.front());
            idle_.pop_front();
            if (idle.context) idle.run();
        }
        RunReports();
        if (Busy() || starts_.empty()) return;
        const uint64_t delivered = nextStart_;
        QCoreApplication::processEvents();
        std::erase_if(starts_, [delivered](const Start& start) { return start.number < delivered; });
    }

    void RunReports()
    {
        while (!Busy() && !settling_ && !reports_.empty()) RunNextReport();
    }

    // Takes the first report off the queue and runs it, unless its context is gone: false when it
    // refused its edit.
    bool RunNextReport()
    {
        Report report = std::move(reports_.front());
        reports_.pop_front();
        return !report.context || report.run();
    }

    std::vector<const void*> subjects_;
    std::optional<Stroke> latest_;  // the stroke being handled, when the loop has not turned since
    std::vector<Start> starts_;     // the strokes that started work, until its queued input is through
    uint64_t nextStart_ = 0;
    std::deque<Idle> idle_;
    std::deque<Report> reports_;
    bool settling_ = false;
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

void detail::RunBeside(const void* subject, const std::function<void()>& work)
{
    if (!OnWindowThread()) {
        work();
        return;
    }
    BusyState& state = State();
    // Edits finished before the command reach the receiver's values now, never during the work.
    state.SettleReports();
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
