#pragma once

#include <string>

class QWidget;
class ReceiverDevice;

// The models the console configures: 7, 11 to 27, 29 to 34 and 36 to 44. The others are only
// found and listed.
bool IsConfigurableModel(int model);

// The refusal for any other model, naming it by its display name.
std::string UnsupportedDeviceMessage(const std::string& displayName);

// What choosing a receiver from a list of those found checks: whether the console configures its
// model. For any other model the operator gets the refusal (an error box) and false.
bool CheckSupportedModel(QWidget* parent, ReceiverDevice& receiver);
