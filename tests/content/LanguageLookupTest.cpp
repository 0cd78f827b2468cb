// The ISO 639 table: both forms of the three-letter codes, the two-letter codes, what it leaves
// out, exact matching and the single-byte names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "content/LanguageLookup.h"

namespace {

TEST(LanguageLookup, NamesByCode)
{
    // Names are single-byte text, so accented letters are written as hex escapes. The "pro"
    // literal is split after \xe7 because the following "a" is a hex digit and would be taken into
    // the escape.
    const std::pair<const char*, const char*> cases[] = {
        {"eng", "English"},
        {"en", "English"},
        {"fre", "French"},
        {"fra", "French"},
        {"fr", "French"},
        {"fi", "Finnish"},
        {"nb", "Bokm\xe5l, Norwegian, Norwegian Bokm\xe5l"},
        {"ca", "Catalan, Valencian"},
        {"gre", "Greek"},
        {"ell", "Greek, Modern (1453-)"},
        {"el", "Greek, Modern (1453-)"},
        {"ht", "Haitian, Haitian Creole"},
        {"pro", "Proven\xe7" "al, Old (to 1500),Occitan, Old (to 1500)"},
        {"zxx", "No linguistic content, Not applicable"},
        // Not in the table: other case, a trailing blank, and the codes it leaves out.
        {"ENG", ""},
        {"en ", ""},
        {"", ""},
        {"hat", ""},
        {"afa", ""},
        {"qaa", ""},
        {"zgh", ""},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(LanguageTable.GetLanguageName(code), name) << code;
}

TEST(LanguageLookup, HoldsEveryCodeOnce)
{
    int twoLetter = 0, threeLetter = 0;
    for (size_t i = 0; i < LanguageLookup::kEntryCount; ++i) {
        const size_t length = std::strlen(LanguageLookup::kEntries[i].code);
        // A true comparison adds 1, so "en" raises the first count and "eng" the second.
        twoLetter += length == 2;
        threeLetter += length == 3;
        // A code without a name would look the same to a caller as a code the table lacks.
        EXPECT_FALSE(std::string(LanguageLookup::kEntries[i].name).empty()) << LanguageLookup::kEntries[i].code;
    }
    EXPECT_EQ(twoLetter, 184);
    EXPECT_EQ(threeLetter, 502);
    const auto* end = LanguageLookup::kEntries + LanguageLookup::kEntryCount;
    // Byte order puts a prefix first, so "en" comes before "eng". Equal neighbours still pass as
    // sorted, which is why duplicates need the check below.
    EXPECT_TRUE(std::is_sorted(LanguageLookup::kEntries, end, [](const auto& a, const auto& b) {
        return std::strcmp(a.code, b.code) < 0;
    }));
    // Comparing neighbours is enough to find a repeated code, because sorting places equal codes
    // side by side.
    EXPECT_EQ(std::adjacent_find(LanguageLookup::kEntries, end,
                                 [](const auto& a, const auto& b) { return std::strcmp(a.code, b.code) == 0; }),
              end);
}

}  // namespace
