/*
 * Splits a file's bytes over blocks of one size, held in a list of slots where a null slot stands
 * for zeros. Write first adds the slots its range needs, then allocates blocks as it reaches them;
 * Read walks the same slots and produces zeros for the empty ones. Reads, writes, length changes
 * and size queries take one mutex, which Lock keeps until Unlock, so other threads wait meanwhile.
 * That mutex has to be recursive, because Lock calls Read while holding it.
 */
#include "Runtime/FileIO/Memory/MultiBlocksMemoryFileData.h"

#include <cstring>

namespace
{
const size_t kReservedBlockSlots = 64;
}

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelIdentifier label, size_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize != 0 ? blockSize : kDefaultBlockSize), m_Blocks(MemLabel(label)), m_Size(0)
{
    m_Blocks.reserve(kReservedBlockSlots);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        FreeBlock(m_Blocks[i]);
}

// Gives null when memory runs out, so callers must check before storing the block.
uint8_t* MultiBlocksMemoryFileData::AllocateBlock(bool cleared)
{
    void* block = malloc_internal((size_t)m_BlockSize, 16, GetMemLabel(), kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__);
    // Bytes of a block that no write reached read as zeros.
    if (block != nullptr && cleared)
        std::memset(block, 0, (size_t)m_BlockSize);
    return static_cast<uint8_t*>(block);
}

// Null arrives here too: the destructor and ResizeBlockList pass on each slot, filled or not.
void MultiBlocksMemoryFileData::FreeBlock(uint8_t* block)
{
    free_alloc_internal(block, GetMemLabel());
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(size_t index) const
{
    Mutex::AutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

// Expects m_Mutex to be held. New slots start as null, so growing the list allocates no blocks.
bool MultiBlocksMemoryFileData::ResizeBlockList(uint64_t count)
{
    if (count > SIZE_MAX / sizeof(uint8_t*))
        return false;
    // The pointers have to be freed before the list shrinks and forgets them; when the list grows,
    // this loop does not run.
    for (size_t i = (size_t)count; i < m_Blocks.size(); ++i)
        FreeBlock(m_Blocks[i]);
    m_Blocks.resize_initialized((size_t)count, nullptr, true);
    return m_Blocks.size() == count;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    // Keeps position + size from wrapping round to a small end.
    if (size > UINT64_MAX - position)
        return 0;
    // One slot more than the full blocks in front of the end: with 8192-byte blocks, an end of
    // 8192 gives 2 slots, the second staying null until a write reaches it.
    const uint64_t needed = (position + size) / m_BlockSize + 1;
    if (needed > m_Blocks.size() && !ResizeBlockList(needed))
        return 0;

    if (size == 0)
    {
        // An empty write beyond the end still lengthens the file: at position 20000 it makes 3
        // slots of 8192 bytes and a size of 20000, without allocating a block.
        if (position > m_Size)
            m_Size = position;
        return 0;
    }

    const uint8_t* source = static_cast<const uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t at = position + done;
        const size_t index = (size_t)(at / m_BlockSize);
        const uint64_t offset = at % m_BlockSize;
        // A write of 1000 bytes at 8000 puts 192 bytes at the end of block 0 (8192 - 8000) and the
        // other 808 at the start of block 1.
        uint64_t chunk = m_BlockSize - offset;
        if (chunk > size - done)
            chunk = size - done;
        if (m_Blocks[index] == nullptr)
        {
            // Without memory the loop ends early: chunks already copied stay, and the caller
            // learns of the short write from the returned count.
            uint8_t* block = AllocateBlock(false);
            if (block == nullptr)
                break;
            // Only the bytes this write leaves untouched need clearing.
            std::memset(block, 0, (size_t)offset);
            std::memset(block + offset + chunk, 0, (size_t)(m_BlockSize - offset - chunk));
            m_Blocks[index] = block;
        }
        std::memcpy(m_Blocks[index] + offset, source + done, (size_t)chunk);
        done += chunk;
    }
    if (position + done > m_Size)
        m_Size = position + done;
    return done;
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer) const
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    // Compared by subtraction, as position + size could overflow; the check above keeps m_Size -
    // position positive.
    if (size > m_Size - position)
        size = m_Size - position;

    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t at = position + done;
        const size_t index = (size_t)(at / m_BlockSize);
        if (index >= m_Blocks.size())
            break;
        const uint64_t offset = at % m_BlockSize;
        uint64_t chunk = m_BlockSize - offset;
        if (chunk > size - done)
            chunk = size - done;
        if (m_Blocks[index] != nullptr)
            std::memcpy(destination + done, m_Blocks[index] + offset, (size_t)chunk);
        else
            std::memset(destination + done, 0, (size_t)chunk);
        done += chunk;
    }
    return done;
}

void MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    // Rounds up without adding to length first, so even the largest length cannot overflow: 8192
    // gives 1 block, 8193 gives 2 and 0 gives none.
    const uint64_t blocks = length / m_BlockSize + (length % m_BlockSize != 0 ? 1 : 0);
    if (!ResizeBlockList(blocks))
        return;
    m_Size = length;
}

uint64_t MultiBlocksMemoryFileData::Size() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

// On success the mutex stays taken, even for empty contents where null is given out, so each true
// answer needs one Unlock. Changes made in a contiguous copy do not reach the blocks.
bool MultiBlocksMemoryFileData::Lock(void** block)
{
    m_Mutex.Lock();
    void* out = nullptr;
    if (m_Size > m_BlockSize)
    {
        out = malloc_internal((size_t)m_Size, 16, GetMemLabel(), kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                              __LINE__);
        if (out == nullptr)
        {
            m_Mutex.Unlock();
            return false;
        }
        Read(0, m_Size, out);
    }
    else if (m_Size != 0)
    {
        // Contents that were only sized, never written, still get a real block.
        if (m_Blocks.size() == 0)
            m_Blocks.resize_initialized(1, nullptr);
        if (m_Blocks.size() != 0 && m_Blocks[0] == nullptr)
            m_Blocks[0] = AllocateBlock(true);
        out = m_Blocks.size() != 0 ? m_Blocks[0] : nullptr;
    }
    if (block != nullptr)
        *block = out;
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* block)
{
    // Anything but block 0 is a copy made by Lock. The comparison must come before the mutex is
    // released, while other threads cannot replace block 0.
    if (block != nullptr && (m_Blocks.size() == 0 || block != m_Blocks[0]))
        free_alloc_internal(block, GetMemLabel());
    m_Mutex.Unlock();
}
