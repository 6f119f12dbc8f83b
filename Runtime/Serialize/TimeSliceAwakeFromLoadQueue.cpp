#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <chrono>
#include <cstring>

struct SingleWriterByteFifo::Block
{
    uint8_t* buffer;
    size_t size;
    std::atomic<size_t> readCount;
    std::atomic<size_t> writeCount;
    std::atomic<Block*> next;
};

SingleWriterByteFifo::SingleWriterByteFifo(size_t firstBlockSize)
    : m_FirstBlockSize(firstBlockSize), m_First(nullptr), m_Last(nullptr), m_Capacity(0), m_StoredBytes(0), m_BlockCount(0)
{
    Reset();
}

SingleWriterByteFifo::~SingleWriterByteFifo()
{
    while (m_First != nullptr)
    {
        Block* next = m_First->next.load(std::memory_order_relaxed);
        DestroyBlock(m_First);
        m_First = next;
    }
}

SingleWriterByteFifo::Block* SingleWriterByteFifo::CreateBlock(size_t size)
{
    Block* block = ORVEL_NEW(Block, kMemSerialization)();
    block->buffer = static_cast<uint8_t*>(ORVEL_MALLOC(kMemSerialization, size));
    block->size = size;
    block->readCount.store(0, std::memory_order_relaxed);
    block->writeCount.store(0, std::memory_order_relaxed);
    block->next.store(nullptr, std::memory_order_relaxed);
    return block;
}

void SingleWriterByteFifo::DestroyBlock(Block* block)
{
    ORVEL_FREE(kMemSerialization, block->buffer);
    ORVEL_DELETE(block, kMemSerialization);
}

void SingleWriterByteFifo::Reset()
{
    while (m_First != nullptr)
    {
        Block* next = m_First->next.load(std::memory_order_relaxed);
        DestroyBlock(m_First);
        m_First = next;
    }
    size_t size = 1;
    while (size < m_FirstBlockSize)
        size <<= 1;
    m_First = m_Last = CreateBlock(size);
    m_Capacity.store(size, std::memory_order_release);
    m_StoredBytes.store(0, std::memory_order_release);
    m_BlockCount.store(1, std::memory_order_release);
}

void SingleWriterByteFifo::Write(const void* data, size_t size)
{
    Block* block = m_Last;
    size_t write = block->writeCount.load(std::memory_order_relaxed);
    size_t read = block->readCount.load(std::memory_order_acquire);
    if (write - read + size > block->size)
    {
        // The writer never returns to a full block: everything after it goes to the new one.
        size_t newSize = m_Capacity.load(std::memory_order_relaxed);
        while (newSize < size)
            newSize <<= 1;
        Block* next = CreateBlock(newSize);
        m_Capacity.fetch_add(newSize, std::memory_order_release);
        m_BlockCount.fetch_add(1, std::memory_order_release);
        block->next.store(next, std::memory_order_release);
        m_Last = block = next;
        write = 0;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t position = write & (block->size - 1);
    size_t first = block->size - position < size ? block->size - position : size;
    memcpy(block->buffer + position, bytes, first);
    memcpy(block->buffer, bytes + first, size - first);
    block->writeCount.store(write + size, std::memory_order_release);
    m_StoredBytes.fetch_add(size, std::memory_order_release);
}

SingleWriterByteFifo::Block* SingleWriterByteFifo::ReadBlock()
{
    for (;;)
    {
        Block* block = m_First;
        Block* next = block->next.load(std::memory_order_acquire);
        // Once a successor exists the writer is done with this block, so its
        // write count read after the link is final.
        if (block->readCount.load(std::memory_order_relaxed) != block->writeCount.load(std::memory_order_acquire))
            return block;
        if (next == nullptr)
            return block;
        m_First = next;
        DestroyBlock(block);
        m_BlockCount.fetch_sub(1, std::memory_order_release);
    }
}

bool SingleWriterByteFifo::Peek(void* data, size_t size)
{
    Block* block = ReadBlock();
    size_t read = block->readCount.load(std::memory_order_relaxed);
    size_t write = block->writeCount.load(std::memory_order_acquire);
    if (write - read < size)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    size_t position = read & (block->size - 1);
    size_t first = block->size - position < size ? block->size - position : size;
    memcpy(bytes, block->buffer + position, first);
    memcpy(bytes + first, block->buffer, size - first);
    return true;
}

void SingleWriterByteFifo::Consume(size_t size)
{
    Block* block = ReadBlock();
    block->readCount.store(block->readCount.load(std::memory_order_relaxed) + size, std::memory_order_release);
    m_StoredBytes.fetch_sub(size, std::memory_order_acq_rel);
}

namespace
{
const size_t kReadyFirstBlockBytes = 4096;
const size_t kPendingUploadFirstBlockBytes = 512 * sizeof(TimeSliceAwakeFromLoadQueue::PendingUpload);

long long ElapsedMS(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
}

TimeSliceAwakeFromLoadQueue::TimeSliceAwakeFromLoadQueue()
    : m_Ready(kReadyFirstBlockBytes), m_PendingUploads(kPendingUploadFirstBlockBytes)
{
}

void TimeSliceAwakeFromLoadQueue::AddReady(int instanceID)
{
    m_Ready.Write(&instanceID, sizeof(instanceID));
}

void TimeSliceAwakeFromLoadQueue::AddPendingUpload(const AsyncFence& fence, int instanceID)
{
    const PendingUpload entry = { fence, instanceID };
    m_PendingUploads.Write(&entry, sizeof(entry));
}

bool TimeSliceAwakeFromLoadQueue::IntegrateTimeSliced(int timeoutMS)
{
    if (IsEmpty())
        return true;
    PersistentManager& manager = GetPersistentManager();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int instanceID;
    while (ElapsedMS(start) < timeoutMS && m_Ready.Peek(&instanceID, sizeof(instanceID)))
    {
        if (!manager.TryLockIntegrationMutex())
            return false;
        manager.IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID);
        m_Ready.Consume(sizeof(instanceID));
    }
    if (ElapsedMS(start) >= timeoutMS)
        return IsEmpty();

    PendingUpload entry;
    while (ElapsedMS(start) < timeoutMS && m_PendingUploads.Peek(&entry, sizeof(entry)))
    {
        if (!AsyncUploadHasCompleted(entry.fence))
            return false;
        if (!manager.TryLockIntegrationMutex())
            return false;
        manager.IntegrateObjectAndUnlockIntegrationMutexInternal(entry.instanceID);
        m_PendingUploads.Consume(sizeof(entry));
    }
    return IsEmpty();
}

void TimeSliceAwakeFromLoadQueue::FreeBlocks()
{
    m_Ready.Reset();
    m_PendingUploads.Reset();
}

void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object& object, void* userData)
{
    TimeSliceAwakeFromLoadQueue& queue = *static_cast<TimeSliceAwakeFromLoadQueue*>(userData);
    AsyncFence fence = AsyncUploadFenceOf(object);
    if (fence.instruction != nullptr)
        queue.AddPendingUpload(fence, object.GetInstanceID());
    const int classID = object.GetClassID();
    if (Object::IsDerivedFromClassID(classID, ClassTraits_AnimationClip::kClassID) || Object::IsDerivedFromClassID(classID, ClassTraits_Texture::kClassID) ||
        Object::IsDerivedFromClassID(classID, ClassTraits_Mesh::kClassID))
        queue.AddReady(object.GetInstanceID());
}

bool IsTimeslicableAsset(int classID)
{
    static const int kTimeSliced[] = {ClassTraits_Material::kClassID, ClassTraits_Sprite::kClassID, ClassTraits_AnimationClip::kClassID, ClassTraits_Texture::kClassID, ClassTraits_Mesh::kClassID};
    for (int base : kTimeSliced)
        if (Object::IsDerivedFromClassID(classID, base))
            return true;
    return false;
}
