/*
 * Answers the datagrams that signed-command receivers take alike and records their effect in a
 * SignedCommandState. TakeSignedCommand is the entry: it looks for a configuration request on the
 * channel first and then chooses a handler by port. Each of those handlers either updates the
 * state and returns an echo, or returns nothing and leaves the state as it was. Only the password
 * change checks a tag here, so for the other commands that has to happen before the call.
 */
#include "tests/emulator/SignedCommandState.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "core/SecureWipe.h"
#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {

namespace {

constexpr size_t kNetworkLength = 46;
constexpr size_t kRebootLength = 26;
constexpr size_t kPasswordLength = 38;
constexpr uint16_t kNetworkPort = 6517;
constexpr uint16_t kPasswordPort = 8208;
constexpr uint16_t kRebootPort = 39321;

}  // namespace

std::vector<uint16_t> DistinctPorts(const ReceiverPortList& list)
{
    std::vector<uint16_t> ports;
    for (int channel = 0; channel < ReceiverPortList::Count(); ++channel)
        if (std::ranges::find(ports, list.Port(channel)) == ports.end()) ports.push_back(list.Port(channel));
    return ports;
}

// With ports 6000, 6000, 6001 this gives 0 for 6000 and 2 for 6001, while DistinctPorts gives only
// two entries. An index into that shorter list is therefore not a channel.
int ChannelOfPort(const ReceiverPortList& list, uint16_t port)
{
    for (int channel = 0; channel < ReceiverPortList::Count(); ++channel)
        if (list.Port(channel) == port) return channel;
    return -1;
}

std::optional<Bytes> TakeNetworkSettings(SignedCommandState& state, EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    // Tested before the first field is stored, so a message of the wrong length cannot leave the
    // settings half changed.
    if (bytes.size() != kNetworkLength) return std::nullopt;
    const uint32_t address = Get32(bytes, 0);
    state.mask = Get32(bytes, 4);
    state.gateway = Get32(bytes, 8);
    state.unicastIp = Get32(bytes, 12);
    state.unicastPort = Get16(bytes, 16);
    state.broadcastPort = Get16(bytes, 18);
    // Only bit 2 of this word counts: 0x0006 turns igmp on and 0x0003 turns it off.
    state.igmp = (Get16(bytes, 20) & 0x04) != 0;
    if (state.moveOnNetworkChange && address != receiver.Address()) receiver.MoveTo(address);
    return Personality::Echo(request);
}

std::optional<Bytes> TakeReboot(SignedCommandState& state, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    // The length is tested first because the comparison reads as many message bytes as the guard
    // word has.
    if (bytes.size() != kRebootLength || !std::equal(kRebootGuardWord.begin(), kRebootGuardWord.end(), bytes.begin()))
        return std::nullopt;
    ++state.reboots;
    return Personality::Echo(request);
}

std::optional<std::string> NewPassword(const EmulatedReceiver& receiver, std::span<const uint8_t> message)
{
    if (message.size() != kPasswordLength) return std::nullopt;
    Bytes plain(message.begin(), message.end());
    const std::array<uint8_t, kProtocolKeySize> key = GetProtocolSettings().passwordChangeKey;
    // TEA works on 8-byte blocks, so two calls cover bytes 0 to 15. The bytes after them are not
    // enciphered.
    TeaDecrypt(key.data(), plain.data());
    TeaDecrypt(key.data(), plain.data() + 8);
    CommandAuthContext context;
    context.mac = receiver.Mac();
    std::copy_n(plain.begin() + 8, context.password.size(), context.password.begin());
    const bool good = std::equal(context.mac.begin(), context.mac.end(), plain.begin()) && plain[6] == 0 &&
                      plain[7] == 0 && HmacSha1Verify(context, plain.data(), plain.size());
    std::optional<std::string> password;
    if (good) {
        const auto end = std::find(context.password.begin(), context.password.end(), 0);
        password = std::string(context.password.begin(), end);
    }
    // The copy holds the decrypted password, so it is wiped whether the message was good or not.
    SecureWipe(plain.data(), plain.size());
    return password;
}

std::optional<Bytes> TakePasswordChange(SignedCommandState& state, EmulatedReceiver& receiver, const Request& request)
{
    const std::optional<std::string> password = NewPassword(receiver, request.bytes);
    if (!password) return std::nullopt;
    receiver.SetPassword(*password);
    ++state.passwordChanges;
    return Personality::Echo(request);
}

SignedCommandAnswer TakeSignedCommand(SignedCommandState& state, SignedFamilyTables& tables,
                                      EmulatedReceiver& receiver, const Request& request, int channel)
{
    // Comes before the port switch, so a malformed configuration request ends in silence and is
    // not tried as another command.
    switch (ClassifyConfigRequest(channel, request.bytes)) {
    case ConfigRequest::Read: return {true, ConfigReadReply(tables, channel)};
    case ConfigRequest::Write: TakeConfigWrite(tables, channel, request.bytes); return {true, Personality::Echo(request)};
    case ConfigRequest::Malformed: return {true, std::nullopt};
    case ConfigRequest::None: break;
    }
    switch (request.port) {
    case kNetworkPort: return {true, TakeNetworkSettings(state, receiver, request)};
    case kPasswordPort: return {true, TakePasswordChange(state, receiver, request)};
    case kRebootPort: return {true, TakeReboot(state, request)};
    // An empty answer leaves taken false, which hands the datagram back to the family.
    default: return {};
    }
}

}  // namespace emulator
