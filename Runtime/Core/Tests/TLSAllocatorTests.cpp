/*
 * Tests the allocator that forwards requests to a StackAllocator belonging to the calling thread,
 * mostly through the instance the memory manager holds. ThreadInitialize gives a thread its stack
 * and ThreadCleanup takes it away, and the reserved total follows both. Workers store what they
 * see in locals of the test, which reads them after the join.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
// Dereferences the manager's pointer unchecked, so the manager must already have its temporary
// allocator.
TLSAllocator<StackAllocator>& TempAllocator()
{
    return *GetMemoryManager().GetTempAllocator();
}
}

TEST(TLSAllocator, ASecondInstanceReportsTheOneInstanceRule)
{
    // The rule can only be broken while the manager's own instance exists.
    ASSERT_NE(nullptr, GetMemoryManager().GetTempAllocator());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        // The inner scope ends the second instance before the capture stops, so output from its
        // destructor is caught as well.
        TLSAllocator<StackAllocator> second("Second");
    }
    std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              output.find("Only one instance of the TLS allocator is allowed because of TLS implementation"));
}

TEST(TLSAllocator, ForwardsToTheCallingThreadsStack)
{
    TLSAllocator<StackAllocator>& temp = TempAllocator();
    StackAllocator* mine = temp.GetCurrentAllocator();
    ASSERT_NE(nullptr, mine); // the main thread got its stack at start-up
    EXPECT_TRUE(temp.IsAssigned());

    // The new block is the top of this thread's stack, so the stack must report the same pointer.
    void* p = temp.Allocate(64, 16);
    EXPECT_EQ(p, mine->GetLastAllocation());
    EXPECT_TRUE(temp.Contains(p));
    EXPECT_EQ(64u, temp.GetPtrSize(p));
    // Reallocation may move the block, so the old pointer is replaced.
    p = temp.Reallocate(p, 128, 16);
    EXPECT_EQ(128u, temp.GetPtrSize(p));
    EXPECT_TRUE(temp.TryDeallocate(p));
    EXPECT_EQ(nullptr, mine->GetLastAllocation());
}

TEST(TLSAllocator, AThreadWithoutAStackGetsNothing)
{
    TLSAllocator<StackAllocator>& temp = TempAllocator();
    // The results start as the opposite of what is expected, so a call that stored nothing would
    // fail the test.
    bool assigned = true;
    void* allocated = &assigned;
    void* reallocated = &assigned;
    bool freed = true;
    std::thread worker([&] {
        assigned = temp.IsAssigned();
        allocated = temp.Allocate(16, 16);
        reallocated = temp.Reallocate(nullptr, 16, 16);
        // The address of a local belongs to no stack: TryDeallocate must report false, and the
        // calls after it must simply return.
        int local;
        freed = temp.TryDeallocate(&local);
        temp.Deallocate(&local);
        temp.FrameMaintenance(false);
        temp.ThreadCleanup();
    });
    worker.join();
    EXPECT_FALSE(assigned);
    EXPECT_EQ(nullptr, allocated);
    EXPECT_EQ(nullptr, reallocated);
    EXPECT_FALSE(freed);
}

TEST(TLSAllocator, ThreadsRegisterTheirStacksForTheStatistics)
{
    TLSAllocator<StackAllocator>& temp = TempAllocator();
    // Stacks of other threads count in the totals, so the test compares with a baseline instead of
    // fixed sizes.
    size_t reservedBefore = temp.GetReservedMemorySize();
    size_t reservedDuring = 0;
    size_t allocatedDuring = 0;
    size_t allocatedBefore = temp.GetAllocatedMemorySize();
    bool assigned = false;
    std::thread worker([&] {
        GetMemoryManager().ThreadInitialize(0);
        assigned = temp.IsAssigned();
        // Where the manager hands temporary blocks to the system heap, the stack is asked directly.
        void* p = kBlocksFromSystemHeap ? temp.Allocate(1000, 16)
                                        : malloc_internal(1000, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        // Read while the block and the stack still exist; both totals drop once the worker has
        // cleaned up.
        reservedDuring = temp.GetReservedMemorySize();
        allocatedDuring = temp.GetAllocatedMemorySize();
        EXPECT_EQ(p, temp.GetCurrentAllocator()->GetLastAllocation());
        // The block goes back the way it was obtained, directly or through the manager.
        if (kBlocksFromSystemHeap)
            temp.Deallocate(p);
        else
            free_alloc_internal(p, kMemTempAlloc);
        GetMemoryManager().ThreadCleanup();
        EXPECT_EQ(nullptr, temp.GetCurrentAllocator());
    });
    worker.join();
    EXPECT_TRUE(assigned);
    EXPECT_EQ(reservedBefore + 65536, reservedDuring); // other threads get 64 KiB
    // The total grows by the 1000 bytes requested, without any header or padding.
    EXPECT_EQ(allocatedBefore + 1000, allocatedDuring);
    EXPECT_EQ(reservedBefore, temp.GetReservedMemorySize());
}

// A thread nobody joins may still register or leave while the process exits,
// so the table lock must outlive the statics (under the thread sanitizer a lock
// destroyed at exit is reported against the thread's last use and the process
// exits with the sanitizer's code).
TEST(TLSAllocatorDeathTest, AThreadStillRunningAtExitKeepsTheTableLock)
{
    // This style runs the test binary afresh for the child, instead of continuing from a fork of a
    // process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> registered{false};
            std::thread([] {
                GetMemoryManager().ThreadInitialize(0);
                // Relaxed: the exit must not be ordered after the registration.
                registered.store(true, std::memory_order_relaxed);
                // pause returns after a handled signal, so the loop keeps the thread alive until
                // the process exits.
                for (;;)
                    pause();
            }).detach();
            while (!registered.load(std::memory_order_relaxed))
                std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
