/*
 * Turns typed text into unsigned 32-bit numbers and formats numbers for display. A public parser
 * only decides whether the text counts as hexadecimal; ReadTyped then checks the characters and
 * Read converts, with an empty result for refused text.
 */
#include "content/TypedNumbers.h"

#include <charconv>

#include "core/DottedAddress.h"
#include "core/TextFormat.h"

namespace {

constexpr std::string_view kHexCharacters = "0123456789AaBbCcDdEeFfx";
constexpr std::string_view kDecimalCharacters = "0123456789";

// True for an empty text as well; Read then refuses it because no digit was consumed.
bool OnlyOf(std::string_view text, std::string_view allowed)
{
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

std::optional<uint32_t> Read(std::string_view digits, int base)
{
    uint32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    // from_chars reports a value beyond 32 bits as an error, so 4294967296 gives no value instead
    // of wrapping to 0.
    if (error != std::errc() || stop == digits.data()) return std::nullopt;
    return value;
}

// "%x": an optional "0x" prefix, then the hexadecimal digits up to the first other character.
std::optional<uint32_t> ReadHex(std::string_view text)
{
    if (text.starts_with("0x")) text.remove_prefix(2);
    return Read(text.substr(0, text.find('x')), 16);
}

std::optional<uint32_t> ReadTyped(std::string_view text, bool hex)
{
    if (hex) return OnlyOf(text, kHexCharacters) ? ReadHex(text) : std::nullopt;
    return OnlyOf(text, kDecimalCharacters) ? Read(text, 10) : std::nullopt;
}

}  // namespace

std::optional<uint32_t> ParseTypedNumber(std::string_view text) { return ReadTyped(text, text.starts_with("0x")); }

std::optional<uint32_t> ParseTypedNumberAnywhere(std::string_view text)
{
    // "100x20" counts as hexadecimal here and is read up to the x: 0x100, which is 256.
    return ReadTyped(text, text.find("0x") != std::string_view::npos);
}

std::string NumberWithHex(uint16_t value) { return FormatText("%u (0x%x)", unsigned{value}, unsigned{value}); }

std::optional<uint32_t> ScanStoredAddress(const std::string& text) { return ParseDottedAddress(text); }
