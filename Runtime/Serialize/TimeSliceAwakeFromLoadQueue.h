#pragma once

#include "Runtime/Serialize/AsyncUploadHooks.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

/// A first-in-first-out byte queue with one writer thread and one reader
/// thread and no lock: a chain of ring blocks whose sizes are powers of two.
/// When the writer's block is full it chains a block as large as the whole
/// capacity so far; the reader frees a block it has emptied once a successor
/// exists. Entries may wrap around the end of a block.
class SingleWriterByteFifo
{
public:
    explicit SingleWriterByteFifo(size_t firstBlockSize);
    ~SingleWriterByteFifo();
    SingleWriterByteFifo(const SingleWriterByteFifo&) = delete;
    SingleWriterByteFifo& operator=(const SingleWriterByteFifo&) = delete;

    /// Writer: appends size bytes.
    void Write(const void* data, size_t size);
    /// Reader: copies the first size bytes without consuming them; false when
    /// fewer are stored.
    bool Peek(void* data, size_t size);
    /// Reader: drops the first size bytes, which Peek has seen.
    void Consume(size_t size);
    /// Whether nothing is stored (exact for the reader).
    bool IsEmpty() const { return m_StoredBytes.load(std::memory_order_acquire) == 0; }
    size_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
    size_t GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    /// Frees every block but a fresh first one; only when neither thread uses the queue.
    void Reset();

private:
    struct Block;
    static Block* CreateBlock(size_t size);
    static void DestroyBlock(Block* block);
    /// Reader: the first block holding data, freeing emptied blocks that have successors.
    Block* ReadBlock();

    const size_t m_FirstBlockSize;
    Block* m_First;
    Block* m_Last;
    std::atomic<size_t> m_Capacity;
    std::atomic<size_t> m_StoredBytes;
    std::atomic<size_t> m_BlockCount;
};

/// The objects that a load hands to the main thread while it goes on: the
/// instance IDs ready to integrate, and the textures whose uploads are in
/// flight. The loading thread writes, the main thread integrates in slices.
class TimeSliceAwakeFromLoadQueue
{
public:
    struct PendingUpload
    {
        AsyncFence fence;
        int instanceID;
    };

    TimeSliceAwakeFromLoadQueue();

    void AddReady(int instanceID);
    void AddPendingUpload(const AsyncFence& fence, int instanceID);
    bool IsEmpty() const { return m_Ready.IsEmpty() && m_PendingUploads.IsEmpty(); }
    /// Integrates entries until the time-out; true when both queues are empty.
    bool IntegrateTimeSliced(int timeoutMS);
    /// Frees the blocks; the queues must be empty and idle.
    void FreeBlocks();

    SingleWriterByteFifo& GetReadyFifo() { return m_Ready; }
    SingleWriterByteFifo& GetPendingUploadFifo() { return m_PendingUploads; }

private:
    SingleWriterByteFifo m_Ready;
    SingleWriterByteFifo m_PendingUploads;
};

class Object;
/// The progress callback of a load: textures with uploads in flight go to the
/// pending queue, and animation clips, textures and meshes to the ready queue
/// at once. userData is the TimeSliceAwakeFromLoadQueue.
void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object& object, void* userData);
/// Whether objects of the class are integrated in time slices: materials,
/// sprites, animation clips, textures and meshes.
bool IsTimeslicableAsset(int classID);
