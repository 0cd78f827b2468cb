#include "console/ReceiverText.h"

#include "core/ReceiverDevice.h"
#include "core/SecureWipe.h"

std::optional<std::string> CurrentText(ReceiverDevice& device, int id)
{
    auto lock = device.LockValues();
    const ParamValue* value = device.GetParam(id, false);
    if (!value || !value->IsValid()) return std::nullopt;
    return value->Text();
}

int CurrentShort(ReceiverDevice& device, int id)
{
    auto lock = device.LockValues();
    const ParamValue* value = device.GetParam(id, false);
    return value ? value->AsShort() : 0;
}

std::string ModelDisplayName(ReceiverDevice& device) { return device.FormatParamValue(DEVICE_TYPE, CurrentShort(device, DEVICE_TYPE)); }

void WipeText(std::string& text)
{
    SecureWipe(text.data(), text.size());
    text.clear();
}
