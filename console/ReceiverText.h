#pragma once

#include <string>

#include "core/ReceiverText.h"

class ReceiverDevice;

// The model's display name: the name of the current DEVICE_TYPE number.
std::string ModelDisplayName(ReceiverDevice& device);

// Overwrites the text with zeros and empties it (a password that is no longer needed).
void WipeText(std::string& text);
