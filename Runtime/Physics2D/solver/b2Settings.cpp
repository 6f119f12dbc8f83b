/*
 * Holds the solver's adjustable globals and its entry points for memory and logging. One macro
 * table is expanded twice, first to define the tunables and then to reset them, so both uses share
 * the same values. Allocation and release go through the same memory label and each bumps a
 * counter.
 */
#include "Runtime/Physics2D/solver/b2Settings.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Core/Allocator/MemoryMacros.h"

// The run-time tunables and their start-up values, in one table.
#define B2_TUNABLES(X)                                        \
    X(b2_polygonRadius, 0.01f)                                \
    X(b2_velocityThreshold, 1.0f)                             \
    X(b2_maxLinearCorrection, 0.2f)                           \
    X(b2_maxAngularCorrection, 8.0f / 180.0f * b2_pi)         \
    X(b2_maxTranslation, 100.0f)                              \
    X(b2_maxTranslationSquared, 10000.0f)                     \
    X(b2_maxRotation, 50.0f * b2_pi)                          \
    X(b2_maxRotationSquared, 24674.012f)                      \
    X(b2_baumgarte, 0.2f)                                     \
    X(b2_toiBaugarte, 0.75f)                                  \
    X(b2_timeToSleep, 0.5f)                                   \
    X(b2_linearSleepTolerance, 0.01f)                         \
    X(b2_angularSleepTolerance, 2.0f / 180.0f * b2_pi)

// Constant-initialised, so that they hold their values before any code runs.
#define B2_DEFINE_TUNABLE(name, value) float name = value;
B2_TUNABLES(B2_DEFINE_TUNABLE)
#undef B2_DEFINE_TUNABLE

void ResetTunables()
{
#define B2_RESET_TUNABLE(name, value) name = value;
    // The squared limits are separate entries, so changing a limit in the table means changing its
    // square as well.
    B2_TUNABLES(B2_RESET_TUNABLE)
#undef B2_RESET_TUNABLE
}

namespace
{
int64_t s_allocCount = 0;
int64_t s_freeCount = 0;
}

void* b2Alloc(int32 size)
{
    ++s_allocCount;
    return malloc_internal((size_t)size, 16, kMemPhysics2D, 0, "", 0);
}

void b2Free(void* mem)
{
    // Null releases count too: destroying a rope that was never initialised adds six here and
    // nothing to the allocation count.
    ++s_freeCount;
    free_alloc_internal(mem, kMemPhysics2D);
}

int64_t b2GetAllocCount()
{
    return s_allocCount;
}

int64_t b2GetFreeCount()
{
    return s_freeCount;
}

void b2Log(const char* string, ...)
{
    va_list args;
    va_start(args, string);
    vprintf(string, args);
    va_end(args);
}
