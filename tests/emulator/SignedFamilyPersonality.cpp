#include "tests/emulator/SignedFamilyPersonality.h"

#include <algorithm>

#include "core/ProtocolSettings.h"
#include "families/CommandChannel.h"
#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {
namespace {

void Put16(Bytes& bytes, size_t offset, int value)
{
    bytes[offset] = static_cast<uint8_t>((value >> 8) & 0xff);
    bytes[offset + 1] = static_cast<uint8_t>(value & 0xff);
}

void Put32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint16_t Get16(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

uint32_t Get32(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint32_t>(Get16(bytes, offset)) << 16 | Get16(bytes, offset + 2);
}

constexpr size_t kLoginLength = 248;
constexpr size_t kRfLength = 30;
constexpr size_t kNetworkLength = 46;
constexpr size_t kRebootLength = 26;

}  // namespace

std::vector<uint16_t> SignedFamilyPersonality::Ports() const
{
    const ReceiverPortList list = family_ == SignedFamily::K500 ? ReceiverPortList() : ReceiverPortList::K40Plus();
    std::vector<uint16_t> ports;
    for (int channel = 0; channel < ReceiverPortList::Count(); ++channel)
        if (std::ranges::find(ports, list.Port(channel)) == ports.end()) ports.push_back(list.Port(channel));
    return ports;
}

Bytes SignedFamilyPersonality::StatusReport(const EmulatedReceiver& receiver) const
{
    const bool k500 = family_ == SignedFamily::K500;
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
        Put16(report, 118, static_cast<int>((n * 250u) >> 16));
        Put16(report, 116, static_cast<int>((n * 250u) & 0xffff));
        Put16(report, 102, static_cast<int>((n * 1200u) >> 16));
        Put16(report, 100, static_cast<int>((n * 1200u) & 0xffff));
        report[98] = state_.igmp ? 0x04 : 0;
        Put16(report, 132, state_.broadcastPort);
        Put16(report, 134, state_.lo);
    } else {
        report[66] = state_.locked ? 0x11 : 0x00;  // signal and data locked
        report[67] = 100;
        report[100] = state_.igmp ? 0x04 : 0;
        Put16(report, 134, state_.broadcastPort);
        Put16(report, 136, state_.lo);
    }
    return report;
}

std::optional<Bytes> SignedFamilyPersonality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    switch (request.port) {
    case kLoginPort:
        // The login is the signed read of the PID table; its answer is the (empty) table.
        if (bytes.size() != kLoginLength) return std::nullopt;
        return Bytes(kLoginLength, 0);
    case kRfPort:
        if (bytes.size() != kRfLength) return std::nullopt;
        state_.symbolRate = Get16(bytes, 0);
        state_.lbandTenths = Get16(bytes, 2);
        state_.lnb = bytes[4];
        state_.lo = static_cast<int16_t>(Get16(bytes, 6));
        return Echo(request);
    case kNetworkPort: {
        if (bytes.size() != kNetworkLength) return std::nullopt;
        const uint32_t address = Get32(bytes, 0);
        state_.mask = Get32(bytes, 4);
        state_.gateway = Get32(bytes, 8);
        state_.unicastIp = Get32(bytes, 12);
        state_.unicastPort = Get16(bytes, 16);
        state_.broadcastPort = Get16(bytes, 18);
        state_.igmp = (Get16(bytes, 20) & 0x04) != 0;
        if (state_.moveOnNetworkChange && address != receiver.Address()) receiver.MoveTo(address);
        return Echo(request);
    }
    case kRebootPort:
        if (bytes.size() != kRebootLength || !std::equal(kRebootGuardWord.begin(), kRebootGuardWord.end(), bytes.begin()))
            return std::nullopt;
        ++state_.reboots;
        return Echo(request);
    default:
        if (IsStatusRequest(request)) ++state_.reports;
        return Personality::Handle(receiver, request);
    }
}

}  // namespace emulator
