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

const uint64_t kCalibrationWindow = 100000000ull;  // 0.1 s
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
            m_StartNanoseconds = nanoseconds;
            m_StartTicks = m_Counter();
            m_State.store(kTiming, std::memory_order_release);
        }
        return nanoseconds;
    }
    if (state != kTiming || nanoseconds - m_StartNanoseconds < m_Window)
        return nanoseconds;
    int expected = kTiming;
    if (!m_State.compare_exchange_strong(expected, kCalibrating, std::memory_order_acquire))
        return nanoseconds;
    const uint64_t ticks = m_Counter();
    const uint64_t elapsed = nanoseconds - m_StartNanoseconds;
    if (ticks <= m_StartTicks)
    {
        m_State.store(kMonotonic, std::memory_order_release);
        return nanoseconds;
    }
    const uint64_t perTick = static_cast<uint64_t>((static_cast<unsigned __int128>(elapsed) << 32) / (ticks - m_StartTicks));
    // A counter between 10 MHz and 100 GHz, or none at all.
    if (perTick < (1ull << 32) / 100 || perTick > (100ull << 32))
    {
        m_State.store(kMonotonic, std::memory_order_release);
        return nanoseconds;
    }
    m_NanosecondsPerTick32 = perTick;
    m_BaseNanoseconds = nanoseconds;
    m_BaseTicks = ticks;
    m_State.store(kCounter, std::memory_order_release);
    return nanoseconds;
}
