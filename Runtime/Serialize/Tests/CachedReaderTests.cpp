/*
 * Checks CachedReader, which reads a byte range of a block source through a window onto one locked
 * block, along with the memory sources it can read from. Small reads are served from the window;
 * others cross into further blocks, read whole blocks directly or fail a bounds check.
 * RecordingReader logs the locks and direct reads it receives, so the tests can verify the route a
 * read took as well as its bytes. The shortcuts for crossing blocks are run beside a second reader
 * that takes the plain route, and both must end in the same state. End comes last, since it
 * releases the block and makes the final range check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/CacheWrap/CacheReaderBase.h"
#include "Runtime/Serialize/CacheWrap/CachedReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/CacheWrap/ResourceImage.h"
#include "Runtime/Serialize/Tests/RecordingCacheReader.h"

namespace
{
// A failed stream bound and a failed readable-range bound log this same text, so the tests count
// its occurrences to learn how many bounds a step broke.
const char* const kCorruptedStreamLine =
    "The file 'TestStream' is corrupted! Remove it and launch orvel again!\n[Position out of bounds!]";

std::vector<uint8_t> ReadBytes(CachedReader& reader, size_t size)
{
    // The 0xEE fill makes untouched bytes visible, so zeros after a failed read must have been
    // written by the reader.
    std::vector<uint8_t> out(size, 0xEE);
    reader.Read(out.data(), size);
    return out;
}

TEST(CachedReader, SequentialReadsOfEverySizeMatchTheStream)
{
    // Piece sizes that land inside blocks, on their ends and across several of them.
    const size_t sizes[] = {1, 3, 8, 13, 16, 17, 40, 2, 5};
    for (size_t blockSize : {8u, 16u, 256u})
    {
        RecordingReader source(300, blockSize);
        CachedReader reader;
        reader.InitRead(source, 0, 300);
        size_t position = 0;
        for (size_t i = 0; position < 300; ++i)
        {
            // The last piece is cut to what remains. Two rounds of the nine sizes give 210 and six
            // more pieces reach 268, so the piece of 40 becomes 32.
            const size_t size = std::min(sizes[i % 9], 300 - position);
            EXPECT_EQ(source.Slice(position, size), ReadBytes(reader, size)) << "block " << blockSize << " at " << position;
            position += size;
            EXPECT_EQ(position, reader.GetPosition());
        }
        EXPECT_EQ(300u, reader.End());
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(0, source.lockCount);
    }
}

TEST(CachedReader, FirstWindowEndsAtTheReadableEnd)
{
    RecordingReader source(64, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 4, 6); // readable [4, 10), inside block 0
    // Block 0 runs to 16, but the window is clipped at 10. Without the clip, inline reads could
    // run on to 16 without meeting a check.
    EXPECT_EQ(6, reader.GetCacheEnd() - reader.GetCursor());

    EXPECT_EQ(source.Slice(4, 6), ReadBytes(reader, 6));
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(0, log.Count("Position out of bounds"));

    // One byte more takes the slow path and fails the readable-range check.
    uint8_t byte = 0xEE;
    reader.Read(&byte, 1);
    EXPECT_TRUE(reader.IsOutOfBounds());
    // A failed read overwrites its destination with zero, so callers never see stale bytes. Only
    // one line is logged, as position 11 passes the readable end at 10 but not the stream's end at
    // 64.
    EXPECT_EQ(0, byte);
    EXPECT_EQ(1, log.Count(kCorruptedStreamLine));
}

TEST(CachedReader, OutOfBoundsReportsOnceWithOneLinePerFailingCondition)
{
    RecordingReader source(20, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, 24); // readable range passes the stream's end
    reader.Skip(16);
    // Position 16 + 8 passes both the stream (20) and the readable range (24): two lines.
    std::vector<uint8_t> out = ReadBytes(reader, 9);
    // The result is zero throughout, even for positions 16 to 19, which the stream does hold: a
    // failing read delivers no partial data.
    EXPECT_EQ(std::vector<uint8_t>(9, 0), out);
    EXPECT_EQ(2, log.Count(kCorruptedStreamLine));
    EXPECT_TRUE(log.AllModesAre(1));

    // Never again for this reader; the cursor stays.
    EXPECT_EQ(std::vector<uint8_t>(8, 0), ReadBytes(reader, 8));
    EXPECT_EQ(16u, reader.GetPosition());
    reader.SetPosition(100);
    EXPECT_EQ(16u, reader.GetPosition());
    EXPECT_EQ(16u, reader.End());
    EXPECT_EQ(2, log.Count(kCorruptedStreamLine));
}

TEST(CachedReader, ReadingBeforeTheReadableStartIsOutOfBounds)
{
    RecordingReader source(64, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 20, 10);
    // Moving the cursor is enough to fail; no read is needed. Position 10 lies inside the stream
    // but before the readable start at 20, so one line is logged and the cursor stays where it
    // was.
    reader.SetPosition(10);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(20u, reader.GetPosition());
    EXPECT_EQ(1, log.Count(kCorruptedStreamLine));
}

TEST(CachedReader, UpdateReadCacheEndingOnTheWindowEndLocksTheNextBlock)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    reader.Skip(12);

    uint8_t piece[4];
    // The piece ends at 16, exactly on the window's end. UpdateReadCache then releases block 0 and
    // locks block 1 at once, whereas an inline read that ends there stays in block 0. The position
    // is 16 either way, so the active block can't be worked out from the position alone.
    reader.UpdateReadCache(piece, 4);
    EXPECT_EQ(source.Slice(12, 4), std::vector<uint8_t>(piece, piece + 4));
    EXPECT_EQ(1, reader.GetActiveBlock());
    EXPECT_EQ(reader.GetCacheStart(), reader.GetCursor());
    EXPECT_EQ(16u, reader.GetPosition());
    EXPECT_EQ(1, source.lockCount);
}

TEST(CachedReader, InlineReadThatFitsExactlyStaysInTheBlock)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    reader.Skip(12);

    uint32_t value = 0;
    // ReadValue only compares the value's size with what is left in the window. Four bytes fit
    // exactly, so the cursor rests on the window's end and the next block is locked only when
    // another read needs it.
    reader.ReadValue(value);
    EXPECT_EQ(0, reader.GetActiveBlock());
    EXPECT_EQ(reader.GetCacheEnd(), reader.GetCursor());
    EXPECT_EQ(16u, reader.GetPosition());

    // The next read crosses over from the position.
    EXPECT_EQ(source.Slice(16, 4), ReadBytes(reader, 4));
    EXPECT_EQ(1, reader.GetActiveBlock());
}

TEST(CachedReader, LargeReadFromABlockBoundaryIsOneDirectReadAndOneCachedPiece)
{
    const size_t blockSize = 16;
    RecordingReader source(10 * blockSize, blockSize);
    CachedReader reader;
    reader.InitRead(source, 0, 10 * blockSize);
    reader.Skip(blockSize);
    // Forgets the locks taken by InitRead and Skip, so the list below holds only those of the
    // large read.
    source.locks.clear();

    EXPECT_EQ(source.Slice(blockSize, 3 * blockSize + 10), ReadBytes(reader, 3 * blockSize + 10));
    ASSERT_EQ(1u, source.directReads.size());
    EXPECT_EQ(std::make_pair(blockSize, 3 * blockSize), source.directReads[0]);
    // Blocks 1 to 3 are copied by the direct read without being locked. Only block 4 is locked,
    // for the last 10 bytes, which leaves the position at 64 + 10 = 74.
    EXPECT_EQ(std::vector<size_t>{4}, source.locks);
    EXPECT_EQ(4 * blockSize + 10, reader.GetPosition());
}

TEST(CachedReader, LargeReadFromInsideABlockFillsUpToTheBoundaryFirst)
{
    RecordingReader source(160, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 160);
    reader.Skip(5);
    // The 60 bytes split into 11 from the window up to 16, 48 read directly from blocks 1 to 3,
    // and 1 from block 4. A direct read starts on a block boundary, so the 11 have to come first.
    EXPECT_EQ(source.Slice(5, 60), ReadBytes(reader, 60));
    ASSERT_EQ(1u, source.directReads.size());
    EXPECT_EQ(std::make_pair((size_t)16, (size_t)48), source.directReads[0]);
    EXPECT_EQ(65u, reader.GetPosition());
}

TEST(CachedReader, AlignMovesToTheNextMultipleOfFour)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    const struct
    {
        size_t from;
        size_t to;
    } cases[] = {{5, 8}, {8, 8}, {0, 0}, {15, 16}, {17, 20}};
    // One reader runs the cases in turn, so the position also moves backwards between them. A
    // position that is already a multiple of four stays put, and 15 is moved onto the end of its
    // block.
    for (const auto& c : cases)
    {
        reader.SetPosition(c.from);
        reader.Align4Read();
        EXPECT_EQ(c.to, reader.GetPosition()) << c.from;
    }
}

TEST(CachedReader, SkipAndSetPositionRelockBlocks)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    // 40 / 16 gives block 2. Moving back to 3 swaps that lock for one on block 0, and End releases
    // the last one, which leaves the active block at -1.
    reader.Skip(40);
    EXPECT_EQ(2, reader.GetActiveBlock());
    EXPECT_EQ(source.Slice(40, 2), ReadBytes(reader, 2));
    reader.SetPosition(3);
    EXPECT_EQ(0, reader.GetActiveBlock());
    EXPECT_EQ(source.Slice(3, 2), ReadBytes(reader, 2));
    EXPECT_EQ(5u, reader.End());
    EXPECT_EQ(-1, reader.GetActiveBlock());
    EXPECT_EQ(0, source.lockCount);
}

TEST(CachedReader, EndReportsAPositionPastTheReadableRange)
{
    RecordingReader source(64, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, 20);
    reader.Skip(14);
    uint32_t value;
    // The value covers 14 to 18. Block 1 is then open up to 32 although the readable range ends at
    // 20, so the next value, 18 to 22, fits the window and gets no check. Code that reads inline
    // must call End to learn of such an overrun.
    reader.ReadValue(value); // crosses into block 1, whose window is not clipped
    EXPECT_EQ(1, reader.GetActiveBlock());
    EXPECT_EQ(0, log.Count(kCorruptedStreamLine));
    // An inline read then runs past the range unchecked; End notices.
    reader.ReadValue(value);
    EXPECT_EQ(22u, reader.End());
    EXPECT_EQ(1, log.Count(kCorruptedStreamLine));
}

TEST(CachedReader, FitsInReadableRange)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 8, 20);
    EXPECT_TRUE(reader.FitsInReadableRange(20));
    EXPECT_FALSE(reader.FitsInReadableRange(21));
    // The largest size_t would wrap if it were added to the position: 8 plus that value is 7,
    // which looks as if it fits. The check must refuse it all the same.
    EXPECT_FALSE(reader.FitsInReadableRange((size_t)-1));
}

TEST(CachedReader, LockCacheBlockBoundedClipsTheWindow)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 40);
    reader.Skip(34);
    // The window covers the whole of block 2, from 32 to 48. LockCacheBlockBounded cuts it at the
    // readable end, 40, which leaves 8 bytes, and keeps the position at 35.
    EXPECT_EQ(source.Slice(34, 1), ReadBytes(reader, 1));
    EXPECT_EQ(16, reader.GetCacheEnd() - reader.GetCacheStart());
    reader.LockCacheBlockBounded();
    EXPECT_EQ(8, reader.GetCacheEnd() - reader.GetCacheStart());
    EXPECT_EQ(35u, reader.GetPosition());
}

// What a reader is left with after a step, for comparing two ways of reading.
struct ReaderState
{
    std::vector<uint8_t> bytes;
    size_t position;
    int block;
    bool outOfBounds;
    // The lock calls made so far, in order, while lockCount is the number of locks held now. Two
    // readers can hold the same block and still have reached it by different calls.
    std::vector<size_t> locks;
    int lockCount;
    bool operator==(const ReaderState& o) const
    {
        return bytes == o.bytes && position == o.position && block == o.block && outOfBounds == o.outOfBounds &&
               locks == o.locks && lockCount == o.lockCount;
    }
};

ReaderState StateOf(const CachedReader& reader, const RecordingReader& source, std::vector<uint8_t> bytes)
{
    return ReaderState{ std::move(bytes), reader.GetPosition(), reader.GetActiveBlock(), reader.IsOutOfBounds(),
                        source.locks, source.lockCount };
}

// A piece across a block's end reads as UpdateReadCache reads it, which is
// what reading it in pieces of one field gives: bytes, position, the block
// locked, the lock calls. Where it declines (the piece fits the window, starts
// at its end, is larger than a block, passes the readable range or the stream,
// the window is clipped or a bound failed before) nothing changes.
TEST(CachedReader, ReadAcrossBlockEndReadsAsUpdateReadCacheOrChangesNothing)
{
    // Both outcomes are counted because a reader that always declined would otherwise pass each
    // check below.
    int taken = 0, declined = 0;
    for (size_t blockSize : {8u, 16u, 64u})
    {
        // Reading starts at 2, so these ranges end at 102, 99 and 132. The last one passes the
        // stream's 120 bytes, which puts the stream's end in play as a bound of its own.
        for (size_t readable : {100u, 97u, 130u})
        {
            for (size_t start = 0; start < 40; ++start)
            {
                for (size_t size : {1u, 2u, 4u, 7u, 8u, 13u, 16u, 17u, 64u, 65u})
                {
                    for (bool failedBefore : {false, true})
                    {
                        LogCapture log;
                        RecordingReader source(120, blockSize), reference(120, blockSize);
                        CachedReader reader, plain;
                        reader.InitRead(source, 2, readable);
                        plain.InitRead(reference, 2, readable);
                        // Position 500 is outside each of the ranges, so this sets the
                        // out-of-bounds flag on both readers before the step under test.
                        if (failedBefore)
                        {
                            reader.SetPosition(500);
                            plain.SetPosition(500);
                        }
                        reader.Skip(start);
                        plain.Skip(start);
                        const ReaderState before = StateOf(reader, source, {});
                        const int errorsBefore = log.Count(kCorruptedStreamLine);
                        std::vector<uint8_t> out(size, 0xEE), expected(size, 0xEE);
                        const bool took = reader.ReadAcrossBlockEnd(out.data(), size);
                        SCOPED_TRACE(testing::Message() << "block " << blockSize << " readable " << readable
                                                        << " start " << start << " size " << size << " failed "
                                                        << failedBefore);
                        if (!took)
                        {
                            ++declined;
                            EXPECT_EQ(std::vector<uint8_t>(size, 0xEE), out);
                            EXPECT_TRUE(before == StateOf(reader, source, {}));
                            continue;
                        }
                        ++taken;
                        // The plain reader has not moved yet, so its window shows whether taking
                        // the piece was right: the cursor must be inside the window and the piece
                        // longer than the rest of it. With blocks of 16 and start 8 the position
                        // is 10 and 6 bytes are left, so a piece of 8 crosses the end while a
                        // piece of 4 must be declined.
                        const uint8_t* cursor = plain.GetCursor();
                        EXPECT_TRUE(cursor >= plain.GetCacheStart() && cursor < plain.GetCacheEnd());
                        EXPECT_GT(size, (size_t)(plain.GetCacheEnd() - cursor));
                        plain.UpdateReadCache(expected.data(), size);
                        EXPECT_TRUE(StateOf(plain, reference, expected) == StateOf(reader, source, out));
                        EXPECT_EQ(source.Slice(2 + start, size), out);
                        EXPECT_EQ(errorsBefore, log.Count(kCorruptedStreamLine));
                    }
                }
            }
        }
    }
    EXPECT_GT(taken, 100);
    EXPECT_GT(declined, 100);
}

// A read across blocks of a source that is one run of memory is one copy, and
// leaves the reader as the piece-by-piece steps do: the same bytes, position,
// active block, bounds flag, reports and locks held, also for the reads after
// it (from past the window where whole blocks ended the read) and at the end.
TEST(CachedReader, ReadsAcrossBlocksOfOneRunOfMemoryLeaveTheReaderAsThePieceByPieceSteps)
{
    // Leaves out the list of lock calls that ReaderState has. One copy over several blocks need
    // not lock them one by one, so only the locks still held are compared.
    struct Step
    {
        std::vector<uint8_t> bytes;
        size_t position;
        int block;
        bool outOfBounds;
        int lockCount;
        bool operator==(const Step& o) const
        {
            return bytes == o.bytes && position == o.position && block == o.block && outOfBounds == o.outOfBounds &&
                   lockCount == o.lockCount;
        }
    };
    // Skips to start, reads size bytes, then 5 (from wherever the first read left
    // the cursor), then 40, which may pass the readable range; ends.
    auto run = [](RecordingReader& source, size_t readable, size_t start, size_t size, int& reports) {
        LogCapture log;
        CachedReader reader;
        reader.InitRead(source, 1, readable);
        reader.Skip(start);
        std::vector<Step> steps;
        for (size_t piece : {size, (size_t)5, (size_t)40})
        {
            std::vector<uint8_t> bytes = ReadBytes(reader, piece);
            steps.push_back(Step{bytes, reader.GetPosition(), reader.GetActiveBlock(), reader.IsOutOfBounds(),
                                 source.lockCount});
        }
        // A braced initializer is evaluated from left to right, so End runs before the active
        // block, the flag and the lock count are read, and they show the state after it.
        steps.push_back(Step{{}, reader.End(), reader.GetActiveBlock(), reader.IsOutOfBounds(), source.lockCount});
        reports = log.Count(kCorruptedStreamLine);
        return steps;
    };
    int copiedAtOnce = 0;
    // 12 is not a power of two, so finding blocks by masks or shifts instead of division would
    // fail here.
    for (size_t blockSize : {8u, 12u, 16u, 64u})
    {
        for (size_t readable : {150u, 200u})
        {
            // Covers each offset in the first two blocks and a little beyond, so the first read
            // starts inside a block, on a boundary and next to one.
            for (size_t start = 0; start < 2 * blockSize + 2; ++start)
            {
                for (size_t size : {9u, 16u, 17u, 32u, 64u, 65u, 100u, 128u, 149u})
                {
                    ContiguousRecordingReader source(200, blockSize);
                    RecordingReader reference(200, blockSize);
                    int reports = 0, expectedReports = 0;
                    const std::vector<Step> steps = run(source, readable, start, size, reports);
                    const std::vector<Step> expected = run(reference, readable, start, size, expectedReports);
                    SCOPED_TRACE(testing::Message() << "block " << blockSize << " readable " << readable << " start "
                                                    << start << " size " << size);
                    ASSERT_EQ(expected.size(), steps.size());
                    for (size_t i = 0; i < steps.size(); ++i)
                        EXPECT_TRUE(expected[i] == steps[i]) << "step " << i;
                    // Reading starts at 1, so a readable size of 200 ends one byte past the stream
                    // and both limits have to be tested. When the first read breaks one of them,
                    // only agreement with the reference is required.
                    if (start + size <= readable && 1 + start + size <= 200)
                    {
                        EXPECT_EQ(source.Slice(1 + start, size), steps[0].bytes);
                    }
                    EXPECT_EQ(expectedReports, reports);
                    EXPECT_EQ(0, source.lockCount);
                    // Counts the runs where the plain source needed a direct read and the
                    // contiguous one needed none. The total shows that the single copy was really
                    // used and that the two readers did not merely take the same route.
                    copiedAtOnce += source.directReads.empty() && !reference.directReads.empty();
                }
            }
        }
    }
    EXPECT_GT(copiedAtOnce, 100);
}

// At a whole block's end, EnterNextBlock locks the next block as the first
// value read from there does; elsewhere, or when the piece would pass the
// readable range or the stream, it declines and changes nothing.
TEST(CachedReader, EnterNextBlockLocksAsTheNextReadWould)
{
    // The cursor is put at `at` by a read of 4 bytes that ends there.
    const struct
    {
        // The readable range ends at 63, before the stream's 70, so it decides the sizes: 16 + 47
        // = 63 enters and 16 + 48 = 64 does not; 48 + 15 enters and 48 + 16 does not. Positions 15
        // and 4 are inside a block and decline whatever the size.
        size_t at;
        size_t size;
        bool enters;
    } cases[] = {{16, 4, true}, {16, 16, true}, {16, 47, true}, {16, 48, false}, {15, 4, false},
                 {48, 4, true}, {48, 15, true}, {48, 16, false}, {4, 4, false}};
    for (const auto& c : cases)
    {
        LogCapture log;
        RecordingReader source(70, 16), reference(70, 16);
        CachedReader reader, plain;
        reader.InitRead(source, 0, 63);
        plain.InitRead(reference, 0, 63);
        uint8_t word[4];
        for (CachedReader* r : {&plain, &reader})
        {
            // Arriving by a read matters: one that ends on the boundary keeps the old block locked
            // with the cursor at its window's end, which is the state EnterNextBlock acts on.
            r->SetPosition(c.at - 4);
            r->Read(word, 4);
        }
        SCOPED_TRACE(testing::Message() << "at " << c.at << " size " << c.size);
        const ReaderState before = StateOf(reader, source, {});
        EXPECT_EQ(c.enters, reader.EnterNextBlock(c.size));
        if (!c.enters)
        {
            EXPECT_TRUE(before == StateOf(reader, source, {}));
            continue;
        }
        EXPECT_EQ(reader.GetCacheStart(), reader.GetCursor());
        // The piece read field by field: a first value of 4 bytes, then the rest.
        std::vector<uint8_t> out(c.size), expected(c.size);
        // The plain reader changes block during its first 4-byte read, while the other has already
        // done so. Their lock lists must still match, so entering early may not add a lock call.
        // The smallest size is 4, which makes the second read empty and keeps the subtraction from
        // wrapping.
        for (CachedReader* r : {&plain, &reader})
        {
            std::vector<uint8_t>& to = r == &plain ? expected : out;
            r->Read(to.data(), 4);
            r->Read(to.data() + 4, c.size - 4);
        }
        EXPECT_TRUE(StateOf(plain, reference, expected) == StateOf(reader, source, out));
        EXPECT_EQ(0, log.Count(kCorruptedStreamLine));
    }
}

TEST(MemoryCacheReader, WindowsAre256ByteBlocksOfTheArray)
{
    dynamic_array<uint8_t> data;
    data.resize_initialized(600, 0);
    std::iota(data.begin(), data.end(), 0);
    MemoryCacheReader source(data);
    EXPECT_EQ("MemoryStream", source.GetPathName());
    EXPECT_EQ(600u, source.GetFileLength());
    EXPECT_EQ(data.data(), source.GetAddressOfMemory());
    EXPECT_EQ(data.data(), source.GetContiguousStream());

    const struct
    {
        size_t block;
        size_t offset;
        // 600 bytes make two full blocks and one of 600 - 512 = 88. Blocks 3 and 7 lie past the
        // end and give an empty window at the array's end instead of failing.
        size_t size;
    } cases[] = {{0, 0, 256}, {1, 256, 256}, {2, 512, 88}, {3, 600, 0}, {7, 600, 0}};
    for (const auto& c : cases)
    {
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        source.LockCacheBlock(c.block, &start, &end);
        EXPECT_EQ(data.data() + c.offset, start) << c.block;
        EXPECT_EQ(c.size, (size_t)(end - start)) << c.block;
        source.UnlockCacheBlock(c.block);
    }
    EXPECT_EQ(0, source.GetLockCount());

    CachedReader reader;
    reader.InitRead(source, 0, 600);
    std::vector<uint8_t> out(600);
    reader.Read(out.data(), 600);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    EXPECT_EQ(600u, reader.End());
}

TEST(MemoryCacheReader, EmptyArrayReadsAsOutOfBounds)
{
    dynamic_array<uint8_t> data;
    MemoryCacheReader source(data);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, 0);
    uint32_t value = 1;
    // Four bytes from position 0 pass both the empty readable range and the empty stream, hence
    // two lines, and the value is set to 0.
    reader.ReadValue(value);
    EXPECT_EQ(0u, value);
    EXPECT_EQ(2, log.Count("'MemoryStream' is corrupted!"));
}

TEST(MemoryCacherReadBlocks, ReadsATableOfBlocks)
{
    uint8_t blocks[3][8];
    uint8_t* table[3] = {blocks[0], blocks[1], blocks[2]};
    for (int i = 0; i < 24; ++i)
        blocks[i / 8][i % 8] = (uint8_t)(100 + i);
    // The three blocks have room for 24 bytes but the length is 20, so the length and not the
    // table sets the end. The blocks are stack arrays that the reader only borrows.
    MemoryCacherReadBlocks source(table, 20, 8);
    EXPECT_EQ("none", source.GetPathName());
    EXPECT_EQ(blocks[0], source.GetAddressOfMemory());

    CachedReader reader;
    reader.InitRead(source, 0, 20);
    std::vector<uint8_t> out(20);
    reader.Read(out.data(), 20); // whole blocks through DirectRead (ReadFileCache), the rest cached
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(100 + i, out[i]) << i;
    EXPECT_EQ(20u, reader.End());

    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(2, &start, &end);
    EXPECT_EQ(4, end - start);
    // Block 3 would start at 24, past the length, and the table has no entry for it. The window
    // comes back empty, whereas block 2 keeps the 4 bytes from 16 to 20.
    source.LockCacheBlock(3, &start, &end);
    EXPECT_EQ(start, end);
}

TEST(ReadFileCache, CopiesAcrossBlocksThroughLocks)
{
    RecordingReader source(64, 16);
    std::vector<uint8_t> out(30, 0);
    // Bytes 10 to 40 come as 6 from block 0, 16 from block 1 and 8 from block 2, each under a lock
    // that is released again. It may not call DirectRead, because a source that builds its
    // DirectRead on this function would then call itself.
    ReadFileCache(source, out.data(), 10, 30);
    EXPECT_EQ(source.Slice(10, 30), out);
    EXPECT_EQ((std::vector<size_t>{0, 1, 2}), source.locks);
    EXPECT_EQ(0, source.lockCount);
    EXPECT_TRUE(source.directReads.empty());
}

TEST(CacheReaderBase, GetAddressOfMemoryIsRefusedByDefault)
{
    RecordingReader source(4, 4);
    LogCapture log;
    // GetContiguousStream answers null quietly, so it can be used to ask whether a source is one
    // run of memory. GetAddressOfMemory logs an error on a source that doesn't support it.
    EXPECT_EQ(nullptr, source.GetContiguousStream());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(nullptr, source.GetAddressOfMemory());
    EXPECT_EQ(1, log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"));
    EXPECT_TRUE(log.AllModesAre(1));
}

TEST(CachedReader, FetchResourceImageData)
{
    dynamic_array<uint8_t> data;
    data.resize_initialized(8, 0);
    MemoryCacheReader source(data);
    CachedReader reader;
    reader.InitRead(source, 0, 8);

    ResourceImageGroup group;
    // Only slot 1 is filled, and with a path that can't be opened. Slot 0 stays empty, so the two
    // fetches below cover a missing image and one without data; both give null and the same
    // message.
    group.resourceImages[1] = new (kMemResource, 16, __FILE__, __LINE__) ResourceImage("/nonexistent/orvel/image");
    reader.InitResourceImages(group);

    LogCapture log;
    EXPECT_EQ(nullptr, reader.FetchResourceImageData(kResourceImage0, 0, 4));
    EXPECT_EQ(1, log.Count("Resource image for 'MemoryStream' couldn't be loaded!"));
    // An image without the requested bytes is refused the same way.
    EXPECT_EQ(nullptr, reader.FetchResourceImageData(kResourceImage1, 0, 1));
    EXPECT_EQ(2, log.Count("Resource image for 'MemoryStream' couldn't be loaded!"));
    EXPECT_TRUE(log.AllModesAre(1));

    // Cleanup also resets the slot, so the group keeps no pointer to the image.
    group.Cleanup();
    EXPECT_EQ(nullptr, group.resourceImages[1]);
}
}
