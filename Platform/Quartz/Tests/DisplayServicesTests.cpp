/*
 * Exercises the free display functions over two backends: the default services with no X server,
 * and a FakeDisplayServices installed for a limited scope. The first test depends on the
 * environment and skips itself when a server is named.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Quartz/FakeDisplayServices.h"

TEST(DisplayServices, WithoutAnXServerOneSynthetic640By480Display)
{
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as no server, the same rule the default services apply.
    if (display != nullptr && display[0] != 0)
        GTEST_SKIP() << "an X server is named by DISPLAY";
    const CGDirectDisplayID main = CGMainDisplayID();
    uint32_t count = 0;
    // A null array of size 0 asks for the number of displays alone.
    EXPECT_EQ(CGGetActiveDisplayList(0, nullptr, &count), kCGErrorSuccess);
    EXPECT_EQ(count, 1u);
    const CGRect bounds = CGDisplayBounds(main);
    EXPECT_EQ(bounds.size.width, 640);
    EXPECT_EQ(bounds.size.height, 480);
    CGDisplayModeList modes;
    ASSERT_TRUE(CGDisplayCopyAllDisplayModes(main, &modes)) << "the synthetic display always has a list";
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(CGDisplayModeGetNumber(modes[0], "Width"), 640);
    EXPECT_EQ(CGDisplayModeGetNumber(modes[0], "BitsPerPixel"), 32);
    EXPECT_EQ(CGDisplayModeGetNumber(modes[0], "kCGDisplayModeIsSafeForHardware"), 1);
    EXPECT_EQ(modes[0].pixelEncoding, kIO32BitDirectPixels);
    CGDisplayMode current;
    EXPECT_TRUE(CGDisplayCopyDisplayMode(main, &current));
    EXPECT_EQ(CGDisplayIDToOpenGLDisplayMask(main), 1u);
    EXPECT_NE(CGDisplaySetDisplayMode(main, current), kCGErrorSuccess) << "no mode switch without a server";
}

TEST(DisplayServices, FakeIsInstalledForItsLifetime)
{
    DisplayServices* before = &GetDisplayServices();
    {
        FakeDisplayServices fake(1024, 768, 75);
        FakeDisplayServices::Display second;
        // A fake display's ID defaults to 1, which the first one already has, so the second needs
        // its own to be found.
        second.id = 9;
        fake.displays.push_back(second);
        fake.Install();
        EXPECT_EQ(&GetDisplayServices(), &fake);
        // The mask bit follows the position in the list, not the ID: ID 9 is at index 1, giving 1
        // << 1 = 2. An unlisted ID gives no bit.
        EXPECT_EQ(CGDisplayIDToOpenGLDisplayMask(9), 2u);
        EXPECT_EQ(CGDisplayIDToOpenGLDisplayMask(77), 0u);
        CGDirectDisplayID ids[1];
        uint32_t count = 0;
        CGGetActiveDisplayList(1, ids, &count);
        EXPECT_EQ(count, 1u) << "at most the array's size";
        EXPECT_EQ(CGDisplayModeGetNumber(CGMakeDisplayMode(1, 2, 3), "Missing"), 0) << "an absent number reads 0";
        SetSystemUIMode(3, 1);
        EXPECT_EQ(fake.systemUIModes.back(), std::make_pair(3, 1));
    }
    // The fake's destructor ran at the end of the inner scope and put the earlier services back.
    EXPECT_EQ(&GetDisplayServices(), before);
}
