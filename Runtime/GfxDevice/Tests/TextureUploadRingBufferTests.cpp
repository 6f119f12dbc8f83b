/*
 * Walks a ring buffer's read and write positions through wrapping, refusal and release, and checks
 * how requested sizes become capacities. AcquireWritePtr hands out contiguous space or null, and
 * Release frees bytes in the order they were written, so every expected position follows from the
 * calls before it.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/AsyncUpload/TextureUploadRingBuffer.h"

TEST(TextureUploadRingBuffer, WrapsToTheStartWhenOnlyTheHeadHasRoom)
{
    TextureUploadRingBuffer ring(kMemGfxDevice, 16);
    ASSERT_EQ(16u, ring.GetCapacity());
    uint8_t* first = ring.AcquireWritePtr(12);
    ASSERT_EQ(ring.GetData(), first);
    ring.Release(12);
    EXPECT_EQ(12u, ring.GetReadPosition());

    uint8_t* second = ring.AcquireWritePtr(6); // 4 left at the tail: restart at 0
    EXPECT_EQ(ring.GetData(), second);
    EXPECT_EQ(12u, ring.GetWrapEnd());
    EXPECT_EQ(1u, ring.GetWrapCount());
    EXPECT_EQ(6u, ring.GetWritePosition());
    // Wrapped: the room is read - write - 1 = 5.
    EXPECT_EQ(nullptr, ring.AcquireWritePtr(6));
    // Moves the writer from 6 to 11, one short of the reader at 12, so that equal positions cannot
    // also mean a full ring.
    EXPECT_NE(nullptr, ring.AcquireWritePtr(5));
    // The reader stood at 12, the wrap end, so it restarts at 0 and the 6 bytes bring it to 6.
    ring.Release(6); // the reader passes the wrap end and follows to the start
    EXPECT_EQ(0u, ring.GetWrapCount());
    EXPECT_EQ(6u, ring.GetReadPosition());
    ring.Release(5);
    EXPECT_EQ(11u, ring.GetReadPosition());
    EXPECT_EQ(11u, ring.GetWritePosition());
    ring.Release(4); // never past the writer
    EXPECT_EQ(11u, ring.GetReadPosition());
}

TEST(TextureUploadRingBuffer, CapacitiesArePowersOfTwoUpTo2GiB)
{
    const struct
    {
        uint64_t request;
        uint32_t capacity;
    } cases[] = {
        { 0, 0 }, { 1, 1 }, { 16, 16 }, { 17, 32 }, { 5000000, 8388608 }, { 0x80000000ull, 0x80000000u },
        { 0x80000001ull, 0 }, { 0xFFFFFFFFFFull, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.capacity, TextureUploadRingBuffer::CapacityFor(c.request)) << c.request;
    TextureUploadRingBuffer none(kMemGfxDevice, 0x80000001ull);
    EXPECT_EQ(0u, none.GetCapacity());
    EXPECT_EQ(nullptr, none.AcquireWritePtr(4));
}

TEST(TextureUploadRingBuffer, AFullRingRefusesUntilReleased)
{
    TextureUploadRingBuffer ring(kMemGfxDevice, 64);
    ASSERT_NE(nullptr, ring.AcquireWritePtr(40));
    EXPECT_EQ(nullptr, ring.AcquireWritePtr(32)); // 24 at the tail, none at the head (read 0)
    ASSERT_NE(nullptr, ring.AcquireWritePtr(24));
    EXPECT_EQ(nullptr, ring.AcquireWritePtr(1));
    ring.Release(40);
    // With the reader at 40 the head has 40 - 0 - 1 = 39 bytes, enough for 32.
    uint8_t* wrapped = ring.AcquireWritePtr(32);
    EXPECT_EQ(ring.GetData(), wrapped);
    EXPECT_EQ(64u, ring.GetWrapEnd());
}
