/*
 * Plays the receiver's end for two families whose status reports differ in length and field
 * offsets. Handle offers a datagram first to the shared signed-command code, then takes the RF
 * settings itself, and leaves the rest to the base class. What these writes put into state_ and
 * tables_ is what StatusReport encodes, so an accepted setting shows up in the next report.
 */
#include "tests/emulator/SignedFamilyPersonality.h"

#include <algorithm>

#include "core/CommandChannel.h"
#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {
namespace {

constexpr size_t kRfLength = 30;

ReceiverPortList FamilyPorts(SignedFamily family)
{
    // A default-constructed list stands for the K500 ports; any other family value gets the
    // K40-plus list.
    return family == SignedFamily::K500 ? ReceiverPortList() : ReceiverPortList::K40Plus();
}

}  // namespace

int SignedFamilyPersonality::ChannelOf(uint16_t port) const { return ChannelOfPort(FamilyPorts(family_), port); }

std::vector<uint16_t> SignedFamilyPersonality::Ports() const { return DistinctPorts(FamilyPorts(family_)); }

Bytes SignedFamilyPersonality::StatusReport(const EmulatedReceiver& receiver) const
{
    const bool k500 = family_ == SignedFamily::K500;
    // The CA states fill the report to its last byte: 392 + 2 * 16 = 424, and 394 + 2 * 16 = 426.
    // Changing the number of states means changing these lengths too.
    Bytes report(k500 ? 424 : 426, 0);
    report[32] = static_cast<uint8_t>(receiver.TypeCode() & 0xff);
    report[33] = state_.firmware;
    const std::array<uint8_t, 6> mac = receiver.Mac();
    std::ranges::copy(mac, report.begin() + 34);
    Put32(report, 44, state_.mask);
    Put32(report, 48, state_.gateway);
    Put32(report, 52, state_.unicastIp);
    Put16(report, 56, state_.unicastPort);
    Put16(report, 60, state_.symbolRate);
    Put16(report, 62, state_.lbandTenths);
    report[64] = state_.lnb;
    if (k500) {
        report[67] = state_.locked ? 0x03 : 0x00;  // signal and data locked
        Put16(report, 70, state_.level);
        Put16(report, 72, state_.carrierToNoise);
        // Traffic since the previous report, and the totals so far.
        const uint32_t n = state_.reports;
        Put16(report, 82, 250);  // Ethernet packets sent
        Put16(report, 86, 12);   // received
        Put16(report, 92, 1200); // DVB packets accepted
        Put16(report, 94, 1200); // in the clear
        // Totals are split into two words, the low one at the lower offset. After 300 reports 300
        // * 250 = 75000, so byte 118 gets 1 and byte 116 gets 9464.
        Put16(report, 118, static_cast<int>((n * 250u) >> 16));
        Put16(report, 116, static_cast<int>((n * 250u) & 0xffff));
        Put16(report, 102, static_cast<int>((n * 1200u) >> 16));
        Put16(report, 100, static_cast<int>((n * 1200u) & 0xffff));
        report[98] = state_.igmp ? 0x04 : 0;
        Put16(report, 132, state_.broadcastPort);
        Put16(report, 134, state_.lo);
        for (size_t i = 0; i < tables_.caStates.size(); ++i) Put16(report, 392 + 2 * i, tables_.caStates[i]);
    } else {
        report[66] = state_.locked ? 0x11 : 0x00;  // signal and data locked
        report[67] = 100;
        report[100] = state_.igmp ? 0x04 : 0;
        Put16(report, 134, state_.broadcastPort);
        Put16(report, 136, state_.lo);
        for (size_t i = 0; i < tables_.caStates.size(); ++i) Put16(report, 394 + 2 * i, tables_.caStates[i]);
    }
    return report;
}

bool SignedFamilyPersonality::Authenticate(EmulatedReceiver& receiver, const Request& request)
{
    // The password change is enciphered after signing, under the new password.
    if (request.port == kPasswordPort) return NewPassword(receiver, request.bytes).has_value();
    return Personality::Authenticate(receiver, request);
}

std::optional<Bytes> SignedFamilyPersonality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    SignedCommandAnswer answer = TakeSignedCommand(state_, tables_, receiver, request, ChannelOf(request.port));
    // A taken datagram ends here even with an empty reply, so a refused command stays silent and
    // does not reach the cases below.
    if (answer.taken) return answer.reply;
    switch (request.port) {
    case kRfPort:
        if (bytes.size() != kRfLength) return std::nullopt;
        state_.symbolRate = Get16(bytes, 0);
        state_.lbandTenths = Get16(bytes, 2);
        state_.lnb = bytes[4];
        // The cast brings back the sign lost in the unsigned read: 0xFF38 becomes -200.
        state_.lo = static_cast<int16_t>(Get16(bytes, 6));
        return Echo(request);
    default:
        // StatusReport is const and cannot count, so the count goes up here, before the base class
        // takes the request.
        if (IsStatusRequest(request)) ++state_.reports;
        return Personality::Handle(receiver, request);
    }
}

}  // namespace emulator
