/*
 * Runs texts through ParamValue and EnumParamValue and compares the results with fixed
 * expectations. ExpectConversions walks one table, and two tests call it: once under the locale
 * the process already has, once under one whose decimal point is a comma, so both must give
 * identical numbers. The remaining tests cover values marked not valid, display names and the
 * library version.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "core/ParamValue.h"
#include "tests/support/Locale.h"

namespace {

// One text with its expected results. A text without a decimal point is read as an integer, so
// "1e3" stops at the e and gives 1; one with a point goes through float and is rounded, so "12.5"
// gives 13. The short holds the low 16 bits of the clamped long: 70000 - 65536 = 4464, and
// 99999999999 is first clamped to 2147483647, whose low bits read as -1.
struct ConversionCase {
    const char* text;
    int16_t asShort;
    int32_t asLong;
    float asFloat;
    bool asBool;
    uint64_t asUInt64;
};

// The text of a value through each of the five conversions.
const ConversionCase kConversions[] = {
    {"0", 0, 0, 0.0f, false, 0},
    {"70000", 4464, 70000, 70000.0f, true, 70000},
    {"65535", -1, 65535, 65535.0f, true, 65535},
    {"12.5", 13, 13, 12.5f, true, 13},
    {"-1.7", -1, -1, -1.7f, true, 0},
    {"Supported", 0, 0, 0.0f, false, 0},
    {"", 0, 0, 0.0f, false, 0},
    {"2", 2, 2, 2.0f, true, 2},
    {"0.9", 1, 1, 0.9f, false, 1},
    {"10.0.0.1", 10, 10, 10.0f, true, 10},
    {"0x10", 0, 0, 0.0f, false, 0},
    {"0x1p3", 0, 0, 0.0f, false, 0},
    {"inf", 0, 0, 0.0f, false, 0},
    {"-inf", 0, 0, 0.0f, false, 0},
    {"nan", 0, 0, 0.0f, false, 0},
    {"123456789", -13035, 123456789, 123456792.0f, true, 123456789},
    {"123456789.0", -13032, 123456792, 123456792.0f, true, 123456792},
    {"  42", 42, 42, 42.0f, true, 42},
    {"\t+7", 7, 7, 7.0f, true, 7},
    {"-5", -5, -5, -5.0f, true, static_cast<uint64_t>(-5)},
    {"- 5", 0, 0, 0.0f, false, 0},
    {"--5", 0, 0, 0.0f, false, 0},
    {"12abc", 12, 12, 12.0f, true, 12},
    {"99999999999", -1, 2147483647, 99999997952.0f, true, 99999999999},
    {"-99999999999", 0, -2147483647 - 1, -99999997952.0f, true, static_cast<uint64_t>(-99999999999LL)},
    {"99999999999999999999999", -1, 2147483647, 99999999999999999999999.0f, true,
     std::numeric_limits<uint64_t>::max()},
    {"1e3", 1, 1, 1000.0f, true, 1},
    {"1.5e3", 1500, 1500, 1500.0f, true, 1500},
    {"1.0e50", -1, 2147483647, std::numeric_limits<float>::max(), true, std::numeric_limits<uint64_t>::max()},
    {"-1.0e50", 0, -2147483647 - 1, -std::numeric_limits<float>::max(), true, 0},
    {".5", 1, 1, 0.5f, false, 1},
};

void ExpectConversions()
{
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        ParamValue value;
        value.Set(c.text);
        EXPECT_EQ(value.AsShort(), c.asShort);
        EXPECT_EQ(value.AsLong(), c.asLong);
        EXPECT_FLOAT_EQ(value.AsFloat(), c.asFloat);
        // Not the same as a nonzero AsLong: "0.9" rounds to 1 there but is false here.
        EXPECT_EQ(value.AsBool(), c.asBool);
        EXPECT_EQ(value.AsUInt64(), c.asUInt64);
    }
}

TEST(ParamValue, ConversionsOfTexts) { ExpectConversions(); }

TEST(ParamValue, ConversionsIgnoreACommaDecimalLocale)
{
    // The name is copied because a later setlocale call may overwrite the buffer that the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // tools/install-deps.sh installs the locale sources: a machine without them is set up wrong,
    // and skipping here could only hide a conversion that follows the locale.
    ASSERT_TRUE(testsupport::UseCommaDecimalLocale()) << "no comma-decimal locale can be made (package locales)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ExpectConversions();
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(ParamValue, NotValidConvertsToZeroButKeepsItsText)
{
    ParamValue value;
    EXPECT_FALSE(value.IsValid());
    EXPECT_EQ(value.Text(), "");
    value.Set("5");
    // Validity is separate from the text: the conversions below drop to zero while "5" can still
    // be read.
    value.SetValid(false);
    EXPECT_EQ(value.Text(), "5");
    EXPECT_EQ(value.ToString(), "5");
    EXPECT_EQ(value.AsShort(), 0);
    EXPECT_EQ(value.AsLong(), 0);
    EXPECT_EQ(value.AsFloat(), 0.0f);
    EXPECT_FALSE(value.AsBool());
    EXPECT_EQ(value.AsUInt64(), 0u);
}

TEST(ParamValue, EnumValueShowsItsDisplayName)
{
    EnumParamValue lock(SIGNAL_LOCK);
    EXPECT_EQ(lock.ToString(), "No Lock");  // never set: the name of 0
    lock.Set("1");
    EXPECT_EQ(lock.ToString(), "Locked");
    lock.Set("-1");  // shown as the unsigned 65535: any other value
    EXPECT_EQ(lock.ToString(), "Locked");

    EnumParamValue unset;  // id 0: the parameter-name table
    unset.Set("13");
    EXPECT_EQ(unset.ToString(), "RECEIVER_MAC");

    EnumParamValue kindAndText(CIPHER_SABER_VERSION, "1");
    EXPECT_TRUE(kindAndText.IsValid());
    EXPECT_EQ(kindAndText.ToString(), "2");

    // An id outside the known parameters has no names to look up, so even a value that was set
    // shows as empty text.
    EnumParamValue outside(static_cast<ReceiverParam>(300));
    outside.Set("1");
    EXPECT_EQ(outside.ToString(), "");
}

TEST(ParamValue, LibraryVersion)
{
    int major, minor, day, month, year;
    GetLibraryVersion(major, minor, day, month, year);
    EXPECT_EQ((std::array<int, 5>{major, minor, day, month, year}), (std::array<int, 5>{3, 54, 25, 8, 2015}));
}

}  // namespace
