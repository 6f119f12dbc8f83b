/*
 * Passes payloads through a small ring buffer and checks that they come back whole and in the
 * order of their reservations. Writing takes two steps: a reservation claims the space, and a
 * later call copies the data and makes it available to the reader. A payload is preceded by a
 * length word of 4 bytes, which the sizes in these tests count on. The tests use one thread, so
 * the fill level is known at each step.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/AtomicCircularBuffer.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
typedef MultiWriterSingleReaderAtomicCircularBuffer RingBuffer;

bool Write(RingBuffer& ring, const std::string& payload)
{
    // A null handle means there is no room, and nothing may be copied then.
    AtomicCircularBufferHandle handle = ring.ReserveSpaceForData((uint32_t)payload.size());
    if (handle == nullptr)
        return false;
    ring.CopyDataAndMakeAvailableForRead(handle, payload.data(), 0, (uint32_t)payload.size());
    return true;
}

std::string Read(RingBuffer& ring)
{
    uint32_t size = ring.GetNextPayloadSize();
    // Rounds the buffer up to whole 4-byte words, so 5 becomes 8 and 20 stays 20; the returned
    // string still takes only size bytes.
    std::vector<char> buffer((size + 3) & ~3u);
    if (!ring.ReadNextPayload(buffer.data(), size))
        return "<none>";
    return std::string(buffer.data(), size);
}
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, EmptyRingHasNothingToRead)
{
    RingBuffer ring(64);
    char destination[8];
    EXPECT_EQ(0u, ring.GetNextPayloadSize());
    EXPECT_FALSE(ring.ReadNextPayload(destination, 0));
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, RefusesAReservationRatherThanOverwriteUnreadData)
{
    RingBuffer ring(64);
    // Each 20-byte payload takes 24 bytes with its length word.
    EXPECT_TRUE(Write(ring, std::string(20, 'a')));
    // Two payloads now fill 48 of 64 bytes. Another 24 do not fit into the remaining 16, but 8
    // bytes with their length word take 12.
    EXPECT_TRUE(Write(ring, std::string(20, 'b')));
    EXPECT_FALSE(Write(ring, std::string(20, 'c'))) << "would reach the unread first payload";
    EXPECT_TRUE(Write(ring, std::string(8, 'c'))) << "a smaller one still fits before the read offset";

    EXPECT_EQ(std::string(20, 'a'), Read(ring));
    // Reading the first payload freed 24 bytes. The length word goes at 60, the last word of the
    // ring, and the 16 bytes continue from its start.
    EXPECT_TRUE(Write(ring, std::string(16, 'd'))) << "the released space is reused";
    EXPECT_EQ(std::string(20, 'b'), Read(ring));
    EXPECT_EQ(std::string(8, 'c'), Read(ring));
    EXPECT_EQ(std::string(16, 'd'), Read(ring));
    EXPECT_EQ(0u, ring.GetNextPayloadSize());
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, APayloadRunningPastTheEndIsReadBackWhole)
{
    RingBuffer ring(64);
    EXPECT_TRUE(Write(ring, std::string(36, 'x')));
    EXPECT_EQ(std::string(36, 'x'), Read(ring));

    // The next payload's length word sits at 40; its 24 bytes run from 44 to the
    // end (20) and on from the start of the ring (4).
    std::string wrapping = "0123456789abcdefghijKLMN";
    AtomicCircularBufferHandle handle = ring.ReserveSpaceForData((uint32_t)wrapping.size());
    ASSERT_NE(nullptr, handle);
    // Pieces may be copied separately, each with its offset in the payload; only the last call
    // publishes the whole.
    ring.CopyDataToBuffer(handle, wrapping.data(), 0, 10);
    ring.CopyDataToBuffer(handle, wrapping.data() + 10, 10, 10);
    // This part lies entirely past the end.
    ring.CopyDataAndMakeAvailableForRead(handle, wrapping.data() + 20, 20, 4);
    EXPECT_EQ(wrapping, Read(ring));
    EXPECT_TRUE(Write(ring, "next"));
    EXPECT_EQ("next", Read(ring));
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, ReservationsThatCannotFitReturnNull)
{
    RingBuffer ring(64);
    EXPECT_EQ(nullptr, ring.ReserveSpaceForData(64));
    EXPECT_EQ(nullptr, ring.ReserveSpaceForData(57)) << "with its length word it would fill the ring";
    // Adding 4 to this size would wrap to 3 in 32 bits, which must not pass for a small request.
    EXPECT_EQ(nullptr, ring.ReserveSpaceForData(0xFFFFFFFFu));
    // 56 and the length word make 60 bytes, which fit. The refused requests before it have taken
    // no space.
    EXPECT_NE(nullptr, ring.ReserveSpaceForData(56));
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, CopiesStayInsideTheReservedPayload)
{
    RingBuffer ring(64);
    AtomicCircularBufferHandle first = ring.ReserveSpaceForData(4);
    AtomicCircularBufferHandle second = ring.ReserveSpaceForData(4);
    ASSERT_NE(nullptr, second);
    // The second payload is filled first, yet the reads below follow the order of reservation.
    // Eight bytes at the first would run into the second one's length word.
    ring.CopyDataToBuffer(second, "BBBB", 0, 4);
    ring.CopyDataToBuffer(first, "AAAAAAAA", 0, 8); // too long: ignored
    ring.CopyDataAndMakeAvailableForRead(first, "AAAA", 0, 4);
    // Publishes what was copied earlier without adding any data.
    ring.CopyDataAndMakeAvailableForRead(second, nullptr, 0, 0);
    EXPECT_EQ("AAAA", Read(ring));
    EXPECT_EQ("BBBB", Read(ring));
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, SizesAreRaisedToAPowerOfTwo)
{
    RingBuffer ring(100);
    // 100 bytes and their length word need 104, which fit only because the ring was raised to 128.
    EXPECT_EQ(128u, ring.GetSize());
    EXPECT_TRUE(Write(ring, std::string(100, 'z')));
    EXPECT_EQ(std::string(100, 'z'), Read(ring));
}
