/*
 * Wraps another personality and takes over what arrives on the two discovery ports, passing other
 * requests and the status report through to it. Handle answers a valid discovery request and
 * records who asked; Tick uses that record to repeat the reply, and separately sends unasked
 * status reports. With answersDiscovery off, the two ports get no special treatment.
 */
#include "tests/emulator/DiscoveryPersonality.h"

#include <algorithm>

#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {

DiscoveryPersonality::DiscoveryPersonality(std::unique_ptr<Personality> family, DiscoveryPersonalityOptions options)
    : family_(std::move(family)), options_(std::move(options))
{
}

std::vector<uint16_t> DiscoveryPersonality::Ports() const
{
    std::vector<uint16_t> ports = family_->Ports();
    // The family may already list one of these ports, and a second entry would make the receiver
    // bind it twice.
    if (options_.answersDiscovery)
        for (uint16_t port : {kDiscoveryPort, kProbeDiscoveryPort})
            if (std::ranges::find(ports, port) == ports.end()) ports.push_back(port);
    return ports;
}

Bytes DiscoveryPersonality::StatusReport(const EmulatedReceiver& receiver) const
{
    return family_->StatusReport(receiver);
}

bool DiscoveryPersonality::IsDiscoveryRequest(const Request& request) const
{
    return options_.answersDiscovery && (request.port == kDiscoveryPort || request.port == kProbeDiscoveryPort) &&
           DiscoveryRequest::Parse(request.bytes).has_value();
}

// The DiscoveryRequest carries a plain digest, no tag.
bool DiscoveryPersonality::NeedsTag(const Request& request) const
{
    return !IsDiscoveryRequest(request) && family_->NeedsTag(request);
}

bool DiscoveryPersonality::Authenticate(EmulatedReceiver& receiver, const Request& request)
{
    return family_->Authenticate(receiver, request);
}

std::optional<Bytes> DiscoveryPersonality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    if (!IsDiscoveryRequest(request)) {
        // Anything else on the discovery ports gets silence, not the family's echo.
        if (options_.answersDiscovery && (request.port == kDiscoveryPort || request.port == kProbeDiscoveryPort))
            return std::nullopt;
        return family_->Handle(receiver, request);
    }
    // One asker is remembered, so a new request ends the repeats to the previous one. The local
    // port is kept so that a repeat leaves from the port that was asked.
    lastAsker_ = Asker{request.port, request.sender, request.senderPort};
    // Without this the next tick would repeat at once. With 200 ms, the first repeat is due 200 ms
    // after the request.
    nextRepeat_ = std::chrono::steady_clock::now() + options_.repeatReplyEvery;
    return IdentifyReplyOf(receiver);
}

bool DiscoveryPersonality::Reboots(const Request& request) const { return family_->Reboots(request); }

void DiscoveryPersonality::Tick(EmulatedReceiver& receiver, std::chrono::steady_clock::time_point now)
{
    // The family goes first, so a change it makes to its identity in this tick already shows in
    // the repeated reply.
    family_->Tick(receiver, now);
    if (lastAsker_ && options_.repeatReplyEvery.count() > 0 && now >= nextRepeat_) {
        receiver.SendFrom(lastAsker_->localPort, IdentifyReplyOf(receiver), lastAsker_->address, lastAsker_->port);
        nextRepeat_ = now + options_.repeatReplyEvery;
    }
    // nextLegacy_ starts at the clock's zero, so the first report goes out on the first tick
    // instead of after a full interval.
    if (!options_.legacyPorts.empty() && now >= nextLegacy_) {
        for (uint16_t port : options_.legacyPorts) receiver.SendStatusReport(options_.legacyAddress, port);
        nextLegacy_ = now + options_.legacyEvery;
    }
}

Bytes IdentifyReplyFor(const IdentifyReply& identity, const EmulatedReceiver& receiver)
{
    IdentifyReply reply = identity;
    reply.typeCode = receiver.TypeCode();
    reply.mac = receiver.Mac();
    // Only the first address entry is replaced; the others stay as the identity gives them.
    reply.ip[0] = receiver.Address();
    const auto bytes = reply.Bytes();
    return Bytes(bytes.begin(), bytes.end());
}

Bytes DiscoveryPersonality::IdentifyReplyOf(const EmulatedReceiver& receiver) const
{
    return IdentifyReplyFor(family_->CurrentIdentity().value_or(options_.identity), receiver);
}

}  // namespace emulator
