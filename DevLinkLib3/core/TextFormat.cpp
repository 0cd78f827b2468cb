/*
 * Builds strings from printf formats and parses unsigned digit strings; neither function keeps
 * state.
 */
#include "core/TextFormat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

std::string FormatText(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Measuring uses up the first argument list, so the second vsnprintf needs its own copy.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0) {
        // The extra byte takes the terminator vsnprintf writes; the second resize drops it.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

std::optional<long> ParseDigits(std::string_view text, int base)
{
    constexpr long kCeiling = 1L << 30;
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) return std::nullopt;
        // Clamping does not end the loop, so a bad character after a very long number is still
        // rejected.
        value = std::min(value * base + digit, kCeiling);
    }
    return value;
}
