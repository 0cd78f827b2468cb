#pragma once

#include <atomic>
#include <cstdint>

class ReceiverDevice;

// The record shared by the main dialog and the status poll thread.
struct StatusPollState {
    std::atomic<ReceiverDevice*> device{nullptr};  // set by the receiver selection
    std::atomic<bool> stopRequested{false};        // set by the orderly close
    std::atomic<bool> active{false};               // set before the thread starts; the thread clears it last
    std::atomic<bool> newStatus{false};            // a report was decoded since the last status tick
    std::atomic<int64_t> lastStatusTime{0};        // whole seconds of the last decoded report
};

// The status poll thread: fetches and decodes the receiver's reports until the stop request,
// then clears active.
void StatusPollThread(StatusPollState* state);
