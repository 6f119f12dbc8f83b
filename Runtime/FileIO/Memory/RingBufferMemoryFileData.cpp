/*
 * Passes a byte stream from a writer to a reader through a list of blocks, the first of which
 * begins at stream position m_StartOffset. Write asks GetWritePtr for room, copies, and only then
 * counts the bytes in m_FilledBytes, which is as far as Read looks. Read leaves the bytes in
 * place; the reader calls ConsumeReadBytes to move finished blocks to m_FreeBlocks, where
 * GetWritePtr takes them up again. In blocking mode that call also signals the semaphore on which
 * a writer with too much backlog waits.
 */
#include "Runtime/FileIO/Memory/RingBufferMemoryFileData.h"

#include <cstring>

namespace
{
const size_t kReservedRingSlots = 8;
}

// A block size of 0 becomes 1, since positions are divided by it.
RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabelIdentifier label, size_t blockSize)
    : MemoryFileData(label)
    , m_StartOffset(0)
    , m_Blocks(MemLabel(label))
    , m_FreeBlocks(MemLabel(label))
    , m_FilledBytes(0)
    , m_BlockSize(blockSize != 0 ? blockSize : 1)
    , m_Finished(false)
    , m_NonBlocking(true)
{
    m_Blocks.reserve(kReservedRingSlots);
    m_FreeBlocks.reserve(kReservedRingSlots);
    m_Semaphore.Create();
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    // Both flags are set before the signal: a released writer finds blocking off, and m_Finished
    // keeps SetBlocking from turning it on again.
    m_NonBlocking = true;
    m_Finished = true;
    m_Semaphore.Signal();
    // A block is in one of the two lists at a time, so the two loops together free it once.
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        free_alloc_internal(m_Blocks[i], GetMemLabel());
    for (size_t i = 0; i < m_FreeBlocks.size(); ++i)
        free_alloc_internal(m_FreeBlocks[i], GetMemLabel());
    m_Semaphore.Destroy();
}

bool RingBufferMemoryFileData::Lock(void**)
{
    return false;
}

void RingBufferMemoryFileData::Unlock(void*)
{
}

void RingBufferMemoryFileData::SetLength(uint64_t)
{
}

uint64_t RingBufferMemoryFileData::Size() const
{
    Mutex::AutoLock lock(m_Mutex);
    // Consumed bytes count too: ConsumeReadBytes moves them from m_FilledBytes to m_StartOffset,
    // which leaves the sum unchanged.
    return m_StartOffset + m_FilledBytes;
}

uint64_t RingBufferMemoryFileData::GetStartOffset() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_StartOffset;
}

void* RingBufferMemoryFileData::GetWritePtr(uint64_t position, size_t& size)
{
    m_Mutex.Lock();
    // With 4096-byte blocks the writer waits once more than 28672 bytes (7 * 4096) are unconsumed.
    if (!m_NonBlocking && m_FilledBytes > kMaxBacklogBlocks * m_BlockSize)
    {
        // The mutex must be free during the wait, because ConsumeReadBytes and SetBlocking need it
        // to send the signal.
        m_Mutex.Unlock();
        if (!m_NonBlocking)
            m_Semaphore.WaitForSignal();
        m_Mutex.Lock();
    }

    // Tested only after the wait, as the reader may have moved m_StartOffset meanwhile.
    if (position < m_StartOffset)
    {
        m_Mutex.Unlock();
        return nullptr;
    }
    // With blocks of 100 and a start offset of 200, position 350 is relative 150: block 1, offset
    // 50, and size is cut to at most 50.
    const uint64_t relative = position - m_StartOffset;
    const uint64_t index = relative / m_BlockSize;
    const uint64_t offset = relative % m_BlockSize;
    if (size > m_BlockSize - offset)
        size = (size_t)(m_BlockSize - offset);

    // Writes come in stream order: at most one new block is ever needed.
    if (index > m_Blocks.size())
    {
        m_Mutex.Unlock();
        return nullptr;
    }
    if (index == m_Blocks.size())
    {
        uint8_t* block;
        if (m_FreeBlocks.size() != 0)
        {
            // Reused blocks keep their old bytes; m_FilledBytes keeps Read from reaching them
            // before they are overwritten.
            block = m_FreeBlocks.back();
            m_FreeBlocks.pop_back();
        }
        else
        {
            block = static_cast<uint8_t*>(malloc_internal((size_t)m_BlockSize, 16, GetMemLabel(),
                                                          kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        }
        const size_t count = m_Blocks.size();
        if (block != nullptr)
            m_Blocks.push_back(block);
        if (block == nullptr || m_Blocks.size() == count)
        {
            // A block that did not get into the list would be reachable from nowhere, so it is
            // freed here.
            if (block != nullptr)
                free_alloc_internal(block, GetMemLabel());
            m_Mutex.Unlock();
            return nullptr;
        }
    }
    uint8_t* result = m_Blocks[(size_t)index] + offset;
    m_Mutex.Unlock();
    return result;
}

uint64_t RingBufferMemoryFileData::Write(uint64_t position, uint64_t size, const void* buffer)
{
    if (size == 0)
        return 0;
    const uint8_t* source = static_cast<const uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t rest = size - done;
        // GetWritePtr takes a size_t, so a larger rest is capped first; it then cuts chunk to what
        // fits in the block.
        size_t chunk = rest > SIZE_MAX ? SIZE_MAX : (size_t)rest;
        void* target = GetWritePtr(position + done, chunk);
        if (target == nullptr || chunk == 0)
            break;
        std::memcpy(target, source + done, chunk);
        {
            // Counted after the copy, so that Read cannot see bytes that are still being written.
            Mutex::AutoLock lock(m_Mutex);
            m_FilledBytes += chunk;
        }
        done += chunk;
    }
    return done;
}

uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer) const
{
    if (size == 0)
        return 0;
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const uint8_t* source;
        uint64_t chunk;
        {
            // The lock covers only finding the chunk, which lets the writer append during the
            // copy.
            Mutex::AutoLock lock(m_Mutex);
            const uint64_t at = position + done;
            if (at < m_StartOffset)
                break;
            const uint64_t relative = at - m_StartOffset;
            const uint64_t index = relative / m_BlockSize;
            if (index >= m_Blocks.size() || relative >= m_FilledBytes)
                break;
            const uint64_t offset = relative % m_BlockSize;
            // The smallest of three limits wins. With blocks of 100, 250 bytes filled and nothing
            // consumed, reading 100 bytes at 180 takes 20, then 50, and returns 70.
            chunk = size - done;
            if (chunk > m_FilledBytes - relative)
                chunk = m_FilledBytes - relative;
            if (chunk > m_BlockSize - offset)
                chunk = m_BlockSize - offset;
            source = m_Blocks[(size_t)index] + offset;
        }
        // Only the reader recycles blocks, so the block stays put while it copies.
        std::memcpy(destination + done, source, (size_t)chunk);
        done += chunk;
    }
    return done;
}

void RingBufferMemoryFileData::ConsumeReadBytes(uint64_t position)
{
    bool moved = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        // A block ending exactly at position stays: with blocks of 100, position 200 recycles the
        // first block (100 < 200) but not the second. The last condition keeps m_FilledBytes from
        // dropping below zero.
        while (m_Blocks.size() != 0 && m_StartOffset + m_BlockSize < position && m_FilledBytes >= m_BlockSize)
        {
            uint8_t* block = m_Blocks[0];
            // m_Blocks[0] has to hold the byte at m_StartOffset, so removing it and advancing the
            // offset by one block belong together.
            m_Blocks.erase(m_Blocks.begin());
            m_FreeBlocks.push_back(block);
            m_StartOffset += m_BlockSize;
            m_FilledBytes -= m_BlockSize;
            moved = true;
        }
        // Under the lock: SetBlocking(true) remakes the semaphore under it.
        if (moved && !m_NonBlocking)
            m_Semaphore.Signal();
    }
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    // The semaphore is signalled and remade under the lock, so that a signal
    // never meets a semaphore being destroyed (a converter stopping while its
    // thread switches blocking on).
    Mutex::AutoLock lock(m_Mutex);
    if (!blocking)
    {
        // Set before the signal, so a writer that has not begun to wait can still see it in
        // GetWritePtr and skip the wait.
        m_NonBlocking = true;
        m_Semaphore.Signal();
        return;
    }
    // A writer can only be waiting in blocking mode; then the semaphore stays.
    if (m_NonBlocking)
        m_Semaphore.Reset();
    if (!m_Finished)
        m_NonBlocking = false;
}
