#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

/// Serves short-lived memory (label TempJobAlloc) that any thread allocates and
/// releases. It bump-allocates from one active block with atomic additions, so
/// concurrent allocations take no lock; a block is reused as a whole once every
/// allocation in it has been released. When no block can be had, requests
/// overflow to label TempOverflow.
class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    enum
    {
        /// A block's index lives in 8 bits of each allocation's header.
        kMaxBlocksLimit = 256
    };

    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int align) override;
    /// Keeps p when it is large enough and aligned, else moves it (null, p untouched, on failure).
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    /// The size that was asked for.
    size_t GetPtrSize(const void* p) const override;

    /// Used bytes (headers and alignment included) of every block with a live allocation.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;

    int GetBlockCount() const { return m_BlockCount.load(); }
    /// Index of the block being allocated from; -1 while overflowing.
    int GetActiveBlockIndex() const { return m_ActiveBlockIndex.load(); }
    int GetOverflowAllocationCount() const { return m_OverflowAllocationCount.load(); }
    /// Used bytes and live allocations of one block (for tests and diagnostics).
    uint32_t GetBlockUsedBytes(int index) const;
    int GetBlockLiveAllocations(int index) const;

private:
    struct Block
    {
        char* memory;
        std::atomic<uint32_t> usedBytes;
        std::atomic<int> liveAllocations;
    };

    /// Makes a drained block (or a new one) the active block. Callers hold the mutex.
    bool SelectFreeBlock();
    void* WriteHeader(char* base, size_t size, size_t align, uint32_t owner);

    Block* m_Blocks;
    std::atomic<int> m_ActiveBlockIndex;
    std::atomic<int> m_BlockCount;
    std::atomic<int> m_OverflowAllocationCount;
    uint32_t m_BlockSize;
    uint32_t m_MaxBlocks;
    Mutex m_Mutex;
};
