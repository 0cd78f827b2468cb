/*
 * Turns the raw bytes of a status report into the texts of receiver parameters. The field
 * functions pick offsets by parameter id and read through ReportFields, whose bounds checks make a
 * short report give zeros instead of a bad read. The numbers then pass through ReportText to
 * ToChars, which uses std::to_chars and so ignores the locale.
 */
#include "core/ReportFields.h"

#include <charconv>
#include <cmath>

#include "core/ReceiverParam.h"

namespace {

template <typename Number, typename... Format>
std::string ToChars(Number value, Format... format)
{
    // The largest double in fixed notation has 309 digits before the point, so the usual six
    // decimals fit easily; a count of decimals that overflows the buffer gives the empty text.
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
        // High nibble first, so byte 0x5a becomes "5a"; the digits are lower case, which matters
        // to a case-sensitive comparison.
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

std::string SharedFieldText(int id, const ReportFields& r)
{
    using namespace ReportText;
    switch (id) {
    // Two values share byte 33: 0x21 gives version 2 here and revision 1 below.
    case DSP_VERSION: return Decimal(r.U8(33) >> 4);
    case DSP_REVISION: return Decimal(r.U8(33) & 0x0f);
    case SUBNET_MASK: return r.Address(44);
    case DEFAULT_GATEWAY_IP: return r.Address(48);
    case UNICAST_STATUS_IP: return r.Address(52);
    case UNICAST_STATUS_PORT: return Decimal(r.U16(56));
    case SYMBOL_RATE: return Decimal(r.U16(60));
    // The word counts tenths of a MHz and the division drops the fraction: 12345 gives "1234".
    case LBAND_FREQUENCY: return Decimal(r.U16(62) / 10);
    case LNB_POWER: return Flag(r.Bit(64, 0));
    case POLARITY: return Flag(r.Bit(64, 1));
    case BAND: return Flag(r.Bit(64, 2));
    case HI_VOLTAGE_SWITCH: return Flag(r.Bit(64, 3));
    case LONG_LINE_COMPENSATION_SWITCH: return Flag(r.Bit(64, 4));
    case POLARITY_SWITCHING_VOLTAGE: return Flag(r.Bit(64, 5));
    case BAND_SWITCHING_TONE_FREQUENCY: return Flag(r.Bit(64, 6));
    default: return {};
    }
}

std::string LoFieldText(int id, const ReportFields& r, size_t offset)
{
    // The sign and the size of the word are separate parameters: 0xD954 is -9900, so the frequency
    // is "9900" and the carrier-over-LO flag "0". Widening to int lets even -32768 be negated.
    const int lo = r.S16(offset);
    if (id == LO_FREQUENCY) return ReportText::Decimal(lo < 0 ? -lo : lo);
    if (id == CARRIER_OVER_LO) return ReportText::Flag(lo >= 0);
    return {};
}

std::string CarrierFrequencyKHz(int lbandTenths, int offsetKHz)
{
    using ReportText::Decimal;
    // Only the plus sign is added here, since Decimal writes the minus of a negative offset
    // itself.
    return Decimal(lbandTenths / 10) + " MHz (" + (offsetKHz > 0 ? "+" : "") + Decimal(offsetKHz) + " kHz)";
}

std::string CaRowText(const ReportFields& r, size_t offset, int row)
{
    if (row < 0 || row >= 16) return "0";
    // Each row is a two-byte word, so row 3 is read at offset + 6.
    return ReportText::Decimal(r.U16(offset + 2 * static_cast<size_t>(row)));
}

namespace ReportText {

std::string Decimal(int64_t value) { return ToChars(value); }
std::string Decimal(uint64_t value) { return ToChars(value); }

std::string Fixed(double value, int decimals)
{
    // Handled before to_chars so that a NaN reads "nan" whatever its sign bit.
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    return ToChars(value, std::chars_format::fixed, decimals);
}

std::string Scientific(double value, int decimals)
{
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    return ToChars(value, std::chars_format::scientific, decimals);
}

}  // namespace ReportText
