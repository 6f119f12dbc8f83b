#pragma once

// For tests that what a reader allocates stays in proportion to the bytes it
// is given: in a child process (EXPECT_IN_CHILD_PROCESS), the address space is
// limited to what the process maps now plus a budget, so that a reader that
// sizes a table from a stored count past the budget ends the child through
// the engine's out-of-memory path instead of taking gigabytes.
//
//   EXPECT_IN_CHILD_PROCESS({
//       testhelpers::ChildChecks checks;
//       checks.Expect(!filestest::kAddressSpaceLimitsHold || filestest::LimitAddressSpaceGrowth(64u << 20),
//                     "limit set");
//       checks.Expect(ReadTheInput() == kRefused, "refused");
//       checks.Exit();
//   });

#include "Runtime/Core/Misc/Sanitizers.h"

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace filestest
{
/// Whether address-space limits mean anything in this build: the sanitizers
/// reserve terabytes of shadow memory up front (there the checks run unbounded).
constexpr bool kAddressSpaceLimitsHold = !ORVEL_ADDRESS_SANITIZER && !ORVEL_THREAD_SANITIZER;

/// A size the process reports in /proc/self/status ("VmSize", "VmHWM", ...), or 0 when unknown.
inline size_t ProcessStatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.compare(0, field.size(), field) == 0 && line.size() > field.size() && line[field.size()] == ':')
            return (size_t)std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

/// The bytes of address space the process maps now (VmSize), or 0 when unknown.
inline size_t MappedAddressSpace()
{
    return ProcessStatusBytes("VmSize");
}

/// For work whose allocations fail softly under a limit (a reader that gives
/// up on a table it cannot have looks the same as one that refused it): sets
/// the process's peak of resident memory to what it holds now and answers
/// that, the base for PeakResidentSince; 0 when the system does not let the
/// peak be reset.
inline size_t ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good() ? ProcessStatusBytes("VmRSS") : 0;
}

/// How far the resident peak rose above the base ResetPeakResident gave.
inline size_t PeakResidentSince(size_t base)
{
    const size_t peak = ProcessStatusBytes("VmHWM");
    return peak > base ? peak - base : 0;
}

/// Lets the calling process map at most budget bytes more than it maps now;
/// false when that cannot be known or set.
inline bool LimitAddressSpaceGrowth(size_t budget)
{
    const size_t mapped = MappedAddressSpace();
    if (mapped == 0)
        return false;
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = (rlim_t)(mapped + budget);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}
}
