#include "Runtime/Core/Allocator/StackAllocator.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryManager.h"

namespace
{
const size_t kLinearGrowthLimit = 1048576;

inline bool IsAligned(const void* p, size_t align)
{
    return (align & (align - 1)) == 0 ? ((uintptr_t)p & (align - 1)) == 0 : (uintptr_t)p % align == 0;
}
inline size_t ValidAlign(int align) { return align < 1 ? 1 : (size_t)align; }
inline int OverflowAlign(int align) { return ((ValidAlign(align) - 1) | 15) + 1; }
}

// Initial-exec: the engine is linked into executables, where the variable sits in
// the static thread block and is read without a call.
__thread StackAllocator* g_ThreadTempStack __attribute__((tls_model("initial-exec"))) = nullptr;

StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name)
    , m_Block(nullptr)
    , m_BlockSize(0)
    , m_LastAlloc(nullptr)
    , m_OverflowInUse(0)
    , m_OverflowPeak(0)
    , m_Top(nullptr)
    , m_BlockEnd(nullptr)
    , m_PushedBytes(0)
    , m_PushedBlocks(0)
    , m_ReleasedBytes(0)
    , m_ReleasedBlocks(0)
{
    char* block = (char*)MemoryManager::LowLevelAllocate(blockSize);
    SetBlock(block, block != nullptr ? blockSize : 0);
}

StackAllocator::~StackAllocator()
{
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
}

BaseAllocator* StackAllocator::GetOverflowAllocator() const
{
    return GetMemoryManager().GetAllocator(kMemTempJobAlloc);
}

void* StackAllocator::Allocate(size_t size, int alignArg)
{
    if (void* p = AllocateInBlock(size, ValidAlign(alignArg)))
        return p;

    BaseAllocator* overflow = GetOverflowAllocator();
    void* p = overflow->Allocate(size, OverflowAlign(alignArg));
    if (p == nullptr)
        return nullptr;
    UpdateShortFall((long long)overflow->GetPtrSize(p));
    return p;
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    // Released out of order, a block is marked: the stack shrinks once the blocks above it go.
    if (TryDeallocateInBlock(p))
        return true;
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
        char* alignedTop = RoundUpPtr(m_Top, align);
        size_t freeBytes = alignedTop - m_Block < (ptrdiff_t)m_BlockSize ? m_BlockSize - (alignedTop - m_Block) : 0;
        size_t old = GetSize(p);
        bool aligned = IsAligned(p, align);
        if ((old >= size || p == m_LastAlloc) && aligned && freeBytes + old > size && size <= kMaxStackBlockSize)
        {
            Header* header = GetHeader(p);
            header->sizeAndFreed = (uint32_t)(size << 1) | (header->sizeAndFreed & 1);
            if (p == m_LastAlloc)
                m_Top = (char*)p + size;
            m_PushedBytes += (uint64_t)size - (uint64_t)old;
            if (GetAllocatedMemorySize() > m_PeakAllocatedBytes)
                m_PeakAllocatedBytes = GetAllocatedMemorySize();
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
    SetBlock(block, n);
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
    SetBlock(block, newSize);
    m_OverflowInUse = 0;
    m_OverflowPeak = 0;
}
