/*
 * Converts between typed text and numbers for the settings dialogs, and stages batches of settings
 * on a receiver. The integer and float parsers share one template that trims the text and demands
 * that the whole remainder be a number.
 */
#include "console/TypedEntries.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "core/ReceiverDevice.h"
#include "core/TextFormat.h"

namespace {

std::string_view Trimmed(const std::string& text)
{
    // Comparing characters directly keeps this independent of the locale and well defined for
    // negative char values.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    // The view points into the caller's string and must not outlive it.
    return std::string_view(text).substr(begin, end - begin);
}

// The whole of the trimmed text as one number of type T.
template <typename T>
std::optional<T> ParseWhole(const std::string& text)
{
    const std::string_view number = Trimmed(text);
    if (number.empty()) return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars stops at the first character it cannot use: "12a" yields 12 with end at the "a",
    // so end must be compared too.
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

bool StageSettings(ReceiverDevice& device, const std::vector<StagedSetting>& settings)
{
    bool staged = false;
    // SetParam stands left of || so that it still runs once staged is true; swapped, the settings
    // after the first one taken would be skipped.
    for (const auto& [id, text] : settings) staged = device.SetParam(id, text) || staged;
    return staged;
}

std::optional<uint32_t> ParseTypedUnsigned(const std::string& text) { return ParseWhole<uint32_t>(text); }

std::optional<int32_t> ParseTypedInt(const std::string& text) { return ParseWhole<int32_t>(text); }

std::optional<float> ParseTypedFloat(const std::string& text)
{
    const std::optional<float> value = ParseWhole<float>(text);
    // from_chars also accepts "inf" and "nan" for a float; neither is a usable setting.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// For example, 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
std::string FormatTypedFloat(float value) { return FormatText("%.6g", static_cast<double>(value)); }
