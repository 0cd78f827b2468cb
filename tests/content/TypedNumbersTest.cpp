// What the content editors accept as a typed number, how they show numbers, and how a stored
// address reaches an address control.
#include <gtest/gtest.h>

#include "content/TypedNumbers.h"

namespace {

using Expected = std::optional<uint32_t>;

TEST(TypedNumbers, HexadecimalOnlyAfterALeadingPrefix)
{
    // After "0x" the reading stops at the first character that is no hex digit, so "0x1x" gives 1,
    // but a prefix with no digit behind it ("0xx", "0xg") is refused. Decimal text gets no such
    // leniency: "1a" and "5 " are refused whole.
    const std::pair<const char*, Expected> cases[] = {
        {"8190", 8190},       {"0x1FFE", 8190},    {"0x1fff", 8191},     {"0xFFFF", 65535},
        {"0", 0},             {"007", 7},          {"0x1x", 1},          {"0x0", 0},
        {"0x", std::nullopt}, {"0xx", std::nullopt}, {"0X10", std::nullopt}, {"1a", std::nullopt},
        {"1e", std::nullopt}, {"-1", std::nullopt}, {" 5", std::nullopt},  {"5 ", std::nullopt},
        {"", std::nullopt},   {"10x5", std::nullopt}, {"0xg", std::nullopt},
        // Beyond 32 bits is no number, not a number cut short.
        {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"0x100000000", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseTypedNumber(text), value) << '"' << text << '"';
}

TEST(TypedNumbers, HexadecimalWhereverThePrefixStands)
{
    // The prefix only switches the base; reading still starts at the first character and stops at
    // the x. "10x5" is thus "10" in base 16, which is 16, and "00x5" is 0, not 5.
    const std::pair<const char*, Expected> cases[] = {
        {"0x10", 16},   {"10x5", 16},          {"00x5", 0},           {"100", 100},
        {"x10", std::nullopt}, {"1a", std::nullopt}, {"10x", 16},     {"0x", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseTypedNumberAnywhere(text), value) << '"' << text << '"';
}

TEST(TypedNumbers, NumberWithHex)
{
    EXPECT_EQ(NumberWithHex(8191), "8191 (0x1fff)");
    EXPECT_EQ(NumberWithHex(40000), "40000 (0x9c40)");
    EXPECT_EQ(NumberWithHex(0), "0 (0x0)");
}

TEST(TypedNumbers, StoredAddresses)
{
    EXPECT_EQ(ScanStoredAddress("225.0.0.1"), 0xE1000001u);
    EXPECT_EQ(ScanStoredAddress("0.0.0.0"), 0u);
    for (const char* text : {"", "NULL", "1.2.3", "1.2.3.4.5", "256.0.0.1", "1,2,3,4", " 1.2.3.4"})
        EXPECT_EQ(ScanStoredAddress(text), std::nullopt) << '"' << text << '"';
}

}  // namespace
