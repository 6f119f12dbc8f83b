#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// The source of blocks under a CachedReader: a file, a byte array or blocks
/// already in memory. Block b covers stream positions b * GetCacheSize() up to
/// the next block.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase();

    /// Copies size bytes at an absolute position straight into data, bypassing the blocks.
    virtual void DirectRead(void* data, size_t position, size_t size) = 0;
    /// Makes a block available and gives its window [start, end): shorter than a
    /// block at the end of the stream, empty for a block at or past it.
    virtual void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    /// The block size in bytes, a multiple of 4.
    virtual size_t GetCacheSize() const = 0;
    /// A name for messages.
    virtual std::string GetPathName() const = 0;
    /// The stream's length in bytes.
    virtual size_t GetFileLength() const = 0;
    /// The whole stream when it is one piece of memory; here: logs an error and returns null.
    virtual uint8_t* GetAddressOfMemory();
    /// The whole stream when every block's window is a piece of one run of
    /// memory (block b at b * GetCacheSize()), so that a reader may copy across
    /// blocks at once; here: null, without a report. The run keeps its address
    /// and length while a reader holds a window into it.
    virtual const uint8_t* GetContiguousStream() const;
};

/// Copies size bytes at position through block locks, one block at a time, for
/// sources that only read by blocks. Parts that no window covers stay untouched.
void ReadFileCache(CacheReaderBase& source, void* data, size_t position, size_t size);

/// The source's GetPathName.
std::string GetNicePath(CacheReaderBase& source);
