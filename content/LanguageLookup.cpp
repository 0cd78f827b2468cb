/*
 * Builds a map from language codes to names during static initialisation, answers lookups in it
 * and turns single-byte text into UTF-8. The two parts are separate: GetLanguageName returns the
 * stored bytes unconverted, so a name meant for a widget still has to go through
 * Windows1252ToUtf8.
 */
#include "content/LanguageLookup.h"

#include <cstdint>

const LanguageLookup LanguageTable;

LanguageLookup::LanguageLookup()
{
    // emplace does not overwrite, so the first entry wins where a code occurs twice.
    for (size_t i = 0; i < kEntryCount; ++i) map.emplace(kEntries[i].code, kEntries[i].name);
}

LanguageLookup::~LanguageLookup() = default;

std::string LanguageLookup::GetLanguageName(const std::string& code) const
{
    const auto found = map.find(code);
    return found == map.end() ? std::string() : found->second;
}

std::string Windows1252ToUtf8(const std::string& text)
{
    // The code points of the bytes 0x80 to 0x9F; the other bytes are their own code points (the
    // five unassigned bytes are shown as the replacement character).
    static constexpr char32_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string utf8;
    for (const char c : text) {
        // char may be signed; without the cast, bytes from 0x80 up would be negative and miss the
        // range test below.
        const auto byte = static_cast<uint8_t>(c);
        const char32_t point = byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t{byte};
        if (point < 0x80) {
            utf8 += static_cast<char>(point);
        } else if (point < 0x800) {
            // Two bytes cover the points up to 0x7FF: 0xE9 becomes C3 A9.
            utf8 += static_cast<char>(0xC0 | (point >> 6));
            utf8 += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            // Three bytes are enough for the rest, as no entry of kHigh exceeds 0xFFFD: byte 0x80
            // maps to 0x20AC and becomes E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (point >> 12));
            utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return utf8;
}
