/*
 * Tests a stream buffer that carries values and blocks from a writer to a reader in three modes: a
 * fixed ring shared by two threads, a growing buffer, and a read-only view of the caller's memory.
 * Written data becomes readable after WriteSubmitData, or when a writer publishes it before
 * waiting, and ReadReleaseData gives the space back. Both sides must ask for the same sizes,
 * alignments and chunk sizes in the same order, since each works out its own position. Wait hooks
 * tell the tests when a side has blocked.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
typedef ThreadedStreamBuffer::size_type size_type;

struct Block16
{
    uint32_t words[4];
};

Block16 MakeBlock(uint32_t seed)
{
    Block16 block = { { seed, seed + 1, seed + 2, seed + 3 } };
    return block;
}

// Waits (bounded) until flag is set; the hooks below set these from the waiting side.
bool WaitFor(const std::atomic<bool>& flag)
{
    // Up to 5000 rounds of 1 ms, so a side that does not block fails the test after some five
    // seconds instead of hanging it.
    for (int i = 0; i < 5000 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}

// Globals, because the hooks are plain functions that receive just a bool. A test clears its flag
// before installing the hook.
std::atomic<bool> gWriterBlocked(false);
std::atomic<bool> gReaderBlocked(false);

// Ignores the end of a wait, so the flag stays set and a polling thread cannot miss a short one.
void WriterWaitHook(bool waiting)
{
    if (waiting)
        gWriterBlocked = true;
}

void ReaderWaitHook(bool waiting)
{
    if (waiting)
        gReaderBlocked = true;
}

// i * 31 alone would repeat every 256 bytes. Adding i >> 8 shifts each further run of 256, so data
// displaced by 256 bytes shows up.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 31 + (i >> 8));
    return bytes;
}
}

TEST(ThreadedStreamBuffer, AValuePastTheEndMovesToOffsetZeroOnBothSides)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64);
    // Three blocks of 16 bytes take 48 of the 64.
    for (uint32_t i = 0; i < 3; ++i)
        stream.WriteValueType(MakeBlock(i * 10));
    stream.WriteSubmitData();
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(i * 10 + 3, stream.ReadValueType<Block16>().words[3]);
    // Frees the start of the ring, where the next value will go. Without it the writer would wait
    // for space that this same thread has to release.
    stream.ReadReleaseData();

    // 48 + 24 passes the end of the 64-byte ring: the rest of the lap is skipped.
    uint32_t big[6] = { 1, 2, 3, 4, 5, 6 };
    void* written = stream.GetWriteDataPointer(sizeof(big));
    EXPECT_EQ(stream.GetBuffer(), written);
    memcpy(written, big, sizeof(big));
    stream.WriteSubmitData();
    EXPECT_TRUE(stream.HasDataToRead());

    // Asking for the same 24 bytes makes the reader skip the same 16 at the end of the ring and
    // arrive at offset zero too.
    const void* read = stream.GetReadDataPointer(sizeof(big));
    EXPECT_EQ(stream.GetBuffer(), read);
    EXPECT_EQ(0, memcmp(big, read, sizeof(big)));
    stream.ReadReleaseData();
    EXPECT_FALSE(stream.HasDataToRead());
}

TEST(ThreadedStreamBuffer, AWriterThatFillsTheRingWaitsForReadReleaseDataAndContinues)
{
    const uint32_t kValues = 4096; // 16 KiB through an 8 KiB ring
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 8192);
    gWriterBlocked = false;
    stream.SetWriterWaitHook(WriterWaitHook);
    std::atomic<uint32_t> written(0);

    std::thread writer([&] {
        for (uint32_t i = 0; i < kValues; ++i)
        {
            stream.WriteValueType(i);
            // Stored after the write returns, so a write that is still blocked is not counted.
            written = i + 1;
            if ((i + 1) % 256 == 0)
                stream.WriteSubmitData();
        }
        stream.WriteSubmitData();
    });

    ASSERT_TRUE(WaitFor(gWriterBlocked));
    // 2048 values of 4 bytes fill the 8192-byte ring. The lower bound of 1792 is one batch of 256
    // less.
    EXPECT_LE(written.load(), 2048u) << "the writer cannot pass unreleased data";
    EXPECT_GE(written.load(), 1792u);

    bool inOrder = true;
    for (uint32_t i = 0; i < kValues; ++i)
    {
        inOrder = inOrder && stream.ReadValueType<uint32_t>() == i;
        if ((i + 1) % 256 == 0)
            stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(kValues, written.load());
    EXPECT_GT(stream.GetWriterBlockedTime(), 0.0);
}

TEST(ThreadedStreamBuffer, AReaderOfAnEmptyRingWaitsForWriteSubmitData)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 8192);
    gReaderBlocked = false;
    stream.SetReaderWaitHook(ReaderWaitHook);
    std::atomic<uint32_t> received(0);

    std::thread reader([&] {
        received = stream.ReadValueType<uint32_t>();
        stream.ReadReleaseData();
    });

    // The value is written once the reader is known to wait, so the submit has to wake it.
    ASSERT_TRUE(WaitFor(gReaderBlocked));
    stream.WriteValueType<uint32_t>(77);
    EXPECT_EQ(0u, received.load()) << "nothing is visible before the submit";
    stream.WriteSubmitData();
    reader.join();
    EXPECT_EQ(77u, received.load());
    EXPECT_GT(stream.GetReaderBlockedTime(), 0.0);
}

TEST(ThreadedStreamBuffer, AStreamedBlockLargerThanTheRingPassesThroughInChunks)
{
    struct Case
    {
        size_type size, alignment, chunk;
    };
    // Three sizes exceed the 8192-byte ring, with 100001 not a multiple of its alignment; the last
    // block, 3 bytes, is smaller than one chunk.
    const Case cases[] = { { 100000, 4, 1024 }, { 100001, 16, 1000 }, { 30000, 64, 4096 }, { 3, 4, 1024 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 8192);
        std::vector<uint8_t> source = Pattern(c.size);
        std::vector<uint8_t> destination(c.size, 0);

        // The writer needs its own thread: the large blocks do not fit in the ring, so it must
        // wait for the reader to release chunks.
        std::thread writer([&] {
            stream.WriteStreamingData(source.data(), c.size, c.alignment, c.chunk);
            // A marker after the block: if the two sides had advanced by different amounts, the
            // reader would not find it.
            stream.WriteValueType<uint32_t>(0xE0Fu);
            stream.WriteSubmitData();
        });
        stream.ReadStreamingData(destination.data(), c.size, c.alignment, c.chunk);
        EXPECT_EQ(0xE0Fu, stream.ReadValueType<uint32_t>()) << "the stream stays in step after the block";
        stream.ReadReleaseData();
        writer.join();
        EXPECT_EQ(source, destination);
    }
}

TEST(ThreadedStreamBuffer, AZeroLengthBlockIsOneLengthWord)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    stream.WriteStreamingData((const void*)nullptr, 0, 16, 1024);
    // Just the 4-byte length is stored, and the alignment of 16 adds no padding when no data
    // follows.
    EXPECT_EQ(4u, stream.GetCurrentSize());
    stream.WriteValueType<uint32_t>(5);
    stream.WriteSubmitData();

    stream.ReadStreamingData((void*)nullptr, 0, 16, 1024);
    EXPECT_EQ(5u, stream.ReadValueType<uint32_t>());
}

TEST(ThreadedStreamBuffer, ABlockReadIntoNullIsSkipped)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    std::vector<uint8_t> source = Pattern(5000);
    stream.WriteStreamingData(source.data(), 5000, 8, 512);
    stream.WriteValueType<uint32_t>(9);
    stream.WriteSubmitData();
    // With no destination the reader still steps over the chunks, so the next value read is the 9.
    stream.ReadStreamingData((void*)nullptr, 5000, 8, 512);
    EXPECT_EQ(9u, stream.ReadValueType<uint32_t>());
}

namespace
{
// The bytes to send and how many have been handed out; offset does not pass the size of bytes.
struct CallbackSource
{
    std::vector<uint8_t> bytes;
    size_t offset;
};

// Copies the next chunk and returns whether more follows. With 50000 bytes in chunks of 3000,
// sixteen calls fill the chunk, and the seventeenth supplies 2000 and returns false, which ends
// the block.
bool FillChunk(void* destination, size_type chunkSize, size_type& used, void* userData)
{
    CallbackSource* source = (CallbackSource*)userData;
    size_t left = source->bytes.size() - source->offset;
    used = (size_type)(left < chunkSize ? left : chunkSize);
    memcpy(destination, source->bytes.data() + source->offset, used);
    source->offset += used;
    return source->offset < source->bytes.size();
}

// Appends the used bytes, not the whole chunk, because the last chunk may be partly filled.
void TakeChunk(const void* data, size_type used, void* userData)
{
    std::vector<uint8_t>* out = (std::vector<uint8_t>*)userData;
    out->insert(out->end(), (const uint8_t*)data, (const uint8_t*)data + used);
}
}

TEST(ThreadedStreamBuffer, CallbackBlocksArriveChunkByChunkUntilTheFlagIsClear)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 8192);
    CallbackSource source = { Pattern(50000), 0 };
    std::vector<uint8_t> received;

    std::thread writer([&] { stream.WriteStreamingData(FillChunk, &source, 32, 3000); });
    size_type total = stream.ReadStreamingData(TakeChunk, &received, 32, 3000);
    writer.join();
    EXPECT_EQ(50000u, total);
    EXPECT_EQ(source.bytes, received);
}

TEST(ThreadedStreamBuffer, AGrowableBufferGrowsByAtLeastTheStepAndKeepsItsData)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    // A growable buffer created with size 0 has no memory until the first write.
    EXPECT_EQ(nullptr, stream.GetBuffer());
    stream.WriteValueType<uint32_t>(0);
    EXPECT_EQ(4u, stream.GetCurrentSize());

    // 3000 values take 12000 bytes, more than one step of 8192, so the buffer grows while it holds
    // data that must survive.
    for (uint32_t i = 1; i < 3000; ++i)
        stream.WriteValueType(i);
    EXPECT_EQ(12000u, stream.GetCurrentSize());

    // A value larger than the step grows the buffer by its own size.
    std::vector<uint8_t> big = Pattern(20000);
    memcpy(stream.GetWriteDataPointer(20000), big.data(), big.size());
    stream.WriteSubmitData();

    bool intact = true;
    for (uint32_t i = 0; i < 3000; ++i)
        intact = intact && stream.ReadValueType<uint32_t>() == i;
    EXPECT_TRUE(intact);
    EXPECT_EQ(0, memcmp(big.data(), stream.GetReadDataPointer(20000), big.size()));

    // Empties the buffer so that writing and reading begin again together: the next value read is
    // the 42, not old data.
    stream.ResetGrowable();
    EXPECT_EQ(0u, stream.GetCurrentSize());
    stream.WriteValueType<uint32_t>(42);
    stream.WriteSubmitData();
    EXPECT_EQ(42u, stream.ReadValueType<uint32_t>());
}

TEST(ThreadedStreamBuffer, GrowthStepsAreTheStepOrTheValueSize)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    stream.GetWriteDataPointer(4);
    // The largest non-streamed size is half the buffer, so doubling it gives the buffer's size.
    EXPECT_EQ(8192u, stream.GetMaxNonStreamSize() * 2);
    stream.GetWriteDataPointer(8192); // 4 + 8192 passes 8192: one more step
    EXPECT_EQ(16384u, stream.GetMaxNonStreamSize() * 2);
    // 8196 bytes are in use, and 10000 more pass 16384. The value exceeds the step, so the buffer
    // grows by 10000 to 26384.
    stream.GetWriteDataPointer(10000);
    EXPECT_EQ(26384u, stream.GetMaxNonStreamSize() * 2);
}

TEST(ThreadedStreamBuffer, CreateReadOnlyReadsTheWholeBlockWithoutSignals)
{
    std::vector<uint32_t> memory = { 10, 20, 30, 40 };
    ThreadedStreamBuffer stream;
    // The size is in bytes, 16 here. The stream reads the vector's own memory, which must stay
    // alive and unmoved meanwhile.
    stream.CreateReadOnly(memory.data(), (size_type)(memory.size() * sizeof(uint32_t)));
    EXPECT_TRUE(stream.HasDataToRead());
    for (uint32_t expected : memory)
        EXPECT_EQ(expected, stream.ReadValueType<uint32_t>());
    EXPECT_FALSE(stream.HasDataToRead());
    // There is no writer to signal in this mode, and the call must simply return.
    stream.ReadReleaseData();

    // Reading on gives zeros (and an error) rather than waiting for a writer that does not exist.
    EXPECT_EQ(0u, stream.ReadValueType<uint32_t>());
    stream.Destroy();
    EXPECT_EQ(memory[0], 10u) << "the caller's memory is not the buffer's to free";
}

TEST(ThreadedStreamBuffer, DestroyWithoutMemoryDoesNothingAndDefaultsAreReadOnly)
{
    ThreadedStreamBuffer stream;
    EXPECT_EQ(ThreadedStreamBuffer::kModeReadOnly, stream.GetMode());
    EXPECT_EQ(nullptr, stream.GetBuffer());
    EXPECT_EQ(0u, stream.GetCurrentSize());
    stream.Destroy();
    stream.Destroy();
    // Without memory the size is zero, and a negative request is clamped to zero as well.
    EXPECT_EQ(0u, stream.ClampToBufferSize(-5));

    // An object can be created again after Destroy. The memory starts on a 64-byte boundary, and a
    // single value may take up half of the 256 bytes.
    stream.Create(ThreadedStreamBuffer::kModeThreaded, 256);
    EXPECT_EQ(0u, (uintptr_t)stream.GetBuffer() % 64);
    EXPECT_EQ(128u, stream.GetMaxNonStreamSize());
    EXPECT_EQ(256u, stream.ClampToBufferSize(1000));
    EXPECT_EQ(7u, stream.ClampToBufferSize(7));
}

TEST(ThreadedStreamBuffer, AValueLargerThanTheRingIsDroppedInsteadOfWaitingForever)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64);
    // 100 bytes cannot fit in a ring of 64, however much is released. The caller still gets memory
    // it can fill, but the value does not enter the stream, so the reader finds the 3 first.
    void* place = stream.GetWriteDataPointer(100);
    ASSERT_NE(nullptr, place);
    memset(place, 0xAB, 100); // must not touch the ring's neighbours
    stream.WriteValueType<uint32_t>(3);
    stream.WriteSubmitData();
    EXPECT_EQ(3u, stream.ReadValueType<uint32_t>());
}

TEST(ThreadedStreamBuffer, AWriterThatFillsTheRingWithoutSubmittingPublishesBeforeItWaits)
{
    // Three laps of the ring and no submission until the very end: the waiting
    // writer publishes what it wrote, so the reader can make room.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096);
    // 3072 values, or three laps of 1024 values each.
    const uint32_t kValues = 3 * 4096 / 4;
    std::thread reader([&] {
        for (uint32_t i = 0; i < kValues; ++i)
        {
            EXPECT_EQ(i, stream.ReadValueType<uint32_t>());
            // Released after each value, so a waiting writer soon finds room.
            stream.ReadReleaseData();
        }
    });
    for (uint32_t i = 0; i < kValues; ++i)
        stream.WriteValueType(i);
    // Publishes what was written since the writer last waited; without it the reader would wait
    // for the final values and the join would not return.
    stream.WriteSubmitData();
    reader.join();
    EXPECT_FALSE(stream.HasDataToRead());
}
