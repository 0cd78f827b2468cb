#include "console/StatusPoll.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "core/ReceiverDevice.h"

void StatusPollThread(StatusPollState* state)
{
    using namespace std::chrono_literals;
    ReceiverDevice* device = state->device.load();
    while (!state->stopRequested.load()) {
        if (!state->active.load() || !device) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        const auto started = std::chrono::steady_clock::now();
        if (device->PollStatus()) {
            device->DecodeStatus();
            state->newStatus.store(true);
            state->lastStatusTime.store(static_cast<int64_t>(std::time(nullptr)));
        } else if (std::chrono::steady_clock::now() - started < 100ms) {
            // A receiver whose sockets are closed answers at once: do not spin meanwhile.
            std::this_thread::sleep_for(100ms);
        }
        if (device->HasParam(DISCOVERY_REQUEST)) std::this_thread::sleep_for(1000ms);
    }
    state->active.store(false);
}
