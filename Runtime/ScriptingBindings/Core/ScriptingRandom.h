#pragma once

// The scripts' pseudo-random generator: xorshift over the shared 128-bit state.
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Jobs/ScriptingRand.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace ScriptingRandom
{
/// One draw: the new last word.
uint32_t Get(ScriptingRandState& state);
/// One draw as a float in [0, 1], both ends reachable.
float GetFloat(ScriptingRandState& state);
/// min * t + (1 - t) * max for a draw t.
float Range(ScriptingRandState& state, float min, float max);
/// min .. max - 1 (or max + 1 .. min when max < min); min without a draw when equal.
int RangeInt(ScriptingRandState& state, int min, int max);
Vector3f OnUnitSphere(ScriptingRandState& state);
Vector3f InsideUnitSphere(ScriptingRandState& state);
void InsideUnitCircle(ScriptingRandState& state, float& x, float& y);
Quaternionf Rotation(ScriptingRandState& state);
Quaternionf RotationUniform(ScriptingRandState& state);
}
