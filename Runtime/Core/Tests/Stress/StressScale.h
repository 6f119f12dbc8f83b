#pragma once

// Stress tests size themselves to the machine they run on, so that a 2-core
// machine finishes in bounded time: thread counts follow the processors this
// process may use (never fewer than 2, so races stay covered), and item counts
// shrink in proportion when threads would outnumber processors. Under
// ThreadSanitizer every memory access is checked: the longest runs are scaled
// down there too, keeping their shape.

#include <sched.h>

#include <algorithm>
#include <thread>

#include "Runtime/Core/Misc/Sanitizers.h"

#if ORVEL_THREAD_SANITIZER
#define ORVEL_STRESS_SCALE(normal, sanitized) (sanitized)
#else
#define ORVEL_STRESS_SCALE(normal, sanitized) (normal)
#endif

namespace stress
{
/// The processors this process may run on (its affinity mask; taskset narrows it).
inline unsigned AvailableProcessors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

/// Threads for a test that would like wanted of them: at most one per
/// processor, at least 2.
inline unsigned Threads(unsigned wanted)
{
    return std::max(2u, std::min(wanted, AvailableProcessors()));
}

/// Items for a test written for wanted busy threads: the full count when the
/// machine has a processor for each, fewer in proportion when it has not (at
/// least a tenth, so every test still does real work).
inline unsigned Items(unsigned count, unsigned wanted)
{
    const unsigned processors = std::min(AvailableProcessors(), wanted);
    const unsigned scaled = (unsigned)((unsigned long long)count * processors / wanted);
    return std::max(scaled, count / 10);
}
}
