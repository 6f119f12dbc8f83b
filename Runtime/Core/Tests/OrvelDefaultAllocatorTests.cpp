/*
 * Checks the allocator that records each block it hands out: block layout, counters, reallocation,
 * failures and use from several threads. Allocate registers a block's address, Contains looks it
 * up and Deallocate removes it together with lookup nodes no longer needed. The bookkeeping
 * counter includes those nodes, so its return to 0 shows that the lookup structure is gone too.
 * The window test calls the registration step directly with invented addresses, which are never
 * dereferenced here.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Allocator/OrvelDefaultAllocator.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
typedef OrvelDefaultAllocator<LowLevelAllocator> DefaultAllocator;
// Bytes of lookup nodes that a single registered block brings with it: 2464 in all.
const size_t kPathNodeBytes = 1032 + 1032 + 264 + 136;
}

TEST(OrvelDefaultAllocator, BlockLayoutAndCounters)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    unsigned char* p = (unsigned char*)allocator.Allocate(16, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % 16, 0u);

    // The system gives 16-aligned blocks: 8 bytes of padding, then the header.
    uint64_t header;
    memcpy(&header, p - 8, 8);
    // The header holds the size shifted left by one, with the low bit set in this padded block: 16
    // gives 33.
    EXPECT_EQ(header, (16u << 1) | 1u);
    uint32_t padding;
    // The last 4 of the 8 padding bytes hold the padding's length; the 4 before them are filled
    // with 0xAA.
    memcpy(&padding, p - 12, 4);
    EXPECT_EQ(padding, 8u);
    EXPECT_EQ(p[-16], 0xAA);
    EXPECT_EQ(p[-13], 0xAA);

    EXPECT_EQ(allocator.GetPtrSize(p), 16u);
    EXPECT_TRUE(allocator.Contains(p));
    // Only the start address of a block is registered, so an address 16 bytes on is unknown.
    EXPECT_FALSE(allocator.Contains(p + 16));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 16u);
    // Each block costs 23 bytes beyond the request, giving 39 reserved; bookkeeping counts the
    // same 23 plus the nodes, 2487 in all.
    EXPECT_EQ(allocator.GetReservedMemorySize(), 16u + 23u);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 23u + kPathNodeBytes);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);

    // The last block below a level-1 node takes its whole path with it.
    allocator.Deallocate(p);
    EXPECT_FALSE(allocator.Contains(p));
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    // The peak keeps its value after the block is freed.
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 16u);
    EXPECT_EQ(allocator.GetPageWindowCount(), 0);
    allocator.Deallocate(nullptr);
}

TEST(OrvelDefaultAllocator, AlignmentsAndReallocation)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    for (int align : { 1, 8, 16, 64, 256 })
    {
        char* p = (char*)allocator.Allocate(100, align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % align, 0u) << align;
        for (int i = 0; i < 100; ++i)
            p[i] = (char)i;
        // Growing has to carry over all 100 old bytes and register the address that comes back.
        char* q = (char*)allocator.Reallocate(p, 5000, 64);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ((uintptr_t)q % 64, 0u);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(q[i], (char)i);
        EXPECT_TRUE(allocator.Contains(q));
        EXPECT_EQ(allocator.GetPtrSize(q), 5000u);
        char* r = (char*)allocator.Reallocate(q, 10, align);
        // After shrinking, only the first 10 bytes still belong to the block.
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(r[i], (char)i);
        allocator.Deallocate(r);
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    // Zero here shows that no Reallocate left an old address registered.
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    // Reallocating null acts as a plain allocation, registration included.
    void* fresh = allocator.Reallocate(nullptr, 40, 16);
    EXPECT_TRUE(allocator.Contains(fresh));
    allocator.Deallocate(fresh);
}

TEST(OrvelDefaultAllocator, FailedReallocationKeepsTheBlockRegistered)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    char* p = (char*)allocator.Allocate(64, 16);
    strcpy(p, "kept");
    // Makes one allocation fail; setting the count back to 0 afterwards keeps a failure that was
    // not used up from hitting a later call.
    LowLevelAllocator::FailNextAllocations(1);
    EXPECT_EQ(allocator.Reallocate(p, 1 << 20, 16), nullptr);
    LowLevelAllocator::FailNextAllocations(0);
    // As with realloc, a failure leaves the old block, its content and its registration with the
    // caller.
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_STREQ(p, "kept");
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 64u);
    allocator.Deallocate(p);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);

    LowLevelAllocator::FailNextAllocations(1);
    EXPECT_EQ(allocator.Allocate(64, 16), nullptr);
    LowLevelAllocator::FailNextAllocations(0);
}

TEST(OrvelDefaultAllocator, MoreThanFiveAddressWindowsAreKept)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    std::vector<const void*> addresses;
    // Builds seven addresses, windows 0x100 to 0x106, that differ only above the low 32 bits; a
    // lookup that ignored the upper part would confuse them.
    for (uint64_t window = 0x100; window < 0x107; ++window)
        addresses.push_back((const void*)(uintptr_t)((window << 32) | 0x12340));

    ::testing::internal::CaptureStdout();
    for (const void* address : addresses)
        EXPECT_TRUE(allocator.AllocationPage<DefaultAllocator::kRegister>(address));
    const std::string out = ::testing::internal::GetCapturedStdout();
    size_t messages = 0;
    for (size_t at = out.find("Using memoryadresses from more that 16GB of memory"); at != std::string::npos;
         at = out.find("Using memoryadresses", at + 1))
        ++messages;
    // The first five windows pass without a message, so seven give 7 - 5 = 2.
    EXPECT_EQ(messages, 2u); // for the sixth and the seventh window

    EXPECT_EQ(allocator.GetPageWindowCount(), 7);
    for (const void* address : addresses)
    {
        EXPECT_TRUE(allocator.AllocationPage<DefaultAllocator::kTest>(address));
        EXPECT_FALSE(allocator.AllocationPage<DefaultAllocator::kTest>((const char*)address + 16));
    }
    // Same low bits in a window that was never registered.
    EXPECT_FALSE(allocator.AllocationPage<DefaultAllocator::kTest>((const void*)(uintptr_t)(((uint64_t)0x200 << 32) | 0x12340)));

    for (const void* address : addresses)
        EXPECT_TRUE(allocator.AllocationPage<DefaultAllocator::kUnregister>(address));
    // Removing an address a second time finds nothing and returns false.
    EXPECT_FALSE(allocator.AllocationPage<DefaultAllocator::kUnregister>(addresses[0]));
    EXPECT_EQ(allocator.GetPageWindowCount(), 0);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

TEST(OrvelDefaultAllocator, ThreadsShareOneAllocator)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&allocator, t]() {
            std::vector<char*> blocks;
            for (int i = 0; i < 500; ++i)
            {
                // Sizes run from 16 to 215 bytes, and the first byte carries the thread's number
                // to reveal a block handed to two threads.
                char* p = (char*)allocator.Allocate(16 + (size_t)(i % 200), 16);
                *p = (char)t;
                blocks.push_back(p);
            }
            for (char* p : blocks)
            {
                // A failed ASSERT only leaves this lambda; the blocks not yet freed would then
                // show in the counters below.
                ASSERT_TRUE(allocator.Contains(p));
                ASSERT_EQ(*p, (char)t);
                allocator.Deallocate(p);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Read after all joins; a counter update lost between threads would leave a value other than
    // zero.
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}
