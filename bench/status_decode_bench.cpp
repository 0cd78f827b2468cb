// Decoding one status report into current values, for each family's fullest model.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/ReceiverDevice.h"
#include "core/ReceiverFactory.h"
#include "core/ReceiverModel.h"
#include "families/K500K40PlusModelTable.h"
#include "k700/K700ModelTable.h"
#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/K700Personality.h"
#include "tests/support/Loopback.h"

namespace {

std::vector<uint8_t> Report(const SignedModelInfo& model)
{
    // The length depends on the family: 424 bytes for a K500, 426 for the other.
    std::vector<uint8_t> report(model.family == SignedFamily::K500 ? 424 : 426, 0);
    // Varied filler, cut to a byte: index 36 gives 255, index 37 gives 262, stored as 6. It has to
    // come first, as the fields set below overwrite offsets 32 to 39.
    for (size_t i = 0; i < report.size(); ++i) report[i] = static_cast<uint8_t>(i * 7 + 3);
    report[32] = model.typeCode;
    report[33] = 0x48;
    const uint8_t mac[6] = {0x02, 0x51, 0x73, 0x01, 0x02, 0x03};
    for (size_t i = 0; i < 6; ++i) report[34 + i] = mac[i];
    return report;
}

void DecodeReport(benchmark::State& state, int model)
{
    // The model has to be one that FindSignedModel knows, because the result is used without a
    // test.
    const SignedModelInfo* info = FindSignedModel(model);
    const std::vector<uint8_t> report = Report(*info);
    std::unique_ptr<ReceiverDevice> receiver = ReceiverFactory().CreateFromReply(report, "127.0.0.2", 0, true);
    // The one report both creates the receiver and is accepted as its status, once and outside the
    // loop, so only DecodeStatus is timed.
    if (!receiver || !receiver->AcceptStatusPacket("127.0.0.2", report)) {
        state.SkipWithError("the report was not accepted");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(receiver->DecodeStatus());
    state.SetLabel(info->className);
}

// A K700 receiver answers only when asked: its report is had once from an emulated receiver on
// loopback, through the login, and then decoded again and again.
void K700Report(benchmark::State& state)
{
    const k700::ModelInfo& model = *k700::FindModel(R_K700VS2CA);
    emulator::ReceiverConfig config;
    config.address = testsupport::NextLoopbackAddress();
    config.mac = {0x02, 0x51, 0x73, 0x01, 0x02, 0x03};
    config.password = "bench";
    config.typeCode = model.typeCode;
    emulator::K700State k700;
    emulator::EmulatedReceiver host(config, emulator::MakeDiscoverableK700(k700));
    // The reply is built straight from the emulated identity, so no search has to run before the
    // factory can create the receiver.
    const emulator::Bytes reply = emulator::IdentifyReplyFor(emulator::K700Personality(k700).Identity(), host);
    const std::string address = net::FormatIPv4(config.address);
    std::unique_ptr<ReceiverDevice> receiver = ReceiverFactory().CreateFromReply(reply, address, 0, false);
    int error = 0;
    // The order matters: the emulator must be running before the device is opened, and the login
    // comes last, with the password set in config above.
    if (!host.Start() || !receiver || !receiver->OpenDevice(200, error) || !receiver->Login("bench")) {
        state.SkipWithError("no report from the emulated receiver");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(receiver->DecodeStatus());
    state.SetLabel(model.className);
    receiver->CloseDevice();
    receiver->ForgetLogin();
}

// BENCHMARK takes a function of the state alone, so each model gets a wrapper, whose name labels
// its result.
void K500Report(benchmark::State& state) { DecodeReport(state, R_K500CAPRO); }
void K40PlusReport(benchmark::State& state) { DecodeReport(state, R_K40CAPRO); }

}  // namespace

BENCHMARK(K500Report);
BENCHMARK(K40PlusReport);
BENCHMARK(K700Report);
BENCHMARK_MAIN();
