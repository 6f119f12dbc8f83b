/*
 * Checks a 40-bit set through setting, flipping, shrinking and regrowing, then that a copy of a
 * labelled set changes independently of it.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Containers/dynamic_bitset.h"

TEST(DynamicBitset, WordsLabelAndClearTail)
{
    dynamic_bitset bits(40);
    EXPECT_EQ(40u, bits.size());
    EXPECT_EQ(2u, bits.num_blocks());
    EXPECT_EQ(kMemDefault, bits.get_memory_label());
    EXPECT_FALSE(bits.any());
    EXPECT_EQ(40u, bits.find_first());

    bits.set(3);
    bits.set(39);
    bits.set(40); // past the end: ignored
    EXPECT_TRUE(bits.test(39));
    EXPECT_FALSE(bits.test(40));
    EXPECT_EQ(2u, bits.count());
    EXPECT_EQ(3u, bits.find_first());
    bits.flip(3);
    EXPECT_EQ(39u, bits.find_first());

    // Shrinking clears the bits past the new size, so growing again finds them clear.
    bits.resize(35);
    // At size 35 the second word keeps bits 32 to 34, so shifting by 3 drops those and leaves only
    // cleared tail bits; bit 39 was at position 7.
    EXPECT_EQ(0u, bits.blocks()[1] >> 3);
    bits.resize(40);
    EXPECT_FALSE(bits.test(39));
    EXPECT_EQ(0u, bits.count());

    dynamic_bitset labelled(8, kMemPhysics);
    EXPECT_EQ(kMemPhysics, labelled.get_memory_label());
    dynamic_bitset copy = labelled;
    copy.set(1);
    EXPECT_NE(copy, labelled);
    labelled.set(1);
    EXPECT_EQ(copy, labelled);
}
