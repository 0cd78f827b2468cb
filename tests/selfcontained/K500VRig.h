#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ReceiverDevice.h"
#include "core/ReceiverDiscovery.h"
#include "platform/net/UdpSocket.h"
#include "selfcontained/K500VTwin.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/K500VPersonality.h"
#include "tests/families/ReportPokes.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestReceiver.h"

namespace k500vtest {

inline constexpr uint8_t kK500VCode = 0x80;
inline constexpr uint8_t kK500VCACode = 0x82;
inline constexpr std::array<uint8_t, 6> kMac = {0x02, 0x51, 0x73, 0x0a, 0xbc, 0x5e};
inline constexpr const char* kMacText = "02-51-73-0a-bc-5e";

// A 136-byte report of the type code carrying kMac, with the pokes in it.
inline std::vector<uint8_t> Report(uint8_t typeCode, std::vector<familytest::Poke> pokes = {})
{
    pokes.push_back(familytest::B(32, typeCode));
    for (size_t i = 0; i < kMac.size(); ++i) pokes.push_back(familytest::B(34 + i, kMac[i]));
    return familytest::Report(136, pokes);
}

// An emulated K500V or K500VCA (by its type code) on an address of its own, with kMac.
struct Host {
    explicit Host(uint8_t typeCode, emulator::K500VState own = {}, const std::string& password = "secret",
                  emulator::SignedFamilyState settings = {})
    {
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = kMac;
        config.password = password;
        config.typeCode = typeCode;
        device = std::make_unique<emulator::EmulatedReceiver>(
            config, std::make_unique<emulator::K500VPersonality>(settings, own));
        started = device->Start();
    }
    std::string AddressText() const { return net::FormatIPv4(device->Address()); }
    int Received(uint16_t port) const { return device->ReceivedCount(port); }
    int ReceivedOnAnyPort() const
    {
        int count = 0;
        for (uint16_t port : device->Ports()) count += Received(port);
        return count;
    }

    // Runs f on the personality under the receiver's lock.
    template <class F>
    auto With(F&& f)
    {
        return device->WithPersonality<emulator::K500VPersonality>(std::forward<F>(f));
    }
    emulator::K500VState Own()
    {
        return With([](emulator::K500VPersonality& p) { return p.Own(); });
    }
    emulator::SignedFamilyState Settings()
    {
        return With([](emulator::K500VPersonality& p) { return p.State(); });
    }
    // The datagrams that came in on the port, oldest first.
    std::vector<emulator::LoggedDatagram> Log(uint16_t port) const { return device->Received(port); }

    std::unique_ptr<emulator::EmulatedReceiver> device;
    bool started = false;
};

// The console's side: the receiver the address probe finds at the host's address, its sockets
// open on an address of the console's own, logged in with the password.
struct Console {
    explicit Console(const Host& host, const std::string& password = "secret")
    {
        DiscoveryOptions options;
        options.localAddress = address;
        ReceiverDiscovery discovery(options);
        receiver = discovery.ProbeAddress(host.AddressText(), 200, 2, 1);
        if (!receiver) return;
        receiver->SetTiming(testsupport::ShortTiming());
        receiver->SetStatusBindAddress(address);
        int error = 0;
        opened = receiver->OpenDevice(200, error);
        loggedIn = receiver->Login(password);
    }
    ~Console()
    {
        if (!receiver) return;
        receiver->CloseDevice();
        receiver->ForgetLogin();
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    std::string Current(int id) { return receiver->GetParam(id, false)->Text(); }
    std::string Cell(int id, int row) { return receiver->GetTableValue(id, row, false)->Text(); }
    K500VTwin& Twin() { return dynamic_cast<K500VTwin&>(*receiver); }

    uint32_t address = testsupport::NextLoopbackAddress();
    std::unique_ptr<ReceiverDevice> receiver;
    bool opened = false;
    bool loggedIn = false;
};

}  // namespace k500vtest
