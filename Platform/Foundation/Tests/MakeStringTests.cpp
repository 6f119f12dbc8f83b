/*
 * Sends a table of texts through MakeNSString and back through MakeString, expecting the same text
 * for valid input and an empty string for the rest.
 */
#include <gtest/gtest.h>

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/Foundation/MakeString.h"

TEST(MakeString, RoundTripsUTF8AndNeverGivesNull)
{
    const struct
    {
        const char* what;
        const char* text;
        std::string expected;
    } cases[] = {
        {"ASCII", "Game Data", "Game Data"},
        {"UTF-8", "Spi\xc3\xa9l \xe2\x82\xac", "Spi\xc3\xa9l \xe2\x82\xac"},
        {"empty", "", ""},
        {"null pointer", nullptr, ""},
        {"invalid UTF-8", "bad \xff\xfe bytes", ""},
        {"truncated sequence", "end \xe2\x82", ""},
    };
    for (const auto& c : cases)
    {
        // Takes the pointer overload, the only one that can be given the null case.
        CFStringRef string = MakeNSString(c.text);
        ASSERT_NE(nullptr, string) << c.what;
        EXPECT_EQ(c.expected, MakeString(string)) << c.what;
        // Each MakeNSString result belongs to the caller, so both are released inside the loop.
        CFRelease(string);
        // A std::string must not be built from a null pointer, so that row skips the second
        // overload.
        if (c.text != nullptr)
        {
            CFStringRef fromStd = MakeNSString(std::string(c.text));
            ASSERT_NE(nullptr, fromStd) << c.what;
            EXPECT_EQ(c.expected, MakeString(fromStd)) << c.what;
            CFRelease(fromStd);
        }
    }
    EXPECT_EQ("", MakeString(nullptr));
}
