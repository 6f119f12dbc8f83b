#pragma once

// How bulk data travels after a generated command's record (GfxCommandArgs.h):
// bytes streamed in chunks into a block the worker's hold owns, and data by
// the stream's bulk-data rule (by address, streamed, or in place), whose hold
// empties the worker's scratch buffer after the call.

#include <cstdint>
#include <cstring>
#include <tuple>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/GfxDevice/threaded/GfxCmdValueArgs.h"

/// Bytes streamed after a record in chunks, read on the worker into a block
/// of their own that the hold frees after the call: nothing when streamed is
/// false (the writer sent none); a size past 2 GB reads nothing.
class GfxCmdStreamedBlock
{
public:
    GfxCmdStreamedBlock(ThreadedStreamBuffer& q, bool streamed, uint64_t size, uint32_t chunkSize) : m_Data(nullptr)
    {
        if (!streamed)
            return;
        const uint32_t bytes = size <= 0x7FFFFFFFu ? (uint32_t)size : 0u;
        m_Data = bytes != 0 ? ORVEL_MALLOC_ALIGNED(kMemDynamicArray, bytes, 16) : nullptr;
        q.ReadStreamingData(m_Data, bytes, 4, chunkSize);
    }
    GfxCmdStreamedBlock(const GfxCmdStreamedBlock&) = delete;
    GfxCmdStreamedBlock& operator=(const GfxCmdStreamedBlock&) = delete;
    ~GfxCmdStreamedBlock()
    {
        if (m_Data != nullptr)
            ORVEL_FREE(kMemDynamicArray, m_Data);
    }
    const void* Data() const { return m_Data; }

private:
    void* m_Data;
};

/// Data after the record, always streamed in chunks, as many bytes as the
/// field of parameter SizeIndex says. The worker's hold owns a copy, freed
/// after the call (a size past 2 GB reads nothing).
template<size_t SizeIndex, class T = void>
struct GfxCmdStreamedArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    static constexpr uint32_t kChunkSize = 4096;
    class Owned : public GfxCmdStreamedBlock
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields& fields)
            : GfxCmdStreamedBlock(q, true, std::get<SizeIndex>(fields), kChunkSize)
        {
        }
        const T* Get() const { return static_cast<const T*>(Data()); }
    };
    static const T* Direct(const T* data) { return data; }
    static Field Encode(const T*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const T* data, const Fields& fields)
    {
        q.WriteStreamingData(data, (uint32_t)std::get<SizeIndex>(fields), 4, kChunkSize);
    }
    static const T* Real(const Owned& owned) { return owned.Get(); }
};

/// Writes bulk data by the stream's rule: its address only (byPointer); streamed
/// in chunks when larger than half the ring and not recording a display list;
/// else in place, padded to 4 with zeros, with what was written before it
/// published first (the worker publishes its read position before reading it
/// in place) and the data published after it.
inline void GfxCmdWriteBulkData(ThreadedStreamBuffer& q, const void* data, int size, bool byPointer, bool recording)
{
    if (byPointer)
    {
        q.AlignWriter(8);
        q.WriteValueType(data);
        return;
    }
    const uint32_t bytes = size < 0 ? 0u : (uint32_t)size;
    if (bytes > q.GetMaxNonStreamSize() && !recording)
    {
        q.WriteStreamingData(data, bytes, 4, 4096);
        return;
    }
    const uint32_t padded = (bytes + 3u) & ~3u;
    q.WriteSubmitData();
    uint8_t* destination = static_cast<uint8_t*>(q.GetWriteDataPointer(padded));
    if (bytes != 0)
        std::memcpy(destination, data, bytes);
    std::memset(destination + bytes, 0, padded - bytes);
    q.WriteSubmitData();
}

/// A hold of data the worker read by its rules (GfxDeviceWorker::
/// ReadBufferData, ReadStreamedBlock): where the data lies during the call,
/// and, once the call is done, the worker's scratch buffer emptied when the
/// hold read (or may have read) into it.
class GfxCmdScratchHold
{
public:
    GfxCmdScratchHold(GfxDeviceWorker& worker, bool read, const void* data = nullptr)
        : m_Worker(worker), m_Read(read), m_Data(data)
    {
    }
    GfxCmdScratchHold(const GfxCmdScratchHold&) = delete;
    GfxCmdScratchHold& operator=(const GfxCmdScratchHold&) = delete;
    ~GfxCmdScratchHold()
    {
        if (m_Read)
            m_Worker.ReadBufferDataComplete();
    }
    const void* Data() const { return m_Data; }

protected:
    bool HasRead() const { return m_Read; }
    void Hold(const void* data) { m_Data = data; }

private:
    GfxDeviceWorker& m_Worker;
    bool m_Read;
    const void* m_Data;
};

/// Says that bulk data never travels by its address.
constexpr size_t kGfxCmdNeverByPointer = ~(size_t)0;

/// Bulk data after the record: as many items as the field of parameter
/// CountIndex says, by the bulk-data rule (by its address when bit 0 of the
/// field of parameter FlagsIndex is set). The worker's hold reads it as the
/// rule says (in place inside a display list) and empties the worker's scratch
/// buffer once the call is done. With OnlySized, a count of 0 sends nothing
/// and the real device gets no data.
template<class T, size_t CountIndex, size_t FlagsIndex, bool OnlySized = false>
struct GfxCmdBulkArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    class Owned : public GfxCmdScratchHold
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, Field, const Fields& fields)
            : GfxCmdScratchHold(worker, true,
                                Sends(fields) ? worker.ReadBufferData(q, Size(fields), ByPointer(fields)) : nullptr)
        {
        }
        const T* Get() const { return static_cast<const T*>(Data()); }
    };
    static const T* Direct(const T* data) { return data; }
    static Field Encode(const T*) { return Field(); }
    /// The recording buffer is the client's only growable stream.
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const T* data, const Fields& fields)
    {
        if (Sends(fields))
            GfxCmdWriteBulkData(q, data, Size(fields), ByPointer(fields),
                                q.GetMode() == ThreadedStreamBuffer::kModeGrowable);
    }
    static const T* Real(const Owned& owned) { return owned.Get(); }

private:
    template<class Fields>
    static bool Sends(const Fields& fields)
    {
        return !OnlySized || std::get<CountIndex>(fields) != 0;
    }
    template<class Fields>
    static int Size(const Fields& fields)
    {
        return (int)((int64_t)std::get<CountIndex>(fields) * (int64_t)sizeof(T));
    }
    template<class Fields>
    static bool ByPointer(const Fields& fields)
    {
        if constexpr (FlagsIndex == kGfxCmdNeverByPointer)
            return false;
        else
            return (std::get<FlagsIndex>(fields) & 1u) != 0;
    }
};

/// A buffer's new contents, which it may go without: a flag after the record
/// (1 when data follows), then the data by the bulk-data rule, as many bytes
/// as the size's field says (parameter 3), by its address when bit 0 of the
/// flags' field is set (parameter 5). The real device gets no data for none or
/// for a size of 0.
struct GfxCmdBufferDataArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    class Owned : public GfxCmdScratchHold
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, Field, const Fields& fields)
            : GfxCmdScratchHold(worker, q.ReadValueType<uint32_t>() != 0)
        {
            if (HasRead())
                Hold(worker.ReadBufferData(q, (int)std::get<3>(fields), (std::get<5>(fields) & 1u) != 0));
            if (std::get<3>(fields) == 0)
                Hold(nullptr);
        }
    };
    static const void* Direct(const void* data) { return data; }
    static Field Encode(const void*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const void* data, const Fields& fields)
    {
        q.WriteValueType<uint32_t>(data != nullptr ? 1u : 0u);
        if (data != nullptr)
            GfxCmdWriteBulkData(q, data, (int)std::get<3>(fields), (std::get<5>(fields) & 1u) != 0,
                                q.GetMode() == ThreadedStreamBuffer::kModeGrowable);
    }
    static const void* Real(const Owned& owned) { return owned.Data(); }
};

/// The bytes of a staged write: their count in the record, then the staged
/// data by the bulk-data rule (never by its address), which the client frees
/// once written. The worker's hold reads the data by the worker's rule and
/// empties the scratch buffer after the call.
struct GfxCmdBufferWrittenArg
{
    typedef uint64_t Field;
    static constexpr bool kHasTail = true;
    static constexpr bool kTailWithAll = true;
    class Owned : public GfxCmdScratchHold
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, Field size, const Fields&)
            : GfxCmdScratchHold(worker, true, worker.ReadBufferData(q, (int)size, false)), m_Size(size)
        {
        }
        uint64_t Size() const { return m_Size; }

    private:
        uint64_t m_Size;
    };
    static Field Encode(size_t bytesWritten) { return bytesWritten; }
    static size_t Direct(size_t bytesWritten) { return bytesWritten; }
    /// The recording buffer is the client's only growable stream.
    template<class All, class Fields>
    static void WriteTailWith(ThreadedStreamBuffer& q, size_t bytesWritten, const All& all, const Fields&)
    {
        ThreadedBuffer* buffer = static_cast<ThreadedBuffer*>(std::get<0>(all));
        GfxCmdWriteBulkData(q, buffer != nullptr ? buffer->stagingData : nullptr, (int)bytesWritten, false,
                            q.GetMode() == ThreadedStreamBuffer::kModeGrowable);
        if (buffer == nullptr)
            return;
        if (buffer->stagingData != nullptr)
            ORVEL_FREE(kMemGfxThread, buffer->stagingData);
        buffer->stagingData = nullptr;
        buffer->stagingOffset = buffer->stagingSize = 0;
    }
    static const Owned& Real(const Owned& owned) { return owned; }
};

/// Says that a chunk's items have the size of their type.
constexpr size_t kGfxCmdItemSized = ~(size_t)0;

/// A released chunk's vertices or indices after the record, streamed in
/// chunks, only when the count's field (parameter CountIndex) is not 0: as
/// many items as it says, each as many bytes as the field of parameter
/// StrideIndex says (kGfxCmdItemSized: the size of T). The worker's hold owns
/// a copy, freed after the call (past 2 GB it reads nothing).
template<class T, size_t CountIndex, size_t StrideIndex = kGfxCmdItemSized>
struct GfxCmdChunkDataArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    static constexpr bool kTailCopied = true;
    static constexpr uint32_t kChunkSize = 4096;
    template<class Fields>
    static uint64_t Size(const Fields& fields)
    {
        if constexpr (StrideIndex == kGfxCmdItemSized)
            return (uint64_t)std::get<CountIndex>(fields) * sizeof(T);
        else
            return (uint64_t)std::get<CountIndex>(fields) * std::get<StrideIndex>(fields);
    }
    class Owned : public GfxCmdStreamedBlock
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields& fields)
            : GfxCmdStreamedBlock(q, std::get<CountIndex>(fields) != 0, Size(fields), kChunkSize)
        {
        }
        const T* Get() const { return static_cast<const T*>(Data()); }
    };
    static const T* Direct(const T* data) { return data; }
    static Field Encode(const T*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const T* data, const Fields& fields)
    {
        if (std::get<CountIndex>(fields) != 0)
            q.WriteStreamingData(data, (uint32_t)Size(fields), 4, kChunkSize);
    }
    static const T* Real(const Owned& owned) { return owned.Get(); }
};
