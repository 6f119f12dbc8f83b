#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"

// Each allocation of size bytes with alignment a takes size + a + 15 bytes of its
// region; the user pointer p is (base + a + 15) rounded down to a multiple of a,
// and the 16 bytes before it hold:
//   p - 16: the requested size (64 bits)
//   p - 8:  (p - base) << 9, plus 1 for a TempOverflow block or block index << 1
//   p - 4:  a tag, kLiveTag while live, kReleasedTag once released
namespace
{
const uint32_t kLiveTag = 0xCACEF00D;
const uint32_t kReleasedTag = 0xCDCDCDCD;
const uint32_t kOverflowBit = 1;
const int kOverflowLine = 133;
// The offset to the region start sits above 9 flag bits of a 32-bit word.
const size_t kMaxAlign = ((size_t)1 << 23) - 16;

inline uint64_t& HeaderSize(const void* p) { return *(uint64_t*)((char*)p - 16); }
inline uint32_t& HeaderInfo(const void* p) { return *(uint32_t*)((char*)p - 8); }
inline uint32_t& HeaderTag(const void* p) { return *(uint32_t*)((char*)p - 4); }
inline size_t ValidAlign(int align) { return align < 16 ? 16 : (size_t)align; }
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name)
    , m_Blocks(nullptr)
    , m_ActiveBlockIndex(-1)
    , m_BlockCount(0)
    , m_OverflowAllocationCount(0)
    , m_BlockSize(blockSize > 0 ? (uint32_t)blockSize : 0)
    , m_MaxBlocks(maxBlocks <= 0 ? 0 : maxBlocks > kMaxBlocksLimit ? (uint32_t)kMaxBlocksLimit : (uint32_t)maxBlocks)
{
    if (m_BlockSize == 0 || m_MaxBlocks == 0)
        return; // everything overflows
    m_Blocks = (Block*)MemoryManager::LowLevelAllocate(m_MaxBlocks * sizeof(Block));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0;
        return;
    }
    for (uint32_t i = 0; i < m_MaxBlocks; ++i)
    {
        Block* block = new (&m_Blocks[i]) Block;
        block->memory = nullptr;
        block->usedBytes.store(0);
        block->liveAllocations.store(0);
    }
    SelectFreeBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        MemoryManager::LowLevelFree(m_Blocks[i].memory, m_BlockSize);
    m_BlockCount.store(0);
    if (m_Blocks != nullptr)
    {
        for (uint32_t i = 0; i < m_MaxBlocks; ++i)
            m_Blocks[i].~Block();
        MemoryManager::LowLevelFree(m_Blocks, m_MaxBlocks * sizeof(Block));
    }
    m_Blocks = nullptr;
}

bool ThreadsafeLinearAllocator::SelectFreeBlock()
{
    int active = m_ActiveBlockIndex.load();
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (i == active)
            continue;
        if (m_Blocks[i].liveAllocations.load() == 0)
        {
            m_Blocks[i].usedBytes.store(0);
            m_ActiveBlockIndex.store(i);
            return true;
        }
    }
    if ((uint32_t)count < m_MaxBlocks)
    {
        char* memory = (char*)MemoryManager::LowLevelAllocate(m_BlockSize);
        if (memory == nullptr)
            return false;
        Block& block = m_Blocks[count];
        block.memory = memory;
        block.usedBytes.store(0);
        block.liveAllocations.store(0);
        m_BlockCount.fetch_add(1);
        m_ActiveBlockIndex.store(count);
        return true;
    }
    return false;
}

void* ThreadsafeLinearAllocator::WriteHeader(char* base, size_t size, size_t align, uint32_t owner)
{
    char* p = base + align + 15;
    p -= (align & (align - 1)) == 0 ? (uintptr_t)p & (align - 1) : (uintptr_t)p % align;
    HeaderSize(p) = size;
    HeaderInfo(p) = ((uint32_t)(p - base) << 9) | owner;
    HeaderTag(p) = kLiveTag;
    return p;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int alignArg)
{
    size_t align = ValidAlign(alignArg);
    if (align > kMaxAlign)
        return nullptr; // the header's offset field could not hold the padding
    size_t need = size + align + 15;
    bool overflow = size >= m_BlockSize || need >= m_BlockSize;

    int index = overflow ? -1 : m_ActiveBlockIndex.load();
    while (index != -1)
    {
        Block& block = m_Blocks[index];
        block.liveAllocations.fetch_add(1);
        uint32_t used = block.usedBytes.fetch_add((uint32_t)need) + (uint32_t)need;
        // The sum is not undone when it overshoots: the block just stays full until it drains.
        if (used <= m_BlockSize && used >= need)
            return WriteHeader(block.memory + used - need, size, align, (uint32_t)index << 1);

        block.liveAllocations.fetch_sub(1);
        {
            Mutex::AutoLock lock(m_Mutex);
            if (m_ActiveBlockIndex.load() == index && !SelectFreeBlock())
            {
                int expected = index;
                if (m_ActiveBlockIndex.compare_exchange_strong(expected, -1))
                    break;
            }
        }
        index = m_ActiveBlockIndex.load();
    }

    if (need < size)
        return nullptr; // the size is too close to the address space's end
    m_OverflowAllocationCount.fetch_add(1);
    char* region = (char*)malloc_internal(need, 16, kMemTempOverflow, 0, "", kOverflowLine);
    if (region == nullptr)
    {
        m_OverflowAllocationCount.fetch_sub(1);
        return nullptr;
    }
    return WriteHeader(region, size, align, kOverflowBit);
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    HeaderTag(p) = kReleasedTag;
    uint32_t info = HeaderInfo(p);
    if (info & kOverflowBit)
    {
        free_alloc_internal((char*)p - (info >> 9), kMemTempOverflow);
        m_OverflowAllocationCount.fetch_sub(1);
        return;
    }

    int index = (int)((info >> 1) & 0xFF);
    Block& block = m_Blocks[index];
    if (block.liveAllocations.fetch_sub(1) - 1 > 0 || m_ActiveBlockIndex.load() != -1)
        return;
    // The last allocation of a block left while the allocator overflows: revive it.
    Mutex::AutoLock lock(m_Mutex);
    if (m_ActiveBlockIndex.load() == -1)
    {
        block.usedBytes.store(0);
        m_ActiveBlockIndex.store(index);
    }
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* p)
{
    Deallocate(p);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, int alignArg)
{
    if (p == nullptr)
        return Allocate(size, alignArg);
    size_t align = ValidAlign(alignArg);
    size_t oldSize = HeaderSize(p);
    if (oldSize >= size && (uintptr_t)p % align == 0)
        return p;
    void* newBlock = Allocate(size, alignArg);
    if (newBlock == nullptr)
        return nullptr;
    memcpy(newBlock, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return newBlock;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        const char* memory = m_Blocks[i].memory;
        if (p >= memory && p < memory + m_BlockSize)
            return true;
    }
    if (m_OverflowAllocationCount.load() > 0)
        return GetMemoryManager().GetAllocator(kMemTempOverflow)->Contains(p);
    return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    return (size_t)HeaderSize(p);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (m_Blocks[i].liveAllocations.load() > 0)
        {
            uint32_t used = m_Blocks[i].usedBytes.load();
            total += used < m_BlockSize ? used : m_BlockSize;
        }
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return (size_t)m_BlockCount.load() * m_BlockSize;
}

uint32_t ThreadsafeLinearAllocator::GetBlockUsedBytes(int index) const
{
    return index >= 0 && index < m_BlockCount.load() ? m_Blocks[index].usedBytes.load() : 0;
}

int ThreadsafeLinearAllocator::GetBlockLiveAllocations(int index) const
{
    return index >= 0 && index < m_BlockCount.load() ? m_Blocks[index].liveAllocations.load() : 0;
}
