/*
 * Checks DateTime and TimeTicks against fixed numbers and against the system clock. A DateTime
 * holds whole seconds since 1970 as a 48-bit two's complement number, split into lowSeconds (32
 * bits) and highSeconds (16 bits), plus a fraction in units of 100 ns. The first case ties the
 * calendar constructor to literal second counts; later cases use that constructor to state what
 * the parser and the converters must return. The clock cases leave slack, because time passes
 * between two readings.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Time/DateTime.h"
#include "Runtime/Core/Time/TimeTicks.h"
#include "Tests/Support/TemporaryFolder.h"

#include <ctime>
#include <string>
#include <unistd.h>

TEST(DateTime, CalendarConstructorGivesSecondsSince1970)
{
    // A time before 1970 borrows from the high part: 1969-12-31 23:59:59 is -1, so both parts are
    // filled with one bits. 1901-12-13 20:45:52 is -2^31, which gives low 0x80000000 and high
    // 0xFFFF.
    struct Case { int y, mo, d, h, mi, s; uint32_t low; uint16_t high; };
    const Case cases[] = {
        {1970, 1, 1, 0, 0, 0, 0u, 0},
        {2000, 1, 1, 0, 0, 0, 946684800u, 0},
        {2000, 3, 1, 0, 0, 0, 951868800u, 0},    // after a leap day
        {1999, 12, 31, 23, 59, 59, 946684799u, 0},
        {1969, 12, 31, 23, 59, 59, 0xFFFFFFFFu, 0xFFFF},
        {2038, 1, 19, 3, 14, 7, 0x7FFFFFFFu, 0},  // the last second that fits
        {1901, 12, 13, 20, 45, 52, 0x80000000u, 0xFFFF},
        {2015, 6, 30, 12, 0, 0, 1435665600u, 0},
    };
    for (const Case& c : cases)
    {
        const DateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(c.low, t.lowSeconds) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(c.high, t.highSeconds) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(0, t.fraction);
    }
    EXPECT_EQ(DateTime(), DateTime(1970, 1, 1, 0, 0, 0));
}

TEST(DateTime, MonthsOutsideTheYearCarryIntoIt)
{
    EXPECT_EQ(DateTime(2016, 1, 1, 0, 0, 0), DateTime(2015, 13, 1, 0, 0, 0));
    EXPECT_EQ(DateTime(2014, 12, 1, 0, 0, 0), DateTime(2015, 0, 1, 0, 0, 0));
    // Counted from January as 0, month -13 is -14: two years back plus index 10, so November 2013.
    // The division has to round down; rounding toward zero would give one year back and index -2.
    EXPECT_EQ(DateTime(2013, 11, 1, 0, 0, 0), DateTime(2015, -13, 1, 0, 0, 0));
}

TEST(DateTime, ParsesISO8601WithDefaults)
{
    struct Case { const char* text; DateTime expected; };
    const Case cases[] = {
        {"2015-06-30T12:00:00", DateTime(2015, 6, 30, 12, 0, 0)},
        {"2015", DateTime(2015, 1, 1, 0, 0, 0)},
        {"2015-06", DateTime(2015, 6, 1, 0, 0, 0)},
        {"2015-00-00", DateTime(2015, 1, 1, 0, 0, 0)},           // a month or day of 0 becomes 1
        {"2015-06-30T12:34:56Z", DateTime(2015, 6, 30, 12, 34, 56)}, // suffixes are not read
        {"2015-06-30T12:34:56.789+02:00", DateTime(2015, 6, 30, 12, 34, 56)},
        {"2015-99-99T99:99:99", DateTime(2015, 99, 99, 99, 99, 99)}, // out of range: arithmetic, no crash
        {"", DateTime(0, 1, 1, 0, 0, 0)},
        {"garbage", DateTime(0, 1, 1, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DateTime::FromISO8601DateTimeString(c.text)) << c.text;
    // A literal count, so this check does not lean on the constructor as the table does.
    EXPECT_EQ(1435665600u, DateTime::FromISO8601DateTimeString("2015-06-30T12:00:00").lowSeconds);
    EXPECT_EQ(DateTime(0, 1, 1, 0, 0, 0), DateTime::FromISO8601DateTimeString(nullptr));
}

TEST(DateTime, CalendarHelpers)
{
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_TRUE(DateTime::IsLeapYear(2016));
    EXPECT_FALSE(DateTime::IsLeapYear(2015));
    EXPECT_EQ(366, DateTime::GetDaysInYear(2000));
    EXPECT_EQ(365, DateTime::GetDaysInYear(1900));
    EXPECT_EQ(28, DateTime::GetDaysInMonth(2));
    EXPECT_EQ(31, DateTime::GetDaysInMonth(12));
    EXPECT_EQ(30, DateTime::GetDaysInMonth(11));
    EXPECT_EQ(-1, DateTime::GetDaysInMonth(13));
    EXPECT_EQ(-1, DateTime::GetDaysInMonth(0));
}

TEST(DateTime, ConversionsFromEpochCounts)
{
    // Only 48 bits of seconds are kept: the 0x0001 above them is dropped, which leaves 0x2345 and
    // 7.
    const DateTime big = DateTime::FromSecondsSinceEpoch(0x0001234500000007ull);
    EXPECT_EQ(0x2345, big.highSeconds);
    EXPECT_EQ(7u, big.lowSeconds);
    EXPECT_EQ(0, big.fraction);

    // 5000123 µs is 5 s and 123 µs, and 123 µs is 1230 units of 100 ns.
    const DateTime micro = DateTime::FromMicrosecondsSinceEpoch(5000123ull);
    EXPECT_EQ(5u, micro.lowSeconds);
    EXPECT_EQ(1230, micro.fraction);
    // The fraction has 16 bits, so 9999990 is stored modulo 65536, as 38518.
    EXPECT_EQ(static_cast<uint16_t>(999999 * 10), DateTime::FromMicrosecondsSinceEpoch(999999).fraction);

    DateTime unix;
    UnixTimeToOrvelTime(1435665600L, unix);
    EXPECT_EQ(DateTime(2015, 6, 30, 12, 0, 0), unix);
    UnixTimeToOrvelTime(-1L, unix);
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59), unix);

    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    const DateTime now = GetCurrentTimeAsDateTime();
    EXPECT_GE(now.lowSeconds, before);
    EXPECT_LE(now.lowSeconds, before + 5);
}

TEST(DateTime, OrderingAndByteSwap)
{
    DateTime before1970(1969, 12, 31, 23, 59, 59);
    DateTime later(2030, 1, 1, 0, 0, 0);
    EXPECT_TRUE(later < before1970); // high part 0xFFFF sorts after every high part 0
    EXPECT_FALSE(before1970 < later);
    EXPECT_FALSE(later < later);

    DateTime a = DateTime::FromMicrosecondsSinceEpoch(1000001);
    DateTime b = DateTime::FromMicrosecondsSinceEpoch(1000002);
    EXPECT_TRUE(a < b); // equal seconds: the fraction decides
    EXPECT_NE(a, b);

    DateTime swapped = DateTime::FromMicrosecondsSinceEpoch(0x0000010203040506ull);
    const DateTime original = swapped;
    // The value is 1108152 s and 157446 µs. The bytes are reversed within each field: the low word
    // 0x0010E8B8 becomes 0xB8E81000 and the fraction 0x063C becomes 0x3C06. A second call
    // therefore restores the value.
    ByteSwapDateTime(swapped);
    EXPECT_NE(original, swapped);
    EXPECT_EQ(((original.lowSeconds & 0xFF) << 24) | ((original.lowSeconds >> 24) & 0xFF) |
                  ((original.lowSeconds >> 8) & 0xFF00) | ((original.lowSeconds << 8) & 0xFF0000),
              swapped.lowSeconds);
    EXPECT_EQ(static_cast<uint16_t>((original.fraction >> 8) | (original.fraction << 8)), swapped.fraction);
    ByteSwapDateTime(swapped);
    EXPECT_EQ(original, swapped);
}

TEST(TimeTicks, HundredNanosecondClocks)
{
    const uint64_t before = static_cast<uint64_t>(std::time(nullptr)) * 10000000ull;
    const uint64_t ticks = TimeTicks::GetTicks100NanosecondsMonotonic();
    // Both readings count from 1970, with 10000000 units to the second. The ticks may lie one
    // second behind time() or five seconds ahead of it.
    EXPECT_GE(ticks + 10000000ull, before);
    EXPECT_LE(ticks, before + 50000000ull);

    const uint64_t fromYear1 = TimeTicks::GetTicks100NanosecondsDateTime();
    // 621355968000000000 is the number of 100 ns units from the start of year 1 to 1970.
    EXPECT_GE(fromYear1, ticks + 621355968000000000ull);
    EXPECT_LE(fromYear1, ticks + 621355968000000000ull + 50000000ull);
}

TEST(TimeTicks, BootTimeComesFromKernelStatisticsOrFallsBack)
{
    std::string path;
    const int fd = testsupport::MakeTemporaryFile("orvel_stat", path);
    ASSERT_GE(fd, 0);
    const std::string stat = "cpu  1 2 3 4\nctxt 99\nbtime 1700000000\nprocesses 5\n";
    ASSERT_EQ(static_cast<ssize_t>(stat.size()), write(fd, stat.data(), stat.size()));
    close(fd);
    // 1700000000 s times 10000000 gives the expected ticks; the second argument, 123, plays no
    // part when a btime line is found.
    EXPECT_EQ(17000000000000000ull, TimeTicks::ReadBootTimeTicks(path.c_str(), 123));
    unlink(path.c_str());

    // Without the file: one second before the first call.
    EXPECT_EQ(123456789ull - 10000000ull, TimeTicks::ReadBootTimeTicks("/nonexistent/stat", 123456789ull));
    // Even without a clock the later difference stays consistent.
    EXPECT_EQ(10000000ull, 0ull - TimeTicks::ReadBootTimeTicks("/nonexistent/stat", 0));
}

TEST(TimeTicks, MillisecondsSinceBootAdvance)
{
    const uint32_t first = TimeTicks::GetTicksMillisecondsMonotonic();
    EXPECT_GT(first, 0u);
    usleep(20000);
    const uint32_t second = TimeTicks::GetTicksMillisecondsMonotonic();
    // Unsigned subtraction gives the right distance even if the 32-bit counter wraps between the
    // readings. The lower bound of 15 leaves 5 ms for a coarse clock.
    EXPECT_GE(second - first, 15u);
    EXPECT_LT(second - first, 5000u);
}
