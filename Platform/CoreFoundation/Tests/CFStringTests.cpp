/*
 * Checks the reference count, the buffer size limits and the encoding validation of strings
 * created from C text.
 */
#include <gtest/gtest.h>

#include "Platform/CoreFoundation/CFString.h"

TEST(CFString, CreateReadAndReferenceCount)
{
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "abc", kCFStringEncodingUTF8);
    ASSERT_NE(nullptr, string);
    EXPECT_EQ(1, CFGetRetainCount(string));
    CFRetain(string);
    EXPECT_EQ(2, CFGetRetainCount(string));
    CFRelease(string);

    // Three bytes hold the letters but not the terminating zero, so this copy must fail, while the
    // four below are exactly enough.
    char small[3];
    EXPECT_FALSE(CFStringGetCString(string, small, sizeof(small), kCFStringEncodingUTF8));
    char buffer[4];
    EXPECT_TRUE(CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingUTF8));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(9, CFStringGetMaximumSizeForEncoding(3, kCFStringEncodingUTF8));
    CFRelease(string);
    CFRelease(nullptr);
}

TEST(CFString, RejectsInvalidText)
{
    // In order: a stray continuation byte, an overlong two-byte slash, an overlong three-byte
    // zero, the surrogate U+D800, U+110000 just past the last code point, and a sequence cut
    // short.
    const char* invalid[] = { "\x80", "\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3" };
    for (const char* text : invalid)
        EXPECT_EQ(nullptr, CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8));
    EXPECT_EQ(nullptr, CFStringCreateWithCString(kCFAllocatorDefault, nullptr, kCFStringEncodingUTF8));
    EXPECT_EQ(nullptr, CFStringCreateWithCString(kCFAllocatorDefault, "\xC3\xA9", kCFStringEncodingASCII));
}
