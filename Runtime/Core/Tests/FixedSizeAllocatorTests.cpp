/*
 * Checks a pool of 16-byte records that grows in blocks of 255. The tests fill blocks, release
 * chosen records, and use the returned addresses and the block count to see where the next record
 * comes from. The block of the last release is tried first, then the chain from the oldest block,
 * and a new block is added only when no free record is left.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Core/Allocator/FixedSizeAllocator.h"

TEST(FixedSizeAllocator, BlocksOf255RecordsAndTheLastReleaseIsHandedOutNext)
{
    FixedSizeAllocator<16u> pool(kMemGfxDevice);
    EXPECT_EQ(pool.BlockCount(), 0u);
    std::vector<void*> records;
    for (int i = 0; i < 255; ++i)
        records.push_back(pool.alloc());
    EXPECT_EQ(pool.BlockCount(), 1u);
    std::set<uintptr_t> distinct;
    for (void* record : records)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 16u, 0u);
        distinct.insert(reinterpret_cast<uintptr_t>(record));
    }
    EXPECT_EQ(distinct.size(), 255u);
    for (size_t i = 1; i < records.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t*>(records[i]) - static_cast<uint8_t*>(records[i - 1]), 16) << "records are packed";

    void* second = pool.alloc();
    EXPECT_EQ(pool.BlockCount(), 2u) << "the 256th record starts a second block";
    EXPECT_EQ(distinct.count(reinterpret_cast<uintptr_t>(second)), 0u);

    // A release, in either block, makes that record the next one handed out.
    for (void* released : {records[17], second, records[254]})
    {
        // The second block still has 254 unused records, yet the released record is the one that
        // comes back.
        pool.free(released);
        EXPECT_EQ(pool.alloc(), released);
    }
    EXPECT_EQ(pool.BlockCount(), 2u);

    // Released records chain through their first byte: last in, first out.
    pool.free(records[3]);
    pool.free(records[9]);
    EXPECT_EQ(pool.alloc(), records[9]);
    EXPECT_EQ(pool.alloc(), records[3]);
    pool.free(nullptr);
    // This drops whole blocks even though records are still handed out, so the pointers kept above
    // are dead afterwards.
    pool.FreeAllBlocks();
    EXPECT_EQ(pool.BlockCount(), 0u);
}

TEST(FixedSizeAllocator, ReleasedBlocksAreReusedBeforeANewOne)
{
    FixedSizeAllocator<16u> pool(kMemGfxDevice);
    std::vector<void*> records;
    // 3 * 255 = 765 records fill three blocks exactly; one more would need a fourth.
    for (int i = 0; i < 3 * 255; ++i)
        records.push_back(pool.alloc());
    EXPECT_EQ(pool.BlockCount(), 3u);
    for (void* record : records)
        pool.free(record);
    for (int i = 0; i < 3 * 255; ++i)
        pool.alloc();
    EXPECT_EQ(pool.BlockCount(), 3u) << "every freed record served again";
}

TEST(FixedSizeAllocator, TheChainIsSearchedFromTheOldestBlock)
{
    FixedSizeAllocator<16u> pool(kMemGfxDevice);
    std::vector<void*> records;
    for (int i = 0; i < 3 * 255; ++i)
        records.push_back(pool.alloc());
    // A hole in the first, the second and the third block; the third served the last release.
    pool.free(records[10]);
    // The first block took indexes 0 to 254, so index 265 is the eleventh record of the second
    // block.
    pool.free(records[255 + 10]);
    pool.free(records[2 * 255 + 10]);
    EXPECT_EQ(pool.alloc(), records[2 * 255 + 10]) << "the block of the last release serves first";
    EXPECT_EQ(pool.alloc(), records[10]) << "then the chain from its first block";
    EXPECT_EQ(pool.alloc(), records[255 + 10]);
    EXPECT_EQ(pool.BlockCount(), 3u);
}
