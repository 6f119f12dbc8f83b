#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/StackAllocator.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
const size_t k64K = 65536;
const size_t k1M = 1048576;

bool IsTempJobBlock(const void* p)
{
    return GetMemoryManager().GetAllocator(kMemTempJobAlloc)->Contains(p);
}
}

TEST(StackAllocator, ReleasingOutOfOrderShrinksOnceTheTopGoes)
{
    StackAllocator stack(k64K, "TestStack");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    EXPECT_EQ(c, stack.GetLastAllocation());
    EXPECT_EQ(3, stack.GetNumberOfAllocations());
    EXPECT_EQ(600u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(48u, stack.GetBookKeepingMemorySize());

    stack.Deallocate(b);
    EXPECT_EQ(c, stack.GetLastAllocation()); // b is marked, the stack keeps its place
    EXPECT_EQ(400u, stack.GetAllocatedMemorySize());
    stack.Deallocate(c);
    EXPECT_EQ(a, stack.GetLastAllocation());
    stack.Deallocate(a);
    EXPECT_EQ(nullptr, stack.GetLastAllocation());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(0u, stack.GetBookKeepingMemorySize());
    EXPECT_EQ(600u, stack.GetPeakAllocatedMemorySize());

    // The space is reused from the start.
    EXPECT_EQ(a, stack.Allocate(100, 16));
}

TEST(StackAllocator, BlocksAreAlignedAndSizedByTheirHeader)
{
    StackAllocator stack(k64K, "TestStack");
    void* a = stack.Allocate(3, 16);
    void* b = stack.Allocate(10, 64);
    void* c = stack.Allocate(0, 16);
    EXPECT_EQ(0u, (uintptr_t)a % 16);
    EXPECT_EQ(0u, (uintptr_t)b % 64);
    EXPECT_GE((char*)b, (char*)a + 3 + 16);
    EXPECT_GE((char*)c, (char*)b + 10 + 16);
    EXPECT_EQ(3u, stack.GetPtrSize(a));
    EXPECT_EQ(10u, stack.GetPtrSize(b));
    EXPECT_EQ(0u, stack.GetPtrSize(c));
    EXPECT_TRUE(stack.Contains(a));
    EXPECT_TRUE(stack.Contains(c));
    int local;
    EXPECT_FALSE(stack.Contains(&local));
}

// A caller may ask for less than the header's own alignment: blocks after one
// of odd size still get a header the processor may read (8-byte aligned, as it
// ends at the user pointer) and the alignment asked for, and the stack unwinds.
TEST(StackAllocator, AlignmentsBelowTheHeadersStillAlignTheHeader)
{
    StackAllocator stack(k64K, "TestStack");
    struct Case
    {
        size_t size;
        int align;
    };
    const Case cases[] = { { 1, 1 }, { 3, 1 }, { 5, 2 }, { 7, 4 }, { 9, 0 }, { 2, 3 }, { 11, 6 }, { 13, 12 }, { 1, 8 } };
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " bytes at alignment " << c.align);
        void* p = stack.Reallocate(stack.Allocate(c.size, c.align), c.size + 1, c.align);
        ASSERT_NE(nullptr, p);
        EXPECT_FALSE(IsTempJobBlock(p));
        EXPECT_EQ(0u, (uintptr_t)p % 8) << "the header ends at the user pointer";
        if (c.align > 0)
        {
            EXPECT_EQ(0u, (uintptr_t)p % (uintptr_t)c.align);
        }
        EXPECT_EQ(c.size + 1, stack.GetPtrSize(p));
        blocks.push_back(p);
    }
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_GE((char*)blocks[i], (char*)blocks[i - 1] + stack.GetPtrSize(blocks[i - 1]) + 16);
    for (size_t i = 0; i < blocks.size(); i += 2)
        stack.Deallocate(blocks[i]);
    for (size_t i = blocks.size(); i-- > 0;)
        if (i % 2 == 1)
            stack.Deallocate(blocks[i]);
    EXPECT_EQ(nullptr, stack.GetLastAllocation());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
}

TEST(StackAllocator, ReallocateStaysInPlaceWhileThereIsRoom)
{
    StackAllocator stack(k64K, "TestStack");
    char* a = (char*)stack.Allocate(100, 16);
    char* b = (char*)stack.Allocate(100, 16);
    memset(a, 0x11, 100);
    memset(b, 0x22, 100);

    EXPECT_EQ(b, stack.Reallocate(b, 1000, 16)); // the top grows in place
    EXPECT_EQ(1000u, stack.GetPtrSize(b));
    EXPECT_EQ(a, stack.Reallocate(a, 50, 16)); // shrinking never moves
    EXPECT_EQ(1050u, stack.GetAllocatedMemorySize());

    char* moved = (char*)stack.Reallocate(a, 200, 16); // a is not on top: it moves
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(a, moved);
    EXPECT_EQ(moved, stack.GetLastAllocation());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(0x11, moved[i]);
    EXPECT_EQ(1200u, stack.GetAllocatedMemorySize());

    // Too large for what is left: the top moves to an overflow block.
    char* big = (char*)stack.Reallocate(moved, k64K, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_TRUE(IsTempJobBlock(big));
    EXPECT_EQ(0x11, big[0]);
    EXPECT_EQ((long long)k64K, stack.GetOverflowInUse());
    stack.Deallocate(big);
    stack.Deallocate(b);
    EXPECT_EQ(nullptr, stack.GetLastAllocation());
}

// Shrinking the topmost block in place gives its rest back: the next block
// follows it directly. Any other block, or a size that is not smaller, is left.
TEST(StackAllocator, ShrinkingTheTopGivesTheRestBack)
{
    StackAllocator stack(k64K, "TestStack");
    char* a = (char*)stack.Allocate(512, 16);
    char* b = (char*)stack.Allocate(512, 16);
    EXPECT_FALSE(stack.ShrinkTop(a, 96)); // not the top
    EXPECT_FALSE(stack.ShrinkTop(b, 512));
    EXPECT_FALSE(stack.ShrinkTop(nullptr, 0));
    EXPECT_EQ(1024u, stack.GetAllocatedMemorySize());

    EXPECT_TRUE(stack.ShrinkTop(b, 96));
    EXPECT_EQ(96u, stack.GetPtrSize(b));
    EXPECT_EQ(b, stack.GetLastAllocation());
    EXPECT_EQ(608u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(1024u, stack.GetPeakAllocatedMemorySize());
    char* c = (char*)stack.Allocate(10, 16);
    EXPECT_EQ(b + 96 + 16, c);

    stack.Deallocate(c);
    stack.Deallocate(b);
    stack.Deallocate(a);
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(nullptr, stack.GetLastAllocation());
}

TEST(StackAllocator, OverflowGoesToTempJobAllocAndIsTracked)
{
    StackAllocator stack(k64K, "TestStack");
    void* a = stack.Allocate(60000, 16);
    void* over = stack.Allocate(10000, 16);
    ASSERT_NE(nullptr, over);
    EXPECT_TRUE(IsTempJobBlock(over));
    EXPECT_TRUE(stack.IsOverflowAllocation(over));
    EXPECT_TRUE(stack.Contains(over));
    EXPECT_EQ(10000, stack.GetOverflowInUse());
    EXPECT_EQ(10000, stack.GetOverflowPeak());

    // An overflow block grows through TempJobAlloc and stays counted.
    void* grown = stack.Reallocate(over, 12000, 16);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(12000, stack.GetOverflowInUse());
    EXPECT_EQ(12000, stack.GetOverflowPeak());
    stack.Deallocate(grown);
    EXPECT_EQ(0, stack.GetOverflowInUse());
    stack.Deallocate(a);
}

TEST(StackAllocator, FrameMaintenanceWithALiveBlockDoesNothing)
{
    StackAllocator stack(k64K, "TestStack");
    void* a = stack.Allocate(60000, 16);
    void* over = stack.Allocate(10000, 16);
    stack.Deallocate(over);
    stack.FrameMaintenance(false);
    EXPECT_EQ(k64K, stack.GetBlockSize());
    EXPECT_EQ(10000, stack.GetOverflowPeak());

    // A live overflow block blocks the growth as well.
    stack.Deallocate(a);
    over = stack.Allocate(k64K, 16);
    stack.FrameMaintenance(false);
    EXPECT_EQ(k64K, stack.GetBlockSize());
    stack.Deallocate(over);
}

TEST(StackAllocator, FrameMaintenanceGrowsAnEmptyStackByThePeakOverflow)
{
    StackAllocator stack(k64K, "TestStack");
    void* a = stack.Allocate(60000, 16);
    void* over = stack.Allocate(10000, 16);
    stack.Deallocate(over);
    stack.Deallocate(a);
    stack.FrameMaintenance(false);
    EXPECT_EQ(131072u, stack.GetBlockSize());
    EXPECT_EQ(131072u, stack.GetReservedMemorySize());
    EXPECT_EQ(0, stack.GetOverflowPeak());
    stack.FrameMaintenance(false); // nothing more to absorb
    EXPECT_EQ(131072u, stack.GetBlockSize());

    void* fits = stack.Allocate(70000, 16);
    EXPECT_FALSE(stack.IsOverflowAllocation(fits));
    stack.Deallocate(fits);
}

TEST(StackAllocator, GrowthDoublesUpTo1MiBThenAdds1MiB)
{
    struct Case { size_t blockSize; long long overflow; size_t grown; };
    const Case cases[] = {
        {k64K, 10000, 131072},
        {k64K, 1, 131072},
        {k1M, 1, 2 * k1M},
        {2 * k1M, 1, 3 * k1M},
        {2 * k1M, (long long)k1M, 3 * k1M},
        {3 * k1M, (long long)k1M + 1, 5 * k1M},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blockSize + c.overflow);
        StackAllocator stack(c.blockSize, "TestStack");
        stack.UpdateShortFall(c.overflow);
        stack.UpdateShortFall(-c.overflow);
        stack.ManageSize();
        EXPECT_EQ(c.grown, stack.GetBlockSize());
    }
}

TEST(StackAllocator, SetBlockSizeResizesAnEmptyStackOnly)
{
    StackAllocator stack(k64K, "TestStack");
    stack.SetBlockSize(262144);
    EXPECT_EQ(262144u, stack.GetBlockSize());
    EXPECT_EQ(262144u, stack.GetReservedMemorySize());
    void* a = stack.Allocate(200000, 16);
    EXPECT_FALSE(stack.IsOverflowAllocation(a));

    stack.SetBlockSize(k64K); // a is live: the block must not move
    EXPECT_EQ(262144u, stack.GetBlockSize());
    stack.Deallocate(a);
}

// The figures a memory report shows, checked after every step of a mixed run
// against a list of the live blocks: pushes through the inline path and
// through Allocate, releases in order, out of order and through the inline
// path, a reallocation and a shrink of the top in place. The next push lands
// right after the topmost live block.
TEST(StackAllocator, FiguresFollowEveryPushAndReleaseAndTheNextBlockFollowsTheTop)
{
    StackAllocator stack(k64K, "TestStack");
    struct Live
    {
        void* p;
        size_t size;
    };
    std::vector<Live> live;
    size_t peak = 0;
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        size_t bytes = 0;
        for (const Live& block : live)
            bytes += block.size;
        peak = bytes > peak ? bytes : peak;
        EXPECT_EQ(bytes, stack.GetAllocatedMemorySize());
        EXPECT_EQ((int)live.size(), stack.GetNumberOfAllocations());
        EXPECT_EQ(16 * live.size(), stack.GetBookKeepingMemorySize());
        EXPECT_EQ(peak, stack.GetPeakAllocatedMemorySize());
        for (const Live& block : live)
            EXPECT_EQ(block.size, stack.GetPtrSize(block.p));
    };
    auto forget = [&](void* p) {
        for (size_t i = 0; i < live.size(); ++i)
            if (live[i].p == p)
                live.erase(live.begin() + (ptrdiff_t)i);
    };

    char* a = (char*)stack.AllocateInBlock16(64);
    live.push_back({a, 64});
    check("inline push");
    char* b = (char*)stack.Allocate(256, 16);
    live.push_back({b, 256});
    EXPECT_EQ(a + 64 + 16, b);
    check("push");
    char* c = (char*)stack.AllocateInBlock16(1000);
    EXPECT_EQ(b + 256 + 16, c);
    live.push_back({c, 1000});
    check("second inline push");

    ASSERT_TRUE(stack.TryDeallocateInBlock(b)); // out of order: marked
    forget(b);
    check("release out of order");
    EXPECT_EQ(c, stack.GetLastAllocation());
    ASSERT_EQ(c, stack.Reallocate(c, 2000, 16)); // the top grows in place
    live.back().size = 2000;
    check("top grown in place");
    char* d = (char*)stack.AllocateInBlock16(1);
    EXPECT_EQ(c + 2000 + 16, d);
    live.push_back({d, 1});
    check("push after the grown top");
    ASSERT_TRUE(stack.ShrinkTop(d, 0));
    live.back().size = 0;
    check("top shrunk");
    EXPECT_EQ(d + 16, (char*)stack.AllocateInBlock16(5));
    live.push_back({d + 16, 5});
    check("push after the shrunk top");

    ASSERT_TRUE(stack.TryDeallocateInBlock(d + 16));
    forget(d + 16);
    check("inline pop");
    stack.Deallocate(d);
    forget(d);
    check("pop");
    ASSERT_TRUE(stack.TryDeallocateTop(c)); // b below was released: both leave
    forget(c);
    check("pop past a released block");
    EXPECT_EQ(a, stack.GetLastAllocation());
    EXPECT_EQ(a + 64 + 16, (char*)stack.AllocateInBlock16(8));
    live.push_back({a + 64 + 16, 8});
    check("push where the released blocks were");
    stack.Deallocate(a + 64 + 16);
    forget(a + 64 + 16);
    stack.Deallocate(a);
    forget(a);
    check("empty");
    EXPECT_EQ(nullptr, stack.GetLastAllocation());
    EXPECT_EQ(a, (char*)stack.AllocateInBlock16(16));
    stack.Deallocate(a);
}

// Many live blocks at once, empty and of the largest sizes the stack takes in
// its block, counted one by one.
TEST(StackAllocator, ManyLiveBlocksAndLargeOnesAreCountedExactly)
{
    StackAllocator stack(4 * k1M, "TestStack");
    std::vector<void*> blocks;
    for (int i = 0; i < 100000; ++i)
        blocks.push_back(stack.AllocateInBlock16(0));
    ASSERT_TRUE(std::find(blocks.begin(), blocks.end(), nullptr) == blocks.end());
    EXPECT_EQ(100000, stack.GetNumberOfAllocations());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(1600000u, stack.GetBookKeepingMemorySize());
    void* big = stack.AllocateInBlock16(2 * k1M);
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(100001, stack.GetNumberOfAllocations());
    EXPECT_EQ(2 * k1M, stack.GetAllocatedMemorySize());
    stack.Deallocate(big);
    for (size_t i = blocks.size(); i-- > 0;)
        stack.Deallocate(blocks[i]);
    EXPECT_EQ(0, stack.GetNumberOfAllocations());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(2 * k1M, stack.GetPeakAllocatedMemorySize());
}

// The live figures share one word, which holds a block of up to 16 GiB: a
// larger size is refused and the stack keeps its block.
TEST(StackAllocator, ABlockLargerThanTheLargestStackBlockIsRefused)
{
    StackAllocator stack(k64K, "TestStack");
    stack.SetBlockSize(StackAllocator::kMaxBlockSize + 1);
    EXPECT_EQ(k64K, stack.GetBlockSize());
    EXPECT_EQ(k64K, stack.GetReservedMemorySize());
    void* a = stack.Allocate(100, 16);
    EXPECT_FALSE(stack.IsOverflowAllocation(a));
    stack.Deallocate(a);
    EXPECT_EQ((size_t)16 << 30, StackAllocator::kMaxBlockSize);
}
