#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"

/// Serves small blocks from fixed-size buckets without locks. Each bucket keeps
/// a lock-free stack of free slots of one size; slots are cut from 16 KiB chunks
/// and chunks from a few large blocks. Every chunk starts on a 16 KiB boundary
/// with its bucket's size, so a block's size is found from its address alone.
class BucketAllocator : public BaseAllocator
{
public:
    enum
    {
        kChunkSize = 16384,
        /// The chunk cursor keeps the large block index in its low 8 bits.
        kMaxLargeBlocksLimit = 256
    };

    BucketAllocator(const char* name, size_t granularity, size_t bucketCount, size_t largeBlockSize,
                    size_t maxLargeBlocks);
    ~BucketAllocator() override;

    /// A slot of the smallest bucket that holds size; null when size exceeds the
    /// largest bucket, align exceeds 16 or the bucket can no longer grow.
    void* Allocate(size_t size, int align) override;
    /// Keeps p while its bucket holds size, else moves it to a larger bucket
    /// (null, p untouched, when no bucket fits).
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    /// True when p lies in one of the large blocks.
    bool Contains(const void* p) const override;
    /// The bucket size of p's chunk; 0 when p is not in a large block.
    size_t GetPtrSize(const void* p) const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override { return 0; }

    /// (size + 15) rounded down to a multiple of 16.
    static int GetRealBucketSize(int size) { return (size + 15) & ~15; }
    int GetMaxBucketSize() const { return m_MaxBucketSize; }
    int GetBucketCount() const { return (int)m_Buckets.size(); }
    /// The bucket a request of size bytes goes to.
    int GetBucketIndex(size_t size) const { return size == 0 ? 0 : (int)((size - 1) >> m_BucketGranularityBits); }
    /// Number of chunks cut for a bucket so far.
    int GetBucketChunkCount(int index) const;
    /// False once the bucket has failed to get a chunk.
    bool CanBucketGrow(int index) const;

private:
    struct Buckets;
    struct LargeBlock
    {
        char* start;
        char* end;
        char* firstChunk;
    };

    /// Cuts the next chunk of the current large block for bucket (or takes a new large block).
    bool AddMoreBuckets(Buckets* bucket);
    /// Cuts chunk into slots of bucket and pushes them on its stack.
    void AddBlockToBuckets(Buckets* bucket, void* chunk, int chunkSize);
    /// Takes a new large block from the system; false at the maximum or when refused.
    bool AddLargeBlock();
    int GetBucketIndexOfSize(uint32_t bucketSize) const;
    static uint32_t GetChunkBucketSize(const void* p);

    uint32_t m_BucketGranularity;
    int m_BucketGranularityBits;
    int m_MaxBucketSize;
    int m_LargeBlockSize;
    LargeBlock* m_LargeBlocks;
    std::atomic<int> m_LargeBlockCount;
    std::atomic<uint32_t> m_ChunkCursor;
    int m_MaxLargeBlocks;
    dynamic_array<Buckets*> m_Buckets;
    Mutex m_NewLargeBlockMutex;
};
