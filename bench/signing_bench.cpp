// Signing one command against the bare SHA-1 work it needs: the first digest of the key
// derivation, its rounds, and the two digests of the tag. The ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"

namespace {

constexpr size_t kMessageLength = 64;  // a typical table message

// The context is keyed once, before the loop, so the loop times nothing but SignCommandMessage on
// one 64-byte buffer that is reused in every iteration.
void BM_SignCommand(benchmark::State& state)
{
    CommandAuthContext context;
    SetContextMac(context, "00-11-22-33-44-55");
    SetContextPassword(context, "secret");
    std::vector<uint8_t> message(kMessageLength, 0x42);
    for (auto _ : state) {
        SignCommandMessage(context, message.data(), message.size());
        benchmark::DoNotOptimize(message.data());
    }
}
BENCHMARK(BM_SignCommand);

void BM_RawSha1Work(benchmark::State& state)
{
    // Stays zero throughout: no digest is fed into the next one, since the time of SHA-1 depends
    // on the length of its input and not on its bytes.
    std::array<uint8_t, 40> run{};  // the longest fixed input: outer pad and inner digest
    // A digest-long prefix and the message without its tag, so the length is 20 + 64 less
    // kCommandTagSize.
    std::vector<uint8_t> inner(kSha1DigestSize + kMessageLength - kCommandTagSize, 0x42);
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    for (auto _ : state) {
        EVP_Digest(run.data(), 14, out.data(), nullptr, EVP_sha1(), nullptr);
        for (int round = 0; round < kKeyDerivationRounds; ++round) {
            EVP_Digest(run.data(), 28, out.data(), nullptr, EVP_sha1(), nullptr);
        }
        EVP_Digest(inner.data(), inner.size(), out.data(), nullptr, EVP_sha1(), nullptr);
        EVP_Digest(run.data(), run.size(), out.data(), nullptr, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RawSha1Work);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Aggregates such as the mean of repeated runs are left out, as are failed runs; with
            // repetitions the last one replaces those before it.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                realTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto sign = realTimes.find("BM_SignCommand");
        const auto raw = realTimes.find("BM_RawSha1Work");
        // A benchmark filter can leave either name out, and then no ratio is printed. Both times
        // are per iteration in the same default unit: 1500 ns over 1200 ns prints 1.250.
        if (sign != realTimes.end() && raw != realTimes.end() && raw->second > 0) {
            std::printf("signing one command / its raw SHA-1 work: %.3f\n", sign->second / raw->second);
        }
    }

private:
    std::map<std::string, double> realTimes;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv, so whatever is left is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
