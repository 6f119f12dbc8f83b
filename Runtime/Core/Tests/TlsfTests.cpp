/*
 * Exercises the tlsf allocator over memory the tests supply, from pool creation through malloc,
 * memalign, realloc and free. Most cases allocate, inspect block sizes and addresses, then free
 * everything and expect Walk to report a single free block, which shows that neighbours were
 * merged and nothing was lost. tlsf_check_heap is the second witness: it returns 0 for a
 * consistent heap and a negative number otherwise. The sizes rest on two constants of the heap: 8
 * bytes of header per block and a smallest block of 24 bytes.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include "Runtime/Core/Allocator/tlsf/tlsf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// One block as the heap walk reports it, used or free.
struct WalkedBlock
{
    // The address a caller gets from tlsf_malloc, not the start of the header, so it can be
    // compared with allocated pointers.
    void* ptr;
    // Usable bytes, without the 8-byte header.
    size_t size;
    bool used;
};

// Lists the blocks in address order, so neighbours in the vector are neighbours in memory. The end
// sentinel is not reported: a new heap gives exactly one entry.
std::vector<WalkedBlock> Walk(tlsf_t tlsf)
{
    std::vector<WalkedBlock> blocks;
    // The lambda captures nothing, because only then does it convert to the plain function pointer
    // the heap expects. The vector travels through the user pointer instead.
    tlsf_walk_heap(tlsf, [](void* ptr, size_t size, int used, void* user) {
        ((std::vector<WalkedBlock>*)user)->push_back({ ptr, size, used != 0 });
    }, &blocks);
    return blocks;
}

// A heap over its own 8-aligned memory.
class TlsfHeap : public ::testing::Test
{
protected:
    // Builds the heap inside m_Memory. Call it before using m_Tlsf, which is null until then. A
    // failing ASSERT here leaves only this helper, not the test that called it.
    void Create(size_t bytes)
    {
        // The 8 spare bytes cover the rounding in Aligned(), which moves the start up by at most
        // 7, so the heap's last byte stays inside the vector.
        m_Memory.assign(bytes + 8, 0);
        m_Tlsf = tlsf_create(Aligned(), bytes);
        ASSERT_NE(m_Tlsf, nullptr);
    }
    // Rounds the vector's address up to a multiple of 8: an address ending in 0x05 becomes 0x08,
    // and one that is already aligned stays.
    void* Aligned() { return (void*)(((uintptr_t)m_Memory.data() + 7) & ~(uintptr_t)7); }

    // The heap's control structure lives in this buffer too, so it must not be resized or
    // reassigned while blocks are in use.
    std::vector<char> m_Memory;
    tlsf_t m_Tlsf = nullptr;
};
}

TEST(Tlsf, CreateNeedsRoomForTheControlStructureAndOneSmallestBlock)
{
    // 6552 bytes of overhead plus the smallest block of 24 give the limit of 6576 used below. With
    // 6575 bytes only 23 remain for the block.
    EXPECT_EQ(tlsf_overhead(), 6552u);
    std::vector<uint64_t> memory(1024);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf_create(memory.data(), 6575), nullptr);
    // 100 - 6552 would wrap to a huge unsigned number, so a size below the overhead needs its own
    // refusal.
    EXPECT_EQ(tlsf_create(memory.data(), 100), nullptr); // below the overhead itself
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "tlsf_create: Pool size must be at least 6576 bytes.\n"
              "tlsf_create: Pool size must be at least 6576 bytes.\n");

    tlsf_t tlsf = tlsf_create(memory.data(), 6576);
    ASSERT_NE(tlsf, nullptr);
    std::vector<WalkedBlock> blocks = Walk(tlsf);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, 24u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);

    void* p = tlsf_malloc(tlsf, 24);
    EXPECT_NE(p, nullptr);
    // The first request took the whole 24-byte pool, so even one byte fails.
    EXPECT_EQ(tlsf_malloc(tlsf, 1), nullptr);
    tlsf_free(tlsf, p);
    tlsf_destroy(tlsf);
}

// A block of 2^32 bytes has no size class, so the pool must stay below it: the
// size check refuses before the memory is touched (the buffer here is small).
TEST(Tlsf, CreateRefusesPoolsOfFourGigabytesOrMore)
{
    std::vector<uint64_t> memory(1024);
    const size_t fourGiB = (size_t)1 << 32;
    ::testing::internal::CaptureStdout();
    // The extra 7 bytes are less than one alignment step, so that pool rounds down to exactly 2^32
    // and is refused like its neighbours. (size_t)-1 is the largest size a caller can pass.
    for (size_t claimed : {tlsf_overhead() + fourGiB, tlsf_overhead() + fourGiB + 7, tlsf_overhead() + 2 * fourGiB,
                           (size_t)-1})
        EXPECT_EQ(tlsf_create(memory.data(), claimed), nullptr) << claimed;
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("tlsf_create: Pool size must be at least 6576 bytes."), std::string::npos);
}

// The largest pool the heap accepts holds one block of 2^32 - 8 bytes, which
// maps to the last first level. Reserved address space only: the heap touches
// its control structure, the first block and the end sentinel.
TEST(Tlsf, TheLargestPoolMapsToTheLastSizeClass)
{
    const size_t pool = ((size_t)1 << 32) - 8;
    const size_t bytes = tlsf_overhead() + pool;
    // MAP_NORESERVE asks for address space without setting swap aside, and pages get memory only
    // when they are touched. That keeps a pool of nearly 4 GiB cheap.
    void* memory = mmap(nullptr, bytes + 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        GTEST_SKIP() << "no 4 GiB of address space";
    tlsf_t tlsf = tlsf_create(memory, bytes);
    ASSERT_NE(tlsf, nullptr);
    std::vector<WalkedBlock> blocks = Walk(tlsf);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, pool);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);

    // Half the range forces a split of the single large block; the free below must join the two
    // parts again.
    void* p = tlsf_malloc(tlsf, (size_t)1 << 31);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);
    tlsf_free(tlsf, p);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);
    EXPECT_EQ(Walk(tlsf).size(), 1u);
    munmap(memory, bytes + 4096);
}

TEST_F(TlsfHeap, RequestSizesRoundToEightWithATwentyFourByteMinimum)
{
    Create(64 * 1024);
    struct Case { size_t request; size_t blockSize; };
    // A request is rounded up to a multiple of 8 and then raised to 24: 1 becomes 8 and then 24,
    // 25 becomes 32, 100 becomes 104. 1000 is already a multiple and stays.
    const Case cases[] = { { 1, 24 }, { 8, 24 }, { 24, 24 }, { 25, 32 }, { 100, 104 }, { 1000, 1000 } };
    for (const Case& c : cases)
    {
        void* p = tlsf_malloc(m_Tlsf, c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 8, 0u);
        EXPECT_EQ(tlsf_block_size(p), c.blockSize) << "request " << c.request;
        // Freeing inside the loop merges the block back, so each request is cut from the same
        // single free block and the sizes do not depend on earlier cases.
        tlsf_free(m_Tlsf, p);
    }
    EXPECT_EQ(tlsf_malloc(m_Tlsf, 0), nullptr);
    // 2^32 is beyond the size classes, while the request below has a class but finds no block that
    // large.
    EXPECT_EQ(tlsf_malloc(m_Tlsf, (size_t)1 << 32), nullptr);
    EXPECT_EQ(tlsf_malloc(m_Tlsf, 1 << 20), nullptr); // larger than the pool
    EXPECT_EQ(tlsf_block_size(nullptr), 0u);
    tlsf_free(m_Tlsf, nullptr);
    EXPECT_EQ(tlsf_check_heap(m_Tlsf), 0);
}

TEST_F(TlsfHeap, FreeingBetweenTwoFreeBlocksLeavesOneBlockOfAllThreePlusTwoHeaders)
{
    Create(64 * 1024);
    void* a = tlsf_malloc(m_Tlsf, 40);
    void* b = tlsf_malloc(m_Tlsf, 200);
    void* c = tlsf_malloc(m_Tlsf, 64);
    void* guard = tlsf_malloc(m_Tlsf, 24); // keeps c from merging with the rest of the pool
    // 40 + 200 + 64 = 304 bytes, all multiples of 8, so nothing is added by rounding.
    const size_t sizes = tlsf_block_size(a) + tlsf_block_size(b) + tlsf_block_size(c);

    // The order matters: a and c are freed while b still separates them, so neither can merge.
    // Freeing b then has to join in both directions at once.
    tlsf_free(m_Tlsf, a);
    tlsf_free(m_Tlsf, c);
    tlsf_free(m_Tlsf, b);

    std::vector<WalkedBlock> blocks = Walk(m_Tlsf);
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].ptr, a);
    EXPECT_FALSE(blocks[0].used);
    // The headers of b and c become usable space: 304 + 2 * 8 = 320.
    EXPECT_EQ(blocks[0].size, sizes + 16);
    EXPECT_EQ(blocks[1].ptr, guard);
    EXPECT_TRUE(blocks[1].used);
    EXPECT_EQ(tlsf_check_heap(m_Tlsf), 0);

    // Everything freed: one free block again.
    tlsf_free(m_Tlsf, guard);
    EXPECT_EQ(Walk(m_Tlsf).size(), 1u);
}

TEST_F(TlsfHeap, MemalignLeavesNoGapTooSmallForAFreeBlock)
{
    Create(256 * 1024);
    for (size_t align : { 16, 32, 64, 128, 4096 })
    {
        // Requests of 8 and 24 both take 24 bytes and so move the next block by 32, header
        // included. 40 moves it by 48, and 0 allocates nothing.
        for (size_t shift : { 0, 8, 24, 40 })
        {
            // A small block first moves the free block's start around.
            void* first = shift ? tlsf_malloc(m_Tlsf, shift) : nullptr;
            void* p = tlsf_memalign(m_Tlsf, align, 100);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ((uintptr_t)p % align, 0u) << "align " << align;
            EXPECT_GE(tlsf_block_size(p), 100u);

            std::vector<WalkedBlock> blocks = Walk(m_Tlsf);
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                // Every block is at least the smallest size: a gap in front of an aligned
                // block was either 0 or large enough to become a free block.
                EXPECT_GE(blocks[i].size, 24u);
                if (blocks[i].ptr == p && i > 0 && !blocks[i - 1].used)
                {
                    // From one user pointer to the next it is the size of the first block plus one
                    // header, so a free block in front needs at least 24 + 8 = 32 bytes.
                    EXPECT_GE((char*)p - (char*)blocks[i - 1].ptr, 32);
                }
            }
            EXPECT_EQ(tlsf_check_heap(m_Tlsf), 0);
            tlsf_free(m_Tlsf, p);
            // When shift is 0 this frees a null pointer, which the heap ignores. After both frees
            // the heap is one block again for the next round.
            tlsf_free(m_Tlsf, first);
        }
    }
    EXPECT_EQ(Walk(m_Tlsf).size(), 1u);
    EXPECT_EQ(tlsf_memalign(m_Tlsf, 64, 0), nullptr);
    // An alignment of 8 is what blocks have anyway, so this behaves like tlsf_malloc and gives the
    // smallest block.
    void* small = tlsf_memalign(m_Tlsf, 8, 1);
    EXPECT_EQ(tlsf_block_size(small), 24u);
    tlsf_free(m_Tlsf, small);
}

// The sizes of a game object's parts, asked for one after another as a copy of an
// object is made, with the alignments the engine asks for.
TEST_F(TlsfHeap, RunsOfAlignedRequestsStayAlignedAndTheirHolesAreReused)
{
    struct Case
    {
        size_t align;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        { 16, { 232, 368, 128, 120, 56, 64, 24, 240, 1000 } },
        { 16, { 16, 17, 40, 48, 72, 80, 136, 520, 2056 } },
        { 32, { 232, 368, 128, 120, 56, 64, 24, 8, 600 } },
        { 64, { 232, 368, 128, 120, 56, 64 } },
    };
    Create(256 * 1024);
    for (const Case& c : cases)
    {
        std::vector<void*> blocks;
        for (int round = 0; round < 8; ++round)
        {
            for (size_t size : c.sizes)
            {
                void* p = tlsf_memalign(m_Tlsf, c.align, size);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ((uintptr_t)p % c.align, 0u) << "align " << c.align << " size " << size;
                // The block holds the request and never more than the bytes that
                // alignment could not use anyway.
                EXPECT_GE(tlsf_block_size(p), size);
                // A block may keep a tail that cannot serve the next aligned block. With alignment
                // 16, a request of 128 gets 136 bytes: 136 plus the 8-byte header is 144, a
                // multiple of 16, so the next block follows without a gap. The limit here is 128 +
                // 16 = 144, exclusive.
                EXPECT_LT(tlsf_block_size(p), ((size + 7) & ~(size_t)7) + c.align) << "size " << size;
                EXPECT_EQ(tlsf_block_size(p) % 8, 0u);
                blocks.push_back(p);
            }
        }
        ASSERT_EQ(tlsf_check_heap(m_Tlsf), 0);
        // Unused tails are multiples of 8 below the alignment. For 32 that is at most 24 bytes,
        // too little for a free block, which needs 32 with its header. For 64 it can be 56, so
        // free gaps may remain there and are not checked.
        if (c.align <= 32)
        {
            // Back to back: past a possible gap in front of the first block, the only
            // free block is the rest of the pool.
            const std::vector<WalkedBlock> walked = Walk(m_Tlsf);
            // Writing i + 1 < size() instead of i < size() - 1 avoids an unsigned wrap if the list
            // is empty.
            for (size_t i = 1; i + 1 < walked.size(); ++i)
                EXPECT_TRUE(walked[i].used) << "free gap of " << walked[i].size << " bytes, align " << c.align;
        }

        // Every other block freed, then the same requests again: they are served
        // aligned, the heap stays whole and everything freed leaves one block.
        for (size_t i = 0; i < blocks.size(); i += 2)
            tlsf_free(m_Tlsf, blocks[i]);
        for (size_t i = 0; i < blocks.size(); i += 2)
        {
            // Blocks were stored in request order, round after round, so the index modulo the
            // number of sizes finds the original request. In the first case index 20 gives 20 % 9
            // = 2, the size 128.
            const size_t size = c.sizes[i % c.sizes.size()];
            blocks[i] = tlsf_memalign(m_Tlsf, c.align, size);
            ASSERT_NE(blocks[i], nullptr);
            EXPECT_EQ((uintptr_t)blocks[i] % c.align, 0u);
            EXPECT_GE(tlsf_block_size(blocks[i]), size);
        }
        ASSERT_EQ(tlsf_check_heap(m_Tlsf), 0);
        for (void* p : blocks)
            tlsf_free(m_Tlsf, p);
        EXPECT_EQ(Walk(m_Tlsf).size(), 1u);
    }
}

TEST_F(TlsfHeap, AlignmentsThatAreNotPowersOfTwoAreRaisedToTheNextOne)
{
    Create(64 * 1024);
    std::vector<void*> blocks;
    for (size_t align : { 48, 80, 100 })
    {
        for (int i = 0; i < 20; ++i)
        {
            void* p = tlsf_memalign(m_Tlsf, align, 40 + i);
            ASSERT_NE(p, nullptr);
            // 48 is raised to 64, while 80 and 100 are both raised to 128.
            EXPECT_EQ((uintptr_t)p % (align == 48 ? 64 : 128), 0u);
            // Growing by 20 bytes may move the block, so the returned pointer is kept and p is not
            // used again.
            blocks.push_back(tlsf_realloc_align(m_Tlsf, p, align, 60 + i));
        }
    }
    EXPECT_EQ(tlsf_check_heap(m_Tlsf), 0);
    for (void* p : blocks)
        tlsf_free(m_Tlsf, p);
    EXPECT_EQ(Walk(m_Tlsf).size(), 1u);
}

TEST_F(TlsfHeap, ReallocGrowsAndShrinksInPlaceAndMovesWhenBlocked)
{
    Create(64 * 1024);
    char* p = (char*)tlsf_malloc(m_Tlsf, 100);
    memset(p, 0x5A, 100);

    // The next block is free: grow in place.
    char* grown = (char*)tlsf_realloc(m_Tlsf, p, 1000);
    EXPECT_EQ(grown, p);
    EXPECT_GE(tlsf_block_size(grown), 1000u);
    EXPECT_EQ(grown[99], 0x5A);

    // Shrink in place.
    char* shrunk = (char*)tlsf_realloc(m_Tlsf, grown, 50);
    EXPECT_EQ(shrunk, p);
    // 50 rounds up to 56. The bytes cut off join the free space behind, so the heap again has one
    // free block.
    EXPECT_EQ(tlsf_block_size(shrunk), 56u);

    // A used neighbour forces a move; the content comes along.
    void* neighbour = tlsf_malloc(m_Tlsf, 24);
    char* moved = (char*)tlsf_realloc(m_Tlsf, shrunk, 2000);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, p);
    // Only 50 bytes are compared, because the shrink to 50 gave up the rest.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(moved[i], 0x5A);

    // Too large: null, and the block stays as it was.
    EXPECT_EQ(tlsf_realloc(m_Tlsf, moved, (size_t)1 << 32), nullptr);
    EXPECT_EQ(tlsf_realloc(m_Tlsf, moved, 1 << 20), nullptr);
    EXPECT_GE(tlsf_block_size(moved), 2000u);
    EXPECT_EQ(moved[0], 0x5A);
    EXPECT_EQ(tlsf_check_heap(m_Tlsf), 0);

    // Size 0 frees; a null pointer allocates.
    EXPECT_EQ(tlsf_realloc(m_Tlsf, moved, 0), nullptr);
    void* fresh = tlsf_realloc(m_Tlsf, nullptr, 10);
    EXPECT_EQ(tlsf_block_size(fresh), 24u);
    tlsf_free(m_Tlsf, fresh);
    tlsf_free(m_Tlsf, neighbour);
    EXPECT_EQ(Walk(m_Tlsf).size(), 1u);
    EXPECT_EQ(tlsf_check_heap(m_Tlsf), 0);
}

TEST_F(TlsfHeap, ReallocAlignKeepsAlignedBlocksAndMovesMisalignedOnes)
{
    Create(64 * 1024);
    char* aligned = (char*)tlsf_memalign(m_Tlsf, 64, 500);
    ASSERT_EQ((uintptr_t)aligned % 64, 0u);
    // Shrinking an aligned block needs no move, so the same address has to come back.
    EXPECT_EQ(tlsf_realloc_align(m_Tlsf, aligned, 64, 200), aligned);

    // Find a block that is not 64-aligned.
    std::vector<void*> blocks;
    char* misaligned = nullptr;
    // Blocks of 40 bytes cut one after another start 48 bytes apart, so two neighbours cannot both
    // be multiples of 64. Aligned ones are held until the end; freed at once, the same place could
    // be handed out again.
    while (!misaligned)
    {
        char* p = (char*)tlsf_malloc(m_Tlsf, 40);
        if ((uintptr_t)p % 64 != 0)
            misaligned = p;
        else
            blocks.push_back(p);
    }
    memcpy(misaligned, "0123456789", 10);
    // 30 bytes would fit where the block is; the alignment alone forces the move.
    char* moved = (char*)tlsf_realloc_align(m_Tlsf, misaligned, 64, 30);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, misaligned);
    EXPECT_EQ((uintptr_t)moved % 64, 0u);
    EXPECT_EQ(memcmp(moved, "0123456789", 10), 0);
    EXPECT_EQ(tlsf_check_heap(m_Tlsf), 0);

    tlsf_free(m_Tlsf, moved);
    tlsf_free(m_Tlsf, aligned);
    for (void* p : blocks)
        tlsf_free(m_Tlsf, p);
    EXPECT_EQ(Walk(m_Tlsf).size(), 1u);
}

TEST_F(TlsfHeap, CheckHeapCountsInconsistencies)
{
    Create(64 * 1024);
    void* a = tlsf_malloc(m_Tlsf, 64);
    void* b = tlsf_malloc(m_Tlsf, 64);
    tlsf_free(m_Tlsf, a);
    EXPECT_EQ(tlsf_check_heap(m_Tlsf), 0);

    // Mark the free block as used behind the heap's back.
    size_t* sizeWord = (size_t*)((char*)a - 8);
    // The word in front of the user pointer holds the block size. Sizes are multiples of 8, which
    // leaves the low bits free for flags, and bit 0 set means the block is free. The original
    // value is saved because the heap must be whole again before it is used.
    const size_t saved = *sizeWord;
    *sizeWord &= ~(size_t)1;
    EXPECT_LT(tlsf_check_heap(m_Tlsf), 0);
    *sizeWord = saved;
    EXPECT_EQ(tlsf_check_heap(m_Tlsf), 0);
    // b is the neighbour of the altered block, and freeing it merges the two, so this may happen
    // only after the size word is restored.
    tlsf_free(m_Tlsf, b);
}

TEST_F(TlsfHeap, DefaultWalkerPrintsEachBlock)
{
    Create(16 * 1024);
    void* p = tlsf_malloc(m_Tlsf, 32);
    ::testing::internal::CaptureStdout();
    // A null callback selects the built-in printer.
    tlsf_walk_heap(m_Tlsf, nullptr, nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();

    char expected[128];
    // The size is printed in hexadecimal, so 32 appears as 20. The address in parentheses is the
    // start of the block record, 16 bytes below the user pointer.
    snprintf(expected, sizeof(expected), "\t%p used size: %x (%p)\n", p, 32u, (void*)((char*)p - 16));
    EXPECT_EQ(out.find(expected), 0u) << out;
    EXPECT_NE(out.find(" free size: "), std::string::npos);
    tlsf_free(m_Tlsf, p);
}

TEST_F(TlsfHeap, RandomOperationsKeepTheHeapConsistentAndBlocksApart)
{
    Create(512 * 1024);
    // A fixed seed repeats the same sequence of operations on each run, so a failure can be
    // reproduced.
    std::mt19937 random(1234);
    // The map is sorted by address, which lets verify compare each block only with the one before
    // it. The size is the requested one, not the rounded block size.
    std::map<char*, std::pair<size_t, unsigned char>> live; // block -> (size, fill byte)

    auto verify = [&]() {
        ASSERT_EQ(tlsf_check_heap(m_Tlsf), 0);
        char* previousEnd = nullptr;
        for (auto& entry : live)
        {
            ASSERT_GE(entry.first, previousEnd) << "blocks overlap";
            previousEnd = entry.first + entry.second.first;
            // Looking at each seventh byte keeps the check quick while still sampling the whole
            // block.
            for (size_t i = 0; i < entry.second.first; i += 7)
                ASSERT_EQ((unsigned char)entry.first[i], entry.second.second);
        }
    };

    for (int step = 0; step < 4000; ++step)
    {
        // 0 and 1 allocate, 2 frees and 3 reallocates, so about half the steps add a block. With
        // nothing live, a step has to allocate.
        const int op = (int)(random() % 4);
        if (op < 2 || live.empty())
        {
            const size_t size = 1 + random() % 3000;
            // 8 shifted by 0 to 4 gives alignments from 8 to 128.
            const size_t align = (size_t)8 << (random() % 5);
            char* p = (char*)tlsf_memalign(m_Tlsf, align, size);
            // Null means that no free block was large enough, which is a valid outcome here.
            if (p)
            {
                ASSERT_EQ((uintptr_t)p % align, 0u);
                const unsigned char fill = (unsigned char)random();
                memset(p, fill, size);
                live[p] = { size, fill };
            }
        }
        else
        {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            if (op == 2)
            {
                tlsf_free(m_Tlsf, it->first);
                live.erase(it);
            }
            else
            {
                const size_t size = 1 + random() % 5000;
                // A copy, not a reference: the entry is erased before its size and fill byte are
                // used for the last time.
                const auto old = it->second;
                char* p = (char*)tlsf_realloc(m_Tlsf, it->first, size);
                // On failure the old block stays valid, and so does its entry in the map.
                if (p)
                {
                    // The erase has to come before the insert. If the block grew in place, p
                    // equals the old key, and erasing later would remove the new entry.
                    live.erase(it);
                    // Content is kept only up to the smaller of the two sizes. The whole new size
                    // is then filled again, so verify can expect one byte value throughout.
                    const size_t kept = old.first < size ? old.first : size;
                    for (size_t i = 0; i < kept; i += 7)
                        ASSERT_EQ((unsigned char)p[i], old.second);
                    memset(p, old.second, size);
                    live[p] = { size, old.second };
                }
            }
        }
        if (step % 100 == 0)
            verify();
    }
    verify();
    for (auto& entry : live)
        tlsf_free(m_Tlsf, entry.first);
    EXPECT_EQ(Walk(m_Tlsf).size(), 1u);
}
