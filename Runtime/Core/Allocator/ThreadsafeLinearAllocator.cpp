#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocatorInline.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>
#include <mutex>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Platform/Linux/ProcessMemoryBarrier.h"

// Each allocation of size bytes with alignment a takes size + a + 15 bytes of its
// region; the user pointer p is (base + a + 15) rounded down to a multiple of a,
// and the 16 bytes before it hold:
//   p - 16: the requested size (64 bits)
//   p - 8:  (p - base) << 9, plus 1 for a TempOverflow block or block index << 1
//   p - 4:  a tag, kLiveTag while live, kReleasedTag once released
namespace
{
const uint32_t kOverflowBit = 1;
const int kOverflowLine = 133;
// What a held thread region adds to its block's live count: more than a block
// can ever hold allocations, so the count stays far from 0 while it is held.
const int64_t kRegionHold = (int64_t)1 << 32;
// A thread region takes at most this part of a block (or the request).
const uint32_t kRegionsPerBlock = 8;
// Requests of this many bytes of need or more grow their thread's regions to
// this larger part: a 1 MiB block holds only about 250 requests of 4 KiB, and
// with an eighth each a thread would give up its region and cut the next (on
// the block's line, which every thread adds to) every 31 of its own.
const uint32_t kLargeRequestNeed = 2048;
const uint32_t kRegionsPerBlockForLargeRequests = 4;

inline uint64_t& HeaderSize(const void* p) { return *(uint64_t*)((char*)p - 16); }
inline uint32_t& HeaderInfo(const void* p) { return *(uint32_t*)((char*)p - 8); }
inline uint32_t& HeaderTag(const void* p) { return *(uint32_t*)((char*)p - 4); }
inline size_t ValidLinearAlign(int align) { return align < 16 ? 16 : (size_t)align; }
// How long a request that found its block full waits for another thread's
// choice of the next block: pauses (a choice takes well under a microsecond
// when a drained block is at hand), then yields of the processor, then it
// sleeps on the mutex.
const int kSwitchSpins = 200;
const int kSwitchYields = 8;
const int kSwitchSpinsPerTry = 16;

inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}
}

std::atomic<bool> ThreadsafeLinearAllocator::s_ClaimWithoutFence(false);
__thread ThreadsafeLinearAllocator::ThreadRegion* g_LinearThreadRegion __attribute__((tls_model("initial-exec"))) = nullptr;

namespace
{
// Set once the thread's record was destroyed at thread exit: later requests of
// the exiting thread use the shared block.
thread_local bool t_ThreadRegionGone = false;
// Guards the records' owners against an allocator that goes away: taken before
// any allocator's mutex. Never destroyed: threads may end after the statics.
std::mutex g_ThreadRegionLock;
}

// The thread-local home of a thread's record; its destructor runs at thread exit.
struct ThreadsafeLinearAllocator::ThreadRegionHolder
{
    ThreadRegion region;
    ~ThreadRegionHolder()
    {
        t_ThreadRegionGone = true;
        g_LinearThreadRegion = nullptr;
        std::lock_guard<std::mutex> lock(g_ThreadRegionLock);
        if (ThreadsafeLinearAllocator* owner = region.owner.load(std::memory_order_relaxed))
            owner->DetachRegion(&region);
    }
};

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name)
    , m_Blocks(nullptr)
    , m_BlockTable(nullptr)
    , m_ActiveBlockIndex(-1)
    , m_BlockCount(0)
    , m_OverflowAllocationCount(0)
    , m_BlockSize(blockSize > 0 ? (uint32_t)blockSize : 0)
    , m_MaxBlocks(maxBlocks <= 0 ? 0 : maxBlocks > kMaxBlocksLimit ? (uint32_t)kMaxBlocksLimit : (uint32_t)maxBlocks)
    , m_ThreadRegions(false)
    , m_Regions(nullptr)
    , m_Padding()
{
    if (m_BlockSize == 0 || m_MaxBlocks == 0)
        return; // everything overflows
    // The table's entries are cache-line aligned.
    m_BlockTable = MemoryManager::LowLevelAllocate(m_MaxBlocks * sizeof(Block) + alignof(Block));
    if (m_BlockTable == nullptr)
    {
        m_MaxBlocks = 0;
        return;
    }
    m_Blocks = (Block*)(((uintptr_t)m_BlockTable + alignof(Block) - 1) & ~(uintptr_t)(alignof(Block) - 1));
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
    if (m_ThreadRegions)
        DetachAllRegions();
    Mutex::AutoLock lock(m_Mutex);
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        MemoryManager::LowLevelFree(m_Blocks[i].memory, m_BlockSize);
    m_BlockCount.store(0);
    if (m_Blocks != nullptr)
    {
        for (uint32_t i = 0; i < m_MaxBlocks; ++i)
            m_Blocks[i].~Block();
        MemoryManager::LowLevelFree(m_BlockTable, m_MaxBlocks * sizeof(Block) + alignof(Block));
    }
    m_Blocks = nullptr;
    m_BlockTable = nullptr;
}

bool ThreadsafeLinearAllocator::SelectFreeBlock()
{
    int active = m_ActiveBlockIndex.load();
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (i == active)
            continue;
        if (ResetIfDrainedLocked(i))
        {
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

bool ThreadsafeLinearAllocator::ResetIfDrainedLocked(int index)
{
    Block& block = m_Blocks[index];
    // Read before the live count: a request that read the active index long ago
    // and adds to this block meanwhile makes the reset below fail.
    uint32_t used = block.usedBytes.load();
    if (!IsBlockDrainedLocked(index))
        return false;
    return block.usedBytes.compare_exchange_strong(used, 0);
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int alignArg)
{
    size_t align = ValidLinearAlign(alignArg);
    if (align > kMaxAlign)
        return nullptr; // the header's offset field could not hold the padding
    size_t need = size + align + 15;
    if (size >= m_BlockSize || need >= m_BlockSize)
        return AllocateOverflow(size, align, need);

    if (m_ThreadRegions)
    {
        if (void* p = AllocateFromThreadRegion(size, align))
            return p;
        if (ThreadRegion* own = AttachThreadRegion())
            return AllocateInNewRegion(own, size, align, need);
    }
    return AllocateShared(size, align, need);
}

void* ThreadsafeLinearAllocator::AllocateShared(size_t size, size_t align, size_t need)
{
    int index = m_ActiveBlockIndex.load();
    while (index != -1)
    {
        Block& block = m_Blocks[index];
        block.liveAllocations.fetch_add(1);
        uint32_t used = block.usedBytes.fetch_add((uint32_t)need) + (uint32_t)need;
        // The sum is not undone when it overshoots: the block just stays full until it drains.
        if (used <= m_BlockSize && used >= need)
            return WriteHeader(block.memory + used - need, size, align, (uint32_t)index << 1);

        block.liveAllocations.fetch_sub(1);
        if (SwitchFullBlock(index))
            break;
        index = m_ActiveBlockIndex.load();
    }
    return AllocateOverflow(size, align, need);
}

bool ThreadsafeLinearAllocator::SwitchFullBlock(int index)
{
    // Every thread allocating from the block finds it full within a moment of
    // the others. Sleeping on the mutex while one of them chooses the next block
    // would put them all to sleep and wake them one after another, each only to
    // see that the block changed: a thread that finds the mutex taken waits on
    // its processor for the active index to change, and sleeps on the mutex
    // only when the holder takes long (the statistics, a new block's memory).
    for (int tries = 0;; ++tries)
    {
        // Another request that found the block full may have switched already.
        if (m_ActiveBlockIndex.load() != index)
            return false;
        // The waiting reads the index only: a try of the mutex writes its line,
        // which its holder writes again to release it.
        if ((tries % kSwitchSpinsPerTry == 0 || tries >= kSwitchSpins) && m_Mutex.TryLock())
            break;
        if (tries < kSwitchSpins)
        {
            SpinPause();
            continue;
        }
        if (tries < kSwitchSpins + kSwitchYields)
        {
            sched_yield();
            continue;
        }
        m_Mutex.Lock();
        break;
    }
    bool overflow = false;
    if (m_ActiveBlockIndex.load() == index && !SelectFreeBlock())
    {
        int expected = index;
        overflow = m_ActiveBlockIndex.compare_exchange_strong(expected, -1);
    }
    m_Mutex.Unlock();
    return overflow;
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, size_t align, size_t need)
{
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

size_t ThreadsafeLinearAllocator::GetRegionBytes(const ThreadRegion* region, size_t need) const
{
    // A thread's first region is just its request, and each next one twice the
    // last, up to a part of a block: a thread that allocates now and then cuts
    // off no more than it uses, one that allocates all the time rarely cuts.
    return region->nextBytes > need ? region->nextBytes : need;
}

void* ThreadsafeLinearAllocator::AllocateInNewRegion(ThreadRegion* region, size_t size, size_t align, size_t need)
{
    if (!GiveUpRegion(region))
    {
        // The allocator is looking at the region, or has taken it back: settle under its mutex.
        Mutex::AutoLock lock(m_Mutex);
        if (!GiveUpRegion(region))
            ClearRegion(region); // taken back: its counts are the block's
    }

    int index = m_ActiveBlockIndex.load();
    while (index != -1)
    {
        Block& block = m_Blocks[index];
        // The hold first: the block cannot count as drained while the region is cut.
        block.liveAllocations.fetch_add(kRegionHold);
        uint32_t used = block.usedBytes.load();
        uint32_t take = 0;
        while (used <= m_BlockSize && m_BlockSize - used >= need)
        {
            const size_t wanted = GetRegionBytes(region, need);
            take = (uint32_t)(wanted < m_BlockSize - used ? wanted : m_BlockSize - used);
            if (block.usedBytes.compare_exchange_weak(used, used + take))
                break;
            take = 0;
        }
        if (take != 0)
        {
            char* begin = block.memory + used;
            region->block.store(index, std::memory_order_relaxed);
            region->begin.store(begin, std::memory_order_relaxed);
            region->end.store(begin + take, std::memory_order_relaxed);
            region->cursor.store(begin + need, std::memory_order_relaxed);
            region->reuse.store(begin + need, std::memory_order_relaxed);
            char* p = (char*)WriteHeader(begin, size, align, (uint32_t)index << 1);
            region->latest.store(p, std::memory_order_relaxed);
            region->live.store(1);
            region->state.store(ThreadRegion::kHeld);
            const size_t most =
                m_BlockSize / (need >= kLargeRequestNeed ? kRegionsPerBlockForLargeRequests : kRegionsPerBlock);
            region->nextBytes = 2 * (size_t)take < most ? 2 * (size_t)take : most;
            return p;
        }
        if (block.liveAllocations.fetch_sub(kRegionHold) == kRegionHold)
            ReviveIfOverflowing(index);

        // The block is full: like a shared request that did not fit, this one
        // adds its bytes to the block's used bytes, which stay grown until it drains.
        block.usedBytes.fetch_add((uint32_t)need);
        if (SwitchFullBlock(index))
            break;
        index = m_ActiveBlockIndex.load();
    }
    return AllocateOverflow(size, align, need);
}

bool ThreadsafeLinearAllocator::GiveUpRegion(ThreadRegion* region)
{
    int state = region->state.load();
    if (state == ThreadRegion::kNone)
        return true;
    if (state != ThreadRegion::kHeld || !region->state.compare_exchange_strong(state, ThreadRegion::kNone))
        return false;
    const int index = region->block.load(std::memory_order_relaxed);
    Block& block = m_Blocks[index];
    // The unused rest goes back to the block when nothing was cut after it.
    char* cursor = region->cursor.load(std::memory_order_relaxed);
    char* end = region->end.load(std::memory_order_relaxed);
    uint32_t expected = (uint32_t)(end - block.memory);
    if (cursor < end && block.usedBytes.load(std::memory_order_relaxed) == expected)
        block.usedBytes.compare_exchange_strong(expected, (uint32_t)(cursor - block.memory));
    const int64_t counted = region->live.load() - kRegionHold;
    ClearRegion(region);
    if (block.liveAllocations.fetch_add(counted) + counted == 0)
        ReviveIfOverflowing(index);
    return true;
}

void ThreadsafeLinearAllocator::ClearRegion(ThreadRegion* region)
{
    region->live.store(0);
    region->block.store(-1, std::memory_order_relaxed);
    region->begin.store(nullptr, std::memory_order_relaxed);
    region->end.store(nullptr, std::memory_order_relaxed);
    region->cursor.store(nullptr, std::memory_order_relaxed);
    region->reuse.store(nullptr, std::memory_order_relaxed);
    region->latest.store(nullptr, std::memory_order_relaxed);
    region->state.store(ThreadRegion::kNone);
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
    ReleaseInBlock(p, (int)((info >> 1) & 0xFF));
}

void ThreadsafeLinearAllocator::ReleaseInBlock(void* p, int index)
{
    if (m_ThreadRegions)
    {
        ThreadRegion* region = g_LinearThreadRegion;
        if (IsInThreadRegion(region, p, index))
        {
            ReuseIfLatest(region, p, HeaderInfo(p));
            const int64_t live = region->live.load(std::memory_order_relaxed) - 1;
            region->live.store(live, std::memory_order_release);
            // While the allocator overflows, a drained block must become active
            // again: the region's counts go to the block, which may revive it.
            if (m_ActiveBlockIndex.load(std::memory_order_relaxed) == -1)
            {
                Mutex::AutoLock lock(m_Mutex);
                if (!GiveUpRegion(region))
                    ClearRegion(region);
            }
            return;
        }
    }

    Block& block = m_Blocks[index];
    const int64_t live = block.liveAllocations.fetch_sub(1) - 1;
    // The last allocation of a block left while the allocator overflows (or the
    // block's only other counts are threads' regions, which may hold none): revive it.
    if (live == 0 || (m_ThreadRegions && live >= kRegionHold / 2))
        ReviveIfOverflowing(index);
}

void ThreadsafeLinearAllocator::ReviveIfOverflowing(int index)
{
    if (m_ActiveBlockIndex.load() != -1)
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (m_ActiveBlockIndex.load() == -1 && ResetIfDrainedLocked(index))
        m_ActiveBlockIndex.store(index);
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
    size_t align = ValidLinearAlign(alignArg);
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

bool ThreadsafeLinearAllocator::IsRegionOf(const ThreadRegion* region, int index)
{
    const int state = region->state.load();
    return (state == ThreadRegion::kHeld || state == ThreadRegion::kTakingBack) &&
           region->block.load(std::memory_order_relaxed) == index;
}

int64_t ThreadsafeLinearAllocator::BlockLiveLocked(int index) const
{
    int64_t live = m_Blocks[index].liveAllocations.load();
    for (const ThreadRegion* region = m_Regions; region != nullptr; region = region->next)
    {
        if (IsRegionOf(region, index))
            live += region->live.load() - kRegionHold;
    }
    return live;
}

uint32_t ThreadsafeLinearAllocator::BlockUsedLocked(int index) const
{
    uint32_t used = m_Blocks[index].usedBytes.load();
    for (const ThreadRegion* region = m_Regions; region != nullptr; region = region->next)
    {
        if (IsRegionOf(region, index))
            used -= (uint32_t)(region->end.load(std::memory_order_relaxed) -
                               region->cursor.load(std::memory_order_relaxed));
    }
    return used;
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    Mutex::AutoLock lock(m_Mutex);
    size_t total = 0;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (BlockLiveLocked(i) > 0)
        {
            uint32_t used = BlockUsedLocked(i);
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
    if (index < 0 || index >= m_BlockCount.load())
        return 0;
    Mutex::AutoLock lock(m_Mutex);
    return BlockUsedLocked(index);
}

int ThreadsafeLinearAllocator::GetBlockLiveAllocations(int index) const
{
    if (index < 0 || index >= m_BlockCount.load())
        return 0;
    Mutex::AutoLock lock(m_Mutex);
    return (int)BlockLiveLocked(index);
}

// ---------------------------------------------------------------------------
// Thread regions

void ThreadsafeLinearAllocator::EnableThreadRegions()
{
    // A child process has only the thread that forked: a record lock that
    // another thread held at the fork would never be released there.
    static const int s_AtFork = pthread_atfork(nullptr, nullptr, [] { new (&g_ThreadRegionLock) std::mutex(); });
    (void)s_AtFork;
    if (ProcessMemoryBarrierAvailable())
        s_ClaimWithoutFence.store(true, std::memory_order_relaxed);
    m_ThreadRegions = m_MaxBlocks > 0;
}

ThreadsafeLinearAllocator::ThreadRegion* ThreadsafeLinearAllocator::AttachThreadRegion()
{
    if (t_ThreadRegionGone)
        return nullptr;
    ThreadRegion* region = g_LinearThreadRegion;
    if (region == nullptr)
    {
        static thread_local ThreadRegionHolder holder;
        g_LinearThreadRegion = region = &holder.region;
    }
    ThreadsafeLinearAllocator* owner = region->owner.load(std::memory_order_relaxed);
    if (owner == this)
        return region;
    if (owner != nullptr)
        return nullptr; // the thread's record serves another allocator
    std::lock_guard<std::mutex> recordLock(g_ThreadRegionLock);
    Mutex::AutoLock lock(m_Mutex);
    region->prev = nullptr;
    region->next = m_Regions;
    if (m_Regions != nullptr)
        m_Regions->prev = region;
    m_Regions = region;
    region->owner.store(this, std::memory_order_relaxed);
    return region;
}

bool ThreadsafeLinearAllocator::IsBlockDrainedLocked(int index)
{
    const int64_t live = m_Blocks[index].liveAllocations.load();
    if (live == 0)
        return true;
    if (!m_ThreadRegions || live < kRegionHold / 2)
        return false;
    return TakeBackRegionsLocked(index);
}

bool ThreadsafeLinearAllocator::TakeBackRegionsLocked(int index)
{
    Block& block = m_Blocks[index];
    // A first look, with the counts as they are: when they do not add up to 0
    // the block is live (a count that is not seen yet is an allocation or a
    // release a moment later).
    int64_t seen = block.liveAllocations.load();
    for (const ThreadRegion* region = m_Regions; region != nullptr; region = region->next)
    {
        if (region->block.load(std::memory_order_relaxed) == index && region->state.load() == ThreadRegion::kHeld)
            seen += region->live.load() - kRegionHold;
    }
    if (seen != 0)
        return false;

    // The regions' threads see the changed state at their next allocation
    // there (which counts itself first) and come to the mutex; a thread that
    // gives its region up meanwhile keeps it.
    int holders = 0;
    for (ThreadRegion* region = m_Regions; region != nullptr; region = region->next)
    {
        int held = ThreadRegion::kHeld;
        if (region->block.load(std::memory_order_relaxed) == index &&
            region->state.compare_exchange_strong(held, ThreadRegion::kTakingBack))
            ++holders;
    }
    if (holders == 0)
        return false;
    // Threads whose allocations count themselves without a fence pass one here.
    ProcessMemoryBarrier();
    // A hold of a region being cut or given up right now is not matched by a
    // holder here: the sum stays far from 0 and the block counts as live.
    int64_t live = block.liveAllocations.load() - holders * kRegionHold;
    for (ThreadRegion* region = m_Regions; region != nullptr; region = region->next)
    {
        if (region->state.load() == ThreadRegion::kTakingBack)
        {
            region->takenLive = region->live.load();
            live += region->takenLive;
        }
    }
    const bool drained = live == 0;
    for (ThreadRegion* region = m_Regions; region != nullptr; region = region->next)
    {
        if (region->state.load() != ThreadRegion::kTakingBack)
            continue;
        if (drained)
        {
            // The count read above is what the thread had: a later change is an
            // allocation that sees the new state and is undone.
            block.liveAllocations.fetch_add(region->takenLive - kRegionHold);
            region->state.store(ThreadRegion::kTakenBack);
        }
        else
        {
            region->state.store(ThreadRegion::kHeld);
        }
    }
    return drained && block.liveAllocations.load() == 0;
}

void ThreadsafeLinearAllocator::ThreadCleanup()
{
    ThreadRegion* region = g_LinearThreadRegion;
    if (!m_ThreadRegions || region == nullptr || region->owner.load(std::memory_order_relaxed) != this)
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (!GiveUpRegion(region))
        ClearRegion(region);
    region->nextBytes = 0;
}

void ThreadsafeLinearAllocator::DetachRegion(ThreadRegion* region)
{
    // Called with the record lock held, on the record's own thread.
    Mutex::AutoLock lock(m_Mutex);
    if (!GiveUpRegion(region))
        ClearRegion(region);
    if (region->prev != nullptr)
        region->prev->next = region->next;
    else
        m_Regions = region->next;
    if (region->next != nullptr)
        region->next->prev = region->prev;
    region->prev = region->next = nullptr;
    region->owner.store(nullptr, std::memory_order_relaxed);
}

void ThreadsafeLinearAllocator::DetachAllRegions()
{
    // Every record forgets this allocator: its regions go away with the blocks.
    std::lock_guard<std::mutex> recordLock(g_ThreadRegionLock);
    Mutex::AutoLock lock(m_Mutex);
    while (ThreadRegion* region = m_Regions)
    {
        m_Regions = region->next;
        region->prev = region->next = nullptr;
        ClearRegion(region);
        region->owner.store(nullptr, std::memory_order_relaxed);
    }
}

size_t ThreadsafeLinearAllocator::GetThreadRegionRoom() const
{
    const ThreadRegion* region = g_LinearThreadRegion;
    if (region == nullptr || region->owner.load(std::memory_order_relaxed) != this ||
        region->state.load() != ThreadRegion::kHeld)
        return 0;
    return (size_t)(region->end.load(std::memory_order_relaxed) - region->cursor.load(std::memory_order_relaxed));
}
