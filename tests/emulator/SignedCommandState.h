#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "families/CommandChannel.h"
#include "tests/emulator/Personality.h"
#include "tests/emulator/SignedFamilyTables.h"

namespace emulator {

// Big-endian fields of the signed-command messages.
inline void Put16(Bytes& bytes, size_t offset, int value)
{
    bytes[offset] = static_cast<uint8_t>((value >> 8) & 0xff);
    bytes[offset + 1] = static_cast<uint8_t>(value & 0xff);
}

inline void Put32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline uint16_t Get16(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

inline uint32_t Get32(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint32_t>(Get16(bytes, offset)) << 16 | Get16(bytes, offset + 2);
}

// The ports of a receiver's list, each once, in channel order.
std::vector<uint16_t> DistinctPorts(const ReceiverPortList& list);
// The command channel a port of the list serves (the first, where two share a port); -1 for none.
int ChannelOfPort(const ReceiverPortList& list, uint16_t port);

// What every receiver of the signed-command families (K500, K40 plus, K700N) keeps of its
// network settings, and how many reboots it took.
struct SignedCommandState {
    uint32_t mask = 0xffffff00;
    uint32_t gateway = 0;
    uint32_t unicastIp = 0;
    uint16_t unicastPort = 0;
    uint16_t broadcastPort = 6516;
    bool igmp = false;
    bool moveOnNetworkChange = false;  // takes a new address at once (else on its next start)
    int reboots = 0;
    int passwordChanges = 0;
};

// The 46-byte NetworkSettingsMessage into the state (a new address moves the receiver when it
// moves at once); its echo, or silence for another length.
std::optional<Bytes> TakeNetworkSettings(SignedCommandState& state, EmulatedReceiver& receiver, const Request& request);
// The 26-byte RebootMessage: counted and echoed when it carries the guard word, else silence.
std::optional<Bytes> TakeReboot(SignedCommandState& state, const Request& request);

// The new password of a 38-byte PasswordChangeMessage, whose first 16 bytes are enciphered under the
// password-change key of the protocol settings after it was signed under the new password: its
// MAC the receiver's, bytes 6-7 zero and its tag good under the new password; nothing otherwise.
std::optional<std::string> NewPassword(const EmulatedReceiver& receiver, std::span<const uint8_t> message);
// A password change that NewPassword accepts: the receiver takes the new password (counted); the
// echo. Silence otherwise.
std::optional<Bytes> TakePasswordChange(SignedCommandState& state, EmulatedReceiver& receiver, const Request& request);

// What a signed-command receiver answers to a datagram that every family takes alike: a read or
// write of a configuration table on its channel (channel -1: none), network settings, a password
// change, a reboot. taken is false for any other datagram, which the family handles itself.
struct SignedCommandAnswer {
    bool taken = false;
    std::optional<Bytes> reply;  // nothing: silence
};
SignedCommandAnswer TakeSignedCommand(SignedCommandState& state, SignedFamilyTables& tables,
                                      EmulatedReceiver& receiver, const Request& request, int channel);

}  // namespace emulator
