#pragma once

// Humanoid clips for tests and benchmarks: dense curves bound to clip muscle
// indices, with the constant prepared as the clip builder prepares it.

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "Runtime/Animation/kinetra/ClipBuilder.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Crc32.h"

namespace kinetra
{
namespace test
{
/// Keys every 1/30 s over [0, length] holding f, with f's derivative as slopes.
inline AnimationCurve SampledCurve(const std::function<float(float)>& f, const std::function<float(float)>& df,
                                   float length = 1.0f)
{
    AnimationCurve curve;
    const int count = (int)std::lround(length * 30.0f) + 1;
    for (int i = 0; i < count; ++i)
    {
        KeyframeTpl<float> key;
        key.time = (float)i / 30.0f;
        key.value = f(key.time);
        key.inSlope = key.outSlope = df(key.time);
        curve.AddKey(key);
    }
    return curve;
}

/// v0 + (v1 - v0) t / length.
inline AnimationCurve LineCurve(float v0, float v1, float length = 1.0f)
{
    const float slope = (v1 - v0) / length;
    return SampledCurve([=](float t) { return v0 + slope * t; }, [=](float) { return slope; }, length);
}

inline AnimationCurve ConstantCurve(float v, float length = 1.0f)
{
    return LineCurve(v, v, length);
}

/// The y and w curves of a rotation about the vertical axis at rate radians per second.
inline std::pair<AnimationCurve, AnimationCurve> YawCurves(float rate, float length = 1.0f)
{
    return {SampledCurve([=](float t) { return std::sin(0.5f * rate * t); },
                         [=](float t) { return 0.5f * rate * std::cos(0.5f * rate * t); }, length),
            SampledCurve([=](float t) { return std::cos(0.5f * rate * t); },
                         [=](float t) { return -0.5f * rate * std::sin(0.5f * rate * t); }, length)};
}

/// A dense clip sampled at 30 per second over [0, length] whose curve i drives
/// clip muscle index curves[i].first; the constant stops at length.
struct HumanoidClip
{
    memory::Allocator& alloc;
    animation::Clip* clip;
    animation::ClipMuscleConstant* constant;

    HumanoidClip(const std::vector<std::pair<int, AnimationCurve> >& curves, memory::Allocator& allocator,
                 float length = 1.0f)
        : alloc(allocator)
    {
        clip = animation::CreateClipSimple(alloc);
        if (!curves.empty())
        {
            animation::CreateDenseClip(clip->m_DenseClip, (uint32_t)curves.size(), 0.0f, length, 30.0f, alloc);
            for (size_t i = 0; i < curves.size(); ++i)
                animation::AddCurveToDenseClip(clip->m_DenseClip, (int)i, curves[i].second);
        }
        constant = animation::CreateClipMuscleConstant(clip, alloc);
        for (size_t i = 0; i < curves.size(); ++i)
            constant->m_IndexArray[curves[i].first] = (int32_t)i;
        constant->m_StopTime = length;
    }
    ~HumanoidClip()
    {
        animation::DestroyClipMuscleConstant(constant, alloc);
        animation::DestroyClip(clip, alloc);
    }
    HumanoidClip(const HumanoidClip&) = delete;
    HumanoidClip& operator=(const HumanoidClip&) = delete;

    /// The builder's steps after the settings are in place.
    void Prepare()
    {
        animation::InitClipMuscleDeltaPose(*constant);
        animation::InitClipMuscleAverageSpeed(*constant, 20);
        animation::InitClipMuscleDeltaValues(*constant);
    }
};

/// Curves 7-13: a root moving with t(x) and turning with the yaw curves (none for rate 0).
inline std::vector<std::pair<int, AnimationCurve> > RootCurves(AnimationCurve x, AnimationCurve y, AnimationCurve z,
                                                               float yawRate = 0.0f, int first = 7)
{
    std::vector<std::pair<int, AnimationCurve> > curves = {{first, x}, {first + 1, y}, {first + 2, z}};
    if (yawRate != 0.0f)
    {
        std::pair<AnimationCurve, AnimationCurve> yaw = YawCurves(yawRate);
        curves.push_back({first + 4, yaw.first});
        curves.push_back({first + 6, yaw.second});
    }
    return curves;
}
}
}
