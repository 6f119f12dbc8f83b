#pragma once

#include <cstdint>

/// An 8-byte calendar time stamp: seconds since 1970-01-01T00:00:00 UTC (a
/// 48-bit count split into a high and a low part) with a 16-bit fraction.
/// A default DateTime is 1970-01-01T00:00:00.
struct DateTime
{
    uint16_t highSeconds; // bits 32-47 of the second count; 0xFFFF before 1970
    uint16_t fraction;    // part of a second; 0 except from FromMicrosecondsSinceEpoch
    uint32_t lowSeconds;  // bits 0-31 of the second count

    DateTime() : highSeconds(0), fraction(0), lowSeconds(0) {}
    /// That moment of the proleptic Gregorian calendar, UTC, computed in 32-bit
    /// arithmetic (1901-12-13 to 2038-01-19). A month outside 1-12 carries into the year.
    DateTime(int year, int month, int day, int hour, int minute, int second);

    static DateTime FromSecondsSinceEpoch(uint64_t seconds);
    /// Seconds as FromSecondsSinceEpoch; the fraction holds the remaining microseconds times 10, cut to 16 bits.
    static DateTime FromMicrosecondsSinceEpoch(uint64_t microseconds);
    /// Parses "YYYY-MM-DDThh:mm:ss"; fields the text does not supply default to
    /// year 0, month 1, day 1 and 00:00:00, a month or day of 0 becomes 1.
    /// Time-zone suffixes and fractions are not read.
    static DateTime FromISO8601DateTimeString(const char* text);

    static bool IsLeapYear(int year);
    static int GetDaysInYear(int year);
    /// Days of the month in a common year (February 28); -1 outside 1-12.
    static int GetDaysInMonth(int month);

    /// High parts, then low parts, then fractions, all unsigned.
    bool operator<(const DateTime& other) const;
    bool operator==(const DateTime& other) const;
    bool operator!=(const DateTime& other) const { return !(*this == other); }
};

/// Reverses the bytes of each field in place, for data of the other byte order.
void ByteSwapDateTime(DateTime& dateTime);
/// The current time, in whole seconds.
DateTime GetCurrentTimeAsDateTime();
void UnixTimeToOrvelTime(long unixSeconds, DateTime& out);
