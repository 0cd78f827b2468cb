// One command exchange of ReceiverDevice with the emulated receiver on loopback (no pause after
// the send) against a bare UDP echo round trip on loopback. The exchange adds the sockets lock,
// the drain before the send and, on the emulator's side, the check of the command's tag.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "tests/support/EmulatorRig.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kLength = 26;

void BM_SendCommandExchange(benchmark::State& state)
{
    testsupport::EmulatorRig rig;
    ExchangeTiming timing = rig.receiver->Timing();
    timing.pause = 0ms;
    rig.receiver->SetTiming(timing);
    std::string error;
    if (!rig.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const emulator::Bytes command = rig.SignedCommand(kLength);
    for (auto _ : state) {
        if (!rig.receiver->SendCommand(testsupport::kCommandChannel, command.data(), kLength)) {
            state.SkipWithError("the emulator did not answer");
            break;
        }
    }
}
BENCHMARK(BM_SendCommandExchange)->UseRealTime();

void BM_BareUdpEcho(benchmark::State& state)
{
    const uint32_t address = testsupport::NextLoopbackAddress();
    net::UdpSocket server;
    net::UdpSocket client;
    if (!server.Open() || !server.Bind(address, 0) || !client.Open() || !client.Bind(address, 0) ||
        !client.Connect(address, *server.LocalPort())) {
        state.SkipWithError("cannot open the loopback sockets");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        uint8_t buffer[1500];
        while (!stop.load()) {
            if (server.WaitReadable(20ms) != net::WaitResult::Readable) continue;
            uint32_t sender = 0;
            uint16_t port = 0;
            const long received = server.ReceiveFrom(buffer, sizeof buffer, sender, port);
            if (received > 0) server.SendTo(buffer, static_cast<size_t>(received), sender, port);
        }
    });
    uint8_t datagram[kLength] = {};
    uint8_t answer[kLength];
    for (auto _ : state) {
        client.Send(datagram, kLength);
        if (client.WaitReadable(1s) != net::WaitResult::Readable || client.Receive(answer, kLength) != kLength) {
            state.SkipWithError("no echo");
            break;
        }
    }
    stop = true;
    echo.join();
}
BENCHMARK(BM_BareUdpEcho)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
