#pragma once

// Basic types, fixed constants and run-time tunables of the 2D solver, and its
// general memory and log entries.

#include <cassert>
#include <cstdint>

typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;

/// Checks a caller contract in debug builds; release builds trust the caller.
#define b2Assert(A) assert(A)

// Fixed constants.
constexpr float b2_floatMax = 3.402823466e+38f;
constexpr float b2_floatEpsilon = 1.192092896e-07f; // 2^-23
constexpr float b2_pi = 3.14159265359f;
constexpr int32 b2_maxManifoldPoints = 2;
constexpr int32 b2_maxPolygonVertices = 8;
constexpr float b2_aabbMargin = 0.1f;
constexpr float b2_aabbMotionFactor = 2.0f;
constexpr float b2_linearTolerance = 0.005f;
constexpr float b2_angularTolerance = 2.0f / 180.0f * b2_pi;
constexpr int32 b2_maxSubSteps = 8;
constexpr int32 b2_maxTOIContacts = 32;
constexpr int32 b2_nullNode = -1;

// Run-time tunables: plain globals read at each use, written between steps by
// the 2D physics settings. The squared companions are stored, not derived.
extern float b2_polygonRadius;
extern float b2_velocityThreshold;
extern float b2_maxLinearCorrection;
extern float b2_maxAngularCorrection;
extern float b2_maxTranslation;
extern float b2_maxTranslationSquared;
extern float b2_maxRotation;
extern float b2_maxRotationSquared;
extern float b2_baumgarte;
extern float b2_toiBaugarte;
extern float b2_timeToSleep;
extern float b2_linearSleepTolerance;
extern float b2_angularSleepTolerance;

/// Restores every run-time tunable to its start-up value (tests share the globals).
void ResetTunables();

/// Allocates size bytes under the "Physics2D" memory label, aligned to 16.
void* b2Alloc(int32 size);
/// Frees memory from b2Alloc; null is ignored.
void b2Free(void* mem);

/// Number of b2Alloc and b2Free calls since the process started (for allocation checks in tests).
int64_t b2GetAllocCount();
int64_t b2GetFreeCount();

/// Writes printf-style text to standard output (the solver's dump output).
void b2Log(const char* string, ...);
