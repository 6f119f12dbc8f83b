#pragma once

// Compiled clips: streamed (cubic keys read forward through a stream of
// frames), dense (sampled at a fixed rate) and constant curves, numbered in
// that order, with their per-instance sampling memory and output.

#include <cstdint>

#include "Runtime/Animation/kinetra/OffsetPtr.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

namespace kinetra
{
namespace animation
{
/// Stream frames, word after word: time, key count K, then per key the curve
/// index and the coefficients a, b, c, d. The first frame lies at minus the
/// largest float and keys every curve; the last is the end frame (+infinity, 0 keys).
struct StreamedClip
{
    uint32_t dataSize;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount;

    StreamedClip() : dataSize(0), curveCount(0) {}

    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "data", dataSize, data);
        transfer.Transfer(curveCount, "curveCount");
    }
};

/// m_FrameCount x m_CurveCount samples, frame-major.
struct DenseClip
{
    int32_t m_FrameCount;
    uint32_t m_CurveCount;
    float m_SampleRate;
    float m_BeginTime;
    uint32_t m_SampleArraySize;
    OffsetPtr<float> m_SampleArray;

    DenseClip() : m_FrameCount(0), m_CurveCount(0), m_SampleRate(0), m_BeginTime(0), m_SampleArraySize(0) {}

    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferOffsetPtrArray(transfer, "m_SampleArray", m_SampleArraySize, m_SampleArray);
    }
};

struct ConstantClip
{
    uint32_t dataSize;
    OffsetPtr<float> data;

    ConstantClip() : dataSize(0) {}

    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "data", dataSize, data);
    }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};

/// The last key read for one streamed curve: its frame time and coefficients.
struct StreamedCacheItem
{
    float time;
    float coeff[4];
};

struct StreamedClipMemory
{
    StreamedCacheItem* caches;
    uint32_t cacheCount;
    float time;
    uint32_t readByteOffset;
};

struct ClipMemory
{
    StreamedClipMemory m_StreamedClipCache;
    uint32_t m_ConstantClipValueCount;
};

struct ClipInput
{
    float m_Time;
};

struct ClipOutput
{
    float* m_Values;
};

Clip* CreateClipSimple(memory::Allocator& alloc);
/// The same; the count is not used.
Clip* CreateClipSimple(uint32_t count, memory::Allocator& alloc);
void DestroyClip(Clip* clip, memory::Allocator& alloc);
void CreateConstantClip(ConstantClip& clip, uint32_t count, memory::Allocator& alloc);
void DestroyConstantClip(ConstantClip& clip, memory::Allocator& alloc);
void DestroyDenseClip(DenseClip& clip, memory::Allocator& alloc);
void DestroyStreamedClip(StreamedClip& clip, memory::Allocator& alloc);

void CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& alloc);
void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& alloc);
ClipMemory* CreateClipMemory(const Clip* clip, memory::Allocator& alloc);
/// With the number of curves used: only the leading total - S - D constant curves are copied.
ClipMemory* CreateClipMemory(const Clip* clip, int32_t totalCount, memory::Allocator& alloc);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc);
ClipOutput* CreateClipOutput(const Clip* clip, memory::Allocator& alloc);
ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& alloc);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc);

/// S + D + C.
uint32_t GetClipCurveCount(const Clip* clip);

void EvaluateClip(const Clip* clip, const ClipInput* input, ClipMemory* memory, ClipOutput* output);
float EvaluateClipAtIndex(const Clip* clip, const ClipInput* input, ClipMemory* memory, uint32_t index);

/// Brings the caches up to time, reading forward (a backward seek replays from frame 0).
void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time);
void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* values);
float SampleClipAtIndex(const StreamedClip& clip, StreamedClipMemory& memory, uint32_t index, float time);
void SampleClip(const DenseClip& clip, float time, float* values);
float SampleClipAtIndex(const DenseClip& clip, uint32_t index, float time);
void SampleClip(const ConstantClip& clip, uint32_t count, float* values);
float SampleClipAtIndex(const ConstantClip& clip, uint32_t index);

namespace detail
{
/// Stream frames read by this thread so far (instrumentation for tests).
uint64_t GetStreamedFramesRead();
}
}
}
