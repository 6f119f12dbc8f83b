/*
 * Computes elapsed time as s_Offset + (calendar now - s_StartDate) and remembers the result in
 * s_LastValue to notice a date set back. The first call runs Start through a once flag, which sets
 * the zero point. The shared values are separate relaxed atomics, so they are not updated as one
 * unit.
 */
#include "Platform/Linux/GetTimeSinceStartup.h"

#include <atomic>
#include <mutex>
#include <time.h>

namespace
{
double SystemCalendarSeconds()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

std::atomic<double (*)()> s_Calendar{&SystemCalendarSeconds};
std::once_flag s_StartOnce;
std::atomic<double> s_StartDate{0.0};
std::atomic<double> s_LastValue{0.0};
std::atomic<double> s_Offset{0.0};

void Start()
{
    double (*calendar)() = s_Calendar.load(std::memory_order_relaxed);
    const double start = calendar();
    s_StartDate.store(start, std::memory_order_relaxed);
    s_Offset.store(0.0, std::memory_order_relaxed);
    // The calendar is read a second time, so the remembered value begins at the tiny interval
    // between the two reads.
    s_LastValue.store(calendar() - start, std::memory_order_relaxed);
}
}

double GetTimeSinceStartup()
{
    std::call_once(s_StartOnce, Start);
    const double now = s_Calendar.load(std::memory_order_relaxed)();
    const double offset = s_Offset.load(std::memory_order_relaxed);
    double value = offset + (now - s_StartDate.load(std::memory_order_relaxed));
    const double last = s_LastValue.load(std::memory_order_relaxed);
    // With last 100 and the date set back 60 s, value is 40: the offset grows by 60 and 100 is
    // returned. A second later the sum is 41 + 60 = 101.
    if (value < last - 1.0)
    {
        // The date went back by more than a second: resume from the last value.
        s_Offset.store(offset + (last - value), std::memory_order_relaxed);
        value = last;
    }
    s_LastValue.store(value, std::memory_order_relaxed);
    return value;
}

void SetTimeSinceStartupCalendarForTesting(double (*calendarSeconds)())
{
    // An empty call uses up the once flag, so a later first GetTimeSinceStartup does not run Start
    // again over the restart made here.
    std::call_once(s_StartOnce, [] {});
    s_Calendar.store(calendarSeconds != nullptr ? calendarSeconds : &SystemCalendarSeconds);
    Start();
}
