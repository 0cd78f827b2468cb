#include "content/ProgramInfoRefresh.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/ReceiverDevice.h"
#include "platform/ui/Busy.h"

// What the thread of a refresh shares with the object that started it: the object, until its Stop
// or its destructor lets the refresh go, whether the refresh has ended and what it threw. The
// thread reports its end only to an object that still holds it, by a queued call of a slot: no
// functor that the thread allocates crosses over, so the hand-over stays under this mutex, where
// ThreadSanitizer sees it.
struct ProgramInfoRefresh::Link {
    explicit Link(ProgramInfoRefresh* refresh) : owner(refresh) {}

    void ReportEnd(std::exception_ptr thrown)
    {
        std::lock_guard lock(mutex);
        ended = true;
        failure = std::move(thrown);
        // Posted under the lock: the object cannot go meanwhile, and its end drops what is posted.
        if (owner) QMetaObject::invokeMethod(owner, "OnRefreshEnded", Qt::QueuedConnection);
    }

    // Whether the refresh has ended, and then what it threw. A call posted by a refresh that was
    // stopped meanwhile may reach the object while a later refresh is still under way.
    bool TakeEnd(std::exception_ptr& thrown)
    {
        std::lock_guard lock(mutex);
        if (!ended) return false;
        thrown = std::exchange(failure, nullptr);
        return true;
    }

    std::mutex mutex;
    ProgramInfoRefresh* owner;
    bool ended = false;
    std::exception_ptr failure;
    // Raised when the object lets the refresh go: the refresh sends nothing more.
    std::atomic<bool> stopped{false};
};

namespace {

// Every refresh thread not yet joined, the receivers they use, and the receivers released while
// one used them. Never destroyed: a refresh may still end while the program's statics go.
struct Refreshes {
    struct Run {
        uint64_t id = 0;
        std::thread thread;
        bool ended = false;
    };

    std::mutex mutex;
    std::condition_variable runEnded;
    std::list<Run> runs;
    uint64_t nextId = 0;
    std::map<const ReceiverDevice*, int> users;  // the refreshes under way, by receiver
    std::vector<std::unique_ptr<ReceiverDevice>> released;

    static Refreshes& Get()
    {
        static Refreshes* refreshes = new Refreshes;
        return *refreshes;
    }

    // The last refresh of a receiver released meanwhile takes it, to delete it.
    std::unique_ptr<ReceiverDevice> EndUse(const ReceiverDevice* receiver)
    {
        std::lock_guard lock(mutex);
        if (--users[receiver] > 0) return nullptr;
        users.erase(receiver);
        auto kept =
            std::find_if(released.begin(), released.end(), [receiver](const auto& r) { return r.get() == receiver; });
        if (kept == released.end()) return nullptr;
        std::unique_ptr<ReceiverDevice> last = std::move(*kept);
        released.erase(kept);
        return last;
    }

    void MarkEnded(uint64_t id)
    {
        {
            std::lock_guard lock(mutex);
            for (Run& run : runs)
                if (run.id == id) run.ended = true;
        }
        runEnded.notify_all();
    }

    // Takes the threads of the runs that have ended (their joins take no time).
    std::vector<std::thread> TakeEnded()
    {
        std::vector<std::thread> ended;
        std::lock_guard lock(mutex);
        for (auto run = runs.begin(); run != runs.end();) {
            if (!run->ended) {
                ++run;
                continue;
            }
            ended.push_back(std::move(run->thread));
            run = runs.erase(run);
        }
        return ended;
    }
};

void Join(std::vector<std::thread> threads)
{
    for (std::thread& thread : threads) thread.join();
}

}  // namespace

ProgramInfoRefresh::ProgramInfoRefresh(QObject* parent) : QObject(parent)
{
    timer_.setObjectName(QString::number(kTimerId));
    timer_.setInterval(kPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &ProgramInfoRefresh::OnTimer);
}

ProgramInfoRefresh::~ProgramInfoRefresh() { LetGo(); }

void ProgramInfoRefresh::Start(ReceiverDevice* device, std::function<void()> redrawTree)
{
    device_ = device;
    redrawTree_ = std::move(redrawTree);
    timer_.start();
}

void ProgramInfoRefresh::Stop()
{
    timer_.stop();
    LetGo();
}

void ProgramInfoRefresh::LetGo()
{
    refreshing_ = false;
    const std::shared_ptr<Link> link = std::move(link_);
    if (!link) return;
    link->stopped.store(true);
    std::lock_guard lock(link->mutex);
    link->owner = nullptr;
}

void ProgramInfoRefresh::OnTimer()
{
    if (held_ || !device_ || ui::BusyWith(device_) || refreshing_ || RefreshingReceiver(device_)) return;
    Refreshes& refreshes = Refreshes::Get();
    Join(refreshes.TakeEnded());
    auto link = std::make_shared<Link>(this);
    {
        std::lock_guard lock(refreshes.mutex);
        const uint64_t id = ++refreshes.nextId;
        Refreshes::Run& run = refreshes.runs.emplace_back();
        run.id = id;
        try {
            // The thread's end: the receiver deleted when it was released meanwhile and this was
            // its last refresh, the end reported (to an object that still holds it), the run marked
            // ended.
            run.thread = std::thread([id, device = device_, link] {
                std::exception_ptr failure;
                try {
                    const ReceiverDevice::BackgroundExchanges background(*device, &link->stopped);
                    device->RefreshProgramInfo();
                } catch (...) {
                    failure = std::current_exception();
                }
                Refreshes& all = Refreshes::Get();
                all.EndUse(device).reset();
                link->ReportEnd(std::move(failure));
                all.MarkEnded(id);
            });
        } catch (const std::exception& failure) {
            refreshes.runs.pop_back();
            qWarning("The program information refresh failed: %s", failure.what());
            return;
        }
        ++refreshes.users[device_];
    }
    link_ = std::move(link);
    refreshing_ = true;
}

void ProgramInfoRefresh::OnRefreshEnded()
{
    std::exception_ptr failure;
    if (!link_ || !link_->TakeEnd(failure)) return;  // the call of a refresh stopped meanwhile
    refreshing_ = false;
    link_.reset();
    if (failure) qWarning("The program information refresh failed: %s", ui::FailureText(failure).c_str());
    if (redrawTree_) redrawTree_();
}

void ProgramInfoRefresh::Release(std::unique_ptr<ReceiverDevice> receiver)
{
    if (!receiver) return;
    Refreshes& refreshes = Refreshes::Get();
    {
        std::lock_guard lock(refreshes.mutex);
        if (refreshes.users.count(receiver.get()) != 0) {
            refreshes.released.push_back(std::move(receiver));
            return;
        }
    }
    receiver.reset();
}

bool ProgramInfoRefresh::RefreshingReceiver(const ReceiverDevice* receiver)
{
    Refreshes& refreshes = Refreshes::Get();
    std::lock_guard lock(refreshes.mutex);
    return refreshes.users.count(receiver) != 0;
}

void ProgramInfoRefresh::WaitForAll()
{
    Refreshes& refreshes = Refreshes::Get();
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(refreshes.mutex);
        refreshes.runEnded.wait(lock, [&refreshes] {
            return std::all_of(refreshes.runs.begin(), refreshes.runs.end(),
                               [](const Refreshes::Run& run) { return run.ended; });
        });
        for (Refreshes::Run& run : refreshes.runs) threads.push_back(std::move(run.thread));
        refreshes.runs.clear();
    }
    Join(std::move(threads));
}
