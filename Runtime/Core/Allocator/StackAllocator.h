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
    /// True when p lies in the block of a stack, of any thread, or of a stack
    /// destroyed while blocks of it were live (their memory is kept).
    static bool IsBlockOfAnyStack(const void* p);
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
        align = BlockAlign(align);
        char* aligned = RoundUpPtr(GetTop(), align);
        const size_t used = (size_t)(aligned - m_Block);
        const size_t headerSpace = RoundUpSize(kHeaderSize, align);
        if (size > kMaxStackBlockSize || m_BlockSize <= used || m_BlockSize - used < RoundUpSize(size + headerSpace, align))
            return nullptr;
        return PushBlock(aligned + headerSpace, size);
    }
    /// AllocateInBlock at the memory manager's alignment of 16, the path inlined
    /// at every TempAlloc call site (MemoryMacros.h).
    void* AllocateInBlock16(size_t size)
    {
        char* aligned = (char*)(((uintptr_t)GetTop() + 15) & ~(uintptr_t)15);
        const size_t need = (size + kHeaderSize + 15) & ~(size_t)15;
        // Signed: a top rounded past the end of a block whose size is no multiple of 16 has no room.
        if (__builtin_expect(size > kMaxStackBlockSize || m_BlockEnd - aligned < (ptrdiff_t)need, 0))
            return nullptr;
        return PushBlock(aligned + kHeaderSize, size);
    }
    /// TryDeallocate of the topmost block, inline: false (nothing done) for any
    /// other pointer.
    bool TryDeallocateTop(void* p)
    {
        if (__builtin_expect(p != m_LastAlloc || p == nullptr, 0))
            return false;
        // The block leaves the stack, so its freed bit is of no use to anyone:
        // it is not written (a store that the next push at this place waits on).
        const Header* header = GetHeader(p);
        m_Live -= (header->sizeAndFreed >> 1) + kLiveBlock;
        // Pop every block below that was released out of order.
        void* last = header->previous;
        while (last != nullptr && __builtin_expect(GetHeader(last)->sizeAndFreed & 1, 0))
            last = GetHeader(last)->previous;
        m_LastAlloc = last;
        return true;
    }

    /// TryDeallocate of any block of the stack, inline: the topmost block is
    /// popped, another one marked released. False (nothing done) for a pointer
    /// outside the block (an overflow block).
    bool TryDeallocateInBlock(void* p)
    {
        if (TryDeallocateTop(p))
            return true;
        if (p <= m_Block || p >= m_BlockEnd)
            return false;
        ReleaseBlock(p);
        return true;
    }

    /// Shrinks the topmost block p to size bytes in place, as Reallocate does,
    /// giving the rest back to the stack; false (nothing done) for any other
    /// block or a size that is not smaller.
    bool ShrinkTop(void* p, size_t size)
    {
        if (p != m_LastAlloc || p == nullptr)
            return false;
        Header* header = GetHeader(p);
        const size_t old = header->sizeAndFreed >> 1;
        if (size >= old)
            return false;
        header->sizeAndFreed = (uint32_t)(size << 1);
        m_Live -= old - size;
        return true;
    }

    /// The sizes of the live blocks of the stack (overflow blocks not included).
    size_t GetAllocatedMemorySize() const override { return (size_t)(LoadLive() & kLiveBytesMask); }
    int GetNumberOfAllocations() const override { return (int)(LoadLive() >> kLiveBlockShift); }
    /// The header bytes of the live blocks (16 per block).
    size_t GetBookKeepingMemorySize() const override { return kHeaderSize * (size_t)GetNumberOfAllocations(); }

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
    static const size_t kHeaderAlign = alignof(Header);
    /// The alignment a block gets for align: a multiple of it and of the
    /// header's (the header ends at the user pointer, and the block after one of
    /// odd size would otherwise start it at any address).
    static size_t BlockAlign(size_t align)
    {
        return align % kHeaderAlign == 0 ? align : align * (kHeaderAlign / (align & (0 - align)));
    }
    // The size word holds size << 1 in 32 bits; larger requests always overflow.
    static const size_t kMaxStackBlockSize = 0x7FFFFFFF;
    static constexpr int kLiveBlockShift = 34;
    static constexpr uint64_t kLiveBlock = (uint64_t)1 << kLiveBlockShift;
    static constexpr uint64_t kLiveBytesMask = kLiveBlock - 1;

public:
    /// The largest block a stack takes (16 GiB): larger sizes are clamped to it
    /// (construction, growth) or refused (SetBlockSize), so that the live
    /// counts fit their word.
    static constexpr size_t kMaxBlockSize = (size_t)1 << kLiveBlockShift;

private:

    static Header* GetHeader(const void* p) { return (Header*)((char*)p - kHeaderSize); }
    static size_t GetSize(const void* p) { return GetHeader(p)->sizeAndFreed >> 1; }
    static size_t RoundUpSize(size_t value, size_t align)
    {
        if ((align & (align - 1)) == 0)
            return (value + align - 1) & ~(align - 1);
        return (value + align - 1) / align * align;
    }
    static char* RoundUpPtr(char* p, size_t align) { return (char*)RoundUpSize((size_t)(uintptr_t)p, align); }
    /// The end of the topmost live block, the block's start when the stack is
    /// empty: every push reads the header of the block below it anyway.
    char* GetTop() const
    {
        void* last = m_LastAlloc;
        return last != nullptr ? (char*)last + GetSize(last) : m_Block;
    }
    /// Writes the header of a new topmost block at p and counts it.
    void* PushBlock(char* p, size_t size)
    {
        Header* header = GetHeader(p);
        header->previous = m_LastAlloc;
        header->sizeAndFreed = (uint32_t)(size << 1);
        m_LastAlloc = p;
        const uint64_t live = m_Live + size + kLiveBlock;
        m_Live = live;
        if ((live & kLiveBytesMask) > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = (size_t)(live & kLiveBytesMask);
        return p;
    }
    /// Counts p as released and sets its freed bit; the stack does not shrink.
    void ReleaseBlock(void* p)
    {
        m_Live -= GetSize(p) + kLiveBlock;
        GetHeader(p)->sizeAndFreed |= 1;
    }
    /// The block becomes block (of size bytes) with an empty stack.
    void SetBlock(char* block, size_t size)
    {
        RecordBlock(block, size);
        m_Block = block;
        m_BlockSize = size;
        m_BlockEnd = block + size;
        m_TotalReservedBytes = size;
    }

    bool InBlock(const void* p) const { return p >= m_Block && p < m_Block + m_BlockSize; }
    BaseAllocator* GetOverflowAllocator() const;
    /// Files the stack's new block where IsBlockOfAnyStack finds it.
    void RecordBlock(const char* block, size_t size);

    char* m_Block;
    size_t m_BlockSize;
    void* m_LastAlloc;
    int64_t m_OverflowInUse;
    int64_t m_OverflowPeak;
    /// The end of the block.
    char* m_BlockEnd;
    /// The live blocks and their bytes in one word (the base counters stay 0):
    /// the bytes in the low kLiveBlockShift bits, the count above them. A push
    /// adds its size and one block, a release takes them off again: one store
    /// each, where the stores are what three pushes and three pops wait on.
    /// Neither field can carry into the other: the live bytes lie in the block,
    /// which is at most kMaxBlockSize, and every live block takes 16 bytes of
    /// header and at least 16 of the block, so the count stays below 2^29.
    /// Another thread reading the figures reads this word once.
    uint64_t m_Live;

    uint64_t LoadLive() const { return __atomic_load_n(&m_Live, __ATOMIC_RELAXED); }
};

/// The calling thread's stack while the memory manager sends TempAlloc requests
/// straight to the thread's stack (null otherwise, and on threads without one):
/// the inline paths of malloc_internal and free_alloc_internal read it.
extern __thread StackAllocator* g_ThreadTempStack __attribute__((tls_model("initial-exec")));
