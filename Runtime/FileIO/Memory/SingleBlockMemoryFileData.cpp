/*
 * Keeps a file's contents in one contiguous buffer, with m_Size bytes in use out of m_Capacity.
 * Write and SetLength call Reallocate when the capacity is too small, which also turns a borrowed
 * buffer into an owned one. Lock hands out the buffer itself, not a copy, and holds the mutex
 * until Unlock, so other threads can neither move nor resize it meanwhile.
 */
#include "Runtime/FileIO/Memory/SingleBlockMemoryFileData.h"

#include <cstring>

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelIdentifier label, void* data, size_t size, bool owns)
    : MemoryFileData(label), m_Data(nullptr), m_Size(0), m_Capacity(0), m_Owned(true)
{
    if (data != nullptr && size != 0)
    {
        m_Data = static_cast<uint8_t*>(data);
        m_Size = size;
        m_Capacity = size;
        m_Owned = owns;
    }
    else if (data == nullptr && size != 0)
    {
        // Sets only the capacity; m_Size stays 0, so the file starts out empty.
        Reallocate(size);
    }
    else if (data != nullptr && owns)
    {
        // An empty buffer handed over is not kept, but it is ours to free.
        free_alloc_internal(data, label);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned)
        free_alloc_internal(m_Data, GetMemLabel());
}

// Leaves all fields as they were on failure, so the old contents remain usable. m_Size is the
// caller's to update.
bool SingleBlockMemoryFileData::Reallocate(uint64_t capacity)
{
    if (capacity > SIZE_MAX)
        return false;
    uint8_t* data;
    if (m_Owned)
    {
        data = static_cast<uint8_t*>(realloc_internal(m_Data, (size_t)capacity, 16, GetMemLabel(),
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        // Null counts as failure only when bytes were asked for.
        if (data == nullptr && capacity != 0)
            return false;
    }
    else
    {
        data = static_cast<uint8_t*>(malloc_internal((size_t)capacity, 16, GetMemLabel(),
                                                     kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (data == nullptr)
            return false;
        // Copies no more than fits the new buffer. The borrowed one is left to its owner, and from
        // here on this object frees its own.
        const uint64_t kept = m_Size < capacity ? m_Size : capacity;
        if (kept != 0)
            std::memcpy(data, m_Data, (size_t)kept);
        m_Owned = true;
    }
    m_Data = data;
    m_Capacity = capacity;
    return true;
}

bool SingleBlockMemoryFileData::Lock(void** block)
{
    m_Mutex.Lock();
    if (block != nullptr)
        *block = m_Size != 0 ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer) const
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    if (size > m_Size - position)
        size = m_Size - position;
    if (size != 0)
        std::memcpy(buffer, m_Data + position, (size_t)size);
    return size;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Owned)
    {
        // Writing 30 bytes at 90 into a borrowed buffer of 100 stores 10 and returns 10. The end
        // then never passes the capacity, so the growth below is not reached.
        if (position >= m_Capacity)
            return 0;
        if (size > m_Capacity - position)
            size = m_Capacity - position;
    }
    if (size > UINT64_MAX - position)
        return 0;
    const uint64_t end = position + size;
    if (end > m_Capacity)
    {
        // Doubling keeps a run of small appends from reallocating each time: a capacity of 100
        // becomes 200 for an end of 130, but 500 for an end of 500.
        const uint64_t doubled = m_Capacity * 2;
        if (!Reallocate(doubled > end ? doubled : end))
            return 0;
    }
    if (size != 0)
        std::memcpy(m_Data + position, buffer, (size_t)size);
    // Overwriting bytes inside the file leaves its size alone.
    if (end > m_Size)
        m_Size = end;
    return size;
}

void SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    // Shortening keeps the buffer and its capacity; if growing fails, the old length stays.
    if (length > m_Capacity && !Reallocate(length))
        return;
    m_Size = length;
}

uint64_t SingleBlockMemoryFileData::Size() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}
