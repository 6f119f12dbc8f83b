/*
 * Compares conversions between numbers and text, a numeric-text check and version packing with
 * literal expected results. The tests share no state and can run in any order. Larger sets of
 * inputs sit in local tables walked by one loop, which streams the input text into the failure
 * message, so a new case is usually just a new row.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Strings/StringConversions.h"

#include <cmath>
#include <limits>

TEST(StringConversions, NumbersToText)
{
    EXPECT_EQ("-42", IntToString(-42));
    EXPECT_EQ("4294967295", UnsignedIntToString(4294967295u));
    // The lowest 64-bit value has no positive counterpart, so a conversion that negates first and
    // then prints digits would overflow here.
    EXPECT_EQ("-9223372036854775808", Int64ToString(std::numeric_limits<long long>::min()));
    EXPECT_EQ("18446744073709551615", UnsignedInt64ToString(18446744073709551615ull));
    EXPECT_EQ("1.500000", DoubleToString(1.5));
}

TEST(StringConversions, FloatToStringNamesSpecialValues)
{
    // The format is bypassed for special values: printf itself would write "nan" or "inf" for
    // these.
    EXPECT_EQ("NaN", FloatToString(std::numeric_limits<float>::quiet_NaN(), "%.2f"));
    EXPECT_EQ("-Infinity", FloatToString(-std::numeric_limits<float>::infinity(), "%f"));
    EXPECT_EQ("Infinity", FloatToString(std::numeric_limits<float>::infinity(), "%f"));
    EXPECT_EQ("0.25", FloatToString(0.25f, "%.2f"));
}

TEST(StringConversions, TextToIntegers)
{
    EXPECT_EQ(-17, StringToInt("-17abc"));
    EXPECT_EQ(0, StringToInt("x"));
    // The largest unsigned 64-bit value; parsing through a signed 64-bit type could not hold it.
    EXPECT_EQ(18446744073709551615ull, StringToUInt64("18446744073709551615"));
}

// The leading decimal integer, as atol reads it, kept in 32 bits; text whose
// integer does not fit 64 bits (where atol is undefined) gives 0, as text
// without one does.
TEST(StringConversions, StringToIntReadsTheLeadingIntegerAndRefusesOutOfRangeText)
{
    struct Case
    {
        const char* text;
        int value;
    };
    const Case cases[] = {
        { "42", 42 },
        { " \t\n\v\f\r-17abc", -17 },
        { "+5", 5 },
        { "007", 7 },
        { "", 0 },
        { "- 5", 0 },
        { "0x1A", 0 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "4294967295", -1 },                   // the low 32 bits
        { "9223372036854775807", -1 },          // the largest 64-bit integer, its low 32 bits
        { "-9223372036854775807", 1 },
        { "9223372036854775808", 0 },           // beyond 64 bits
        { "-9223372036854775809", 0 },
        { "123456789012345678901234567890", 0 },
        { "00000000000000000000000000000012", 12 }, // leading zeros are no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, StringToInt(c.text)) << '"' << c.text << '"';
    EXPECT_EQ(0, StringToInt(nullptr));
}

TEST(SimpleStringToFloat, ReadsSignDigitsAndFraction)
{
    struct Case
    {
        const char* text;
        float value;
        // Characters consumed, sign and point included: "-12.5xyz" gives 5, "7." gives 2, and
        // "1e5" stops before the e with 1.
        int count;
    };
    const Case cases[] = {
        { "-12.5xyz", -12.5f, 5 },
        { "+3", 3.0f, 2 },
        { "0.125", 0.125f, 5 },
        { "7.", 7.0f, 2 },
        { "1e5", 1.0f, 1 },   // no exponents
        { "abc", 0.0f, 0 },
        { "", 0.0f, 0 },
    };
    for (const Case& c : cases)
    {
        // Starts at -1 so that a call which leaves the count unwritten fails even in the rows
        // expecting 0.
        int count = -1;
        EXPECT_FLOAT_EQ(c.value, SimpleStringToFloat(c.text, &count)) << c.text;
        EXPECT_EQ(c.count, count) << c.text;
    }
    EXPECT_FLOAT_EQ(2.5f, SimpleStringToFloat("2.5", nullptr));
}

TEST(IsStringNumber, AcceptsOneSeparatorAndALeadingSign)
{
    // A point or a comma serves as separator, and digits may be absent on one side of it but not
    // on both: ",5" and "0." pass, "." does not.
    const char* accepted[] = { "-1.5", "+3,0", "42", "0.", ",5" };
    const char* rejected[] = { "1-2", "1.2.3", "1,2.3", ".", "", "-", "1a", " 1" };
    for (const char* text : accepted)
    {
        EXPECT_TRUE(IsStringNumber(text)) << text;
        EXPECT_TRUE(IsStringNumber(std::string(text))) << text;
    }
    for (const char* text : rejected)
    {
        EXPECT_FALSE(IsStringNumber(text)) << text;
        EXPECT_FALSE(IsStringNumber(std::string(text))) << text;
    }
    // The cast selects the pointer overload, the one that can receive null.
    EXPECT_FALSE(IsStringNumber((const char*)nullptr));
}

TEST(GetNumericVersion, PacksVersionsSoThatTheyCompare)
{
    struct Case
    {
        const char* text;
        // Decimal digits are stored as hex digits: two for major, one each for minor and patch,
        // one for the release letter, three for its number. "3.5.7b12" becomes 03 5 7 6 012. The
        // letters rank D=2, a=4, b=6, f=8, p=A, an unknown one gives 0, and a missing suffix
        // counts as f with number 0.
        uint32_t value;
    };
    const Case cases[] = {
        { "2.4.1p3", 0x0241A003u },
        { "2.4.1f1", 0x02418001u },
        { "10.2", 0x10208000u },
        { "5", 0x05008000u },
        { "5.", 0x05008000u },
        { "4.6.", 0x04608000u },
        { "3.5.7b12", 0x03576012u },
        { "1.0.0a123", 0x01004123u },
        { "1.0.0D1", 0x01002001u },
        { "1.0.0x1", 0x01000001u },
        { "", 0u },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, GetNumericVersion(c.text)) << c.text;

    EXPECT_LT(GetNumericVersion("2.4.1b9"), GetNumericVersion("2.4.1f1"));
    EXPECT_LT(GetNumericVersion("2.4.1f1"), GetNumericVersion("2.4.1p1"));
    // 0x0999A009 against 0x10008000: the major version outweighs everything below it.
    EXPECT_LT(GetNumericVersion("9.9.9p9"), GetNumericVersion("10.0"));
}
