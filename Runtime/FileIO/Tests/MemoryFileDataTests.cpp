/*
 * Tests the storage classes behind memory files directly, then through the MemoryFile,
 * FileAccessor and adapter layers on top of them. Storage objects are made on the heap by one
 * helper and given back with Release, while MemoryFile objects live on the stack. The early tests
 * fix how storage grows, borrows and locks its bytes, and the middle ones cover position,
 * permission and ownership. The last tests run a ring buffer whose writer may sleep until another
 * thread consumes bytes or switches blocking off.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/IFileAdapter.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"
#include "Runtime/FileIO/Memory/MultiBlocksMemoryFileData.h"
#include "Runtime/FileIO/Memory/RingBufferMemoryFileData.h"
#include "Runtime/FileIO/Memory/SingleBlockMemoryFileData.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Uses kMemFile twice, as the allocation label and as the first constructor argument, so object
// and contents share a label. Arguments are deduced and taken by value, which is why callers cast
// literals, as in (size_t)8192, to fix the type the constructor sees. The caller owns the result
// and ends with Release.
template<class T, class... Args>
T* Make(Args... args)
{
    return ORVEL_NEW(T, kMemFile)(kMemFile, args...);
}

// Polls in 5 ms steps, so a flag that is never set costs a bounded wait: 100 ms means at most 20
// sleeps. The flag is loaded again after the loop, so a change during the last sleep still counts.
// Tests use a long limit to see that something happened and a short one to see that a thread is
// still waiting.
bool WaitFor(const std::atomic<bool>& flag, int milliseconds)
{
    for (int waited = 0; waited < milliseconds && !flag; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag;
}
}

TEST(MultiBlocksMemoryFileData, SparseWritesAllocateOnlyTheBlocksTouched)
{
    MultiBlocksMemoryFileData* data = Make<MultiBlocksMemoryFileData>((size_t)8192);
    const char byte = 'z';
    // Offset 20000 is 2 * 8192 + 3616, so the byte falls in block 2, and blocks 0 and 1 are passed
    // over without being allocated.
    EXPECT_EQ(1u, data->Write(20000, 1, &byte));
    EXPECT_EQ(20001u, data->Size());
    EXPECT_FALSE(data->IsBlockAllocated(0));
    EXPECT_FALSE(data->IsBlockAllocated(1));
    EXPECT_TRUE(data->IsBlockAllocated(2));

    // Filled with 'x' so that the zeros expected below must come from Read itself, which has to
    // write them for unallocated blocks. The request for 30000 bytes is cut to the 20001 that
    // exist, so this buffer is large enough.
    std::vector<char> contents(20001, 'x');
    EXPECT_EQ(20001u, data->Read(0, 30000, contents.data()));
    EXPECT_EQ(std::vector<char>(20000, '\0'), std::vector<char>(contents.begin(), contents.begin() + 20000));
    EXPECT_EQ('z', contents[20000]);
    EXPECT_EQ(0u, data->Read(20001, 5, contents.data()));

    // A write of nothing still moves the end.
    EXPECT_EQ(0u, data->Write(30000, 0, &byte));
    EXPECT_EQ(30000u, data->Size());
    data->Release();
}

TEST(MultiBlocksMemoryFileData, SetLengthAndLock)
{
    MultiBlocksMemoryFileData* data = Make<MultiBlocksMemoryFileData>((size_t)8192);
    std::string pattern(20000, '\0');
    // 8192 is not a multiple of 26, so the blocks start on different letters ('a', 'c', 'e') and a
    // mixed-up block would show in the comparisons.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = (char)('a' + i % 26);
    ASSERT_EQ(20000u, data->Write(0, pattern.size(), pattern.data()));

    // 10000 bytes need 8192 + 1808, so two blocks remain and the third, which held offsets 16384
    // and up, is dropped.
    data->SetLength(10000);
    EXPECT_EQ(2u, data->GetBlockCount());
    std::string back(10000, '\0');
    EXPECT_EQ(10000u, data->Read(0, 10000, &back[0]));
    EXPECT_EQ(pattern.substr(0, 10000), back);

    // Larger than one block: a contiguous copy.
    void* block = nullptr;
    ASSERT_TRUE(data->Lock(&block));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0, std::memcmp(block, pattern.data(), 10000));
    data->Unlock(block);

    // One block: the block itself; nothing: null.
    data->SetLength(100);
    ASSERT_TRUE(data->Lock(&block));
    EXPECT_EQ(0, std::memcmp(block, pattern.data(), 100));
    data->Unlock(block);
    data->SetLength(0);
    // Locking empty data succeeds with a null block, so a caller must not take null for failure.
    ASSERT_TRUE(data->Lock(&block));
    EXPECT_EQ(nullptr, block);
    data->Unlock(block);
    data->Release();
}

TEST(SingleBlockMemoryFileData, BorrowedBuffersNeverGrow)
{
    char buffer[16];
    std::memset(buffer, '.', sizeof(buffer));
    // The last argument says the buffer is not owned. All 16 bytes count as contents from the
    // start, so Size is 16 before anything is written.
    SingleBlockMemoryFileData* data = Make<SingleBlockMemoryFileData>((void*)buffer, sizeof(buffer), false);
    EXPECT_FALSE(data->OwnsData());
    // Only 16 - 10 = 6 bytes fit, and the write is cut short instead of growing the buffer. At
    // offset 16 there is no room left, hence 0.
    EXPECT_EQ(6u, data->Write(10, 10, "0123456789"));
    EXPECT_EQ(0, std::memcmp(buffer + 10, "012345", 6));
    EXPECT_EQ(0u, data->Write(16, 4, "abcd"));
    EXPECT_EQ(16u, data->Size());

    // Growing by length moves the contents into an owned copy of exactly that length.
    data->SetLength(32);
    EXPECT_TRUE(data->OwnsData());
    EXPECT_EQ(32u, data->Capacity());
    EXPECT_EQ(4u, data->Write(16, 4, "abcd"));
    EXPECT_EQ(0, std::memcmp(buffer + 10, "012345", 6)); // the borrowed buffer is left alone
    char back[20] = {};
    EXPECT_EQ(20u, data->Read(0, 20, back));
    EXPECT_EQ(0, std::memcmp(back + 10, "012345abcd", 10));
    data->Release();
}

TEST(SingleBlockMemoryFileData, OwnedBuffersGrowByDoubling)
{
    // A null buffer with a size asks for capacity, so Size starts at 0. The adopted buffer further
    // down is different: its four bytes are contents at once.
    SingleBlockMemoryFileData* data = Make<SingleBlockMemoryFileData>((void*)nullptr, (size_t)8, true);
    EXPECT_EQ(8u, data->Capacity());
    EXPECT_EQ(0u, data->Size());
    EXPECT_EQ(10u, data->Write(0, 10, "0123456789"));
    EXPECT_EQ(16u, data->Capacity());
    // The write ends at 20 + 40 = 60. Doubling 16 gives 32, which is too small, so the capacity
    // becomes the 60 bytes needed. The temporary string lives until the whole statement ends, so
    // its pointer is valid during the call.
    EXPECT_EQ(40u, data->Write(20, 40, std::string(40, 'x').data()));
    EXPECT_EQ(60u, data->Capacity());
    EXPECT_EQ(60u, data->Size());

    void* block = nullptr;
    EXPECT_TRUE(data->Lock(&block));
    EXPECT_EQ(0, std::memcmp(block, "0123456789", 10));
    data->Unlock(block);
    data->Release();

    // Allocated under kMemFile, the label Make also passes to the object, so that allocation and
    // release agree.
    void* owned = malloc_internal(4, 16, kMemFile, 0, __FILE__, __LINE__);
    std::memcpy(owned, "abcd", 4);
    SingleBlockMemoryFileData* adopted = Make<SingleBlockMemoryFileData>(owned, (size_t)4, true);
    EXPECT_TRUE(adopted->OwnsData());
    EXPECT_EQ(4u, adopted->Size());
    adopted->Release(); // frees the adopted buffer under the label
}

TEST(MemoryFile, PositionsAndPermissions)
{
    MemoryFile file(kMemFile, nullptr, kReadWritePermission);
    uint64_t count = 0;
    ASSERT_TRUE(file.Write(std::string(100, 'a').size(), std::string(100, 'a').data(), &count));
    EXPECT_EQ(100u, file.Position());
    // An offset from the end counts backwards: 100 - 10 = 90. Valid positions run from 0 to 100
    // inclusive, and a refused seek leaves the position where it was.
    EXPECT_TRUE(file.Seek(10, kFileOriginEnd));
    EXPECT_EQ(90u, file.Position());
    EXPECT_FALSE(file.Seek(101, kFileOriginBegin));
    EXPECT_EQ(90u, file.Position());
    EXPECT_TRUE(file.Seek(-5, kFileOriginCurrent));
    EXPECT_EQ(85u, file.Position());
    EXPECT_FALSE(file.Seek(-1, kFileOriginBegin));

    char buffer[8];
    // Reading at the end succeeds with a count of 0, so callers must look at the count and not
    // just the result. The form with an offset also moves the position: it was 85 and ends at 98 +
    // 2 = 100.
    EXPECT_TRUE(file.Read(100, 8, buffer, &count));
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(file.Read(98, 8, buffer, &count));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(100u, file.Position());
    EXPECT_TRUE(file.Flush());

    // Permissions belong to the MemoryFile and not to the data: three files share one data object,
    // and the length set through writer is seen by reader.
    MemoryFile reader(kMemFile, file.GetData(), kReadPermission);
    EXPECT_FALSE(reader.Write(1, "x", &count));
    EXPECT_FALSE(reader.SetLength(0));
    EXPECT_TRUE(reader.Read(4, buffer, &count));
    MemoryFile writer(kMemFile, file.GetData(), kWritePermission);
    EXPECT_FALSE(writer.Read(4, buffer, &count));
    EXPECT_TRUE(writer.SetLength(50));
    EXPECT_EQ(50u, reader.Size());

    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.IsOpen());
    // Closing twice is harmless and still reports success, but a closed file refuses reads and
    // seeks and reports size 0.
    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.Read(0, 1, buffer, &count));
    EXPECT_FALSE(reader.Seek(0, kFileOriginBegin));
    EXPECT_EQ(0u, reader.Size());
}

TEST(MemoryFile, EntriesOverABuffer)
{
    char text[] = "archive header";
    // 14 is the text without its terminator, and false leaves the array with this function. The
    // entry has no path and no file system handler, so it can be opened through its fileHandler
    // alone.
    FileSystemEntry entry = MemoryFile::CreateFileSystemEntry(kMemTempAlloc, kReadPermission, text, 14, false);
    EXPECT_EQ(nullptr, entry.handler);
    EXPECT_STREQ("", entry.Path());
    ASSERT_NE(nullptr, entry.fileHandler);

    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kReadPermission, 0));
    EXPECT_EQ(14u, accessor.Size());
    char back[16] = {};
    uint64_t read = 0;
    EXPECT_TRUE(accessor.Seek(8, kFileOriginBegin));
    EXPECT_TRUE(accessor.Read(6, back, &read));
    EXPECT_STREQ("header", back);
    EXPECT_EQ(14u, accessor.Position());
    EXPECT_TRUE(accessor.Close()); // deletes the file and its adapter
    EXPECT_EQ(nullptr, accessor.GetEntry().fileHandler);
    EXPECT_EQ(nullptr, accessor.GetEntry().handlerData);
    EXPECT_STREQ("archive header", text);
}

TEST(IFileAdapter, ANonOwningAdapterLeavesTheFileOpen)
{
    MemoryFile file(kMemFile, nullptr, kReadWritePermission);
    // The file is on the stack, so the adapter is told not to own it; an owning adapter would
    // delete it on Close.
    IFileAdapter* adapter = ORVEL_NEW(IFileAdapter, kMemFile)(&file, kMemFile, false);
    FileSystemEntry entry;
    entry.fileHandler = adapter;
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kWritePermission, 0));
        EXPECT_EQ(&file, accessor.GetEntry().handlerData);
        uint64_t written = 0;
        EXPECT_TRUE(accessor.Write(3, "abc", &written));
        EXPECT_TRUE(accessor.SetLength(2));
        EXPECT_TRUE(accessor.Close());
    }
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(2u, file.Size());
}

TEST(RingBufferMemoryFileData, StreamsThroughRecycledBlocks)
{
    // With 16-byte blocks, the 40 bytes written below take two full blocks and half of a third.
    // Lock is refused, so a null argument is enough here.
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>((size_t)16);
    EXPECT_FALSE(ring->Lock(nullptr));
    std::string stream;
    for (int i = 0; i < 40; ++i)
        stream += (char)('A' + i % 26);
    EXPECT_EQ(40u, ring->Write(0, 40, stream.data()));
    EXPECT_EQ(40u, ring->Size());

    char buffer[64] = {};
    EXPECT_EQ(40u, ring->Read(0, 64, buffer));
    EXPECT_EQ(stream, std::string(buffer, 40));
    EXPECT_EQ(0u, ring->Read(40, 8, buffer)); // at the end: nothing, no waiting

    // The block covering 0 to 15 is freed, but the one covering 16 to 31 stays although it is
    // fully read, so the start offset is 16 and not 32.
    ring->ConsumeReadBytes(32); // the block ending exactly there stays
    EXPECT_EQ(16u, ring->GetStartOffset());
    EXPECT_EQ(0u, ring->Read(8, 4, buffer)); // consumed
    EXPECT_EQ(4u, ring->Read(16, 4, buffer));
    EXPECT_EQ(stream.substr(16, 4), std::string(buffer, 4));

    // Consumed blocks are reused for the next writes.
    EXPECT_EQ(30u, ring->Write(40, 30, std::string(30, 'z').data()));
    // Size is the end of the stream, 40 + 30, and not the number of bytes still held. SetLength
    // below does not move it.
    EXPECT_EQ(70u, ring->Size());
    size_t size = 100;
    EXPECT_EQ(nullptr, ring->GetWritePtr(0, size));
    ring->SetLength(0);
    EXPECT_EQ(70u, ring->Size());
    ring->Release();
}

TEST(RingBufferMemoryFileData, ABlockingWriterWaitsForTheReader)
{
    const size_t kBlock = 65536;
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>(kBlock);
    ring->SetBlocking(true);
    const std::vector<char> chunk(8 * kBlock, 'w');

    std::atomic<bool> wroteBacklog(false);
    std::atomic<bool> wroteMore(false);
    std::thread writer([&] {
        ring->Write(0, chunk.size(), chunk.data()); // up to 8 blocks: no wait
        wroteBacklog = true;
        ring->Write(chunk.size(), 1, "x"); // backlog above 7 blocks: waits once
        wroteMore = true;
    });
    ASSERT_TRUE(WaitFor(wroteBacklog, 2000));
    EXPECT_FALSE(WaitFor(wroteMore, 100));

    // The argument is an offset from the start of the stream, not an increment. Going from kBlock
    // to kBlock + 1 moves the read point into block 1, and that is what frees block 0.
    ring->ConsumeReadBytes(kBlock); // frees nothing: the writer sleeps on
    EXPECT_FALSE(WaitFor(wroteMore, 100));
    ring->ConsumeReadBytes(kBlock + 1); // frees one block
    EXPECT_TRUE(WaitFor(wroteMore, 2000));
    writer.join();
    EXPECT_EQ(8 * kBlock + 1, ring->Size());

    // Switching blocking off releases a waiting writer too.
    std::atomic<bool> released(false);
    std::thread second([&] {
        // The start offset is now one block, so the end at 8 blocks + 2 bytes leaves a backlog
        // just over the limit of 7 blocks.
        ring->Write(ring->Size(), 1, "y"); // backlog 7 blocks + 2 bytes: waits
        released = true;
    });
    EXPECT_FALSE(WaitFor(released, 100));
    ring->SetBlocking(false);
    EXPECT_TRUE(WaitFor(released, 2000));
    second.join();
    ring->Release();
}

// One thread switching blocking on (which remakes the semaphore) while another
// switches it off (which signals it): the signal never meets the semaphore
// being destroyed, as when a converter stops while its thread reads a header.
TEST(RingBufferMemoryFileData, BlockingSwitchedFromTwoThreadsKeepsOneSemaphore)
{
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>((size_t)16);
    std::thread on([ring] {
        for (int i = 0; i < 2000; ++i)
            ring->SetBlocking(true);
    });
    for (int i = 0; i < 2000; ++i)
        ring->SetBlocking(false);
    on.join();
    // Either thread may have made the last switch, so blocking is put off once more after the
    // join, giving Release a known state.
    ring->SetBlocking(false);
    ring->Release();
}
