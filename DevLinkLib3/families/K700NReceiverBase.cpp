#include "families/K700NReceiverBase.h"

#include "core/Timestamp.h"
#include "families/K700NStatusLayout.h"

K700NReceiverBase::K700NReceiverBase() = default;
K700NReceiverBase::K700NReceiverBase(std::span<const uint8_t>) {}
K700NReceiverBase::~K700NReceiverBase() = default;

bool K700NReceiverBase::RequestStatus(uint8_t* buffer, int timeoutMs)
{
    return RequestFamilyReport(buffer, timeoutMs, kReportLength, K700NStatus::kMacOffset);
}

std::string K700NReceiverBase::IdentityFieldText(int id, std::span<const uint8_t> report)
{
    return K700NStatus::IdentityText(id, report);
}

// status is a status buffer of kStatusBufferSize bytes; the row is of no account.
std::string K700NReceiverBase::StatusFieldText(int id, const uint8_t* status, int)
{
    if (id == STATUS_TIMESTAMP) return FormatTimestamp();
    if (!status) return {};
    return K700NStatus::FieldText(id, std::span<const uint8_t>(status, kReportLength));
}

//  0  symbol rate, 2 L-band frequency in tenths of MHz, 4 LNB byte (as status byte 38),
//  5  tuning byte (as status byte 39): bits 1-2 signal type search, bit 0 automatic symbol rate,
//     bit 3 input stream selection
//  6  LO frequency (negative when the carrier lies below the LO)
//  8  gold code bits 16-17, 10 gold code bits 0-15
// 12  input stream identifier, 14 its mask, 16 target MODCOD
// 18  nonce, 20 tag
std::array<uint8_t, K700NReceiverBase::kRfSettingsLength> K700NReceiverBase::RfSettingsBody()
{
    auto lock = LockValues();
    std::array<uint8_t, kRfSettingsLength> message{};
    uint8_t tuning = 0;
    switch (PendingShort(DVB_SIGNAL_TYPE_CONTROL)) {
    case 0: tuning = 6; break;  // automatic: search both
    case 1: tuning = 2; break;  // DVB-S
    case 2: tuning = 4; break;  // DVB-S2
    default: break;
    }
    if (PendingShort(AUTO_SYMBOL_RATE) != 0) tuning |= 0x01;
    if (GetParam(ISI_ENABLE, true)->AsBool()) tuning |= 0x08;
    PutRfSettingsHead(message, false, tuning);
    const int32_t gold = GetParam(GOLD_CODE, true)->AsLong();
    PutU16(message, 8, (gold & 0x30000) >> 16);
    PutU16(message, 10, gold & 0xFFFF);
    PutU16(message, 12, PendingShort(INPUT_STREAM_IDENTIFIER));
    PutU16(message, 14, PendingShort(INPUT_STREAM_IDENTIFIER_MASK));
    PutU16(message, 16, PendingShort(TARGET_MODCOD));
    return message;
}

bool K700NReceiverBase::WriteRfConfig()
{
    if (!AnyDirty(kRfIds)) return true;
    std::array<uint8_t, kRfSettingsLength> message = RfSettingsBody();
    return WriteGroup(CommandChannel::RfSettings, message, kRfIds);
}

bool K700NReceiverBase::WriteNetworkConfig() { return WriteNetworkSettings(); }

bool K700NReceiverBase::Reboot() { return SendReboot(); }

void K700NReceiverBase::ResetToDefaults(bool withNetwork) { ResetSettingsToDefaults(withNetwork); }
