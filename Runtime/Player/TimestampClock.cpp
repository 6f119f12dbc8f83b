#include "Runtime/Player/TimestampClock.h"

#include <cpuid.h>
#include <time.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstring>

namespace
{
uint64_t ReadMonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// TimestampClock::NowWithTheProcessorCounter reads the counter the same way.
uint64_t ReadTimeStampCounter()
{
    // Without a fence: a fence would wait for the loads before it (most of a
    // clock read's cost in the loop), and the loop times sections of
    // microseconds, not single instructions. Now keeps the answers in order.
    return __rdtsc();
}

bool TimeStampCounterUsable()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx) || (edx & (1u << 8)) == 0)
        return false;  // not invariant
    FILE* file = std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r");
    if (file == nullptr)
        return false;
    char source[32] = {};
    const bool read = std::fgets(source, sizeof(source), file) != nullptr;
    std::fclose(file);
    return read && std::strncmp(source, "tsc", 3) == 0 && (source[3] == '\n' || source[3] == '\0');
}

// The calibration's length: long enough that the two readings' uncertainty
// (the time between the counter's and the clock's read, a few dozen
// nanoseconds) is a few parts in a million of it, short enough that the
// counter answers from the player's first frame on (the player starts the
// window at the start of its process, and a one-object scene launches in
// about 40 ms).
const uint64_t kCalibrationWindow = 10000000ull;  // 10 ms

// A reading of both clocks is trusted when the counter advanced, across the
// read of the monotonic clock, by at most this share of the window's ticks:
// a reading interrupted there (a preemption of milliseconds) would skew the
// conversion for the process's whole life, and is taken again instead.
const uint64_t kReadingShareOfWindow = 50000;  // 20 parts in a million
}

TimestampClock::TimestampClock(Reader nanoseconds, Reader counter, bool counterUsable, uint64_t windowNanoseconds)
    : m_Nanoseconds(nanoseconds), m_Counter(counter), m_CounterUsable(counterUsable), m_Window(windowNanoseconds)
{
}

TimestampClock& TimestampClock::Process()
{
    static TimestampClock clock(ReadMonotonicNanoseconds, ReadTimeStampCounter, TimeStampCounterUsable(), kCalibrationWindow);
    return clock;
}

TimestampClock::Reading TimestampClock::ReadBoth()
{
    Reading reading;
    const uint64_t before = m_Counter();
    reading.nanoseconds = m_Nanoseconds();
    const uint64_t after = m_Counter();
    reading.spread = after >= before ? after - before : 0;
    reading.ticks = before + reading.spread / 2;
    return reading;
}

uint64_t TimestampClock::NowFromMonotonic()
{
    const int state = m_State.load(std::memory_order_acquire);
    if (state == kCounter)
        return FromCounter(m_Counter());
    const uint64_t nanoseconds = m_Nanoseconds();
    if (state == kFirst)
    {
        int expected = kFirst;
        if (m_State.compare_exchange_strong(expected, kCalibrating, std::memory_order_acquire))
        {
            if (!m_CounterUsable)
            {
                m_State.store(kMonotonic, std::memory_order_release);
                return nanoseconds;
            }
            const Reading start = ReadBoth();
            m_StartNanoseconds.store(start.nanoseconds, std::memory_order_relaxed);
            m_StartTicks = start.ticks;
            m_StartSpread = start.spread;
            m_State.store(kTiming, std::memory_order_release);
            return start.nanoseconds;
        }
        return nanoseconds;
    }
    if (state != kTiming || nanoseconds - m_StartNanoseconds.load(std::memory_order_relaxed) < m_Window)
        return nanoseconds;
    int expected = kTiming;
    if (!m_State.compare_exchange_strong(expected, kCalibrating, std::memory_order_acquire))
        return nanoseconds;
    const Reading end = ReadBoth();
    const uint64_t elapsed = end.nanoseconds - m_StartNanoseconds.load(std::memory_order_relaxed);
    if (end.ticks <= m_StartTicks)
    {
        m_State.store(kMonotonic, std::memory_order_release);
        return end.nanoseconds;
    }
    const uint64_t ticks = end.ticks - m_StartTicks;
    if ((m_StartSpread + end.spread) > ticks / kReadingShareOfWindow)
    {
        // One of the two readings was interrupted. A start read so is
        // replaced by this one, which begins a new window; an end read so
        // is taken again at the next answer.
        if (m_StartSpread > ticks / (2 * kReadingShareOfWindow))
        {
            m_StartNanoseconds.store(end.nanoseconds, std::memory_order_relaxed);
            m_StartTicks = end.ticks;
            m_StartSpread = end.spread;
        }
        m_State.store(kTiming, std::memory_order_release);
        return end.nanoseconds;
    }
    const uint64_t perTick = static_cast<uint64_t>((static_cast<unsigned __int128>(elapsed) << 32) / ticks);
    // A counter between 10 MHz and 100 GHz, or none at all.
    if (perTick < (1ull << 32) / 100 || perTick > (100ull << 32))
    {
        m_State.store(kMonotonic, std::memory_order_release);
        return end.nanoseconds;
    }
    m_NanosecondsPerTick32 = perTick;
    m_BaseNanoseconds = end.nanoseconds;
    m_BaseTicks = end.ticks;
    m_State.store(kCounter, std::memory_order_release);
    return end.nanoseconds;
}
