#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

namespace
{
// The address of an empty window when the array has no storage.
uint8_t gEmptyWindow[1];
}

MemoryCacheReader::~MemoryCacheReader()
{
}

void MemoryCacheReader::DirectRead(void* data, size_t position, size_t size)
{
    const size_t length = m_Data.size();
    if (position >= length)
        return;
    memcpy(data, m_Data.data() + position, std::min(size, length - position));
}

void MemoryCacheReader::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    ++m_LockCount;
    const size_t length = m_Data.size();
    uint8_t* base = m_Data.data() != nullptr ? m_Data.data() : gEmptyWindow;
    const size_t blockStart = block * kCacheSize;
    if (blockStart >= length)
    {
        // At or past the end: an empty window.
        *start = *end = base + length;
        return;
    }
    *start = base + blockStart;
    *end = *start + std::min(kCacheSize, length - blockStart);
}

void MemoryCacheReader::UnlockCacheBlock(size_t /*block*/)
{
    --m_LockCount;
}

std::string MemoryCacheReader::GetPathName() const
{
    return "MemoryStream";
}
