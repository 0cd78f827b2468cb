#pragma once

#include <optional>
#include <string>

class ReceiverDevice;

// Reads of a receiver's current values for the dialogs, each under the receiver's values lock.

// The current value's text; nullopt when the value is not valid.
std::optional<std::string> CurrentText(ReceiverDevice& device, int id);
// The current value as a 16-bit number (0 when not valid).
int CurrentShort(ReceiverDevice& device, int id);
