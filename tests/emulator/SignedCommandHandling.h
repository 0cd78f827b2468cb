#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/CommandChannel.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/Personality.h"
#include "tests/emulator/SignedFamilyTables.h"

namespace emulator {

// The ports of a receiver's list, each once, in channel order.
std::vector<uint16_t> DistinctPorts(const ReceiverPortList& list);
// The command channel a port of the list serves (the first, where two share a port); -1 for none.
int ChannelOfPort(const ReceiverPortList& list, uint16_t port);

// What every receiver of the signed-command families (K500, K40 plus, K700N) takes alike. A
// family's State keeps the network settings (mask, gateway, unicastIp, unicastPort, broadcastPort,
// igmp), moveOnNetworkChange, and the counts reboots and passwordChanges.

// The 46-byte NetworkSettingsMessage into the state (a new address moves the receiver when it
// moves at once); its echo, or silence for another length.
template <class State>
std::optional<Bytes> TakeNetworkSettings(State& state, EmulatedReceiver& receiver, const Request& request)
{
    constexpr size_t kNetworkLength = 46;
    const std::span<const uint8_t> bytes = request.bytes;
    if (bytes.size() != kNetworkLength) return std::nullopt;
    const uint32_t address = Get32(bytes, 0);
    state.mask = Get32(bytes, 4);
    state.gateway = Get32(bytes, 8);
    state.unicastIp = Get32(bytes, 12);
    state.unicastPort = Get16(bytes, 16);
    state.broadcastPort = Get16(bytes, 18);
    state.igmp = (Get16(bytes, 20) & 0x04) != 0;
    if (state.moveOnNetworkChange && address != receiver.Address()) receiver.MoveTo(address);
    return Personality::Echo(request);
}

// Whether a datagram is a 26-byte RebootMessage that carries the guard word.
bool IsReboot(std::span<const uint8_t> bytes);

// The new password of a PasswordChangeMessage of the given length (38 bytes in the families, 36 in
// the K40J, which has no nonce, 40 in the K700 family), whose 16 bytes from offset (0; 2 after the
// K700 opcode) are enciphered under the password-change key of the protocol settings after it was
// signed under the new password: there the receiver's MAC, two zero bytes and the password, and its
// tag good under the new password; nothing otherwise.
std::optional<std::string> NewPassword(const EmulatedReceiver& receiver, std::span<const uint8_t> message,
                                       size_t length = 38, size_t offset = 0);

// What a signed-command receiver answers to a datagram that every family takes alike: a read or
// write of a configuration table on its channel (channel -1: none), network settings, a password
// change (the receiver takes the new password), a reboot (counted when it carries the guard word).
// taken is false for any other datagram, which the family handles itself.
struct SignedCommandAnswer {
    bool taken = false;
    std::optional<Bytes> reply;  // nothing: silence
};

template <class State>
SignedCommandAnswer TakeSignedCommand(State& state, SignedFamilyTables& tables, EmulatedReceiver& receiver,
                                      const Request& request, int channel)
{
    constexpr uint16_t kNetworkPort = 6517;
    constexpr uint16_t kPasswordPort = 8208;
    constexpr uint16_t kRebootPort = 39321;
    switch (ClassifyConfigRequest(channel, request.bytes)) {
    case ConfigRequest::Read: return {true, ConfigReadReply(tables, channel)};
    case ConfigRequest::Write: TakeConfigWrite(tables, channel, request.bytes); return {true, Personality::Echo(request)};
    case ConfigRequest::Malformed: return {true, std::nullopt};
    case ConfigRequest::None: break;
    }
    switch (request.port) {
    case kNetworkPort: return {true, TakeNetworkSettings(state, receiver, request)};
    case kPasswordPort: {
        const std::optional<std::string> password = NewPassword(receiver, request.bytes);
        if (!password) return {true, std::nullopt};
        receiver.SetPassword(*password);
        ++state.passwordChanges;
        return {true, Personality::Echo(request)};
    }
    case kRebootPort:
        if (!IsReboot(request.bytes)) return {true, std::nullopt};
        ++state.reboots;
        return {true, Personality::Echo(request)};
    default: return {};
    }
}

}  // namespace emulator
