#pragma once

// Clips for tests and benchmarks, made with the clip-building helpers.

#include <cmath>

#include "Runtime/Animation/kinetra/ClipBuilder.h"

namespace kinetra
{
namespace test
{
/// A curve with keys every step seconds over [0, length]: value(t) = sin(t x freq) + offset, smooth tangents.
inline AnimationCurve MakeWaveCurve(float length, float step, float frequency, float offset)
{
    AnimationCurve curve;
    const int count = (int)std::lround(length / step) + 1;
    for (int i = 0; i < count; ++i)
    {
        KeyframeTpl<float> key;
        key.time = i * step;
        key.value = std::sin(key.time * frequency) + offset;
        key.inSlope = key.outSlope = frequency * std::cos(key.time * frequency);
        curve.AddKey(key);
    }
    return curve;
}

/// A clip of the given numbers of streamed, dense and constant curves over one
/// second: streamed keys every step, dense samples at 30 per second.
inline animation::Clip* MakeTestClip(uint32_t streamed, uint32_t dense, uint32_t constant, memory::Allocator& alloc,
                                     float length = 1.0f, float step = 1.0f / 30.0f)
{
    animation::Clip* clip = animation::CreateClipSimple(alloc);
    animation::StreamedClipBuilder* builder = animation::CreateStreamedClipBuilder(streamed, 0);
    for (uint32_t i = 0; i < streamed; ++i)
        animation::AddCurveToStreamedClip(builder, (int)i, MakeWaveCurve(length, step, 1.0f + 0.1f * i, (float)i));
    if (streamed != 0)
        animation::CreateStreamClipConstant(builder, clip->m_StreamedClip, alloc);
    animation::DestroyStreamedClipBuilder(builder);
    if (dense != 0)
    {
        animation::CreateDenseClip(clip->m_DenseClip, dense, 0.0f, length, 30.0f, alloc);
        for (uint32_t i = 0; i < dense; ++i)
            animation::AddCurveToDenseClip(clip->m_DenseClip, (int)i, MakeWaveCurve(length, step, 2.0f + 0.1f * i, 10.0f * i));
    }
    animation::CreateConstantClip(clip->m_ConstantClip, constant, alloc);
    for (uint32_t i = 0; i < constant; ++i)
        clip->m_ConstantClip.data[i] = 100.0f + i;
    return clip;
}
}
}
