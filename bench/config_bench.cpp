// A full ReadConfiguration and a full ApplyConfig of the largest K500 or K40-plus model against
// the emulated receiver on loopback, with the protocol's default timing. Every exchange pauses
// 30 ms after its send, so the protocol's floor is the number of datagrams the receiver got times
// that pause; the counter "ratio" is the time measured divided by that floor and must stay below
// 1.05 (a run above it is reported as an error).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "bench/FloorRatio.h"
#include "tests/families/ConfigStaging.h"
#include "tests/families/FamilyRig.h"

namespace {

const SignedModelInfo& LargestModel()
{
    std::span<const SignedModelInfo> models = SignedFamilyModels();
    return *std::ranges::max_element(models, {}, &SignedModelInfo::supportedIdCount);
}

int DatagramsReceived(familytest::RemoteHost& host)
{
    int count = 0;
    for (uint16_t port : host.device->Ports()) count += host.device->ReceivedCount(port);
    return count;
}

void MeasureAgainstFloor(benchmark::State& state, const std::function<void(familytest::Console&)>& prepare,
                         const std::function<bool(ReceiverDevice&)>& operation)
{
    familytest::RemoteHost host(LargestModel());
    familytest::Console console(host);
    if (!console.loggedIn) {
        state.SkipWithError("the emulated receiver did not take the login");
        return;
    }
    const ExchangeTiming timing;  // the protocol's
    console.receiver->SetTiming(timing);
    MeasureOverFloor(
        state, timing.pause, LargestModel().className, [&] { return DatagramsReceived(host); },
        [&] { prepare(console); }, [&] { return operation(*console.receiver); });
}

void BM_ReadConfiguration(benchmark::State& state)
{
    MeasureAgainstFloor(state, [](familytest::Console&) {}, [](ReceiverDevice& r) { return r.ReadConfiguration(); });
}
BENCHMARK(BM_ReadConfiguration)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyConfig(benchmark::State& state)
{
    const familytest::KeyFile keyFile("bench");
    MeasureAgainstFloor(
        state, [&](familytest::Console& console) { familytest::StageEverything(*console.receiver, keyFile.path); },
        [](ReceiverDevice& r) { return r.ApplyConfig(0); });
}
BENCHMARK(BM_ApplyConfig)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
