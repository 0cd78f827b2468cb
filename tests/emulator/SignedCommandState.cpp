#include "tests/emulator/SignedCommandState.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {

namespace {

constexpr size_t kNetworkLength = 46;
constexpr size_t kRebootLength = 26;
constexpr size_t kPasswordLength = 38;

// The first 16 bytes of a password change in plain: MAC, two zero bytes, the new password.
Bytes DecipherPasswordChange(std::span<const uint8_t> bytes)
{
    Bytes plain(bytes.begin(), bytes.end());
    const std::array<uint8_t, 16> key = GetProtocolSettings().passwordChangeKey;
    TeaDecrypt(key.data(), plain.data());
    TeaDecrypt(key.data(), plain.data() + 8);
    return plain;
}

std::string PasswordOf(const Bytes& plain)
{
    std::string password(plain.begin() + 8, plain.begin() + 16);
    return password.substr(0, password.find('\0'));
}

}  // namespace

std::optional<Bytes> TakeNetworkSettings(SignedCommandState& state, EmulatedReceiver& receiver, const Request& request)
{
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

std::optional<Bytes> TakeReboot(SignedCommandState& state, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    if (bytes.size() != kRebootLength || !std::equal(kRebootGuardWord.begin(), kRebootGuardWord.end(), bytes.begin()))
        return std::nullopt;
    ++state.reboots;
    return Personality::Echo(request);
}

bool AuthenticatePasswordChange(EmulatedReceiver& receiver, const Request& request)
{
    if (request.bytes.size() != kPasswordLength) return false;
    Bytes plain = DecipherPasswordChange(request.bytes);
    const std::array<uint8_t, 6> mac = receiver.Mac();
    if (!std::equal(mac.begin(), mac.end(), plain.begin())) return false;
    CommandAuthContext context;
    context.mac = mac;
    SetContextPassword(context, PasswordOf(plain));
    return HmacSha1Verify(context, plain.data(), plain.size());
}

std::optional<Bytes> TakePasswordChange(EmulatedReceiver& receiver, const Request& request)
{
    if (request.bytes.size() != kPasswordLength) return std::nullopt;
    receiver.SetPassword(PasswordOf(DecipherPasswordChange(request.bytes)));
    return Personality::Echo(request);
}

}  // namespace emulator
