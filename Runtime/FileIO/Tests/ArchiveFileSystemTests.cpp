/*
 * Exercises ArchiveFileSystem from the outside: test archives are built in memory, written to a
 * temporary folder or passed as raw bytes, mounted, and then queried through the FileSystemHandler
 * interface. Small helpers turn a whole read or a whole enumeration into plain strings, so a test
 * compares values instead of stepping through file calls. Most tests own a private
 * ArchiveFileSystem. The last one works on the global gFileSystem instead and must shut it down
 * and start it again around each mount, because handlers installed there would otherwise stay for
 * later tests.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/FileIO/Archive/ArchiveFileSystem.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/HandlerChain.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace ArchiveStorageHeader;
using namespace archivetest;
using filestest::TempFolder;

namespace
{
// Opens, reads and closes in one go, and reports failure in the returned text: "<missing>" when
// the open fails, "<failed>" when the read does. The result is cut to the bytes actually read, so
// a short read shows up as shorter text and not as trailing NULs.
std::string ReadThrough(FileSystemHandler& handler, const std::string& path)
{
    FileSystemEntry entry(path.c_str(), handler);
    FileAccessor file;
    if (!file.Open(entry, kReadPermission, 0))
        return "<missing>";
    std::string out(file.Size(), '\0');
    uint64_t actual = 0;
    const bool ok = file.Read(out.size(), &out[0], &actual);
    file.Close();
    return ok ? out.substr(0, actual) : "<failed>";
}

// Packs the name and content pairs in the order given. Only the finished bytes are returned, so
// the caller decides whether they go to a file or are mounted from memory.
std::string ArchiveWith(const std::vector<std::pair<std::string, std::string> >& files,
                        CompressionType type = kCompressionLz4)
{
    ArchiveTestWriter writer;
    for (const auto& file : files)
        writer.AddFile(file.first, file.second);
    writer.SetUniformBlocks(type, 4096);
    return writer.WriteOrvelFS();
}

// Flattens the rows to strings, with a trailing "/" marking directories, so one comparison covers
// path, kind and order. Nothing is sorted here, which means the expected lists also fix the order
// in which the handler reports its nodes. The handler's return value goes to result when a pointer
// is given, since an empty list alone cannot tell failure from an empty folder.
std::vector<std::string> Listing(FileSystemHandler& handler, const char* path, bool recursive,
                                 FileEnumerationFlag flags = kEnumerateAll, bool* result = nullptr)
{
    dynamic_array<FileEntryInfo> rows(kMemTempAlloc);
    const bool ok = handler.Enumerate(path, &rows, recursive, nullptr, flags);
    if (result != nullptr)
        *result = ok;
    std::vector<std::string> paths;
    for (const FileEntryInfo& row : rows)
        paths.push_back(std::string(row.path) + (row.isDirectory ? "/" : ""));
    return paths;
}
}

// The mount point may be given with a trailing slash but is kept without it. Lookup strips the
// prefix and at most one slash after it, then compares the rest exactly, including case.
TEST(ArchiveFileSystem, PathsBehindTheMountPoint)
{
    TempFolder folder;
    ASSERT_TRUE(WriteArchiveFile(folder / "bundle", ArchiveWith({ { "CAB-9a/CAB-9a.resS", "resource bytes" } })));
    ArchiveFileSystem archives("archive:/");
    EXPECT_EQ("archive:", archives.GetMountPoint());
    EXPECT_STREQ("Archive", archives.Name());
    EXPECT_FALSE(archives.HasMountedArchives());
    ASSERT_TRUE(archives.MountArchive((folder / "bundle").c_str(), nullptr));
    EXPECT_TRUE(archives.HasMountedArchives());

    struct Case
    {
        const char* path;
        bool found;
    };
    // The first three spellings reduce to the same node path. With two slashes one is left over,
    // so "/CAB-9a/CAB-9a.resS" matches nothing, and a prefix in the wrong case or in the middle of
    // the path is not stripped at all.
    const Case cases[] = {
        { "archive:/CAB-9a/CAB-9a.resS", true },
        { "archive:CAB-9a/CAB-9a.resS", true },
        { "CAB-9a/CAB-9a.resS", true },
        { "archive://CAB-9a/CAB-9a.resS", false },
        { "Archive:/CAB-9a/CAB-9a.resS", false },
        { "archive:/cab-9a/cab-9a.ress", false },
        { "x/archive:/CAB-9a/CAB-9a.resS", false },
    };
    for (const Case& c : cases)
    {
        // The raw node pointer is only looked at while the mutex is held. Exists runs under the
        // same lock, so it must remain callable by a thread that already owns the mutex.
        Mutex::AutoLock lock(archives.GetMutex());
        EXPECT_EQ(c.found, archives.FindItemByPath(c.path).node != nullptr) << c.path;
        FileSystemEntry entry(c.path, archives);
        EXPECT_EQ(c.found, archives.Exists(entry)) << c.path;
    }
    // CanHandle is looser than lookup: it accepts the mount point anywhere in the path, while
    // IsAbsoluteFilePath wants it at the start. A true answer from CanHandle therefore does not
    // mean the path can be found.
    EXPECT_TRUE(archives.CanHandle("x/archive:/y"));
    EXPECT_FALSE(archives.CanHandle("Archive:/y"));
    EXPECT_TRUE(archives.IsAbsoluteFilePath("archive:/y"));
    EXPECT_FALSE(archives.IsAbsoluteFilePath("x/archive:/y"));
    EXPECT_EQ("archive:/y", archives.ToAbsolute("y"));
    EXPECT_STREQ("CAB-9a", archives.GetLocalPath("archive:/CAB-9a"));

    EXPECT_EQ("resource bytes", ReadThrough(archives, "archive:/CAB-9a/CAB-9a.resS"));
    FileSystemEntry entry("archive:/CAB-9a/CAB-9a.resS", archives);
    EXPECT_EQ(14u, archives.Size(entry));
    // Filename hands back the entry's full path, mount point included, and not just the last
    // component.
    EXPECT_STREQ(entry.path, archives.Filename(entry));
    FileSystemEntry missing("archive:/nothing", archives);
    // A missing file has size 0, the same as an empty one, so callers need Exists or Open to tell
    // the two apart.
    EXPECT_EQ(0u, archives.Size(missing));
    EXPECT_EQ("<missing>", ReadThrough(archives, "archive:/nothing"));
}

// Mounts are keyed by archive file path. Nodes of all mounted archives share one name space, which
// is why the order of mounting and unmounting below changes what a name resolves to.
TEST(ArchiveFileSystem, MountingAndUnmountingPaths)
{
    TempFolder folder;
    ASSERT_TRUE(WriteArchiveFile(folder / "one", ArchiveWith({ { "a", "from one" }, { "only-one", "1" } })));
    ASSERT_TRUE(WriteArchiveFile(folder / "two", ArchiveWith({ { "a", "from two" }, { "only-two", "2" } })));
    ASSERT_TRUE(WriteArchiveFile(folder / "text", "not an archive"));
    ArchiveFileSystem archives("arc:");
    filestest::LogCapture log;

    // Unreadable content, an absent file and an empty path all fail the same way, and none of them
    // may leave a half-registered archive behind.
    EXPECT_FALSE(archives.MountArchive((folder / "text").c_str(), nullptr));
    EXPECT_FALSE(archives.MountArchive((folder / "missing").c_str(), nullptr));
    EXPECT_FALSE(archives.MountArchive("", nullptr));
    EXPECT_FALSE(archives.HasMountedArchives());

    ASSERT_TRUE(archives.MountArchive((folder / "one").c_str(), nullptr));
    EXPECT_FALSE(archives.MountArchive((folder / "one").c_str(), nullptr)); // twice: the first stays
    EXPECT_EQ("from one", ReadThrough(archives, "arc:/a"));
    // The prefix goes in front of the node paths and brings its own slash: "pre/" and "a" give
    // "pre/a". This keeps both copies of "a" reachable at once.
    ASSERT_TRUE(archives.MountArchive((folder / "two").c_str(), "pre/"));
    EXPECT_EQ("from two", ReadThrough(archives, "arc:/pre/a"));
    // Unmounting takes the archive's path alone; the prefix used for mounting is not needed again.
    // The second call finds nothing and returns false.
    ASSERT_TRUE(archives.UnmountArchive((folder / "two").c_str()));
    EXPECT_FALSE(archives.UnmountArchive((folder / "two").c_str()));

    // Both hold 'a': the last mounted serves it; unmounting either removes it.
    ASSERT_TRUE(archives.MountArchive((folder / "two").c_str(), nullptr));
    EXPECT_EQ("from two", ReadThrough(archives, "arc:/a"));
    EXPECT_EQ("1", ReadThrough(archives, "arc:/only-one"));
    ASSERT_TRUE(archives.UnmountArchive((folder / "one").c_str()));
    // "a" is gone although the archive that was serving it is still mounted. Mounts do not stack,
    // so a shared name neither falls back to another archive nor survives the removal of one that
    // also held it.
    EXPECT_EQ("<missing>", ReadThrough(archives, "arc:/a"));
    EXPECT_EQ("<missing>", ReadThrough(archives, "arc:/only-one"));
    EXPECT_EQ("2", ReadThrough(archives, "arc:/only-two"));
    ASSERT_TRUE(archives.UnmountArchive((folder / "two").c_str()));
    EXPECT_FALSE(archives.HasMountedArchives());

    // A reader made elsewhere is listed, and left to its owner.
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    // Initialize reports success as 0, unlike the bool results of the mount calls.
    ASSERT_EQ(0, reader->Initialize((folder / "one").c_str()));
    EXPECT_TRUE(archives.MountArchive(reader));
    EXPECT_EQ("from one", ReadThrough(archives, "arc:/a"));
    EXPECT_TRUE(archives.UnmountArchive(reader));
    // Unmounting by reader also succeeds when the reader is no longer mounted, whereas unmounting
    // by path returns false the second time. The return value here does not show that anything was
    // removed.
    EXPECT_TRUE(archives.UnmountArchive(reader));
    // A count of 1 shows that mounting and unmounting left the references balanced. Release then
    // gives up the one held by this test.
    EXPECT_EQ(1, reader->GetRefCount());
    reader->Release();
}

TEST(ArchiveFileSystem, MemoryArchives)
{
    // The strings are declared before the file system so that they are destroyed after it. With
    // false as the last mount argument the buffers still belong to the strings, and must stay
    // alive and unmoved while mounted.
    const std::string bytes[3] = {
        ArchiveWith({ { "m0", "zero" } }),
        ArchiveWith({ { "m1", "one" } }, kCompressionLzma),
        ArchiveWith({ { "m2", "two" } }, kCompressionNone),
    };
    ArchiveFileSystem archives("archive:/");
    for (const std::string& archive : bytes)
        ASSERT_TRUE(archives.MountArchiveFromMemory(archive.data(), archive.size(), false));
    EXPECT_FALSE(archives.MountArchiveFromMemory(bytes[0].data(), bytes[0].size(), false)); // same address
    const std::string text = "no archive";
    EXPECT_FALSE(archives.MountArchiveFromMemory(text.data(), text.size(), false));

    MemoryFileSystem* files = archives.GetMemoryFileSystem();
    ASSERT_NE(nullptr, files);
    // Each mounted block appears as a file in the memory file system, numbered in mount order from
    // 0. The refused mounts above do not disturb these names.
    for (const char* name : { "memarchive0", "memarchive1", "memarchive2" })
        EXPECT_NE(nullptr, files->FindNode(name)) << name;
    EXPECT_EQ("one", ReadThrough(archives, "archive:/m1"));
    EXPECT_EQ("two", ReadThrough(archives, "archive:/m2"));

    // The data pointer given at mount time is also the key for unmounting. The matching memory
    // file disappears with it, while its neighbours keep their names and contents.
    ASSERT_TRUE(archives.UnmountArchiveFromMemory(bytes[1].data()));
    EXPECT_FALSE(archives.UnmountArchiveFromMemory(bytes[1].data()));
    EXPECT_EQ(nullptr, files->FindNode("memarchive1"));
    EXPECT_NE(nullptr, files->FindNode("memarchive0"));
    EXPECT_EQ("<missing>", ReadThrough(archives, "archive:/m1"));
    EXPECT_EQ("zero", ReadThrough(archives, "archive:/m0"));

    // Owned blocks go with the archive file system.
    void* owned = ORVEL_MALLOC(kMemFile, bytes[2].size());
    // These are the same bytes as bytes[2], which is still mounted, but at another address. The
    // duplicate check goes by address and not by content, so the mount is accepted.
    memcpy(owned, bytes[2].data(), bytes[2].size());
    ASSERT_TRUE(archives.MountArchiveFromMemory(owned, bytes[2].size(), true));
}

// An open handle must keep the archive's data readable after the unmount, while new lookups stop
// finding the path at once.
TEST(ArchiveFileSystem, OpenFilesOutliveTheirArchive)
{
    TempFolder folder;
    const std::string contents = CompressibleBytes(50000);
    ASSERT_TRUE(WriteArchiveFile(folder / "one", ArchiveWith({ { "data", contents } })));
    ArchiveFileSystem archives("arc:");
    ASSERT_TRUE(archives.MountArchive((folder / "one").c_str(), nullptr));

    FileSystemEntry entry("arc:/data", archives);
    // The entry is preset with an error code so that any write to lastError by the refused opens
    // would be noticed.
    const FileSystemError untouched = kFileSystemErrorAccessDenied;
    entry.lastError = untouched;
    EXPECT_FALSE(archives.Open(entry, kWritePermission, 0));
    EXPECT_FALSE(archives.Open(entry, kReadWritePermission, 0));
    EXPECT_FALSE(archives.Open(entry, kAppendPermission, 0));
    EXPECT_EQ(untouched, entry.lastError);

    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kReadPermission, 0));
    // The unmount sits between opening and the first read, so all 50000 bytes have to be fetched
    // after the archive has left the file system.
    ASSERT_TRUE(archives.UnmountArchive((folder / "one").c_str()));
    FileSystemEntry again("arc:/data", archives);
    EXPECT_FALSE(archives.Exists(again));
    std::string out(contents.size(), '\0');
    uint64_t actual = 0;
    ASSERT_TRUE(file.Read(out.size(), &out[0], &actual));
    EXPECT_EQ(contents, out);
    uint64_t written = 0;
    EXPECT_FALSE(file.Write(1, "x", &written));
    EXPECT_TRUE(file.Close());
    // The entry data is taken after the accessor has closed it, so this is a second close of the
    // same file and has to be reported as false.
    FileEntryData closed = file.GetEntry();
    EXPECT_FALSE(archives.Close(closed));
}

TEST(ArchiveFileSystem, QueriesAndRefusedChanges)
{
    TempFolder folder;
    ArchiveTestWriter writer;
    // "dir" gets a node of its own, while "dir/sub" exists only as part of a file's path. The
    // enumeration cases below depend on that difference.
    writer.AddFolder("dir");
    writer.AddFile("dir/file", "f");
    writer.AddFile("dir/sub/deep.tmp", "d");
    writer.AddFile(".hidden", "h");
    writer.AddFile("top", "t");
    ASSERT_TRUE(WriteArchiveFile(folder / "a", writer.WriteOrvelFS()));
    ArchiveFileSystem archives("arc:/");
    ASSERT_TRUE(archives.MountArchive((folder / "a").c_str(), nullptr));

    FileSystemEntry dir("arc:/dir", archives);
    FileSystemEntry file("arc:/dir/file", archives);
    EXPECT_TRUE(archives.IsDir(dir));
    EXPECT_FALSE(archives.IsDir(file));
    std::string parent;
    EXPECT_TRUE(archives.Parent(file, parent));
    EXPECT_EQ("arc:/dir", parent);
    // A directory at the top level has no parent node to report, so the call fails instead of
    // returning the bare mount point.
    EXPECT_FALSE(archives.Parent(dir, parent));

    // Changes are refused without touching lastError; a move is not supported.
    file.lastError = kFileSystemErrorAccessDenied;
    Hash128 hash;
    FileSystemEntry target;
    FileSystemEntry other("arc:/top", archives);
    EXPECT_FALSE(archives.IsHidden(file));
    EXPECT_FALSE(archives.IsSymLink(file));
    EXPECT_FALSE(archives.IsLocked(file));
    EXPECT_FALSE(archives.HasFastHash(file, hash));
    EXPECT_FALSE(archives.SetFlags(file, 4, 4));
    EXPECT_FALSE(archives.CreateAsFile(file));
    EXPECT_FALSE(archives.CreateAsDir(file));
    EXPECT_FALSE(archives.Delete(file, true));
    EXPECT_FALSE(archives.MoveToTrash(file));
    EXPECT_FALSE(archives.Target(file, target));
    EXPECT_FALSE(archives.Lock(file, kFileLockExclusive));
    EXPECT_FALSE(archives.Copy(file, other));
    EXPECT_FALSE(archives.MakeLocal(file, true));
    EXPECT_FALSE(archives.Touch(file));
    EXPECT_FALSE(archives.SetLength(file, 0));
    EXPECT_EQ(kFileSystemErrorAccessDenied, file.lastError);
    // The move has to come after the lastError check above, because unlike the other refusals it
    // replaces the preset code with kFileSystemErrorNotSupported.
    EXPECT_FALSE(archives.AtomicMove(file, other));
    EXPECT_EQ(kFileSystemErrorNotSupported, file.lastError);
    // GUID and modification time come back default constructed, even for a file that exists.
    EXPECT_TRUE(archives.GetAssetGUID(file) == OrvelGUID());
    EXPECT_TRUE(archives.LastModified(file) == DateTime());

    struct Case
    {
        const char* path;
        bool recursive;
        FileEnumerationFlag flags;
        bool result;
        std::vector<std::string> rows;
    };
    // Rows repeat the form of the path asked for: "dir" gives "dir/file" without a mount point.
    // Folders without a node are never made up, so "dir/sub" is absent from the recursive lists
    // and enumerating it fails, although a file lies below it. The last flag cases each drop one
    // kind of row: deep.tmp, .hidden, or the dir/ entry.
    const Case cases[] = {
        { "arc:", false, kEnumerateAll, true, { "arc:/.hidden", "arc:/dir/", "arc:/top" } },
        { "arc:/", true, kEnumerateAll, true,
          { "arc:/.hidden", "arc:/dir/", "arc:/dir/file", "arc:/dir/sub/deep.tmp", "arc:/top" } },
        { "arc:/dir/", false, kEnumerateAll, true, { "arc:/dir/file" } },
        { "dir", true, kEnumerateAll, true, { "dir/file", "dir/sub/deep.tmp" } },
        { "arc:/dir", true, kEnumerateSkipTempFiles, true, { "arc:/dir/file" } },
        { "arc:/", false, kEnumerateSkipIgnoredNames, true, { "arc:/dir/", "arc:/top" } },
        { "arc:/", false, kEnumerateSkipVisibleDirectories, true, { "arc:/.hidden", "arc:/top" } },
        { "arc:/dir/sub", true, kEnumerateAll, false, {} },
        { "arc:/missing", false, kEnumerateAll, false, {} },
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected value, so a result that was never written cannot
        // pass by chance.
        bool result = !c.result;
        EXPECT_EQ(c.rows, Listing(archives, c.path, c.recursive, c.flags, &result)) << c.path << " " << c.flags;
        EXPECT_EQ(c.result, result) << c.path;
    }

    ASSERT_TRUE(archives.UnmountArchive((folder / "a").c_str()));
    EXPECT_FALSE(archives.HasMountedArchives());
    EXPECT_TRUE(Listing(archives, "arc:", true).empty());
}

// Covers the chain that puts a data archive in front of the files on disk, for a good archive, a
// repeated mount and a broken archive.
TEST(ArchiveFileSystem, DataFolderArchive)
{
    TempFolder folder;
    filestest::WriteFile(folder / "disk.txt", "on disk");
    filestest::WriteFile(folder / "both.txt", "disk copy");
    ASSERT_TRUE(WriteArchiveFile(folder / "data.orvel3d",
                                 ArchiveWith({ { "both.txt", "archive copy" }, { "packed.txt", "packed" } })));

    // A fresh file system, restored afterwards.
    FileSystem::Shutdown();
    FileSystem::Start();
    {
        // The inner scope ends the log capture and the temporary rows before the file system is
        // shut down.
        filestest::LogCapture log;
        gFileSystem->MountDataFolderFileSystem(folder.Path(), folder / "data.orvel3d");
        EXPECT_TRUE(log.consoleLines.empty());
        FileSystemHandler* chain = gFileSystem->DefaultHandler();
        ASSERT_NE(gFileSystem->LocalFileSystem(), chain);
        EXPECT_STREQ("Chain", chain->Name());
        EXPECT_EQ(chain, gFileSystem->GetHandlerForPath((folder / "packed.txt").c_str()));

        // Opens by plain path and not through a given handler, so the request takes the global
        // routing that is under test.
        auto read = [](const std::string& path) {
            FileAccessor file;
            if (!file.Open(path.c_str(), kReadPermission, 0))
                return std::string("<missing>");
            std::string out(file.Size(), '\0');
            uint64_t actual = 0;
            file.Read(out.size(), &out[0], &actual);
            file.Close();
            return out.substr(0, actual);
        };
        // Where both hold a name the archive wins; names it lacks fall through to the disk.
        EXPECT_EQ("archive copy", read(folder / "both.txt"));
        EXPECT_EQ("packed", read(folder / "packed.txt"));
        EXPECT_EQ("on disk", read(folder / "disk.txt"));

        dynamic_array<FileEntryInfo> rows(kMemTempAlloc);
        EXPECT_TRUE(gFileSystem->Enumerate(folder.Path().c_str(), &rows, false, kEnumerateAll));
        std::vector<std::string> names;
        for (const FileEntryInfo& row : rows)
            names.push_back(GetLastPathNameComponent(std::string(row.path)));
        std::sort(names.begin(), names.end());
        // The chain joins the rows of its handlers without merging them: two from the archive and
        // three from the disk, so "both.txt" appears twice. Sorting keeps the test independent of
        // which handler reports first.
        const std::vector<std::string> expected = { "both.txt", "both.txt", "data.orvel3d", "disk.txt", "packed.txt" };
        EXPECT_EQ(expected, names);

        gFileSystem->MountDataFolderFileSystem(folder.Path(), folder / "data.orvel3d");
        EXPECT_TRUE(log.HasConsoleText("Player data archive is already mounted!"));
        // A repeated mount only logs; the chain from the first one stays in place.
        EXPECT_EQ(chain, gFileSystem->DefaultHandler());
    }
    FileSystem::Shutdown();
    // Without this restart the next mount would stop at the "already mounted" check and never look
    // at the broken archive.
    FileSystem::Start();

    // An archive file that is no archive leaves the disk serving everything.
    filestest::WriteFile(folder / "data.orvel3d", "not an archive at all");
    {
        filestest::LogCapture log;
        gFileSystem->MountDataFolderFileSystem(folder.Path(), folder / "data.orvel3d");
        EXPECT_TRUE(log.HasConsoleText("Failed to install Player data archive: " + (folder / "data.orvel3d") + "!"));
        EXPECT_EQ(gFileSystem->LocalFileSystem(), gFileSystem->DefaultHandler());
        FileAccessor file;
        ASSERT_TRUE(file.Open((folder / "both.txt").c_str(), kReadPermission, 0));
        // The 9 bytes are "disk copy"; "archive copy" would have been 12.
        EXPECT_EQ(9u, file.Size());
        file.Close();
    }
    FileSystem::Shutdown();
    // Leaves a freshly started file system for whichever test runs next.
    FileSystem::Start();
}
