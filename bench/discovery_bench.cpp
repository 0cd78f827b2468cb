// Discovery of many emulated receivers that all answer the broadcast at once, on loopback: every
// one must be found. Prints found/expected and the time against the floor that the reply window
// sets (the phase lasts at least that long after the last new receiver).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

#include "core/ReceiverDiscovery.h"
#include "tests/support/DiscoveryRig.h"

namespace {

using namespace std::chrono_literals;

// Each emulated receiver holds three sockets.
void RaiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void BM_DiscoverReceiversAnsweringAtOnce(benchmark::State& state)
{
    RaiseFileLimit();
    const int expected = static_cast<int>(state.range(0));
    int found = 0;
    std::chrono::milliseconds floor{};
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::DiscoveryRig rig;
        DiscoveryOptions options = rig.Options();
        options.replyWindow = 200ms;
        options.knownReceiverWindow = 100ms;
        floor = options.replyWindow;
        for (int i = 0; i < expected; ++i) rig.Add(testsupport::kTestTypeCode, testsupport::TestMac(1 + i));
        std::string error;
        if (!rig.Start(&error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        ReceiverList list;
        ReceiverOwner owner;
        ReceiverDiscovery discovery(options, testsupport::TestRegistry());
        state.ResumeTiming();

        discovery.DiscoverAll(list, owner);

        state.PauseTiming();
        rig.Stop();
        found = list.GetCount();
        state.ResumeTiming();
        if (found != expected) {
            state.SkipWithError("receivers lost");
            break;
        }
    }
    state.counters["found"] = found;
    state.counters["expected"] = expected;
    state.counters["floor_ms"] = static_cast<double>(floor.count());
    std::printf("found %d/%d receivers; reply window floor %lld ms\n", found, expected,
                static_cast<long long>(floor.count()));
}
BENCHMARK(BM_DiscoverReceiversAnsweringAtOnce)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
