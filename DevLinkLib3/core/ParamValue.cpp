/*
 * Turns the text a parameter holds into numbers, and numbers beyond a type's range are held at its
 * limits. The file-local helpers read a sign and then digits up to a limit, and the ValueText
 * parsers build on them. The ParamValue conversions check the valid flag first, then choose a path
 * by whether the text has a decimal point: with one it goes through float and is rounded, without
 * one it is read as an integer. Nothing is cached, so each conversion parses the text again.
 */
#include "core/ParamValue.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// The six characters that C's isspace accepts in the "C" locale, written out so that the process
// locale has no say.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips white space and reads an optional sign; returns the index of the first digit candidate.
size_t ReadSign(const std::string& text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

// Reads decimal digits from i into a magnitude that stops growing at limit.
uint64_t ReadDigits(const std::string& text, size_t i, uint64_t limit)
{
    uint64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tests before multiplying, so value * 10 + digit cannot pass the limit. With limit
        // 2147483647 and value 214748364, a digit 7 passes (2147483640 / 10 is 214748364), while a
        // digit 8 returns the limit (2147483639 / 10 is 214748363).
        if (value > (limit - digit) / 10) return limit;
        value = value * 10 + digit;
    }
    return value;
}

int64_t ParseSigned(const std::string& text, int64_t minimum, int64_t maximum)
{
    bool negative = false;
    const size_t start = ReadSign(text, negative);
    // The magnitude of the minimum is one more than that of the maximum. Adding 1 before negating
    // and again after it gives 2147483648 for -2147483648, and would not overflow even for the
    // smallest int64_t.
    const uint64_t limit = negative ? static_cast<uint64_t>(-(minimum + 1)) + 1 : static_cast<uint64_t>(maximum);
    const uint64_t magnitude = ReadDigits(text, start, limit);
    if (!negative) return static_cast<int64_t>(magnitude);
    // Zero leaves here because magnitude - 1 below would wrap.
    if (magnitude == 0) return 0;
    return -static_cast<int64_t>(magnitude - 1) - 1;
}

// Rounds half up and truncates toward zero, saturating at the target's range (NaN gives 0).
template <typename T>
T RoundToInteger(float value)
{
    // The sum is made in double: in float, the largest value below 0.5 would round up to 1 when
    // 0.5 is added. 2.5 gives 3.
    const double rounded = std::trunc(static_cast<double>(value) + 0.5);
    if (std::isnan(rounded)) return 0;
    if (rounded <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    // The largest uint64_t becomes 2^64 as a double, so the test must include equality, or the
    // cast would be undefined for that value.
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

bool HasPoint(const std::string& text) { return text.find('.') != std::string::npos; }

locale_t CLocale()
{
    // Made once, on first use, and kept for the life of the process. It fixes '.' as the decimal
    // point for strtof_l whatever locale the program has set.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

namespace ValueText {

int32_t ParseLong(const std::string& text)
{
    return static_cast<int32_t>(
        ParseSigned(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t ParseInt(const std::string& text) { return ParseLong(text); }

uint64_t ParseUInt64(const std::string& text)
{
    bool negative = false;
    const size_t start = ReadSign(text, negative);
    const uint64_t magnitude = ReadDigits(text, start, std::numeric_limits<uint64_t>::max());
    // "-1" gives 18446744073709551615.
    return negative ? 0 - magnitude : magnitude;
}

float ParseFloat(const std::string& text)
{
    bool negative = false;
    size_t i = ReadSign(text, negative);
    // Only a plain decimal number: digits with an optional point and exponent.
    size_t digitsAt = i;
    if (i < text.size() && text[i] == '.') ++digitsAt;
    // A digit must follow the sign or the leading point, so ".5" is read, while "." and "inf" give
    // 0.
    if (digitsAt >= text.size() || !IsDigit(text[digitsAt])) return 0.0f;
    size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && IsDigit(text[end])) ++end;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        // The exponent belongs to the number only when a digit follows it: "2e+" is read as 2.
        if (exponent < text.size() && IsDigit(text[exponent])) {
            end = exponent;
            while (end < text.size() && IsDigit(text[end])) ++end;
        }
    }
    const std::string number = text.substr(i, end - i);
    float value = strtof_l(number.c_str(), nullptr, CLocale());
    // strtof_l returns infinity for a number too large, such as "1e39"; the largest finite float
    // stands in for it.
    if (std::isinf(value)) value = FLT_MAX;
    return negative ? -value : value;
}

}  // namespace ValueText

ParamValue::ParamValue(int valueKind, std::string valueText) : kind(valueKind)
{
    // Set also marks the value valid, even for empty text, whereas a default-constructed value
    // starts out invalid.
    Set(std::move(valueText));
}

int16_t ParamValue::AsShort() const
{
    if (!valid) return 0;
    const int32_t whole = HasPoint(text) ? RoundToInteger<int32_t>(AsFloat()) : ValueText::ParseLong(text);
    // Keeps the low 16 bits instead of saturating: "65535" gives -1 and "70000" gives 4464.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xffffu));
}

int32_t ParamValue::AsLong() const
{
    if (!valid) return 0;
    // "12.6" gives 13, but "1e3" has no point and gives 1, because the integer parser stops at the
    // 'e'.
    return HasPoint(text) ? RoundToInteger<int32_t>(AsFloat()) : ValueText::ParseLong(text);
}

float ParamValue::AsFloat() const
{
    if (!valid) return 0.0f;
    return ValueText::ParseFloat(text);
}

bool ParamValue::AsBool() const
{
    if (!valid) return false;
    // Only the integer prefix counts, so "0.5" is false.
    return ValueText::ParseInt(text) != 0;
}

uint64_t ParamValue::AsUInt64() const
{
    if (!valid) return 0;
    // Whole numbers stay out of float, which has 24 significant bits and would turn 16777217 into
    // 16777216.
    if (!HasPoint(text)) return ValueText::ParseUInt64(text);
    return RoundToInteger<uint64_t>(AsFloat());  // a negative number gives 0
}

EnumParamValue::EnumParamValue(ReceiverParam id, std::string valueText) : ParamValue(16, std::move(valueText)), paramId(id)
{
}

void GetLibraryVersion(int& major, int& minor, int& day, int& month, int& year)
{
    major = 3;
    minor = 54;
    day = 25;
    month = 8;
    year = 2015;
}
