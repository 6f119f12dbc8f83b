/*
 * Hands out blocks of one fixed size, cut from larger bubbles obtained from the labelled heap.
 * Free blocks form a linked list whose next pointers lie inside the blocks themselves, so
 * allocating and freeing are a pop and a push at the head. An empty list makes Allocate fetch a
 * bubble when automatic growth is on. Bubbles go back to the heap together, through DeallocateAll,
 * which the destructor also runs. Pools registered as static are destroyed at run-time cleanup.
 */
#include "Runtime/Core/Allocator/MemoryPool.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"

#include <cstring>

namespace
{
enum
{
    // A free block stores the next pointer in its own bytes, so it must be large enough to hold
    // one.
    kMinimumBlockSize = 8,
    kBubbleGranularity = 4096
};

// Blocks need not be pointer-aligned (any block size of 8 or more is allowed),
// so the next pointers are copied bytewise.
void* NextOf(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void SetNext(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

// Rounds up to whole 4096-byte steps: 5000 becomes 8192. The 64-bit sum cannot overflow near the
// int limit, where the result is capped at 2147479552; zero and negative sizes give 0.
int RoundBubbleSize(int bubbleSize)
{
    const long long largest = 0x7FFFFFFFLL & ~(long long)(kBubbleGranularity - 1);
    long long rounded = ((long long)bubbleSize + kBubbleGranularity - 1) & ~(long long)(kBubbleGranularity - 1);
    return (int)(rounded < 0 ? 0 : (rounded > largest ? largest : rounded));
}

RegisterRuntimeInitializeAndCleanup gMemoryPoolRegistration(MemoryPool::StaticInitialize, MemoryPool::StaticDestroy, 0);
}

MemoryPool::PoolList* MemoryPool::s_MemoryPools = nullptr;

MemoryPool::MemoryPool(bool /*threadCheck*/, const char* /*name*/, int blockSize, int bubbleSize, MemLabelIdentifier label,
                       int alignment)
    : m_BlockSize(blockSize < kMinimumBlockSize ? kMinimumBlockSize : blockSize)
    , m_BubbleSize(RoundBubbleSize(bubbleSize))
    , m_BlocksPerBubble(0)
    , m_Bubbles(MemLabel(label))
    , m_HeadOfFreeList(nullptr)
    , m_AllocateMemoryAutomatically(true)
    , m_Alignment(alignment)
    , m_Label(label)
{
    // The remainder stays unused: 24-byte blocks in a 4096-byte bubble give 170 blocks and leave
    // 16 bytes over.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
    if (m_BlocksPerBubble == 0)
    {
        std::string message = Format("MemoryPool: block size %d is larger than the bubble size %d; the pool hands out nothing",
                                     m_BlockSize, m_BubbleSize);
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
    }
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

// On failure the free list is left as it was, so Allocate then returns null.
void MemoryPool::AllocNewBubble()
{
    if (m_BlocksPerBubble == 0)
        return;
    char* bubble = static_cast<char*>(malloc_internal((size_t)m_BubbleSize, (size_t)m_Alignment, m_Label,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (bubble == nullptr)
    {
        DebugStringToFile("out of memory!", 0, __FILE__, __LINE__, 1);
        return;
    }
    m_Bubbles.push_back(bubble);

    // New blocks come first, in address order, then the older free blocks.
    for (int i = 0; i < m_BlocksPerBubble - 1; ++i)
        SetNext(bubble + (size_t)i * m_BlockSize, bubble + (size_t)(i + 1) * m_BlockSize);
    SetNext(bubble + (size_t)(m_BlocksPerBubble - 1) * m_BlockSize, m_HeadOfFreeList);
    m_HeadOfFreeList = bubble;
}

void* MemoryPool::Allocate()
{
    if (m_HeadOfFreeList == nullptr && m_AllocateMemoryAutomatically)
        AllocNewBubble();
    void* block = m_HeadOfFreeList;
    if (block != nullptr)
        m_HeadOfFreeList = NextOf(block);
    return block;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > (size_t)m_BlockSize)
    {
        std::string message = Format("requested larger amount than block size! requested: %d, blocksize: %d", (int)size, m_BlockSize);
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
        return nullptr;
    }
    return Allocate();
}

// The block must come from this pool and be free of users, since its first bytes are overwritten
// at once. The next Allocate returns this same block.
void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    SetNext(block, m_HeadOfFreeList);
    m_HeadOfFreeList = block;
}

int MemoryPool::PreallocateMemory(int bytes)
{
    if (m_BlocksPerBubble == 0)
        return 0;
    // Counts only the bytes that blocks occupy: 170 blocks of 24 bytes make 4080, not 4096.
    const int bubbleBytes = m_BlockSize * m_BlocksPerBubble;
    const int count = bytes > 0 ? bytes / bubbleBytes : 0;
    const bool allowed = m_AllocateMemoryAutomatically;
    m_AllocateMemoryAutomatically = true;
    for (int i = 0; i <= count; ++i)
        AllocNewBubble();
    m_AllocateMemoryAutomatically = allowed;
    return count;
}

void MemoryPool::Reset()
{
    m_HeadOfFreeList = nullptr;
}

// Invalidates every block still in use. The pool itself stays usable, because the next Allocate
// can start a new bubble.
void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        free_alloc_internal(bubble, m_Label);
    m_Bubbles.clear_dealloc();
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::StaticInitialize(void*)
{
    if (s_MemoryPools == nullptr)
        s_MemoryPools = new (kMemPoolAlloc, 16, __FILE__, __LINE__) PoolList();
}

void MemoryPool::StaticDestroy(void*)
{
    if (s_MemoryPools == nullptr)
        return;
    for (MemoryPool* pool : *s_MemoryPools)
        delete_internal(pool, kMemPoolAlloc);
    delete_internal(s_MemoryPools, kMemPoolAlloc);
    s_MemoryPools = nullptr;
}

// Passes ownership to the list: StaticDestroy deletes the pool under kMemPoolAlloc, so it must
// have been created with that label.
void MemoryPool::RegisterStaticMemoryPool(MemoryPool* pool)
{
    // A pool may be made before the run-time start-up (by a static initialiser).
    StaticInitialize(nullptr);
    s_MemoryPools->push_back(pool);
}

void memset32(void* destination, uint32_t value, size_t bytes)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    const size_t words = bytes / 4;
    for (size_t i = 0; i < words; ++i)
        std::memcpy(out + 4 * i, &value, 4);
    const unsigned char* pattern = reinterpret_cast<const unsigned char*>(&value);
    // Completes a size that is not a multiple of 4 with the value's leading bytes in memory order:
    // for 10 bytes, offsets 8 and 9 receive pattern bytes 0 and 1.
    for (size_t i = words * 4; i < bytes; ++i)
        out[i] = pattern[i % 4];
}
