#include "Runtime/Serialize/CacheWrap/MemoryCacherReadBlocks.h"

#include <algorithm>

namespace
{
// The address of the empty window of a block past the end: the table has no entry for it.
uint8_t gEmptyBlockWindow[1];
}

MemoryCacherReadBlocks::~MemoryCacherReadBlocks()
{
}

void MemoryCacherReadBlocks::DirectRead(void* data, size_t position, size_t size)
{
    ReadFileCache(*this, data, position, size);
}

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    const size_t blockStart = block * m_BlockSize;
    if (blockStart >= m_FileLength)
    {
        *start = *end = gEmptyBlockWindow;
        return;
    }
    *start = m_Blocks[block];
    *end = *start + std::min(m_BlockSize, m_FileLength - blockStart);
}

std::string MemoryCacherReadBlocks::GetPathName() const
{
    return "none";
}
