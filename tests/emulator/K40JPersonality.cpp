/*
 * Acts as a K40J on the wire: Handle picks a request by its port, checks its length and fixed
 * fields, and either changes state_ and echoes the request or returns nothing. Accepted settings
 * land in state_, which StatusReport and the content read use, so a later report shows what an
 * earlier write set. Ports without a case here fall through to the base Personality.
 */
#include "tests/emulator/K40JPersonality.h"

#include <algorithm>

#include "core/CommandChannel.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/SignedCommandHandling.h"
#include "tests/emulator/SignedFamilyTables.h"

namespace emulator {
namespace {

constexpr size_t kReportLength = 180;
constexpr size_t kReadLength = 24;
constexpr size_t kContentLength = 56;
constexpr size_t kRfLength = 30;
constexpr size_t kNetworkLength = 48;
constexpr size_t kPasswordLength = 36;

}  // namespace

std::vector<uint16_t> K40JPersonality::Ports() const { return DistinctPorts(ReceiverPortList()); }

Bytes K40JPersonality::StatusReport(const EmulatedReceiver& receiver) const
{
    // Bytes that no line below sets stay zero, so the report has its full length whatever the
    // state holds.
    Bytes report(kReportLength, 0);
    report[32] = static_cast<uint8_t>(receiver.TypeCode() & 0xff);
    report[33] = state_.firmware;
    std::ranges::copy(receiver.Mac(), report.begin() + 34);
    Put32(report, 44, state_.mask);
    Put32(report, 48, state_.gateway);
    Put32(report, 52, state_.unicastIp);
    Put16(report, 56, state_.unicastPort);
    Put16(report, 60, state_.rfFirmware);
    Put16(report, 62, state_.symbolRate);
    Put16(report, 64, state_.lbandTenths);
    report[66] = state_.lnb;
    report[67] = state_.codeRate;
    report[68] = state_.agc;
    report[69] = state_.locked ? 0x03 : 0x00;
    // The mantissa takes three bytes, the top eight bits here and the low sixteen from byte 71.
    // The default 1234 gives 0 here and 1234 in the word, with exponent 7 at byte 73.
    report[70] = static_cast<uint8_t>(state_.berMantissa >> 16);
    Put16(report, 71, static_cast<int>(state_.berMantissa & 0xffff));
    report[73] = state_.berExponent;
    report[75] = state_.gainStep;
    report[103] = state_.igmp ? 0x04 : 0x00;
    Put16(report, 176, state_.broadcastPort);
    Put16(report, 178, state_.lo);
    return report;
}

// A password change passes when NewPassword can extract a password from it. Handle runs the same
// extraction again to get the password itself.
bool K40JPersonality::Authenticate(EmulatedReceiver& receiver, const Request& request)
{
    // The password change is enciphered after signing, under the new password.
    if (request.port == kPasswordPort) return NewPassword(receiver, request.bytes, kPasswordLength).has_value();
    return Personality::Authenticate(receiver, request);
}

std::optional<Bytes> K40JPersonality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    switch (request.port) {
    case kContentPort: return HandleContent(request);
    case kNetworkPort: return HandleNetwork(receiver, request);
    case kRfPort:
        // The length is tested first, so that byte 5 and the words below exist when they are read.
        if (bytes.size() != kRfLength || bytes[5] != 8) return std::nullopt;
        state_.symbolRate = Get16(bytes, 0);
        state_.lbandTenths = Get16(bytes, 2);
        state_.lnb = bytes[4];
        // The cast restores the sign: a word of 65036 becomes -500.
        state_.lo = static_cast<int16_t>(Get16(bytes, 6));
        return Echo(request);
    case kPasswordPort: {
        const std::optional<std::string> password = NewPassword(receiver, bytes, kPasswordLength);
        if (!password) return std::nullopt;
        receiver.SetPassword(*password);
        ++state_.passwordChanges;
        return Echo(request);
    }
    case kRebootPort:
        if (!IsReboot(bytes)) return std::nullopt;
        ++state_.reboots;
        return Echo(request);
    default: return Personality::Handle(receiver, request);
    }
}

std::optional<Bytes> K40JPersonality::HandleContent(const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    if (bytes.size() == kReadLength && Get16(bytes, 0) == 1) {
        Bytes reply(kContentLength, 0);
        reply[1] = 1;
        // The 16 words fill bytes 2 to 33, and the rest of the 56 bytes stays zero.
        for (size_t row = 0; row < state_.pidWords.size(); ++row) Put16(reply, 2 + 2 * row, state_.pidWords[row]);
        // Each queued length serves one read, cutting the answer or padding it with zeros. With 10
        // and 80 queued, the next two answers have 10 and 80 bytes, and the third has 56 again.
        if (!state_.contentReplyLengths.empty()) {
            reply.resize(state_.contentReplyLengths.front(), 0);
            state_.contentReplyLengths.pop_front();
        }
        return reply;
    }
    if (bytes.size() == kContentLength && Get16(bytes, 0) == 2) {
        // Uses the offsets of the read above, so a read after this write returns the same words.
        for (size_t row = 0; row < state_.pidWords.size(); ++row) state_.pidWords[row] = Get16(bytes, 2 + 2 * row);
        return Echo(request);
    }
    return std::nullopt;
}

std::optional<Bytes> K40JPersonality::HandleNetwork(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    // The length test comes first and keeps the range 22 to 25, which must be all zero, inside the
    // message. Nothing is stored before both tests pass, so a refused message leaves the settings
    // as they were.
    if (bytes.size() != kNetworkLength || !std::all_of(bytes.begin() + 22, bytes.begin() + 26, [](uint8_t b) {
            return b == 0;
        }))
        return std::nullopt;
    const uint32_t address = Get32(bytes, 0);
    state_.mask = Get32(bytes, 4);
    state_.gateway = Get32(bytes, 8);
    state_.unicastPort = Get16(bytes, 12);
    state_.unicastIp = Get32(bytes, 14);
    state_.broadcastPort = Get16(bytes, 18);
    state_.igmp = Get16(bytes, 20) != 0;
    // The move is only asked for here. The serving thread makes it after this request has been
    // answered, so the echo is still returned in the normal way.
    if (state_.moveOnNetworkChange && address != receiver.Address()) receiver.MoveTo(address);
    return Echo(request);
}

}  // namespace emulator
