#include "Runtime/Core/Allocator/StackAllocator.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryManager.h"

// Every block is preceded by a 16-byte header that ends at the user pointer; the
// header space before the pointer is 16 rounded up to the alignment.
namespace
{
struct StackHeader
{
    void* previous;
    uint32_t sizeAndFreed; // (size << 1) | freed
    uint32_t unused;
};
static_assert(sizeof(StackHeader) == 16, "stack header is 16 bytes");

const size_t kHeaderSize = sizeof(StackHeader);
// The size word holds size << 1 in 32 bits; larger requests always overflow.
const size_t kMaxStackBlockSize = 0x7FFFFFFF;
const size_t kLinearGrowthLimit = 1048576;

inline StackHeader* GetHeader(const void* p) { return (StackHeader*)((char*)p - kHeaderSize); }
inline size_t GetSize(const void* p) { return GetHeader(p)->sizeAndFreed >> 1; }
inline bool IsFreed(const void* p) { return (GetHeader(p)->sizeAndFreed & 1) != 0; }

inline size_t RoundUp(size_t value, size_t align)
{
    if ((align & (align - 1)) == 0)
        return (value + align - 1) & ~(align - 1);
    return (value + align - 1) / align * align;
}
inline bool IsAligned(const void* p, size_t align)
{
    return (align & (align - 1)) == 0 ? ((uintptr_t)p & (align - 1)) == 0 : (uintptr_t)p % align == 0;
}
inline char* RoundUp(char* p, size_t align) { return (char*)RoundUp((size_t)(uintptr_t)p, align); }
inline size_t ValidAlign(int align) { return align < 1 ? 1 : (size_t)align; }
inline int OverflowAlign(int align) { return ((ValidAlign(align) - 1) | 15) + 1; }
}

StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name)
    , m_Block((char*)MemoryManager::LowLevelAllocate(blockSize))
    , m_BlockSize(m_Block != nullptr ? blockSize : 0)
    , m_LastAlloc(nullptr)
    , m_OverflowInUse(0)
    , m_OverflowPeak(0)
{
    m_TotalReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
}

BaseAllocator* StackAllocator::GetOverflowAllocator() const
{
    return GetMemoryManager().GetAllocator(kMemTempJobAlloc);
}

inline char* StackAllocator::GetTop() const
{
    return m_LastAlloc != nullptr ? (char*)m_LastAlloc + GetSize(m_LastAlloc) : m_Block;
}

void* StackAllocator::Allocate(size_t size, int alignArg)
{
    size_t align = ValidAlign(alignArg);
    char* aligned = RoundUp(GetTop(), align);
    size_t used = (size_t)(aligned - m_Block);
    size_t headerSpace = RoundUp(kHeaderSize, align);

    if (size <= kMaxStackBlockSize && m_BlockSize > used)
    {
        size_t need = RoundUp(size + headerSpace, align);
        if (m_BlockSize - used >= need)
        {
            char* p = aligned + headerSpace;
            StackHeader* header = GetHeader(p);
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
    }

    BaseAllocator* overflow = GetOverflowAllocator();
    void* p = overflow->Allocate(size, OverflowAlign(alignArg));
    if (p == nullptr)
        return nullptr;
    UpdateShortFall((long long)overflow->GetPtrSize(p));
    return p;
}

void StackAllocator::ReleaseBlock(void* p)
{
    m_TotalAllocatedBytes -= GetSize(p);
    m_BookKeepingMemoryUsage -= kHeaderSize;
    --m_NumAllocations;
    GetHeader(p)->sizeAndFreed |= 1;
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (p == m_LastAlloc)
    {
        ReleaseBlock(p);
        do
            m_LastAlloc = GetHeader(m_LastAlloc)->previous;
        while (m_LastAlloc != nullptr && IsFreed(m_LastAlloc));
        return true;
    }
    if (InBlock(p))
    {
        // Released out of order: the stack shrinks once the blocks above it go.
        ReleaseBlock(p);
        return true;
    }
    BaseAllocator* overflow = GetOverflowAllocator();
    UpdateShortFall(-(long long)overflow->GetPtrSize(p));
    overflow->Deallocate(p);
    return true;
}

void StackAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

void* StackAllocator::Reallocate(void* p, size_t size, int alignArg)
{
    if (p == nullptr)
        return Allocate(size, alignArg);
    size_t align = ValidAlign(alignArg);

    if (InBlock(p))
    {
        char* alignedTop = RoundUp(GetTop(), align);
        size_t freeBytes = alignedTop - m_Block < (ptrdiff_t)m_BlockSize ? m_BlockSize - (alignedTop - m_Block) : 0;
        size_t old = GetSize(p);
        bool aligned = IsAligned(p, align);
        if ((old >= size || p == m_LastAlloc) && aligned && freeBytes + old > size && size <= kMaxStackBlockSize)
        {
            StackHeader* header = GetHeader(p);
            header->sizeAndFreed = (uint32_t)(size << 1) | (header->sizeAndFreed & 1);
            m_TotalAllocatedBytes += size - old;
            if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
                m_PeakAllocatedBytes = m_TotalAllocatedBytes;
            return p;
        }
        void* newBlock = Allocate(size, alignArg);
        // On failure the old block stays valid, as the caller still owns it.
        if (newBlock == nullptr)
            return nullptr;
        memcpy(newBlock, p, old < size ? old : size);
        Deallocate(p);
        return newBlock;
    }

    BaseAllocator* overflow = GetOverflowAllocator();
    size_t oldSize = overflow->GetPtrSize(p);
    void* newBlock = overflow->Reallocate(p, size, OverflowAlign(alignArg));
    // A failed reallocation leaves the old overflow block live and counted.
    if (newBlock == nullptr)
        return nullptr;
    UpdateShortFall((long long)overflow->GetPtrSize(newBlock) - (long long)oldSize);
    return newBlock;
}

bool StackAllocator::Contains(const void* p) const
{
    if (p != nullptr && p == m_LastAlloc)
        return true;
    if (m_LastAlloc != nullptr && InBlock(p))
        return true;
    return IsOverflowAllocation(p);
}

bool StackAllocator::IsOverflowAllocation(const void* p) const
{
    return GetOverflowAllocator()->Contains(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    return GetSize(p);
}

void StackAllocator::UpdateShortFall(long long delta)
{
    m_OverflowInUse += delta;
    if (m_OverflowInUse > m_OverflowPeak)
        m_OverflowPeak = m_OverflowInUse;
}

void StackAllocator::SetBlockSize(size_t n)
{
    // Moving the block would leave live temporaries behind: only an empty stack is resized.
    if (m_LastAlloc != nullptr)
        return;
    char* block = (char*)MemoryManager::LowLevelReallocate(m_Block, n, m_BlockSize);
    if (block == nullptr && n != 0)
        return; // the old block stays as it was
    m_Block = block;
    m_BlockSize = n;
    m_TotalReservedBytes = n;
}

void StackAllocator::FrameMaintenance(bool /*cleanup*/)
{
    if (m_LastAlloc != nullptr || m_OverflowInUse != 0 || m_OverflowPeak == 0)
        return;

    size_t target = m_BlockSize + (size_t)m_OverflowPeak;
    size_t newSize = 1;
    while (newSize < target)
        newSize = newSize <= kLinearGrowthLimit ? newSize * 2 : newSize + kLinearGrowthLimit;

    // The new block is taken before the old one goes, so a refusal keeps the stack usable.
    char* block = (char*)MemoryManager::LowLevelAllocate(newSize);
    if (block == nullptr)
        return;
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
    m_Block = block;
    m_BlockSize = newSize;
    m_TotalReservedBytes = newSize;
    m_OverflowInUse = 0;
    m_OverflowPeak = 0;
}
