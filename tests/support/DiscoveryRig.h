#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/ReceiverDiscovery.h"
#include "tests/emulator/BroadcastHub.h"
#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/support/FakeReceiver.h"

namespace testsupport {

// Datagrams of the receivers' side, built for tests.
std::array<uint8_t, 6> TestMac(uint32_t serial);  // 02-51-73 and three bytes of serial
std::string MacText(const std::array<uint8_t, 6>& mac);
std::vector<uint8_t> IdentifyDatagram(uint16_t typeCode, const std::array<uint8_t, 6>& mac);
// A StatusReport of length bytes with the type code at byte 32, the mark at byte 33 and the
// MAC at macOffset (left out when it does not fit).
std::vector<uint8_t> StatusDatagram(uint8_t typeCode, const std::array<uint8_t, 6>& mac, size_t length = 424,
                                    size_t macOffset = 34, uint8_t byte33 = 0);

// A receiver class for discovery tests: it keeps the MAC of the IdentifyReply or StatusReport
// (MAC at bytes 34-39) that made it.
class DiscoveredTestReceiver : public FakeReceiver {
public:
    explicit DiscoveredTestReceiver(std::span<const uint8_t> datagram);
};

// A registry that makes a DiscoveredTestReceiver for the type code kTestTypeCode, from either
// kind of datagram.
constexpr uint16_t kTestTypeCode = 0x70;
const ReceiverFactoryRegistry& TestRegistry();

// Emulated receivers that discovery can find: each on its own loopback address, all behind a
// broadcast hub on another, and the console's own loopback address for discovery to bind to.
class DiscoveryRig {
public:
    DiscoveryRig();
    ~DiscoveryRig();
    DiscoveryRig(const DiscoveryRig&) = delete;
    DiscoveryRig& operator=(const DiscoveryRig&) = delete;

    // Discovery from the console's address to the hub, with short windows and no legacy ports.
    DiscoveryOptions Options() const;
    uint32_t ConsoleAddress() const { return console_; }

    // A receiver with the type code and MAC. Its family is a TestPersonality on no ports of its
    // own unless one is given; legacy broadcasts go to the console's address unless the options
    // name another. Attached to the hub in the order added.
    emulator::EmulatedReceiver& Add(uint16_t typeCode, const std::array<uint8_t, 6>& mac,
                                    emulator::DiscoveryPersonalityOptions options = {},
                                    std::unique_ptr<emulator::Personality> family = nullptr);
    std::string AddressOf(const emulator::EmulatedReceiver& receiver) const;

    // Starts the hub and every receiver; false, with error filled, when one cannot bind.
    bool Start(std::string* error = nullptr);
    void Stop();
    const emulator::BroadcastHub& Hub() const { return hub_; }

private:
    uint32_t console_;
    emulator::BroadcastHub hub_;
    std::vector<std::unique_ptr<emulator::EmulatedReceiver>> receivers_;
};

}  // namespace testsupport
