#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
const int kOneMegabyte = 1048576;

uint32_t TagOf(const void* p) { return *(const uint32_t*)((const char*)p - 4); }

// Every behaviour holds with and without per-thread regions: the statistics
// and the choice of blocks are the same either way.
class ThreadsafeLinearAllocatorModes : public ::testing::TestWithParam<bool>
{
protected:
    /// The allocator under test in this test's mode.
    void Prepare(ThreadsafeLinearAllocator& linear) const
    {
        if (GetParam())
            linear.EnableThreadRegions();
    }
};

std::string ModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "ThreadRegions" : "SharedBlock";
}

/// Runs body on a new thread, whose region record serves no allocator yet (the
/// test runner's own may serve the memory manager's).
template<class Body>
void OnFreshThread(Body body)
{
    std::thread thread(body);
    thread.join();
}
}

TEST_P(ThreadsafeLinearAllocatorModes, ARequestFitsOnlyWhileItsNeedIsBelowTheBlockSize)
{
    OnFreshThread([&] {
        ThreadsafeLinearAllocator linear(kOneMegabyte, 64, "TestLinear");
        Prepare(linear);
        EXPECT_EQ(1, linear.GetBlockCount());
        EXPECT_EQ(0, linear.GetActiveBlockIndex());
        EXPECT_EQ((size_t)kOneMegabyte, linear.GetReservedMemorySize());

        void* over = linear.Allocate(1048545, 16); // need 1,048,576
        ASSERT_NE(nullptr, over);
        EXPECT_EQ(1, linear.GetOverflowAllocationCount());
        EXPECT_EQ(0u, linear.GetBlockUsedBytes(0));
        EXPECT_EQ(1048545u, linear.GetPtrSize(over));
        linear.Deallocate(over);
        EXPECT_EQ(0, linear.GetOverflowAllocationCount());

        void* fits = linear.Allocate(1048544, 16); // need 1,048,575
        ASSERT_NE(nullptr, fits);
        EXPECT_EQ(0, linear.GetOverflowAllocationCount());
        EXPECT_EQ(1048575u, linear.GetBlockUsedBytes(0));
        EXPECT_EQ(1048575u, linear.GetAllocatedMemorySize());
        linear.Deallocate(fits);
    });
}

TEST_P(ThreadsafeLinearAllocatorModes, HeadersHoldTheSizeAndTheLiveTag)
{
    OnFreshThread([&] {
        ThreadsafeLinearAllocator linear(kOneMegabyte, 4, "TestLinear");
        Prepare(linear);
        struct Case { size_t size; int align; };
        const Case cases[] = {{0, 16}, {1, 16}, {100, 16}, {100, 32}, {5000, 64}, {24, 48}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.align);
            void* p = linear.Allocate(c.size, c.align);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(0u, (uintptr_t)p % c.align);
            EXPECT_EQ(c.size, linear.GetPtrSize(p));
            EXPECT_EQ(0xCACEF00Du, TagOf(p));
            EXPECT_TRUE(linear.Contains(p));
            linear.Deallocate(p);
            EXPECT_EQ(0xCDCDCDCDu, TagOf(p));
        }
        // An alignment whose padding the header cannot record is refused.
        EXPECT_EQ(nullptr, linear.Allocate(16, 1 << 24));
    });
}

TEST_P(ThreadsafeLinearAllocatorModes, ADrainedBlockKeepsItsUsedBytesUntilChosenAgain)
{
    OnFreshThread([&] {
        ThreadsafeLinearAllocator linear(kOneMegabyte, 4, "TestLinear");
        Prepare(linear);
        void* a = linear.Allocate(100, 16);
        void* b = linear.Allocate(200, 16);
        EXPECT_EQ(2, linear.GetBlockLiveAllocations(0));
        uint32_t used = linear.GetBlockUsedBytes(0);
        EXPECT_EQ(100u + 31 + 200 + 31, used);
        linear.Deallocate(a);
        linear.Deallocate(b);
        EXPECT_EQ(0, linear.GetBlockLiveAllocations(0));
        EXPECT_EQ(used, linear.GetBlockUsedBytes(0));
        EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
    });
}

TEST_P(ThreadsafeLinearAllocatorModes, ReallocateKeepsLargeEnoughBlocksAndMovesTheRest)
{
    OnFreshThread([&] {
        ThreadsafeLinearAllocator linear(kOneMegabyte, 4, "TestLinear");
        Prepare(linear);
        char* p = (char*)linear.Allocate(100, 16);
        memset(p, 0x3C, 100);
        EXPECT_EQ(p, linear.Reallocate(p, 50, 16));
        EXPECT_EQ(100u, linear.GetPtrSize(p)); // the stored size stays

        char* moved = (char*)linear.Reallocate(p, 300, 16);
        ASSERT_NE(nullptr, moved);
        EXPECT_NE(p, moved);
        EXPECT_EQ(300u, linear.GetPtrSize(moved));
        EXPECT_EQ(0xCDCDCDCDu, TagOf(p));
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(0x3C, moved[i]);

        char* aligned = (char*)linear.Reallocate(moved, 10, 4096); // misaligned for 4096: moves
        EXPECT_EQ(0u, (uintptr_t)aligned % 4096);
        EXPECT_EQ(0x3C, aligned[0]);
        linear.Deallocate(aligned);
    });
}

TEST_P(ThreadsafeLinearAllocatorModes, FullBlocksAreReplacedThenOverflowAndDrainedBlocksRevive)
{
    OnFreshThread([&] {
        const int kBlock = 4096;
        ThreadsafeLinearAllocator linear(kBlock, 2, "TestLinear");
        Prepare(linear);
        const size_t size = 1000; // need 1,031: three fit a block
        std::vector<void*> first, second;
        for (int i = 0; i < 3; ++i)
            first.push_back(linear.Allocate(size, 16));
        EXPECT_EQ(0, linear.GetActiveBlockIndex());
        for (int i = 0; i < 3; ++i)
            second.push_back(linear.Allocate(size, 16));
        EXPECT_EQ(2, linear.GetBlockCount());
        EXPECT_EQ(1, linear.GetActiveBlockIndex());
        EXPECT_EQ(3, linear.GetBlockLiveAllocations(0));
        EXPECT_EQ(3, linear.GetBlockLiveAllocations(1));

        void* over = linear.Allocate(size, 16); // both blocks live: overflow
        ASSERT_NE(nullptr, over);
        EXPECT_EQ(-1, linear.GetActiveBlockIndex());
        EXPECT_EQ(1, linear.GetOverflowAllocationCount());
        EXPECT_TRUE(HeldBy(&linear, over));

        for (void* p : first)
            linear.Deallocate(p);
        EXPECT_EQ(0, linear.GetActiveBlockIndex()); // revived
        EXPECT_EQ(0u, linear.GetBlockUsedBytes(0));
        void* again = linear.Allocate(size, 16);
        EXPECT_EQ(first[0], again);

        linear.Deallocate(over);
        linear.Deallocate(again);
        for (void* p : second)
            linear.Deallocate(p);
        EXPECT_EQ(0, linear.GetOverflowAllocationCount());
    });
}

// A thread that takes and frees one block at a time (or two, freed in the
// reverse order), with one block kept live all along, sees the used bytes,
// live counts and block choices of the block layout: each request adds its
// need to the active block until it does not fit, the block kept live is never
// reset, and a drained block is chosen again. No request overwrites the block
// kept live or the one still held below it.
TEST_P(ThreadsafeLinearAllocatorModes, TakingAndFreeingOneBlockAtATimeKeepsTheLayoutsCounts)
{
    OnFreshThread([&] {
        const uint32_t kBlock = 65536;
        ThreadsafeLinearAllocator linear((int)kBlock, 8, "TestLinear");
        Prepare(linear);
        unsigned char* kept = (unsigned char*)linear.Allocate(100, 16);
        ASSERT_NE(nullptr, kept);
        memset(kept, 0x5A, 100);

        // The model of the layout: used bytes and live counts per block, the active block.
        std::vector<uint32_t> used(1, 100 + 31);
        std::vector<int> live(1, 1);
        int active = 0;
        auto modelAllocate = [&](uint32_t need) {
            while (true)
            {
                used[active] += need;
                if (used[active] <= kBlock)
                    break;
                int next = -1;
                for (int b = 0; b < (int)used.size() && next == -1; ++b)
                    if (b != active && live[b] == 0)
                        next = b;
                if (next == -1)
                {
                    next = (int)used.size();
                    used.push_back(0);
                    live.push_back(0);
                }
                used[next] = 0;
                active = next;
            }
            ++live[active];
            return active;
        };
        auto allocate = [&](size_t size, int* owner) {
            *owner = modelAllocate((uint32_t)size + 31);
            unsigned char* p = (unsigned char*)linear.Allocate(size, 16);
            EXPECT_EQ(active, linear.GetActiveBlockIndex());
            EXPECT_EQ((int)used.size(), linear.GetBlockCount());
            EXPECT_EQ(used[active], linear.GetBlockUsedBytes(active));
            return p;
        };
        auto release = [&](unsigned char* p, int owner) {
            linear.Deallocate(p);
            --live[owner];
            EXPECT_EQ(live[owner], linear.GetBlockLiveAllocations(owner));
        };

        const struct
        {
            size_t size;
            bool twoAtATime;
        } kRounds[] = {{256, false}, {4000, false}, {16, true}, {1000, true}, {100, false}};
        for (const auto& round : kRounds)
        {
            for (int i = 0; i < 600 && !HasFailure(); ++i)
            {
                int lowOwner = -1, topOwner = -1;
                unsigned char* low = nullptr;
                if (round.twoAtATime)
                {
                    low = allocate(round.size, &lowOwner);
                    ASSERT_NE(nullptr, low);
                    memset(low, 0xC3, round.size);
                }
                unsigned char* top = allocate(round.size, &topOwner);
                ASSERT_NE(nullptr, top);
                memset(top, 0xA5, round.size);
                release(top, topOwner);
                if (low != nullptr)
                {
                    for (size_t k = 0; k < round.size; ++k)
                        ASSERT_EQ(0xC3, low[k]) << "size " << round.size << ", request " << i;
                    release(low, lowOwner);
                }
            }
        }
        for (int k = 0; k < 100; ++k)
            ASSERT_EQ(0x5A, kept[k]);
        EXPECT_EQ(1, linear.GetBlockLiveAllocations(0));
        linear.Deallocate(kept);
        EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
    });
}

TEST_P(ThreadsafeLinearAllocatorModes, ConcurrentAllocationsNeverOverlap)
{
    ThreadsafeLinearAllocator linear(65536, 8, "TestLinear");
    Prepare(linear);
    const int kThreads = 8;
    std::atomic<int> corrupted(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<unsigned char*> live;
            for (int round = 0; round < 300; ++round)
            {
                for (int i = 0; i < 20; ++i)
                {
                    size_t size = 16 + (size_t)((i * 37 + t * 11) % 700);
                    unsigned char* p = (unsigned char*)linear.Allocate(size, 16);
                    if (p == nullptr)
                        continue;
                    memset(p, t + 1, size);
                    live.push_back(p);
                }
                for (unsigned char* p : live)
                {
                    size_t size = linear.GetPtrSize(p);
                    for (size_t k = 0; k < size; k += 7)
                        if (p[k] != (unsigned char)(t + 1))
                        {
                            corrupted.fetch_add(1);
                            break;
                        }
                    linear.Deallocate(p);
                }
                live.clear();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, corrupted.load());
    EXPECT_EQ(0, linear.GetOverflowAllocationCount());
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
}

// Blocks that fill while other threads hold the mutex (reading the statistics
// all along) are replaced and overflow exactly as on a quiet allocator: a
// request that finds its block full waits for the mutex's holder and then
// chooses a block itself.
TEST_P(ThreadsafeLinearAllocatorModes, FullBlocksAreReplacedWhileOtherThreadsHoldTheMutex)
{
    const int kBlock = 8192;
    const int kBlocks = 4;
    ThreadsafeLinearAllocator linear(kBlock, kBlocks, "TestLinear");
    Prepare(linear);
    std::atomic<bool> done(false);
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
    {
        readers.emplace_back([&] {
            size_t sum = 0;
            while (!done.load())
                sum += linear.GetAllocatedMemorySize() + (size_t)linear.GetBlockLiveAllocations(0);
            EXPECT_NE((size_t)-1, sum);
        });
    }
    OnFreshThread([&] {
        const size_t size = 1000; // need 1,031: seven fit a block
        for (int round = 0; round < 200; ++round)
        {
            std::vector<void*> live;
            for (int i = 0; i < 7 * kBlocks + 3; ++i)
                live.push_back(linear.Allocate(size, 16));
            // Every block full of seven, the last three requests overflowed.
            EXPECT_EQ(kBlocks, linear.GetBlockCount());
            EXPECT_EQ(-1, linear.GetActiveBlockIndex());
            EXPECT_EQ(3, linear.GetOverflowAllocationCount());
            for (int b = 0; b < kBlocks; ++b)
                EXPECT_EQ(7, linear.GetBlockLiveAllocations(b)) << "block " << b;
            // The request that found a block full left its need added: each block counts as full.
            EXPECT_EQ((size_t)kBlocks * kBlock, linear.GetAllocatedMemorySize());
            for (void* p : live)
                linear.Deallocate(p);
            EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
            EXPECT_EQ(0, linear.GetOverflowAllocationCount());
            EXPECT_NE(-1, linear.GetActiveBlockIndex());
            if (::testing::Test::HasFailure())
                break;
        }
        linear.ThreadCleanup();
    });
    done.store(true);
    for (std::thread& t : readers)
        t.join();
}

INSTANTIATE_TEST_SUITE_P(ThreadsafeLinearAllocator, ThreadsafeLinearAllocatorModes, ::testing::Bool(), ModeName);

namespace
{
// A thread that runs steps handed to it one at a time and waits in between,
// keeping whatever region it holds.
class ParkedThread
{
public:
    ParkedThread() : m_Thread([this] { Loop(); }) {}
    ~ParkedThread()
    {
        Run([this] { m_Quit = true; });
        m_Thread.join();
    }
    /// Runs step on the thread and returns once it is done.
    void Run(std::function<void()> step)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Step = std::move(step);
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return !m_Step; });
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        while (!m_Quit)
        {
            m_Changed.wait(lock, [this] { return (bool)m_Step; });
            m_Step();
            m_Step = nullptr;
            m_Changed.notify_all();
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::function<void()> m_Step;
    bool m_Quit = false;
    std::thread m_Thread;
};

const size_t kThird = 1000; // need 1,031: three fit a 4,096-byte block
}

// A block whose allocations are all released counts as drained even while
// another thread, idle, still holds a region in it: choosing a new active
// block takes the region back.
TEST_P(ThreadsafeLinearAllocatorModes, ABlockDrainedBehindAnIdleThreadIsChosenAgain)
{
    for (bool releasedElsewhere : {false, true})
    {
        SCOPED_TRACE(releasedElsewhere ? "released by another thread" : "released by its thread");
        OnFreshThread([&] {
            ThreadsafeLinearAllocator linear(4096, 3, "TestLinear");
            Prepare(linear);
            ParkedThread worker;
            void* first = nullptr;
            worker.Run([&] { first = linear.Allocate(kThird, 16); });
            if (releasedElsewhere)
                linear.Deallocate(first);
            else
                worker.Run([&] { linear.Deallocate(first); });
            EXPECT_EQ(0, linear.GetBlockLiveAllocations(0));

            std::vector<void*> mine;
            for (int i = 0; i < 5; ++i) // two more in block 0, three in a new block 1
                mine.push_back(linear.Allocate(kThird, 16));
            EXPECT_EQ(2, linear.GetBlockCount());
            EXPECT_EQ(1, linear.GetActiveBlockIndex());
            linear.Deallocate(mine[0]);
            linear.Deallocate(mine[1]);

            // Block 1 is full and block 0 drained: it is chosen again, from its start.
            void* again = linear.Allocate(kThird, 16);
            EXPECT_EQ(2, linear.GetBlockCount());
            EXPECT_EQ(0, linear.GetActiveBlockIndex());
            EXPECT_EQ(first, again);
            linear.Deallocate(again);
            for (size_t i = 2; i < mine.size(); ++i)
                linear.Deallocate(mine[i]);
        });
    }
}

// With two threads allocating into the same block, the live count and the used
// bytes are those of the allocations, whatever part of a region is still unused.
TEST_P(ThreadsafeLinearAllocatorModes, StatisticsCountTheAllocationsOfEveryThread)
{
    OnFreshThread([&] {
        ThreadsafeLinearAllocator linear(4096, 3, "TestLinear");
        Prepare(linear);
        ParkedThread worker;
        void* a = nullptr;
        void* b = nullptr;
        worker.Run([&] {
            a = linear.Allocate(100, 16);
            b = linear.Allocate(200, 16);
        });
        void* c = linear.Allocate(300, 16);
        const uint32_t used = 131 + 231 + 331;
        EXPECT_EQ(3, linear.GetBlockLiveAllocations(0));
        EXPECT_EQ(used, linear.GetBlockUsedBytes(0));
        EXPECT_EQ((size_t)used, linear.GetAllocatedMemorySize());

        worker.Run([&] { linear.Deallocate(a); });
        linear.Deallocate(b); // released away from its thread
        EXPECT_EQ(1, linear.GetBlockLiveAllocations(0));
        EXPECT_EQ(used, linear.GetBlockUsedBytes(0));
        EXPECT_EQ((size_t)used, linear.GetAllocatedMemorySize());

        linear.Deallocate(c);
        EXPECT_EQ(0, linear.GetBlockLiveAllocations(0));
        EXPECT_EQ(used, linear.GetBlockUsedBytes(0));
        EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
    });
}

// While the allocator overflows, the release of a block's last allocation makes
// it active again, wherever the allocation was made and released.
TEST_P(ThreadsafeLinearAllocatorModes, TheLastReleaseOfABlockEndsTheOverflow)
{
    for (bool releasedElsewhere : {false, true})
    {
        SCOPED_TRACE(releasedElsewhere ? "released by another thread" : "released by its thread");
        OnFreshThread([&] {
            ThreadsafeLinearAllocator linear(4096, 1, "TestLinear");
            Prepare(linear);
            void* small = linear.Allocate(100, 16);
            ParkedThread worker;
            std::vector<void*> thirds;
            void* over = nullptr;
            worker.Run([&] {
                for (int i = 0; i < 3; ++i)
                    thirds.push_back(linear.Allocate(kThird, 16));
                over = linear.Allocate(kThird, 16); // the only block is full and live
            });
            EXPECT_EQ(-1, linear.GetActiveBlockIndex());
            EXPECT_EQ(1, linear.GetOverflowAllocationCount());

            worker.Run([&] {
                for (void* p : thirds)
                    linear.Deallocate(p);
            });
            EXPECT_EQ(-1, linear.GetActiveBlockIndex()); // small is still live
            EXPECT_EQ(1, linear.GetBlockLiveAllocations(0));

            if (releasedElsewhere)
                worker.Run([&] { linear.Deallocate(small); });
            else
                linear.Deallocate(small);
            EXPECT_EQ(0, linear.GetActiveBlockIndex());
            EXPECT_EQ(0u, linear.GetBlockUsedBytes(0));
            linear.Deallocate(over);
            EXPECT_EQ(0, linear.GetOverflowAllocationCount());
        });
    }
}

// Threads that allocate and end leave nothing behind: their regions go back
// with their counts, every block drains and is used again.
TEST_P(ThreadsafeLinearAllocatorModes, ThreadsThatEndLeaveEveryBlockDrained)
{
    ThreadsafeLinearAllocator linear(65536, 4, "TestLinear");
    Prepare(linear);
    std::vector<void*> handedOver;
    for (int round = 0; round < 50; ++round)
    {
        std::vector<std::thread> threads;
        std::mutex lock;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([&, t] {
                std::vector<void*> mine;
                for (int i = 0; i < 12; ++i)
                    mine.push_back(linear.Allocate(64 + (size_t)(i * 97 + t * 13) % 900, 16));
                // One is left for the next round to release; the rest go here.
                std::lock_guard<std::mutex> guard(lock);
                handedOver.push_back(mine.back());
                mine.pop_back();
                for (void* p : mine)
                    linear.Deallocate(p);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        if (round > 0)
        {
            for (size_t i = 0; i < 4; ++i)
                linear.Deallocate(handedOver[i]);
            handedOver.erase(handedOver.begin(), handedOver.begin() + 4);
        }
    }
    for (void* p : handedOver)
        linear.Deallocate(p);
    EXPECT_EQ(0, linear.GetOverflowAllocationCount());
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
    for (int i = 0; i < linear.GetBlockCount(); ++i)
        EXPECT_EQ(0, linear.GetBlockLiveAllocations(i)) << "block " << i;

    // Every block can be filled again: none is kept by a thread that is gone.
    // 63 requests of 1,000 bytes fit a block; the active one has what is left.
    OnFreshThread([&] {
        const int active = linear.GetActiveBlockIndex();
        ASSERT_NE(-1, active);
        // A request that did not fit may have pushed the active block's used
        // count past its size. An active block without room for one request
        // takes none: the first request moves on to the next block, and the
        // drained one is given back whole once the other three are full.
        const size_t used = linear.GetBlockUsedBytes(active);
        const int room = used >= 65536 ? 0 : (int)((65536 - used) / 1031);
        const int expected = room == 0 ? 4 * 63 : room + 3 * 63;
        std::vector<void*> all;
        while (linear.GetOverflowAllocationCount() == 0 && all.size() < 1000)
            all.push_back(linear.Allocate(1000, 16)); // until every block is full and live
        EXPECT_EQ(1, linear.GetOverflowAllocationCount());
        EXPECT_EQ(expected, (int)all.size() - 1) << "used " << used << " of the active block";
        EXPECT_EQ(4, linear.GetBlockCount());
        std::vector<uintptr_t> starts;
        for (size_t i = 0; i + 1 < all.size(); ++i)
            starts.push_back((uintptr_t)all[i]);
        std::sort(starts.begin(), starts.end());
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_GE(starts[i] - starts[i - 1], 1000u) << "blocks overlap";
        for (void* p : all)
            linear.Deallocate(p);
    });
}

TEST(ThreadsafeLinearAllocator, ThreadCleanupGivesTheRegionBackAndKeepsTheCounts)
{
    OnFreshThread([] {
        ThreadsafeLinearAllocator linear(kOneMegabyte, 4, "TestLinear");
        linear.EnableThreadRegions();
        // A first region holds just the first request, the second one two.
        void* a = linear.Allocate(100, 16);
        EXPECT_EQ(0u, linear.GetThreadRegionRoom());
        void* b = linear.Allocate(100, 16);
        EXPECT_EQ(131u, linear.GetThreadRegionRoom());
        linear.ThreadCleanup();
        EXPECT_EQ(0u, linear.GetThreadRegionRoom());
        EXPECT_EQ(2, linear.GetBlockLiveAllocations(0));
        EXPECT_EQ(262u, linear.GetBlockUsedBytes(0)); // the unused rest went back to the block
        void* c = linear.Allocate(100, 16);
        EXPECT_EQ(393u, linear.GetBlockUsedBytes(0));
        linear.Deallocate(a);
        linear.Deallocate(b);
        linear.Deallocate(c);
        EXPECT_EQ(0, linear.GetBlockLiveAllocations(0));
    });
}

// A thread's region record serves one allocator at a time; once that allocator
// is gone the record serves the next one.
TEST(ThreadsafeLinearAllocator, ARecordOutlivesItsAllocator)
{
    OnFreshThread([] {
        {
            ThreadsafeLinearAllocator first(kOneMegabyte, 4, "TestLinear");
            first.EnableThreadRegions();
            ThreadsafeLinearAllocator second(kOneMegabyte, 4, "TestLinear");
            second.EnableThreadRegions();
            void* a[2] = {first.Allocate(100, 16), first.Allocate(100, 16)};
            // From the shared block: the record serves first.
            void* b[2] = {second.Allocate(100, 16), second.Allocate(100, 16)};
            EXPECT_LT(0u, first.GetThreadRegionRoom());
            EXPECT_EQ(0u, second.GetThreadRegionRoom());
            EXPECT_EQ(2, second.GetBlockLiveAllocations(0));
            for (int i = 0; i < 2; ++i)
            {
                first.Deallocate(a[i]);
                second.Deallocate(b[i]);
            }
            EXPECT_EQ(0, second.GetBlockLiveAllocations(0));
        }
        ThreadsafeLinearAllocator third(kOneMegabyte, 4, "TestLinear");
        third.EnableThreadRegions();
        void* c[2] = {third.Allocate(100, 16), third.Allocate(100, 16)};
        EXPECT_LT(0u, third.GetThreadRegionRoom());
        third.Deallocate(c[0]);
        third.Deallocate(c[1]);
    });
}

// Threads taking and releasing 4 KiB requests, about 250 to a 1 MiB block, go
// through many blocks: every block they leave drains and is chosen again, so
// the allocator makes no more blocks than the threads can keep alive at once,
// never overflows, and its counts are back to nothing when the threads end.
// The regions of large requests keep at most a quarter of a block each.
TEST_P(ThreadsafeLinearAllocatorModes, ThreadsChurningLargeRequestsReuseTheirDrainedBlocks)
{
    ThreadsafeLinearAllocator linear(kOneMegabyte, 64, "TestLinear");
    Prepare(linear);
    const int kThreads = 8;
    std::atomic<size_t> mostRoom(0);
    std::atomic<int> failures(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<unsigned char*> pair;
            for (int i = 0; i < 3000; ++i)
            {
                const size_t size = 4096 + (size_t)((i + t) % 3) * 16;
                unsigned char* p = (unsigned char*)linear.Allocate(size, 16);
                if (p == nullptr)
                {
                    failures.fetch_add(1);
                    continue;
                }
                p[0] = (unsigned char)t;
                p[size - 1] = (unsigned char)i;
                const size_t room = linear.GetThreadRegionRoom();
                size_t seen = mostRoom.load();
                while (room > seen && !mostRoom.compare_exchange_weak(seen, room))
                {
                }
                pair.push_back(p);
                if (pair.size() == 2)
                {
                    if (pair[0][0] != (unsigned char)t)
                        failures.fetch_add(1);
                    linear.Deallocate(pair[0]);
                    pair.erase(pair.begin());
                }
            }
            for (unsigned char* p : pair)
                linear.Deallocate(p);
            linear.ThreadCleanup();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, linear.GetOverflowAllocationCount());
    // Without reuse the 94 MiB churned would need 94 blocks and overflow the 64. With it, a
    // thread stalled between its allocation and the older one's release can keep up to
    // two full blocks from draining (the older request's and the newer's), so a
    // scheduling that stalls many threads at once may need a block per stalled request
    // beside the active one.
    EXPECT_LE(linear.GetBlockCount(), 2 * kThreads + 1) << "drained blocks were chosen again";
    EXPECT_LE(mostRoom.load(), (size_t)kOneMegabyte / 4);
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
    for (int b = 0; b < linear.GetBlockCount(); ++b)
        EXPECT_EQ(0, linear.GetBlockLiveAllocations(b)) << "block " << b;
}
