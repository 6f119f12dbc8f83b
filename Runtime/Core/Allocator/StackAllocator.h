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

    /// Allocate's path inside the block, inline: null when the block has no room
    /// for the request (Allocate then overflows it).
    void* AllocateInBlock(size_t size, size_t align)
    {
        char* aligned = RoundUpPtr(GetTop(), align);
        const size_t used = (size_t)(aligned - m_Block);
        const size_t headerSpace = RoundUpSize(kHeaderSize, align);
        if (size > kMaxStackBlockSize || m_BlockSize <= used || m_BlockSize - used < RoundUpSize(size + headerSpace, align))
            return nullptr;
        char* p = aligned + headerSpace;
        Header* header = GetHeader(p);
        header->previous = m_LastAlloc;
        header->sizeAndFreed = (uint32_t)(size << 1);
        m_LastAlloc = p;
        m_TotalAllocatedBytes += size;
        m_BookKeepingMemoryUsage += kHeaderSize;
        if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_TotalAllocatedBytes;
        ++m_NumAllocations;
        return p;
    }
    /// TryDeallocate of the topmost block, inline: false (nothing done) for any
    /// other pointer.
    bool TryDeallocateTop(void* p)
    {
        if (p == nullptr || p != m_LastAlloc)
            return false;
        ReleaseBlock(p);
        do
            m_LastAlloc = GetHeader(m_LastAlloc)->previous;
        while (m_LastAlloc != nullptr && (GetHeader(m_LastAlloc)->sizeAndFreed & 1) != 0);
        return true;
    }

private:
    // Every block is preceded by a 16-byte header that ends at the user pointer;
    // the header space before the pointer is 16 rounded up to the alignment.
    struct Header
    {
        void* previous;
        uint32_t sizeAndFreed; // (size << 1) | freed
        uint32_t unused;
    };
    static const size_t kHeaderSize = 16;
    // The size word holds size << 1 in 32 bits; larger requests always overflow.
    static const size_t kMaxStackBlockSize = 0x7FFFFFFF;

    static Header* GetHeader(const void* p) { return (Header*)((char*)p - kHeaderSize); }
    static size_t GetSize(const void* p) { return GetHeader(p)->sizeAndFreed >> 1; }
    static size_t RoundUpSize(size_t value, size_t align)
    {
        if ((align & (align - 1)) == 0)
            return (value + align - 1) & ~(align - 1);
        return (value + align - 1) / align * align;
    }
    static char* RoundUpPtr(char* p, size_t align) { return (char*)RoundUpSize((size_t)(uintptr_t)p, align); }
    char* GetTop() const { return m_LastAlloc != nullptr ? (char*)m_LastAlloc + GetSize(m_LastAlloc) : m_Block; }
    void ReleaseBlock(void* p)
    {
        m_TotalAllocatedBytes -= GetSize(p);
        m_BookKeepingMemoryUsage -= kHeaderSize;
        --m_NumAllocations;
        GetHeader(p)->sizeAndFreed |= 1;
    }

    bool InBlock(const void* p) const { return p >= m_Block && p < m_Block + m_BlockSize; }
    BaseAllocator* GetOverflowAllocator() const;

    char* m_Block;
    size_t m_BlockSize;
    void* m_LastAlloc;
    int64_t m_OverflowInUse;
    int64_t m_OverflowPeak;
};

/// The calling thread's stack while the memory manager sends TempAlloc requests
/// straight to the thread's stack (null otherwise, and on threads without one):
/// the inline paths of malloc_internal and free_alloc_internal read it.
extern __thread StackAllocator* g_ThreadTempStack __attribute__((tls_model("initial-exec")));
