#pragma once

// Building the parts of a compiled clip from float curves (the clip builder's
// steps; tests and benchmarks make their clips with them).

#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Math/AnimationCurve.h"

namespace kinetra
{
namespace animation
{
/// The keys of the streamed curves before they are packed into frames.
struct StreamedClipBuilder
{
    struct Key
    {
        float time;
        uint32_t curveIndex;
        float coeff[4];
    };

    uint32_t curveCount = 0;
    std::vector<Key> keys;
};

/// A constant key at minus the largest float (unless the first key lies
/// there), one cubic key per segment at its start and a constant key with the
/// last value at the last key's time.
void AddCurveToStreamedClip(StreamedClipBuilder& builder, uint32_t curveIndex, const AnimationCurve& curve);
/// Sorts the keys by time, packs the keys of one time into one frame, appends
/// the end frame and allocates the stream.
void CreateStreamClipConstant(StreamedClipBuilder& builder, StreamedClip& clip, memory::Allocator& alloc);
/// Frame count from (stop - begin) x rate, at least 2; zeroed samples.
void CreateDenseClip(DenseClip& clip, uint32_t curveCount, float beginTime, float stopTime, float sampleRate,
                     memory::Allocator& alloc);
/// Samples the curve, held inside its key range, at every frame.
void AddCurveToDenseClip(DenseClip& clip, uint32_t curveIndex, const AnimationCurve& curve);
}
}
