#include "Runtime/Core/Allocator/BucketAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicStack.h"

// One bucket: the free slots of one size. A free slot's first bytes serve as its
// stack node.
struct BucketAllocator::Buckets
{
    AtomicStack availableBuckets;
    std::atomic<int> usedBucketsCount;
    std::atomic<int> usedChunksCount;
    std::atomic<int> peakUsedBucketsCount;
    std::atomic<int> canGrow;
    uint32_t bucketsSize;
    uint32_t realBucketsSize;
    Mutex growMutex;

    explicit Buckets(uint32_t size)
        : usedBucketsCount(0)
        , usedChunksCount(0)
        , peakUsedBucketsCount(0)
        , canGrow(1)
        , bucketsSize(size)
        , realBucketsSize((uint32_t)GetRealBucketSize((int)size))
    {
    }
};

namespace
{
inline bool IsPowerOfTwo(size_t v) { return v != 0 && (v & (v - 1)) == 0; }

inline int Log2(size_t v)
{
    int bits = 0;
    while (v > 1)
    {
        v >>= 1;
        ++bits;
    }
    return bits;
}

inline char* AlignUp(char* p, size_t align)
{
    return (char*)(((uintptr_t)p + align - 1) & ~(uintptr_t)(align - 1));
}
}

BucketAllocator::BucketAllocator(const char* name, size_t granularity, size_t bucketCount, size_t largeBlockSize,
                                 size_t maxLargeBlocks)
    : BaseAllocator(name)
    , m_BucketGranularity((uint32_t)granularity)
    , m_BucketGranularityBits(Log2(granularity))
    , m_MaxBucketSize((int)(granularity * bucketCount))
    , m_LargeBlockSize((int)(largeBlockSize <= ((size_t)1 << 30) ? largeBlockSize : 0))
    , m_LargeBlocks(nullptr)
    , m_LargeBlockCount(0)
    , m_ChunkCursor(0)
    , m_MaxLargeBlocks((int)(maxLargeBlocks < (size_t)kMaxLargeBlocksLimit ? maxLargeBlocks : (size_t)kMaxLargeBlocksLimit))
    , m_Buckets(kMemDynamicArray)
{
    // The bucket index is a shift of the size, so the step must be a power of two;
    // a bucket must hold at least a stack node's next pointer.
    bool usable = IsPowerOfTwo(granularity) && granularity >= sizeof(void*) && bucketCount > 0 &&
                  granularity * bucketCount <= (size_t)kChunkSize - 16 && largeBlockSize <= ((size_t)1 << 30);
    if (!usable)
    {
        m_MaxBucketSize = 0;
        return;
    }

    m_Buckets.reserve(bucketCount);
    for (size_t i = 0; i < bucketCount; ++i)
    {
        void* memory = malloc_internal(sizeof(Buckets), 16, kMemDefault, 0, __FILE__, __LINE__);
        Buckets* bucket = memory != nullptr ? new (memory) Buckets((uint32_t)(granularity * (i + 1))) : nullptr;
        if (bucket != nullptr)
            m_Buckets.push_back(bucket);
        if (m_Buckets.size() != i + 1)
        {
            // Out of memory while starting up: serve only the buckets that exist.
            if (bucket != nullptr)
                delete_internal(bucket, kMemDefault);
            m_MaxBucketSize = (int)(granularity * m_Buckets.size());
            break;
        }
    }

    bool haveFirstBlock = false;
    if (m_MaxLargeBlocks > 0)
    {
        m_LargeBlocks = (LargeBlock*)malloc_internal(m_MaxLargeBlocks * sizeof(LargeBlock), 16, kMemDefault,
                                                     kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        haveFirstBlock = m_LargeBlocks != nullptr && AddLargeBlock();
    }
    if (!haveFirstBlock)
    {
        for (size_t i = 0; i < m_Buckets.size(); ++i)
            m_Buckets[i]->canGrow.store(0);
    }
}

BucketAllocator::~BucketAllocator()
{
    for (size_t i = 0; i < m_Buckets.size(); ++i)
        delete_internal(m_Buckets[i], kMemDefault);
    int count = m_LargeBlockCount.load();
    for (int i = 0; i < count; ++i)
        MemoryManager::LowLevelFree(m_LargeBlocks[i].start, m_LargeBlockSize);
    free_alloc_internal(m_LargeBlocks, kMemDefault);
}

bool BucketAllocator::AddLargeBlock()
{
    int count = m_LargeBlockCount.load(std::memory_order_acquire);
    if (count >= m_MaxLargeBlocks)
        return false;
    char* memory = (char*)MemoryManager::LowLevelAllocate(m_LargeBlockSize);
    if (memory == nullptr)
        return false;
    LargeBlock& block = m_LargeBlocks[count];
    block.start = memory;
    block.end = memory + m_LargeBlockSize;
    block.firstChunk = AlignUp(memory, kChunkSize);
    // The first chunk position stays empty: the cursor starts one chunk in.
    m_ChunkCursor.store((uint32_t)count + kChunkSize, std::memory_order_release);
    // Publish the entry only once it is written: range tests read the count first.
    m_LargeBlockCount.store(count + 1, std::memory_order_release);
    return true;
}

void BucketAllocator::AddBlockToBuckets(Buckets* bucket, void* chunk, int chunkSize)
{
    bucket->usedChunksCount.fetch_add(1);
    *(uint32_t*)chunk = bucket->bucketsSize;

    char* chunkEnd = (char*)chunk + chunkSize;
    uint32_t step = bucket->realBucketsSize;
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    for (char* slot = (char*)chunk + 16; slot + step <= chunkEnd; slot += step)
    {
        AtomicNode* node = (AtomicNode*)slot;
        node->Link(first);
        if (last == nullptr)
            last = node;
        first = node;
    }
    if (first != nullptr)
        bucket->availableBuckets.PushAll(first, last);
}

bool BucketAllocator::AddMoreBuckets(Buckets* bucket)
{
    uint32_t cursor = m_ChunkCursor.fetch_add(kChunkSize) + kChunkSize;
    uint32_t blockIndex = cursor & 0xFF;

    if (cursor < (uint32_t)m_LargeBlockSize)
    {
        const LargeBlock& block = m_LargeBlocks[blockIndex];
        char* chunk = block.firstChunk + ((cursor - kChunkSize) & ~0xFFu);
        // A block that the system did not hand out on a chunk boundary loses its
        // tail: never cut a chunk that would run past the block's end.
        if (chunk + kChunkSize <= block.end)
        {
            AddBlockToBuckets(bucket, chunk, kChunkSize);
            return true;
        }
    }

    // The current large block is used up.
    Mutex::AutoLock lock(m_NewLargeBlockMutex);
    if ((m_ChunkCursor.load() & 0xFF) != blockIndex)
        return true; // another thread switched blocks meanwhile
    if (AddLargeBlock())
        return true;
    int expected = 1;
    bucket->canGrow.compare_exchange_strong(expected, 0);
    return false;
}

void* BucketAllocator::Allocate(size_t size, int align)
{
    if (align > 16 || size > (size_t)m_MaxBucketSize || m_Buckets.size() == 0)
        return nullptr;
    Buckets* bucket = m_Buckets[GetBucketIndex(size)];

    AtomicNode* slot = bucket->availableBuckets.Pop();
    while (slot == nullptr)
    {
        if (!bucket->canGrow.load(std::memory_order_relaxed))
            return nullptr;
        int chunks = bucket->usedChunksCount.load();
        {
            Mutex::AutoLock lock(bucket->growMutex);
            // Another thread may have added a chunk while this one waited.
            if (bucket->usedChunksCount.load() == chunks && !AddMoreBuckets(bucket))
                return nullptr;
        }
        slot = bucket->availableBuckets.Pop();
    }

    int used = bucket->usedBucketsCount.fetch_add(1) + 1;
    int peak = bucket->peakUsedBucketsCount.load(std::memory_order_relaxed);
    while (used > peak && !bucket->peakUsedBucketsCount.compare_exchange_weak(peak, used))
    {
    }
    return slot;
}

uint32_t BucketAllocator::GetChunkBucketSize(const void* p)
{
    return *(const uint32_t*)((uintptr_t)p & ~(uintptr_t)(kChunkSize - 1));
}

int BucketAllocator::GetBucketIndexOfSize(uint32_t bucketSize) const
{
    return bucketSize == 0 ? 0 : (int)((bucketSize - 1) >> m_BucketGranularityBits);
}

void BucketAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    Buckets* bucket = m_Buckets[GetBucketIndexOfSize(GetChunkBucketSize(p))];
    bucket->availableBuckets.Push((AtomicNode*)p);
    bucket->usedBucketsCount.fetch_sub(1);
}

bool BucketAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

bool BucketAllocator::Contains(const void* p) const
{
    int count = m_LargeBlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (p >= m_LargeBlocks[i].start && p < m_LargeBlocks[i].end)
            return true;
    }
    return false;
}

size_t BucketAllocator::GetPtrSize(const void* p) const
{
    return Contains(p) ? GetChunkBucketSize(p) : 0;
}

void* BucketAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    uint32_t oldSize = GetChunkBucketSize(p);
    if (oldSize >= size)
        return p;
    void* newBlock = Allocate(size, align);
    if (newBlock == nullptr)
        return nullptr;
    memcpy(newBlock, p, oldSize);
    Deallocate(p);
    return newBlock;
}

size_t BucketAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    for (size_t i = 0; i < m_Buckets.size(); ++i)
        total += (size_t)m_Buckets[i]->usedBucketsCount.load(std::memory_order_relaxed) * m_Buckets[i]->bucketsSize;
    return total;
}

size_t BucketAllocator::GetPeakAllocatedMemorySize() const
{
    size_t total = 0;
    for (size_t i = 0; i < m_Buckets.size(); ++i)
        total += (size_t)m_Buckets[i]->peakUsedBucketsCount.load(std::memory_order_relaxed) * m_Buckets[i]->bucketsSize;
    return total;
}

size_t BucketAllocator::GetReservedMemorySize() const
{
    return (size_t)m_LargeBlockCount.load(std::memory_order_relaxed) * m_LargeBlockSize;
}

int BucketAllocator::GetBucketChunkCount(int index) const
{
    if (index < 0 || (size_t)index >= m_Buckets.size())
        return 0;
    return m_Buckets[index]->usedChunksCount.load();
}

bool BucketAllocator::CanBucketGrow(int index) const
{
    if (index < 0 || (size_t)index >= m_Buckets.size())
        return false;
    return m_Buckets[index]->canGrow.load() != 0;
}
