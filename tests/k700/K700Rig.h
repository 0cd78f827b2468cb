#pragma once

#include <array>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CommandAuth.h"
#include "core/ReceiverDiscovery.h"
#include "core/ReceiverModel.h"
#include "k700/K700ModelTable.h"
#include "k700/K700ReceiverBase.h"
#include "tests/emulator/BootloaderPersonality.h"
#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/K700Personality.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestReceiver.h"

namespace k700test {

inline constexpr std::array<uint8_t, 6> kMac = {0x02, 0x51, 0x73, 0x07, 0x00, 0x01};
inline constexpr char kMacText[] = "02-51-73-07-00-01";
inline constexpr char kPassword[] = "sesame";

// An emulated K700 receiver of one model on an address of its own, found by discovery and asked on
// its command port; with loader options, inside a firmware loader that a reboot enters.
struct K700Host {
    explicit K700Host(int model = R_K700VS2CA, emulator::K700State state = {},
                      std::optional<emulator::BootloaderOptions> loader = std::nullopt)
        : commandPort(state.commandPort)
    {
        // The models with gateways and ports in their IP remap rules.
        if (model == R_K700M || model == R_K700MCA) state.extendedRemap = true;
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = kMac;
        config.password = kPassword;
        config.typeCode = k700::FindModel(model)->typeCode;
        std::unique_ptr<emulator::Personality> personality = emulator::MakeDiscoverableK700(state);
        if (loader)
            personality = std::make_unique<emulator::BootloaderPersonality>(std::move(personality), *loader);
        device = std::make_unique<emulator::EmulatedReceiver>(config, std::move(personality));
        started = device->Start();
    }

    std::string AddressText() const { return net::FormatIPv4(device->Address()); }
    int Received() const { return device->ReceivedCount(commandPort); }
    void SetFaults(const emulator::Faults& faults) { device->SetFaults(commandPort, faults); }
    template <class F>
    auto WithState(F&& f)
    {
        return device->WithPersonality<emulator::Personality>([&](emulator::Personality& p) {
            emulator::Personality* application = &p;
            if (auto* loader = dynamic_cast<emulator::BootloaderPersonality*>(application))
                application = loader->Application();
            auto& found = dynamic_cast<emulator::DiscoveryPersonality&>(*application);
            return f(dynamic_cast<emulator::K700Personality&>(found.Family()).State());
        });
    }
    template <class F>
    auto WithLoader(F&& f)
    {
        return device->WithPersonality<emulator::BootloaderPersonality>(f);
    }

    uint16_t commandPort;
    std::unique_ptr<emulator::EmulatedReceiver> device;
    bool started = false;
};

// The console's side: the receiver that the console's address probe found at the host's address (a
// status request first, which no K700 answers, then the identify request), with the
// tests' short timing and its socket open. Login is the test's to do.
struct K700Console {
    explicit K700Console(const K700Host& host)
    {
        DiscoveryOptions options;
        options.localAddress = testsupport::NextLoopbackAddress();
        ReceiverDiscovery discovery(options);
        std::unique_ptr<ReceiverDevice> found = discovery.ProbeAddress(host.AddressText(), 200, 2, 0);
        if (!dynamic_cast<K700ReceiverBase*>(found.get())) return;
        receiver.reset(static_cast<K700ReceiverBase*>(found.release()));
        receiver->SetTiming(testsupport::ShortTiming());
        int error = 0;
        opened = receiver->OpenDevice(200, error);
    }
    ~K700Console()
    {
        if (receiver) receiver->CloseDevice();
        K700AuthContext.Clear();
    }
    K700Console(const K700Console&) = delete;
    K700Console& operator=(const K700Console&) = delete;

    std::string Current(int id) { return receiver->GetParam(id, false)->Text(); }

    std::unique_ptr<K700ReceiverBase> receiver;
    bool opened = false;
};

// The context the host checks tags under.
inline CommandAuthContext HostContext(const std::string& password = kPassword)
{
    CommandAuthContext context;
    SetContextMac(context, kMacText);
    SetContextPassword(context, password);
    return context;
}

}  // namespace k700test
