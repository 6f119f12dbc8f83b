#pragma once

// Stress tests size themselves to the machine they run on, so that a 2-core
// machine finishes in bounded time: thread counts follow the processors this
// process may use (never fewer than 2, so races stay covered), and item counts
// shrink in proportion when threads would outnumber processors. Under
// ThreadSanitizer every memory access is checked: the longest runs are scaled
// down there too, keeping their shape.

#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <string>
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

/// Rounds for a test that repeats a short case to meet rare interleavings:
/// count, or $ORVEL_STRESS_ROUNDS when it is set (for long runs by hand).
inline unsigned Rounds(unsigned count)
{
    if (const char* rounds = std::getenv("ORVEL_STRESS_ROUNDS"))
    {
        const long value = std::strtol(rounds, nullptr, 10);
        if (value > 0)
            return (unsigned)value;
    }
    return count;
}

/// Narrows the processors this thread (and the threads it starts meanwhile)
/// may use to most of those it may use now; restores them after. Which ones
/// follows the process id: stress processes run side by side (CTest starts
/// one per test) spread over the machine instead of all crowding onto its
/// first processors, where each would slow the others' threads down.
class ScopedProcessors
{
public:
    explicit ScopedProcessors(unsigned most)
    {
        CPU_ZERO(&m_Saved);
        sched_getaffinity(0, sizeof(m_Saved), &m_Saved);
        int allowed[CPU_SETSIZE];
        unsigned count = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_Saved))
                allowed[count++] = cpu;
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        const unsigned first = count != 0 ? (unsigned)getpid() % count : 0;
        for (unsigned i = 0; i < count && i < most; ++i)
        {
            const int cpu = allowed[(first + i) % count];
            CPU_SET(cpu, &narrowed);
            m_Description += (i != 0 ? "," : "") + std::to_string(cpu);
        }
        sched_setaffinity(0, sizeof(narrowed), &narrowed);
    }
    ~ScopedProcessors() { sched_setaffinity(0, sizeof(m_Saved), &m_Saved); }
    ScopedProcessors(const ScopedProcessors&) = delete;
    ScopedProcessors& operator=(const ScopedProcessors&) = delete;

    /// The processors kept, as "2,3", for a failure's message.
    const std::string& Description() const { return m_Description; }

private:
    cpu_set_t m_Saved;
    std::string m_Description;
};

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
