/*
 * Checks the conversions between UTF-8 text and CFStringRef in both directions, releasing each
 * string that was created, and what null, malformed and empty input give.
 */
#include <gtest/gtest.h>

#include "Platform/CoreFoundation/CFString.h"
#include "Runtime/Core/Strings/CFStringConversion.h"

TEST(CFStringConversion, RoundTripsUTF8)
{
    const std::string text = "h\xC3\xA9llo \xF0\x9F\x99\x82";
    CFStringRef string = StringToCFString(text);
    ASSERT_NE(nullptr, string);
    EXPECT_EQ(8, CFStringGetLength(string)); // the emoji takes two UTF-16 units
    EXPECT_EQ(text, CFStringToString(string));
    CFRelease(string);
}

TEST(CFStringConversion, NullAndInvalidGiveEmpty)
{
    EXPECT_EQ("", CFStringToString(nullptr));
    // Neither byte can occur in UTF-8, so no string is created.
    EXPECT_EQ(nullptr, StringToCFString("\xFF\xFE"));
    CFStringRef empty = StringToCFString("");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ("", CFStringToString(empty));
    CFRelease(empty);
}
