#include "Runtime/Core/Time/TimeTicks.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/time.h>

namespace
{
const uint64_t kTicksPerSecond = 10000000ull;

// The boot time once fixed by the first call; 0 until then.
std::atomic<uint64_t> s_BootTimeTicks(0);
std::atomic<bool> s_BootTimeFixed(false);
}

uint64_t TimeTicks::GetTicks100NanosecondsMonotonic()
{
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0)
        return 0;
    return (static_cast<uint64_t>(tv.tv_sec) * 1000000ull + static_cast<uint64_t>(tv.tv_usec)) * 10ull;
}

uint64_t TimeTicks::GetTicks100NanosecondsDateTime()
{
    const uint64_t ticks = GetTicks100NanosecondsMonotonic();
    return ticks == 0 ? 0 : ticks + kTicksFromYear1To1970;
}

uint64_t TimeTicks::ReadBootTimeTicks(const char* statPath, uint64_t nowTicks)
{
    FILE* file = std::fopen(statPath, "r");
    if (file != nullptr)
    {
        char line[256];
        unsigned long long seconds = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof(line), file) != nullptr)
            found = std::strncmp(line, "btime ", 6) == 0 && std::sscanf(line + 6, "%llu", &seconds) == 1;
        std::fclose(file);
        if (found)
            return static_cast<uint64_t>(seconds) * kTicksPerSecond;
    }
    // Unsigned arithmetic: a clock that cannot be read (0) still gives a consistent difference later.
    return nowTicks - kTicksPerSecond;
}

uint32_t TimeTicks::GetTicksMillisecondsMonotonic()
{
    const uint64_t now = GetTicks100NanosecondsMonotonic();
    if (!s_BootTimeFixed.load(std::memory_order_acquire))
    {
        // Racing first calls compute (nearly) the same value; the first store wins.
        uint64_t expected = 0;
        s_BootTimeTicks.compare_exchange_strong(expected, ReadBootTimeTicks("/proc/stat", now));
        s_BootTimeFixed.store(true, std::memory_order_release);
    }
    return static_cast<uint32_t>((now - s_BootTimeTicks.load(std::memory_order_relaxed)) / 10000ull);
}
