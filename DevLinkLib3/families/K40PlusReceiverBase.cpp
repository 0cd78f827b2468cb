/*
 * Sends the status request and the RF settings of the K40-plus family and passes report bytes to
 * K40PlusStatus for decoding. The only state set here is the port list, which the default
 * constructor picks and the reply constructor gets by delegating to it.
 */
#include "families/K40PlusReceiverBase.h"

#include "core/ReceiverModel.h"
#include "core/Timestamp.h"
#include "families/K40PlusStatusLayout.h"

K40PlusReceiverBase::K40PlusReceiverBase() { commandPorts = ReceiverPortList::K40Plus(); }
K40PlusReceiverBase::K40PlusReceiverBase(std::span<const uint8_t>) : K40PlusReceiverBase() {}
K40PlusReceiverBase::~K40PlusReceiverBase() = default;

bool K40PlusReceiverBase::RequestStatus(uint8_t* buffer, int timeoutMs)
{
    return RequestFamilyReport(buffer, timeoutMs, kReportLength, K40PlusStatus::kMacOffset);
}

std::string K40PlusReceiverBase::IdentityFieldText(int id, std::span<const uint8_t> report)
{
    return K40PlusStatus::IdentityText(id, report);
}

// status is a status buffer of kStatusBufferSize bytes.
std::string K40PlusReceiverBase::StatusFieldText(int id, const uint8_t* status, int row)
{
    // Answered ahead of the null check, because the time comes from FormatTimestamp and needs no
    // status buffer.
    if (id == STATUS_TIMESTAMP) return FormatTimestamp();
    if (!status) return {};
    bool jplus = false;
    if (id == SIGNAL_STRENGTH_AS_PERCENTAGE) {
        // The lock covers just the model lookup; the decoding below works on the caller's buffer
        // after it is released.
        auto lock = LockValues();
        jplus = GetParam(DEVICE_TYPE, false)->AsShort() == R_K40JPLUS;
    }
    return K40PlusStatus::FieldText(id, std::span<const uint8_t>(status, kReportLength), row, jplus);
}

std::array<uint8_t, K40PlusReceiverBase::kRfSettingsLength> K40PlusReceiverBase::RfSettingsBody()
{
    // No DVB-S2 choice; byte 5 is always 8.
    return RfSettingsMessage(false, 8);
}

bool K40PlusReceiverBase::WriteRfConfig()
{
    // With no dirty RF id the call succeeds without sending anything.
    if (!AnyDirty(kRfIds)) return true;
    std::array<uint8_t, kRfSettingsLength> message = RfSettingsBody();
    return WriteGroup(CommandChannel::RfSettings, message, kRfIds);
}
