#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/DiscoveryMessages.h"

namespace emulator {

class EmulatedReceiver;

using Bytes = std::vector<uint8_t>;

// The port on which every family that is asked for its status takes the 6-byte request.
inline constexpr uint16_t kStatusRequestPort = 8209;
inline constexpr std::array<uint8_t, 6> kStatusRequest = {'G', 'G', 'H', 'H', 'I', 'I'};

// One datagram as the receiver got it.
struct Request {
    uint16_t port = 0;          // the receiver's port it arrived on
    uint32_t sender = 0;        // host byte order
    uint16_t senderPort = 0;
    std::span<const uint8_t> bytes;
};

// What makes an emulated receiver one family's receiver: the ports it listens on, which
// datagrams must carry a tag, what it answers and what its status report holds. Each family
// derives its own personality (in files of its own) and keeps its tables and settings in it.
//
// Every call comes from the receiver's serving thread with the receiver's lock held, so a
// personality reads and changes the receiver (EmulatedReceiver's accessors) and its own state
// without further locking. Tests that change a personality's state go through
// EmulatedReceiver::WithPersonality, which takes the same lock.
class Personality {
public:
    Personality() = default;
    virtual ~Personality() = default;
    Personality(const Personality&) = delete;
    Personality& operator=(const Personality&) = delete;

    // The ports the receiver listens on, unless its configuration names others.
    virtual std::vector<uint16_t> Ports() const = 0;

    // The report that answers a status request, built from the receiver's state.
    virtual Bytes StatusReport(const EmulatedReceiver& receiver) const = 0;

    // Whether the datagram is a signed command whose tag must be checked before anything else.
    // By default every datagram except the status request is.
    virtual bool NeedsTag(const Request& request) const;

    // Checks the tag of a signed command; false means silence. By default the last 20 bytes must
    // be the keyed tag of the bytes before them under the receiver's MAC and password. A family
    // whose message is enciphered after signing deciphers a copy first.
    virtual bool Authenticate(EmulatedReceiver& receiver, const Request& request);

    // The answer to an accepted datagram, or nothing for silence. By default the status request
    // gets StatusReport and every other datagram its echo. Families switch on request.port for
    // their messages and fall back to this.
    virtual std::optional<Bytes> Handle(EmulatedReceiver& receiver, const Request& request);

    // Whether an accepted datagram that the personality answered restarts the receiver (a loader
    // around it then takes over). The signed-command families' RebootMessage is known to the
    // loader itself; a family with a reboot of its own says so here. None by default.
    virtual bool Reboots(const Request& request) const;

    // The versions, subnet mask, gateway and command port that the receiver's IdentifyReply
    // carries now, for a family that keeps them as settings of its own (a K700's network write
    // changes its mask, gateway and command port); nothing for a family without them, whose
    // discovery answer is fixed when it is made.
    virtual std::optional<IdentifyReply> CurrentIdentity() const;

    // Called by the serving thread at least every tick (EmulatedReceiver::kTick) and after every
    // datagram, for what a receiver sends unasked (status broadcasts). Nothing by default.
    virtual void Tick(EmulatedReceiver& receiver, std::chrono::steady_clock::time_point now);

    static bool IsStatusRequest(const Request& request);
    static Bytes Echo(const Request& request) { return Bytes(request.bytes.begin(), request.bytes.end()); }
};

}  // namespace emulator
