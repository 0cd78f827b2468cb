/*
 * Builds the display texts of a receiver from its current parameters and wipes texts that must not
 * linger.
 */
#include "console/ReceiverText.h"

#include "core/ReceiverDevice.h"
#include "core/SecureWipe.h"

std::string ModelDisplayName(ReceiverDevice& device) { return device.FormatParamValue(DEVICE_TYPE, CurrentShort(device, DEVICE_TYPE)); }

FoundReceiverText FoundText(ReceiverDevice& device)
{
    return {CurrentText(device, DEVICE_TYPE) ? ModelDisplayName(device) : "Unidentified Device",
            CurrentText(device, RECEIVER_IP).value_or("IP Unknown"),
            CurrentText(device, RECEIVER_MAC).value_or("MAC Unknown")};
}

void WipeText(std::string& text)
{
    // Wiping comes first: clear() sets size() to 0, which would leave nothing to overwrite.
    SecureWipe(text.data(), text.size());
    text.clear();
}
