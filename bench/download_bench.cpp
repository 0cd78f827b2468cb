// A 99999-byte firmware file sent by NetworkDownload to the emulated loader on loopback, without
// pauses: 98 chunks, each waiting for its reply. Against it, 98 bare UDP round trips of the same
// sizes (1030 bytes out, a 2-byte answer). The download adds the drop of queued datagrams before
// each send, the reply's filter and, on the loader's side, the rebuilding of the file.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "tests/download/LoaderRig.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kFileSize = 99999;
constexpr int kChunks = 98;
constexpr size_t kChunkDatagram = 1030;

void BM_Download99999Bytes(benchmark::State& state)
{
    downloadtest::LoaderRig rig(download::DownloadProtocol::NetworkDownload);
    rig.options.announcements = 0;
    rig.config.retryPause = 0ms;
    rig.config.endPause = 0ms;
    rig.Start();
    if (!rig.download) {
        state.SkipWithError("cannot start the emulated loader");
        return;
    }
    rig.download->Initialise();
    if (rig.download->StatusText() != "Device is ready for code download.") {
        state.SkipWithError("the loader was not prepared");
        return;
    }
    const downloadtest::FirmwareFile file("bench.bin", kFileSize);
    for (auto _ : state) {
        if (!rig.download->DownloadBin(file.path)) {
            state.SkipWithError(rig.download->StatusText().c_str());
            break;
        }
    }
}
BENCHMARK(BM_Download99999Bytes)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Bare98RoundTrips(benchmark::State& state)
{
    const uint32_t address = testsupport::NextLoopbackAddress();
    net::UdpSocket server;
    net::UdpSocket client;
    if (!server.Open() || !server.Bind(address, 0) || !client.Open() || !client.Bind(address, 0)) {
        state.SkipWithError("cannot open the loopback sockets");
        return;
    }
    const uint16_t serverPort = *server.LocalPort();
    std::atomic<bool> stop{false};
    std::thread answer([&] {
        uint8_t buffer[1500];
        const uint8_t code[2] = {0x1f, 0x40};
        while (!stop.load()) {
            if (server.WaitReadable(20ms) != net::WaitResult::Readable) continue;
            uint32_t sender = 0;
            uint16_t port = 0;
            if (server.ReceiveFrom(buffer, sizeof buffer, sender, port) > 0) server.SendTo(code, sizeof code, sender, port);
        }
    });
    uint8_t chunk[kChunkDatagram] = {};
    uint8_t reply[2];
    for (auto _ : state) {
        for (int i = 0; i < kChunks; ++i) {
            client.SendTo(chunk, sizeof chunk, address, serverPort);
            if (client.WaitReadable(1s) != net::WaitResult::Readable || client.Receive(reply, sizeof reply) != 2) {
                state.SkipWithError("no answer");
                break;
            }
        }
    }
    stop = true;
    answer.join();
}
BENCHMARK(BM_Bare98RoundTrips)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
