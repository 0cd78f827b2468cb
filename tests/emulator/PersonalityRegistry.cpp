#include "tests/emulator/PersonalityRegistry.h"

#include <array>
#include <charconv>

#include "tests/emulator/TestPersonality.h"

namespace emulator {
namespace {

std::unique_ptr<Personality> MakeTestPersonality(const PersonalityOptions& options, std::string& error)
{
    const auto length = NumberOption(options, "report-length", 136, 33, 1500, error);
    const auto macOffset = NumberOption(options, "mac-offset", 34, 0, 1494, error);
    if (!length || !macOffset) return nullptr;
    TestPersonalityOptions chosen;
    chosen.reportLength = static_cast<size_t>(*length);
    chosen.macOffset = static_cast<size_t>(*macOffset);
    return std::make_unique<TestPersonality>(chosen);
}

constexpr std::array kPersonalities = {
    PersonalityEntry{"test", "status report and echo; options report-length (136), mac-offset (34)",
                     &MakeTestPersonality},
};

}  // namespace

std::span<const PersonalityEntry> KnownPersonalities() { return kPersonalities; }

std::unique_ptr<Personality> MakePersonality(std::string_view name, const PersonalityOptions& options,
                                             std::string& error)
{
    for (const PersonalityEntry& entry : kPersonalities)
        if (name == entry.name) return entry.make(options, error);
    error = "unknown personality: " + std::string(name);
    return nullptr;
}

std::optional<long> ParseNumber(std::string_view text)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || fault != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<long> NumberOption(const PersonalityOptions& options, std::string_view key, long fallback, long low,
                                 long high, std::string& error)
{
    const auto it = options.find(key);
    if (it == options.end()) return fallback;
    const auto value = ParseNumber(it->second);
    if (!value || *value < low || *value > high) {
        error = std::string(key) + " must be a number from " + std::to_string(low) + " to " + std::to_string(high);
        return std::nullopt;
    }
    return value;
}

}  // namespace emulator
