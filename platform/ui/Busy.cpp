#include "platform/ui/Busy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <exception>

#include "platform/ui/Dialogs.h"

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

// What runs beside the event loop, kept on the window's thread: the subjects of the work under
// way, the buttons whose commands started it, the edit reports and the functions waiting for its
// end.
//
// Work runs in a loop that leaves the operator's input queued. When the work has ended that input
// reaches the windows, except what would give the command that started the work once more: its
// button clicked again, or activated by Space, by Enter or by its mnemonic. Enter gives the
// command when it comes to the button itself, or when it comes up to the window of the default
// button with no widget on its way having taken it (an item editor or another push button takes
// Enter itself). Everything else reaches its widget.
//
// The button that starts work is the one whose click is being handled when the work begins,
// whatever the command asked in between: a question runs an event loop of its own, one level
// deeper, so the clicks that answer it are followed at that level and leave the command's alone.
// At each level the application's event filter follows the release of a click or of Space on a
// button, the timer on which a mnemonic's animated click ends, and the button's released signal,
// which every click emits (one that the program makes, Enter on a default button among them).
// Other input, a timer or a posted call at that level ends it: work begun there was not begun by
// the button.
class BusyState : public QObject {
public:
    explicit BusyState(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

    void Begin(const void* subject)
    {
        if (subjects_.empty()) QApplication::setOverrideCursor(Qt::WaitCursor);
        subjects_.push_back(subject);
        if (QAbstractButton* button = Activating()) starts_.push_back({button, nextStart_++});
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
        case QEvent::Shortcut:
            // The window hands the input on to its widget, which is where it is followed.
            if (!watched->isWidgetType()) return false;
            if (LetGo(*static_cast<QWidget*>(watched), event)) {
                event->accept();
                return true;
            }
            Follow(watched, event);
            return false;
        case QEvent::Timer:
            // A mnemonic's click ends on a timer of the button's own.
            Activate(qobject_cast<QAbstractButton*>(watched));
            return false;
        case QEvent::MetaCall:
            Activate(nullptr);
            return false;
        case QEvent::Polish:
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                connect(button, &QAbstractButton::released, this, &BusyState::OnReleased, Qt::UniqueConnection);
            return false;
        default:
            return false;
        }
    }

private:
    struct Start {
        QPointer<QAbstractButton> button;
        uint64_t number = 0;
        int letGo = 0;  // the mouse button or the key of a repeat let go, until its release
    };
    struct Idle {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    struct Report {
        QPointer<QObject> context;
        std::function<bool()> run;
    };

    // A button's release ends its click, whoever makes it: the operator or the program.
    void OnReleased() { Activate(qobject_cast<QAbstractButton*>(sender())); }

    // The level of the event loops on the window's thread that is handling the event.
    std::size_t LoopLevel() const { return static_cast<std::size_t>(thread()->loopLevel()); }

    // Activate records the button whose click the current level of the event loops is handling
    // (null: none), Activating answers it. What deeper loops followed has ended with them.
    void Activate(QAbstractButton* button)
    {
        activating_.resize(LoopLevel() + 1);
        activating_.back() = button;
    }
    QAbstractButton* Activating()
    {
        const std::size_t level = LoopLevel();
        if (activating_.size() > level + 1) activating_.resize(level + 1);
        return level < activating_.size() ? activating_[level].data() : nullptr;
    }

    void Follow(QObject* watched, QEvent* event)
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (event->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) button = nullptr;
        } else if (event->type() == QEvent::KeyRelease) {
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) button = nullptr;
        } else {
            // A press clicks nothing yet; a mnemonic's click comes on the button's timer.
            button = nullptr;
        }
        Activate(button);
    }

    // Whether the input activates the button: a click on it; Space, Enter or its mnemonic on it;
    // Enter that comes up to its window, unhandled on the way, while it is the default button.
    // The stroke's mouse button or key (-1 for a mnemonic), or 0.
    static int Activation(const QAbstractButton& button, const QWidget& watched, QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const Qt::MouseButton mouse = static_cast<QMouseEvent*>(event)->button();
            return &watched == &button && mouse == Qt::LeftButton ? static_cast<int>(mouse) : 0;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto& keyEvent = *static_cast<QKeyEvent*>(event);
            const int key = keyEvent.key();
            const bool enter = IsEnterKey(keyEvent);
            if (&watched == &button) return key == Qt::Key_Space || key == Qt::Key_Select || enter ? key : 0;
            // A key goes to the focused widget and, while each widget passes it on, up to its
            // window: where the dialog presses its default button with Enter.
            const auto* push = qobject_cast<const QPushButton*>(&button);
            return enter && push && push->isDefault() && &watched == push->window() ? key : 0;
        }
        case QEvent::Shortcut: return &watched == &button ? -1 : 0;
        default: return 0;
        }
    }

    // Answers true for input that repeats the command of work that started from a button: it is
    // let go, and so is the release of a press let go.
    bool LetGo(const QWidget& watched, QEvent* event)
    {
        const QEvent::Type type = event->type();
        const bool released = type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease;
        for (Start& start : starts_) {
            if (!start.button) continue;
            const int code = Activation(*start.button, watched, event);
            if (code == 0) continue;
            if (released) {
                // The end of the stroke that started the work passes, as does any release not let go.
                if (start.letGo != code) continue;
                start.letGo = 0;
            } else if (type != QEvent::Shortcut) {
                start.letGo = code;
            }
            return true;
        }
        return false;
    }

    // Once the last work has ended: what waited for the end runs, then the input queued meanwhile
    // reaches the windows with the repeats of the starting commands let go. Anything here may start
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

    // Takes the first report off the queue and runs it: false when it refused its edit. A report
    // whose context is gone, or whose window has ended (a dialog closed), is dropped unrun.
    bool RunNextReport()
    {
        Report report = std::move(reports_.front());
        reports_.pop_front();
        if (!report.context) return true;
        const QWidget* widget = WidgetOf(report.context);
        if (widget && !widget->window()->isVisible()) return true;
        return report.run();
    }

    std::vector<const void*> subjects_;
    std::vector<QPointer<QAbstractButton>> activating_;  // by loop level: the button whose click is being handled
    std::vector<Start> starts_;             // the buttons that started work, until its queued input is through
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
