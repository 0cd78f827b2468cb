/*
 * Emulates a receiver that keeps its settings in state_ and shows them in two forms, a fixed
 * 130-byte status report and a 64-byte content table. Handle offers each command except the
 * content message to the shared signed-command handling, then takes content and RF messages by
 * port and leaves the rest to the base class. What those two writes store is what the next report
 * or content read shows. The tag check is Authenticate's part, with a path of its own for the
 * password port.
 */
#include "tests/emulator/K700NPersonality.h"

#include <algorithm>

#include "core/CommandChannel.h"
#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {
namespace {

constexpr size_t kReportLength = 130;
constexpr size_t kContentLength = 64;
constexpr size_t kRfLength = 40;

}  // namespace

std::vector<uint16_t> K700NPersonality::Ports() const { return DistinctPorts(ReceiverPortList()); }

Bytes K700NPersonality::StatusReport(const EmulatedReceiver& receiver) const
{
    // Zero-filled first, so the bytes that no line below sets go out as zero.
    Bytes report(kReportLength, 0);
    report[2] = 1;  // FPGA 1.4
    report[3] = 4;
    std::ranges::copy(receiver.Mac(), report.begin() + 4);
    Put32(report, 14, state_.mask);
    Put32(report, 18, state_.gateway);
    Put32(report, 22, state_.unicastIp);
    Put16(report, 26, state_.unicastPort);
    Put16(report, 28, state_.broadcastPort);
    Put16(report, 30, state_.lbandTenths);
    report[32] = static_cast<uint8_t>(receiver.TypeCode() & 0xff);
    report[33] = state_.firmware;
    Put16(report, 34, state_.lo);
    Put16(report, 36, state_.symbolRate);
    report[38] = state_.lnb;
    report[39] = state_.tuning;
    // Masked to the 18 bits an RF write can deliver, since State() lets a caller store a wider
    // value.
    Put32(report, 40, state_.goldCode & 0x3FFFF);
    Put16(report, 44, state_.inputStream);
    Put16(report, 46, state_.inputStreamMask);
    Put16(report, 48, state_.targetModcod);
    Put16(report, 54, state_.lockWord);
    Put16(report, 78, state_.level);
    Put16(report, 80, 105);  // C/N 10.5 dB
    report[104] = state_.igmp ? 0x04 : 0;
    return report;
}

bool K700NPersonality::Authenticate(EmulatedReceiver& receiver, const Request& request)
{
    // The password change is enciphered after signing, under the new password.
    if (request.port == kPasswordPort) return NewPassword(receiver, request.bytes).has_value();
    return Personality::Authenticate(receiver, request);
}

Bytes K700NPersonality::Content(const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    // Any type other than 2 falls through to the read and changes nothing.
    if (Get16(bytes, 0) == 2) {
        state_.streamMode = Get16(bytes, 2);
        state_.streamIp = Get32(bytes, 4);
        state_.streamPort = Get16(bytes, 8);
        // The 16 PIDs fill bytes 10-41; Handle's check for exactly 64 bytes keeps these reads
        // inside the message.
        for (size_t i = 0; i < state_.pids.size(); ++i) state_.pids[i] = Get16(bytes, 10 + 2 * i);
        return Echo(request);
    }
    // A read (and the login): the table as the receiver holds it.
    Bytes reply(kContentLength, 0);
    Put16(reply, 0, 1);
    Put16(reply, 2, state_.streamMode);
    Put32(reply, 4, state_.streamIp);
    Put16(reply, 8, state_.streamPort);
    for (size_t i = 0; i < state_.pids.size(); ++i) Put16(reply, 10 + 2 * i, state_.pids[i]);
    return reply;
}

std::optional<Bytes> K700NPersonality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    // The content message is this receiver's own; the K500's PID table does not apply.
    const int channel = ChannelOfPort(ReceiverPortList(), request.port);
    if (channel != CommandChannel::Content) {
        SignedCommandAnswer answer = TakeSignedCommand(state_, tables_, receiver, request, channel);
        // A taken command ends here with the reply it was given, so the switch sees only what the
        // shared handling left.
        if (answer.taken) return answer.reply;
    }
    switch (request.port) {
    case kContentPort:
        if (bytes.size() != kContentLength) return std::nullopt;
        return Content(request);
    case kRfPort:
        if (bytes.size() != kRfLength) return std::nullopt;
        state_.symbolRate = Get16(bytes, 0);
        state_.lbandTenths = Get16(bytes, 2);
        state_.lnb = bytes[4];
        state_.tuning = bytes[5];
        // The word is a two's complement number: 0xD9EA is stored as -9750.
        state_.lo = static_cast<int16_t>(Get16(bytes, 6));
        // The low two bits of the first word go on top of the second: words 1 and 2 give 0x10002.
        state_.goldCode = (Get16(bytes, 8) & 0x3u) << 16 | Get16(bytes, 10);
        state_.inputStream = Get16(bytes, 12);
        state_.inputStreamMask = Get16(bytes, 14);
        state_.targetModcod = Get16(bytes, 16);
        return Echo(request);
    default:
        return Personality::Handle(receiver, request);
    }
}

}  // namespace emulator
