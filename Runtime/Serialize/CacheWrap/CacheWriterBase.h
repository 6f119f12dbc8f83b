#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// The sink of blocks under a CachedWriter: a growable byte array or blocks in
/// memory. Block b covers stream positions b * GetCacheSize() up to the next block.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase();

    /// Ends writing at size bytes; whether the data is complete.
    virtual bool CompleteWriting(size_t size) = 0;
    /// Here: does nothing and returns false.
    virtual bool WriteHeaderAndCloseFile(void* header, size_t position, size_t size);
    /// Makes a block writable and gives its window [start, end).
    virtual void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    /// The block size in bytes, a multiple of 4.
    virtual size_t GetCacheSize() const = 0;
    /// A name for messages.
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    /// Here: logs an error and returns null.
    virtual uint8_t* GetAddressOfMemory();
};
