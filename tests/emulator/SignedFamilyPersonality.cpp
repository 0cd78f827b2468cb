#include "tests/emulator/SignedFamilyPersonality.h"

#include <algorithm>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "core/SecureWipe.h"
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

constexpr size_t kPasswordLength = 38;
constexpr size_t kRfLength = 30;
constexpr size_t kNetworkLength = 46;
constexpr size_t kRebootLength = 26;

ReceiverPortList FamilyPorts(SignedFamily family)
{
    return family == SignedFamily::K500 ? ReceiverPortList() : ReceiverPortList::K40Plus();
}

}  // namespace

int SignedFamilyPersonality::ChannelOf(uint16_t port) const
{
    const ReceiverPortList list = FamilyPorts(family_);
    for (int channel = 0; channel < ReceiverPortList::Count(); ++channel)
        if (list.Port(channel) == port) return channel;
    return -1;
}

std::vector<uint16_t> SignedFamilyPersonality::Ports() const
{
    const ReceiverPortList list = FamilyPorts(family_);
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
        report[67] = 0x03;  // signal and data locked
        Put16(report, 70, -50);
        Put16(report, 72, 875);
        report[98] = state_.igmp ? 0x04 : 0;
        Put16(report, 132, state_.broadcastPort);
        Put16(report, 134, state_.lo);
        for (size_t i = 0; i < tables_.caStates.size(); ++i) Put16(report, 392 + 2 * i, tables_.caStates[i]);
    } else {
        report[66] = 0x11;  // signal and data locked
        report[67] = 100;
        report[100] = state_.igmp ? 0x04 : 0;
        Put16(report, 134, state_.broadcastPort);
        Put16(report, 136, state_.lo);
        for (size_t i = 0; i < tables_.caStates.size(); ++i) Put16(report, 394 + 2 * i, tables_.caStates[i]);
    }
    return report;
}

std::optional<std::string> SignedFamilyPersonality::NewPassword(const EmulatedReceiver& receiver,
                                                                std::span<const uint8_t> message)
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

bool SignedFamilyPersonality::Authenticate(EmulatedReceiver& receiver, const Request& request)
{
    // The password change is enciphered after signing, under the new password.
    if (request.port == kPasswordPort) return NewPassword(receiver, request.bytes).has_value();
    return Personality::Authenticate(receiver, request);
}

std::optional<Bytes> SignedFamilyPersonality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    const int channel = ChannelOf(request.port);
    switch (ClassifyConfigRequest(channel, bytes)) {
    case ConfigRequest::Read: return ConfigReadReply(tables_, channel);
    case ConfigRequest::Write: TakeConfigWrite(tables_, channel, bytes); return Echo(request);
    case ConfigRequest::Malformed: return std::nullopt;
    case ConfigRequest::None: break;
    }
    switch (request.port) {
    case kPasswordPort: {
        const std::optional<std::string> password = NewPassword(receiver, bytes);
        if (!password) return std::nullopt;
        receiver.SetPassword(*password);
        ++state_.passwordChanges;
        return Echo(request);
    }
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
        return Personality::Handle(receiver, request);
    }
}

}  // namespace emulator
