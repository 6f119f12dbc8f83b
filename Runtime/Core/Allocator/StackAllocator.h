#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"

/// A thread's stack of temporaries (label TempAlloc): blocks are handed out by
/// moving a top pointer through one contiguous block, so allocation and release
/// in stack order cost a few instructions and need no lock. Only its own thread
/// uses it. When the stack is full, requests overflow to the TempJobAlloc
/// allocator; the overflow is remembered so that the stack can grow itself at
/// the next quiet frame.
class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int align) override;
    /// Resizes in place when the block has room (always for the topmost block), else moves.
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    /// Always accepts p: a block of the stack, or else an overflow block.
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    /// Grows the block to absorb the recorded overflow, only while the stack is empty
    /// and no overflow block is live.
    void FrameMaintenance(bool cleanup) override;

    /// True when the TempJobAlloc allocator holds p.
    bool IsOverflowAllocation(const void* p) const;
    /// Reallocates the block to n bytes; does nothing while a block of the stack is live.
    void SetBlockSize(size_t n);
    /// Adds delta to the overflow in use and raises the overflow peak.
    void UpdateShortFall(long long delta);
    void ManageSize() { FrameMaintenance(false); }

    size_t GetBlockSize() const { return m_BlockSize; }
    /// The user pointer of the topmost live block; null when the stack is empty.
    void* GetLastAllocation() const { return m_LastAlloc; }
    long long GetOverflowInUse() const { return m_OverflowInUse; }
    long long GetOverflowPeak() const { return m_OverflowPeak; }

private:
    bool InBlock(const void* p) const { return p >= m_Block && p < m_Block + m_BlockSize; }
    char* GetTop() const;
    void ReleaseBlock(void* p);
    BaseAllocator* GetOverflowAllocator() const;

    char* m_Block;
    size_t m_BlockSize;
    void* m_LastAlloc;
    int64_t m_OverflowInUse;
    int64_t m_OverflowPeak;
};
