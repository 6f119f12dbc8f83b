/*
 * Feeds complete, damaged and cut-off archives through ArchiveStorageConverter, on the caller's
 * thread and on the converter's own, and checks the file it writes. TargetListener opens the
 * target from inside the converter's blocks callback, so there is no output before the header and
 * block table have been read. Convert runs the usual order: feed pieces, finalise, read the target
 * back. Without a thread, ProcessData answers 1 while it wants more input, 0 once it has
 * everything and -1 on failure. With a thread it answers 0 for accepted bytes and a failure shows
 * on a later call, so threaded cases poll.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileIO/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace ArchiveStorageHeader;
using namespace archivetest;
using namespace filestest;

namespace
{
/// Chooses the target from the first callback, as a bundle operation does.
class TargetListener : public IArchiveStorageConverterListener
{
public:
    TargetListener(const std::string& targetPath, CompressionType targetType)
        : path(targetPath), type(targetType)
    {
    }

    // Returning false here fails the conversion: the feed ends in -1 and finalising is refused. A
    // target that cannot be opened takes the same path, because the result of
    // InitializeTargetArchive is passed straight back.
    bool OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter, ArchiveStorageReader*) override
    {
        ++blocksCalls;
        // Taken before the accept check, to show that the converter already knows the full size of
        // the source when it makes this call, long before all of the input has come.
        sizeAtHeader = converter->GetOriginalArchiveSize();
        if (!acceptBlocks)
            return false;
        // 131072 is the block size of a repacked LZ4 target. An archive that already suits the
        // target is copied with its own blocks instead.
        return converter->InitializeTargetArchive(path, type, 131072);
    }
    bool OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter*, ArchiveStorageReader*) override
    {
        ++directoryCalls;
        return true;
    }

    std::string path;
    CompressionType type;
    // Like path and type this is a plain field that a conversion thread may read, so set it before
    // the converter is built and leave it alone afterwards.
    bool acceptBlocks = true;
    // The counters are atomic because a threaded converter makes the callbacks on its own thread
    // while the test reads them.
    std::atomic<int> blocksCalls{ 0 };
    std::atomic<int> directoryCalls{ 0 };
    std::atomic<uint64_t> sizeAtHeader{ 0 };
};

struct Outcome
{
    bool fed = true;
    bool finalized = false;
    // Starts at 1 so that the 0 reported for a plain copy is seen to have been written by
    // FinalizeTargetArchive and not left over from here.
    uint32_t crc = 1;
    std::string target;
};

// Feeds bytes in runs of at most piece bytes, with piece above zero or the loop would not advance.
// The target is read only after finalising, as a threaded converter may still be writing until
// then.
Outcome Convert(const std::string& bytes, const std::string& path, CompressionType type, size_t piece, bool threaded)
{
    // The listener is declared before the converter so that it is destroyed after it; a conversion
    // thread can then never call a listener that is gone.
    TargetListener listener(path, type);
    ArchiveStorageConverter converter(&listener, threaded);
    Outcome outcome;
    for (size_t at = 0; at < bytes.size(); at += piece)
    {
        // The last piece is cut to what remains: 10 bytes in pieces of 4 go in as 4, 4 and 2. A
        // status of 1 only asks for more, so just negative values count as failure.
        const int32_t status = converter.ProcessData(bytes.data() + at, std::min(piece, bytes.size() - at));
        if (status < 0)
        {
            // A refused feed leaves finalized false and target empty, and skips the callback
            // counts below, which hold only for a conversion that ran through.
            outcome.fed = false;
            return outcome;
        }
    }
    outcome.finalized = converter.FinalizeTargetArchive(&outcome.crc);
    outcome.target = ReadFile(path);
    EXPECT_EQ(1, listener.blocksCalls.load());
    EXPECT_EQ(1, listener.directoryCalls.load());
    return outcome;
}

// Builds two files around a folder entry that has no data of its own. The second file is about a
// third of the first: a size of 1000 gives files of 1000 and 338 bytes.
ArchiveTestWriter BundleWriter(size_t size)
{
    ArchiveTestWriter writer;
    writer.AddFile("CAB-one", CompressibleBytes(size, 11));
    writer.AddFolder("CAB-one/sub");
    writer.AddFile("CAB-one/sub/res", CompressibleBytes(size / 3 + 5, 12), 0);
    return writer;
}

/// Reads an archive file back whole; the status is the reader's.
struct ArchiveOnDisk
{
    // Reads the whole uncompressed stream at once. If the archive cannot be initialised the stream
    // stays empty, so check status before looking at the stream or the reader's tables.
    explicit ArchiveOnDisk(const std::string& path) : reader(ORVEL_NEW(ArchiveStorageReader, kMemFile)())
    {
        status = reader->Initialize(path.c_str());
        if (status == 0 && reader->GetStreamLength() != 0)
        {
            stream.resize(reader->GetStreamLength());
            uint64_t actual = 0;
            // A failed read leaves a marker that matches no expected stream, so the comparison in
            // the test fails instead of passing on partial bytes.
            if (!reader->Read(0, stream.size(), &stream[0], &actual))
                stream = "<failed>";
        }
    }
    ~ArchiveOnDisk() { reader->Release(); }
    ArchiveStorageReader* reader;
    int32_t status;
    std::string stream;
};

class ArchiveStorageConverterTest : public ::testing::Test
{
protected:
    TempFolder folder;
};
}

TEST_F(ArchiveStorageConverterTest, WaitsForTheFirstThirteenBytes)
{
    const std::string archive = BundleWriter(1000).WriteOrvelFS();
    TargetListener listener(folder / "out", kCompressionLz4);
    {
        ArchiveStorageConverter converter(&listener, false);
        // One byte short of what the header check needs: the unthreaded converter answers 1,
        // meaning more input, and neither progress nor sizes are known yet.
        EXPECT_EQ(1, converter.ProcessData(archive.data(), 12));
        EXPECT_FALSE(converter.IsHeaderProcessed());
        EXPECT_EQ(0.0f, converter.GetProgress());
        EXPECT_EQ(0u, converter.GetOriginalArchiveSize());
        EXPECT_EQ(0, listener.blocksCalls.load());
    }
    {
        ArchiveStorageConverter converter(&listener, true);
        EXPECT_EQ(0, converter.ProcessData(archive.data(), 12));
        // The thread takes a step as it starts and one for the feed's signal
        // (maybe posted before its first wait), each finding too few bytes;
        // then it sleeps until bytes come and its step count stays put. The
        // two steps may come far apart on a busy machine.
        for (int i = 0; i < 5000 && converter.GetProcessingStepCount() < 2; ++i)
            Thread::Sleep(0.001);
        EXPECT_EQ(2u, converter.GetProcessingStepCount());
        // A pause with no new input shows that the thread is really asleep; a thread spinning on
        // too little data would raise the step count here.
        Thread::Sleep(0.05);
        EXPECT_EQ(2u, converter.GetProcessingStepCount());
        EXPECT_FALSE(converter.IsHeaderProcessed());
        EXPECT_EQ(0, listener.blocksCalls.load());
    }
}

TEST_F(ArchiveStorageConverterTest, RefusesStreamsOfNoSupportedForm)
{
    // The text, its terminator and 64 filler bytes make 82 in all, well past the thirteen needed,
    // so the refusal comes from the signature and not from a lack of input.
    const std::string bytes = std::string("NotAnOrvelArchive") + '\0' + std::string(64, 'x');
    TargetListener listener(folder / "out", kCompressionLz4);
    {
        ArchiveStorageConverter converter(&listener, false);
        EXPECT_EQ(-1, converter.ProcessData(bytes.data(), bytes.size()));
        // Failure is lasting: even a single further byte is answered with -1, and the input is not
        // looked at afresh.
        EXPECT_EQ(-1, converter.ProcessData(bytes.data(), 1));
    }
    {
        ArchiveStorageConverter converter(&listener, true);
        // The bytes are only queued here, so the call succeeds although the content is bad. The
        // loop below keeps feeding one byte until the thread's verdict comes back as a status.
        EXPECT_EQ(0, converter.ProcessData(bytes.data(), bytes.size()));
        int32_t status = 0;
        for (int i = 0; i < 2000 && status == 0; ++i)
        {
            Thread::Sleep(0.001);
            status = converter.ProcessData(bytes.data(), 1);
        }
        EXPECT_EQ(-1, status);
        EXPECT_EQ(-1, converter.ProcessData(bytes.data(), 1));
        EXPECT_FALSE(converter.FinalizeTargetArchive(nullptr));
    }
    EXPECT_EQ(0, listener.blocksCalls.load());
}

TEST_F(ArchiveStorageConverterTest, CopiesArchivesThatSuitTheTarget)
{
    ArchiveTestWriter writer = BundleWriter(300000);
    // The source already has LZ4 blocks of the size the listener asks for, so the converter can
    // pass its bytes through without unpacking them.
    writer.SetUniformBlocks(kCompressionLz4, 131072);
    const std::string archive = writer.WriteOrvelFS();
    for (bool threaded : { false, true })
    {
        SCOPED_TRACE(threaded);
        const Outcome outcome = Convert(archive, folder / "copy", kCompressionLz4, 4096, threaded);
        ASSERT_TRUE(outcome.fed);
        EXPECT_TRUE(outcome.finalized);
        // A plain copy reports a CRC of 0, as opposed to a repack, which reports the CRC of the
        // uncompressed stream.
        EXPECT_EQ(0u, outcome.crc);
        EXPECT_TRUE(outcome.target == archive);
    }
}

TEST_F(ArchiveStorageConverterTest, RepacksArchivesThatCannotBeReadInPlace)
{
    struct Case
    {
        const char* name;
        int form; // 0 OrvelFS with one LZMA stream, 1 "OrvelWeb", 2 "OrvelRaw"
        CompressionType target;
    };
    const Case cases[] = {
        { "lzma stream to lz4", 0, kCompressionLz4 }, { "web to lz4", 1, kCompressionLz4 },
        { "raw to lz4", 2, kCompressionLz4 },         { "lzma stream to none", 0, kCompressionNone },
        { "web to none", 1, kCompressionNone },
    };
    ArchiveTestWriter writer = BundleWriter(300000);
    // Packs the stream as LZMA, which cannot be read at random positions, so an OrvelFS source has
    // to be repacked and not copied.
    writer.SetBlocks({ { kCompressionLzma, 0, true } });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string archive =
            c.form == 0 ? writer.WriteOrvelFS() : c.form == 1 ? writer.WriteOrvelWeb() : writer.WriteOrvelRaw();
        const std::string path = folder / "repacked";
        const Outcome outcome = Convert(archive, path, c.target, 65536, true);
        ASSERT_TRUE(outcome.fed);
        ASSERT_TRUE(outcome.finalized);

        ArchiveOnDisk back(path);
        ASSERT_EQ(0, back.status);
        EXPECT_EQ(std::string(kSignature), back.reader->header.signature);
        // The target is written as the input arrives, so its block table is expected behind the
        // data and the header must say so.
        EXPECT_TRUE(back.reader->header.flags & kBlocksInfoAtEnd);
        const uint64_t streamLength = back.reader->GetStreamLength();
        // The older forms lay out their stream differently from OrvelFS, so the expected bytes
        // depend on the form of the source.
        const std::string& expectedStream = c.form == 0 ? writer.Stream() : writer.LegacyStream();
        EXPECT_EQ(expectedStream.size(), streamLength);
        EXPECT_TRUE(back.stream == expectedStream);
        EXPECT_EQ(CRCDone(CRCFeed(CRCBegin(), expectedStream.data(), expectedStream.size())), outcome.crc);

        const dynamic_array<StorageBlock>& blocks = back.reader->blocksInfo.blocks;
        if (c.target == kCompressionNone)
        {
            // Without compression there is no need to cut the stream: it becomes one block marked
            // as streamed, whatever its length.
            ASSERT_EQ(1u, blocks.size());
            EXPECT_EQ(kStreamedBlock, blocks[0].flags);
        }
        else
        {
            // Rounds up, so a partly filled last block counts: a stream of 400005 bytes gives 4
            // blocks, three full ones and one of 6789.
            ASSERT_EQ((streamLength + 131071) / 131072, blocks.size());
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                EXPECT_EQ(kCompressionLz4, blocks[i].flags);
                // The remainder stands for the last block's size. For a stream that is an exact
                // multiple of 131072 it would be 0 while the block is full, so choose test sizes
                // that avoid this.
                EXPECT_EQ(i + 1 < blocks.size() ? 131072u : streamLength % 131072, blocks[i].uncompressedSize);
            }
        }
        // The nodes keep their places.
        ArchiveStorageReader* source = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_EQ(0, source->Initialize(MakeMemoryEntry(archive)));
        std::string all(source->GetStreamLength(), '\0');
        uint64_t actual = 0;
        ASSERT_TRUE(source->Read(0, all.size(), &all[0], &actual)); // older forms learn their directory here
        ASSERT_TRUE(source->IsDirectoryRead());
        ASSERT_EQ(source->directoryInfo.nodes.size(), back.reader->directoryInfo.nodes.size());
        for (size_t i = 0; i < source->directoryInfo.nodes.size(); ++i)
        {
            const Node& a = source->directoryInfo.nodes[i];
            const Node& b = back.reader->directoryInfo.nodes[i];
            EXPECT_EQ(a.path, b.path);
            EXPECT_EQ(a.offset, b.offset);
            EXPECT_EQ(a.size, b.size);
            EXPECT_EQ(a.flags, b.flags);
        }
        source->Release();
    }
}

TEST_F(ArchiveStorageConverterTest, PieceSizesDoNotChangeTheResult)
{
    ArchiveTestWriter writer = BundleWriter(40000);
    writer.SetBlocks({ { kCompressionLzma, 0, true } });
    const std::string archive = writer.WriteOrvelFS();
    std::string first;
    for (bool threaded : { false, true })
    {
        // One byte at a time puts a break inside every field of the header and tables; 65536 lets
        // much of the archive arrive in a single call.
        for (size_t piece : { 1, 7, 4096, 65536 })
        {
            SCOPED_TRACE(testing::Message() << "piece " << piece << " threaded " << threaded);
            const Outcome outcome = Convert(archive, folder / "pieces", kCompressionLz4, piece, threaded);
            ASSERT_TRUE(outcome.finalized);
            // The first run, unthreaded with one-byte pieces, sets the result that the other seven
            // must match byte for byte.
            if (first.empty())
                first = outcome.target;
            EXPECT_TRUE(outcome.target == first);
        }
    }
}

TEST_F(ArchiveStorageConverterTest, ReportsSizesAndProgress)
{
    ArchiveTestWriter writer = BundleWriter(50000);
    writer.SetBlocks({ { kCompressionLzma, 0, true } });
    const std::string archive = writer.WriteOrvelFS();
    TargetListener listener(folder / "p", kCompressionLz4);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(0.0f, converter.GetProgress());
    EXPECT_EQ(nullptr, converter.GetBlocksInfo());
    // Half of the archive must be enough to cover the header and tables, or the checks after this
    // line would have nothing to look at. Either 0 or 1 is accepted.
    ASSERT_GE(converter.ProcessData(archive.data(), archive.size() / 2), 0);
    ASSERT_TRUE(converter.IsHeaderProcessed());
    EXPECT_EQ(archive.size(), listener.sizeAtHeader.load());
    EXPECT_EQ(archive.size(), converter.GetOriginalArchiveSize());
    ASSERT_NE(nullptr, converter.GetBlocksInfo());
    // The uncompressed total counts more than the stream alone, hence greater and not equal.
    EXPECT_GT(converter.GetUncompressedArchiveSize(), writer.Stream().size());
    const float half = converter.GetProgress();
    EXPECT_LT(half, 1.0f);
    EXPECT_EQ(0, converter.ProcessData(archive.data() + archive.size() / 2, archive.size() - archive.size() / 2));
    EXPECT_EQ(1.0f, converter.GetProgress());
    // For a repack the processed size counts uncompressed stream bytes; for a copy, as tested
    // further down, it counts bytes of the archive.
    EXPECT_EQ(writer.Stream().size(), converter.GetProcessedArchiveSize());
    EXPECT_TRUE(converter.FinalizeTargetArchive(nullptr));
}

TEST_F(ArchiveStorageConverterTest, FailsWhenRejectedOrCutShort)
{
    ArchiveTestWriter writer = BundleWriter(50000);
    writer.SetBlocks({ { kCompressionLzma, 0, true } });
    const std::string archive = writer.WriteOrvelFS();
    for (bool threaded : { false, true })
    {
        SCOPED_TRACE(threaded);
        TargetListener listener(folder / "r", kCompressionLz4);
        listener.acceptBlocks = false;
        ArchiveStorageConverter converter(&listener, threaded);
        int32_t status = converter.ProcessData(archive.data(), archive.size());
        for (int i = 0; i < 2000 && status == 0 && threaded; ++i)
        {
            Thread::Sleep(0.001);
            // An empty feed adds nothing and just fetches the status, which lets the loop wait for
            // the thread to meet the listener's refusal.
            status = converter.ProcessData(nullptr, 0);
        }
        EXPECT_EQ(-1, status);
        EXPECT_FALSE(converter.FinalizeTargetArchive(nullptr));
    }
    {
        TargetListener listener(folder / "short", kCompressionLz4);
        ArchiveStorageConverter converter(&listener, false);
        // Ten missing bytes leave the converter waiting with 1, which is no error in itself; only
        // finalising turns the incomplete input into a failure.
        EXPECT_EQ(1, converter.ProcessData(archive.data(), archive.size() - 10));
        EXPECT_FALSE(converter.FinalizeTargetArchive(nullptr));
    }
}

TEST_F(ArchiveStorageConverterTest, ReportsACopyTargetThatCannotBeOpened)
{
    ArchiveTestWriter writer = BundleWriter(1000);
    writer.SetUniformBlocks(kCompressionLz4, 131072);
    const std::string archive = writer.WriteOrvelFS();
    // The folder "missing" is never created, so opening the target fails inside the listener's
    // callback and the feed that triggered it returns -1.
    const std::string path = folder / "missing/copy";
    LogCapture log;
    TargetListener listener(path, kCompressionLz4);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(-1, converter.ProcessData(archive.data(), archive.size()));
    EXPECT_TRUE(log.HasMessage("Unable to open archive file for writing: '" + path + "'", kLogModeError));
}

TEST_F(ArchiveStorageConverterTest, AHugeStatedSizeWaitsForInputWithoutAllocatingIt)
{
    ArchiveTestWriter writer = BundleWriter(1000);
    // With the tables at the end, the converter has to reach the far end of the archive for them,
    // so the stated size decides how long it waits.
    writer.SetBlocksInfoAtEnd(true);
    std::string archive = writer.WriteOrvelFS();
    // The size field follows the signature, the version and the two version texts.
    const Header defaults;
    // Adds up the signature with its terminator, 4 bytes of version and the two texts with theirs.
    // It holds as long as the writer uses the default texts of Header.
    const size_t sizeField = strlen(kSignature) + 1 + 4 + defaults.engineVersion.size() + 1 +
                             defaults.engineRevision.size() + 1;
    ASSERT_LT(sizeField + 8, archive.size());
    // The size is stored with its highest byte first, so 0x80 followed by seven zeros states 2 to
    // the power of 63 bytes.
    archive[sizeField] = (char)0x80;
    for (size_t i = 1; i < 8; ++i)
        archive[sizeField + i] = 0;
    TargetListener listener(folder / "huge", kCompressionLz4);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(1, converter.ProcessData(archive.data(), archive.size()));
    EXPECT_FALSE(converter.IsHeaderProcessed());
    EXPECT_FALSE(converter.FinalizeTargetArchive(nullptr));
    EXPECT_EQ(0, listener.blocksCalls.load());
}

TEST_F(ArchiveStorageConverterTest, ACopyIsTheArchiveWhateverPiecesItComesInAndFinishesOnItsOwnOnceFed)
{
    // An archive over several copy pieces, fed in pieces of every kind of
    // size (under, across and over the converter's own), is the archive
    // byte for byte; fed whole to a threaded converter, it is copied to the
    // end before anyone finalises it.
    ArchiveTestWriter writer = BundleWriter(500000);
    // The blocks are uncompressed although the target asks for LZ4. Such an archive can already be
    // read in place, so it is still copied unchanged.
    writer.SetUniformBlocks(kCompressionNone, 131072);
    const std::string archive = writer.WriteOrvelFS();
    ASSERT_GT(archive.size(), 4u * 131072u);
    for (bool threaded : { false, true })
    {
        for (size_t piece : { (size_t)1000, (size_t)16384, (size_t)131072, (size_t)200000, archive.size() })
        {
            SCOPED_TRACE(testing::Message() << "piece " << piece << " threaded " << threaded);
            const Outcome outcome = Convert(archive, folder / "copy", kCompressionLz4, piece, threaded);
            ASSERT_TRUE(outcome.fed);
            EXPECT_TRUE(outcome.finalized);
            EXPECT_TRUE(outcome.target == archive);
        }
    }

    TargetListener listener(folder / "whole", kCompressionLz4);
    ArchiveStorageConverter converter(&listener, true);
    for (size_t at = 0; at < archive.size(); at += 16384)
        ASSERT_EQ(0, converter.ProcessData(archive.data() + at, std::min<size_t>(16384, archive.size() - at)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits on progress alone, without finalising, since finalising could itself drive the copy to
    // its end. The deadline keeps a stuck thread from hanging the run; the check after the loop
    // then fails.
    while (converter.GetProgress() < 1.0f && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(1.0f, converter.GetProgress());
    EXPECT_EQ(archive.size(), converter.GetProcessedArchiveSize());
    EXPECT_TRUE(converter.FinalizeTargetArchive(nullptr));
    EXPECT_TRUE(ReadFile(folder / "whole") == archive);
}

TEST_F(ArchiveStorageConverterTest, AThreadedCopyFollowsAStalledFeedToWithinAnInputBlock)
{
    // Fed part of an archive and then nothing, the conversion thread still
    // takes all but at most one input block of what it was given.
    ArchiveTestWriter writer = BundleWriter(500000);
    writer.SetUniformBlocks(kCompressionNone, 131072);
    const std::string archive = writer.WriteOrvelFS();
    TargetListener listener(folder / "stalled", kCompressionLz4);
    ArchiveStorageConverter converter(&listener, true);
    // The extra 1000 bytes keep the stalled point off a round position, so the thread is likely to
    // be left with a partly filled input block.
    const size_t fed = archive.size() / 2 + 1000;
    for (size_t at = 0; at < fed; at += 16384)
        ASSERT_EQ(0, converter.ProcessData(archive.data() + at, std::min<size_t>(16384, fed - at)));
    // These are unsigned values, so fed must be larger than one input block; otherwise the bound
    // would wrap to a huge number that is never reached.
    const uint64_t least = fed - ArchiveStorageConverter::kInputBlockSize;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (converter.GetProcessedArchiveSize() < least && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(converter.GetProcessedArchiveSize(), least);
    EXPECT_LE(converter.GetProcessedArchiveSize(), (uint64_t)fed);
    // After the stall the rest goes in with one call, showing that a waiting thread resumes and
    // that no byte is lost or doubled at the break.
    ASSERT_EQ(0, converter.ProcessData(archive.data() + fed, archive.size() - fed));
    EXPECT_TRUE(converter.FinalizeTargetArchive(nullptr));
    EXPECT_TRUE(ReadFile(folder / "stalled") == archive);
}
