/*
 * Samples clips whose curves are split over three stores: streamed cubic keys, dense samples at a
 * fixed rate, and constants. EvaluateClip writes them into one array in that order, and
 * EvaluateClipAtIndex uses the same numbering for a single curve. Only the streamed part has
 * playback state: SeekClip moves a cursor through the key stream and keeps the current key of each
 * curve in StreamedClipMemory, so each independent playback needs its own memory. The remaining
 * functions create and free these objects through the caller's allocator.
 */
#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/KinetraMath.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kinetra
{
namespace animation
{
namespace
{
// One counter per thread, so SeekClip can raise it without locking. It is never reset here;
// compare two readings to get the cost of a seek.
thread_local uint64_t tFramesRead = 0;

// The stream mixes integers and floats in 32-bit words. Copying the bytes avoids the undefined
// behaviour of reading through a cast pointer.
float WordAsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// Time counts from the key, so coeff[3] is the value at the key itself. Coefficients 1, 2, 3, 4 at
// x = 2 give ((1 * 2 + 2) * 2 + 3) * 2 + 4 = 26.
float Cubic(const StreamedCacheItem& key, float t)
{
    const float x = t - key.time;
    return ((key.coeff[0] * x + key.coeff[1]) * x + key.coeff[2]) * x + key.coeff[3];
}

// Does not clear the pointer after freeing, so it may run only once per array, when the clip is
// being torn down.
template<class T>
void FreeClipArray(OffsetPtr<T>& data, memory::Allocator& alloc)
{
    if (!data.IsNull())
        alloc.Deallocate(data.Get());
}
}

namespace detail
{
uint64_t GetStreamedFramesRead()
{
    return tFramesRead;
}
}

Clip* CreateClipSimple(memory::Allocator& alloc)
{
    return alloc.Construct<Clip>();
}

// Ignores its first argument and gives the same empty clip as the other overload.
Clip* CreateClipSimple(uint32_t, memory::Allocator& alloc)
{
    return CreateClipSimple(alloc);
}

void DestroyClip(Clip* clip, memory::Allocator& alloc)
{
    if (clip == nullptr)
        return;
    // The arrays are reached through the clip, so they must go before the clip itself.
    DestroyStreamedClip(clip->m_StreamedClip, alloc);
    DestroyDenseClip(clip->m_DenseClip, alloc);
    DestroyConstantClip(clip->m_ConstantClip, alloc);
    alloc.Deallocate(clip);
}

void CreateConstantClip(ConstantClip& clip, uint32_t count, memory::Allocator& alloc)
{
    clip.dataSize = count;
    clip.data = alloc.AllocateArray<float>(count, 4);
}

void DestroyConstantClip(ConstantClip& clip, memory::Allocator& alloc)
{
    FreeClipArray(clip.data, alloc);
}

void DestroyDenseClip(DenseClip& clip, memory::Allocator& alloc)
{
    FreeClipArray(clip.m_SampleArray, alloc);
}

void DestroyStreamedClip(StreamedClip& clip, memory::Allocator& alloc)
{
    FreeClipArray(clip.data, alloc);
}

void CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& alloc)
{
    memory.caches = alloc.AllocateArray<StreamedCacheItem>(clip.curveCount, 4);
    memory.cacheCount = clip.curveCount;
    // Every finite time is later than this, so the first seek neither returns early nor rewinds,
    // but reads from the start.
    memory.time = -std::numeric_limits<float>::infinity();
    memory.readByteOffset = 0;
}

void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& alloc)
{
    if (memory.caches != nullptr)
        alloc.Deallocate(memory.caches);
    // Makes a second call harmless.
    memory.caches = nullptr;
}

ClipMemory* CreateClipMemory(const Clip* clip, memory::Allocator& alloc)
{
    return CreateClipMemory(clip, (int32_t)GetClipCurveCount(clip), alloc);
}

ClipMemory* CreateClipMemory(const Clip* clip, int32_t totalCount, memory::Allocator& alloc)
{
    ClipMemory* memory = alloc.Construct<ClipMemory>();
    CreateStreamedClipMemory(clip->m_StreamedClip, memory->m_StreamedClipCache, alloc);
    // The constants get what the other two stores leave: a total of 10 with 4 streamed and 3 dense
    // curves gives 3. A total below 7 would wrap to a huge unsigned count, so totalCount must
    // cover both stores.
    memory->m_ConstantClipValueCount =
        (uint32_t)(totalCount - (int32_t)clip->m_StreamedClip.curveCount - (int32_t)clip->m_DenseClip.m_CurveCount);
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    DestroyStreamedClipMemory(memory->m_StreamedClipCache, alloc);
    alloc.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip* clip, memory::Allocator& alloc)
{
    return CreateClipOutput(GetClipCurveCount(clip), alloc);
}

// EvaluateClip does not check the size: count must cover the streamed and dense curves plus the
// memory's m_ConstantClipValueCount.
ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& alloc)
{
    ClipOutput* output = alloc.Construct<ClipOutput>();
    output->m_Values = alloc.AllocateArray<float>(count, 4);
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    if (output->m_Values != nullptr)
        alloc.Deallocate(output->m_Values);
    alloc.Deallocate(output);
}

uint32_t GetClipCurveCount(const Clip* clip)
{
    return clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.dataSize;
}

// A frame is a time, a key count and then five words per key: curve index and four coefficients. A
// frame with 2 keys thus takes 12 words. Every frame up to the given time is applied to the
// caches, later keys replacing earlier ones.
void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time)
{
    // Lets many single-curve samples at one time share one seek.
    if (time == memory.time)
        return;
    // The stream can only be read forward, so going back replays it from the first frame and costs
    // more the later the target is.
    if (memory.time > time)
    {
        memory.time = -std::numeric_limits<float>::infinity();
        memory.readByteOffset = 0;
    }
    const uint32_t wordCount = clip.dataSize;
    const uint32_t* words = wordCount != 0 ? clip.data.Get() : nullptr;
    uint32_t cursor = memory.readByteOffset / 4;
    // Never past the stream's words; the end frame (+infinity) is never passed either.
    while ((uint64_t)cursor + 2 <= wordCount)
    {
        const float frameTime = WordAsFloat(words[cursor]);
        // The negated test also stops on NaN, in the time or in the frame.
        if (!(time >= frameTime) || (std::isinf(frameTime) && frameTime > 0.0f))
            break;
        const uint32_t keyCount = words[cursor + 1];
        // Computed in 64 bits, since 858993460 keys times 5 would wrap to 4 in 32 bits and pass
        // the test.
        if ((uint64_t)cursor + 2 + (uint64_t)keyCount * 5 > wordCount)
            break;
        const uint32_t* key = words + cursor + 2;
        for (uint32_t k = 0; k < keyCount; ++k, key += 5)
        {
            const uint32_t index = key[0];
            // Skips a key whose curve has no cache entry; the loop header still steps over its
            // five words.
            if (index >= memory.cacheCount)
                continue;
            StreamedCacheItem& item = memory.caches[index];
            item.time = frameTime;
            for (int c = 0; c < 4; ++c)
                item.coeff[c] = WordAsFloat(key[1 + c]);
        }
        cursor += 2 + keyCount * 5;
        ++tFramesRead;
    }
    memory.time = time;
    memory.readByteOffset = cursor * 4;
}

void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* values)
{
    SeekClip(clip, memory, time);
    for (uint32_t i = 0; i < memory.cacheCount; ++i)
        values[i] = Cubic(memory.caches[i], time);
}

float SampleClipAtIndex(const StreamedClip& clip, StreamedClipMemory& memory, uint32_t index, float time)
{
    SeekClip(clip, memory, time);
    return Cubic(memory.caches[index], time);
}

namespace
{
// Finds the two frames around a time. With begin time 0 and rate 30, time 0.55 gives x = 16.5, so
// frames 16 and 17 and fraction 0.5. Past the end both frames are the last one, and the fraction
// no longer matters.
void DenseFrames(const DenseClip& clip, float time, int32_t& f0, int32_t& f1, float& fraction)
{
    const float x = (time - clip.m_BeginTime) * clip.m_SampleRate;
    float whole;
    fraction = math::modf(x, whole);
    const float last = (float)(clip.m_FrameCount - 1);
    auto clampFrame = [last](float f) {
        // Sends NaN to frame 0 as well. The range is tested before the cast, because converting an
        // out-of-range float to an integer is undefined.
        if (!(f >= 0.0f))
            return 0;
        return f > last ? (int32_t)last : (int32_t)f;
    };
    f0 = clampFrame(whole);
    f1 = clampFrame(whole + 1.0f);
}
}

void SampleClip(const DenseClip& clip, float time, float* values)
{
    int32_t f0, f1;
    float f;
    DenseFrames(clip, time, f0, f1, f);
    // All curves of a frame lie side by side. Widening to size_t first keeps the product from
    // overflowing 32 bits.
    const float* s0 = clip.m_SampleArray.Get() + (size_t)f0 * clip.m_CurveCount;
    const float* s1 = clip.m_SampleArray.Get() + (size_t)f1 * clip.m_CurveCount;
    for (uint32_t c = 0; c < clip.m_CurveCount; ++c)
        values[c] = s0[c] + (s1[c] - s0[c]) * f;
}

float SampleClipAtIndex(const DenseClip& clip, uint32_t index, float time)
{
    int32_t f0, f1;
    float f;
    DenseFrames(clip, time, f0, f1, f);
    const float a = clip.m_SampleArray[(size_t)f0 * clip.m_CurveCount + index];
    const float b = clip.m_SampleArray[(size_t)f1 * clip.m_CurveCount + index];
    return a + (b - a) * f;
}

void SampleClip(const ConstantClip& clip, uint32_t count, float* values)
{
    // An empty clip may have no data pointer to copy from. Otherwise count must not exceed the
    // clip's dataSize.
    if (count != 0)
        std::memcpy(values, clip.data.Get(), count * sizeof(float));
}

float SampleClipAtIndex(const ConstantClip& clip, uint32_t index)
{
    return clip.data[index];
}

// The memory must have been created for this same clip, since its cache count decides how many
// streamed values are written.
void EvaluateClip(const Clip* clip, const ClipInput* input, ClipMemory* memory, ClipOutput* output)
{
    float* p = output->m_Values;
    const float t = input->m_Time;
    if (clip->m_StreamedClip.curveCount > 0)
    {
        SampleClip(clip->m_StreamedClip, memory->m_StreamedClipCache, t, p);
        p += clip->m_StreamedClip.curveCount;
    }
    if (clip->m_DenseClip.m_CurveCount > 0)
    {
        SampleClip(clip->m_DenseClip, t, p);
        p += clip->m_DenseClip.m_CurveCount;
    }
    if (memory->m_ConstantClipValueCount != 0)
        SampleClip(clip->m_ConstantClip, memory->m_ConstantClipValueCount, p);
}

// With 4 streamed and 3 dense curves, index 5 is dense curve 1 and index 8 is constant 1. Only a
// streamed index moves the playback state.
float EvaluateClipAtIndex(const Clip* clip, const ClipInput* input, ClipMemory* memory, uint32_t index)
{
    const uint32_t s = clip->m_StreamedClip.curveCount;
    if (index < s)
        return SampleClipAtIndex(clip->m_StreamedClip, memory->m_StreamedClipCache, index, input->m_Time);
    if (index - s < clip->m_DenseClip.m_CurveCount)
        return SampleClipAtIndex(clip->m_DenseClip, index - s, input->m_Time);
    return SampleClipAtIndex(clip->m_ConstantClip, index - s - clip->m_DenseClip.m_CurveCount);
}
}
}
