/*
 * Turns editable animation curves into the streamed and dense parts of a compiled clip. For the
 * streamed part, a builder collects cubic segments, one scalar component each, in whatever order
 * curves are added; CreateStreamClipConstant then sorts them by time and packs them into frames,
 * so all curves must be added before it runs. For the dense part, CreateDenseClip has to fix the
 * frame count and allocate the samples first, because AddCurveToDenseClip writes into that array.
 * Callers choose the curve indices, and a curve with several components takes consecutive ones
 * from its index on.
 */
#include "Runtime/Animation/kinetra/ClipBuilder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace kinetra
{
namespace animation
{
namespace
{
// No finite time is earlier, so a segment placed here gives its curve a value before its first
// key.
const float kClipBuilderLeadInTime = -FLT_MAX;

// With a, b and c zero the cubic reduces to d, so the curve stays at value until its next segment.
void AppendHoldSegment(StreamedClipBuilder* builder, float time, int32_t curveIndex, float value)
{
    BuildCurveKey key;
    key.time = time;
    key.curveIndex = curveIndex;
    key.coeff[0] = key.coeff[1] = key.coeff[2] = 0.0f;
    key.coeff[3] = value;
    builder->keys.push_back(key);
}

// Returns the position after the word. The end of the buffer is not checked, so the caller must
// size it beforehand.
uint8_t* WriteStreamWord(uint8_t* at, uint32_t word)
{
    std::memcpy(at, &word, 4);
    return at + 4;
}

uint8_t* WriteStreamFloat(uint8_t* at, float value)
{
    std::memcpy(at, &value, 4);
    return at + 4;
}

/// Time ascending, then curve index; NaN times (which no curve should hold)
/// after every other, so that the order stays a strict weak one.
bool BuildCurveKeyLess(const BuildCurveKey& a, const BuildCurveKey& b)
{
    const bool aNaN = std::isnan(a.time), bNaN = std::isnan(b.time);
    // NaN < 1 and 1 < NaN are both false, so without this test a NaN would tie with 1 and with 2
    // although 1 sorts before 2.
    if (aNaN != bNaN)
        return bNaN;
    if (!aNaN && a.time != b.time)
        return a.time < b.time;
    return a.curveIndex < b.curveIndex;
}
}

StreamedClipBuilder* CreateStreamedClipBuilder(uint32_t curveCount, uint32_t keyCount)
{
    StreamedClipBuilder* builder = ORVEL_NEW_ALIGNED(StreamedClipBuilder, kMemTempAlloc, 16)();
    builder->curveCount = curveCount;
    // The count only saves reallocations; the array still grows if more segments are added.
    builder->keys.reserve(keyCount);
    return builder;
}

void DestroyStreamedClipBuilder(StreamedClipBuilder* builder)
{
    ORVEL_DELETE(builder, kMemTempAlloc);
}

template<class T>
void ConvertCacheToBuildKeys(const typename AnimationCurveTpl<T>::Cache& cache, int index, StreamedClipBuilder* builder)
{
    // The cubic is split by component: a Vector3f at index 5 yields keys for curves 5, 6 and 7,
    // all with the same time.
    for (int j = 0; j < TToArray::CoordinateCount<T>(); ++j)
    {
        BuildCurveKey key;
        key.time = cache.time;
        key.curveIndex = index + j;
        for (int c = 0; c < 4; ++c)
            key.coeff[c] = TToArray::Index(cache.coeff[c], j);
        builder->keys.push_back(key);
    }
}

template<class T>
void AddCurveToStreamedClip(StreamedClipBuilder* builder, int index, const AnimationCurveTpl<T>& curve)
{
    const int components = TToArray::CoordinateCount<T>();
    const int count = curve.GetKeyCount();
    if (count == 0)
    {
        // Nothing to hold: the curves read zero.
        for (int j = 0; j < components; ++j)
            AppendHoldSegment(builder, kClipBuilderLeadInTime, index + j, 0.0f);
        return;
    }
    const KeyframeTpl<T>& first = curve.GetKey(0);
    // A first key already at the lead-in time gets its own segment or hold there; a lead-in as
    // well would key the curve twice in one frame.
    if (first.time != kClipBuilderLeadInTime)
    {
        for (int j = 0; j < components; ++j)
            AppendHoldSegment(builder, kClipBuilderLeadInTime, index + j, TToArray::Index(first.value, j));
    }
    // Keys at 0, 1 and 3 give segments at 0 and 1; with the lead-in and the hold at 3 that makes
    // four per component. A single key skips this loop.
    for (int i = 1; i < count; ++i)
    {
        typename AnimationCurveTpl<T>::Cache cache;
        curve.CalculateCacheData(cache, i - 1, i, 0.0f);
        ConvertCacheToBuildKeys<T>(cache, index, builder);
    }
    // Without this hold the last cubic would run on past the last key and extrapolate.
    const KeyframeTpl<T>& last = curve.GetKey(count - 1);
    for (int j = 0; j < components; ++j)
        AppendHoldSegment(builder, last.time, index + j, TToArray::Index(last.value, j));
}

void AddIntegerCurveToStreamedClip(StreamedClipBuilder* builder, int index, const float* times, const int* values,
                                   int count)
{
    // times[0] is not read. With times 0, 2 and values 4, 7 the curve is 4 before time 2 and 7
    // from then on.
    for (int i = 0; i < count; ++i)
        AppendHoldSegment(builder, i == 0 ? kClipBuilderLeadInTime : times[i], index, (float)values[i]);
}

void CreateStreamClipConstant(StreamedClipBuilder* builder, StreamedClip& clip, memory::Allocator& alloc)
{
    dynamic_array<BuildCurveKey>& keys = builder->keys;
    std::sort(keys.begin(), keys.end(), BuildCurveKeyLess);

    // At most one frame header per key: 28 bytes per key and the end frame
    // bound the stream, so it is written in one buffer without growing.
    dynamic_array<uint8_t> stream(kMemDynamicArray);
    // A frame header takes 8 bytes and a key 20. Two keys at one time therefore need 48 of the 56
    // bytes reserved for them.
    stream.resize_uninitialized(keys.size() * 28 + 28);
    uint8_t* at = stream.data();
    for (size_t i = 0; i < keys.size();)
    {
        const float time = keys[i].time;
        size_t end = i + 1;
        // A NaN time does not equal itself, so such a key forms a frame of its own, and starting
        // at i + 1 still moves the outer loop forward.
        while (end < keys.size() && keys[end].time == time)
            ++end;
        at = WriteStreamFloat(at, time);
        at = WriteStreamWord(at, (uint32_t)(end - i));
        for (size_t k = i; k < end; ++k)
        {
            at = WriteStreamWord(at, (uint32_t)keys[k].curveIndex);
            for (int c = 0; c < 4; ++c)
                at = WriteStreamFloat(at, keys[k].coeff[c]);
        }
        i = end;
    }
    at = WriteStreamFloat(at, std::numeric_limits<float>::infinity());
    at = WriteStreamWord(at, 0);
    stream.resize_uninitialized((size_t)(at - stream.data()));

    // The size counts 32-bit words, not bytes: one key and the end frame take 36 bytes, which
    // gives 9.
    clip.dataSize = (uint32_t)(stream.size() / 4);
    uint32_t* data = alloc.AllocateArray<uint32_t>(clip.dataSize, 4);
    if (data != nullptr)
        std::memcpy(data, stream.data(), stream.size());
    else
        clip.dataSize = 0;
    clip.data = data;
    clip.curveCount = builder->curveCount;
}

void CreateDenseClip(DenseClip& clip, uint32_t curveCount, float beginTime, float endTime, float sampleRate,
                     memory::Allocator& alloc)
{
    // The count is made in single precision: an integral x of 1 or more rounds
    // up to x + 1 before the truncation, which gives x + 2 frames.
    float x = (endTime - beginTime) * sampleRate;
    int32_t frames = 2;
    if (x >= 0.0f)
    {
        // An x of 0.5 becomes about 1.5 and gives 2 frames; 30 becomes 31 and gives 32. An x of 0
        // would give 1 and is raised to 2.
        x = x + 0.99999994f;
        // Compare against 2^31 as a float; anything at or above it (or NaN,
        // which fails the test above) keeps the two frames.
        if (x < 2147483648.0f)
        {
            const int64_t whole = (int64_t)x + 1;
            if (whole <= std::numeric_limits<int32_t>::max())
                frames = std::max((int32_t)whole, 2);
        }
    }
    clip.m_FrameCount = frames;
    clip.m_CurveCount = curveCount;
    clip.m_SampleRate = sampleRate;
    clip.m_BeginTime = beginTime;
    const uint64_t samples = (uint64_t)frames * curveCount;
    // The product is formed in 64 bits because a wrapped one could allocate too few samples. If it
    // does not fit, the size becomes 0, which makes AddCurveToDenseClip return early.
    clip.m_SampleArraySize = samples <= std::numeric_limits<uint32_t>::max() ? (uint32_t)samples : 0;
    clip.m_SampleArray = alloc.AllocateArray<float>(clip.m_SampleArraySize, 4);
    if (clip.m_SampleArray.IsNull())
        clip.m_SampleArraySize = 0;
}

template<class T>
void AddCurveToDenseClip(DenseClip& clip, int index, const AnimationCurveTpl<T>& curve)
{
    const int components = TToArray::CoordinateCount<T>();
    if (clip.m_SampleArraySize == 0 || curve.GetKeyCount() == 0)
        return;
    float* samples = clip.m_SampleArray.Get();
    for (int32_t f = 0; f < clip.m_FrameCount; ++f)
    {
        const T value = curve.EvaluateClamp((float)f / clip.m_SampleRate + clip.m_BeginTime);
        // With 10 curves, frame 3 of a Vector3f at index 4 fills samples 34, 35 and 36. The
        // curve's last index must stay below m_CurveCount, or values land in the next frame.
        for (int j = 0; j < components; ++j)
            samples[(size_t)f * clip.m_CurveCount + index + j] = TToArray::Index(value, j);
    }
}

// The template bodies are in this source file, so callers elsewhere can link only against the
// value types instantiated here.
template void AddCurveToStreamedClip<float>(StreamedClipBuilder*, int, const AnimationCurveTpl<float>&);
template void AddCurveToStreamedClip<Vector3f>(StreamedClipBuilder*, int, const AnimationCurveTpl<Vector3f>&);
template void AddCurveToStreamedClip<Quaternionf>(StreamedClipBuilder*, int, const AnimationCurveTpl<Quaternionf>&);
template void ConvertCacheToBuildKeys<float>(const AnimationCurveTpl<float>::Cache&, int, StreamedClipBuilder*);
template void ConvertCacheToBuildKeys<Vector3f>(const AnimationCurveTpl<Vector3f>::Cache&, int, StreamedClipBuilder*);
template void ConvertCacheToBuildKeys<Quaternionf>(const AnimationCurveTpl<Quaternionf>::Cache&, int,
                                                   StreamedClipBuilder*);
template void AddCurveToDenseClip<float>(DenseClip&, int, const AnimationCurveTpl<float>&);
template void AddCurveToDenseClip<Vector3f>(DenseClip&, int, const AnimationCurveTpl<Vector3f>&);
template void AddCurveToDenseClip<Quaternionf>(DenseClip&, int, const AnimationCurveTpl<Quaternionf>&);
}
}
