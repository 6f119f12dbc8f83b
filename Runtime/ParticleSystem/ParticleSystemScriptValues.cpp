/*
 * Converts curves, gradients and bursts between the flat structs shared with scripts and the
 * engine's own types. For curves and gradients the mode decides which inputs are taken, and only
 * the constant modes can be read back; the others report an error. A curve is held as keys times
 * one scalar, so a write sets both and then rebuilds the fits from them. Bursts are copied slot by
 * slot, within the fixed number of slots. No state is kept between calls.
 */
#include "Runtime/ParticleSystem/ParticleSystemScriptValues.h"

#include <algorithm>

#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// Holds a constant as a single key at time 0; its magnitude belongs in the curve's scalar, which
// the caller sets.
void AssignScriptCurveKey(AnimationCurve& curve, float value)
{
    curve.Assign(Keyframe(0.0f, value));
}

/// The first key's value, 0 for a curve without keys.
float FirstScriptCurveValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

uint8_t ScriptChannelToByte(float c)
{
    // With 0 as the first argument, std::max turns NaN into 0, so the cast below never meets it.
    // 0.5 gives 127.5 + 0.5 = 128, and exactly 1 gives 255.5, cut to 255.
    const float v = std::max(0.0f, c);
    if (v > 1.0f)
        return 255;
    return (uint8_t)(int)(v * 255.0f + 0.5f);
}

ColorRGBAf ScriptColorFromRGBA32(const ColorRGBA32& color)
{
    return ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}
}

ColorRGBA32 ScriptColorToRGBA32(const ColorRGBAf& color)
{
    return ColorRGBA32(ScriptChannelToByte(color.r), ScriptChannelToByte(color.g), ScriptChannelToByte(color.b),
                       ScriptChannelToByte(color.a));
}

// A native curve is dereferenced without a check in the modes that use it, so the caller must
// resolve it first, as ScriptCurveNeedsMin and ScriptCurveNeedsMax tell.
void WriteMinMaxCurve(const MonoMinMaxCurve& script, const AnimationCurve* nativeMin, const AnimationCurve* nativeMax,
                      MinMaxCurve& curve)
{
    curve.minMaxState = (int16_t)script.mode;
    MinMaxAnimationCurves& keys = curve.animationCurves;
    switch (script.mode)
    {
    case kMMCTwoCurves:
        keys.min = *nativeMin;
        keys.max = *nativeMax;
        curve.scalar = script.curveMultiplier;
        break;
    case kMMCCurve:
        // The minimum is not taken from the script in this mode; it gets a constant 1 so that no
        // keys of an earlier mode stay behind.
        AssignScriptCurveKey(keys.min, 1.0f);
        keys.max = *nativeMax;
        curve.scalar = script.curveMultiplier;
        break;
    case kMMCScalar:
        AssignScriptCurveKey(keys.min, 1.0f);
        AssignScriptCurveKey(keys.max, 1.0f);
        curve.scalar = script.constantMax;
        break;
    default:
    {
        // Two constants, as keys of at most 1 under one positive scale.
        const float m = std::max(0.001f, std::max(script.constantMin, script.constantMax));
        // Constants 2 and 5 give m = 5 and the keys 0.4 and 1. The floor of 0.001 keeps the
        // divisor positive when both constants are zero or negative.
        AssignScriptCurveKey(keys.min, script.constantMin / m);
        AssignScriptCurveKey(keys.max, script.constantMax / m);
        curve.scalar = m;
        break;
    }
    }
    // Must come last, since the fits depend on the keys and the scalar set above.
    curve.BuildCurves();
}

void ReadMinMaxCurve(MonoMinMaxCurve& script, const MinMaxCurve& curve)
{
    script.mode = curve.minMaxState;
    if (curve.minMaxState == kMMCTwoConstants)
    {
        // Undoes the scaling of WriteMinMaxCurve: scalar 5 with the keys 0.4 and 1 reads as 2 and
        // 5.
        script.constantMin = curve.scalar * FirstScriptCurveValue(curve.animationCurves.min);
        script.constantMax = curve.scalar * FirstScriptCurveValue(curve.animationCurves.max);
    }
    else if (curve.minMaxState == kMMCScalar)
    {
        script.constantMin = 0.0f;
        script.constantMax = curve.scalar;
    }
    else
    {
        ErrorString("Reading particle curves from script is unsupported unless they are in constant mode");
    }
}

void WriteMinMaxGradient(const MonoMinMaxGradient& script, const GradientNEW* nativeMin,
                         const GradientNEW* nativeMax, MinMaxGradient& gradient)
{
    gradient.minMaxState = (int16_t)script.mode;
    // Only the members the mode uses are written; the other colours and gradients keep their
    // earlier values.
    switch (script.mode)
    {
    case 2:
        gradient.minColor = ScriptColorToRGBA32(script.colorMin);
        gradient.maxColor = ScriptColorToRGBA32(script.colorMax);
        break;
    case 0:
        gradient.maxColor = ScriptColorToRGBA32(script.colorMax);
        break;
    case 1:
        gradient.maxGradient = *nativeMax;
        break;
    default:
        gradient.minGradient = *nativeMin;
        gradient.maxGradient = *nativeMax;
        break;
    }
}

void ReadMinMaxGradient(MonoMinMaxGradient& script, const MinMaxGradient& gradient)
{
    script.mode = gradient.minMaxState;
    if (gradient.minMaxState == 2)
    {
        script.colorMin = ScriptColorFromRGBA32(gradient.minColor);
        script.colorMax = ScriptColorFromRGBA32(gradient.maxColor);
    }
    else if (gradient.minMaxState == 0)
    {
        script.colorMax = ScriptColorFromRGBA32(gradient.maxColor);
    }
    else
    {
        ErrorString("Reading particle gradients from script is unsupported unless they are in constant mode");
    }
}

int SetBurstsFromScript(ParticleSystemEmissionData& data, const MonoBurst* bursts, uint32_t arrayLength, int size)
{
    // A size of -1 with an array of six becomes a huge unsigned value, is cut to 6 and then to the
    // four slots. A null array counts as empty and stores a burst count of 0.
    const uint32_t n = std::min(ScriptElementCount(size, bursts != nullptr ? arrayLength : 0),
                                (uint32_t)ParticleSystemEmissionData::kMaxNumBursts);
    for (uint32_t i = 0; i < n; ++i)
    {
        data.time[i] = bursts[i].time;
        data.cnt[i] = bursts[i].minCount;
        data.cntmax[i] = bursts[i].maxCount;
    }
    data.m_BurstCount = (uint8_t)n;
    return (int)n;
}

int GetBurstsForScript(const ParticleSystemEmissionData& data, MonoBurst* bursts, uint32_t arrayLength)
{
    // The stored count is limited to the slots first, so the loop cannot read past the fixed
    // arrays.
    const uint32_t stored = std::min((uint32_t)data.m_BurstCount, (uint32_t)ParticleSystemEmissionData::kMaxNumBursts);
    const uint32_t n = std::min(stored, bursts != nullptr ? arrayLength : 0u);
    for (uint32_t i = 0; i < n; ++i)
    {
        bursts[i].time = data.time[i];
        bursts[i].minCount = data.cnt[i];
        bursts[i].maxCount = data.cntmax[i];
    }
    return (int)n;
}
