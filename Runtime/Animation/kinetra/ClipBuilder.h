#pragma once

// Writing the streamed and dense parts of a compiled clip from editable
// curves: the streamed part as a time-ordered stream of cubic segments, the
// dense part as samples at a fixed rate.

#include <cstdint>

#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/AnimationCurve.h"

namespace kinetra
{
namespace animation
{
/// One segment of one streamed float curve: from time on, the curve is
/// ((c0·d + c1)·d + c2)·d + c3 with d = t − time.
struct BuildCurveKey
{
    float time;
    int32_t curveIndex;
    float coeff[4];
};

/// The segments of the streamed curves before they are packed into frames.
/// Made by CreateStreamedClipBuilder, freed by DestroyStreamedClipBuilder.
struct StreamedClipBuilder
{
    dynamic_array<BuildCurveKey> keys;
    uint32_t curveCount;

    StreamedClipBuilder() : keys(kMemTempAlloc), curveCount(0) {}
};

/// A builder for curveCount float curves with room for keyCount segments.
StreamedClipBuilder* CreateStreamedClipBuilder(uint32_t curveCount, uint32_t keyCount);
void DestroyStreamedClipBuilder(StreamedClipBuilder* builder);

/// Float curves index … index + components − 1: per component a lead-in at
/// minus the largest float (unless key 0 lies there), one segment per pair of
/// keys at the left key's time and a hold of the last value at the last key.
template<class T>
void AddCurveToStreamedClip(StreamedClipBuilder* builder, int index, const AnimationCurveTpl<T>& curve);
/// A stepped curve: values[0] from minus the largest float, values[i] from
/// times[i]; no hold.
void AddIntegerCurveToStreamedClip(StreamedClipBuilder* builder, int index, const float* times, const int* values,
                                   int count);
/// One segment per component from a curve's segment cache.
template<class T>
void ConvertCacheToBuildKeys(const typename AnimationCurveTpl<T>::Cache& cache, int index, StreamedClipBuilder* builder);
/// Sorts the segments by time then curve index, packs the segments of one
/// time into one frame, appends the end frame (+infinity, 0) and copies the
/// stream once into memory of the allocator.
void CreateStreamClipConstant(StreamedClipBuilder* builder, StreamedClip& clip, memory::Allocator& alloc);

/// Frame count from (endTime − beginTime)·sampleRate, at least 2 (also for a
/// NaN or out-of-range count); zeroed samples.
void CreateDenseClip(DenseClip& clip, uint32_t curveCount, float beginTime, float endTime, float sampleRate,
                     memory::Allocator& alloc);
/// Samples the curve, held inside its key range, at every frame into float
/// curves index … index + components − 1.
template<class T>
void AddCurveToDenseClip(DenseClip& clip, int index, const AnimationCurveTpl<T>& curve);
}
}
