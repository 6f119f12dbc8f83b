/*
 * Stresses archive reading from several threads and checks the bytes against the plain text the
 * archives were built from. In the first test all threads share one ArchiveStorageReader; in the
 * second, readers keep opening the same path while the main thread swaps two archives underneath
 * them. Workers only add to atomic counters, and the main thread checks these once it has joined
 * the workers.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Tests/Stress/StressScale.h"
#include "Runtime/FileIO/Archive/ArchiveFileSystem.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace archivetest;

namespace
{
// As many threads as processors this process may use, at least two.
unsigned ReaderThreads()
{
    return stress::Threads(stress::AvailableProcessors());
}

// A linear congruential step that wraps modulo 2^32. The shift drops the low eight bits, which
// repeat soonest, and leaves a value below 2^24 = 16777216. Each thread passes its own state, so
// no locking is needed and its sequence is repeatable.
uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Chunk blocks of every codec, raw blocks and a streamed LZMA block.
ArchiveTestWriter StressArchive()
{
    ArchiveTestWriter writer;
    writer.AddFile("text", CompressibleBytes(400000, 11));
    writer.AddFile("noise", IncompressibleBytes(100000, 12));
    writer.AddFile("tail", CompressibleBytes(300000, 13));
    writer.SetBlocks({ { kCompressionLz4, 16384, false }, { kCompressionLz4, 16384, false }, { kCompressionLz4HC, 32768, false },
                       { kCompressionNone, 20000, false }, { kCompressionLzma, 65536, false }, { kCompressionLz4, 16384, false },
                       { kCompressionLz4, 16384, false }, { kCompressionLzma, 200000, true }, { kCompressionLz4, 8192, false } });
    return writer;
}
}

TEST(ArchiveCacheStress, ConcurrentRandomReadsSeeTheStream)
{
    const ArchiveTestWriter writer = StressArchive();
    const std::string& stream = writer.Stream();
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(0, reader->Initialize(MakeMemoryEntry(writer.WriteOrvelFS())));

    const unsigned threads = ReaderThreads();
    const unsigned reads = ORVEL_STRESS_SCALE(800, 150);
    std::atomic<unsigned> mismatches(0);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
    {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the workers, which are joined below.
        workers.emplace_back([&, t] {
            uint32_t state = 1234 + t;
            std::string buffer;
            // Odd threads read at 0, 4099, 8198 and so on, wrapping at the end of the stream; even
            // threads jump about.
            for (unsigned i = 0; i < reads; ++i)
            {
                // Half the threads walk forward, which keeps streamed windows moving.
                const uint64_t offset = (t % 2 == 0) ? NextRandom(state) % stream.size()
                                                     : (uint64_t)i * 4099 % stream.size();
                // From 1 to 40000 bytes: never an empty read, and often long enough to cross from
                // one block into the next.
                const uint64_t size = 1 + NextRandom(state) % 40000;
                // Refilled with zeros for each read, so bytes left over from an earlier read
                // cannot pass for fresh ones.
                buffer.assign(size, '\0');
                uint64_t actual = 0;
                // A read that runs past the end must succeed and report only what was left: with
                // 100 bytes remaining, a request for 40000 has to give 100. The count is checked
                // before the bytes, so the comparison stays inside the buffer.
                if (!reader->Read(offset, size, &buffer[0], &actual) ||
                    actual != std::min<uint64_t>(size, stream.size() - offset) ||
                    buffer.compare(0, actual, stream, offset, actual) != 0)
                    mismatches.fetch_add(1);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(0u, mismatches.load());
    // Blocks in use at once bound the cache: no block was leaked or left locked.
    EXPECT_LE(reader->GetCachedBlockCount(), (size_t)threads * 2);
    reader->Release();
}

TEST(ArchiveCacheStress, MountingWhileOtherThreadsOpenAndRead)
{
    ArchiveTestWriter first = StressArchive();
    ArchiveTestWriter second;
    second.AddFile("text", "second archive's text");
    second.SetUniformBlocks(kCompressionLz4, 4096);
    const std::string archives[2] = { first.WriteOrvelFS(), second.WriteOrvelFS() };
    // "text" is the first file added, so it is the first 400000 bytes of the stream.
    const std::string expected[2] = { first.Stream().substr(0, 400000), "second archive's text" };

    ArchiveFileSystem files("archive:/");
    ASSERT_TRUE(files.MountArchiveFromMemory(archives[0].data(), archives[0].size(), false));
    std::atomic<bool> stop(false);
    std::atomic<unsigned> wrong(0);
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < ReaderThreads(); ++t)
    {
        readers.emplace_back([&, t] {
            uint32_t state = 99 + t;
            std::string buffer(4096, '\0');
            while (!stop.load())
            {
                FileSystemEntry entry("archive:/text", files);
                FileAccessor file;
                // An open may fail when the archive is unmounted after the entry was built; that
                // is no error, and the reader tries again.
                if (!file.Open(entry, kReadPermission, 0))
                    continue;
                const uint64_t size = file.Size();
                const uint64_t at = NextRandom(state) % size;
                uint64_t actual = 0;
                const bool ok = file.Read(at, buffer.size(), &buffer[0], &actual);
                // The size tells which archive the opened file came from: 400000 bytes for the
                // first, 21 for the second.
                const std::string& source = size == expected[0].size() ? expected[0] : expected[1];
                if (!ok || buffer.compare(0, actual, source, at, actual) != 0)
                    wrong.fetch_add(1);
                file.Close();
            }
        });
    }
    const unsigned rounds = ORVEL_STRESS_SCALE(200, 40);
    for (unsigned i = 0; i < rounds; ++i)
    {
        // The next archive is mounted before the previous one goes, so at least one is mounted at
        // any moment. Round 0 mounts archives[1] and unmounts archives[0]; round 1 does the
        // reverse.
        const std::string& next = archives[(i + 1) % 2];
        ASSERT_TRUE(files.MountArchiveFromMemory(next.data(), next.size(), false));
        const std::string& previous = archives[i % 2];
        // The archive is identified by the address it was mounted from, so the strings in archives
        // must stay where they are.
        ASSERT_TRUE(files.UnmountArchiveFromMemory(previous.data()));
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0u, wrong.load());
}
