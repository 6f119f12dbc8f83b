/*
 * Tests the memory file system through a fixture that holds a new instance under "mem:/", so no
 * test sees another's files. Helpers turn a path into an entry, open it with a FileAccessor and
 * move whole strings in or out, which lets most tests compare plain text or path lists. Other
 * tests call the file system directly for moves, deletion, enumeration and contents locks. Those
 * with threads rely on one lock order, the file system's lock before a contents' lock, and on
 * contents that outlive the node naming them.
 */
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/Memory/MemoryFileData.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace filestest;

namespace
{
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    MemoryFileSystemTest() : fs("mem:/") {}

    // Binds the path to the fixture's file system without looking up a mounted one. Making an
    // entry creates no node, so it may name something that does not exist.
    FileSystemEntry Entry(const char* path) { return FileSystemEntry(path, fs); }

    // The default permission replaces old contents, while kAppendPermission adds to them. ASSERT
    // macros need a void function and return from this helper alone, so the calling test goes on
    // after a failure here.
    void Write(const char* path, const std::string& contents, FilePermission permission = kWritePermission)
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(Entry(path), permission, 0)) << path;
        uint64_t written = 0;
        ASSERT_TRUE(file.Write(contents.size(), contents.data(), &written));
        ASSERT_TRUE(file.Close());
    }

    // Returns "<closed>" if the open fails, which keeps a missing file apart from an empty one.
    // The string starts as zeros, so a short read shows up as a mismatch in the caller's
    // comparison.
    std::string Read(const char* path)
    {
        FileAccessor file;
        if (!file.Open(Entry(path), kReadPermission, 0))
            return "<closed>";
        std::string contents((size_t)file.Size(), '\0');
        uint64_t read = 0;
        if (!contents.empty())
            file.Read(contents.size(), &contents[0], &read);
        return contents;
    }

    void MakeFolder(const char* path)
    {
        FileSystemEntry entry = Entry(path);
        ASSERT_TRUE(fs.CreateAsDir(entry)) << path;
    }

    // Starts from a null cursor and collects all rows of a single Enumerate call. Row order is
    // kept, so comparing the result with a Paths value checks the sorting as well as the names.
    std::vector<std::string> List(const char* path, bool recursive, FileEnumerationFlag flags = kEnumerateAll)
    {
        dynamic_array<FileEntryInfo> rows(kMemDynamicArray);
        void* cursor = nullptr;
        EXPECT_TRUE(fs.Enumerate(path, &rows, recursive, &cursor, flags)) << path;
        std::vector<std::string> paths;
        for (size_t i = 0; i < rows.size(); ++i)
            paths.push_back(rows[i].path);
        return paths;
    }

    // The node is used without a null check, so the path must exist.
    uint32_t OpenState(const char* path) { return fs.FindNode(path)->openState; }

    MemoryFileSystem fs;
};

typedef std::vector<std::string> Paths;
}

TEST_F(MemoryFileSystemTest, PathsAreFoundIgnoringCaseAndPrefix)
{
    EXPECT_EQ("mem:", fs.GetMountPoint());
    Write("mem:/Data/A.TXT", "abc");
    std::string key;
    // Four spellings lead to one key: everything up to and including "mem:/" is dropped, letters
    // are lowered and a trailing slash is removed.
    for (const char* path : { "mem:/Data/A.TXT", "mem:/data/a.txt", "x/mem:/data/a.txt", "mem:/DATA/a.txt/" })
    {
        fs.GetRelativeCaseInsensitivePath(path, key);
        EXPECT_EQ("data/a.txt", key) << path;
        EXPECT_TRUE(Entry(path).Exists()) << path;
        EXPECT_EQ("abc", Read(path)) << path;
    }
    // The prefix may stand anywhere in the path for CanHandle, but must come first for
    // IsAbsoluteFilePath.
    EXPECT_TRUE(fs.CanHandle("x/mem:/y"));
    EXPECT_FALSE(fs.CanHandle("/disk/y"));
    EXPECT_TRUE(fs.IsAbsoluteFilePath("mem:/y"));
    EXPECT_FALSE(fs.IsAbsoluteFilePath("x/mem:/y"));
    EXPECT_EQ("mem:/y", fs.ToAbsolute("y"));
    EXPECT_STREQ("Memory", fs.Name());

    // Folders are not needed for the files below them.
    EXPECT_FALSE(Entry("mem:/data").Exists());
    MakeFolder("mem:/data");
    // Listed paths are built from the key, so "Data/A.TXT" comes back in lower case. Their prefix
    // follows the query: "data" without "mem:/" gives "data/a.txt".
    EXPECT_EQ((Paths{ "mem:/data/a.txt" }), List("mem:/data", false));
    EXPECT_EQ((Paths{ "data/a.txt" }), List("data", false));
}

TEST_F(MemoryFileSystemTest, OpeningCreatesOnlyForWriting)
{
    EXPECT_EQ("<closed>", Read("mem:/new.bin"));
    // The failed read just before must not have left a node behind.
    EXPECT_FALSE(Entry("mem:/new.bin").Exists());
    Write("mem:/new.bin", "0123456789");
    EXPECT_EQ("0123456789", Read("mem:/new.bin"));
    EXPECT_EQ(10u, fs.Size(Entry("mem:/new.bin")));

    Write("mem:/new.bin", "abc", kAppendPermission);
    EXPECT_EQ("0123456789abc", Read("mem:/new.bin"));
    // Opening for plain writing drops the 13 bytes already there, so two bytes are left and not
    // "xy" followed by the old tail.
    Write("mem:/new.bin", "xy", kWritePermission);
    EXPECT_EQ("xy", Read("mem:/new.bin"));

    // A folder opens for reading as an empty file, never for writing.
    MakeFolder("mem:/folder");
    EXPECT_EQ("", Read("mem:/folder"));
    FileAccessor writer;
    EXPECT_FALSE(writer.Open(Entry("mem:/folder"), kWritePermission, 0));
    FileAccessor odd;
    EXPECT_FALSE(odd.Open(Entry("mem:/new.bin"), (FilePermission)9, 0));
    EXPECT_EQ(0u, fs.Size(Entry("mem:/folder")));
}

TEST_F(MemoryFileSystemTest, WritersExcludeOthers)
{
    Write("mem:/f", "data");
    {
        // The scope ends the two refused accessors before the node's state is checked again.
        // Neither refusal may disturb the writer, whose Close must bring the node back to not
        // open.
        FileAccessor writer;
        ASSERT_TRUE(writer.Open(Entry("mem:/f"), kReadWritePermission, 0));
        EXPECT_EQ((uint32_t)MemoryFileSystem::kNodeOpenForWrite, OpenState("mem:/f"));
        EXPECT_TRUE(Entry("mem:/f").IsLocked());
        FileAccessor second;
        EXPECT_FALSE(second.Open(Entry("mem:/f"), kWritePermission, 0));
        FileAccessor reader;
        EXPECT_FALSE(reader.Open(Entry("mem:/f"), kReadPermission, 0));
        EXPECT_TRUE(writer.Close());
    }
    EXPECT_EQ((uint32_t)MemoryFileSystem::kNodeNotOpen, OpenState("mem:/f"));
    EXPECT_FALSE(Entry("mem:/f").IsLocked());

    // Readers already open do not stop a writer.
    FileAccessor reader;
    ASSERT_TRUE(reader.Open(Entry("mem:/f"), kReadPermission, 0));
    FileAccessor writer;
    EXPECT_TRUE(writer.Open(Entry("mem:/f"), kWritePermission, 0));
}

TEST_F(MemoryFileSystemTest, ReadersShareTheNode)
{
    Write("mem:/f", "data");
    FileAccessor first;
    FileAccessor second;
    ASSERT_TRUE(first.Open(Entry("mem:/f"), kReadPermission, 0));
    ASSERT_TRUE(second.Open(Entry("mem:/f"), kReadPermission, 0));
    EXPECT_TRUE(first.Close());
    // The node stays open for reading until its last reader closes, so a first Close must not
    // reset the state while the second reader is still there.
    EXPECT_EQ((uint32_t)MemoryFileSystem::kNodeOpenForRead, OpenState("mem:/f"));
    EXPECT_TRUE(second.Close());
    EXPECT_EQ((uint32_t)MemoryFileSystem::kNodeNotOpen, OpenState("mem:/f"));
    FileSystemEntry closed = Entry("mem:/f");
    EXPECT_FALSE(fs.Close(closed)); // nothing open
}

TEST_F(MemoryFileSystemTest, Deleting)
{
    FileSystemEntry root = Entry("mem:/");
    // The root cannot be deleted, even recursively.
    EXPECT_FALSE(fs.Delete(root, true));

    MakeFolder("mem:/a");
    Write("mem:/a/x", "1");
    // "a.txt" and "ab" begin with the same letter as the folder "a" but are not inside it.
    // Deleting "a" must match children by "a/" and not by "a", or both would be lost.
    Write("mem:/a.txt", "2");
    Write("mem:/ab", "3");
    FileSystemEntry a = Entry("mem:/a");
    // Without the recursive flag a folder must be empty: this fails while a/x exists and succeeds
    // once x is deleted.
    EXPECT_FALSE(fs.Delete(a, false));
    FileSystemEntry x = Entry("mem:/a/x");
    EXPECT_TRUE(fs.Delete(x, false));
    EXPECT_TRUE(fs.Delete(a, false));
    EXPECT_TRUE(Entry("mem:/a.txt").Exists());
    EXPECT_TRUE(Entry("mem:/ab").Exists());

    MakeFolder("mem:/t");
    MakeFolder("mem:/t/u");
    Write("mem:/t/u/v", "4");
    FileSystemEntry t = Entry("mem:/t");
    EXPECT_TRUE(fs.Delete(t, true));
    EXPECT_FALSE(Entry("mem:/t/u/v").Exists());
    FileSystemEntry missing = Entry("mem:/none");
    EXPECT_FALSE(fs.Delete(missing, true));

    // An open file keeps its contents alive.
    FileAccessor reader;
    ASSERT_TRUE(reader.Open(Entry("mem:/ab"), kReadPermission, 0));
    FileSystemEntry ab = Entry("mem:/ab");
    // Deletion takes the node away from the file system, while the reader opened before holds on
    // to the contents and can still read '3'.
    EXPECT_TRUE(fs.Delete(ab, false));
    char byte = 0;
    uint64_t read = 0;
    EXPECT_TRUE(reader.Read(1, &byte, &read));
    EXPECT_EQ('3', byte);
}

TEST_F(MemoryFileSystemTest, Enumerating)
{
    MakeFolder("mem:/a");
    MakeFolder("mem:/a/x");
    Write("mem:/a/x/y", "");
    Write("mem:/a.txt", "");
    EXPECT_EQ((Paths{ "mem:/a/x" }), List("mem:/a", false));
    EXPECT_EQ((Paths{ "mem:/a/x", "mem:/a/x/y" }), List("mem:/a/", true));
    // Without recursion only direct children are listed, so a/x and a/x/y are absent.
    EXPECT_EQ((Paths{ "mem:/a", "mem:/a.txt" }), List("mem:/", false));
    // Key order is byte order: "." sorts before "/".
    EXPECT_EQ((Paths{ "mem:/a", "mem:/a.txt", "mem:/a/x", "mem:/a/x/y" }), List("mem:/", true));

    dynamic_array<FileEntryInfo> rows(kMemDynamicArray);
    void* cursor = nullptr;
    EXPECT_FALSE(fs.Enumerate("mem:/missing", &rows, false, &cursor, kEnumerateAll));
    EXPECT_EQ(0u, rows.size());

    MakeFolder("mem:/f");
    MakeFolder("mem:/f/.git");
    MakeFolder("mem:/f/CVS");
    for (const char* file : { "mem:/f/.hidden", "mem:/f/a~", "mem:/f/x.TMP", "mem:/f/plain" })
        Write(file, "");
    // Both folders come back and none of the files. "CVS" is listed as "cvs" because the lowered
    // key is what is stored.
    EXPECT_EQ((Paths{ "mem:/f/.git", "mem:/f/cvs" }), List("mem:/f", false, (FileEnumerationFlag)10));
    EXPECT_EQ((Paths{ "mem:/f/.hidden", "mem:/f/a~", "mem:/f/plain", "mem:/f/x.tmp" }),
              List("mem:/f", false, kEnumerateSkipVisibleDirectories));
    // Ignored names here are .git, .hidden, a~ and cvs. A temp file is not among them, so x.tmp
    // stays, and the temp flag below removes it and nothing else.
    EXPECT_EQ((Paths{ "mem:/f/plain", "mem:/f/x.tmp" }), List("mem:/f", false, kEnumerateSkipIgnoredNames));
    EXPECT_EQ((Paths{ "mem:/f/.git", "mem:/f/.hidden", "mem:/f/a~", "mem:/f/cvs", "mem:/f/plain" }),
              List("mem:/f", false, kEnumerateSkipTempFiles));
    // All six entries remain: two folders and four files. A leading dot does not make a name
    // hidden in this file system, so the hidden flags drop nothing.
    EXPECT_EQ(6u, List("mem:/f", false, kEnumerateSkipHiddenFiles | kEnumerateSkipHiddenDirectories).size());

    // A key longer than a row holds is left out, never cut; one that fits is listed whole.
    const std::string fits = "mem:/" + std::string(1030, 'k');
    const std::string tooLong = "mem:/" + std::string(1100, 'k');
    char byte = 'x';
    ASSERT_TRUE(fs.CreateFileFromData(fits.c_str(), &byte, 1, false));
    ASSERT_TRUE(fs.CreateFileFromData(tooLong.c_str(), &byte, 1, false));
    const Paths all = List("mem:/", false);
    EXPECT_EQ(1, std::count(all.begin(), all.end(), fits));
    for (const std::string& path : all)
        EXPECT_LE(path.size(), 1039u);
}

TEST_F(MemoryFileSystemTest, MovingFiles)
{
    Write("mem:/a", "A");
    FileSystemEntry a = Entry("mem:/a");
    FileSystemEntry b = Entry("mem:/b");
    EXPECT_TRUE(fs.AtomicMove(a, b));
    EXPECT_EQ("A", Read("mem:/b"));
    // The entry still holds its old path after the move, so it now names nothing and can serve as
    // a missing source or a free target below.
    EXPECT_FALSE(a.Exists());
    EXPECT_FALSE(fs.AtomicMove(a, b)); // the source is gone

    MakeFolder("mem:/folder");
    FileSystemEntry folder = Entry("mem:/folder");
    // A folder can be neither source nor target, and moving a file onto itself is refused too.
    EXPECT_FALSE(fs.AtomicMove(folder, a));
    EXPECT_FALSE(fs.AtomicMove(b, folder));
    EXPECT_FALSE(fs.AtomicMove(b, b));

    Write("mem:/c", "C");
    FileSystemEntry c = Entry("mem:/c");
    {
        // A target open for writing blocks the move. Leaving the scope closes the writer without
        // an explicit Close, which lets the same move succeed and replace the contents of b.
        FileAccessor writer;
        ASSERT_TRUE(writer.Open(Entry("mem:/b"), kReadWritePermission, 0));
        EXPECT_FALSE(fs.AtomicMove(c, b));
    }
    EXPECT_TRUE(fs.AtomicMove(c, b));
    EXPECT_EQ("C", Read("mem:/b"));
}

TEST_F(MemoryFileSystemTest, CreatingFromDataReplacesContents)
{
    Write("mem:/img", "old");
    FileAccessor reader;
    ASSERT_TRUE(reader.Open(Entry("mem:/img"), kReadPermission, 0));
    char image[] = "new bytes";
    // The file gets new contents over the image array instead of having its old bytes overwritten,
    // so the reader opened earlier still sees "old" while a new one sees "new bytes".
    EXPECT_TRUE(fs.CreateFileFromData("mem:/img", image, 9, false));
    EXPECT_EQ("new bytes", Read("mem:/img"));
    char old[4] = {};
    uint64_t read = 0;
    EXPECT_TRUE(reader.Read(0, 3, old, &read));
    EXPECT_STREQ("old", old);

    void* block = nullptr;
    uint64_t size = 0;
    EXPECT_TRUE(fs.LockFileData("mem:/img", &block, &size));
    // The locked block is the array itself and not a copy, so image must stay in place while the
    // file uses it.
    EXPECT_EQ(image, block);
    EXPECT_EQ(9u, size);
    EXPECT_TRUE(fs.UnlockFileData("mem:/img", &block));
    EXPECT_FALSE(fs.LockFileData("mem:/missing", &block, &size));
    EXPECT_FALSE(fs.UnlockFileData("mem:/missing", &block));
}

TEST_F(MemoryFileSystemTest, LockedContentsAreUnlockedWithoutWaitingForTheFileSystem)
{
    // One thread locks and unlocks a file's contents while another asks for its
    // size, which takes the file system's lock and then the contents'. Both
    // finish: the locks are taken in one order.
    char image[] = "contents";
    ASSERT_TRUE(fs.CreateFileFromData("mem:/locked", image, 8, false));
    std::atomic<bool> stop(false);
    std::atomic<int> finished(0);
    std::thread locker([&]() {
        for (int i = 0; i < 3000; ++i)
        {
            void* block = nullptr;
            uint64_t size = 0;
            // ADD_FAILURE does not leave the loop, so the round goes on to the unlock.
            if (!fs.LockFileData("mem:/locked", &block, &size) || size != 8 || block != image)
                ADD_FAILURE() << "lock " << i;
            // Yields while the contents are locked, giving the other thread a chance to ask for
            // the size at the moment when a wrong lock order would hang.
            std::this_thread::yield();
            if (!fs.UnlockFileData("mem:/locked", &block))
                ADD_FAILURE() << "unlock " << i;
        }
        // Set after the last unlock, so the sizer keeps competing for the locks until the locker's
        // rounds are over.
        stop = true;
        ++finished;
    });
    std::thread sizer([&]() {
        FileSystemEntry entry = Entry("mem:/locked");
        while (!stop)
        {
            if (fs.Size(entry) != 8)
                ADD_FAILURE() << "size";
            // Without a pause this loop can keep the lock from the locker for
            // most of a time slice: under a race detector on a loaded machine
            // the locker's 3,000 rounds then took longer than the deadline.
            std::this_thread::yield();
        }
        ++finished;
    });
    // Polls with a deadline before joining, because joining a deadlocked thread would never
    // return.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (finished < 2)
    {
        fprintf(stderr, "LockFileData and Size deadlocked\n");
        fflush(stderr);
        // Ends the process without running destructors. Returning would destroy threads that are
        // still joinable, which calls std::terminate, and joining them would hang.
        std::_Exit(1);
    }
    locker.join();
    sizer.join();
}

TEST_F(MemoryFileSystemTest, LockedContentsOutliveTheirReplacement)
{
    Write("mem:/img", "old");
    void* block = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(fs.LockFileData("mem:/img", &block, &size));
    ASSERT_EQ(3u, size);
    // Replaced and deleted by another thread while locked (the holder of a
    // contents' lock calls nothing that takes the file system's): the block
    // stays readable and is unlocked once.
    char image[] = "new bytes";
    // The join below guarantees that both the replacement and the deletion are done before the
    // block is read, so the comparison does not depend on timing.
    std::thread other([&]() {
        EXPECT_TRUE(fs.CreateFileFromData("mem:/img", image, 9, false));
        FileSystemEntry entry = Entry("mem:/img");
        EXPECT_TRUE(fs.Delete(entry, false));
    });
    other.join();
    EXPECT_EQ(0, memcmp(block, "old", 3));
    // The path has no node by now, so the unlock has to find the old contents by the block. The
    // second call fails because that lock has already been given back.
    EXPECT_TRUE(fs.UnlockFileData("mem:/img", &block));
    EXPECT_FALSE(fs.UnlockFileData("mem:/img", &block));
}

TEST_F(MemoryFileSystemTest, UnsupportedOperationsLeaveTheErrorAlone)
{
    Write("mem:/f", "x");
    FileSystemEntry entry = Entry("mem:/f");
    FileSystemEntry other = Entry("mem:/g");
    Hash128 hash;
    // Set beforehand to a value none of these calls should produce, so that any call writing
    // lastError, even to report success, would be noticed at the end.
    entry.lastError = kFileSystemErrorAccessDenied;
    EXPECT_FALSE(fs.SetFlags(entry, 16, 16));
    EXPECT_FALSE(fs.MoveToTrash(entry));
    EXPECT_FALSE(fs.Target(entry, other));
    EXPECT_FALSE(fs.Copy(entry, other));
    EXPECT_FALSE(fs.MakeLocal(entry, false));
    EXPECT_FALSE(fs.HasFastHash(entry, hash));
    EXPECT_FALSE(fs.Lock(entry, kFileLockExclusive));
    EXPECT_FALSE(fs.Touch(entry));
    EXPECT_FALSE(fs.IsHidden(entry));
    EXPECT_FALSE(fs.IsSymLink(entry));
    EXPECT_EQ(kFileSystemErrorAccessDenied, entry.lastError);
    // These queries have no failure result, so an unsupported one answers with a
    // default-constructed value.
    EXPECT_TRUE(fs.GetAssetGUID(entry) == OrvelGUID());
    EXPECT_TRUE(fs.LastModified(entry) == DateTime());
}

TEST_F(MemoryFileSystemTest, QueriesAndCreation)
{
    EXPECT_TRUE(fs.IsEmpty());
    FileSystemEntry file = Entry("mem:/dir/file");
    // The file is created before its folder has a node, and "mem:/dir" can still be added
    // afterwards. Creating either of them a second time is refused.
    EXPECT_TRUE(fs.CreateAsFile(file));
    EXPECT_FALSE(fs.CreateAsFile(file));
    EXPECT_FALSE(fs.IsEmpty());
    EXPECT_FALSE(fs.IsDir(file));
    FileSystemEntry dir = Entry("mem:/dir");
    EXPECT_TRUE(fs.CreateAsDir(dir));
    EXPECT_FALSE(fs.CreateAsDir(dir));
    EXPECT_TRUE(fs.IsDir(dir));

    std::string parent;
    EXPECT_TRUE(fs.Parent(file, parent));
    EXPECT_EQ("mem:/dir", parent);
    FileSystemEntry orphan = Entry("mem:/none/x");
    // A parent is reported only if it has a node of its own: "mem:/dir" was created above,
    // "mem:/none" was not.
    EXPECT_FALSE(fs.Parent(orphan, parent));
    EXPECT_STREQ("file", fs.Filename(file));

    // The entry-level parent is found through the file system.
    ScopedMemoryFileSystem mounted;
    FileSystemEntry child("mem:/p/q");
    FileSystemEntry up;
    EXPECT_FALSE(child.Parent(&up)); // no node for mem:/p
    EXPECT_STREQ("", up.Path());
}
