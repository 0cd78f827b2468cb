#include "families/SignedFamilyBase.h"

#include <algorithm>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "families/SignedFamily.h"
#include "platform/net/UdpSocket.h"

namespace {

// The settings that hold an IPv4 address: a reset gives them "0.0.0.0", which every writer can
// send, where "0" is not an address.
constexpr int kAddressIds[] = {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP, CS_SERVER_IP,
                               STREAM_DESTINATION_IP};

bool IsAddressSetting(int id) { return std::find(std::begin(kAddressIds), std::end(kAddressIds), id) != std::end(kAddressIds); }

}  // namespace

SignedFamilyBase::SignedFamilyBase() = default;
SignedFamilyBase::~SignedFamilyBase() = default;

// Neither family has a CAM menu.
bool SignedFamilyBase::ReadCamInfo() { return false; }
bool SignedFamilyBase::EnterCamMenu() { return false; }
bool SignedFamilyBase::CloseMmi() { return false; }
bool SignedFamilyBase::ReadMmiObject() { return false; }
bool SignedFamilyBase::AnswerMmiMenu(int) { return false; }
bool SignedFamilyBase::AnswerMmiList(int) { return false; }
bool SignedFamilyBase::CancelMmiMenu() { return false; }
bool SignedFamilyBase::AnswerMmiEnquiry(const std::string&) { return false; }

bool SignedFamilyBase::RequestFamilyStatus(uint8_t* buffer, int timeoutMs, int reportLength)
{
    constexpr int kMacOffset = 34;
    return ExchangeStatusRequest(buffer, timeoutMs, reportLength, kMacOffset, static_cast<uint8_t>(GetTypeCode()));
}

int16_t SignedFamilyBase::PendingShort(int id)
{
    auto lock = LockValues();
    return GetParam(id, true)->AsShort();
}

std::array<uint8_t, SignedFamilyBase::kRfSettingsLength> SignedFamilyBase::RfSettingsMessage(bool bit7, uint8_t byte5)
{
    auto lock = LockValues();
    std::array<uint8_t, kRfSettingsLength> message{};
    PutU16(message, 0, PendingShort(SYMBOL_RATE));
    PutU16(message, 2, PendingShort(LBAND_FREQUENCY) * 10);
    unsigned settings = bit7 ? 1 : 0;
    for (int flag : {BAND_SWITCHING_TONE_FREQUENCY, POLARITY_SWITCHING_VOLTAGE, LONG_LINE_COMPENSATION_SWITCH,
                     HI_VOLTAGE_SWITCH, BAND, POLARITY, LNB_POWER})
        settings = settings * 2 + (PendingShort(flag) != 0 ? 1 : 0);
    message[4] = static_cast<uint8_t>(settings & 0xff);
    message[5] = byte5;
    const int lo = PendingShort(LO_FREQUENCY);
    PutU16(message, 6, GetParam(CARRIER_OVER_LO, true)->AsBool() ? lo : -lo);
    return message;
}

int SignedFamilyBase::ConnectionCheckWaitMs() const { return static_cast<int>(Timing().statusRequestWait.count()); }

std::optional<std::array<uint8_t, SignedFamilyBase::kNetworkSettingsLength>> SignedFamilyBase::NetworkSettingsBody()
{
    auto lock = LockValues();
    std::array<uint8_t, kNetworkSettingsLength> message{};
    const int addresses[] = {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP};
    for (size_t i = 0; i < std::size(addresses); ++i) {
        const ParamValue* value = GetParam(addresses[i], true);
        const std::optional<uint32_t> address = value->IsValid() ? net::ParseIPv4(value->Text()) : std::nullopt;
        if (!address) return std::nullopt;
        // A receiver sent to no address or to every address could not be reached again.
        if (addresses[i] == RECEIVER_IP && (*address == net::kAnyAddress || *address == net::kBroadcastAddress))
            return std::nullopt;
        for (size_t b = 0; b < 4; ++b) message[4 * i + b] = static_cast<uint8_t>(*address >> (24 - 8 * b));
    }
    PutU16(message, 16, PendingShort(UNICAST_STATUS_PORT));
    PutU16(message, 18, PendingShort(BROADCAST_STATUS_PORT));
    PutU16(message, 20, PendingShort(IGMP_ENABLE) << 2);
    return message;
}

bool SignedFamilyBase::WriteNetworkConfig()
{
    if (!AnyDirty(kNetworkIds)) return true;
    std::optional<std::array<uint8_t, kNetworkSettingsLength>> message = NetworkSettingsBody();
    if (!message) return false;

    // The change is one unit on the sockets: the poll thread waits until the receiver has been
    // found again at its old or its new address.
    auto sockets = LockSockets();
    if (!family::SendSigned(*this, CommandChannel::NetworkSettings, *message)) return false;
    const int wait = ConnectionCheckWaitMs();
    int error = 0;
    if (CheckConnection(wait)) {
        // Still at its address; the status socket must follow a new status port all the same.
        bool statusPortChanged = false;
        if (HasParam(BROADCAST_STATUS_PORT)) {
            auto values = LockValues();
            statusPortChanged = GetParam(BROADCAST_STATUS_PORT, true)->AsShort() !=
                                GetParam(BROADCAST_STATUS_PORT, false)->AsShort();
        }
        if (statusPortChanged && !OpenSockets(wait, error, true)) return false;
    } else {
        if (!OpenSockets(wait, error, true)) return false;
        if (!CheckConnection(wait)) return false;
    }
    CommitStaged(kNetworkIds);
    return true;
}

std::array<uint8_t, SignedFamilyBase::kRebootLength> SignedFamilyBase::RebootBody()
{
    std::array<uint8_t, kRebootLength> message{};
    std::copy(kRebootGuardWord.begin(), kRebootGuardWord.end(), message.begin());
    return message;
}

bool SignedFamilyBase::Reboot()
{
    if (!HasParam(REBOOT)) return false;
    std::array<uint8_t, kRebootLength> message = RebootBody();
    return family::SendSigned(*this, CommandChannel::Reboot, message);
}

void SignedFamilyBase::ResetToDefaults(bool withNetwork)
{
    {
        auto lock = LockValues();
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
            if (!HasParam(id) || !IsParamWritable(id)) continue;
            if (!withNetwork && std::find(kNetworkIds.begin(), kNetworkIds.end(), id) != kNetworkIds.end()) continue;
            if (id == CIPHER_SABER_KEY_FILE) {
                // No key file: an empty path, and no new key to report to the receiver.
                SetParam(id, "");
                MarkDirty(id, false);
                continue;
            }
            SetParam(id, IsAddressSetting(id) ? "0.0.0.0" : "0");
        }
    }
    ResetTablesToDefaults();
}
