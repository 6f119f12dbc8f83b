#include "Runtime/Core/Time/DateTime.h"

#include <cstdio>
#include <ctime>

namespace
{
const int kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// The low 32 bits of 62167219200, the second count of 1970-01-01T00:00:00 from year 0.
const uint32_t kEpochSecondsLow = 2037677056u;

inline uint16_t Swap16(uint16_t v)
{
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

inline uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Months outside 1-12 would index past the tables: carry them into the year.
    if (month < 1 || month > 12)
    {
        const long long zeroBased = static_cast<long long>(month) - 1;
        long long carry = zeroBased / 12;
        long long m = zeroBased % 12;
        if (m < 0)
        {
            m += 12;
            --carry;
        }
        year = static_cast<int>(static_cast<uint32_t>(year) + static_cast<uint32_t>(carry));
        month = static_cast<int>(m) + 1;
    }

    const long long before = static_cast<long long>(year) - 1;
    const uint32_t leapDays = static_cast<uint32_t>(before / 4 - before / 100 + before / 400);
    const uint32_t days = 365u * static_cast<uint32_t>(year) + static_cast<uint32_t>(day) + leapDays +
                          static_cast<uint32_t>(kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1]);

    // 32-bit arithmetic throughout, as the stored time stamps were made.
    const uint32_t seconds = days * 86400u + static_cast<uint32_t>(hour) * 3600u +
                             static_cast<uint32_t>(minute) * 60u + static_cast<uint32_t>(second) - kEpochSecondsLow;
    const int32_t signedSeconds = static_cast<int32_t>(seconds);

    lowSeconds = seconds;
    highSeconds = signedSeconds < 0 ? 0xFFFF : 0;
    fraction = 0;
}

DateTime DateTime::FromSecondsSinceEpoch(uint64_t seconds)
{
    DateTime result;
    result.lowSeconds = static_cast<uint32_t>(seconds);
    result.highSeconds = static_cast<uint16_t>(seconds >> 32);
    return result;
}

DateTime DateTime::FromMicrosecondsSinceEpoch(uint64_t microseconds)
{
    DateTime result = FromSecondsSinceEpoch(microseconds / 1000000ull);
    result.fraction = static_cast<uint16_t>((microseconds % 1000000ull) * 10ull);
    return result;
}

DateTime DateTime::FromISO8601DateTimeString(const char* text)
{
    unsigned year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (text != nullptr)
        std::sscanf(text, "%4u-%2u-%2uT%2u:%2u:%2u", &year, &month, &day, &hour, &minute, &second);
    if (month == 0)
        month = 1;
    if (day == 0)
        day = 1;
    return DateTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                    static_cast<int>(minute), static_cast<int>(second));
}

bool DateTime::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::GetDaysInYear(int year)
{
    return IsLeapYear(year) ? 366 : 365;
}

int DateTime::GetDaysInMonth(int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return -1;
    return kDays[month - 1];
}

bool DateTime::operator<(const DateTime& other) const
{
    if (highSeconds != other.highSeconds)
        return highSeconds < other.highSeconds;
    if (lowSeconds != other.lowSeconds)
        return lowSeconds < other.lowSeconds;
    return fraction < other.fraction;
}

bool DateTime::operator==(const DateTime& other) const
{
    return highSeconds == other.highSeconds && lowSeconds == other.lowSeconds && fraction == other.fraction;
}

void ByteSwapDateTime(DateTime& dateTime)
{
    dateTime.highSeconds = Swap16(dateTime.highSeconds);
    dateTime.fraction = Swap16(dateTime.fraction);
    dateTime.lowSeconds = Swap32(dateTime.lowSeconds);
}

DateTime GetCurrentTimeAsDateTime()
{
    return DateTime::FromSecondsSinceEpoch(static_cast<uint64_t>(std::time(nullptr)));
}

void UnixTimeToOrvelTime(long unixSeconds, DateTime& out)
{
    out = DateTime::FromSecondsSinceEpoch(static_cast<uint64_t>(unixSeconds));
}
