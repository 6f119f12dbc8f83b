#include "Runtime/Core/Diagnostics/DebugAssert.h"

#include <cstdio>
#include <cstdlib>

void DebugAssertionFailed(const char* condition, const char* file, int line)
{
    // Straight to standard error: the log may be what broke.
    std::fprintf(stderr, "Debug assertion failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}
