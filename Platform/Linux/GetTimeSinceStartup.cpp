#include "Platform/Linux/GetTimeSinceStartup.h"

#include <time.h>

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
}

// Counted on the monotonic clock from the first call, so it never decreases.
double GetTimeSinceStartup()
{
    static const double start = MonotonicSeconds();
    return MonotonicSeconds() - start;
}
