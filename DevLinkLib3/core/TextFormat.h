#pragma once

#include <optional>
#include <string>
#include <string_view>

// printf-style formatting into a string (numbers in the C locale the console runs in).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The value of a number the operator typed: digits of the base only (10, or 16 with a-f and A-F),
// no sign, no blank. Nothing for an empty text or any other character. Values above 2^30 read as
// 2^30, so a range check sees them as too large.
std::optional<long> ParseDigits(std::string_view text, int base = 10);
