#pragma once

#include "Runtime/Physics2D/solver/b2Settings.h"

constexpr int32 b2_chunkSize = 16 * 1024;
constexpr int32 b2_maxBlockSize = 640;
constexpr int32 b2_blockSizes = 14;
constexpr int32 b2_chunkArrayIncrement = 128;

struct b2Block;
struct b2Chunk;

/// A pool of small blocks in 14 size classes up to 640 bytes. Chunks of 16384
/// bytes are cut into blocks of one class and kept until Clear or destruction;
/// larger requests go to b2Alloc. Free must be given the size passed to Allocate.
class b2BlockAllocator
{
public:
    b2BlockAllocator();
    ~b2BlockAllocator();

    b2BlockAllocator(const b2BlockAllocator&) = delete;
    b2BlockAllocator& operator=(const b2BlockAllocator&) = delete;

    /// A block of at least size bytes; null for size 0.
    void* Allocate(int32 size);
    /// Returns a block; size must be the size given to Allocate.
    void Free(void* p, int32 size);
    /// Frees every chunk; the chunk table keeps its capacity.
    void Clear();

    /// Chunks in use and capacity of the chunk table.
    int32 GetChunkCount() const { return m_chunkCount; }
    int32 GetChunkSpace() const { return m_chunkSpace; }

    static const int32 s_blockSizes[b2_blockSizes];
    static uint8 s_blockSizeLookup[b2_maxBlockSize + 1];
    static bool s_blockSizeLookupInitialized;

private:
    b2Chunk* m_chunks;
    int32 m_chunkCount;
    int32 m_chunkSpace;
    b2Block* m_freeLists[b2_blockSizes];
};
