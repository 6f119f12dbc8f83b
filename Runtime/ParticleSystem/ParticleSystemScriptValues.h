#pragma once

// The values scripts exchange with particle systems, in the layouts the
// managed side shares byte for byte, and their conversions to and from the
// engine's min/max curves, gradients and bursts. The managed curve and
// gradient objects are resolved to their native objects by the caller; a
// conversion that needs one receives it (never null there).

#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

struct MonoMinMaxCurve
{
    int32_t mode;
    float curveMultiplier;
    MonoObject* curveMin;
    MonoObject* curveMax;
    float constantMin;
    float constantMax;
};
static_assert(sizeof(MonoMinMaxCurve) == 32, "the managed MinMaxCurve layout");
static_assert(offsetof(MonoMinMaxCurve, curveMin) == 8 && offsetof(MonoMinMaxCurve, constantMin) == 24,
              "the managed MinMaxCurve layout");

struct MonoMinMaxGradient
{
    int32_t mode;
    MonoObject* gradientMin;
    MonoObject* gradientMax;
    ColorRGBAf colorMin;
    ColorRGBAf colorMax;
};
static_assert(sizeof(MonoMinMaxGradient) == 56, "the managed MinMaxGradient layout");
static_assert(offsetof(MonoMinMaxGradient, gradientMin) == 8 && offsetof(MonoMinMaxGradient, colorMin) == 24 &&
                  offsetof(MonoMinMaxGradient, colorMax) == 40,
              "the managed MinMaxGradient layout");

struct MonoBurst
{
    float time;
    uint16_t minCount;
    uint16_t maxCount;
};
static_assert(sizeof(MonoBurst) == 8, "the managed Burst layout");

/// Which native curves a script curve of this mode needs: mode 2 both, mode 1 the maximum.
inline bool ScriptCurveNeedsMin(int mode) { return mode == kMMCTwoCurves; }
inline bool ScriptCurveNeedsMax(int mode) { return mode == kMMCTwoCurves || mode == kMMCCurve; }
/// Which native gradients a script gradient of this mode needs: mode 1 the maximum, 3 (and unknown) both.
inline bool ScriptGradientNeedsMin(int mode) { return mode != 0 && mode != 1 && mode != 2; }
inline bool ScriptGradientNeedsMax(int mode) { return mode != 0 && mode != 2; }

/// Stores the script curve into curve; nativeMin and nativeMax are the native
/// curves of curveMin and curveMax where the mode needs them. Rebuilds the fits.
void WriteMinMaxCurve(const MonoMinMaxCurve& script, const AnimationCurve* nativeMin, const AnimationCurve* nativeMax,
                      MinMaxCurve& curve);
/// Fills script from a constant or two-constant curve; any other mode writes
/// only the mode and logs that it cannot be read.
void ReadMinMaxCurve(MonoMinMaxCurve& script, const MinMaxCurve& curve);
/// Stores the script gradient; the native gradients where the mode needs them.
void WriteMinMaxGradient(const MonoMinMaxGradient& script, const GradientNEW* nativeMin,
                         const GradientNEW* nativeMax, MinMaxGradient& gradient);
/// Fills script from a colour or two-colour gradient; any other mode writes
/// only the mode and logs that it cannot be read.
void ReadMinMaxGradient(MonoMinMaxGradient& script, const MinMaxGradient& gradient);
/// A script colour channel as a byte: negatives 0, above 1 255, else rounded.
ColorRGBA32 ScriptColorToRGBA32(const ColorRGBAf& color);

/// The number of elements a script call takes: size, or the array length
/// where size is negative or larger (compared unsigned).
inline uint32_t ScriptElementCount(int size, uint32_t arrayLength)
{
    return (uint32_t)size > arrayLength ? arrayLength : (uint32_t)size;
}
/// Stores up to four bursts (the count by ScriptElementCount); the slots
/// from the new count on keep their values. Returns the count stored.
int SetBurstsFromScript(ParticleSystemEmissionData& data, const MonoBurst* bursts, uint32_t arrayLength, int size);
/// Writes the first min(burst count, arrayLength) bursts; returns their number.
int GetBurstsForScript(const ParticleSystemEmissionData& data, MonoBurst* bursts, uint32_t arrayLength);
