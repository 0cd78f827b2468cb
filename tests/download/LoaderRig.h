#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/download/CodeDownload.h"
#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "tests/emulator/BootloaderPersonality.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/TestPersonality.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestReceiver.h"

namespace downloadtest {

using namespace std::chrono_literals;

inline constexpr uint16_t kRebootPort = 39321;
inline constexpr uint16_t kCommandPort = 7107;  // NetworkDownload2's, on the receiver's address
inline constexpr const char* kMac = "02-51-73-00-00-01";

// A receiver model that takes the download protocol it is given: it has CODE_DOWNLOAD and, for the
// network protocols, NETWORK_CODE_DOWNLOAD or NETWORK_CODE_DOWNLOAD_2 with its COMMAND_PORT; it
// reboots with a signed RebootMessage on channel 0 (port 39321).
class LoaderReceiver : public testsupport::TestReceiver {
public:
    LoaderReceiver(testsupport::TestReceiverSetup setup, download::DownloadProtocol protocol,
                   CommandAuthContext context)
        : TestReceiver(std::move(setup)), context_(context)
    {
        constexpr uint16_t kFlag = PARAM_SUPPORTED | PARAM_READABLE;
        SetAttribute(CODE_DOWNLOAD, kFlag);
        if (protocol == download::DownloadProtocol::NetworkDownload) SetAttribute(NETWORK_CODE_DOWNLOAD, kFlag);
        if (protocol == download::DownloadProtocol::NetworkDownload2) {
            SetAttribute(NETWORK_CODE_DOWNLOAD_2, kFlag);
            SetAttribute(COMMAND_PORT, kFlag | PARAM_WRITABLE);
        }
        CreateParamValues();
        if (protocol == download::DownloadProtocol::NetworkDownload2)
            SetCurrentParam(COMMAND_PORT, std::to_string(kCommandPort));
    }

    bool Reboot() override
    {
        ++reboots;
        if (lostReboots > 0) {  // the request never reaches the receiver
            --lostReboots;
            return false;
        }
        std::array<uint8_t, 26> message{};
        std::ranges::copy(GetProtocolSettings().rebootGuardWord, message.begin());
        SignCommandMessage(context_, message.data(), message.size());
        return SendCommand(0, message.data(), static_cast<int>(message.size()));
    }

    int reboots = 0;
    int lostReboots = 0;

private:
    CommandAuthContext context_;
};

// Records what the download shows.
struct RecordingView : download::DownloadView {
    void StatusTextChanged(const std::string& text) override { statuses.push_back(text); }
    void InfoTextChanged(const std::string& text) override { infos.push_back(text); }
    void ProgressChanged(size_t sent, size_t total) override { progress.emplace_back(sent, total); }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption + ": " + text);
    }

    std::vector<std::string> statuses;
    std::vector<std::string> infos;
    std::vector<std::pair<size_t, size_t>> progress;
    std::vector<std::string> messages;
};

// Timing short enough for tests; every address on loopback.
inline download::DownloadConfig ShortConfig(uint32_t consoleAddress, uint32_t receiverAddress)
{
    download::DownloadConfig config;
    config.bindAddress = consoleAddress;
    config.broadcastAddress = receiverAddress;  // the claim goes straight to the loader
    config.receiveTimeout = 150ms;
    config.infoReceiveTimeout = 100ms;
    config.packetReceiveTimeout = 150ms;
    config.retryPause = 5ms;
    config.restartWait = 5ms;
    config.endPause = 0ms;
    config.openTimeoutMs = 100;
    config.maxRestartPasses = 3;
    return config;
}

// A receiver with a loader on an address of its own, the console's model of it, and a download
// of it from another address. Tests change the loader's options and the download's config before
// Make() builds the download.
struct LoaderRig {
    explicit LoaderRig(download::DownloadProtocol kind) : protocol(kind)
    {
        options.announceAddress = consoleAddress;
        options.announceEvery = 10ms;
        options.strayAddress = strayAddress;
        if (kind == download::DownloadProtocol::NetworkDownload2) options.commandPort = kCommandPort;
    }

    // Starts the emulated receiver, opens the console's model of it and builds the download.
    void Start()
    {
        testsupport::TestReceiverSetup setup;
        setup.address = net::FormatIPv4(address);
        setup.mac = kMac;
        setup.ports = {kRebootPort, 0, 0, 0, 0, 0, 0, 0, emulator::kStatusRequestPort};
        emulator::TestPersonalityOptions application;
        application.ports = {kRebootPort, emulator::kStatusRequestPort};
        emulator::ReceiverConfig receiverConfig;
        receiverConfig.address = address;
        CommandAuthContext context;
        SetContextMac(context, kMac);
        SetContextPassword(context, "secret");
        receiverConfig.mac = context.mac;
        receiverConfig.password = "secret";
        receiverConfig.typeCode = setup.typeCode;
        device = std::make_unique<emulator::EmulatedReceiver>(
            receiverConfig, std::make_unique<emulator::BootloaderPersonality>(
                                std::make_unique<emulator::TestPersonality>(application), options));
        std::string error;
        ASSERT_TRUE(device->Start(&error)) << error;
        receiver = std::make_unique<LoaderReceiver>(setup, protocol, context);
        int code = 0;
        ASSERT_TRUE(receiver->OpenDevice(100, code));
        download = std::make_unique<download::CodeDownload>(*receiver, view, config);
    }

    template <class F>
    auto Loader(F&& f)
    {
        return device->WithPersonality<emulator::BootloaderPersonality>(f);
    }
    emulator::BootloaderLog Log()
    {
        return Loader([](emulator::BootloaderPersonality& p) { return p.Log(); });
    }
    bool InLoader()
    {
        return Loader([](emulator::BootloaderPersonality& p) { return p.InLoader(); });
    }

    download::DownloadProtocol protocol;
    uint32_t consoleAddress = testsupport::NextLoopbackAddress();
    uint32_t address = testsupport::NextLoopbackAddress();
    uint32_t strayAddress = testsupport::NextLoopbackAddress();
    emulator::BootloaderOptions options;
    download::DownloadConfig config = ShortConfig(consoleAddress, address);
    RecordingView view;
    std::unique_ptr<emulator::EmulatedReceiver> device;
    std::unique_ptr<LoaderReceiver> receiver;
    std::unique_ptr<download::CodeDownload> download;
};

// A firmware file in the test's temporary folder, removed with the object: size bytes of a pattern
// that differs from chunk to chunk.
struct FirmwareFile {
    FirmwareFile(const std::string& name, size_t size)
        : path(::testing::TempDir() + std::to_string(getpid()) + "-" + name)
    {
        bytes.resize(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 1024) & 0xff);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    ~FirmwareFile() { std::remove(path.c_str()); }
    FirmwareFile(const FirmwareFile&) = delete;
    FirmwareFile& operator=(const FirmwareFile&) = delete;

    std::string path;
    std::vector<uint8_t> bytes;
};

}  // namespace downloadtest
