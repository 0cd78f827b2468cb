#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/DiscoveryMessages.h"
#include "tests/emulator/Personality.h"

namespace emulator {

inline constexpr uint16_t kDiscoveryPort = 2048;       // the broadcast DiscoveryRequest
inline constexpr uint16_t kProbeDiscoveryPort = 8264;  // the address probe's DiscoveryRequest

struct DiscoveryPersonalityOptions {
    // Listens on the two discovery ports and answers the DiscoveryRequest with an IdentifyReply.
    bool answersDiscovery = true;
    // The reply's versions, subnet mask, gateway and command port, unless the family keeps its
    // own (Personality::CurrentIdentity); its type code, MAC and address are the receiver's own.
    IdentifyReply identity{};
    // A chatty receiver: after answering it sends the same reply again this often (0: never).
    std::chrono::milliseconds repeatReplyEvery{0};
    // An older receiver: sends its status report unasked to each port at this address.
    uint32_t legacyAddress = 0;
    std::vector<uint16_t> legacyPorts;
    std::chrono::milliseconds legacyEvery{1000};
};

// The IdentifyReply of a receiver: the versions, subnet mask, gateway and command port of
// `identity`, and the receiver's own type code, MAC and address.
Bytes IdentifyReplyFor(const IdentifyReply& identity, const EmulatedReceiver& receiver);

// Makes a receiver of any family one that discovery finds: it answers the DiscoveryRequest (on
// the broadcast port, where a BroadcastHub hands it on, and on the probe's port) and, as an
// older receiver, broadcasts its status report to the legacy ports. Everything else goes to the
// family's personality that it wraps (the status request of the probe among it).
class DiscoveryPersonality : public Personality {
public:
    explicit DiscoveryPersonality(std::unique_ptr<Personality> family, DiscoveryPersonalityOptions options = {});

    std::vector<uint16_t> Ports() const override;
    Bytes StatusReport(const EmulatedReceiver& receiver) const override;
    bool NeedsTag(const Request& request) const override;
    bool Authenticate(EmulatedReceiver& receiver, const Request& request) override;
    std::optional<Bytes> Handle(EmulatedReceiver& receiver, const Request& request) override;
    bool Reboots(const Request& request) const override;
    void Tick(EmulatedReceiver& receiver, std::chrono::steady_clock::time_point now) override;

    // The receiver's IdentifyReply, with what the family holds now where it keeps its identity.
    Bytes IdentifyReplyOf(const EmulatedReceiver& receiver) const;
    Personality& Family() { return *family_; }

private:
    bool IsDiscoveryRequest(const Request& request) const;

    struct Asker {
        uint16_t localPort;
        uint32_t address;
        uint16_t port;
    };
    std::unique_ptr<Personality> family_;
    DiscoveryPersonalityOptions options_;
    std::optional<Asker> lastAsker_;
    std::chrono::steady_clock::time_point nextRepeat_{};
    std::chrono::steady_clock::time_point nextLegacy_{};
};

}  // namespace emulator
