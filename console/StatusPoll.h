#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class ReceiverDevice;

// How long the status poll thread waits between passes.
struct StatusPollTiming {
    std::chrono::milliseconds idleWait{100};        // while polling is inactive or paused
    std::chrono::milliseconds passPause{1000};      // after each pass, for a receiver that is asked for its status
    std::chrono::milliseconds failedPollWait{1000}; // after a pass that got no report
};

// The current time in whole seconds (the system clock unless a test gives its own).
using SecondsClock = std::function<int64_t()>;
int64_t SystemSeconds();

// The record shared by the main dialog and the status poll thread.
//
// The flags are atomics; the thread's waits and the pause handshake go through one mutex and
// condition variable, so a stop request or a pause request reaches a waiting thread at once.
struct StatusPollState {
    std::atomic<ReceiverDevice*> device{nullptr};  // set by the receiver selection
    std::atomic<bool> stopRequested{false};        // set by the orderly close
    std::atomic<bool> active{false};               // set before the thread starts; the thread clears it last
    std::atomic<bool> newStatus{false};            // a report was decoded since the last status tick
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
    // Starts a poll unless polling is paused; false when paused.
    bool BeginPoll();
    void EndPoll();
    int64_t Now() const { return clock ? clock() : SystemSeconds(); }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int pauses_ = 0;
    bool polling_ = false;
};

// The status poll thread: fetches and decodes the receiver's reports until the stop request,
// then clears active. Every wait ends at once on the stop request, so stopping the thread takes
// at most the poll exchange under way.
void StatusPollThread(StatusPollState* state);
