/*
 * Builds a receiver from a setup and exchanges status reports with it over loopback. The setup's
 * address, MAC and status port become current parameters at construction, and replies are later
 * checked against the parameters, so a changed address or MAC counts. The command ports and the
 * shape of the report are read from the setup itself.
 */
#include "tests/support/TestReceiver.h"

#include <algorithm>

#include "core/CommandAuth.h"
#include "tests/support/Loopback.h"

namespace testsupport {
namespace {

constexpr uint16_t kReadWrite = PARAM_SUPPORTED | PARAM_READABLE | PARAM_WRITABLE;
constexpr size_t kTypeCodeOffset = 32;

std::map<int, uint16_t> Words(const TestReceiverSetup& setup)
{
    std::map<int, uint16_t> words = {{RECEIVER_IP, kReadWrite}, {RECEIVER_MAC, PARAM_SUPPORTED | PARAM_READABLE}};
    // Without a status port the parameter is left out altogether, not set to zero.
    if (setup.statusPort) words[BROADCAST_STATUS_PORT] = kReadWrite;
    return words;
}

}  // namespace

// The base class is initialised before setup_, so Words reads the setup before it is moved from.
TestReceiver::TestReceiver(TestReceiverSetup setup) : FakeReceiver(Words(setup)), setup_(std::move(setup))
{
    SetCurrentParam(RECEIVER_IP, setup_.address);
    SetCurrentParam(RECEIVER_MAC, setup_.mac);
    if (setup_.statusPort) SetCurrentParam(BROADCAST_STATUS_PORT, std::to_string(*setup_.statusPort));
    // The status socket binds to the receiver's own loopback address; for an address text that is
    // not one, to a fresh loopback address, so that a test never binds to every address.
    const auto address = net::ParseIPv4(setup_.address);
    SetStatusBindAddress(address && net::IsLoopback(*address) ? *address : NextLoopbackAddress());
    SetTiming(ShortTiming());
}

bool TestReceiver::CheckConnection(int timeoutMs)
{
    std::array<uint8_t, kStatusBufferSize> scratch{};
    return RequestStatus(scratch.data(), timeoutMs);
}

bool TestReceiver::RequestStatus(uint8_t* buffer, int timeoutMs)
{
    return ExchangeStatusRequest(buffer, timeoutMs, setup_.reportLength, setup_.macOffset, setup_.typeCode);
}

bool TestReceiver::CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet)
{
    if (!ParamEquals(RECEIVER_IP, senderIp, false) && !ParamEquals(RECEIVER_IP, senderIp, true)) return false;
    const size_t length = static_cast<size_t>(setup_.reportLength);
    const size_t macOffset = static_cast<size_t>(setup_.macOffset);
    // These bounds come before the reads below: with the defaults, the type code is byte 32 and
    // the MAC bytes 34 to 39 of 136.
    if (packet.size() != length || length <= kTypeCodeOffset || macOffset + 6 > length) return false;
    if (packet[kTypeCodeOffset] != setup_.typeCode) return false;
    CommandAuthContext expected;
    {
        // The lock covers the use of the parameter that GetParam points to; the comparison below
        // works on the parsed copy.
        auto values = LockValues();
        if (!SetContextMac(expected, GetParam(RECEIVER_MAC, false)->Text())) return false;
    }
    return std::equal(expected.mac.begin(), expected.mac.end(), packet.begin() + static_cast<long>(macOffset));
}

uint16_t TestReceiver::GetCommandPort(int channel, bool)
{
    // A channel out of range answers 0, just like a channel without a socket.
    if (channel < 0 || static_cast<size_t>(channel) >= setup_.ports.size()) return 0;
    return setup_.ports[static_cast<size_t>(channel)];
}

ExchangeTiming ShortTiming()
{
    ExchangeTiming timing;
    timing.pause = std::chrono::milliseconds(1);
    timing.replyWait = std::chrono::milliseconds(100);
    timing.statusWindow = std::chrono::milliseconds(300);
    timing.statusRequestWait = std::chrono::milliseconds(200);
    return timing;
}

ExchangeTiming ShortTimingWithProtocolPause()
{
    ExchangeTiming timing = ShortTiming();
    // The pause is copied from a default ExchangeTiming, so it follows that default if it changes.
    timing.pause = ExchangeTiming{}.pause;
    return timing;
}

}  // namespace testsupport
