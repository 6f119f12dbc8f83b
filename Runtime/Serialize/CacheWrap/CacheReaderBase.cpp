/*
 * Holds the defaults for sources that are not one piece of memory, and a copy loop that works on
 * any source through block locks alone.
 */
#include "Runtime/Serialize/CacheWrap/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

CacheReaderBase::~CacheReaderBase()
{
}

uint8_t* CacheReaderBase::GetAddressOfMemory()
{
    DebugStringToFile("GetAddressOfMemory called on CacheReaderBase which does not support it", 0, __FILE__, __LINE__, 1);
    return nullptr;
}

const uint8_t* CacheReaderBase::GetContiguousStream() const
{
    return nullptr;
}

void ReadFileCache(CacheReaderBase& source, void* data, size_t position, size_t size)
{
    const size_t blockSize = source.GetCacheSize();
    // A size of 0 must stop here, since end - 1 could wrap below.
    if (size == 0 || blockSize == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(data);
    const size_t end = position + size;
    // With 256-byte blocks, 20 bytes at 250 take 6 from block 0 and 14 from block 1. Using end - 1
    // avoids locking a further block when the range ends on a boundary.
    for (size_t block = position / blockSize; block <= (end - 1) / blockSize; ++block)
    {
        uint8_t* windowStart = nullptr;
        uint8_t* windowEnd = nullptr;
        source.LockCacheBlock(block, &windowStart, &windowEnd);
        const size_t blockStart = block * blockSize;
        const size_t windowStop = blockStart + (size_t)(windowEnd - windowStart);
        const size_t from = std::max(position, blockStart);
        const size_t to = std::min(end, windowStop);
        if (from < to)
            memcpy(out + (from - position), windowStart + (from - blockStart), to - from);
        source.UnlockCacheBlock(block);
    }
}

std::string GetNicePath(CacheReaderBase& source)
{
    return source.GetPathName();
}
