#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CommandAuth.h"
#include "core/ReceiverDiscovery.h"
#include "selfcontained/ReceiverK40J.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/K40JPersonality.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestReceiver.h"

namespace k40jtest {

inline constexpr std::array<uint8_t, 6> kMac = {0x02, 0x51, 0x73, 0x00, 0x40, 0x01};
inline constexpr const char* kMacText = "02-51-73-00-40-01";

// A 180-byte K40J report: its type code and MAC, then the given bytes at their offsets.
inline std::vector<uint8_t> Report(std::vector<std::pair<size_t, std::vector<uint8_t>>> pokes = {})
{
    std::vector<uint8_t> report(180, 0);
    report[32] = 0x55;
    std::copy(kMac.begin(), kMac.end(), report.begin() + 34);
    for (const auto& [offset, bytes] : pokes) std::copy(bytes.begin(), bytes.end(), report.begin() + static_cast<long>(offset));
    return report;
}

// A K40J made from a report, as the factory makes it, at the given address; nothing opened.
inline std::unique_ptr<ReceiverK40J> Offline(const std::string& address = "10.0.0.40")
{
    auto receiver = std::make_unique<ReceiverK40J>(Report());
    receiver->SetCurrentParam(RECEIVER_IP, address);
    return receiver;
}

// An emulated K40J on an address of its own.
struct Host {
    explicit Host(emulator::K40JState state = {}, const std::string& password = "secret")
    {
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = kMac;
        config.password = password;
        config.typeCode = emulator::K40JPersonality::kTypeCode;
        device = std::make_unique<emulator::EmulatedReceiver>(config, std::make_unique<emulator::K40JPersonality>(state));
        started = device->Start();
    }
    std::string AddressText() const { return net::FormatIPv4(device->Address()); }
    int Received(uint16_t port) const { return device->ReceivedCount(port); }
    template <class F>
    auto With(F&& f)
    {
        return device->WithPersonality<emulator::K40JPersonality>([&](emulator::K40JPersonality& p) { return f(p.State()); });
    }
    emulator::K40JState State()
    {
        return With([](emulator::K40JState& state) { return state; });
    }

    std::unique_ptr<emulator::EmulatedReceiver> device;
    bool started = false;
};

// The console's side: the K40J found by the address probe at the host's address, its sockets open
// on an address of the console's own; logged in when a password is given.
struct Console {
    explicit Console(const Host& host, const char* password = "secret")
    {
        DiscoveryOptions options;
        options.localAddress = address;
        std::unique_ptr<ReceiverDevice> found = ReceiverDiscovery(options).ProbeAddress(host.AddressText(), 200, 2, 1);
        receiver.reset(dynamic_cast<ReceiverK40J*>(found.release()));
        if (!receiver) return;
        receiver->SetTiming(testsupport::ShortTiming());
        receiver->SetStatusBindAddress(address);
        int error = 0;
        opened = receiver->OpenDevice(200, error);
        if (password) loggedIn = receiver->Login(password);
    }
    ~Console()
    {
        if (receiver) receiver->CloseDevice();
        FamilyAuthContext.Clear();
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    std::string Current(int id) { return receiver->GetParam(id, false)->Text(); }

    uint32_t address = testsupport::NextLoopbackAddress();
    std::unique_ptr<ReceiverK40J> receiver;
    bool opened = false;
    bool loggedIn = false;
};

inline CommandAuthContext Credentials(const char* mac, const char* password)
{
    CommandAuthContext context;
    SetContextMac(context, mac);
    SetContextPassword(context, password);
    return context;
}

inline bool SameCredentials(const CommandAuthContext& a, const CommandAuthContext& b)
{
    return a.mac == b.mac && a.password == b.password;
}

}  // namespace k40jtest
