/*
 * Exercises the choice of a multisample count against device support, a VR veto and a memory
 * budget. A table of hand-worked cases pins exact answers, and a second test sweeps extreme
 * memories, requests and window sizes for the sole rule that the answer is not negative. Both
 * build their device through one small helper, so a case states just what differs from a
 * multisampling device without a veto.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Geometry/FSAALevel.h"

namespace
{
FSAADeviceInfo Device(float videoMemoryMB, bool multisamples = true, bool vrVeto = false)
{
    FSAADeviceInfo device;
    device.hasMultiSample = multisamples;
    device.vrDisablesBackBufferMSAA = vrVeto;
    device.videoMemoryMB = videoMemoryMB;
    return device;
}

struct Case
{
    const char* what;
    FSAADeviceInfo device;
    // The colour, resolve and depth values are bytes per pixel. At 640 x 480, which is 300 KB per
    // byte, 4 samples need (4 x 8 + 4) x 300 = 10800 KB.
    int width, height, color, resolve, depth, request;
    int samples;
};
}

// The needs below are in KB: (samples x (colour + depth) + resolve) x pixels / 1024;
// a 1024 MB device has a budget of 262144 KB, a 300 MB one 153600 (half its
// memory), a 24 MB one 8192 (all but 16 MB), a 32 MB one 16384.
TEST(ChooseSuitableFSAALevel, FollowsTheDeviceTheVRVetoAndTheMemoryBudget)
{
    // Comparisons with a NaN are false, so the way a budget test is phrased decides whether such a
    // memory passes; the expected answer is no multisampling.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A request is halved until its need is strictly below the budget, and a result under 2
    // becomes 0. On 24 MB, 4 samples at 640 x 480 need 10800 KB against 8192, while 2 need 20 x
    // 300 = 6000 and fit. The 65536 x 65536 window has 2^32 pixels, a count that wraps to 0 in 32
    // bits and would make any request look affordable.
    const Case cases[] = {
        {"no multisampling", Device(1024.0f, false), 640, 480, 4, 4, 4, 4, 0},
        {"the VR device vetoes it", Device(1024.0f, true, true), 640, 480, 4, 4, 4, 4, 0},
        {"an affordable 8 is kept", Device(1024.0f), 640, 480, 4, 4, 4, 8, 8},
        {"an affordable 16 is kept (no clamp to 8)", Device(1024.0f), 640, 480, 4, 4, 4, 16, 16},
        {"affordable 2 and 4", Device(1024.0f), 1280, 1024, 4, 4, 4, 2, 2},
        {"8 halves to 4 when 8 reaches the budget (278528 KB)", Device(1024.0f), 2048, 2048, 4, 4, 4, 8, 4},
        {"8 halves to 4, 2 and then 0 on a small budget", Device(32.0f), 1280, 1024, 4, 4, 4, 8, 0},
        {"4 halves to 2 on a budget of all but 16 MB", Device(24.0f), 640, 480, 4, 4, 4, 4, 2},
        {"16 halves to 8 on a budget of half the memory", Device(300.0f), 1600, 1200, 4, 4, 4, 16, 8},
        {"the same 16 fits 1024 MB", Device(1024.0f), 1600, 1200, 4, 4, 4, 16, 16},
        {"a need equal to the budget halves 2 to none", Device(1024.0f), 8192, 4096, 4, 0, 0, 2, 0},
        {"one row less fits", Device(1024.0f), 8192, 4095, 4, 0, 0, 2, 2},
        {"3 halves once to none", Device(32.0f), 1280, 1024, 4, 4, 4, 3, 0},
        {"1 is none", Device(1024.0f), 640, 480, 4, 4, 4, 1, 0},
        {"0 is none", Device(1024.0f), 640, 480, 4, 4, 4, 0, 0},
        {"a negative request is none (affordable)", Device(1024.0f), 640, 480, 4, 4, 4, -2, 0},
        {"a negative request is none (over the budget)", Device(0.0f), 640, 480, 4, 4, 4, -8, 0},
        {"no video memory: a negative budget", Device(0.0f), 64, 64, 4, 4, 4, 8, 0},
        {"no video memory, 16 requested", Device(0.0f), 1, 1, 4, 4, 4, 16, 0},
        {"a negative video memory", Device(-512.0f), 64, 64, 4, 4, 4, 8, 0},
        {"a video memory that is not a number", Device(nan), 64, 64, 4, 4, 4, 8, 0},
        {"a huge video memory keeps the 256 MB cap", Device(1.0e12f), 2048, 2048, 4, 4, 4, 8, 4},
        {"a request far above any device's maximum that fits", Device(1024.0f), 16, 16, 4, 4, 4, 256, 256},
        {"a window whose need overflows 32 bits", Device(1024.0f), 65536, 65536, 4, 4, 4, 64, 0},
        {"the largest request over the largest window", Device(1024.0f), 2147483647, 2147483647, 4, 4, 4,
         2147483647, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSuitableFSAALevel(c.device, c.width, c.height, c.color, c.resolve, c.depth, c.request),
                  c.samples)
            << c.what;
}

TEST(ChooseSuitableFSAALevel, NeverAnswersANegativeCount)
{
    const float memories[] = {0.0f, 1.0f, 16.0f, 32.0f, 1024.0f, -1.0f};
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    // Odd values such as 7 and 9 make the halving truncate.
    const int requests[] = {-2147483647 - 1, -9, -1, 0, 1, 2, 3, 7, 9, 64, 2147483647};
    for (float memory : memories)
        for (int request : requests)
            for (int side : {1, 640, 4096})
                EXPECT_GE(ChooseSuitableFSAALevel(Device(memory), side, side, 4, 4, 4, request), 0)
                    << memory << " MB, request " << request << ", " << side << " x " << side;
}
