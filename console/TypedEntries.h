#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Messages.h"

class ReceiverDevice;

// What the settings dialogs share without widgets: the settings they stage, the questions their
// checks ask, and the numbers the operator types.

// A setting to stage: the parameter id and its text.
using StagedSetting = std::pair<int, std::string>;

// Stages the settings in order (ReceiverDevice::SetParam; a setting the model does not take is
// left out). Answers whether any was taken.
bool StageSettings(ReceiverDevice& device, const std::vector<StagedSetting>& settings);

// Asks the operator a Yes/No question; true for Yes.
using Question = std::function<bool(const ui::Message& question)>;

// Numbers typed into an edit: decimal only, white space around them allowed, nothing else.
// nullopt for any other text (empty, letters, a sign on an unsigned number, out of range).
std::optional<uint32_t> ParseTypedUnsigned(const std::string& text);
std::optional<int32_t> ParseTypedInt(const std::string& text);
// A finite decimal number ("12", "-3.5", "1e3").
std::optional<float> ParseTypedFloat(const std::string& text);

// A number as the settings dialogs show it: up to six significant digits.
std::string FormatTypedFloat(float value);
