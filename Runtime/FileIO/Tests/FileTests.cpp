/*
 * Drives the stateful File class and the free functions of FileUtilities against real files, and
 * checks the disk with helpers that bypass both. Tests that need files work in a TempFolder of
 * their own, so none carry over; the failing close runs on a mounted memory file system instead.
 * State of the whole process needs more care: the current directory is saved and put back, and the
 * open file limit is changed in a child process.
 */
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"

#include <chrono>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>

using namespace filestest;

TEST(File, ReadsAndWritesFollowThePosition)
{
    TempFolder folder;
    const std::string path = folder / "file";
    WriteFile(path, std::string(105, 'r'));

    File file;
    EXPECT_FALSE(file.IsValid());
    ASSERT_TRUE(file.Open(path, kReadWritePermission));
    EXPECT_TRUE(file.IsValid());
    EXPECT_EQ(105u, file.GetFileLength());
    char buffer[16];
    // Read returns a byte count, so a short read is no failure: 10 bytes asked for at 100 of 105
    // give 5 and leave the position at 105, where the next read gives 0.
    EXPECT_EQ(5u, file.Read(100, buffer, 10));
    EXPECT_EQ(105u, file.GetPosition());
    EXPECT_EQ(0u, file.Read(buffer, 10));
    EXPECT_EQ(105u, file.GetPosition());

    // A write with an offset also moves the position, and the calls without one carry on from
    // there: 3 after this write, 5 after two more bytes, 8 after reading three.
    EXPECT_TRUE(file.Write(0, "abc", 3));
    EXPECT_EQ(3u, file.GetPosition());
    EXPECT_TRUE(file.Write("de", 2));
    EXPECT_EQ(5u, file.GetPosition());
    EXPECT_EQ(3u, file.Read(buffer, 3));
    EXPECT_EQ(8u, file.GetPosition());
    EXPECT_TRUE(file.SetFileLength(50));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(8u, file.GetPosition()); // kept until the next open
    EXPECT_EQ("abcde" + std::string(45, 'r'), ReadFile(path));
    EXPECT_TRUE(file.Close()); // nothing open

    ASSERT_TRUE(file.Open(path, kReadPermission));
    EXPECT_EQ(0u, file.GetPosition());
    EXPECT_FALSE(file.Write("x", 1));
}

TEST(File, OpeningAMissingFileRetriesOnlyWhenAsked)
{
    TempFolder folder;
    const std::string missing = folder / "missing";
    LogCapture log;
    File file;

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(missing, kReadPermission, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));

    start = std::chrono::steady_clock::now();
    // The retry has to be seen in the elapsed time, as both opens end in false. The lower bound
    // proves that this one waited, the upper bound that it gave up.
    EXPECT_FALSE(file.Open(missing, kReadPermission, File::kRetryOpen));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(750));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_FALSE(file.IsValid());
    EXPECT_TRUE(log.messages.empty()); // nothing was open, so nothing failed to close
}

TEST(File, ReportsAFailedClose)
{
    ScriptedMemoryFileSystem memory("t:/");
    ScopedMount mount(&memory);
    File file;
    ASSERT_TRUE(file.Open("t:/x", kWritePermission));
    EXPECT_TRUE(file.Lock(kFileLockExclusive, true) == false); // memory files have no locks
    // Set after the open, so the close is the step that fails. The scripted Close still closes the
    // entry in its base class before it answers false.
    memory.failCloses = true;
    LogCapture log;
    EXPECT_FALSE(file.Close());
    EXPECT_TRUE(log.HasMessage("Closing file t:/x", 1));
    FileSystemEntry root("t:/");
    memory.Delete(root, true);
}

TEST(File, CurrentDirectory)
{
    const std::string previous = File::GetCurrentDirectory();
    File::SetCurrentDirectory("/data/folder");
    EXPECT_EQ("/data/folder", File::GetCurrentDirectory());
    EXPECT_EQ("/data/folder", FileSystem::CurrentDirectory());
    // File and FileSystem share one current directory, so the cleared value would reach later
    // tests without the restore below.
    File::CleanupClass();
    EXPECT_EQ("", File::GetCurrentDirectory());
    File::SetCurrentDirectory(previous);
}

TEST(FileUtilities, ReadingWholeFiles)
{
    TempFolder folder;
    WriteFile(folder / "text", "some text");
    WriteFile(folder / "empty", "");

    // The old text tells two outcomes apart: a missing file leaves the output alone, while an
    // empty file is a success that clears it.
    OrvelStr text = "unchanged";
    EXPECT_FALSE(ReadStringFromFile(&text, folder / "missing"));
    EXPECT_EQ("unchanged", std::string(text.c_str()));
    EXPECT_TRUE(ReadStringFromFile(&text, folder / "text"));
    EXPECT_EQ("some text", std::string(text.c_str()));
    EXPECT_TRUE(ReadStringFromFile(&text, folder / "empty"));
    EXPECT_TRUE(text.empty());

    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    bytes.push_back(42);
    EXPECT_FALSE(ReadBufferFromFile(&bytes, folder / "missing"));
    ASSERT_EQ(1u, bytes.size());
    EXPECT_TRUE(ReadBufferFromFile(&bytes, folder / "text"));
    EXPECT_EQ("some text", std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(ReadBufferFromFile(&bytes, folder / "empty"));
    EXPECT_EQ(0u, bytes.size());

    // A folder opens but cannot be read: the output is emptied.
    ASSERT_EQ(0, mkdir((folder / "dir").c_str(), 0755));
    // Puts a byte back, as the empty file has just left the buffer at size 0 and the clearing
    // could not be seen otherwise.
    bytes.push_back(1);
    EXPECT_FALSE(ReadBufferFromFile(&bytes, folder / "dir"));
    EXPECT_EQ(0u, bytes.size());

    // Zeroed and one byte longer than the read, so the result ends in a terminator. Offset 5 of
    // "some text" is the second t-word's start, and 3 bytes from there are "tex".
    char part[4] = {};
    EXPECT_TRUE(ReadFromFile(folder / "text", part, 5, 3));
    EXPECT_STREQ("tex", part);
    EXPECT_FALSE(ReadFromFile(folder / "missing", part, 0, 3));
}

TEST(FileUtilities, QueriesMakeRelativePathsAbsolute)
{
    TempFolder folder;
    WriteFile(folder / "file", "x");
    ASSERT_EQ(0, mkdir((folder / "dir").c_str(), 0755));
    const std::string previous = FileSystem::SetCurrentDirectory(folder.Path());

    EXPECT_TRUE(IsDirectoryCreated("dir"));
    EXPECT_FALSE(IsDirectoryCreated("file"));
    EXPECT_TRUE(IsFileCreated("file"));
    EXPECT_FALSE(IsFileCreated("dir"));
    EXPECT_FALSE(IsFileCreated("missing"));
    EXPECT_TRUE(IsPathCreated(folder / "dir"));
    EXPECT_EQ(folder / "file", PathToAbsolutePath("file"));
    EXPECT_TRUE(IsAbsoluteFilePath(folder.Path()));
    EXPECT_FALSE(IsAbsoluteFilePath("file"));
    EXPECT_EQ(1u, GetFileLength(folder / "file"));
    EXPECT_FALSE(isHiddenFile(folder / "file"));

    FileSystem::SetCurrentDirectory(previous);
}

TEST(FileUtilities, DeletingAndMoving)
{
    TempFolder folder;
    ASSERT_EQ(0, mkdir((folder / "dir").c_str(), 0755));
    WriteFile(folder / "dir/file", "x");
    EXPECT_FALSE(DeleteFile(folder / "dir"));
    EXPECT_TRUE(DeleteFile(folder / "dir/file"));
    WriteFile(folder / "dir/file", "x");
    // The file is written again first, so this call has to clear a folder that is not empty.
    EXPECT_TRUE(DeleteFileOrDirectory(folder / "dir"));
    EXPECT_FALSE(Exists(folder / "dir"));

    WriteFile(folder / "new", "new");
    WriteFile(folder / "old", "old");
    EXPECT_TRUE(MoveReplaceFile(folder / "new", folder / "old"));
    EXPECT_EQ("new", ReadFile(folder / "old"));
    EXPECT_FALSE(Exists(folder / "new"));
    EXPECT_FALSE(Exists(folder / "old.bak"));

    ASSERT_EQ(0, mkdir((folder / "folder").c_str(), 0755));
    LogCapture log;
    EXPECT_FALSE(MoveReplaceFile(folder / "folder", folder / "elsewhere"));
    EXPECT_TRUE(log.HasMessage("Path " + (folder / "folder") + " is a directory", 1));
    EXPECT_TRUE(IsFolder(folder / "folder"));
}

TEST(FileUtilities, FolderContents)
{
    TempFolder folder;
    ASSERT_EQ(0, mkdir((folder / "a").c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder / "a/b").c_str(), 0755));
    WriteFile(folder / "a/b/c", "");
    WriteFile(folder / "a/.hidden", "");
    WriteFile(folder / "top", "");

    std::set<std::string> deep;
    EXPECT_TRUE(GetDeepFolderContentsAtPath(folder.Path(), deep));
    EXPECT_EQ((std::set<std::string>{ folder / "a", folder / "a/.hidden", folder / "a/b", folder / "a/b/c", folder / "top" }),
              deep);

    std::set<std::string> visible;
    // Lists one level: a/b is there, a/b/c below it is not, and the filter drops a/.hidden.
    EXPECT_TRUE(GetFolderContentsAtPath(folder / "a", kEnumerateSkipHiddenFiles, visible));
    EXPECT_EQ((std::set<std::string>{ folder / "a/b" }), visible);
    std::set<std::string> none;
    // A missing folder counts as an empty one here, not as an error.
    EXPECT_TRUE(GetFolderContentsAtPath(folder / "missing", kEnumerateAll, none));
    EXPECT_TRUE(none.empty());
}

TEST(FileUtilities, FilesInUse)
{
    TempFolder folder;
    WriteFile(folder / "file", "x");
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Path()));
    // flock ties the lock to this open of the file, so a second open in the same process conflicts
    // with it just as another process would. Closing the descriptor drops the lock.
    const int descriptor = open((folder / "file").c_str(), O_RDONLY);
    ASSERT_EQ(0, flock(descriptor, LOCK_EX));
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder / "file"));
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder.Path()));
    close(descriptor);
}

TEST(FileUtilities, SetupFileLimitsRaisesTheOpenFileLimit)
{
    // The limit belongs to the process, so a child changes it and exits. One outcome of two must
    // hold: raised and silent, or refused and reported, gives exit code 0; both or neither gives
    // 1.
    EXPECT_EXIT(
        {
            LogCapture log;
            SetupFileLimits();
            struct rlimit limit;
            getrlimit(RLIMIT_NOFILE, &limit);
            const bool raised = limit.rlim_cur == 10240 && limit.rlim_max == 10240;
            const bool reported = log.HasConsoleText("setrlimit() failed with errno=");
            std::_Exit(raised != reported ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
