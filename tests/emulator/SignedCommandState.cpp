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

std::optional<std::string> NewPassword(const EmulatedReceiver& receiver, std::span<const uint8_t> message)
{
    if (message.size() != kPasswordLength) return std::nullopt;
    Bytes plain(message.begin(), message.end());
    const std::array<uint8_t, kProtocolKeySize> key = GetProtocolSettings().passwordChangeKey;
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

}  // namespace emulator
