#include "Runtime/Core/Allocator/StackAllocator.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include "Runtime/Core/Allocator/MemoryManager.h"

namespace
{
const size_t kLinearGrowthLimit = 1048576;

// Every stack's block, and the blocks of stacks destroyed while blocks of
// theirs were live. A stack serves only its own thread, yet a string made on
// one thread may be released on another (an object loaded on the loading
// thread keeps its names' text in that thread's stack): such a release must
// neither touch the other thread's stack nor be handed to the overflow
// allocator, which would read a header of its own kind in front of it.
struct StackBlockRecord
{
    const StackAllocator* owner; // null once the stack is gone
    const char* begin;
    const char* end;
};
const int kMaxStackBlockRecords = 256;
std::mutex gStackBlockLock;
StackBlockRecord gStackBlockRecords[kMaxStackBlockRecords];
int gStackBlockRecordCount = 0;

int FindStackBlockRecordLocked(const StackAllocator* owner)
{
    for (int i = 0; i < gStackBlockRecordCount; ++i)
    {
        if (gStackBlockRecords[i].owner == owner)
            return i;
    }
    return -1;
}

void ForgetStackBlockLocked(int index)
{
    gStackBlockRecords[index] = gStackBlockRecords[--gStackBlockRecordCount];
}

/// The owner's block is now the size bytes at address block (none for 0).
/// Only the block's bounds are kept, so it travels as an address: given as a
/// pointer, GCC at -O3 took the call for a read of the fresh, still unwritten
/// block and warned that it may be used uninitialised.
void RecordStackBlock(const StackAllocator* owner, uintptr_t block, size_t size)
{
    std::lock_guard<std::mutex> lock(gStackBlockLock);
    const int index = FindStackBlockRecordLocked(owner);
    if (block == 0 || size == 0)
    {
        if (index >= 0)
            ForgetStackBlockLocked(index);
        return;
    }
    const char* begin = reinterpret_cast<const char*>(block);
    if (index >= 0)
        gStackBlockRecords[index] = {owner, begin, begin + size};
    else if (gStackBlockRecordCount < kMaxStackBlockRecords)
        gStackBlockRecords[gStackBlockRecordCount++] = {owner, begin, begin + size};
}

/// Keeps the owner's block as one that outlives its stack; false when it is
/// not recorded (the table was full), so that nothing can tell it apart.
bool OrphanStackBlock(const StackAllocator* owner)
{
    std::lock_guard<std::mutex> lock(gStackBlockLock);
    const int index = FindStackBlockRecordLocked(owner);
    if (index < 0)
        return false;
    gStackBlockRecords[index].owner = nullptr;
    return true;
}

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
    , m_BlockEnd(nullptr)
    , m_Live(0)
{
    if (blockSize > kMaxBlockSize)
        blockSize = kMaxBlockSize;
    char* block = (char*)MemoryManager::LowLevelAllocate(blockSize);
    SetBlock(block, block != nullptr ? blockSize : 0);
}

StackAllocator::~StackAllocator()
{
    // Blocks still live belong to objects that outlive the thread (their
    // release comes later, from another thread): the memory stays theirs until
    // the process ends.
    if (m_LastAlloc != nullptr && OrphanStackBlock(this))
        return;
    RecordStackBlock(this, 0, 0);
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
}

bool StackAllocator::IsBlockOfAnyStack(const void* p)
{
    std::lock_guard<std::mutex> lock(gStackBlockLock);
    for (int i = 0; i < gStackBlockRecordCount; ++i)
    {
        if (p >= gStackBlockRecords[i].begin && p < gStackBlockRecords[i].end)
            return true;
    }
    return false;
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
    // A block of another thread's stack stays where it is (that stack is its
    // own thread's alone); it only keeps that stack from shrinking below it.
    if (IsBlockOfAnyStack(p))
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
        char* alignedTop = RoundUpPtr(GetTop(), align);
        size_t freeBytes = alignedTop - m_Block < (ptrdiff_t)m_BlockSize ? m_BlockSize - (alignedTop - m_Block) : 0;
        size_t old = GetSize(p);
        bool aligned = IsAligned(p, align);
        if ((old >= size || p == m_LastAlloc) && aligned && freeBytes + old > size && size <= kMaxStackBlockSize)
        {
            Header* header = GetHeader(p);
            header->sizeAndFreed = (uint32_t)(size << 1) | (header->sizeAndFreed & 1);
            // A released block is no longer counted: only a live one changes the figures.
            if ((header->sizeAndFreed & 1) == 0)
                m_Live += (uint64_t)size - (uint64_t)old;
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
    if (IsBlockOfAnyStack(p))
    {
        // Another thread's block (its header is of this kind): copied here, left there.
        const size_t old = GetSize(p);
        void* newBlock = Allocate(size, alignArg);
        if (newBlock != nullptr)
            memcpy(newBlock, p, old < size ? old : size);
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
    if (m_LastAlloc != nullptr || n > kMaxBlockSize)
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
    if (newSize > kMaxBlockSize)
        newSize = kMaxBlockSize;
    if (newSize <= m_BlockSize)
        return;

    // The new block is taken before the old one goes, so a refusal keeps the stack usable.
    char* block = (char*)MemoryManager::LowLevelAllocate(newSize);
    if (block == nullptr)
        return;
    char* oldBlock = m_Block;
    const size_t oldSize = m_BlockSize;
    SetBlock(block, newSize);
    MemoryManager::LowLevelFree(oldBlock, oldSize);
    m_OverflowInUse = 0;
    m_OverflowPeak = 0;
}

void StackAllocator::RecordBlock(const char* block, size_t size)
{
    RecordStackBlock(this, reinterpret_cast<uintptr_t>(block), size);
}
