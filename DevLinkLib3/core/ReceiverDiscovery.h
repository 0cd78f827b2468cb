#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DiscoveryMessages.h"
#include "core/ReceiverFactory.h"
#include "core/ReceiverList.h"
#include "platform/net/UdpSocket.h"

// The ports on which older receivers broadcast their status unasked, in table order.
inline constexpr std::array<uint16_t, 10> LegacyStatusPorts = {6516, 8309,  8565,  8821,  9077,
                                                               9333, 13429, 17525, 17781, 18037};
int LegacyStatusPortCount();
// The port at the index; 0 outside 0-9.
uint16_t LegacyStatusPortAt(int index);
// The index of the port in LegacyStatusPorts; -1 when absent.
int LegacyStatusPortIndex(int port);

// Addresses, ports and windows of discovery and of the address probe. The defaults are the
// network's; tests pass loopback addresses and short windows.
struct DiscoveryOptions {
    uint32_t broadcastAddress = net::kBroadcastAddress;  // where the DiscoveryRequest goes
    uint16_t discoveryPort = 2048;                       // ... and on which port
    uint16_t probeStatusPort = 8209;                     // the probe's StatusRequest
    uint16_t probeDiscoveryPort = 8264;                  // the probe's DiscoveryRequest
    std::vector<uint16_t> legacyPorts{LegacyStatusPorts.begin(), LegacyStatusPorts.end()};
    uint32_t localAddress = net::kAnyAddress;             // every socket of discovery and the probe binds here
    std::chrono::milliseconds replyWindow{5000};          // a phase ends this long after the last answer
    std::chrono::milliseconds knownReceiverWindow{3000};  // ... or this long after the last new receiver
    std::chrono::milliseconds probePause{30};             // after each probe send
    std::chrono::milliseconds phaseLimit{60000};          // no phase runs longer than this
    int maxReceivers = 2048;                              // discovery lists no more than this
    int receiveBufferBytes = 4 * 1024 * 1024;             // so that many receivers answering at once are kept
};

// Finds receivers: DiscoverAll by broadcast and by the legacy status broadcasts, ProbeAddress
// by asking one address. Every call makes and closes its own sockets; nothing survives it.
//
// Ownership: the receivers made are handed to the caller. DiscoverAll appends each to the
// (non-owning) list and gives it to the owner beside it; ProbeAddress returns it.
class ReceiverDiscovery {
public:
    ReceiverDiscovery();
    explicit ReceiverDiscovery(DiscoveryOptions options);
    // A registry of one's own (tests); it must outlive the discovery object.
    ReceiverDiscovery(DiscoveryOptions options, const ReceiverFactoryRegistry& registry);
    virtual ~ReceiverDiscovery();

    // Appends every receiver found, in the order found, to list and hands each to owner.
    // Always true: a phase whose sockets cannot be set up is skipped.
    bool DiscoverAll(ReceiverList& list, ReceiverOwner& owner);

    // Asks one address. mode 0: a StatusRequest to the status port, and a DiscoveryRequest to
    // the discovery port when that step had no answer; 1: the StatusRequest only; 2: the
    // DiscoveryRequest only. Up to tries rounds, each request waiting timeoutMs. The receiver
    // of the first answer, or null (no answer, an answer of an unknown type, or an address
    // that is not one host: malformed, 0.0.0.0, broadcast or multicast).
    std::unique_ptr<ReceiverDevice> ProbeAddress(const std::string& ip, int timeoutMs, int tries, int mode);

    // Binds a socket to each legacy port in table order on the local address: 0 with the first
    // port that binds, 1 when no socket could be made, -1 when none binds.
    int FindFreeStatusPort(uint16_t& port);

    const DiscoveryOptions& Options() const { return options_; }

private:
    void DiscoverReplies(ReceiverList& list, ReceiverOwner& owner);
    void DiscoverBroadcasts(ReceiverList& list, ReceiverOwner& owner);

    DiscoveryOptions options_;
    ReceiverFactory factory_;
};
