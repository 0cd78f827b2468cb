#include "console/StatusPoll.h"

#include <ctime>

#include "core/ReceiverDevice.h"

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

bool NewStatusFlag::exchange(bool value)
{
    const bool was = set_.exchange(value);
    if (was && !value) state_.Shown();
    return was;
}

void StatusPollState::Shown()
{
    {
        std::lock_guard lock(mutex_);
        shownAt_ = Clock::now();
    }
    changed_.notify_all();
}

void StatusPollState::RequestStop()
{
    {
        std::lock_guard lock(mutex_);
        stopRequested.store(true);
    }
    changed_.notify_all();
}

void StatusPollState::PausePolling()
{
    std::unique_lock lock(mutex_);
    ++pauses_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !polling_; });
}

void StatusPollState::ResumePolling()
{
    {
        std::lock_guard lock(mutex_);
        if (pauses_ > 0) --pauses_;
    }
    changed_.notify_all();
}

bool StatusPollState::Polling() const
{
    std::lock_guard lock(mutex_);
    return polling_;
}

bool StatusPollState::Wait(std::chrono::milliseconds time)
{
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, time, [this] { return stopRequested.load(); });
}

std::optional<StatusPollState::Clock::time_point> StatusPollState::WaitUntilShown(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return stopRequested.load() || !newStatus.load(); });
    if (stopRequested.load() || newStatus.load()) return std::nullopt;
    return shownAt_;
}

bool StatusPollState::BeginPoll()
{
    std::lock_guard lock(mutex_);
    if (pauses_ > 0) return false;
    polling_ = true;
    return true;
}

void StatusPollState::EndPoll()
{
    {
        std::lock_guard lock(mutex_);
        polling_ = false;
    }
    changed_.notify_all();
}

void StatusPollThread(StatusPollState* state)
{
    using std::chrono::milliseconds;
    using Clock = StatusPollState::Clock;
    ReceiverDevice* device = state->device.load();
    const StatusPollTiming timing = state->timing;
    // A model that lists DISCOVERY_REQUEST gets a pause after each pass.
    const bool pausesAfterPass = device && device->HasParam(DISCOVERY_REQUEST);
    const bool asked = device && device->RequestsStatus();
    while (!state->stopRequested.load()) {
        if (!device || !state->active.load() || !state->BeginPoll()) {
            state->Wait(timing.idleWait);
            continue;
        }
        const Clock::time_point passStart = Clock::now();
        const bool polled = device->PollStatus();
        if (polled) {
            device->DecodeStatus();
            state->lastStatusTime.store(state->Now());
            state->newStatus.store(true);
        }
        state->EndPoll();
        if (pausesAfterPass) {
            state->Wait(timing.passPause);
        } else if (!polled) {
            // A poll that failed at once (sockets closed) must not turn into a busy loop; one that
            // used up its window goes on at once, so that one lost report opens no longer gap.
            const auto spent = std::chrono::duration_cast<milliseconds>(Clock::now() - passStart);
            if (spent < timing.failedPollWait) state->Wait(timing.failedPollWait - spent);
        } else if (asked) {
            // Asked no more often than the display shows a report: once the tick has taken this
            // one, the next is asked for just before the following tick. A tick that does not come
            // (the window busy elsewhere) holds the asking back one tick at most.
            if (const auto shown = state->WaitUntilShown(timing.statusTick)) {
                const auto next = *shown + timing.statusTick - timing.reportLead;
                const auto left = std::chrono::duration_cast<milliseconds>(next - Clock::now());
                if (left.count() > 0) state->Wait(left);
            }
        }
    }
    state->active.store(false);
}
