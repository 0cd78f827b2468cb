#include "console/StatusPoll.h"

#include <algorithm>
#include <ctime>

#include "core/ReceiverDevice.h"

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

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
    ReceiverDevice* device = state->device.load();
    const StatusPollTiming timing = state->timing;
    // A model that lists DISCOVERY_REQUEST gets a pause after each pass.
    const bool asked = device && device->HasParam(DISCOVERY_REQUEST);
    while (!state->stopRequested.load()) {
        if (!device || !state->active.load() || !state->BeginPoll()) {
            state->Wait(timing.idleWait);
            continue;
        }
        const bool polled = device->PollStatus();
        if (polled) {
            device->DecodeStatus();
            state->newStatus.store(true);
            state->lastStatusTime.store(state->Now());
        }
        state->EndPoll();
        // A poll that failed at once (sockets closed) must not turn into a busy loop.
        milliseconds wait = asked ? timing.passPause : milliseconds(0);
        if (!polled) wait = std::max(wait, timing.failedPollWait);
        if (wait.count() > 0) state->Wait(wait);
    }
    state->active.store(false);
}
