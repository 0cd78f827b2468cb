/*
 * Reads one parameter of a receiver while holding its values lock, turning a missing parameter
 * into nullopt or 0.
 */
#include "core/ReceiverText.h"

#include "core/ReceiverDevice.h"

std::optional<std::string> CurrentText(ReceiverDevice& device, int id)
{
    auto lock = device.LockValues();
    const ParamValue* value = device.GetParam(id, false);
    if (!value || !value->IsValid()) return std::nullopt;
    // The returned string is built before the lock is released.
    return value->Text();
}

int CurrentShort(ReceiverDevice& device, int id)
{
    auto lock = device.LockValues();
    const ParamValue* value = device.GetParam(id, false);
    return value ? value->AsShort() : 0;
}
