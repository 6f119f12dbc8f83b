/*
 * Checks the start-up clock against real time and against a calendar the tests move by hand. The
 * fixture puts a fake date in place before a test body runs and hands back the system calendar
 * afterwards, so the other tests measure real time. Both the fake date and the clock are state of
 * the whole process, so the order of readings inside a test matters.
 */
#include <gtest/gtest.h>

#include "Platform/Linux/GetTimeSinceStartup.h"

#include <thread>
#include <vector>

TEST(GetTimeSinceStartup, CountsSecondsAndNeverGoesBackOnAnyThread)
{
    const double first = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double later = GetTimeSinceStartup();
    // The bound lies below the 20 ms slept, leaving room for rounding.
    EXPECT_GE(later - first, 0.015);
    EXPECT_LT(later - first, 60.0);

    std::vector<std::thread> threads;
    // One counter per thread: the threads write separate elements, so no lock is needed, and the
    // counts are read only after the joins.
    std::vector<int> backwards(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&backwards, t] {
            double previous = GetTimeSinceStartup();
            for (int i = 0; i < 10000; ++i)
            {
                const double now = GetTimeSinceStartup();
                if (now < previous)
                    ++backwards[t];
                previous = now;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : backwards)
        EXPECT_EQ(0, count);
}

namespace
{
double s_FakeCalendar = 0.0;
double FakeCalendar()
{
    return s_FakeCalendar;
}

class FakeCalendarClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The date is set before the clock can read it, as the first reading becomes zero.
        s_FakeCalendar = 1.7e9;
        SetTimeSinceStartupCalendarForTesting(&FakeCalendar);
    }
    void TearDown() override { SetTimeSinceStartupCalendarForTesting(nullptr); }
};
}

TEST_F(FakeCalendarClock, StartsAtZeroAndFollowsTheDate)
{
    EXPECT_EQ(0.0, GetTimeSinceStartup());
    s_FakeCalendar += 2.5;
    EXPECT_DOUBLE_EQ(2.5, GetTimeSinceStartup());
    // A forward change of the date moves the clock forward by as much.
    s_FakeCalendar += 100.0;
    EXPECT_DOUBLE_EQ(102.5, GetTimeSinceStartup());
}

TEST_F(FakeCalendarClock, BackwardJumpsAboveOneSecondAreAbsorbed)
{
    s_FakeCalendar += 20.0;
    const double before = GetTimeSinceStartup();
    EXPECT_DOUBLE_EQ(20.0, before);

    s_FakeCalendar -= 10.0;
    EXPECT_DOUBLE_EQ(before, GetTimeSinceStartup());
    s_FakeCalendar += 1.0;
    EXPECT_DOUBLE_EQ(before + 1.0, GetTimeSinceStartup());

    // Continues from 21: three seconds back leaves 21, then 0.25 forward gives 21.25.
    s_FakeCalendar -= 3.0;
    EXPECT_DOUBLE_EQ(before + 1.0, GetTimeSinceStartup());
    s_FakeCalendar += 0.25;
    EXPECT_DOUBLE_EQ(before + 1.25, GetTimeSinceStartup());

    // Half a second back is returned as it is.
    s_FakeCalendar -= 0.5;
    EXPECT_DOUBLE_EQ(before + 0.75, GetTimeSinceStartup());
}

TEST(GetTimeSinceStartup, FirstCallOnTheSystemCalendarIsNearZero)
{
    SetTimeSinceStartupCalendarForTesting(nullptr);
    const double first = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.01);
}
