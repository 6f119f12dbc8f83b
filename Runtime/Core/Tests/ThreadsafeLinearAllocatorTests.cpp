#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
const int k1M = 1048576;

uint32_t TagOf(const void* p) { return *(const uint32_t*)((const char*)p - 4); }
}

TEST(ThreadsafeLinearAllocator, ARequestFitsOnlyWhileItsNeedIsBelowTheBlockSize)
{
    ThreadsafeLinearAllocator linear(k1M, 64, "TestLinear");
    EXPECT_EQ(1, linear.GetBlockCount());
    EXPECT_EQ(0, linear.GetActiveBlockIndex());
    EXPECT_EQ((size_t)k1M, linear.GetReservedMemorySize());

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
}

TEST(ThreadsafeLinearAllocator, HeadersHoldTheSizeAndTheLiveTag)
{
    ThreadsafeLinearAllocator linear(k1M, 4, "TestLinear");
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
}

TEST(ThreadsafeLinearAllocator, ADrainedBlockKeepsItsUsedBytesUntilChosenAgain)
{
    ThreadsafeLinearAllocator linear(k1M, 4, "TestLinear");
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
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsLargeEnoughBlocksAndMovesTheRest)
{
    ThreadsafeLinearAllocator linear(k1M, 4, "TestLinear");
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
}

TEST(ThreadsafeLinearAllocator, FullBlocksAreReplacedThenOverflowAndDrainedBlocksRevive)
{
    const int kBlock = 4096;
    ThreadsafeLinearAllocator linear(kBlock, 2, "TestLinear");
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
}

TEST(ThreadsafeLinearAllocator, ConcurrentAllocationsNeverOverlap)
{
    ThreadsafeLinearAllocator linear(65536, 8, "TestLinear");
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
