#include "platform/ui/Busy.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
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

// The operator's input: refused while work runs.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// What runs beside the event loop, kept on the window's thread: the subjects of the work under
// way, and the close requests held until it has ended. While work runs it filters every event of
// the application.
class BusyState : public QObject {
public:
    explicit BusyState(QObject* parent) : QObject(parent)
    {
        closeTimer_.setInterval(10);
        connect(&closeTimer_, &QTimer::timeout, this, &BusyState::DeliverHeldClose);
    }

    void Begin(const void* subject)
    {
        if (subjects_.empty()) {
            qApp->installEventFilter(this);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        subjects_.push_back(subject);
    }

    void End(const void* subject)
    {
        subjects_.erase(std::find(subjects_.begin(), subjects_.end(), subject));
        if (!subjects_.empty()) return;
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        if (!held_.empty()) closeTimer_.start();
    }

    bool Busy() const { return !subjects_.empty(); }
    bool TakeHeldClose(QWidget& window)
    {
        const auto held = std::find(held_.begin(), held_.end(), &window);
        if (held == held_.end()) return false;
        held_.erase(held);
        if (held_.empty()) closeTimer_.stop();
        return true;
    }
    bool BusyWith(const void* subject) const
    {
        return std::find(subjects_.begin(), subjects_.end(), subject) != subjects_.end();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride) {
            // Taken by the focused widget, so that no shortcut acts; the key itself is refused.
            event->accept();
            return true;
        }
        if (IsInput(type)) {
            event->ignore();
            return true;
        }
        if (type == QEvent::Close) {
            auto* window = qobject_cast<QWidget*>(watched);
            if (!window || !window->isWindow() || window->windowType() == Qt::Popup) return false;
            event->ignore();
            if (std::find(held_.begin(), held_.end(), window) == held_.end()) held_.emplace_back(window);
            return true;
        }
        return false;
    }

private:
    // Makes one held close request again, once no work runs and no other modal window (a message
    // that the ended work's caller shows) stands above the window. One at a time: the close can
    // itself ask something.
    void DeliverHeldClose()
    {
        if (Busy()) return;
        QWidget* modal = QApplication::activeModalWidget();
        std::erase_if(held_, [](const QPointer<QWidget>& window) { return !window || !window->isVisible(); });
        const auto ready = std::find_if(held_.begin(), held_.end(),
                                        [modal](const QPointer<QWidget>& window) { return !modal || modal == window; });
        if (ready == held_.end()) {
            if (held_.empty()) closeTimer_.stop();
            return;
        }
        const QPointer<QWidget> window = *ready;
        held_.erase(ready);
        if (held_.empty()) closeTimer_.stop();
        window->close();
    }

    std::vector<const void*> subjects_;
    std::vector<QPointer<QWidget>> held_;
    QTimer closeTimer_;
};

BusyState& State()
{
    static QPointer<BusyState> state;
    if (!state) state = new BusyState(qApp);
    return *state;
}

bool OnWindowThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

}  // namespace

BesideWork::BesideWork(QObject* parent) : QObject(parent) {}

BesideWork::~BesideWork() { Wait(); }

bool BesideWork::Start(std::function<void()> work)
{
    if (Running()) return false;
    failure_ = nullptr;
    thread_ = std::thread([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
        }
        // Reaches the window's thread through its event queue; Finish joins this thread.
        QMetaObject::invokeMethod(this, "Finish", Qt::QueuedConnection);
    });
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
    // Work waited for has been reported already.
    if (!thread_.joinable()) return;
    thread_.join();
    emit finished();
}

void detail::RunBeside(const void* subject, const std::function<void()>& work)
{
    if (!OnWindowThread()) {
        work();
        return;
    }
    BusyState& state = State();
    std::exception_ptr failure;
    state.Begin(subject);
    {
        BesideWork worker;
        QEventLoop loop;
        QObject::connect(&worker, &BesideWork::finished, &loop, &QEventLoop::quit);
        worker.Start([&work] { work(); });
        loop.exec();
        // The loop also ends when the application exits: the work still owns this frame.
        worker.Wait();
        failure = worker.TakeFailure();
    }
    state.End(subject);
    if (failure) std::rethrow_exception(failure);
}

bool BusyWith(const void* subject) { return OnWindowThread() && State().BusyWith(subject); }

bool Busy() { return OnWindowThread() && State().Busy(); }

bool TakeHeldClose(QWidget& window) { return OnWindowThread() && State().TakeHeldClose(window); }

}  // namespace ui
