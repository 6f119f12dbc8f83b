#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/DualThreadAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Tests/Stress/StressScale.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// A worker grows blocks of the main heap while the main thread frees and
// allocates the blocks between them: moving a block into the thread heap reads
// its size from the main heap, whose owner meanwhile rewrites the block's
// previous-free bit as its neighbour comes and goes. Every moved block keeps
// its bytes (and the sanitizer tree sees no race on the size word).
TEST(DualThreadAllocatorStress, WorkersGrowMainHeapBlocksWhileTheMainThreadFreesTheirNeighbours)
{
    typedef DynamicHeapAllocator<LowLevelAllocator> Heap;
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());
    Heap mainHeap(8 * 1024 * 1024, 0, false, nullptr, "StressMain");
    Heap threadHeap(8 * 1024 * 1024, 0, true, nullptr, "StressThread");
    DualThreadAllocator<Heap> dual("StressDual", nullptr, &mainHeap, &threadHeap);

    const int pairs = (int)stress::Items(ORVEL_STRESS_SCALE(2000, 400), 1);
    const size_t kBlock = 480;
    // Even slots: the main thread's neighbours; odd slots: the blocks the worker moves.
    std::vector<uint8_t*> blocks((size_t)pairs * 2);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        blocks[i] = (uint8_t*)dual.Allocate(kBlock, 16);
        ASSERT_NE(nullptr, blocks[i]);
        std::memset(blocks[i], (int)(i & 0xFF), kBlock);
    }

    std::atomic<int> damaged(0);
    std::vector<uint8_t*> moved((size_t)pairs, nullptr);
    std::thread worker([&] {
        for (int k = 0; k < pairs; ++k)
        {
            const size_t slot = (size_t)k * 2 + 1;
            uint8_t* q = (uint8_t*)dual.Reallocate(blocks[slot], kBlock * 2, 16);
            if (q == nullptr)
            {
                damaged.fetch_add(1);
                continue;
            }
            for (size_t b = 0; b < kBlock; ++b)
                if (q[b] != (uint8_t)(slot & 0xFF))
                {
                    damaged.fetch_add(1);
                    break;
                }
            moved[(size_t)k] = q;
        }
    });
    // Meanwhile the neighbours come and go, now free, now taken again.
    for (int round = 0; round < 4; ++round)
        for (int k = 0; k < pairs; ++k)
        {
            const size_t slot = (size_t)k * 2;
            dual.Deallocate(blocks[slot]);
            blocks[slot] = (uint8_t*)dual.Allocate(kBlock, 16);
            if (blocks[slot] == nullptr)
                damaged.fetch_add(1);
        }
    worker.join();

    EXPECT_EQ(0, damaged.load());
    for (int k = 0; k < pairs; ++k)
    {
        EXPECT_TRUE(threadHeap.Contains(moved[(size_t)k])) << k;
        dual.Deallocate(moved[(size_t)k]);
        dual.Deallocate(blocks[(size_t)k * 2]);
    }
    dual.FrameMaintenance(true);
    EXPECT_EQ(0u, dual.GetAllocatedMemorySize());
}
