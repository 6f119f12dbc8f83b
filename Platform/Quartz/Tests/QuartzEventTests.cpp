#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Platform/Quartz/CGEvent.h"
#include "Platform/Quartz/Tests/XvfbServer.h"

namespace
{
bool Xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}
}

// The default event services read the X server's pointer and keyboard.
TEST(QuartzEvents, PointerDeltaAndFlagsFromTheServer)
{
    if (!XvfbServer::Shared().Running())
        GTEST_SKIP() << "Xvfb is not available";
    if (!Xdotool("mousemove 100 200"))
        GTEST_SKIP() << "xdotool is not available";
    SetEventServices(nullptr);
    CGEventRef event = CGEventCreate(nullptr);
    const CGPoint location = CGEventGetLocation(event);
    CGEventRelease(event);
    EXPECT_EQ(100.0, location.x);
    EXPECT_EQ(200.0, location.y);

    // The delta is the pointer device's raw motion: a warp of the cursor
    // (xdotool's absolute move) is no movement, relative moves add up.
    int32_t dx = -1, dy = -1;
    CGGetLastMouseDelta(&dx, &dy);
    ASSERT_TRUE(Xdotool("mousemove 130 190"));
    CGGetLastMouseDelta(&dx, &dy);
    EXPECT_EQ(0, dx);
    EXPECT_EQ(0, dy);
    ASSERT_TRUE(Xdotool("mousemove_relative -- 5 7"));
    ASSERT_TRUE(Xdotool("mousemove_relative -- 4 -2"));
    CGGetLastMouseDelta(&dx, &dy);
    EXPECT_EQ(9, dx) << "relative moves add up";
    EXPECT_EQ(5, dy);

    EXPECT_EQ(0u, CGEventSourceFlagsState(kCGEventSourceStateHIDSystemState) & 0x207F);
    ASSERT_TRUE(Xdotool("keydown Shift_R"));
    const CGEventFlags shifted = CGEventSourceFlagsState(kCGEventSourceStateHIDSystemState);
    ASSERT_TRUE(Xdotool("keyup Shift_R"));
    EXPECT_NE(0u, shifted & kCGEventFlagMaskRightShift);
    EXPECT_NE(0u, shifted & kCGEventFlagMaskShift);
    EXPECT_EQ(0u, shifted & (kCGEventFlagMaskLeftControl | kCGEventFlagMaskRightControl | kCGEventFlagMaskCommand));
    EXPECT_EQ(0u, CGEventSourceFlagsState(kCGEventSourceStateHIDSystemState) & 0x207F) << "released again";
}

// Without XInput 2 the delta is the pointer's difference between calls: a
// warp counts as movement, and the first call has nothing to compare with.
TEST(QuartzEvents, PointerDifferenceWithoutRawMotion)
{
    if (!XvfbServer::Shared().Running())
        GTEST_SKIP() << "Xvfb is not available";
    if (!Xdotool("mousemove 100 200"))
        GTEST_SKIP() << "xdotool is not available";
    std::unique_ptr<EventServices> services = CreateXEventServices(false);
    EventServices* previous = SetEventServices(services.get());
    int32_t dx = -1, dy = -1;
    CGGetLastMouseDelta(&dx, &dy);
    EXPECT_EQ(0, dx) << "no earlier position";
    EXPECT_EQ(0, dy);
    ASSERT_TRUE(Xdotool("mousemove 130 190"));
    CGGetLastMouseDelta(&dx, &dy);
    EXPECT_EQ(30, dx);
    EXPECT_EQ(-10, dy);
    ASSERT_TRUE(Xdotool("mousemove_relative -- 5 7"));
    ASSERT_TRUE(Xdotool("mousemove_relative -- 4 -2"));
    CGGetLastMouseDelta(&dx, &dy);
    EXPECT_EQ(9, dx);
    EXPECT_EQ(5, dy);
    CGGetLastMouseDelta(&dx, &dy);
    EXPECT_EQ(0, dx) << "no movement since";
    EXPECT_EQ(0, dy);
    // A cursor stopped at the screen's edge moves no further.
    ASSERT_TRUE(Xdotool("mousemove 0 0"));
    CGGetLastMouseDelta(&dx, &dy);
    ASSERT_TRUE(Xdotool("mousemove_relative -- -20 -20"));
    CGGetLastMouseDelta(&dx, &dy);
    EXPECT_EQ(0, dx);
    EXPECT_EQ(0, dy);
    SetEventServices(previous);
}
