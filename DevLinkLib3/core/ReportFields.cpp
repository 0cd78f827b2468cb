#include "core/ReportFields.h"

#include <charconv>
#include <cmath>

namespace {

template <typename Number, typename... Format>
std::string ToChars(Number value, Format... format)
{
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, format...);
    return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace

std::string ReportFields::Address(size_t offset) const
{
    return ReportText::Decimal(unsigned{U8(offset)}) + '.' + ReportText::Decimal(unsigned{U8(offset + 1)}) + '.' +
           ReportText::Decimal(unsigned{U8(offset + 2)}) + '.' + ReportText::Decimal(unsigned{U8(offset + 3)});
}

std::string ReportFields::Mac(size_t offset) const
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < 6; ++i) {
        if (i) text += '-';
        text += digits[U8(offset + i) >> 4];
        text += digits[U8(offset + i) & 0xf];
    }
    return text;
}

int CodeRateValue(unsigned code)
{
    switch (code) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 4: return 5;
    case 6: return 7;
    default: return 0;
    }
}

namespace ReportText {

std::string Decimal(int64_t value) { return ToChars(value); }
std::string Decimal(uint64_t value) { return ToChars(value); }

std::string Fixed(double value)
{
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    return ToChars(value, std::chars_format::fixed, 6);
}

std::string Scientific(double value)
{
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    return ToChars(value, std::chars_format::scientific, 2);
}

}  // namespace ReportText
