/*
 * Carries deletions from the main thread to a worker through one stream buffer, as commands made
 * of a count, an optional pad and that many object pointers. CreateBatchDelete reserves the slots
 * in place, the caller fills them, and CommitBatchDelete runs step 1 and then submits the command
 * for the worker to run step 2. While gManager is null, the same calls use a heap array and run
 * both steps on the calling thread.
 */
#include "Runtime/Objects/BatchDelete.h"

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
struct BatchDeleteManager
{
    Thread thread;
    ThreadedStreamBuffer buffer;
};

BatchDeleteManager* gManager = nullptr;
std::atomic<BatchDeleteObserver> gObserver{nullptr};

bool IsEightAligned(const void* address)
{
    return (reinterpret_cast<uintptr_t>(address) & 7) == 0;
}

/// Both sides skip the same 4-byte pad after a count that leaves them off an 8-byte boundary.
void* WriteCommandHeader(ThreadedStreamBuffer& buffer, uint32_t count)
{
    void* countSlot = buffer.GetWriteDataPointer(sizeof(uint32_t));
    *static_cast<uint32_t*>(countSlot) = count;
    // The end command is the bare count: the reader leaves its loop before looking for a pad or
    // slots, so neither may be written.
    if (count == 0)
        return nullptr;
    // A count at an address ending in 0 ends at 4, so 4 bytes of pad put the pointers at 8; a
    // count at 4 ends at 8 and needs none.
    if (!IsEightAligned(static_cast<char*>(countSlot) + sizeof(uint32_t)))
        buffer.GetWriteDataPointer(sizeof(uint32_t));
    return buffer.GetWriteDataPointer(count * sizeof(Object*));
}

void* BatchDeleteStep2Threaded(void*)
{
    ThreadedStreamBuffer& buffer = gManager->buffer;
    for (;;)
    {
        const void* countSlot = buffer.GetReadDataPointer(sizeof(uint32_t));
        const uint32_t count = *static_cast<const uint32_t*>(countSlot);
        if (count == 0)
            break;
        if (!IsEightAligned(static_cast<const char*>(countSlot) + sizeof(uint32_t)))
            buffer.GetReadDataPointer(sizeof(uint32_t));
        Object* const* slots = static_cast<Object* const*>(buffer.GetReadDataPointer(count * sizeof(Object*)));
        if (BatchDeleteObserver observer = gObserver.load())
            observer(slots, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (slots[i] != nullptr)
                delete_object_internal_step2(slots[i]);
        }
        // The slots are read in place, so their space goes back to the writer only after the last
        // step 2.
        buffer.ReadReleaseData();
    }
    buffer.ReadReleaseData();
    return nullptr;
}
}

void InitializeBatchDelete()
{
    if (gManager != nullptr)
        return;
    // Manager and buffer must exist before Run, because the thread starts by reading
    // gManager->buffer.
    gManager = ORVEL_NEW(BatchDeleteManager, kMemGarbageCollector)();
    gManager->buffer.Create(ThreadedStreamBuffer::kModeThreaded, kBatchDeleteBufferSize);
    gManager->thread.SetName("BatchDeleteObjects");
    gManager->thread.SetPriority(kBelowNormalPriority);
    gManager->thread.Run(&BatchDeleteStep2Threaded, nullptr, 0, -1);
}

void CleanupBatchDelete()
{
    if (gManager == nullptr)
        return;
    WriteCommandHeader(gManager->buffer, 0);
    gManager->buffer.WriteSubmitData();
    // The thread reads the buffer until it meets the end command, so buffer and manager may go
    // only after it has exited.
    gManager->thread.WaitForExit(false);
    gManager->buffer.Destroy();
    ORVEL_DELETE(gManager, kMemGarbageCollector);
    gManager = nullptr;
}

bool IsBatchDeleteRunning()
{
    return gManager != nullptr;
}

void CreateBatchDelete(BatchDelete& batch, int count)
{
    // Negative counts reserve nothing, and 300 becomes 256; callers must read reservedObjectCount
    // back to learn how many slots they got.
    uint32_t reserved = count < 0 ? 0u : (uint32_t)count;
    if (reserved > (uint32_t)kMaxBatchDeleteObjects)
        reserved = kMaxBatchDeleteObjects;
    batch.reservedObjectCount = reserved;
    batch.objectCount = 0;
    // A zero reservation must stay out of the buffer, where a count of 0 would end the thread.
    if (gManager != nullptr && reserved != 0)
        batch.objects = static_cast<Object**>(WriteCommandHeader(gManager->buffer, reserved));
    else
        // Without the thread the command lives in memory of its own until it is committed.
        batch.objects = static_cast<Object**>(
            ORVEL_MALLOC_ALIGNED(kMemGarbageCollector, (reserved != 0 ? reserved : 1) * sizeof(Object*), 8));
}

void CommitBatchDelete(BatchDelete& batch)
{
    // The unfilled slots are nulled first: clean-up code run by step 1 may start commands of its own.
    for (uint32_t i = batch.objectCount; i < batch.reservedObjectCount; ++i)
        batch.objects[i] = nullptr;
    Object::PrefetchForDestruction(batch.objects, batch.objectCount);
    LockObjectCreation();
    for (uint32_t i = 0; i < batch.objectCount; ++i)
    {
        if (batch.objects[i] != nullptr)
            delete_object_internal_step1(batch.objects[i]);
    }
    UnlockObjectCreation();

    // Repeats the test of CreateBatchDelete to tell buffer slots from a heap array, so the manager
    // must not be created or cleaned up between the two calls.
    if (gManager != nullptr && batch.reservedObjectCount != 0)
    {
        gManager->buffer.WriteSubmitData();
        // The deletion thread frees main-thread blocks into a queue that the
        // main thread empties when it next allocates from its heap. Destroying
        // many objects in a row allocates little there, so the queue (and its
        // buffer, 8 bytes a block) grew with everything destroyed: emptied here
        // it holds about one command's blocks.
        GetMemoryManager().ReleaseQueuedFrees();
    }
    else
    {
        for (uint32_t i = 0; i < batch.objectCount; ++i)
        {
            if (batch.objects[i] != nullptr)
                delete_object_internal_step2(batch.objects[i]);
        }
        ORVEL_FREE(kMemGarbageCollector, batch.objects);
    }
    batch.objects = nullptr;
    batch.objectCount = 0;
    batch.reservedObjectCount = 0;
}

bool HasBatchDeleteObjects()
{
    return gManager != nullptr && gManager->buffer.HasDataToRead();
}

void BatchDeleteObjectInternal(const int* instanceIDs, int count)
{
    int done = 0;
    // 600 IDs go out as commands of 256, 256 and 88; a count of zero or less does nothing.
    while (done < count)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, count - done);
        LockObjectCreation();
        for (uint32_t i = 0; i < batch.reservedObjectCount; ++i)
            batch.objects[i] = Object::IDToPointer(instanceIDs[done + i]);
        UnlockObjectCreation();
        // Slots whose lookup gave null count as filled too; both steps pass over them.
        batch.objectCount = batch.reservedObjectCount;
        done += (int)batch.reservedObjectCount;
        CommitBatchDelete(batch);
    }
}

void SetBatchDeleteObserver(BatchDeleteObserver observer)
{
    gObserver.store(observer);
}
