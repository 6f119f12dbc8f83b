// The player loop's clock: the monotonic clock until the time-stamp counter is
// calibrated against it, the counter's conversion afterwards, and the monotonic
// clock for good when the counter cannot be used.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <vector>

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimestampClock.h"

namespace
{
// A fake machine: the monotonic clock in nanoseconds, and a counter that runs
// ticksPerNanosecond times as fast from an offset of its own.
uint64_t g_Nanoseconds = 0;
double g_TicksPerNanosecond = 2.5;
uint64_t g_TickOffset = 1000000;
int g_CounterReads = 0;

// A thread interrupted right after it read the monotonic clock: the next
// read of either clock comes that much later.
uint64_t g_InterruptionAfterRead = 0;
int g_InterruptedRead = -1;  // which read of the monotonic clock, from 0
int g_NanosecondReads = 0;

uint64_t FakeNanoseconds()
{
    const uint64_t now = g_Nanoseconds;
    if (g_NanosecondReads++ == g_InterruptedRead)
        g_Nanoseconds += g_InterruptionAfterRead;
    return now;
}

uint64_t FakeCounter()
{
    ++g_CounterReads;
    return g_TickOffset + static_cast<uint64_t>(static_cast<double>(g_Nanoseconds) * g_TicksPerNanosecond);
}

const uint64_t kWindow = 100000000ull;

class TimestampClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Nanoseconds = 5000000000ull;
        g_TicksPerNanosecond = 2.5;
        g_TickOffset = 1000000;
        g_CounterReads = 0;
        g_InterruptionAfterRead = 0;
        g_InterruptedRead = -1;
        g_NanosecondReads = 0;
    }
};

TEST_F(TimestampClockTest, TheCalibratedCounterKeepsTheMonotonicClocksNanoseconds)
{
    const double rates[] = {0.5, 1.0, 2.5, 3.7, 12.0};
    for (double rate : rates)
    {
        SetUp();
        g_TicksPerNanosecond = rate;
        TimestampClock clock(FakeNanoseconds, FakeCounter, true, kWindow);
        EXPECT_EQ(g_Nanoseconds, clock.Now()) << rate;
        g_Nanoseconds += kWindow - 1;
        EXPECT_EQ(g_Nanoseconds, clock.Now()) << rate << ": within the window";
        EXPECT_FALSE(clock.UsesCounter()) << rate;
        g_Nanoseconds += 1;
        EXPECT_EQ(g_Nanoseconds, clock.Now()) << rate << ": the window's end";
        EXPECT_TRUE(clock.UsesCounter()) << rate;
        // From now on the counter answers, in the monotonic clock's nanoseconds.
        const uint64_t steps[] = {0, 1, 17, 1000, 1000000, 3600000000000ull};
        // (The calibration's relative error: a tick in the window, here; the clock
        // reads' jitter in the player, a few in ten million.)
        uint64_t last = 0, sinceSwitch = 0;
        for (uint64_t step : steps)
        {
            g_Nanoseconds += step;
            sinceSwitch += step;
            const uint64_t now = clock.Now();
            EXPECT_NEAR(static_cast<double>(g_Nanoseconds), static_cast<double>(now), 2.0 + static_cast<double>(sinceSwitch) * 1e-7)
                << rate << " after " << step;
            EXPECT_GE(now, last) << rate;
            last = now;
        }
    }
}

TEST_F(TimestampClockTest, TheMonotonicClockAnswersWhenTheCounterCannotServe)
{
    const struct
    {
        const char* name;
        bool usable;
        double ticksPerNanosecond;  // during the window
    } cases[] = {
        {"not usable", false, 2.5},
        {"standing still", true, 0.0},
        {"implausibly slow", true, 0.001},
        {"implausibly fast", true, 1000.0},
    };
    for (const auto& c : cases)
    {
        SetUp();
        g_TicksPerNanosecond = c.ticksPerNanosecond;
        g_TickOffset = c.ticksPerNanosecond == 0.0 ? 42 : g_TickOffset;
        TimestampClock clock(FakeNanoseconds, FakeCounter, c.usable, kWindow);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(g_Nanoseconds, clock.Now()) << c.name << " " << i;
            g_Nanoseconds += kWindow;
        }
        EXPECT_FALSE(clock.UsesCounter()) << c.name;
        if (!c.usable)
        {
            EXPECT_EQ(0, g_CounterReads) << c.name;
        }
    }
}

TEST_F(TimestampClockTest, AReadingInterruptedBetweenItsClocksIsTakenAgain)
{
    // A pause of 4 ms between the monotonic clock's read and the counter's,
    // in the window's first reading or its last: used, it would make every
    // later answer several per cent off.
    for (int interrupted : {0, 1, 2, 3})
    {
        SetUp();
        g_InterruptedRead = interrupted;
        g_InterruptionAfterRead = 4000000;
        TimestampClock clock(FakeNanoseconds, FakeCounter, true, kWindow);
        bool switched = false;
        for (int i = 0; i < 10 && !switched; ++i)
        {
            clock.Now();
            switched = clock.UsesCounter();
            g_Nanoseconds += kWindow;
        }
        ASSERT_TRUE(switched) << interrupted;
        const uint64_t from = clock.Now();
        const uint64_t fromNanoseconds = g_Nanoseconds;
        g_Nanoseconds += 3600000000000ull;
        const double measured = static_cast<double>(clock.Now() - from);
        const double elapsed = static_cast<double>(g_Nanoseconds - fromNanoseconds);
        EXPECT_NEAR(elapsed, measured, elapsed * 1e-6) << "read " << interrupted << " interrupted";
    }
}

TEST_F(TimestampClockTest, ACounterReadBeforeTheSwitchGivesTheSwitchTime)
{
    TimestampClock clock(FakeNanoseconds, FakeCounter, true, kWindow);
    clock.Now();
    g_Nanoseconds += kWindow;
    const uint64_t atSwitch = clock.Now();
    ASSERT_TRUE(clock.UsesCounter());
    // A processor whose counter lags a little: the answer does not go back,
    // neither below the switch nor below an answer given since.
    g_TickOffset -= 10;
    EXPECT_EQ(atSwitch, clock.Now());
    g_TickOffset += 10;
    g_Nanoseconds += 100;
    const uint64_t later = clock.Now();
    EXPECT_NEAR(static_cast<double>(atSwitch + 100), static_cast<double>(later), 1.0);
    g_TickOffset -= 50;
    EXPECT_EQ(later, clock.Now());
    g_TickOffset += 50;
    g_Nanoseconds += 1000;
    EXPECT_NEAR(static_cast<double>(atSwitch + 1100), static_cast<double>(clock.Now()), 1.0);
}

TEST(PlayerTimestamp, CountsNanosecondsOfTheMonotonicClock)
{
    // The process clock, whichever source answers: its differences are nanoseconds.
    timespec before, after;
    clock_gettime(CLOCK_MONOTONIC, &before);
    const uint64_t start = GetTimestamp();
    timespec pause = {0, 20000000};
    nanosleep(&pause, nullptr);
    const uint64_t end = GetTimestamp();
    clock_gettime(CLOCK_MONOTONIC, &after);
    const double outside = (after.tv_sec - before.tv_sec) * 1e9 + (after.tv_nsec - before.tv_nsec);
    EXPECT_GE(end - start, 20000000u);
    EXPECT_LE(static_cast<double>(end - start), outside * 1.01 + 1000.0);
}

TEST(PlayerTimestamp, AfterTheCalibrationWindowTheAnswersStillCountMonotonicNanosecondsAndNeverGoBack)
{
    // Past the process clock's window the counter answers where it can: the
    // answers go on in order and their differences stay the monotonic
    // clock's.
    GetTimestamp();
    timespec window = {0, 120000000};
    nanosleep(&window, nullptr);
    GetTimestamp();
    timespec before, after;
    clock_gettime(CLOCK_MONOTONIC, &before);
    const uint64_t start = GetTimestamp();
    uint64_t last = start;
    for (int i = 0; i < 100000; ++i)
    {
        const uint64_t now = GetTimestamp();
        ASSERT_GE(now, last);
        last = now;
    }
    timespec pause = {0, 20000000};
    nanosleep(&pause, nullptr);
    const uint64_t end = GetTimestamp();
    clock_gettime(CLOCK_MONOTONIC, &after);
    const double outside = (after.tv_sec - before.tv_sec) * 1e9 + (after.tv_nsec - before.tv_nsec);
    EXPECT_GE(static_cast<double>(end - start), 20000000.0);
    EXPECT_LE(static_cast<double>(end - start), outside * 1.01 + 1000.0);
}
}
