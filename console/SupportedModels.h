#pragma once

#include <string>

// The models the console configures: 7, 11 to 27, 29 to 34 and 36 to 44. The others are only
// found and listed.
bool IsConfigurableModel(int model);

// The refusal for any other model, naming it by its display name.
std::string UnsupportedDeviceMessage(const std::string& displayName);
