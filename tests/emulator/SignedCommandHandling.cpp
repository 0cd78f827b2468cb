/*
 * Holds the parts of signed-command handling that do not depend on a family's State type. The port
 * helpers translate between a receiver's port list and its channels. IsReboot and NewPassword only
 * judge a message; their caller changes the receiver and the counts.
 */
#include "tests/emulator/SignedCommandHandling.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "core/SecureWipe.h"
#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {

namespace {

constexpr size_t kRebootLength = 26;

}  // namespace

std::vector<uint16_t> DistinctPorts(const ReceiverPortList& list)
{
    std::vector<uint16_t> ports;
    for (int channel = 0; channel < ReceiverPortList::Count(); ++channel)
        if (std::ranges::find(ports, list.Port(channel)) == ports.end()) ports.push_back(list.Port(channel));
    return ports;
}

int ChannelOfPort(const ReceiverPortList& list, uint16_t port)
{
    for (int channel = 0; channel < ReceiverPortList::Count(); ++channel)
        if (list.Port(channel) == port) return channel;
    return -1;
}

bool IsReboot(std::span<const uint8_t> bytes)
{
    const std::array<uint8_t, 4> guard = GetProtocolSettings().rebootGuardWord;
    return bytes.size() == kRebootLength && std::equal(guard.begin(), guard.end(), bytes.begin());
}

std::optional<std::string> NewPassword(const EmulatedReceiver& receiver, std::span<const uint8_t> message,
                                       size_t length, size_t offset)
{
    // The message must hold the offset, two 8-byte cipher blocks and the tag: 0 + 16 + 20 = 36
    // bytes for the shortest form.
    if (message.size() != length || length < offset + 16 + kCommandTagSize) return std::nullopt;
    Bytes plain(message.begin(), message.end());
    const std::array<uint8_t, kProtocolKeySize> key = GetProtocolSettings().passwordChangeKey;
    uint8_t* const block = plain.data() + offset;
    TeaDecrypt(key.data(), block);
    TeaDecrypt(key.data(), block + 8);
    CommandAuthContext context;
    context.mac = receiver.Mac();
    std::copy_n(block + 8, context.password.size(), context.password.begin());
    // The tag is checked under the password the message itself carries, so a wrong key or a
    // damaged block fails here.
    const bool good = std::equal(context.mac.begin(), context.mac.end(), block) && block[6] == 0 && block[7] == 0 &&
                      HmacSha1Verify(context, plain.data(), plain.size());
    std::optional<std::string> password;
    if (good) {
        // A password shorter than its field ends at the first zero byte; one that fills the field
        // has none and is taken whole.
        const auto end = std::find(context.password.begin(), context.password.end(), 0);
        password = std::string(context.password.begin(), end);
    }
    SecureWipe(plain.data(), plain.size());
    return password;
}

}  // namespace emulator
