/*
 * Binds one family's report layout and RF group to the signed-command base. Raw report bytes are
 * decoded by K500Status, while RF settings flow the other way, from the pending values through
 * RfSettingsBody into WriteGroup.
 */
#include "families/K500ReceiverBase.h"

#include "core/Timestamp.h"
#include "core/K500StatusLayout.h"

K500ReceiverBase::K500ReceiverBase() = default;
K500ReceiverBase::K500ReceiverBase(std::span<const uint8_t>) {}
K500ReceiverBase::~K500ReceiverBase() = default;

bool K500ReceiverBase::RequestStatus(uint8_t* buffer, int timeoutMs)
{
    return RequestFamilyReport(buffer, timeoutMs, kReportLength, K500Status::kMacOffset);
}

std::string K500ReceiverBase::IdentityFieldText(int id, std::span<const uint8_t> report)
{
    return K500Status::IdentityText(id, report);
}

// status is a status buffer of kStatusBufferSize bytes.
std::string K500ReceiverBase::StatusFieldText(int id, const uint8_t* status, int row)
{
    // Answered ahead of the null check because this text takes nothing from the buffer, so it
    // exists even before a status has arrived.
    if (id == STATUS_TIMESTAMP) return FormatTimestamp();
    if (!status) return {};
    return K500Status::FieldText(id, std::span<const uint8_t>(status, kReportLength), row);
}

std::array<uint8_t, K500ReceiverBase::kRfSettingsLength> K500ReceiverBase::RfSettingsBody()
{
    // Bit 7 of the LNB byte: DVB-S2.
    return RfSettingsMessage(PendingShort(DVB_SIGNAL_TYPE_CONTROL) == 2, 0);
}

bool K500ReceiverBase::WriteRfConfig()
{
    // An untouched group counts as success, so an apply goes on to its next step without sending
    // anything here.
    if (!AnyDirty(kRfIds)) return true;
    std::array<uint8_t, kRfSettingsLength> message = RfSettingsBody();
    return WriteGroup(CommandChannel::RfSettings, message, kRfIds);
}
