#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/BucketAllocatorInline.h"

#include <pthread.h>

#include <cstring>
#include <mutex>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicStack.h"

// One bucket: the free slots of one size. A free slot's first bytes serve as its
// stack node.
struct BucketAllocator::Buckets
{
    AtomicStack availableBuckets;
    /// Full batches of kCacheBatch slots for the thread caches: the head slot's
    /// next pointer links batches, its first data word (and each following
    /// slot's) links the slots of one batch.
    AtomicStack batches;
    /// Blocks in use, less those counted by the live thread caches.
    std::atomic<int> usedBucketsCount;
    /// Blocks off the shared stacks (in use or in a thread's magazine); its
    /// maximum is the peak.
    std::atomic<int> outOfStacksCount;
    std::atomic<int> usedChunksCount;
    std::atomic<int> peakUsedBucketsCount;
    std::atomic<int> canGrow;
    uint32_t bucketsSize;
    uint32_t realBucketsSize;
    Mutex growMutex;

    explicit Buckets(uint32_t size)
        : usedBucketsCount(0)
        , outOfStacksCount(0)
        , usedChunksCount(0)
        , peakUsedBucketsCount(0)
        , canGrow(1)
        , bucketsSize(size)
        , realBucketsSize((uint32_t)GetRealBucketSize((int)size))
    {
    }
};

__thread BucketAllocator::ThreadCache* g_BucketThreadCache __attribute__((tls_model("initial-exec"))) = nullptr;

namespace
{
// Every attached thread cache, whichever allocator owns it. Never destroyed:
// threads may end after the static objects are gone.
std::mutex g_ThreadCacheLock;
BucketAllocator::ThreadCache* g_ThreadCaches = nullptr;

// Set once the thread's cache was destroyed at thread exit: later frees of the
// exiting thread go to the shared stacks.
thread_local bool t_ThreadCacheGone = false;

void LinkThreadCache(BucketAllocator::ThreadCache* cache)
{
    cache->prev = nullptr;
    cache->next = g_ThreadCaches;
    if (g_ThreadCaches != nullptr)
        g_ThreadCaches->prev = cache;
    g_ThreadCaches = cache;
}

void UnlinkThreadCache(BucketAllocator::ThreadCache* cache)
{
    if (cache->prev != nullptr)
        cache->prev->next = cache->next;
    else if (g_ThreadCaches == cache)
        g_ThreadCaches = cache->next;
    if (cache->next != nullptr)
        cache->next->prev = cache->prev;
    cache->prev = cache->next = nullptr;
}

}

// The thread-local home of a thread's cache; its destructor runs at thread exit.
struct BucketAllocator::ThreadCacheHolder
{
    ThreadCache cache;
    ~ThreadCacheHolder()
    {
        t_ThreadCacheGone = true;
        g_BucketThreadCache = nullptr;
        std::lock_guard<std::mutex> lock(g_ThreadCacheLock);
        if (BucketAllocator* owner = cache.owner.load(std::memory_order_relaxed))
            owner->ReleaseThreadCache(&cache, true);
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
    , m_FirstBlockStart(nullptr)
    , m_FirstBlockEnd(nullptr)
    , m_LargeBlockCount(0)
    , m_ChunkCursor(0)
    , m_MaxLargeBlocks((int)(maxLargeBlocks < (size_t)kMaxLargeBlocksLimit ? maxLargeBlocks : (size_t)kMaxLargeBlocksLimit))
    , m_Buckets(kMemDynamicArray)
    , m_ThreadCaches(false)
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
    if (m_ThreadCaches)
    {
        // Every thread's cache forgets this allocator: the cached slots go away
        // with its memory.
        std::lock_guard<std::mutex> lock(g_ThreadCacheLock);
        for (ThreadCache* cache = g_ThreadCaches; cache != nullptr;)
        {
            ThreadCache* next = cache->next;
            if (cache->owner.load(std::memory_order_relaxed) == this)
            {
                cache->owner.store(nullptr, std::memory_order_relaxed);
                for (int& count : cache->count)
                    count = 0;
                for (std::atomic<int64_t>& used : cache->used)
                    used.store(0, std::memory_order_relaxed);
                UnlinkThreadCache(cache);
            }
            cache = next;
        }
    }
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
    if (count == 0)
    {
        m_FirstBlockStart = block.start;
        m_FirstBlockEnd = block.end;
    }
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
    char* slot = (char*)chunk + 16;
    if (m_ThreadCaches)
    {
        // Thread caches take whole batches: cut as many as fit, the rest go on the single stack.
        // A batch is linked from its highest slot down, so that the slot a thread takes and
        // gives back over and over is never one beside the chunk's size word: every thread
        // with slots of this chunk reads that line on each free.
        const size_t batchBytes = (size_t)step * kCacheBatch;
        for (; slot + batchBytes <= chunkEnd; slot += batchBytes)
        {
            AtomicNode* head = (AtomicNode*)(slot + (size_t)(kCacheBatch - 1) * step);
            for (int i = kCacheBatch - 1; i >= 0; --i)
                BucketBatchLink((AtomicNode*)(slot + (size_t)i * step)) =
                    i > 0 ? (AtomicNode*)(slot + (size_t)(i - 1) * step) : nullptr;
            bucket->batches.Push(head);
        }
    }
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    for (; slot + step <= chunkEnd; slot += step)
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
    return AllocateSmall(size, align);
}

void* BucketAllocator::AllocateSmall(size_t size, int align)
{
    if (align > 16 || size > (size_t)m_MaxBucketSize || m_Buckets.size() == 0)
        return nullptr;
    const int index = GetBucketIndex(size);
    if (m_ThreadCaches)
    {
        if (void* p = AllocateFromThreadCache(index))
            return p;
        if (ThreadCache* cache = GetThreadCache())
        {
            if (!RefillMagazine(cache, index))
                return nullptr;
            return AllocateFromThreadCache(index);
        }
    }
    return AllocateShared(m_Buckets[index]);
}

void BucketAllocator::NoteOutOfStacks(Buckets* bucket, int count)
{
    int out = bucket->outOfStacksCount.fetch_add(count) + count;
    int peak = bucket->peakUsedBucketsCount.load(std::memory_order_relaxed);
    while (out > peak && !bucket->peakUsedBucketsCount.compare_exchange_weak(peak, out))
    {
    }
}

void* BucketAllocator::AllocateShared(Buckets* bucket)
{
    AtomicNode* slot = bucket->availableBuckets.Pop();
    while (slot == nullptr)
    {
        // With thread caches on, new chunks are cut into batches: take one apart.
        if (AtomicNode* batch = bucket->batches.Pop())
        {
            AtomicNode* rest = BucketBatchLink(batch);
            if (rest != nullptr)
            {
                AtomicNode* last = rest;
                for (AtomicNode* next = BucketBatchLink(last); next != nullptr; next = BucketBatchLink(next))
                {
                    last->Link(next);
                    last = next;
                }
                bucket->availableBuckets.PushAll(rest, last);
            }
            slot = batch;
            break;
        }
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

    bucket->usedBucketsCount.fetch_add(1);
    NoteOutOfStacks(bucket, 1);
    return slot;
}

bool BucketAllocator::RefillMagazine(ThreadCache* cache, int index)
{
    Buckets* bucket = m_Buckets[index];
    void** slots = cache->slots[index];
    int count = 0;
    for (;;)
    {
        if (AtomicNode* batch = bucket->batches.Pop())
        {
            // A whole batch: its head goes on top, to be handed out first.
            AtomicNode* node = batch;
            for (int i = kCacheBatch - 1; i >= 0; --i)
            {
                slots[i] = node;
                node = BucketBatchLink(node);
            }
            DebugAssert(node == nullptr);
            count = kCacheBatch;
            break;
        }
        while (count < kCacheBatch)
        {
            AtomicNode* slot = bucket->availableBuckets.Pop();
            if (slot == nullptr)
                break;
            slots[count++] = slot;
        }
        if (count > 0)
            break;
        if (!bucket->canGrow.load(std::memory_order_relaxed))
            return false;
        int chunks = bucket->usedChunksCount.load();
        Mutex::AutoLock lock(bucket->growMutex);
        if (bucket->usedChunksCount.load() == chunks && !AddMoreBuckets(bucket))
            return false;
    }
    cache->count[index] = count;
    NoteOutOfStacks(bucket, count);
    return true;
}

void BucketAllocator::FlushMagazine(ThreadCache* cache, int index, int count)
{
    // The top count slots of the magazine (the latest freed, whose lines this
    // thread has just touched) go back: whole batches linked from the top down,
    // a remainder one by one onto the single stack.
    Buckets* bucket = m_Buckets[index];
    void** slots = cache->slots[index];
    int top = cache->count[index];
    int left = count;
    while (left > 0)
    {
        const int take = left < kCacheBatch ? left : kCacheBatch;
        const int bottom = top - take;
        AtomicNode* first = (AtomicNode*)slots[top - 1];
        AtomicNode* last = (AtomicNode*)slots[bottom];
        if (take == kCacheBatch)
        {
            for (int i = top - 1; i > bottom; --i)
                BucketBatchLink((AtomicNode*)slots[i]) = (AtomicNode*)slots[i - 1];
            BucketBatchLink(last) = nullptr;
            bucket->batches.Push(first);
        }
        else
        {
            for (int i = top - 1; i > bottom; --i)
                ((AtomicNode*)slots[i])->Link((AtomicNode*)slots[i - 1]);
            bucket->availableBuckets.PushAll(first, last);
        }
        top = bottom;
        left -= take;
    }
    cache->count[index] = top;
    bucket->outOfStacksCount.fetch_sub(count);
}

BucketAllocator::ThreadCache* BucketAllocator::AttachThreadCache()
{
    if (t_ThreadCacheGone)
        return nullptr;
    if (g_BucketThreadCache == nullptr)
    {
        static thread_local ThreadCacheHolder holder;
        g_BucketThreadCache = &holder.cache;
    }
    ThreadCache* cache = g_BucketThreadCache;
    std::lock_guard<std::mutex> lock(g_ThreadCacheLock);
    if (cache->owner.load(std::memory_order_relaxed) != nullptr)
        return nullptr; // the thread's cache serves another allocator
    cache->owner.store(this, std::memory_order_relaxed);
    LinkThreadCache(cache);
    return cache;
}

void BucketAllocator::ReleaseThreadCache(ThreadCache* cache, bool detach)
{
    // Called with the registry lock held, on the cache's own thread.
    const int buckets = (int)m_Buckets.size();
    for (int i = 0; i < buckets; ++i)
    {
        if (cache->count[i] > 0)
            FlushMagazine(cache, i, cache->count[i]);
        const int64_t used = cache->used[i].load(std::memory_order_relaxed);
        m_Buckets[i]->usedBucketsCount.fetch_add((int)used);
        cache->used[i].store(0, std::memory_order_relaxed);
    }
    if (detach)
    {
        cache->owner.store(nullptr, std::memory_order_relaxed);
        UnlinkThreadCache(cache);
    }
}

void BucketAllocator::EnableThreadCaches()
{
    // A child process has only the thread that forked: a registry lock that
    // another thread held at the fork would never be released there.
    static const int s_AtFork = pthread_atfork(nullptr, nullptr, [] { new (&g_ThreadCacheLock) std::mutex(); });
    (void)s_AtFork;
    m_ThreadCaches = m_Buckets.size() > 0 && m_Buckets.size() <= (size_t)kMaxCachedBuckets &&
                     m_Buckets[0]->realBucketsSize * (size_t)kCacheBatch <= (size_t)kChunkSize;
}

void BucketAllocator::ThreadCleanup()
{
    ThreadCache* cache = g_BucketThreadCache;
    if (!m_ThreadCaches || cache == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_ThreadCacheLock);
    if (cache->owner.load(std::memory_order_relaxed) == this)
        ReleaseThreadCache(cache, false);
}

int BucketAllocator::GetThreadCachedCount(int index) const
{
    ThreadCache* cache = g_BucketThreadCache;
    if (cache == nullptr || cache->owner.load(std::memory_order_relaxed) != this || index < 0 ||
        (size_t)index >= m_Buckets.size())
        return 0;
    return cache->count[index];
}

void BucketAllocator::Deallocate(void* p)
{
    if (p != nullptr)
        DeallocateSmall(p);
}

void BucketAllocator::DeallocateSmall(void* p)
{
    // (A slot beside its chunk's word always goes back to the shared stack.)
    if (m_ThreadCaches && !IsBesideChunkWord(p))
    {
        if (DeallocateToThreadCache(p))
            return;
        if (ThreadCache* cache = GetThreadCache())
        {
            // A full magazine sends half of its slots back to the shared stacks.
            const int index = GetBucketIndexOfSize(GetChunkBucketSize(p));
            if (cache->count[index] == kCacheCapacity)
                FlushMagazine(cache, index, kCacheBatch);
            DeallocateToThreadCache(p);
            return;
        }
    }
    DeallocateShared(m_Buckets[GetBucketIndexOfSize(GetChunkBucketSize(p))], p);
}

void BucketAllocator::DeallocateShared(Buckets* bucket, void* p)
{
    bucket->availableBuckets.Push((AtomicNode*)p);
    bucket->usedBucketsCount.fetch_sub(1);
    bucket->outOfStacksCount.fetch_sub(1);
}

bool BucketAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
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
    int64_t used[kMaxCachedBuckets] = {};
    if (m_ThreadCaches)
    {
        std::lock_guard<std::mutex> lock(g_ThreadCacheLock);
        for (ThreadCache* cache = g_ThreadCaches; cache != nullptr; cache = cache->next)
        {
            if (cache->owner.load(std::memory_order_relaxed) != this)
                continue;
            for (size_t i = 0; i < m_Buckets.size(); ++i)
                used[i] += cache->used[i].load(std::memory_order_relaxed);
        }
    }
    size_t total = 0;
    for (size_t i = 0; i < m_Buckets.size(); ++i)
    {
        int64_t count = m_Buckets[i]->usedBucketsCount.load(std::memory_order_relaxed);
        if (i < (size_t)kMaxCachedBuckets)
            count += used[i];
        total += (size_t)(count > 0 ? count : 0) * m_Buckets[i]->bucketsSize;
    }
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
