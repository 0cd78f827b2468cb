#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class ReceiverDevice;

// How long the status poll thread waits between passes.
struct StatusPollTiming {
    std::chrono::milliseconds idleWait{100};        // while polling is inactive or paused
    std::chrono::milliseconds passPause{1000};      // after each pass, for a model that lists DISCOVERY_REQUEST
    // A pass that got no report sooner than this is followed by a wait for the rest of it (a pass
    // that already took its whole window is not).
    std::chrono::milliseconds failedPollWait{1000};
    // The display's tick. A receiver that is asked for its status is asked at most once per tick:
    // once the tick has taken a report, the next is asked for reportLead before the next tick.
    std::chrono::milliseconds statusTick{400};
    std::chrono::milliseconds reportLead{100};
};

// The current time in whole seconds (the system clock unless a test gives its own).
using SecondsClock = std::function<int64_t()>;
int64_t SystemSeconds();

struct StatusPollState;

// The new-report flag: set by the poll thread for each decoded report, taken (exchange(false)) by
// the status tick. It reads like an atomic flag; taking a set flag also tells the poll thread when
// the report was shown, which paces the receivers it asks for their status.
class NewStatusFlag {
public:
    explicit NewStatusFlag(StatusPollState& state) : state_(state) {}
    NewStatusFlag(const NewStatusFlag&) = delete;
    NewStatusFlag& operator=(const NewStatusFlag&) = delete;

    bool load() const { return set_.load(); }
    void store(bool value) { set_.store(value); }
    // Takes and sets in one step: a report flagged in between is never lost.
    bool exchange(bool value);

private:
    StatusPollState& state_;
    std::atomic<bool> set_{false};
};

// The record shared by the main dialog and the status poll thread.
//
// The flags are atomics; the thread's waits and the pause handshake go through one mutex and
// condition variable, so a stop request, a pause request or a tick that takes the report reaches
// a waiting thread at once.
struct StatusPollState {
    using Clock = std::chrono::steady_clock;

    std::atomic<ReceiverDevice*> device{nullptr};  // set by the receiver selection
    std::atomic<bool> stopRequested{false};        // set by the orderly close
    std::atomic<bool> active{false};               // set before the thread starts; the thread clears it last
    NewStatusFlag newStatus{*this};                // a report was decoded since the last status tick
    std::atomic<int64_t> lastStatusTime{0};        // whole seconds of the last decoded report

    // Set before the thread starts.
    StatusPollTiming timing;
    SecondsClock clock;  // empty: SystemSeconds

    // Sets the stop request and wakes the thread from any wait.
    void RequestStop();

    // Keeps the thread off the receiver: returns once no poll is under way, and the thread starts
    // none until every pause has been resumed. Used while the receiver's sockets are closed or
    // reopened outside the receiver's own exchanges (the firmware download).
    void PausePolling();
    void ResumePolling();
    bool Polling() const;

    // --- the thread's side ---------------------------------------------------------------
    // Waits up to the time unless a stop request comes first; false when stop was requested.
    bool Wait(std::chrono::milliseconds time);
    // Waits until the status tick has taken the report flagged last, up to limit, unless a stop
    // request comes first. When it was taken; nothing after the limit or the stop request.
    std::optional<Clock::time_point> WaitUntilShown(std::chrono::milliseconds limit);
    // Starts a poll unless polling is paused; false when paused.
    bool BeginPoll();
    void EndPoll();
    int64_t Now() const { return clock ? clock() : SystemSeconds(); }

private:
    friend class NewStatusFlag;
    void Shown();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int pauses_ = 0;
    bool polling_ = false;
    Clock::time_point shownAt_{};
};

// The status poll thread: fetches and decodes the receiver's reports until the stop request,
// then clears active. Every wait ends at once on the stop request, so stopping the thread takes
// at most the poll exchange under way, which gives way to the close of the receiver's sockets.
// Its exchanges are background work (ReceiverDevice::PollStatus): a poll that gave way to an
// operator's exchange failed soon, and the next waits as after any poll that failed soon.
void StatusPollThread(StatusPollState* state);
