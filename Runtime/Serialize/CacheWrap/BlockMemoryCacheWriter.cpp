/*
 * Backs a memory stream with separately allocated blocks: locking a block grows the table up to
 * it, and completing a write trims the table. Growing moves only the pointer array, so windows
 * already handed out stay valid.
 */
#include "Runtime/Serialize/CacheWrap/BlockMemoryCacheWriter.h"

#include <algorithm>

namespace
{
// The window given for a block that could not be allocated: writes into it go nowhere.
uint8_t gNoBlock[1];

const size_t kInitialBlockCapacity = 256;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelIdentifier label, MemLabelIdentifier arrayLabel)
    : m_FileLength(0), m_LockCount(0), m_Label(label), m_Blocks(MemLabel(arrayLabel))
{
    m_Blocks.reserve(kInitialBlockCapacity);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
    m_Blocks.clear_dealloc();
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    // Sizes 600 and 512 both give 3 blocks, so the block holding the end position exists even on a
    // boundary.
    ResizeBlocks(size / kCacheSize + 1);
    // Without memory for every block the stream ends with the last block there is.
    m_FileLength = std::min(size, m_Blocks.size() * kCacheSize);
    return true;
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    // Runs only when shrinking; the pointers must be freed before the array drops them.
    for (size_t i = count; i < m_Blocks.size(); ++i)
        free_alloc_internal(m_Blocks[i], m_Label);
    if (count <= m_Blocks.size())
    {
        m_Blocks.resize_uninitialized(count);
        return;
    }

    if (m_Blocks.capacity() < count)
        m_Blocks.reserve(std::max(m_Blocks.capacity() * 2, count));
    // The capacity test ends the loop if the reserve above got no room.
    while (m_Blocks.size() < count && m_Blocks.size() < m_Blocks.capacity())
    {
        uint8_t* block = static_cast<uint8_t*>(malloc_internal(kCacheSize, 16, m_Label, 0, __FILE__, __LINE__));
        if (block == nullptr)
            return;
        m_Blocks.push_back(block);
    }
}

void BlockMemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    // The maximum keeps a lock on an early block from trimming later ones.
    ResizeBlocks(std::max(block + 1, m_Blocks.size()));
    // Counted even when the block is missing, so the matching unlock balances.
    ++m_LockCount;
    if (block >= m_Blocks.size())
    {
        // Out of memory (already reported).
        *start = *end = gNoBlock;
        return;
    }
    *start = m_Blocks[block];
    *end = *start + kCacheSize;
}

void BlockMemoryCacheWriter::UnlockCacheBlock(size_t /*block*/)
{
    --m_LockCount;
}

std::string BlockMemoryCacheWriter::GetPathName() const
{
    return "MemoryStream";
}
