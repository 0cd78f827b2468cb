/*
 * Builds a loopback network where discovery runs against emulated receivers, together with the
 * datagrams and the registry such tests need. Add gives each receiver an address and attaches it
 * to the hub, and Options points discovery at that hub from the console's address. Receivers have
 * to be added before Start, which brings up the hub and then the receivers known at that moment.
 */
#include "tests/support/DiscoveryRig.h"

#include <algorithm>

#include "tests/emulator/TestPersonality.h"
#include "tests/support/Loopback.h"

namespace testsupport {

// Only the low 24 bits of serial are used: 0x010203 gives 02-51-73-01-02-03, and 0x01000000 gives
// the same MAC as 0. The leading 0x02 marks a locally administered unicast address.
std::array<uint8_t, 6> TestMac(uint32_t serial)
{
    return {0x02,
            0x51,
            0x73,
            static_cast<uint8_t>(serial >> 16),
            static_cast<uint8_t>(serial >> 8),
            static_cast<uint8_t>(serial)};
}

std::string MacText(const std::array<uint8_t, 6>& mac) { return MacAddressText(mac); }

std::vector<uint8_t> IdentifyDatagram(uint16_t typeCode, const std::array<uint8_t, 6>& mac)
{
    IdentifyReply reply;
    reply.typeCode = typeCode;
    reply.mac = mac;
    const auto bytes = reply.Bytes();
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> StatusDatagram(uint8_t typeCode, const std::array<uint8_t, 6>& mac, size_t length,
                                    size_t macOffset, uint8_t byte33)
{
    std::vector<uint8_t> bytes(length, 0);
    // Each write checks the length first, so a test can ask for a datagram that is cut short: 33
    // bytes still hold the type code but not the mark.
    if (length > 32) bytes[32] = typeCode;
    if (length > 33) bytes[33] = byte33;
    // The MAC goes in whole or not at all. At offset 34 it needs 40 bytes; with 39 its place stays
    // zero.
    if (macOffset + mac.size() <= length)
        std::copy(mac.begin(), mac.end(), bytes.begin() + static_cast<long>(macOffset));
    return bytes;
}

DiscoveredTestReceiver::DiscoveredTestReceiver(std::span<const uint8_t> datagram)
    : FakeReceiver({{DEVICE_TYPE, PARAM_SUPPORTED | PARAM_READABLE | PARAM_KEY},
                    {RECEIVER_MAC, PARAM_SUPPORTED | PARAM_READABLE | PARAM_KEY},
                    {RECEIVER_IP, PARAM_SUPPORTED | PARAM_READABLE | PARAM_WRITABLE | PARAM_KEY},
                    {BROADCAST_STATUS_PORT, PARAM_SUPPORTED | PARAM_READABLE | PARAM_WRITABLE}})
{
    // The datagram itself decides where the MAC is read: whatever does not parse as an
    // IdentifyReply is treated as a status broadcast.
    SetCurrentParam(RECEIVER_MAC, IdentifyReply::Parse(datagram) ? ReceiverFactory::MacFromDiscoveryReply(datagram)
                                                                 : ReceiverFactory::MacFromStatusBroadcast(datagram));
}

const ReceiverFactoryRegistry& TestRegistry()
{
    // Built on the first call and then shared, so the returned reference stays valid for later
    // tests.
    static const ReceiverFactoryRegistry registry = [] {
        ReceiverFactoryRegistry r;
        r.Register(kTestTypeCode, [](std::span<const uint8_t> datagram) {
            return std::make_unique<DiscoveredTestReceiver>(datagram);
        });
        return r;
    }();
    return registry;
}

DiscoveryRig::DiscoveryRig() : console_(NextLoopbackAddress()), hub_(NextLoopbackAddress()) {}

// receivers_ is declared after hub_ and is therefore destroyed first, so the hub has to be stopped
// before its attached receivers go away.
DiscoveryRig::~DiscoveryRig()
{
    Stop();
}

DiscoveryOptions DiscoveryRig::Options() const
{
    DiscoveryOptions options;
    options.broadcastAddress = hub_.Address();
    options.discoveryPort = hub_.Port();
    options.localAddress = console_;
    options.legacyPorts.clear();
    options.replyWindow = std::chrono::milliseconds(300);
    options.knownReceiverWindow = std::chrono::milliseconds(150);
    options.phaseLimit = std::chrono::milliseconds(5000);
    return options;
}

emulator::EmulatedReceiver& DiscoveryRig::Add(uint16_t typeCode, const std::array<uint8_t, 6>& mac,
                                              emulator::DiscoveryPersonalityOptions options,
                                              std::unique_ptr<emulator::Personality> family)
{
    // A null family and a zero legacy address both mean that the caller gave none, and both are
    // filled in before the options are moved into the personality.
    if (!family) family = std::make_unique<emulator::TestPersonality>(emulator::TestPersonalityOptions{.ports = {}});
    if (options.legacyAddress == 0) options.legacyAddress = console_;
    emulator::ReceiverConfig config;
    config.address = NextLoopbackAddress();
    config.mac = mac;
    config.password = "secret";
    config.typeCode = typeCode;
    // Receivers are held by pointer so that the references given to the hub and to the caller
    // survive growth of the vector.
    receivers_.push_back(std::make_unique<emulator::EmulatedReceiver>(
        config, std::make_unique<emulator::DiscoveryPersonality>(std::move(family), std::move(options))));
    hub_.Attach(*receivers_.back());
    return *receivers_.back();
}

std::string DiscoveryRig::AddressOf(const emulator::EmulatedReceiver& receiver) const
{
    return net::FormatIPv4(receiver.Address());
}

// Stops at the first failure. Whatever was started by then runs on until Stop or the destructor.
bool DiscoveryRig::Start(std::string* error)
{
    if (!hub_.Start(error)) return false;
    for (auto& receiver : receivers_)
        if (!receiver->Start(error)) return false;
    return true;
}

void DiscoveryRig::Stop()
{
    hub_.Stop();
    for (auto& receiver : receivers_) receiver->Stop();
}

}  // namespace testsupport
