// A full ReadConfiguration and a full ApplyConfig of a K700DFK (content, RF, fixed keys, IP remap
// and network settings) against the emulated receiver on loopback, with the protocol's default
// timing. Every exchange pauses 30 ms after its send, so the protocol's floor is the number of
// datagrams the receiver got times that pause; the counter "ratio" is the time measured divided by
// that floor and must stay below 1.05 (a run above it is reported as an error).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "bench/FloorRatio.h"
#include "tests/k700/K700Rig.h"

namespace {

// A change in every group but the network settings, whose change would move the receiver.
void StageEveryGroup(K700ReceiverBase& receiver)
{
    static int round = 0;
    const std::string n = std::to_string(++round % 200 + 1);
    receiver.SetParam(SYMBOL_RATE, "2" + n);
    receiver.SetParam(IP_REMAP_ENABLE, round % 2 ? "1" : "0");
    for (int row = 0; row < 16; ++row) {
        receiver.SetTableValue(PID, row, std::to_string(256 + row));
        receiver.SetTableValue(ORIGINAL_IP, row, "239.1.1." + n);
    }
    const char digits[] = "0123456789abcdef";
    const std::string key = std::string("00112233445566") + digits[round / 16 % 16] + digits[round % 16];
    for (int row = 0; row < 64; ++row) receiver.SetTableValue(FIXED_KEY, row, key);
}

void MeasureAgainstFloor(benchmark::State& state, const std::function<void(K700ReceiverBase&)>& prepare,
                         const std::function<bool(K700ReceiverBase&)>& operation)
{
    k700test::K700Host host(R_K700DFK);
    k700test::K700Console console(host);
    if (!console.opened || !console.receiver->Login(k700test::kPassword)) {
        state.SkipWithError("the emulated receiver did not take the login");
        return;
    }
    const ExchangeTiming timing;  // the protocol's
    console.receiver->SetTiming(timing);
    MeasureOverFloor(
        state, timing.pause, "ReceiverK700DFK", [&] { return host.Received(); },
        [&] { prepare(*console.receiver); }, [&] { return operation(*console.receiver); });
}

void BM_K700ReadConfiguration(benchmark::State& state)
{
    MeasureAgainstFloor(state, [](K700ReceiverBase&) {}, [](K700ReceiverBase& r) { return r.ReadConfiguration(); });
}
BENCHMARK(BM_K700ReadConfiguration)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_K700ApplyConfig(benchmark::State& state)
{
    MeasureAgainstFloor(state, StageEveryGroup, [](K700ReceiverBase& r) { return r.ApplyConfig(0); });
}
BENCHMARK(BM_K700ApplyConfig)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
