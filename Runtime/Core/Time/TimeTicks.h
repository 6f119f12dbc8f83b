#pragma once

#include <cstdint>

/// The system clock in 64-bit counts of 100 nanoseconds and in 32-bit
/// milliseconds since the system's boot. Lock-free; any thread.
class TimeTicks
{
public:
    /// The wall clock as 100-nanosecond units since 1970; 0 when the clock cannot be read.
    static uint64_t GetTicks100NanosecondsMonotonic();
    /// The same counted from the year 1 (0001-01-01); 0 when the clock cannot be read.
    static uint64_t GetTicks100NanosecondsDateTime();
    /// Milliseconds since the system's boot, truncated to 32 bits.
    static uint32_t GetTicksMillisecondsMonotonic();

    /// 100-nanosecond units from 0001-01-01 to 1970-01-01.
    static const uint64_t kTicksFromYear1To1970 = 621355968000000000ull;

    /// The boot time in 100-nanosecond units since 1970, from the "btime" line of
    /// the kernel statistics file at statPath; when it cannot be read, one second
    /// before nowTicks.
    static uint64_t ReadBootTimeTicks(const char* statPath, uint64_t nowTicks);
};
