/*
 * Drives the threaded read manager and its cache of open files against real files in a temporary
 * folder, checking both the bytes delivered and which cache slot holds which path. Several tests
 * go through a helper that requests one command and waits for it, so the slots are inspected only
 * once that command is finished. Slot contents show replacement, closing and request order, while
 * deleting or renaming a file on disk shows whether an open file or its path served a read. The
 * last two tests do without the fixture and cover the process-wide manager and repeated start and
 * stop.
 */
#include <gtest/gtest.h>

#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using filestest::LogCapture;
using filestest::TempFolder;
using filestest::WriteFile;

/// Reads size bytes at offset through the manager and waits for them.
AsyncReadCommand::Status ReadNow(AsyncReadManagerThreaded& manager, const std::string& path, uint64_t offset,
                                 std::string& out, size_t size)
{
    // Dots mark the bytes a read did not write: 8 bytes asked at offset 2 of "abcdef" leave
    // "cdef....".
    out.assign(size, '.');
    AsyncReadCommand command;
    command.fileName = path;
    // Stays valid for size 0 too, where it points at the string's terminator. The string must not
    // be resized before the wait is over, as that could move its bytes.
    command.buffer = &out[0];
    command.size = size;
    command.offset = offset;
    manager.Request(&command);
    // The command lives in this stack frame and the manager was handed its address, so returning
    // before it finishes would leave that address dangling.
    manager.WaitDone(&command);
    return command.status;
}

// Paths in slot order, with "" for a slot that holds no file. Call it after waiting for the
// requests made so far, or the result depends on how far they have got.
std::vector<std::string> SlotPaths(const AsyncReadManagerThreaded& manager)
{
    std::vector<std::string> paths;
    for (int slot = 0; slot < OpenFileCache::kSlotCount; ++slot)
        paths.push_back(manager.GetFileCache().GetSlotPath(slot));
    return paths;
}

// Counts entries that match the whole text and carry the value 1; each comparison adds 0 or 1 to
// the count.
size_t CountMessages(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const auto& message : log.messages)
        count += message.first == text && message.second == 1;
    return count;
}

// Each test gets its own folder and manager, so the slots start empty and no path is left over
// from another test.
class AsyncReadManagerTest : public ::testing::Test
{
protected:
    std::string MakeFile(const std::string& name, const std::string& contents)
    {
        const std::string path = m_Folder / name;
        WriteFile(path, contents);
        return path;
    }

    // Declared before the manager and therefore destroyed after it: the manager is gone before its
    // files' folder is.
    TempFolder m_Folder;
    AsyncReadManagerThreaded m_Manager;
};
}

// Relies on a file system that lets an open file be deleted, as POSIX does; elsewhere the
// assertion on remove ends the test.
TEST_F(AsyncReadManagerTest, ReadsByteRangesAndKeepsFilesOpen)
{
    const std::string path = MakeFile("data.bin", "0123456789abcdef");
    std::string out;
    EXPECT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, path, 3, out, 5));
    EXPECT_EQ("34567", out);

    // The file stays open: its bytes are still readable after it left the disk.
    ASSERT_EQ(0, std::remove(path.c_str()));
    // Bytes 12 to 15 are the last of the 16, so a read ending exactly at the end of the file still
    // completes.
    EXPECT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, path, 12, out, 4));
    EXPECT_EQ("cdef", out);
    EXPECT_EQ(path, SlotPaths(m_Manager)[0]);
}

// Six files compete for five slots. Each holds six bytes, such as "file 1", which is why the reads
// below ask for 6.
TEST_F(AsyncReadManagerTest, ReplacesTheLeastRecentlyUsedFile)
{
    std::vector<std::string> files;
    for (int i = 1; i <= 6; ++i)
        files.push_back(MakeFile("F" + std::to_string(i), "file " + std::to_string(i)));
    std::string out;

    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, files[i], 0, out, 6));
    // The comparison covers every slot, so it also fixes their number at five and the order in
    // which empty ones fill: lowest first.
    EXPECT_EQ(std::vector<std::string>(files.begin(), files.begin() + 5), SlotPaths(m_Manager));

    // F1 again is served from its open file, not reopened: gone from the disk, still read.
    ASSERT_EQ(0, std::remove(files[0].c_str()));
    // Besides reading, this makes F1 the most recently used. The order from oldest is now F2, F3,
    // F4, F5, F1; without this read F6 would replace F1 in slot 0.
    ASSERT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, files[0], 0, out, 6));
    EXPECT_EQ("file 1", out);

    // F6 takes slot 1 (F2, now the least recently used); F2 then goes to F3's slot.
    ASSERT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, files[5], 0, out, 6));
    EXPECT_EQ("file 6", out);
    EXPECT_EQ((std::vector<std::string>{files[0], files[5], files[2], files[3], files[4]}), SlotPaths(m_Manager));
    // F6's read left the order F3, F4, F5, F1, F6, so the file reopened here evicts F3 from slot
    // 2.
    ASSERT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, files[1], 0, out, 6));
    EXPECT_EQ((std::vector<std::string>{files[0], files[5], files[1], files[3], files[4]}), SlotPaths(m_Manager));
}

// After billions of lookups the least recently used file is still the one replaced.
TEST_F(AsyncReadManagerTest, TheLeastRecentlyUsedFileIsReplacedAfterBillionsOfLookups)
{
    std::vector<std::string> files;
    for (int i = 1; i <= 6; ++i)
        files.push_back(MakeFile("F" + std::to_string(i), "file " + std::to_string(i)));
    // A cache used directly, with no manager in between, so its slots can be read right after a
    // lookup.
    OpenFileCache cache;
    // The seven lookups below carry the count past 4294967295, the largest 32-bit value. A cache
    // that compared wrapped counts as plain numbers would take the files used after the wrap for
    // the oldest and replace the wrong one.
    cache.SetUseCounter(0xFFFFFFFFu - 2);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(nullptr, cache.OpenCached(files[i]));
    // Refreshes F1 as in the test above, which leaves F2 in slot 1 as the one to replace.
    ASSERT_NE(nullptr, cache.OpenCached(files[0]));
    ASSERT_NE(nullptr, cache.OpenCached(files[5]));
    std::vector<std::string> paths;
    for (int slot = 0; slot < OpenFileCache::kSlotCount; ++slot)
        paths.push_back(cache.GetSlotPath(slot));
    EXPECT_EQ((std::vector<std::string>{files[0], files[5], files[2], files[3], files[4]}), paths);
}

TEST_F(AsyncReadManagerTest, ReadPastTheEndFailsWithTheBytesUpToTheEnd)
{
    const std::string path = MakeFile("short.bin", "abcdef");
    std::string out;
    // Bytes 2 to 9 are wanted but the file ends after byte 5. The four that exist are delivered
    // although the status is failed, so a filled buffer alone does not mean success.
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, ReadNow(m_Manager, path, 2, out, 8));
    EXPECT_EQ("cdef....", out);
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, ReadNow(m_Manager, path, 100, out, 2));
    EXPECT_EQ("..", out);
    // Offset 6 is the end itself, and zero bytes from there do not reach past it.
    EXPECT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, path, 6, out, 0));
}

TEST_F(AsyncReadManagerTest, MissingFileFailsAndLogsOncePerOpen)
{
    const std::string path = m_Folder / "missing.bin";
    const std::string message = "Could not open file " + path + " for read";
    // Set up before the first request, so that the message of the first failed open is captured.
    // Counts add up over its lifetime, hence 1 and then 2 below.
    LogCapture log;
    std::string out;
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, ReadNow(m_Manager, path, 0, out, 4));
    EXPECT_EQ(1u, CountMessages(log, message));
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, ReadNow(m_Manager, path, 0, out, 4));
    EXPECT_EQ(2u, CountMessages(log, message));
    // A failed open occupies no slot, so missing files cannot push out open ones.
    EXPECT_EQ(std::vector<std::string>(OpenFileCache::kSlotCount), SlotPaths(m_Manager));

    // Every request tries again: once the file exists it is read.
    WriteFile(path, "late");
    EXPECT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, path, 0, out, 4));
    EXPECT_EQ("late", out);
}

TEST_F(AsyncReadManagerTest, ForceCloseMakesTheNextReadReopen)
{
    const std::string path = MakeFile("asset.bin", "old!");
    std::string out;
    ASSERT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, path, 0, out, 4));

    // Closing a path that is not open changes nothing.
    m_Manager.ForceCloseFile(m_Folder / "other.bin");
    EXPECT_EQ(path, SlotPaths(m_Manager)[0]);

    // A new file under the same name: the open one still gives the old bytes
    // until it is closed.
    const std::string replacement = MakeFile("replacement.bin", "new!");
    // The rename replaces the directory entry only; the cache still has the former file open,
    // which is why the next read gives "old!".
    ASSERT_EQ(0, std::rename(replacement.c_str(), path.c_str()));
    ASSERT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, path, 0, out, 4));
    EXPECT_EQ("old!", out);
    m_Manager.ForceCloseFile(path);
    // Checked straight after the call, so ForceCloseFile has to finish the close before it
    // returns.
    EXPECT_EQ("", SlotPaths(m_Manager)[0]);
    ASSERT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, path, 0, out, 4));
    EXPECT_EQ("new!", out);

    // With asset.bin open again, this gives the close of all files two slots to empty.
    MakeFile("second.bin", "2");
    ASSERT_EQ(AsyncReadCommand::kAsyncReadComplete, ReadNow(m_Manager, m_Folder / "second.bin", 0, out, 1));
    m_Manager.ForceCloseAllFiles();
    EXPECT_EQ(std::vector<std::string>(OpenFileCache::kSlotCount), SlotPaths(m_Manager));
}

TEST_F(AsyncReadManagerTest, RequestsThatCannotBeServed)
{
    const std::string path = MakeFile("any.bin", "xyz");
    char buffer[4] = {};
    struct Case
    {
        const char* what;
        // An int, so that a case can hold 7 and -1.
        int request;
        uint64_t size;
        AsyncReadCommand::Status expected;
    };
    // 2^31 is one more than a signed 32-bit integer holds. 2^32 + 3 cut to 32 bits would be 3,
    // exactly the file's length, and would wrongly succeed. The size limit concerns reads only: a
    // close with the same huge size completes.
    const Case cases[] = {
        {"2^31 bytes", AsyncReadCommand::kAsyncReadRequestRead, 0x80000000ull, AsyncReadCommand::kAsyncReadFailed},
        {"2^32 + 3 bytes", AsyncReadCommand::kAsyncReadRequestRead, 0x100000003ull, AsyncReadCommand::kAsyncReadFailed},
        {"unknown request", 7, 3, AsyncReadCommand::kAsyncReadFailed},
        {"negative request", -1, 3, AsyncReadCommand::kAsyncReadFailed},
        {"close of a huge size", AsyncReadCommand::kAsyncReadRequestCloseFile, 0x80000000ull,
         AsyncReadCommand::kAsyncReadComplete},
        {"close all", AsyncReadCommand::kAsyncReadRequestCloseAllFiles, 0, AsyncReadCommand::kAsyncReadComplete},
    };
    for (const Case& c : cases)
    {
        AsyncReadCommand command;
        command.fileName = path;
        command.buffer = buffer;
        command.size = c.size;
        command.request = c.request;
        m_Manager.Request(&command);
        m_Manager.WaitDone(&command);
        EXPECT_EQ(c.expected, command.status.load()) << c.what;
    }
    // Nothing was read into the buffer.
    EXPECT_EQ(std::string(4, '\0'), std::string(buffer, 4));
}

TEST_F(AsyncReadManagerTest, WaitDoneReturnsAtOnceUnlessInProgress)
{
    AsyncReadCommand command;
    EXPECT_EQ(AsyncReadCommand::kAsyncReadNotStarted, command.status.load());
    // Nothing will ever complete this command, so a wait that blocked on it would hang the test.
    m_Manager.WaitDone(&command);
    EXPECT_EQ(AsyncReadCommand::kAsyncReadNotStarted, command.status.load());
    EXPECT_FALSE(command.waiting);

    // Set by hand, without a request, to show that a finished status is left as it is.
    command.status = AsyncReadCommand::kAsyncReadFailed;
    m_Manager.WaitDone(&command);
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, command.status.load());
}

TEST_F(AsyncReadManagerTest, QueuedCommandsAreServedInRequestOrder)
{
    const std::string first = MakeFile("first.bin", "AAAA");
    const std::string second = MakeFile("second.bin", "BBBB");
    // All queued before any wait: read, close, read. The close frees slot 0,
    // so the second file lands there only when the three run in order.
    std::string a(4, '.'), b(4, '.');
    AsyncReadCommand commands[3];
    commands[0].fileName = first;
    commands[0].buffer = &a[0];
    commands[0].size = 4;
    commands[1].fileName = first;
    commands[1].request = AsyncReadCommand::kAsyncReadRequestCloseFile;
    commands[2].fileName = second;
    commands[2].buffer = &b[0];
    commands[2].size = 4;
    // The first read fills slot 0, the close empties it and the second read takes it. Were the
    // second read to overtake the close, its file would land in slot 1.
    for (AsyncReadCommand& command : commands)
        m_Manager.Request(&command);
    for (AsyncReadCommand& command : commands)
    {
        m_Manager.WaitDone(&command);
        // EXPECT rather than ASSERT keeps the loop waiting for the remaining commands after a
        // mismatch; leaving early would end the life of buffers still in use.
        EXPECT_EQ(AsyncReadCommand::kAsyncReadComplete, command.status.load());
    }
    EXPECT_EQ("AAAA", a);
    EXPECT_EQ("BBBB", b);
    EXPECT_EQ(second, SlotPaths(m_Manager)[0]);
    EXPECT_EQ("", SlotPaths(m_Manager)[1]);
}

TEST_F(AsyncReadManagerTest, ACommandCanBeRequestedAgainAfterItFinished)
{
    const std::string path = MakeFile("again.bin", "0123456789");
    char buffer[3];
    AsyncReadCommand command;
    command.fileName = path;
    command.buffer = buffer;
    command.size = 3;
    for (uint64_t offset : {0u, 4u, 7u})
    {
        command.offset = offset;
        m_Manager.Request(&command);
        // The status still says complete from the round before, so Request must have put the
        // command back in progress, or this wait would return with the old bytes. The rounds give
        // "012", "456" and "789".
        m_Manager.WaitDone(&command);
        ASSERT_EQ(AsyncReadCommand::kAsyncReadComplete, command.status.load());
        EXPECT_EQ(std::string("0123456789").substr(offset, 3), std::string(buffer, 3));
    }
}

TEST(AsyncReadManager, FreeFunctionsUseTheProcessManager)
{
    ASSERT_NE(nullptr, GetAsyncReadManager());
    TempFolder folder;
    const std::string path = folder / "global.bin";
    WriteFile(path, "global");
    char buffer[6];
    AsyncReadCommand command;
    command.fileName = path;
    command.buffer = buffer;
    command.size = 6;
    AsyncReadRequest(&command);
    AsyncReadWaitDone(&command);
    EXPECT_EQ(AsyncReadCommand::kAsyncReadComplete, command.status.load());
    EXPECT_EQ("global", std::string(buffer, 6));
    // This manager outlives the test, so files opened here have to be closed or they would stay in
    // its slots after the folder is gone.
    AsyncReadForceCloseFile(path);
    AsyncReadForceCloseAllFiles();
    for (int slot = 0; slot < OpenFileCache::kSlotCount; ++slot)
        EXPECT_EQ("", GetAsyncReadManager()->GetFileCache().GetSlotPath(slot));
}

// Passes if construction and destruction neither hang nor crash. Even rounds close all files with
// none open; odd rounds destroy the manager without having asked anything of it.
TEST(AsyncReadManager, StartsAndStopsRepeatedly)
{
    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<AsyncReadManagerThreaded> manager(new AsyncReadManagerThreaded());
        if (i % 2 == 0)
            manager->ForceCloseAllFiles();
    }
}
