#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

// Times an operation against the floor its exchanges impose: every exchange pauses after its send,
// so the floor is the datagrams the receiver got times that pause. Runs prepare (untimed) and the
// operation once per iteration; reports the exchanges per run and the ratio of the time measured
// to the floor, and an error when the operation fails or the ratio reaches kFloorRatioLimit.
inline constexpr double kFloorRatioLimit = 1.05;

inline void MeasureOverFloor(benchmark::State& state, std::chrono::milliseconds pause, const std::string& label,
                             const std::function<int()>& datagramsReceived, const std::function<void()>& prepare,
                             const std::function<bool()>& operation)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration measured{};
    int exchanges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        const int before = datagramsReceived();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        const bool done = operation();
        measured += Clock::now() - start;
        state.PauseTiming();
        exchanges += datagramsReceived() - before;
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("the operation failed");
            return;
        }
    }
    const double floor = static_cast<double>(exchanges) * std::chrono::duration<double>(pause).count();
    const double ratio = std::chrono::duration<double>(measured).count() / floor;
    state.counters["exchanges"] = static_cast<double>(exchanges) / static_cast<double>(state.iterations());
    state.counters["ratio"] = ratio;
    state.SetLabel(label);
    // The error hides the counters: it carries the ratio itself.
    if (ratio >= kFloorRatioLimit) {
        const std::string error = "time over the protocol's floor is 1.05 or more: ratio " + std::to_string(ratio);
        state.SkipWithError(error.c_str());
    }
}
