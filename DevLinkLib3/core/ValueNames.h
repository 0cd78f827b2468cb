#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The display names of parameter values. Values are compared as unsigned numbers,
// so a negative value falls into the "other" entry of its table.
namespace ValueNames {

// Where the two users of the tables differ.
enum class Flavour {
    Receiver,  // ReceiverDevice::FormatParamValue
    Value,     // EnumParamValue::ToString: no receiver to ask, a shorter parameter-name table
};

// The name of id 0's "value" (a parameter id), or its decimal text where it has none.
std::string ParameterName(int64_t paramId, Flavour flavour);

// The display text of value for parameter id, or nothing when the id has no value-name table.
// hiVoltageOn chooses "12-20V" for POLARITY_SWITCHING_VOLTAGE 0 (Receiver flavour only).
std::optional<std::string> Lookup(int id, int64_t value, Flavour flavour, bool hiVoltageOn);

// True for the ids whose table has exactly two texts (value 0, any other value).
bool IsTwoTextTable(int id);

}  // namespace ValueNames
