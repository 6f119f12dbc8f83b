#include <gtest/gtest.h>

#include "Runtime/Core/Strings/Format.h"

#include <string>

namespace
{
int LengthOf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = VFormatLength(format, args);
    va_end(args);
    return length;
}

int FormatInto(char* buffer, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = VFormatBuffer(buffer, size, format, args);
    va_end(args);
    return length;
}
}

TEST(Format, CutsLongExpansionsToTheBufferSizeMinusOne)
{
    std::string long20000(20000, 'x');
    std::string result = Format("%s", long20000.c_str());
    EXPECT_EQ(10239u, result.size());
    EXPECT_EQ(std::string(10239, 'x'), result);

    EXPECT_EQ("7 abc 2.50", Format("%d %s %.2f", 7, "abc", 2.5));
}

TEST(Format, BufferAndLengthReportTheFullLength)
{
    char small[4];
    EXPECT_EQ(6, FormatInto(small, sizeof(small), "%s", "abcdef"));
    EXPECT_STREQ("abc", small);
    EXPECT_EQ(6, LengthOf("%s", "abcdef"));
    EXPECT_EQ(0, LengthOf("%s", ""));
}

TEST(FormatBytes, PicksTheUnitByThreshold)
{
    struct Case
    {
        long long size;
        const char* expected;
    };
    const Case cases[] = {
        { -1, "Unknown" }, { 0, "0 B" }, { 511, "511 B" }, { 512, "0.5 KB" }, { 524287, "512.0 KB" },
        { 524288, "0.5 MB" }, { 0x1FFFFFFF, "512.0 MB" }, { 0x20000000, "0.50 GB" }, { 3LL << 30, "3.00 GB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FormatBytes(c.size)) << c.size;
}

TEST(FormatOrdered, InsertsNumberedArgumentsAndUnescapesBraces)
{
    struct Case
    {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        { "{1} {0} {{x}}", "b a {x}" },
        { "{2}", "" },          // index equal to the number of arguments
        { "{1x}!", "b!" },      // one digit is read, the rest up to "}" skipped
        { "{x}!", "!" },        // no digit: nothing inserted
        { "a}b", "a}b" },       // a single closing brace is copied
        { "a{0", "aa" },        // inserted, then no closing brace: the rest is dropped
        { "a{", "a" },
        { "{0}{0}{0}", "aaa" }, // the same argument several times
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FormatOrdered(c.format, "a", "b", (const char*)nullptr)) << c.format;
}

TEST(FormatOrdered, WithoutArgumentsReturnsTheFormatUnchangedAndReadsOneDigitOfAtMostTen)
{
    EXPECT_EQ("{0} {{", FormatOrdered("{0} {{", (const char*)nullptr));
    EXPECT_EQ("9|1", FormatOrdered("{9}|{10}", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", (const char*)nullptr));
}

TEST(FormatOrdered, RepeatedLongArgumentIsNotCut)
{
    std::string big(3000, 'q');
    std::string result = FormatOrdered("{0}{0}{0}{0}", big.c_str(), (const char*)nullptr);
    EXPECT_EQ(big + big + big + big, result);
}
