/*
 * Tests the memory manager through its public entries: which allocator serves a label, how blocks
 * are resized, moved and released, and what is reported when a request fails. The tests share one
 * process-wide manager, so many of them read a counter, act, and compare it with the earlier value
 * instead of expecting a fixed total. They must also give back blocks, labels and settings for the
 * tests that follow. Checks that need untouched start-up state, or that destroy it, run in a fresh
 * process or a death-test child. Tests that depend on the engine's own pools are skipped where
 * blocks come from the system heap.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Core/Tests/FailingAllocator.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tests/Support/FreshProcess.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Taken during static initialisation, before the allocators exist: the fallback heap serves it.
void* g_BlockFromStaticInitialisation = malloc_internal(200, 16, kMemDefault, 0, __FILE__, __LINE__);

MemoryManager& Manager() { return GetMemoryManager(); }

// Turns a missing allocator into printable text, so that a wrong label shows up as a readable
// mismatch and not as a null dereference.
const char* AllocatorNameOf(MemLabelIdentifier label)
{
    BaseAllocator* allocator = Manager().GetAllocator(label);
    return allocator ? allocator->GetName() : "(none)";
}

// Reads up to maxLines overview lines from the start of text; a line counts only when
// printing its values back gives exactly the same text. Returns the allocator names.
std::vector<std::string> ReadOverviewLines(const std::string& text, size_t maxLines, size_t* consumed = nullptr)
{
    std::vector<std::string> names;
    size_t at = 0;
    while (names.size() < maxLines)
    {
        const size_t end = text.find('\n', at);
        // A last line without its newline is not accepted, so cut-off output ends the list early.
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(at, end + 1 - at);
        char name[128];
        size_t used = 0, peak = 0, reserved = 0;
        // %127s leaves room for the terminator in the 128-byte name. sscanf already returns 4 once
        // the last number is read, so it does not notice a wrong ending; the comparison below
        // does.
        if (sscanf(line.c_str(), "[ %127s ] used: %zuB | peak: %zuB | reserved: %zuB", name, &used, &peak, &reserved) != 4)
            break;
        // The longest possible line fits: 127 characters of name, three numbers of up to 20 digits
        // and 38 characters of fixed text make 225.
        char printed[256];
        snprintf(printed, sizeof(printed), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", name, used, peak, reserved);
        if (line != printed)
            break;
        names.push_back(name);
        at = end + 1;
    }
    // Points just past the last accepted line, which lets a caller check that nothing follows the
    // overview.
    if (consumed)
        *consumed = at;
    return names;
}

// The order matters: the overview lines are compared with this list element by element.
const std::vector<std::string> kStartUpAllocatorNames = { "ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_GFX",
                                                          "ALLOC_CACHEOBJECTS", "ALLOC_TYPETREE", "ALLOC_PROFILER" };

int CountOccurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes one character after each hit, so overlapping occurrences would be counted
    // too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A custom allocator over the system allocator that remembers up to 16 blocks.
class RecordingAllocator : public BaseAllocator
{
public:
    RecordingAllocator() : BaseAllocator("TEST_RECORDING") {}
    void* Allocate(size_t size, int align) override
    {
        // aligned_alloc is given a size that is a multiple of the alignment: 100 bytes at
        // alignment 16 become (100 + 15) / 16 * 16 = 112. The table keeps the 100 that was asked
        // for.
        void* p = aligned_alloc((size_t)align, (size + align - 1) / align * align);
        for (Block& block : m_Blocks)
            if (block.p == nullptr)
            {
                block = { p, size };
                lastSize = size;
                lastAlign = align;
                return p;
            }
        // All 16 slots are taken. The new block is given back, because a block missing from the
        // table could never be found by Contains or Deallocate.
        free(p);
        return nullptr;
    }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    // A non-null pointer that the table does not hold is left alone, so a test can read from frees
    // whether its block really came back here.
    void Deallocate(void* p) override
    {
        for (Block& block : m_Blocks)
            if (block.p == p)
            {
                free(p);
                block = { nullptr, 0 };
                ++frees;
            }
    }
    bool Contains(const void* p) const override
    {
        // Free slots hold null, so without the second condition a null pointer would seem to
        // belong to this allocator.
        for (const Block& block : m_Blocks)
            if (block.p == p && p)
                return true;
        return false;
    }
    size_t GetPtrSize(const void* p) const override
    {
        for (const Block& block : m_Blocks)
            if (block.p == p)
                return block.size;
        return 0;
    }
    size_t lastSize = 0;
    int lastAlign = 0;
    int frees = 0;

private:
    struct Block { void* p; size_t size; };
    Block m_Blocks[16] = {};
};

// Registers a custom allocator for the duration of a test.
struct ScopedCustomAllocator
{
    // The destructor removes the label even when a failed ASSERT leaves the test early, so the
    // manager does not keep a pointer to an allocator on a dead stack frame.
    explicit ScopedCustomAllocator(BaseAllocator* allocator) : label(Manager().AddCustomAllocator(allocator)) {}
    ~ScopedCustomAllocator() { Manager().RemoveCustomAllocator(label); }
    MemLabelIdentifier label;
};
}

TEST(MemoryManager, StartUpCreatesTheSixListedAllocatorsInOrder)
{
    MemoryManager& manager = Manager();
    EXPECT_TRUE(manager.IsActive());
    ASSERT_EQ(manager.GetAllocatorCount(), 6);
    const char* names[] = { "ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_GFX", "ALLOC_CACHEOBJECTS", "ALLOC_TYPETREE",
                            "ALLOC_PROFILER" };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(manager.GetAllocatorName(i), names[i]);
        // Index and pointer must lead back to each other for every listed allocator.
        EXPECT_EQ(manager.GetAllocatorIndex(manager.GetAllocatorAtIndex(i)), i);
    }
    EXPECT_STREQ(manager.GetAllocatorName(6), "Custom");
    EXPECT_STREQ(manager.GetAllocatorName(-1), "Custom");
    EXPECT_EQ(manager.GetAllocatorAtIndex(6), nullptr);
    // The fallback heap is not one of the six. Its index equals the count, one past the last valid
    // index, which stands for "not listed".
    EXPECT_EQ(manager.GetAllocatorIndex(manager.GetFallbackAllocator()), 6);
    EXPECT_STREQ(manager.GetFallbackAllocator()->GetName(), "ALLOC_FALLBACK");
    // The fallback heap is the first allocator of the process.
    EXPECT_EQ(manager.GetFallbackAllocator()->GetAllocatorIdentifier(), 17u);
    EXPECT_STREQ(manager.GetBucketAllocator()->GetName(), "ALLOC_BUCKET");
}

TEST(MemoryManager, LabelMapFollowsTheStartUpTable)
{
    struct Case { MemLabelIdentifier label; const char* allocator; };
    // The table cannot be replaced by ranges: labels 12 to 16 go to ALLOC_GFX, 17 goes back to
    // ALLOC_DEFAULT and 18 is ALLOC_GFX again. Labels 9 and 23 expect the names ending in _THREAD,
    // which are allocators distinct from the plain ones.
    const Case cases[] = {
        { 0, "ALLOC_DEFAULT" }, { 1, "ALLOC_TEMP_THREAD" }, { 2, "ALLOC_TEMP_JOB" }, { 3, "ALLOC_DEFAULT" },
        { 5, "ALLOC_DEFAULT" }, { 7, "ALLOC_DEFAULT" }, { 9, "ALLOC_DEFAULT_THREAD" }, { 11, "ALLOC_DEFAULT" },
        { 12, "ALLOC_GFX" }, { 13, "ALLOC_GFX" }, { 14, "ALLOC_GFX" }, { 15, "ALLOC_GFX" }, { 16, "ALLOC_GFX" },
        { 17, "ALLOC_DEFAULT" }, { 18, "ALLOC_GFX" }, { 21, "ALLOC_CACHEOBJECTS" }, { 23, "ALLOC_GFX_THREAD" },
        { 36, "ALLOC_CACHEOBJECTS" }, { 53, "ALLOC_CACHEOBJECTS" }, { 56, "ALLOC_PROFILER" },
        { 57, "ALLOC_PROFILER" }, { 58, "ALLOC_PROFILER" }, { 74, "ALLOC_TYPETREE" }, { 120, "ALLOC_DEFAULT" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(AllocatorNameOf(c.label), c.allocator) << "label " << c.label;

    // Labels without a registered custom allocator, and labels out of range, have none.
    for (MemLabelIdentifier label : { 121, 632, 633, -1 })
        EXPECT_EQ(Manager().GetAllocator(label), nullptr) << "label " << label;
}

TEST(MemoryManager, LabelNames)
{
    struct Case { MemLabelIdentifier label; const char* name; };
    // Labels 120 and 121 mark the border between the last built-in name and the custom range; any
    // number beyond it, such as 5000, also reads "Custom".
    const Case cases[] = { { 1, "TempAlloc" }, { 7, "NewDelete" }, { 73, "ReservedRuntime" },
                           { 102, "ReservedEditor" }, { 120, "EditorMetric" }, { 121, "Custom" }, { 5000, "Custom" } };
    for (const Case& c : cases)
        EXPECT_STREQ(MemoryManager::GetMemcatName(c.label), c.name);
}

TEST(MemoryManager, AlignmentRoundsUpToAMultipleOfSixteen)
{
    struct Case { int align; int rounded; };
    // Values are rounded to the next multiple of 16, not to a power of two: 17 becomes 32, but 48
    // stays 48. Zero and negative values are raised to 16.
    const Case cases[] = { { 1, 16 }, { 4, 16 }, { 8, 16 }, { 16, 16 }, { 17, 32 }, { 24, 32 }, { 32, 32 },
                           { 48, 48 }, { 64, 64 }, { 0, 16 }, { -8, 16 } };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryManager::RoundUpAlignment(c.align), c.rounded) << "align " << c.align;

    // The blocks themselves, for every kind of allocator behind the labels.
    for (MemLabelIdentifier label : { kMemTempAlloc, kMemTempJobAlloc, kMemDefault, kMemThread, kMemTexture, kMemTypeTree })
    {
        for (size_t align : { 1, 4, 8, 16, 32, 64 })
        {
            for (size_t size : { 1, 24, 100, 3000 })
            {
                void* p = malloc_internal(size, align, label, 0, __FILE__, __LINE__);
                ASSERT_NE(p, nullptr);
                // Alignments 1, 4 and 8 still have to give 16-byte aligned blocks, in line with
                // RoundUpAlignment above.
                const size_t expected = align < 16 ? 16 : align;
                EXPECT_EQ((uintptr_t)p % expected, 0u) << "label " << label << " align " << align << " size " << size;
                // Writing every requested byte would damage a neighbour if the block were smaller
                // than asked, and the damage could then surface in a later free.
                memset(p, 0x11, size);
                free_alloc_internal(p, label);
            }
        }
    }
}

TEST(MemoryManager, AlignmentsThatAreNotPowersOfTwoKeepTheHeapsIntact)
{
    std::vector<std::pair<void*, MemLabelIdentifier>> blocks;
    for (MemLabelIdentifier label : { kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemThread })
        for (int align : { 24, 48, 80 })
            for (size_t size : { 10, 200, 5000, 400000 })
            {
                char* p = (char*)malloc_internal(size, align, label, 0, __FILE__, __LINE__);
                ASSERT_NE(p, nullptr);
                // Only a multiple of 16 is promised here. An alignment such as 24 is no power of
                // two, and the test does not ask for multiples of it.
                EXPECT_EQ((uintptr_t)p % 16, 0u);
                memset(p, 0x42, size);
                // Doubling each block makes the allocators extend or move it with the odd
                // alignment. The largest case grows to 800000 bytes, more than the 524288 bytes
                // the main thread's temporary stack starts with.
                p = (char*)realloc_internal(p, size * 2, align, label, 0, __FILE__, __LINE__);
                ASSERT_NE(p, nullptr);
                blocks.push_back({ p, label });
            }
    // The heaps are checked while all the blocks are still live, so damage done by the writes or
    // the moves is seen before the frees.
    EXPECT_TRUE(ValidateAllocatorIntegrity(kMemDefault));
    EXPECT_TRUE(ValidateAllocatorIntegrity(kMemThread));
    // Freed from last to first, because the kMemTempAlloc blocks sit on a stack that pops from its
    // top.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        free_alloc_internal(it->first, it->second);
}

TEST(MemoryManager, ZeroSizeRequestsGiveDistinctUsableBlocks)
{
    char* a = (char*)malloc_internal(0, 16, kMemDefault, 0, __FILE__, __LINE__);
    char* b = (char*)malloc_internal(0, 16, kMemDefault, 0, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    *a = 1;
    *b = 2;
    // If both pointers shared memory, the write through b would have changed this value to 2.
    EXPECT_EQ(*a, 1);
    free_alloc_internal(a, kMemDefault);
    free_alloc_internal(b, kMemDefault);

    // The global new turns 0 into 4 bytes; each call still gives its own block.
    char* n1 = new char[0];
    int* n2 = (int*)::operator new(sizeof(int) * 0);
    asm volatile("" : "+r"(n2)); // the compiler may not assume the block is empty
    ASSERT_NE(n1, nullptr);
    // Uses all four bytes that a zero-size global new is served with.
    ASSERT_NE((void*)n1, (void*)n2);
    *n2 = 0x01020304;
    EXPECT_EQ(*n2, 0x01020304);
    delete[] n1;
    ::operator delete(n2);
}

TEST(MemoryManager, OverflowingSizesAreRefusedWithoutAnOutOfMemoryReport)
{
    const size_t limit = SIZE_MAX - 65536 - 16; // largest size that passes with alignment 16
    struct Case { size_t size; int align; };
    // The limit shrinks as the alignment grows. The first case is one byte above it for alignment
    // 16, and the last is one byte above it for alignment 32.
    const Case cases[] = { { limit + 1, 16 }, { SIZE_MAX, 1 }, { SIZE_MAX - 65536 - 32 + 1, 32 } };
    for (const Case& c : cases)
    {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(malloc_internal(c.size, c.align, kMemDefault, 0, __FILE__, __LINE__), nullptr);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Overflow in memory allocator"), std::string::npos);
        // A size that overflows is a bad request, not a lack of memory, so the out-of-memory text
        // must not appear.
        EXPECT_EQ(out.find("Could not allocate memory"), std::string::npos);
    }

    void* p = malloc_internal(64, 16, kMemDefault, 0, __FILE__, __LINE__);
    ::testing::internal::CaptureStdout();
    // A refused reallocation leaves the old block valid; p is still owned here and is freed at the
    // end of the test.
    EXPECT_EQ(realloc_internal(p, SIZE_MAX - 100, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Overflow in memory allocator"), std::string::npos);
    // (SIZE_MAX / 2) * 4 does not fit in size_t and would wrap to SIZE_MAX - 3. Even that wrapped
    // value lies above the limit, so the answer is null either way.
    EXPECT_EQ(calloc_internal(SIZE_MAX / 2, 4, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr);
    free_alloc_internal(p, kMemDefault);
}

TEST(MemoryManager, TempAllocWithoutAThreadStackIsServedByTheJobAllocator)
{
    // The checks below ask single pools whether they hold a block, which has no meaning when the
    // system heap serves every request.
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    BaseAllocator* job = Manager().GetAllocator(kMemTempJobAlloc);
    bool servedByJob = false;
    bool inTempStack = true;
    // This thread never calls ThreadInitialize, so it has no temporary stack of its own.
    std::thread worker([&]() {
        void* p = malloc_internal(100, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        servedByJob = job->Contains(p);
        inTempStack = Manager().GetTempAllocator()->Contains(p);
        // The larger block must stay with the job allocator, so that the free under kMemTempAlloc
        // still finds it there.
        p = realloc_internal(p, 300, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        servedByJob = servedByJob && job->Contains(p);
        free_alloc_internal(p, kMemTempAlloc);
    });
    worker.join();
    EXPECT_TRUE(servedByJob);
    EXPECT_FALSE(inTempStack);

    // On the main thread the same request lands on its own stack.
    void* p = malloc_internal(100, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    EXPECT_TRUE(Manager().GetTempAllocator()->Contains(p));
    EXPECT_FALSE(job->Contains(p));
    EXPECT_EQ(Manager().GetAllocatorContainingPtr(p), (BaseAllocator*)Manager().GetTempAllocator());
    free_alloc_internal(p, kMemTempAlloc);
}

// Checked in a fresh process: earlier tests change these for good (the main
// thread's stack grows to absorb their overflows, the free custom slots are
// chained in the order they were freed).
void CheckThreadStackSizes()
{
    TLSAllocator<StackAllocator>* temp = Manager().GetTempAllocator();
    ASSERT_NE(temp->GetCurrentAllocator(), nullptr);
    // The main thread's stack is much larger than the 65536 bytes that a worker gets by default.
    EXPECT_EQ(temp->GetCurrentAllocator()->GetBlockSize(), 524288u);

    // A request of 0 selects the default of 65536 bytes, while 100000 is taken as given, without
    // rounding.
    for (size_t requested : { (size_t)0, (size_t)100000 })
    {
        size_t blockSize = 0, resized = 0;
        bool hadStackBefore = true, hasStackAfter = true;
        std::thread worker([&]() {
            hadStackBefore = temp->GetCurrentAllocator() != nullptr;
            Manager().ThreadInitialize(requested);
            blockSize = temp->GetCurrentAllocator()->GetBlockSize();
            // The size is changed before anything is pushed, while the stack is empty and its
            // block can be replaced.
            Manager().SetTempAllocatorSize(262144);
            resized = temp->GetCurrentAllocator()->GetBlockSize();
            void* p = malloc_internal(1000, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
            // Popped before the maintenance and the cleanup, so the stack leaves the thread with
            // no live block on it.
            free_alloc_internal(p, kMemTempAlloc);
            Manager().ThreadTempAllocFrameMaintenance();
            // The thread must give up its stack before it ends; the check after it proves that the
            // thread is detached again.
            Manager().ThreadCleanup();
            hasStackAfter = temp->GetCurrentAllocator() != nullptr;
        });
        worker.join();
        EXPECT_FALSE(hadStackBefore);
        EXPECT_EQ(blockSize, requested ? requested : 65536u);
        EXPECT_EQ(resized, 262144u);
        EXPECT_FALSE(hasStackAfter);
    }
}

TEST(MemoryManager, ThreadStacksHaveTheirDefaultOrGivenSizes)
{
    // Runs in its own process, because 524288 holds only as long as no earlier test has made the
    // main thread's stack grow.
    ExpectInAFreshProcess(&CheckThreadStackSizes);
}

// The entries serve TempAlloc at the call site: the thread's stack still counts
// every block exactly, and the request counter sees every request.
TEST(MemoryManager, TempAllocEntriesKeepTheStackCountsExact)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    TLSAllocator<StackAllocator>* temp = Manager().GetTempAllocator();
    std::thread worker([&]() {
        Manager().ThreadInitialize(0);
        StackAllocator* stack = temp->GetCurrentAllocator();
        // Inside the lambda a failed ASSERT only leaves the lambda. The outer test goes on to the
        // join, so the thread is never left running.
        ASSERT_NE(stack, nullptr);
        // This total covers the stacks of all threads, so it is compared relative to its value
        // before the pushes.
        const size_t everyStack = temp->GetAllocatedMemorySize();
        const uint64_t requests = MemoryManager::GetThreadAllocationRequestCount();
        void* a = malloc_internal(100, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        void* b = malloc_internal(0, 8, kMemTempAlloc, 0, __FILE__, __LINE__);
        void* c = malloc_internal(300, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        EXPECT_EQ(requests + 3, MemoryManager::GetThreadAllocationRequestCount());
        EXPECT_EQ(c, stack->GetLastAllocation());
        EXPECT_EQ(1u, stack->GetPtrSize(b)); // size 0 is served as 1 byte
        EXPECT_EQ(3, stack->GetNumberOfAllocations());
        // The requested sizes are summed, not the rounded ones: 100 + 1 + 300 = 401.
        EXPECT_EQ(401u, stack->GetAllocatedMemorySize());
        // Each live block has 16 bytes of book-keeping, so three blocks make 48.
        EXPECT_EQ(48u, stack->GetBookKeepingMemorySize());
        EXPECT_EQ(everyStack + 401, temp->GetAllocatedMemorySize());

        free_alloc_internal(b, kMemTempAlloc); // out of order: marked, the stack keeps its top
        EXPECT_EQ(c, stack->GetLastAllocation());
        EXPECT_EQ(2, stack->GetNumberOfAllocations());
        // Releasing b takes off its 1 byte and its 16 bytes of book-keeping at once, although its
        // space is not reusable until c has been popped.
        EXPECT_EQ(400u, stack->GetAllocatedMemorySize());
        EXPECT_EQ(32u, stack->GetBookKeepingMemorySize());
        free_alloc_internal(c, kMemTempAlloc); // pops c and b
        EXPECT_EQ(a, stack->GetLastAllocation());
        void* d = malloc_internal(50, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        // The 100 bytes of a are rounded up to 112, and the 16 bytes of book-keeping for d follow.
        // That puts d 128 bytes after a, where b used to begin.
        EXPECT_EQ((char*)a + 112 + 16, (char*)d); // placed right after a again
        free_alloc_internal(d, kMemTempAlloc);
        free_alloc_internal(a, kMemTempAlloc);
        EXPECT_EQ(nullptr, stack->GetLastAllocation());
        EXPECT_EQ(0, stack->GetNumberOfAllocations());
        EXPECT_EQ(0u, stack->GetAllocatedMemorySize());
        EXPECT_EQ(0u, stack->GetBookKeepingMemorySize());
        // The peak remembers the moment when a, b and c were all live; the later and smaller block
        // d does not change it.
        EXPECT_EQ(401u, stack->GetPeakAllocatedMemorySize());
        EXPECT_EQ(everyStack, temp->GetAllocatedMemorySize());
        Manager().ThreadCleanup();
    });
    worker.join();
}

// The thread's request count read after every kind of step of the temporary
// stack: pushes at the call site and through the manager, pops in and out of
// order, overflow, a new block, the stack leaving and coming back, and another
// thread pushing meanwhile. Each step adds what the table says, no more.
TEST(MemoryManager, TheThreadsRequestCountFollowsEveryTemporaryStep)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    // A handshake between the two threads: 0 makes the other thread wait, 1 starts its pushes, and
    // 2 tells the worker that they are done.
    std::atomic<int> phase{0};
    std::atomic<uint64_t> otherRequests{0};
    std::thread other([&]() {
        Manager().ThreadInitialize(0);
        while (phase.load() != 1)
            std::this_thread::yield();
        // Read after the wait, so the number covers this thread's own loop and not its start-up.
        const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
        for (int i = 0; i < 1000; ++i)
        {
            void* p = malloc_internal(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
            free_alloc_internal(p, kMemTempAlloc);
        }
        otherRequests = MemoryManager::GetThreadAllocationRequestCount() - before;
        Manager().ThreadCleanup();
        phase = 2;
    });
    std::thread worker([&]() {
        Manager().ThreadInitialize(0);
        StackAllocator* stack = Manager().GetTempAllocator()->GetCurrentAllocator();
        ASSERT_NE(stack, nullptr);
        void* a = nullptr;
        void* b = nullptr;
        void* c = nullptr;
        void* big = nullptr;
        void* aligned = nullptr;
        void* heap = nullptr;
        // One row of the table: a name for the failure text, the action, and how much the calling
        // thread's request count must rise through it.
        struct Step
        {
            const char* what;
            std::function<void()> run;
            uint64_t requests;
        };
        // The steps share the pointers above and run in this order, so a row cannot be moved
        // alone: the pops rely on the earlier pushes, and SetBlockSize is called on an empty
        // stack. Frees add 0 and a reallocation adds 1. A temporary without a stack adds 2, as it
        // is asked for again under the job label.
        const Step steps[] = {
            {"push at the call site", [&] { a = malloc_internal(100, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }, 1},
            {"second push", [&] { b = malloc_internal(0, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }, 1},
            {"third push", [&] { c = malloc_internal(300, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }, 1},
            {"release out of order", [&] { free_alloc_internal(b, kMemTempAlloc); }, 0},
            {"pop of the top and the released block", [&] { free_alloc_internal(c, kMemTempAlloc); }, 0},
            {"push aligned to 64 (through the manager)",
             [&] { aligned = malloc_internal(40, 64, kMemTempAlloc, 0, __FILE__, __LINE__); }, 1},
            {"grow the top in place", [&] { aligned = realloc_internal(aligned, 80, 64, kMemTempAlloc, 0, __FILE__, __LINE__); }, 1},
            {"push larger than the block (overflow)",
             [&] { big = malloc_internal(stack->GetBlockSize() * 2, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }, 1},
            {"free the overflow block", [&] { free_alloc_internal(big, kMemTempAlloc); }, 0},
            {"heap block", [&] { heap = malloc_internal(48, 16, kMemDefault, 0, __FILE__, __LINE__); }, 1},
            {"free the heap block", [&] { free_alloc_internal(heap, kMemDefault); }, 0},
            {"pop the aligned block", [&] { free_alloc_internal(aligned, kMemTempAlloc); }, 0},
            {"pop the last block", [&] { free_alloc_internal(a, kMemTempAlloc); }, 0},
            {"a new block for the empty stack", [&] { stack->SetBlockSize(stack->GetBlockSize() * 2); }, 0},
            {"push into the new block", [&] { a = malloc_internal(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }, 1},
            {"pop it", [&] { free_alloc_internal(a, kMemTempAlloc); }, 0},
            {"another thread pushes and pops 1,000 blocks",
             [&] {
                 phase = 1;
                 while (phase.load() != 2)
                     std::this_thread::yield();
             },
             0},
            {"push after that", [&] { a = malloc_internal(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }, 1},
            {"pop", [&] { free_alloc_internal(a, kMemTempAlloc); }, 0},
            {"the stack leaves the thread", [&] { Manager().ThreadCleanup(); }, 0},
            // Without a stack the request is served by the job allocator, asked again under its own label.
            {"a temporary without the stack", [&] { a = malloc_internal(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }, 2},
            {"its free", [&] { free_alloc_internal(a, kMemTempAlloc); }, 0},
            {"the stack comes back (a new stack is allocated)", [&] { Manager().ThreadInitialize(0); }, 1},
            {"push on the stack that came back", [&] { a = malloc_internal(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }, 1},
            {"its pop", [&] { free_alloc_internal(a, kMemTempAlloc); }, 0},
        };
        // Read only after the table is built, because storing the lambdas in std::function objects
        // may itself allocate through the global new.
        uint64_t expected = MemoryManager::GetThreadAllocationRequestCount();
        for (const Step& step : steps)
        {
            step.run();
            // The expected value is carried along rather than read again, so a wrong count shows
            // at the step that caused it.
            expected += step.requests;
            EXPECT_EQ(expected, MemoryManager::GetThreadAllocationRequestCount()) << step.what;
        }
        Manager().ThreadCleanup();
    });
    worker.join();
    if (phase.load() == 0)
        phase = 1; // the worker stopped early: the other thread is not left waiting
    other.join();
    // The frees in the other thread's loop are not requests, so 1000 rounds of push and pop count
    // 1000.
    EXPECT_EQ(1000u, otherRequests.load());
}

TEST(MemoryManager, AtTheProcessEndHeapBlocksStayWhileTemporariesAreStillReused)
{
    MemoryManager& manager = Manager();
#if defined(ORVEL_SYSTEM_HEAP)
    // The system heap keeps freeing, so that the sanitizers see uses after free.
    manager.SetLeaveBlocksToProcessExit(true);
    EXPECT_FALSE(manager.LeavesBlocksToProcessExit());
#else
    // A block of the main heap and a bucket block.
    void* large = malloc_internal(100000, 16, kMemGeometry, 0, __FILE__, __LINE__);
    void* small = malloc_internal(24, 16, kMemDefault, 0, __FILE__, __LINE__);
    std::memset(large, 0x5a, 100000);
    // Taken with both blocks live, since the frees below must leave this total as it is.
    const size_t allocated = manager.GetTotalAllocatedMemory();

    manager.SetLeaveBlocksToProcessExit(true);
    EXPECT_TRUE(manager.LeavesBlocksToProcessExit());
    // The temporary labels are exempt from the setting. Their memory is meant for reuse, and a
    // stack that never popped would only grow.
    for (MemLabelIdentifier label : {kMemTempLabels, kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow})
        EXPECT_FALSE(manager.LeavesBlockToProcessExit(label)) << label;
    for (MemLabelIdentifier label : {kMemDefault, kMemGeometry, kMemFirstCustomLabel})
        EXPECT_TRUE(manager.LeavesBlockToProcessExit(label)) << label;
    // With the setting on, these frees are accepted but release nothing: the total stays the same
    // and the memory is still readable.
    free_alloc_internal(large, kMemGeometry);
    free_alloc_internal(small, kMemDefault);
    EXPECT_EQ(allocated, manager.GetTotalAllocatedMemory());
    EXPECT_EQ(0x5a, static_cast<unsigned char*>(large)[99999]); // untouched: never handed out again
    EXPECT_TRUE(ValidateAllocatorIntegrity(kMemGeometry));

    // The temporary stack still pops what is freed, so it serves the next request from the same place.
    void* temporary = malloc_internal(300, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    free_alloc_internal(temporary, kMemTempAlloc);
    void* again = malloc_internal(300, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    // An equal address proves that the free really popped the stack.
    EXPECT_EQ(temporary, again);
    free_alloc_internal(again, kMemTempAlloc);

    // The setting is process-wide. If it stayed on, the frees of later tests would be ignored and
    // their counter checks would fail.
    manager.SetLeaveBlocksToProcessExit(false);
    void* freed = malloc_internal(100000, 16, kMemGeometry, 0, __FILE__, __LINE__);
    const size_t withFreed = manager.GetTotalAllocatedMemory();
    free_alloc_internal(freed, kMemGeometry);
    // Shows that frees under this label work again after the setting is switched off.
    EXPECT_LT(manager.GetTotalAllocatedMemory(), withFreed);
#endif
}

TEST(MemoryManager, BlockFromBeforeStartUpIsReleasedByTheFallbackHeap)
{
    // There is one such block per process: a later run of this test finds it released.
    static bool released = false;
    // Google Test can repeat tests within one process, and the second pass would find the pointer
    // already null.
    if (released)
        GTEST_SKIP() << "the block made before start-up was released by this test's first run";
    BaseAllocator* fallback = Manager().GetFallbackAllocator();
    ASSERT_NE(g_BlockFromStaticInitialisation, nullptr);
    // An ASSERT, because the free below and the counters around it only make sense if the fallback
    // heap holds this block.
    ASSERT_TRUE(fallback->Contains(g_BlockFromStaticInitialisation));
    EXPECT_FALSE(Manager().GetAllocator(kMemDefault)->Contains(g_BlockFromStaticInitialisation));
    EXPECT_EQ(Manager().GetAllocatorContainingPtr(g_BlockFromStaticInitialisation), fallback);

    const size_t before = fallback->GetAllocatedMemorySize();
    const int countBefore = fallback->GetNumberOfAllocations();
    // The label names the default allocator, which does not hold the block. The free must find the
    // real owner, and the fallback counters below show that it did.
    free_alloc_internal(g_BlockFromStaticInitialisation, kMemDefault);
    g_BlockFromStaticInitialisation = nullptr;
    released = true;
    EXPECT_LT(fallback->GetAllocatedMemorySize(), before);
    // The block count is compared exactly, while the size is only required to fall, since the heap
    // may count more than the 200 bytes asked for.
    EXPECT_EQ(fallback->GetNumberOfAllocations(), countBefore - 1);
}

TEST(MemoryManager, ReallocateToZeroFreesAndNullAllocates)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    BaseAllocator* gfx = Manager().GetAllocator(kMemTexture);
    const size_t before = gfx->GetAllocatedMemorySize();
    // With a null pointer the call acts as a plain allocation under the given label.
    void* p = realloc_internal(nullptr, 5000, 16, kMemTexture, 0, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_GT(gfx->GetAllocatedMemorySize(), before);
    // Size 0 frees the block and returns null. That null is no failure: p must not be used or
    // freed again after this call.
    EXPECT_EQ(realloc_internal(p, 0, 16, kMemTexture, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(gfx->GetAllocatedMemorySize(), before);
}

TEST(MemoryManager, ReallocateUnderAnotherLabelMovesTheBlockAndKeepsItsContent)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    BaseAllocator* typeTree = Manager().GetAllocator(kMemTypeTree);
    BaseAllocator* gfx = Manager().GetAllocator(kMemTexture);
    // One size shrinks the 1000-byte block and the other grows it, so both ways of limiting the
    // copied length are covered.
    for (size_t newSize : { (size_t)500, (size_t)4000 })
    {
        const size_t typeTreeBefore = typeTree->GetAllocatedMemorySize();
        unsigned char* p = (unsigned char*)malloc_internal(1000, 16, kMemTypeTree, 0, __FILE__, __LINE__);
        // The pattern repeats only every 256 bytes, so a copy from a wrong offset would show. Byte
        // 100, for example, holds 700 mod 256 = 188.
        for (int i = 0; i < 1000; ++i)
            p[i] = (unsigned char)(i * 7);
        unsigned char* q = (unsigned char*)realloc_internal(p, newSize, 16, kMemTexture, 0, __FILE__, __LINE__);
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(gfx->Contains(q));
        EXPECT_EQ(typeTree->GetAllocatedMemorySize(), typeTreeBefore); // the old block is gone
        // Only the smaller of the two sizes is defined afterwards: 500 bytes when shrinking, and
        // the original 1000 when growing to 4000.
        const size_t kept = newSize < 1000 ? newSize : 1000;
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(q[i], (unsigned char)(i * 7)) << i;
        free_alloc_internal(q, kMemTexture);
    }
}

TEST(MemoryManager, BlocksNoAllocatorHoldsBelongToTheSystemAllocator)
{
    // Moving reallocation: the old size comes from the system allocator.
    unsigned char* system = (unsigned char*)malloc(300);
    for (int i = 0; i < 300; ++i)
        system[i] = (unsigned char)i;
    // No allocator of the manager claims a block from plain malloc. The calls below therefore have
    // to treat it as the system allocator's.
    EXPECT_EQ(Manager().GetAllocatorContainingPtr(system), nullptr);
    unsigned char* moved = (unsigned char*)realloc_internal(system, 1000, 16, kMemDefault, 0, __FILE__, __LINE__);
    ASSERT_NE(moved, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(moved[i], (unsigned char)i);
    free_alloc_internal(moved, kMemDefault);

    // A plain free goes to the system free as well (a leak checker would see it otherwise).
    free_alloc_internal(malloc(64), kMemDefault);
    // The form without a label has to reach the same end by searching for an owner and finding
    // none.
    free_internal(malloc(64));
}

TEST(MemoryManager, FreeWithoutALabelFindsTheOwner)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    BaseAllocator* cache = Manager().GetAllocator(kMemFile);
    const size_t before = cache->GetAllocatedMemorySize();
    void* p = malloc_internal(3000, 16, kMemFile, 0, __FILE__, __LINE__);
    // Checks the owner search on its own first, since free_internal has no label to go by.
    EXPECT_EQ(Manager().GetAllocatorContainingPtr(p), cache);
    free_internal(p);
    EXPECT_EQ(cache->GetAllocatedMemorySize(), before);
    // Null is accepted by both forms of free and does nothing.
    free_internal(nullptr);
    free_alloc_internal(nullptr, kMemDefault);
}

TEST(MemoryManager, CallocZeroesAndLabelledNewConstructs)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    // 100 elements of 30 bytes make the 3000 bytes checked below.
    unsigned char* p = (unsigned char*)calloc_internal(100, 30, 16, kMemDefault, 0, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(p[i], 0);
    free_alloc_internal(p, kMemDefault);

    // The counter rises in the constructor and falls in the destructor, so live shows whether the
    // labelled forms build and destroy the object and do not just handle its memory.
    struct Counted
    {
        explicit Counted(int* counter) : m_Counter(counter) { ++*m_Counter; }
        ~Counted() { --*m_Counter; }
        int* m_Counter;
        char m_Payload[3000];
    };
    int live = 0;
    BaseAllocator* profiler = Manager().GetAllocator(kMemProfiler);
    const size_t before = profiler->GetAllocatedMemorySize();
    Counted* object = ORVEL_NEW(Counted, kMemProfiler)(&live);
    EXPECT_EQ(live, 1);
    EXPECT_TRUE(profiler->Contains(object));
    // The total for the profiler is the figure of this one allocator, read here while the object
    // is live.
    EXPECT_EQ(Manager().GetTotalProfilerMemory(), profiler->GetAllocatedMemorySize());
    ORVEL_DELETE(object, kMemProfiler);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(profiler->GetAllocatedMemorySize(), before);

    // This form also takes an alignment and two names. It is paired with delete_internal, which
    // runs the destructor before it releases the block, as the counter shows.
    Counted* named = new (kMemProfiler, 64, "Area", "Object", __FILE__, __LINE__) Counted(&live);
    EXPECT_EQ((uintptr_t)named % 64, 0u);
    delete_internal(named, kMemProfiler);
    EXPECT_EQ(live, 0);
}

TEST(MemoryManager, GlobalNewAndDeleteRouteToTheNewDeleteLabel)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    BaseAllocator* defaultAllocator = Manager().GetAllocator(kMemNewDelete);
    std::vector<void*> blocks;
    blocks.push_back(new char[5000]);
    blocks.push_back(::operator new(5000));
    blocks.push_back(::operator new(5000, std::nothrow));
    blocks.push_back(::operator new[](5000, std::nothrow));
    for (void* p : blocks)
    {
        ASSERT_NE(p, nullptr);
        // The plain, array and nothrow forms must all end up in the allocator behind
        // kMemNewDelete.
        EXPECT_TRUE(defaultAllocator->Contains(p));
        EXPECT_EQ((uintptr_t)p % 16, 0u);
    }
    // Each block goes back through a delete form that matches its new, so the array, sized and
    // nothrow deletes are all exercised.
    delete[] (char*)blocks[0];
    ::operator delete(blocks[1], (size_t)5000);
    ::operator delete(blocks[2], std::nothrow);
    ::operator delete[](blocks[3], std::nothrow);

    // An alignment of 128 is above what a plain new promises, so the language selects the aligned
    // operator new and delete for this type.
    struct alignas(128) Wide { char bytes[300]; };
    Wide* wide = new Wide;
    EXPECT_EQ((uintptr_t)wide % 128, 0u);
    delete wide;
}

TEST(MemoryManager, GlobalNewThatFailsThrowsAndItsNothrowFormReturnsNull)
{
    // An overflowing size fails everywhere; a size no machine has fails in the
    // system allocator (the sanitizers' allocators stop the process there instead).
    std::vector<size_t> sizes = {SIZE_MAX - 8};
#if !ORVEL_ADDRESS_SANITIZER && !ORVEL_THREAD_SANITIZER
    sizes.push_back((size_t)1 << 62);
#endif
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    typedef void* (*Form)(size_t);
    struct Case { const char* name; Form form; bool throws; };
    const Case cases[] = {
        {"new", [](size_t n) { return ::operator new(n); }, true},
        {"new[]", [](size_t n) { return ::operator new[](n); }, true},
        {"aligned new", [](size_t n) { return ::operator new(n, std::align_val_t(64)); }, true},
        {"aligned new[]", [](size_t n) { return ::operator new[](n, std::align_val_t(64)); }, true},
        {"nothrow new", [](size_t n) { return ::operator new(n, std::nothrow); }, false},
        {"nothrow new[]", [](size_t n) { return ::operator new[](n, std::nothrow); }, false},
        {"nothrow aligned new", [](size_t n) { return ::operator new(n, std::align_val_t(64), std::nothrow); }, false},
    };
    for (size_t size : sizes)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(size));
            ::testing::internal::CaptureStdout();
            bool threw = false;
            // Starts at a value that is not null, so that the null expected from the nothrow forms
            // must come from the call.
            void* p = (void*)1;
            try
            {
                p = c.form(size);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
            // The capture ends before the checks, so their own failure messages are not swallowed
            // by it.
            const std::string out = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(c.throws, threw);
            if (!c.throws)
            {
                EXPECT_EQ(nullptr, p);
            }
            // The failure is reported before the throw.
            EXPECT_TRUE(out.find("Overflow in memory allocator") != std::string::npos ||
                        out.find("Could not allocate memory") != std::string::npos) << out;
        }
    }

#if !ORVEL_ADDRESS_SANITIZER && !ORVEL_THREAD_SANITIZER
    // A standard container that cannot grow throws instead of writing through null.
    std::vector<char> bytes;
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(bytes.resize(bytes.max_size()), std::bad_alloc);
    ::testing::internal::GetCapturedStdout();
    // A resize that throws leaves the vector as it was, here empty.
    EXPECT_TRUE(bytes.empty());
#endif
}

TEST(MemoryManager, OutOfMemoryReportNamesTheRequestAndTheAllocators)
{
    FailingAllocator failing;
    // Declared after the allocator, so it is destroyed first: the label is removed while the
    // allocator still exists.
    ScopedCustomAllocator custom(&failing);
    ASSERT_GE(custom.label, kMemFirstCustomLabel);

    ::testing::internal::CaptureStdout();
    // Asks for alignment 8, but the report below says 16, because the alignment is rounded up
    // before the allocator is called.
    EXPECT_EQ(malloc_internal(100, 8, custom.label, 0, "SomeFile.cpp", 77), nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();

    const std::string expected = "Could not allocate memory: System out of memory!\n"
                                 "Trying to allocate: 100B with 16 alignment. MemoryLabel: Custom\n"
                                 "Allocation happend at: Line:77 in SomeFile.cpp\n"
                                 "Memory overview\n\n";
    const size_t at = out.find(expected);
    // The position is used to cut the text below, so the test cannot go on without it.
    ASSERT_NE(at, std::string::npos) << out;
    // Reads six lines at most, so this test does not depend on what the report prints after the
    // start-up allocators.
    EXPECT_EQ(ReadOverviewLines(out.substr(at + expected.size()), 6), kStartUpAllocatorNames);

    // Options bit 0: null without a report; the same for reallocation.
    ::testing::internal::CaptureStdout();
    // An empty capture shows that the option silences the whole report, not just its heading.
    EXPECT_EQ(malloc_internal(100, 8, custom.label, kAllocateOptionReturnNullIfOutOfMemory, "SomeFile.cpp", 77), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(MemoryManager, OutOfMemoryReportWhoseOwnTextCannotBeHadReportsOnce)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    // On a thread without a temporary stack the report's text comes from the job allocator.
    // Fill the job allocator, then let its overflow (the default allocator's thread heap)
    // fail: the report's own allocation fails inside the report and must not report again.
    ThreadsafeLinearAllocator* job = static_cast<ThreadsafeLinearAllocator*>(Manager().GetAllocator(kMemTempJobAlloc));
    std::vector<void*> jobBlocks, heapBlocks;
    // Room is reserved up front, because growing a vector inside the worker would need memory
    // while allocations are being made to fail.
    jobBlocks.reserve(256);
    heapBlocks.reserve(256);

    ::testing::internal::CaptureStdout();
    std::thread worker([&]() {
        // The active block index becomes -1 when the job allocator has no block left to serve
        // from. The limit of 256 ends the loop if that never happens.
        while (job->GetActiveBlockIndex() != -1 && jobBlocks.size() < 256)
            jobBlocks.push_back(malloc_internal(600000, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        // The failures apply to the calling thread only, so they must be set inside the worker.
        // The count is large enough not to run out during the test.
        LowLevelAllocator::FailNextAllocations(1 << 30);
        // Large blocks first and smaller ones after them use up what the thread heap still has;
        // the loops end at the first null, which this option returns without a report.
        for (size_t size : { 200000, 20000 })
            while (void* p = malloc_internal(size, 16, kMemThread, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__))
                heapBlocks.push_back(p);

        // Calls the reporter directly with values that can be recognised, so its output can be
        // told apart from a report about its own text.
        OutOfMemoryError(12345, 16, kMemDefault, 42, "Outer.cpp");

        // Failures are switched off before the frees, so that the clean-up runs under normal
        // conditions.
        LowLevelAllocator::FailNextAllocations(0);
        for (void* p : heapBlocks)
            free_alloc_internal(p, kMemThread);
        for (void* p : jobBlocks)
            free_alloc_internal(p, kMemTempJobAlloc);
    });
    worker.join();
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("Trying to allocate: 12345B with 16 alignment. MemoryLabel: Default\n"
                       "Allocation happend at: Line:42 in Outer.cpp\n"), std::string::npos) << out;
    // The failed allocation of the report's text is not reported.
    const int reports = CountOccurrences(out, "Could not allocate memory");
    EXPECT_GE(reports, 1);
    // Each report found must be about the 12345-byte request. A nested report would raise the
    // first count without raising the second.
    EXPECT_EQ(reports, CountOccurrences(out, "Trying to allocate: 12345B"));
    EXPECT_EQ(out.find("Trying to allocate: 30"), std::string::npos);
}

void CheckCustomAllocatorSlots()
{
    MemoryManager& manager = Manager();
    RecordingAllocator a, b;
    // In a fresh process the free chain still runs in index order, so the first two labels are
    // known in advance.
    const MemLabelIdentifier labelA = manager.AddCustomAllocator(&a);
    const MemLabelIdentifier labelB = manager.AddCustomAllocator(&b);
    EXPECT_EQ(labelA, kMemFirstCustomLabel);
    EXPECT_EQ(labelB, kMemFirstCustomLabel + 1);
    EXPECT_EQ(manager.GetAllocator(labelA), &a);
    EXPECT_EQ(manager.GetCustomAllocator(labelB), (uintptr_t)&b);
    // A slot holds either an allocator pointer or, when it is free, the index of the next free
    // slot. Slot 2 is free and leads to slot 3.
    EXPECT_EQ(manager.GetCustomAllocator(kMemFirstCustomLabel + 2), 3u); // free slot: the next free index

    void* p = malloc_internal(100, 8, labelB, 0, __FILE__, __LINE__);
    EXPECT_TRUE(b.Contains(p));
    EXPECT_EQ(b.lastSize, 100u);
    // The 8 that was asked for reaches the allocator as 16, while the size of 100 arrives
    // unchanged.
    EXPECT_EQ(b.lastAlign, 16);
    EXPECT_EQ(manager.GetAllocatorContainingPtr(p), &b);
    const size_t total = manager.GetTotalAllocatedMemory();
    EXPECT_GE(manager.GetTotalReservedMemory(), total);
    free_alloc_internal(p, labelA); // wrong label: the owner is found
    EXPECT_EQ(b.frees, 1);

    // The freed slot 0 becomes the head of the chain and stores the old head, 2, which is checked
    // below.
    manager.RemoveCustomAllocator(labelA);
    EXPECT_EQ(manager.GetAllocator(labelA), nullptr);
    EXPECT_EQ(manager.GetCustomAllocator(labelA), 2u);
    RecordingAllocator c;
    EXPECT_EQ(manager.AddCustomAllocator(&c), labelA); // the freed slot comes first
    manager.RemoveCustomAllocator(labelA);
    // B is removed after A, so its slot is now the head of the chain and the next registration
    // gets B's label, not the lower one.
    manager.RemoveCustomAllocator(labelB);
    EXPECT_EQ(manager.AddCustomAllocator(&c), labelB);
    manager.RemoveCustomAllocator(labelB);
}

TEST(MemoryManager, CustomAllocatorsTakeTheFirstFreeSlot)
{
    // Needs an untouched free chain; in the shared process earlier tests have already changed its
    // order.
    ExpectInAFreshProcess(&CheckCustomAllocatorSlots);
}

TEST(MemoryManager, FullCustomTableRefusesAnotherAllocator)
{
    MemoryManager& manager = Manager();
    FailingAllocator allocator;
    std::vector<MemLabelIdentifier> labels;
    // The same allocator may be registered many times, and each registration takes a slot and a
    // label of its own.
    for (int i = 0; i < 512; ++i)
        labels.push_back(manager.AddCustomAllocator(&allocator));
    // Every slot is handed out once, whatever order earlier tests left the free chain in.
    std::vector<MemLabelIdentifier> sorted(labels);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.front(), kMemFirstCustomLabel);
    EXPECT_EQ(sorted.back(), kMemFirstCustomLabel + 511);
    // unique returns the end only if no two neighbours are equal. Together with the lowest and
    // highest label, this proves that each of the 512 slots was given out once.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());

    ::testing::internal::CaptureStdout();
    // All 512 slots are in use, so the next registration is refused with the invalid label and a
    // message.
    EXPECT_EQ(manager.AddCustomAllocator(&allocator), (MemLabelIdentifier)MemoryManager::kInvalidCustomLabel);
    EXPECT_EQ(manager.AddCustomAllocator(nullptr), (MemLabelIdentifier)MemoryManager::kInvalidCustomLabel);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("custom allocator"), std::string::npos);

    // Removed in the order of the list, which makes the last label the head of the free chain, as
    // the check below expects.
    for (MemLabelIdentifier label : labels)
        manager.RemoveCustomAllocator(label);
    const MemLabelIdentifier again = manager.AddCustomAllocator(&allocator);
    EXPECT_EQ(again, labels.back()); // the slot freed last comes first
    manager.RemoveCustomAllocator(again);
}

TEST(MemoryManager, LabelsWithoutAnAllocatorAreRefusedWithoutACrash)
{
    MemoryManager& manager = Manager();
    FailingAllocator allocator;
    // Registering and removing at once yields a label in the custom range whose slot is free.
    const MemLabelIdentifier removed = manager.AddCustomAllocator(&allocator);
    manager.RemoveCustomAllocator(removed);

    void* owned = malloc_internal(3000, 16, kMemDefault, 0, __FILE__, __LINE__);
    // Covers a slot that was just freed, a high number that no test has registered at this point,
    // a number far above the range and a negative one.
    for (MemLabelIdentifier label : { removed, 632, 5000, -3 })
    {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(malloc_internal(64, 16, label, 0, __FILE__, __LINE__), nullptr);
        // The refused reallocation must not touch its block, as owned is used again in each round
        // and freed only after the loop.
        EXPECT_EQ(realloc_internal(owned, 6000, 16, label, 0, __FILE__, __LINE__), nullptr);
        manager.RemoveCustomAllocator(label); // removing again must not corrupt the free chain
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("No allocator is registered for memory label"),
                  std::string::npos);
    }
    // A block freed under such a label is still released by its owner.
    BaseAllocator* defaultAllocator = manager.GetAllocator(kMemDefault);
    const size_t before = defaultAllocator->GetAllocatedMemorySize();
    free_alloc_internal(owned, removed);
    // The default allocator's counter only tells about this block when the block came from the
    // engine's heap.
    if (!kBlocksFromSystemHeap)
    {
        EXPECT_LT(defaultAllocator->GetAllocatedMemorySize(), before);
    }

    // The chain is intact: the slot freed last comes first, then another free slot.
    RecordingAllocator a, b;
    const MemLabelIdentifier labelA = manager.AddCustomAllocator(&a);
    const MemLabelIdentifier labelB = manager.AddCustomAllocator(&b);
    // Had one of the repeated removals linked the slot in twice, both registrations would receive
    // the same label.
    EXPECT_EQ(labelA, removed);
    EXPECT_NE(labelB, labelA);
    EXPECT_GE(labelB, kMemFirstCustomLabel);
    EXPECT_LT(labelB, kMemFirstCustomLabel + kMaxCustomAllocators);
    manager.RemoveCustomAllocator(labelA);
    manager.RemoveCustomAllocator(labelB);
}

// A custom allocator that releases its own book-keeping while holding its lock,
// as one over a standard container does: the release goes through the manager.
class LockingAllocator : public BaseAllocator
{
public:
    LockingAllocator() : BaseAllocator("TEST_LOCKING") {}
    void* Allocate(size_t size, int) override
    {
        // Held until the function returns, so m_Block is set under the lock.
        Hold hold(*this);
        m_Block = malloc(size);
        return m_Block;
    }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void* p) override
    {
        // The nested free below runs while this lock is held, which is the situation the test is
        // about.
        Hold hold(*this);
        // Leaves with nothing released; the lock and the noted holder are undone by the destructor
        // of hold.
        if (p != m_Block)
            return;
        // Book-keeping of no allocator's, released under this allocator's lock.
        free_alloc_internal(malloc(24), kMemDefault);
        free(m_Block);
        m_Block = nullptr;
    }
    bool Contains(const void* p) const override
    {
        // Asked again while this thread holds the lock: the search re-entered
        // (locking again would deadlock).
        if (m_Holder.load() == std::this_thread::get_id())
        {
            // Records the repeated question and answers no, so the test fails with a clear check
            // and does not hang on the mutex.
            reentered = true;
            return false;
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        return p != nullptr && p == m_Block;
    }
    size_t GetPtrSize(const void*) const override { return 0; }

    // Contains is const but has to set this flag and take the lock, which is why the flag and the
    // mutex are mutable.
    mutable bool reentered = false;

private:
    // The lock, with the thread holding it noted while it is held.
    struct Hold
    {
        // The mutex is taken in the initialiser list, before the body notes the holder, so the id
        // stored is that of the thread that owns the lock.
        explicit Hold(LockingAllocator& allocator) : owner(allocator), lock(allocator.m_Mutex)
        {
            owner.m_Holder.store(std::this_thread::get_id());
        }
        // The body runs before the members are destroyed, so the holder is cleared while the lock
        // is still held. In the reverse order this could erase the id of the next holder.
        ~Hold() { owner.m_Holder.store(std::thread::id()); }
        LockingAllocator& owner;
        std::lock_guard<std::mutex> lock;
    };

    mutable std::mutex m_Mutex;
    // Atomic, because Contains reads it before taking the mutex while another thread may be
    // storing its id.
    std::atomic<std::thread::id> m_Holder;
    void* m_Block = nullptr;
};

TEST(MemoryManager, ReleasesMadeInsideACustomAllocatorDoNotAskItAgain)
{
    MemoryManager& manager = Manager();
    LockingAllocator allocator;
    const MemLabelIdentifier label = manager.AddCustomAllocator(&allocator);
    ASSERT_GE(label, kMemFirstCustomLabel);
    void* p = malloc_internal(64, 16, label, 0, __FILE__, __LINE__);
    ASSERT_NE(nullptr, p);
    free_alloc_internal(p, label);
    // The nested free inside Deallocate has to look for an owner. The flag stays false only if
    // that search leaves out the allocator that is busy releasing.
    EXPECT_FALSE(allocator.reentered);
    EXPECT_FALSE(allocator.Contains(p));
    manager.RemoveCustomAllocator(label);
}

TEST(MemoryManager, ShortMemoryStatsListTheSixAllocators)
{
    OrvelStr text;
    PrintShortMemoryStats(text, kMemDefault);
    const std::string all(text.c_str());
    const std::string heading = "Memory overview\n\n";
    ASSERT_EQ(all.compare(0, heading.size(), heading), 0) << all;
    size_t consumed = 0;
    // The limit of 100 is far above six, so an extra allocator line would be read and would break
    // the comparison.
    EXPECT_EQ(ReadOverviewLines(all.substr(heading.size()), 100, &consumed), kStartUpAllocatorNames);
    EXPECT_EQ(heading.size() + consumed, all.size()) << "exactly six lines";
}

TEST(MemoryManager, FormatStringCutsAtItsBuffer)
{
    OrvelStr small = FormatString<OrvelStr>("%s-%d", "abc", 42);
    EXPECT_STREQ(small.c_str(), "abc-42");
    const std::string longText(20000, 'x');
    OrvelStr cut = FormatString<OrvelStr>("%s", longText.c_str());
    // 10239 characters and the terminator fill 10240 bytes; the rest of the 20000 is dropped
    // without an error.
    EXPECT_EQ(cut.size(), 10239u);
    // The text lives on the calling thread's temporary stack.
    EXPECT_TRUE(HeldBy(Manager().GetTempAllocator(), cut.data()));
}

TEST(MemoryManager, StatisticsAndUpkeep)
{
    MemoryManager& manager = Manager();
    const size_t allocated = manager.GetTotalAllocatedMemory();
    const size_t reserved = manager.GetTotalReservedMemory();
    EXPECT_GE(reserved, allocated);
    // Unused reserved memory is exactly the difference between the two totals, taken while nothing
    // else changes them.
    EXPECT_EQ(manager.GetTotalUnusedReservedMemory(), reserved - allocated);
    void* p = malloc_internal(100000, 16, kMemGeometry, 0, __FILE__, __LINE__);
    EXPECT_GE(manager.GetTotalAllocatedMemory(), allocated + 100000);
    // The figures per label stay 0 although a 100000-byte block with this label is live; only the
    // totals above show it.
    EXPECT_EQ(manager.GetAllocatedMemory(kMemGeometry), 0u);
    EXPECT_EQ(manager.GetAllocCount(kMemGeometry), 0);
    EXPECT_EQ(manager.GetLargestAlloc(kMemGeometry), 0u);
    free_alloc_internal(p, kMemGeometry);

    // These calls have no result to compare. The integrity checks at the end show that the heaps
    // are still in order after them.
    manager.StartLoggingAllocations(1024);
    manager.StopLoggingAllocations();
    manager.DisallowAllocationsOnThisThread();
    manager.ReallowAllocationsOnThisThread();
    manager.FrameMaintenance(false);
    // Destroying and initialising again must leave the running manager usable, since the heaps are
    // validated right after it and later tests go on using them.
    MemoryManager::StaticDestroy();
    InitializeMemory();
    EXPECT_TRUE(ValidateAllocatorIntegrity(kMemDefault));
    EXPECT_TRUE(ValidateAllocatorIntegrity(kMemThread));
    // A label without an allocator has nothing to validate, and the answer is false rather than a
    // crash.
    EXPECT_FALSE(ValidateAllocatorIntegrity(kMemFirstCustomLabel + 100));
}

TEST(MemoryManager, SystemAllocatorLayer)
{
    ::testing::internal::CaptureStdout();
    // SIZE_MAX / 8 elements of 16 bytes come to about twice the address range, so the product
    // overflows and is refused before any memory is requested.
    EXPECT_EQ(LowLevelCAllocate(SIZE_MAX / 8, 16), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Size overflow in allocator."), std::string::npos);

    // Ten elements of ten bytes: the loop checks all 100.
    unsigned char* zeroed = (unsigned char*)LowLevelCAllocate(10, 10);
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(zeroed[i], 0);
    // The new size comes before the old one: the block grows from 100 to 1000 bytes, and Free is
    // then given 1000.
    void* grown = LowLevelAllocator::Realloc(zeroed, 1000, 100);
    ASSERT_NE(grown, nullptr);
    LowLevelAllocator::Free(grown, 1000);
    LowLevelAllocator::Free(nullptr, 0);

    // Two failures are armed. The Malloc below uses the first, leaving 1 pending, and the
    // LowLevelCAllocate further down uses the second. After that, allocation works again.
    LowLevelAllocator::FailNextAllocations(2);
    EXPECT_EQ(LowLevelAllocator::Malloc(10), nullptr);
    EXPECT_EQ(LowLevelAllocator::GetPendingFailures(), 1);
    // Other threads are not affected.
    void* fromOther = nullptr;
    // Joined at once, so fromOther is set before it is read. This allocation neither fails nor
    // uses up the pending failure.
    std::thread([&]() { fromOther = MemoryManager::LowLevelAllocate(10); }).join();
    EXPECT_NE(fromOther, nullptr);
    MemoryManager::LowLevelFree(fromOther, 10);
    EXPECT_EQ(MemoryManager::LowLevelCAllocate(1, 1), nullptr);
    void* ok = MemoryManager::LowLevelAllocate(10);
    EXPECT_NE(ok, nullptr);
    MemoryManager::LowLevelFree(ok, 10);
}

TEST(MemoryManager, ManyThreadsAllocateAndFreeAcrossEachOther)
{
    BaseAllocator* defaultAllocator = Manager().GetAllocator(kMemDefault);
    std::vector<void*> fromMain;
    std::vector<std::thread> workers;
    // The vectors' buffers come from the global new and so from the same default allocator.
    // Reserving now keeps them out of the difference measured from before.
    fromMain.reserve(64);
    workers.reserve(8);
    Manager().FrameMaintenance(true); // nothing queued by earlier tests may be released in between
    const size_t before = defaultAllocator->GetAllocatedMemorySize();

    // Blocks made on the main thread and freed on workers are released by the main thread later.
    for (int i = 0; i < 64; ++i)
        fromMain.push_back(malloc_internal(200 + i * 10, 16, kMemDefault, 0, __FILE__, __LINE__));

    for (int t = 0; t < 8; ++t)
    {
        workers.emplace_back([&, t]() {
            Manager().ThreadInitialize(0);
            // Each worker takes every eighth block from its own number on, so worker 3 frees 3,
            // 11, 19 up to 59. No block is freed twice and none is left.
            for (int i = t; i < 64; i += 8)
                free_alloc_internal(fromMain[i], kMemDefault);
            std::vector<std::pair<void*, MemLabelIdentifier>> live;
            const MemLabelIdentifier labels[] = { kMemTempAlloc, kMemTempJobAlloc, kMemDefault, kMemTexture, kMemThread };
            for (int i = 0; i < 2000; ++i)
            {
                // Every worker starts at a different label, so the threads meet in the allocators
                // in changing combinations.
                const MemLabelIdentifier label = labels[(i + t) % 5];
                // Sizes run from 1 to 3000. For i = 10 and t = 2 the sum is 1310 + 34 = 1344,
                // which gives 1345 bytes.
                const size_t size = 1 + (size_t)((i * 131 + t * 17) % 3000);
                char* p = (char*)malloc_internal(size, 16, label, 0, __FILE__, __LINE__);
                ASSERT_NE(p, nullptr);
                memset(p, t, size);
                live.push_back({ p, label });
                // Keeps at most 16 blocks live after each round, so old and new blocks of several
                // labels exist side by side.
                if (live.size() > 16)
                {
                    // Temporaries go in stack order; everything else in any order.
                    free_alloc_internal(live.back().first, live.back().second);
                    live.pop_back();
                    free_alloc_internal(live.front().first, live.front().second);
                    live.erase(live.begin());
                }
            }
            // Everything is freed before ThreadCleanup takes the temporary stack away from the
            // thread.
            while (!live.empty())
            {
                free_alloc_internal(live.back().first, live.back().second);
                live.pop_back();
            }
            Manager().ThreadCleanup();
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    // Releases the blocks queued by the workers and, with cleanup, the queue's own buffer.
    Manager().FrameMaintenance(true);
    // Exact equality: a lost block, or a queue buffer that was not released, would leave the
    // figure higher.
    EXPECT_EQ(defaultAllocator->GetAllocatedMemorySize(), before);
    EXPECT_TRUE(ValidateAllocatorIntegrity(kMemDefault));
}

// Each dual label's main-heap blocks freed on a worker wait for the frame's
// maintenance, after the queues were dropped as well as while they live;
// maintenance with nothing queued leaves the heaps as they are.
TEST(MemoryManager, FrameMaintenanceReleasesWhatWorkersFreedAfterTheQueuesWereDropped)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    for (MemLabelIdentifier label : {kMemDefault, kMemTexture, kMemFile})
    {
        BaseAllocator* allocator = Manager().GetAllocator(label);
        // The second round starts after the first has dropped the queues, so it shows that a queue
        // is set up again when it is next needed.
        for (int round = 0; round < 2; ++round)
        {
            Manager().FrameMaintenance(true); // drops every queue
            const size_t before = allocator->GetAllocatedMemorySize();
            void* block = malloc_internal(4000, 16, label, 0, __FILE__, __LINE__);
            ASSERT_NE(block, nullptr);
            std::thread worker([&]() {
                Manager().ThreadInitialize(0);
                free_alloc_internal(block, label);
                Manager().ThreadCleanup();
            });
            worker.join();
            const size_t queued = allocator->GetAllocatedMemorySize(); // the block and the queue's buffer
            // The worker's free has only queued the block, so its 4000 bytes still count as
            // allocated.
            ASSERT_GE(queued, before + 4000) << "label " << label << " round " << round;

            Manager().FrameMaintenance(false);
            const size_t released = allocator->GetAllocatedMemorySize();
            // Maintenance without cleanup returns the block but may keep the queue's buffer, so
            // the figure is only required to fall by the size of the block.
            EXPECT_LE(released + 4000, queued) << "label " << label << " round " << round;
            // Three idle frames must change nothing; the figure read after them is compared with
            // the one from before.
            for (int frame = 0; frame < 3; ++frame)
                Manager().FrameMaintenance(false);
            const size_t idle = allocator->GetAllocatedMemorySize();
            Manager().FrameMaintenance(true); // and the buffer goes with the queue
            EXPECT_EQ(released, idle) << "label " << label << " round " << round;
            // With the cleanup argument set, the buffer is gone as well and the allocator is back
            // at its starting figure.
            EXPECT_EQ(before, allocator->GetAllocatedMemorySize()) << "label " << label << " round " << round;
            EXPECT_TRUE(ValidateAllocatorIntegrity(label));
        }
    }
    Manager().FrameMaintenance(true);
}

#if defined(ORVEL_SYSTEM_HEAP) && ORVEL_ADDRESS_SANITIZER
TEST(MemoryManagerDeathTest, TheAddressSanitizerSeesOverflowsAndUsesAfterFreeBetweenEngineBlocks)
{
    // In the pools these would land in a neighbouring block unseen.
    for (MemLabelIdentifier label : {kMemDefault, kMemTempAlloc, kMemTexture})
    {
        // The write at index 24 is the first byte past a 24-byte block. The sanitizer has to stop
        // the child there, before either free runs.
        EXPECT_DEATH(
            {
                char* first = (char*)malloc_internal(24, 16, label, 0, __FILE__, __LINE__);
                char* second = (char*)malloc_internal(24, 16, label, 0, __FILE__, __LINE__);
                first[24] = 1;
                free_alloc_internal(second, label);
                free_alloc_internal(first, label);
            },
            "heap-buffer-overflow");
        // The pointer is to volatile data, so the compiler has to keep the write after the free.
        EXPECT_DEATH(
            {
                volatile char* block = (char*)malloc_internal(40, 16, label, 0, __FILE__, __LINE__);
                free_alloc_internal((void*)block, label);
                block[3] = 1;
            },
            "heap-use-after-free");
    }
}
#endif

TEST(MemoryManagerDeathTest, StaticBlockThatOverflowsStopsTheProcess)
{
    // In this style the child runs the test binary again instead of only forking, which is more
    // reliable once the process has started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One gibibyte is far more than the static block can hold. The request must end the process
    // with the message, not return null.
    EXPECT_DEATH(GetPreallocatedMemory((size_t)1 << 30), "static block is exhausted");
}

TEST(MemoryManagerDeathTest, MainThreadCleanupReturnsEverythingToTheFallbackHeap)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Cleaning up the main thread takes down the manager's allocators, so this can only happen in
    // a child. Afterwards every label must lead to the fallback heap, and a block from before must
    // be ignored when freed. The child reports through its exit code, and std::_Exit skips the
    // static destructors, which would run without those allocators.
    EXPECT_EXIT(
        {
            MemoryManager& manager = GetMemoryManager();
            void* before = malloc_internal(3000, 16, kMemDefault, 0, __FILE__, __LINE__);
            manager.ThreadCleanup();
            bool ok = !manager.IsActive() && manager.GetAllocatorCount() == 0 && manager.GetTempAllocator() == nullptr &&
                      manager.GetBucketAllocator() == nullptr &&
                      manager.GetAllocator(kMemDefault) == manager.GetFallbackAllocator() &&
                      manager.GetAllocator(kMemTempAlloc) == manager.GetFallbackAllocator();
            void* after = malloc_internal(3000, 16, kMemTexture, 0, __FILE__, __LINE__);
            ok = ok && manager.GetFallbackAllocator()->Contains(after);
            free_alloc_internal(after, kMemTexture);
            free_alloc_internal(before, kMemDefault); // its heap is gone: ignored
            manager.ThreadInitialize(0);               // nothing to attach a stack to
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace
{
/// What one short-lived engine thread does: temporary, small and large blocks, all freed.
void* AllocateAndExit(void*)
{
    // Made first and freed last, so the stack holds its block for the whole life of the other
    // allocations.
    void* temp = malloc_internal(4000, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    void* small[16];
    for (void*& p : small)
        p = malloc_internal(48, 16, kMemDefault, 0, __FILE__, __LINE__);
    void* large = malloc_internal(100000, 16, kMemDefault, 0, __FILE__, __LINE__);
    void* job = malloc_internal(256, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    // The job, large and small blocks are all freed on the thread that made them, so nothing
    // should be left for another thread to release.
    free_alloc_internal(job, kMemTempJobAlloc);
    free_alloc_internal(large, kMemDefault);
    for (void* p : small)
        free_alloc_internal(p, kMemDefault);
    free_alloc_internal(temp, kMemTempAlloc);
    return nullptr;
}

void RunShortLivedThreads(int count)
{
    const int kAtOnce = 8;
    // Threads run in batches of eight: 64 gives 8 batches and 1000 gives 125. A count that is not
    // a multiple of eight is rounded up to a full batch.
    for (int started = 0; started < count; started += kAtOnce)
    {
        Thread threads[kAtOnce];
        for (Thread& thread : threads)
            thread.Run(&AllocateAndExit, nullptr);
        // The whole batch is waited for before the array of threads goes out of scope.
        for (Thread& thread : threads)
            thread.WaitForExit(false);
    }
}
}

TEST(MemoryManager, ThreadsThatAllocateAndExitLeaveNothingBehind)
{
    // The first threads may grow the heaps once (pools, bucket chunks); after
    // them, a thousand more must not move the totals.
    RunShortLivedThreads(64);
    const size_t allocated = Manager().GetTotalAllocatedMemory();
    const size_t reserved = Manager().GetTotalReservedMemory();
    RunShortLivedThreads(1000);
    // Allocated memory must match exactly, so even one small block lost per thread would show
    // after 1000 threads. Reserved memory may shrink but not grow.
    EXPECT_EQ(allocated, Manager().GetTotalAllocatedMemory());
    EXPECT_LE(Manager().GetTotalReservedMemory(), reserved);
}
