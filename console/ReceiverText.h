#pragma once

#include <string>

#include "core/ReceiverText.h"

class ReceiverDevice;

// The model's display name: the name of the current DEVICE_TYPE number.
std::string ModelDisplayName(ReceiverDevice& device);

// How the lists of receivers found show one: its model's display name ("Unidentified Device"
// without a valid DEVICE_TYPE), its address ("IP Unknown") and its MAC ("MAC Unknown").
struct FoundReceiverText {
    std::string type;
    std::string ip;
    std::string mac;
};
FoundReceiverText FoundText(ReceiverDevice& device);

// Overwrites the text with zeros and empties it (a password that is no longer needed).
void WipeText(std::string& text);
