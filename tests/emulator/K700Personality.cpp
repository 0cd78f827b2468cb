#include "tests/emulator/K700Personality.h"

#include <algorithm>

#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/SignedCommandHandling.h"
#include "tests/emulator/SignedFamilyTables.h"

namespace emulator {
namespace {

bool IsIdentify(const Request& request) { return DiscoveryRequest::Parse(request.bytes).has_value(); }

enum : uint16_t {
    kWriteRf = 0x8000,
    kWriteNetwork = 0x8001,
    kChangePassword = 0x8003,
    kFactoryReset = 0x8004,
    kReboot = 0x800B,
    kReadRf = 0x800D,
    kReadNetwork = 0x800E,
};

constexpr size_t kPlainSize = 24;
constexpr size_t kRfWriteSize = 42;
constexpr size_t kNetworkWriteSize = 40;
constexpr size_t kPasswordChangeSize = 40;

bool Is(const Request& request, uint16_t opcode, size_t size)
{
    return request.bytes.size() == size && Get16(request.bytes, 0) == opcode;
}

bool IsPasswordChange(const Request& request) { return Is(request, kChangePassword, kPasswordChangeSize); }

// The new password of a password change: bytes 2-17 deciphered, the receiver's MAC at 2-7, zero
// at 8-9, and the tag good under the new password; nothing otherwise.
std::optional<std::string> NewK700Password(const EmulatedReceiver& receiver, const Request& request)
{
    if (!IsPasswordChange(request)) return std::nullopt;
    return NewPassword(receiver, request.bytes, kPasswordChangeSize, 2);
}

// An 8-byte total: four words, the least significant first.
void PutTotal(Bytes& report, size_t offset, uint64_t value)
{
    for (size_t word = 0; word < 4; ++word) Put16(report, offset + 2 * word, static_cast<int>(value >> (16 * word)));
}

}  // namespace

std::vector<uint16_t> K700Personality::Ports() const { return {state_.commandPort}; }

IdentifyReply K700Personality::Identity() const
{
    IdentifyReply identity = state_.identity;
    identity.commandPort = state_.commandPort;
    return identity;
}

Bytes K700Personality::StatusReport(const EmulatedReceiver&) const
{
    Bytes report(kReportSize, 0);
    Put16(report, 0, kStatusOpcode);
    Put16(report, 2, state_.lockWord);
    Put16(report, 4, state_.frequencyOffset);
    Put16(report, 6, state_.lockedSymbolRate);
    report[8] = static_cast<uint8_t>(state_.signalType);  // low byte first
    report[9] = static_cast<uint8_t>(state_.signalType >> 8);
    Put16(report, 10, state_.codeRateIndex);
    Put16(report, 12, state_.modcod);
    Put16(report, 14, state_.modulation);
    Put16(report, 16, state_.pilots ? 1 : 0);
    Put16(report, 18, state_.shortFrames ? 1 : 0);
    Put16(report, 22, state_.inverted ? 1 : 0);
    Put16(report, 24, state_.level);
    Put16(report, 26, state_.carrierToNoise);
    Put32(report, 28, state_.viterbiRate);
    Put32(report, 32, state_.ldpcRate);
    report[39] = state_.camState;
    report[40] = state_.mmiWaiting ? 0x80 : 0;
    report[41] = state_.camKind;
    Put16(report, 44, state_.lnbFault ? 0x8000 : 0);
    const uint64_t n = state_.reports;
    PutTotal(report, 46, n * 1200);  // DVB packets accepted
    PutTotal(report, 54, 0);         // uncorrectable
    PutTotal(report, 62, n * 900);   // MPE packets
    PutTotal(report, 70, n * 250);   // Ethernet out
    PutTotal(report, 78, n * 12);    // Ethernet in
    PutTotal(report, 86, 0);         // receive errors
    return report;
}

// The identify opcode is a DiscoveryRequest, with a plain digest and no tag.
bool K700Personality::NeedsTag(const Request& request) const { return !IsIdentify(request); }

// A password change is signed under the new password and enciphered afterwards.
bool K700Personality::Authenticate(EmulatedReceiver& receiver, const Request& request)
{
    if (IsPasswordChange(request)) return NewK700Password(receiver, request).has_value();
    return Personality::Authenticate(receiver, request);
}

bool K700Personality::Reboots(const Request& request) const
{
    return request.port == state_.commandPort && Is(request, kReboot, kPlainSize);
}

std::optional<Bytes> K700Personality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    if (request.port != state_.commandPort) return std::nullopt;
    if (IsIdentify(request)) return IdentifyReplyFor(Identity(), receiver);
    if (request.bytes.size() == 24 && Get16(request.bytes, 0) == kStatusOpcode) {
        ++state_.reports;
        return StatusReport(receiver);
    }
    if (request.bytes.size() == kCamFrameSize) return Cam(request);
    if (request.bytes.size() >= 2 && (Get16(request.bytes, 0) & 0xFF00) == 0x8000) return Opcode(receiver, request);
    return Echo(request);
}

std::optional<Bytes> K700Personality::Opcode(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    switch (Get16(bytes, 0)) {
    case kWriteRf:
        if (bytes.size() != kRfWriteSize) return std::nullopt;
        std::copy_n(bytes.begin() + 2, state_.rfSettings.size(), state_.rfSettings.begin());
        return Echo(request);
    case kReadRf: {
        if (bytes.size() != kPlainSize) return std::nullopt;
        Bytes reply(2 + state_.rfSettings.size(), 0);
        Put16(reply, 0, kReadRf);
        std::ranges::copy(state_.rfSettings, reply.begin() + 2);
        return reply;
    }
    case kWriteNetwork: return TakeNetworkSettings(receiver, request);
    case kReadNetwork: {
        if (bytes.size() != kPlainSize) return std::nullopt;
        Bytes reply(18, 0);
        Put16(reply, 0, kReadNetwork);
        Put32(reply, 2, receiver.Address());
        Put32(reply, 6, state_.identity.ip[1]);
        Put32(reply, 10, state_.identity.ip[2]);
        Put16(reply, 14, state_.commandPort);
        Put16(reply, 16, state_.networkFlags);
        return reply;
    }
    case kChangePassword: {
        const std::optional<std::string> password = NewK700Password(receiver, request);
        if (!password) return std::nullopt;
        receiver.SetPassword(*password);
        ++state_.passwordChanges;
        return Echo(request);
    }
    case kReboot:
        if (bytes.size() != kPlainSize) return std::nullopt;
        ++state_.reboots;
        return Echo(request);
    case kFactoryReset:
        if (bytes.size() != kPlainSize) return std::nullopt;
        ++state_.factoryResets;
        return Echo(request);
    default: return Echo(request);
    }
}

// Address, mask, gateway, command port and flags at bytes 2-17. The echo goes out from where the
// receiver was; a new address or port moves it afterwards (an address off loopback is kept as
// state only).
std::optional<Bytes> K700Personality::TakeNetworkSettings(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    if (bytes.size() != kNetworkWriteSize) return std::nullopt;
    const uint32_t address = Get32(bytes, 2);
    const uint16_t port = Get16(bytes, 14);
    state_.identity.ip[1] = Get32(bytes, 6);
    state_.identity.ip[2] = Get32(bytes, 10);
    state_.networkFlags = Get16(bytes, 16);
    const bool moved = address != receiver.Address() || port != state_.commandPort;
    state_.commandPort = port;
    if (moved) receiver.MoveTo(net::IsLoopback(address) ? address : receiver.Address());
    return Echo(request);
}

// A CamFrame: CamOpcode, APDU length, 1024 bytes of APDU, nonce and tag. The CamReply: the
// CamOpcode, the data length, a byte of no account, then up to 1023 bytes of data.
std::optional<Bytes> K700Personality::Cam(const Request& request)
{
    const uint16_t opcode = Get16(request.bytes, 0);
    Bytes reply(kCamReplySize, 0);
    Put16(reply, 0, opcode);
    auto putData = [&](const Bytes& data) {
        const size_t length = std::min(data.size(), kCamReplySize - 5);
        Put16(reply, 2, static_cast<int>(length));
        std::copy_n(data.begin(), length, reply.begin() + 5);
    };
    switch (opcode) {
    case 5:
        if (!state_.mmiObjects.empty()) {
            putData(state_.mmiObjects.front());
            state_.mmiObjects.pop_front();
        }
        return reply;
    case 6: {
        const size_t length = std::min<size_t>(Get16(request.bytes, 2), 1024);
        state_.camApdus.emplace_back(request.bytes.begin() + 4, request.bytes.begin() + 4 + static_cast<long>(length));
        return Echo(request);
    }
    case 7: {
        Bytes names(state_.camManufacturer.begin(), state_.camManufacturer.end());
        names.push_back(0);
        names.insert(names.end(), state_.camProduct.begin(), state_.camProduct.end());
        names.push_back(0);
        putData(names);
        return reply;
    }
    default: return Echo(request);
    }
}

std::unique_ptr<Personality> MakeDiscoverableK700(const K700State& state)
{
    auto family = std::make_unique<K700Personality>(state);
    DiscoveryPersonalityOptions options;
    options.identity = family->Identity();
    return std::make_unique<DiscoveryPersonality>(std::move(family), options);
}

}  // namespace emulator
