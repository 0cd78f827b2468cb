// The RF and network settings of a K700 receiver: their write and read opcodes, and the way the
// sockets follow the receiver to its new address or port.
#include <cmath>

#include "core/ReportFields.h"
#include "k700/K700ConfigGroups.h"
#include "k700/K700ReceiverBase.h"
#include "platform/net/UdpSocket.h"

namespace {

constexpr size_t kRfSettingsSize = 42;
constexpr size_t kNetworkSettingsSize = 40;

// The LNB flags from the byte's bit 6 down to bit 0.
constexpr int kLnbFlags[] = {BAND_SWITCHING_TONE_FREQUENCY, POLARITY_SWITCHING_VOLTAGE, LONG_LINE_COMPENSATION_SWITCH,
                             HI_VOLTAGE_SWITCH, BAND, POLARITY, LNB_POWER};

// Writes a word or a byte at its offset in the whole message (the code is bytes 0-1).
void Put16(K700Command& message, size_t offset, uint16_t value)
{
    const std::span<uint8_t> body = message.Body();
    body[offset - K700Command::kHeaderSize] = static_cast<uint8_t>(value >> 8);
    body[offset - K700Command::kHeaderSize + 1] = static_cast<uint8_t>(value);
}

void Put8(K700Command& message, size_t offset, uint8_t value) { message.Body()[offset - K700Command::kHeaderSize] = value; }

// A number that fits an unsigned 16-bit field, else nothing.
std::optional<uint16_t> Word(long value)
{
    if (value < 0 || value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<K700Command> K700ReceiverBase::RfSettingsMessage()
{
    auto lock = LockValues();
    auto value = [this](int id) { return GetParam(id, true); };
    // The stored symbol rate in kilosymbols per second and the L-band frequency in tenths of MHz,
    // rounded half up from its single-precision value; neither may wrap in its 16-bit field.
    const std::optional<uint16_t> symbolRate = Word(value(SYMBOL_RATE)->AsLong());
    const float tenths = value(LBAND_FREQUENCY)->AsFloat() * 10.0f + 0.5f;
    const std::optional<uint16_t> lband =
        tenths >= 0.0f && tenths < 65536.0f ? Word(static_cast<long>(std::trunc(tenths))) : std::nullopt;
    if (!symbolRate || !lband) return std::nullopt;

    K700Command message(K700Opcode::WriteRfSettings, kRfSettingsSize);
    Put16(message, 2, *symbolRate);
    Put16(message, 4, *lband);
    unsigned lnb = 0;
    for (int flag : kLnbFlags) lnb = lnb << 1 | (value(flag)->AsShort() != 0 ? 1u : 0u);
    Put8(message, 6, static_cast<uint8_t>(lnb));
    // Search mode: bit 0 automatic symbol rate, bits 1-2 the signal types searched (both: DVB-S
    // and DVB-S2), bit 3 input stream selection.
    uint8_t search = 2;
    if (HasParam(DVB_SIGNAL_TYPE_CONTROL)) {
        switch (value(DVB_SIGNAL_TYPE_CONTROL)->AsShort()) {
        case 0: search = 6; break;
        case 1: search = 2; break;
        case 2: search = 4; break;
        default: search = 0; break;
        }
    }
    if (value(AUTO_SYMBOL_RATE)->AsShort() != 0) search |= 0x01;
    if (HasParam(ISI_ENABLE) && value(ISI_ENABLE)->AsBool()) search |= 0x08;
    Put8(message, 7, search);
    // The LO frequency, negative when the carrier lies below it.
    const int lo = value(LO_FREQUENCY)->AsShort();
    Put16(message, 8, static_cast<uint16_t>(value(CARRIER_OVER_LO)->AsBool() ? lo : -lo));
    const uint32_t goldCode = HasParam(GOLD_CODE) ? static_cast<uint32_t>(value(GOLD_CODE)->AsLong()) : 0;
    Put16(message, 10, static_cast<uint16_t>((goldCode & 0x30000) >> 16));
    Put16(message, 12, static_cast<uint16_t>(goldCode & 0xFFFF));
    auto optional = [&](int id) { return static_cast<uint16_t>(HasParam(id) ? value(id)->AsShort() : 0); };
    Put16(message, 14, optional(INPUT_STREAM_IDENTIFIER));
    Put16(message, 16, optional(INPUT_STREAM_IDENTIFIER_MASK));
    Put16(message, 18, optional(TARGET_MODCOD));
    return message;
}

bool K700ReceiverBase::WriteRfSettings()
{
    if (!AnyDirty(K700RfParamIds)) return true;
    std::optional<K700Command> message = RfSettingsMessage();
    return message && WriteGroup(*message, K700RfParamIds);
}

bool K700ReceiverBase::ReadRfSettings()
{
    return ReadGroup(K700Opcode::ReadRfSettings, kRfReplySize, &K700ReceiverBase::StoreRfSettings);
}

bool K700ReceiverBase::StoreRfSettings(std::span<const uint8_t> reply)
{
    using ReportText::Decimal;
    using ReportText::Flag;
    if (reply.size() != kRfReplySize) return false;
    const ReportFields r(reply);
    auto lock = LockValues();
    SetCurrentParam(SYMBOL_RATE, Decimal(unsigned{r.U16(2)}));
    // "%4.1f": at least four characters.
    std::string lband = ReportText::Fixed(r.U16(4) / 10.0, 1);
    if (lband.size() < 4) lband.insert(0, 4 - lband.size(), ' ');
    SetCurrentParam(LBAND_FREQUENCY, lband);
    for (int bit = 0; bit < 7; ++bit) SetCurrentParam(kLnbFlags[6 - bit], Flag(r.Bit(6, bit)));
    SetCurrentParam(AUTO_SYMBOL_RATE, Flag(r.Bit(7, 0)));
    if (HasParam(DVB_SIGNAL_TYPE_CONTROL)) {
        const unsigned types = r.U8(7) & 0x06u;
        SetCurrentParam(DVB_SIGNAL_TYPE_CONTROL, types == 0x02 ? "1" : types == 0x04 ? "2" : "0");
    }
    if (HasParam(ISI_ENABLE)) SetCurrentParam(ISI_ENABLE, Flag(r.Bit(7, 3)));
    for (int id : {CARRIER_OVER_LO, LO_FREQUENCY}) SetCurrentParam(id, LoFieldText(id, r, 8));
    if (HasParam(GOLD_CODE))
        SetCurrentParam(GOLD_CODE, Decimal((r.U8(11) & 0x03u) << 16 | unsigned{r.U8(12)} << 8 | r.U8(13)));
    if (HasParam(INPUT_STREAM_IDENTIFIER)) SetCurrentParam(INPUT_STREAM_IDENTIFIER, Decimal(unsigned{r.U8(15)}));
    if (HasParam(INPUT_STREAM_IDENTIFIER_MASK))
        SetCurrentParam(INPUT_STREAM_IDENTIFIER_MASK, Decimal(unsigned{r.U8(17)}));
    if (HasParam(TARGET_MODCOD)) SetCurrentParam(TARGET_MODCOD, Decimal(unsigned{r.U16(18)}));
    return true;
}

std::optional<K700Command> K700ReceiverBase::NetworkSettingsMessage()
{
    auto lock = LockValues();
    K700Command message(K700Opcode::WriteNetworkSettings, kNetworkSettingsSize);
    constexpr std::pair<int, size_t> kAddresses[] = {{RECEIVER_IP, 2}, {SUBNET_MASK, 6}, {DEFAULT_GATEWAY_IP, 10}};
    for (const auto& [id, offset] : kAddresses) {
        const ParamValue* value = GetParam(id, true);
        const std::optional<uint32_t> address = value->IsValid() ? net::ParseIPv4(value->Text()) : std::nullopt;
        if (!address) return std::nullopt;
        // A receiver sent to no address or to every address could not be reached again.
        if (id == RECEIVER_IP && (*address == net::kAnyAddress || *address == net::kBroadcastAddress))
            return std::nullopt;
        Put16(message, offset, static_cast<uint16_t>(*address >> 16));
        Put16(message, offset + 2, static_cast<uint16_t>(*address & 0xFFFF));
    }
    // Nor could one sent to port 0 or to a port that wrapped.
    const std::optional<uint16_t> port = Word(GetParam(COMMAND_PORT, true)->AsLong());
    if (!port || *port == 0) return std::nullopt;
    Put16(message, 14, *port);
    uint16_t flags = GetParam(IGMP_ENABLE, true)->AsShort() != 0 ? 0x0004 : 0;
    if (HasParam(DHCP_ENABLE) && GetParam(DHCP_ENABLE, true)->AsBool()) flags |= 0x0002;
    Put16(message, 16, flags);
    return message;
}

bool K700ReceiverBase::WriteNetworkSettings()
{
    if (!AnyDirty(K700NetworkParamIds)) return true;
    std::optional<K700Command> message = NetworkSettingsMessage();
    if (!message) return false;

    // The change is one unit on the sockets: the poll thread waits until the receiver has been
    // found again at its old or its new address and port.
    auto sockets = LockSockets();
    if (!SendSigned(*message)) return false;
    bool portChanged = false;
    {
        auto lock = LockValues();
        portChanged = static_cast<uint16_t>(GetParam(COMMAND_PORT, true)->AsShort()) !=
                      static_cast<uint16_t>(GetParam(COMMAND_PORT, false)->AsShort());
    }
    // The receiver no longer listens on the old port: the check there would only wait in vain.
    if (portChanged) CloseDevice();
    if (!FollowNetworkChange(static_cast<int>(Timing().statusRequestWait.count()))) return false;
    CommitStaged(K700NetworkParamIds);
    return true;
}

bool K700ReceiverBase::ReadNetworkSettings()
{
    return ReadGroup(K700Opcode::ReadNetworkSettings, kNetworkReplySize, &K700ReceiverBase::StoreNetworkSettings);
}

bool K700ReceiverBase::StoreNetworkSettings(std::span<const uint8_t> reply)
{
    using ReportText::Flag;
    if (reply.size() != kNetworkReplySize) return false;
    const ReportFields r(reply);
    auto lock = LockValues();
    SetCurrentParam(RECEIVER_IP, r.Address(2));
    SetCurrentParam(SUBNET_MASK, r.Address(6));
    SetCurrentParam(DEFAULT_GATEWAY_IP, r.Address(10));
    SetCurrentParam(COMMAND_PORT, ReportText::Decimal(unsigned{r.U16(14)}));
    SetCurrentParam(IGMP_ENABLE, Flag(r.Bit(17, 2)));
    if (HasParam(DHCP_ENABLE)) SetCurrentParam(DHCP_ENABLE, Flag(r.Bit(17, 1)));
    return true;
}
