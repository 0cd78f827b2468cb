#include "console/ReceiverText.h"

#include "core/ReceiverDevice.h"
#include "core/SecureWipe.h"

std::string ModelDisplayName(ReceiverDevice& device) { return device.FormatParamValue(DEVICE_TYPE, CurrentShort(device, DEVICE_TYPE)); }

void WipeText(std::string& text)
{
    SecureWipe(text.data(), text.size());
    text.clear();
}
