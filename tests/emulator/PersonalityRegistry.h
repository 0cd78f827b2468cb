#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tests/emulator/Personality.h"

namespace emulator {

// The personalities the receiver-emulator program offers by name. A family adds one row to the
// table in PersonalityRegistry.cpp pointing at a maker in its own files.
using PersonalityOptions = std::map<std::string, std::string, std::less<>>;  // --option key=value
// Makes the personality of a receiver of the type code from its options; null with error filled
// for an option it cannot use.
using PersonalityMaker = std::unique_ptr<Personality> (*)(const PersonalityOptions& options, uint16_t typeCode,
                                                          std::string& error);

struct PersonalityEntry {
    const char* name;
    const char* help;  // one line: what it is and the options it reads
    PersonalityMaker make;
};

std::span<const PersonalityEntry> KnownPersonalities();
std::unique_ptr<Personality> MakePersonality(std::string_view name, const PersonalityOptions& options,
                                             uint16_t typeCode, std::string& error);

// A whole number in decimal or, after "0x", hexadecimal; nothing for any other text.
std::optional<long> ParseNumber(std::string_view text);
// The option's number within [low, high]; fallback when the option is absent. Nothing, with
// error filled, for a bad value.
std::optional<long> NumberOption(const PersonalityOptions& options, std::string_view key, long fallback, long low,
                                 long high, std::string& error);

}  // namespace emulator
