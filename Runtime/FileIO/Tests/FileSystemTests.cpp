/*
 * Exercises the process-wide file system: which handler serves a path, how long entries hold on to
 * that handler, and how chains and enumerators combine several sources. A path goes to the last
 * mounted handler that accepts it and otherwise to the local one, so many checks compare a
 * handler's address with Local(). Memory handlers stand in for disks and archives because they can
 * be mounted under invented prefixes. All tests share one gFileSystem, so each handler a test
 * mounts is unmounted again before the test ends, or later tests would find it.
 */
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/FileSystemEnumerator.h"
#include "Runtime/FileIO/FileSystem/HandlerChain.h"
#include "Runtime/FileIO/FileSystem/IFileAdapter.h"
#include "Runtime/FileIO/FileSystem/MountedHandlerUses.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace filestest;

namespace
{
// Asked for at each call instead of being kept in a constant, because gFileSystem is only set up
// when the test environment starts it.
FileSystemHandler* Local()
{
    return gFileSystem->LocalFileSystem();
}

// The entry is bound to the given handler directly, not looked up by path. Files can thus be made
// in a handler that is not mounted, or in one of two that share a prefix.
void CreateMemoryFile(MemoryFileSystem& fileSystem, const char* path, const std::string& contents)
{
    FileSystemEntry entry(path, fileSystem);
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kWritePermission, 0)) << path;
    uint64_t written = 0;
    ASSERT_TRUE(file.Write(contents.size(), contents.data(), &written));
    ASSERT_TRUE(file.Close());
}
}

TEST(FileSystem, StartedOnceForTheProcess)
{
    ASSERT_NE(nullptr, gFileSystem);
    FileSystem* before = gFileSystem;
    // A second start must keep the existing object. A new one would lose the mounts and leave
    // stored pointers dangling.
    FileSystem::Start();
    EXPECT_EQ(before, gFileSystem);
    EXPECT_TRUE(FileSystemIsMounted());
    EXPECT_EQ(Local(), gFileSystem->DefaultHandler());
    EXPECT_STREQ("Local", Local()->Name());
}

TEST(FileSystem, LastMountedHandlerThatAcceptsThePathServesIt)
{
    MemoryFileSystem a("t:/");
    MemoryFileSystem b("t:/");
    // No handler is mounted for this prefix yet, so the local one answers, as it does again at the
    // end.
    EXPECT_EQ(Local(), gFileSystem->GetHandlerForPath("t:/x"));

    gFileSystem->MountHandler(&a);
    gFileSystem->MountHandler(&b);
    gFileSystem->MountHandler(nullptr); // ignored
    EXPECT_EQ(&b, gFileSystem->GetHandlerForPath("t:/x"));
    EXPECT_EQ(Local(), gFileSystem->GetHandlerForPath("/elsewhere"));

    gFileSystem->UnmountHandler(&b);
    // Unmounting the newer handler uncovers the older one, which was hidden but never removed.
    EXPECT_EQ(&a, gFileSystem->GetHandlerForPath("t:/x"));
    gFileSystem->UnmountHandler(&a);
    EXPECT_EQ(Local(), gFileSystem->GetHandlerForPath("t:/x"));
}

TEST(FileSystem, UnmountRemovesEveryOccurrence)
{
    MemoryFileSystem a("t:/");
    MemoryFileSystem b("t:/");
    gFileSystem->MountHandler(&a);
    gFileSystem->MountHandler(&b);
    // The list now holds a, b, a, and the later a wins.
    gFileSystem->MountHandler(&a);
    EXPECT_EQ(&a, gFileSystem->GetHandlerForPath("t:/x"));
    gFileSystem->UnmountHandler(&a);
    EXPECT_EQ(&b, gFileSystem->GetHandlerForPath("t:/x"));
    gFileSystem->UnmountHandler(&b);
    // This is the check that counts. Had the unmount of a removed just its last occurrence, the
    // first one would show up here once b is gone.
    EXPECT_EQ(Local(), gFileSystem->GetHandlerForPath("t:/x"));
}

// Whoever mounted a handler may destroy it once UnmountHandler returns: the
// unmount waits for the entries another thread bound to it (a worker's job in
// the middle of a delete, for instance), and entries made after the unmount
// go elsewhere. The unmounting thread's own entries do not hold it up.
TEST(FileSystem, UnmountWaitsForTheEntriesOtherThreadsHoldOfTheHandler)
{
    // Held by pointer so that the test can destroy the handler itself, right after the unmount and
    // while the process goes on.
    std::unique_ptr<MemoryFileSystem> mounted(new MemoryFileSystem("held:/"));
    CreateMemoryFile(*mounted, "held:/file", "abc");
    gFileSystem->MountHandler(mounted.get());

    // The flags fix the order of the two threads: the worker binds its entry, the main thread
    // announces the unmount, and the worker uses the entry once more before it lets go.
    std::atomic<bool> bound(false);
    std::atomic<bool> unmounting(false);
    std::atomic<bool> usedUntilTheEnd(false);
    std::thread worker([&] {
        FileSystemEntry entry("held:/file");
        EXPECT_EQ(mounted.get(), entry.handler);
        bound.store(true);
        while (!unmounting.load())
            std::this_thread::yield();
        // Well after the unmount began, the entry is still used, then let go.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(entry.Exists());
        // Set while the entry is still alive, since the entry is destroyed only when the lambda
        // returns. An unmount that waits for the entry must therefore find the flag set.
        usedUntilTheEnd.store(true);
    });
    while (!bound.load())
        std::this_thread::yield();
    // Only the worker's entry counts so far; this thread has not made one yet.
    EXPECT_EQ(1, mountedhandleruses::CountUses(mounted.get()));
    {
        // This entry outlives the call below. If the unmount waited for it too, the thread would
        // wait for itself forever.
        FileSystemEntry own("held:/file"); // this thread's own entry does not make it wait
        // Has to come before the unmount: the worker keeps its entry until it sees this flag, so
        // the other order would never end.
        unmounting.store(true);
        gFileSystem->UnmountHandler(mounted.get());
        EXPECT_TRUE(usedUntilTheEnd.load()) << "the unmount returned while the worker still used the handler";
        EXPECT_EQ(Local(), FileSystemEntry("held:/file").handler) << "new entries go elsewhere";
    }
    worker.join();
    // The worker's entry went with its thread and this thread's own with the block above, so
    // nothing refers to the handler when it is destroyed.
    EXPECT_EQ(0, mountedhandleruses::CountUses(mounted.get()));
    mounted.reset();
}

// Copies of an entry hold their own use; rebuilding an entry for another path lets its use go.
TEST(FileSystem, EntriesHoldTheirMountedHandlerUntilTheyGoOrAreRebuilt)
{
    MemoryFileSystem mounted("held:/");
    gFileSystem->MountHandler(&mounted);
    {
        FileSystemEntry entry("held:/a");
        EXPECT_EQ(1, mountedhandleruses::CountUses(&mounted));
        {
            FileSystemEntry copy(entry);
            FileSystemEntry assigned;
            assigned = entry;
            // One use each for the original, the copy and the assigned entry. The default-made
            // entry held none until the assignment.
            EXPECT_EQ(3, mountedhandleruses::CountUses(&mounted));
        }
        EXPECT_EQ(1, mountedhandleruses::CountUses(&mounted));
        // The new path belongs to no mounted handler, so the entry gives up its use now and not
        // only when it is destroyed.
        entry.Set("/not/mounted");
        EXPECT_EQ(0, mountedhandleruses::CountUses(&mounted));
        FileSystemEntry local("/somewhere/else");
        EXPECT_EQ(0, mountedhandleruses::CountUses(&mounted));
    }
    gFileSystem->UnmountHandler(&mounted);
}

TEST(FileSystem, MemoryFileSystemMountIsCounted)
{
    MemoryFileSystem* first = gFileSystem->MountMemoryFileSystem();
    MemoryFileSystem* second = gFileSystem->MountMemoryFileSystem();
    ASSERT_NE(nullptr, first);
    // The second call returns the same handler and only raises the count, so both users see the
    // same files.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, gFileSystem->GetHandlerForPath("mem:/a"));
    EXPECT_EQ("mem:", first->GetMountPoint());

    gFileSystem->UnmountMemoryFileSystem();
    // One of the two mounts is still open. Only the unmount that matches the first mount takes the
    // handler away.
    EXPECT_EQ(first, gFileSystem->GetHandlerForPath("mem:/a"));
    gFileSystem->UnmountMemoryFileSystem();
    EXPECT_EQ(Local(), gFileSystem->GetHandlerForPath("mem:/a"));

    // One mount is one entry in the list: a single unmount after a remount removes it.
    gFileSystem->MountMemoryFileSystem();
    gFileSystem->UnmountMemoryFileSystem();
    EXPECT_EQ(Local(), gFileSystem->GetHandlerForPath("mem:/a"));
}

TEST(FileSystem, EntryPathsThatDoNotFitAreRefusedAndOthersUseForwardSlashes)
{
    // 1,039 bytes is the longest path an entry takes, and it has to come back whole.
    const std::string fits(1039, 'p');
    FileSystemEntry whole(fits.c_str());
    EXPECT_EQ(fits, whole.Path());
    EXPECT_EQ(Local(), whole.handler);
    EXPECT_EQ(Local(), whole.fileHandler);

    // One byte more is refused: no handler serves the entry, so nothing is done
    // to the file its first 1039 bytes would name.
    for (size_t length : {(size_t)1040, (size_t)2000})
    {
        const std::string longPath(length, 'p');
        LogCapture log;
        FileSystemEntry entry(longPath.c_str());
        EXPECT_STREQ("", entry.Path());
        EXPECT_EQ(nullptr, entry.handler);
        EXPECT_EQ(nullptr, entry.fileHandler);
        EXPECT_EQ(kFileSystemErrorPathTooLong, entry.lastError);
        // Without a handler the operations have nobody to ask and answer false.
        EXPECT_FALSE(entry.Exists());
        EXPECT_FALSE(entry.CreateAsDir());
        // The only message comes from building the entry; the two failed operations above add
        // none.
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ(0u, log.messages[0].first.find("Path is too long")) << log.messages[0].first;
    }

    FileSystemEntry windows("a\\b\\c.txt");
    EXPECT_STREQ("a/b/c.txt", windows.Path());
    EXPECT_STREQ("c.txt", windows.Filename());
    // Without a slash the whole path is the file name.
    EXPECT_STREQ("b.txt", FileSystemEntry("b.txt").Filename());
}

TEST(FileSystem, CopiedEntriesLeaveTheOpenFileBehind)
{
    MemoryFileSystem memory("t:/");
    FileEntryData original;
    original.CopyPath("t:/file");
    original.handler = &memory;
    // Deliberately not the handler set above. A copy that simply took this pointer over would be
    // caught below.
    original.fileHandler = Local();
    int openFile = 0;
    // Any address that is not null will do: it plays the state of an open file, which must stay
    // with the original.
    original.handlerData = &openFile;
    original.lastError = kFileSystemErrorNotFound;

    FileEntryData copy(original);
    EXPECT_STREQ("t:/file", copy.path);
    EXPECT_EQ(nullptr, copy.handlerData);
    EXPECT_EQ(kFileSystemErrorNone, copy.lastError);
    EXPECT_EQ(&memory, copy.fileHandler); // the handler bound the copy afresh

    // Assignment follows the same rules as copying: path and handler are taken over, the open file
    // is not.
    FileEntryData assigned;
    assigned = original;
    EXPECT_EQ(nullptr, assigned.handlerData);
    EXPECT_EQ(&memory, assigned.handler);
    EXPECT_EQ(&memory, assigned.fileHandler);
}

TEST(FileSystem, EntryWithoutHandlerAnswersNothing)
{
    // An entry made without a path has no handler, so each operation has to cope with that and
    // give its neutral answer: false, zero or a default value.
    FileSystemEntry entry;
    FileSystemEntry other;
    Hash128 hash;
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDir());
    EXPECT_FALSE(entry.FolderExists());
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_FALSE(entry.CreateAsDir());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(entry.Touch());
    EXPECT_FALSE(entry.Lock(kFileLockExclusive));
    EXPECT_FALSE(entry.Target(other));
    EXPECT_FALSE(entry.Parent(&other));
    EXPECT_FALSE(entry.CopyTo(other, kCopyMoveNone));
    EXPECT_FALSE(entry.Move(other, kCopyMoveBackup));
    EXPECT_FALSE(entry.MakeLocal(false));
    EXPECT_EQ(0u, entry.Size());
    EXPECT_TRUE(entry.LastModified() == DateTime());
    EXPECT_TRUE(entry.GetAssetGUID() == OrvelGUID());

    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(entry, kReadPermission, 0));
    uint64_t read = 0;
    char byte;
    // The open failed, so the accessor has no file: reading fails and the size is zero instead of
    // the call crashing.
    EXPECT_FALSE(accessor.Read(1, &byte, &read));
    EXPECT_EQ(0u, accessor.Size());
}

TEST(FileSystemHandler, DefaultsOfTheOptionalOperations)
{
    // The adapter leaves these operations to the base class.
    IFileAdapter handler(nullptr, kMemFile, false);
    FileSystemEntry entry;
    FileSystemEntry other;
    std::string parent;
    Hash128 hash;
    // The operations are called on the handler directly, so the entry needs no handler of its own.
    // Its lastError is where the defaults leave their mark.
    entry.fileHandler = &handler;

    // Each default answers false; they differ in whether they also record "not supported". The
    // call under test is an argument, so it has run before the body compares lastError. The error
    // is then cleared, or the next row would see the one left by this row.
    const auto run = [&](const char* name, bool answer, bool recordsNotSupported) {
        EXPECT_FALSE(answer) << name;
        EXPECT_EQ(recordsNotSupported ? kFileSystemErrorNotSupported : kFileSystemErrorNone, entry.lastError) << name;
        entry.lastError = kFileSystemErrorNone;
    };
    run("Parent", handler.Parent(entry, parent), false);
    // The answer here is a pointer, so null is what counts as false.
    run("Filename", handler.Filename(entry) != nullptr, false);
    run("HasFastHash", handler.HasFastHash(entry, hash), false);
    run("SetFlags", handler.SetFlags(entry, 16, 16), false);
    run("CreateAsFile", handler.CreateAsFile(entry), false);
    run("IsHidden", handler.IsHidden(entry), true);
    run("IsSymLink", handler.IsSymLink(entry), true);
    run("IsLocked", handler.IsLocked(entry), true);
    run("Target", handler.Target(entry, other), true);
    run("Lock", handler.Lock(entry, kFileLockExclusive), true);
    run("Copy", handler.Copy(entry, other), true);
    run("AtomicMove", handler.AtomicMove(entry, other), true);
    run("MakeLocal", handler.MakeLocal(entry, false), true);
    run("Touch", handler.Touch(entry), true);
    // LastModified returns a date rather than a bool and is therefore checked without the lambda,
    // on the error that the last reset left cleared.
    EXPECT_TRUE(handler.LastModified(entry) == DateTime());
    EXPECT_EQ(kFileSystemErrorNotSupported, entry.lastError);
    EXPECT_TRUE(handler.GetAssetGUID(entry) == OrvelGUID());
    EXPECT_TRUE(handler.MoveToTrash(entry)); // deletes and answers true whatever that gave
}

TEST(FileSystem, CreatePathMakesEveryMissingFolder)
{
    TempFolder folder;
    ASSERT_EQ(0, mkdir((folder / "a").c_str(), 0755));
    // Only "a" exists, so two levels have to be made, the upper one first.
    EXPECT_TRUE(gFileSystem->CreatePath((folder / "a/b/c").c_str()));
    EXPECT_TRUE(IsFolder(folder / "a/b/c"));

    // Relative paths are made below the working folder.
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, chdir(folder.Path().c_str()));
    EXPECT_TRUE(gFileSystem->CreatePath("x/y"));
    // Back to the old folder before the check, which uses the full path and so proves where the
    // relative one ended up.
    ASSERT_EQ(0, chdir(previous));
    EXPECT_TRUE(IsFolder(folder / "x/y"));

    // Failures only show in what is missing.
    WriteFile(folder / "file", "data");
    EXPECT_TRUE(gFileSystem->CreatePath((folder / "file/sub").c_str()));
    EXPECT_FALSE(Exists(folder / "file/sub"));
}

TEST(FileSystem, ToAbsolute)
{
    const std::string previous = FileSystem::SetCurrentDirectory("/d");
    EXPECT_EQ("/d/x", gFileSystem->ToAbsolute("x"));
    EXPECT_EQ("/x", gFileSystem->ToAbsolute("/x"));
    EXPECT_TRUE(gFileSystem->IsAbsoluteFilePath("/x"));
    EXPECT_FALSE(gFileSystem->IsAbsoluteFilePath("x"));
    {
        ScopedMemoryFileSystem memory;
        // While the handler is mounted, its prefix makes a path absolute, so the path comes back
        // unchanged.
        EXPECT_EQ("mem:/a/b", gFileSystem->ToAbsolute("mem:/a/b"));
        EXPECT_TRUE(gFileSystem->IsAbsoluteFilePath("mem:/a"));
    }
    // The same kind of path is relative once the handler is gone: "mem:" is then an ordinary
    // folder name and is joined to "/d".
    EXPECT_EQ("/d/mem:/a", gFileSystem->ToAbsolute("mem:/a"));
    // Setting the directory returns the one before it, so this line restores the state and also
    // shows that nothing above changed "/d".
    EXPECT_EQ("/d", FileSystem::SetCurrentDirectory(previous));
}

TEST(FileSystem, DataArchiveIsLeftAloneWhenMissing)
{
    TempFolder folder;
    LogCapture log;
    // The folder is empty, so there is no archive to mount. That is no error: nothing is printed
    // and the default handler stays the local one.
    gFileSystem->MountDataFolderFileSystem(folder.Path(), folder / "data.orvel3d");
    EXPECT_TRUE(log.consoleLines.empty());
    EXPECT_EQ(Local(), gFileSystem->DefaultHandler());
}

TEST(HandlerChain, DispatchesToTheLastLinkThatAnswers)
{
    // Both handlers use the same prefix and neither is mounted. They are reached only through the
    // chain, or by being named directly as here.
    MemoryFileSystem archive("d:/");
    MemoryFileSystem disk("d:/");
    CreateMemoryFile(archive, "d:/both.txt", "archive");
    // The two files share a path but not a length, 7 bytes against 5, so the size tells which link
    // answered.
    CreateMemoryFile(disk, "d:/both.txt", "disk!");
    CreateMemoryFile(disk, "d:/disk.txt", "only on disk");
    FileEntryData folderEntry;
    folderEntry.CopyPath("d:/folder");
    archive.CreateAsDir(folderEntry);

    HandlerChain chain;
    chain.First(&archive).Then(&disk); // disk is asked first
    // A null handler is ignored; the calls below would otherwise run into it first.
    chain.PushHandler(nullptr);
    EXPECT_STREQ("Chain", chain.Name());
    EXPECT_TRUE(chain.CanHandle("d:/x"));

    FileSystemEntry both("d:/both.txt", chain);
    EXPECT_EQ(&chain, both.handler);
    EXPECT_EQ(5u, chain.Size(both));
    FileSystemEntry folder("d:/folder", chain);
    // Only the archive has this folder. The disk is asked first and does not know it, so the chain
    // has to go on to the next link.
    EXPECT_TRUE(folder.IsDir());
    FileSystemEntry missing("d:/missing", chain);
    EXPECT_FALSE(missing.Exists());
    // No link answers, so the chain returns the neutral value.
    EXPECT_EQ(0u, chain.Size(missing));
    EXPECT_TRUE(chain.LastModified(missing) == DateTime());

    // The link that opens a file serves it from then on.
    FileAccessor file;
    ASSERT_TRUE(file.Open(FileSystemEntry("d:/disk.txt", chain), kReadPermission, 0));
    EXPECT_EQ(&disk, file.GetEntry().fileHandler);
    EXPECT_EQ(12u, file.Size());
    EXPECT_TRUE(file.Close());
    FileAccessor nothing;
    EXPECT_FALSE(nothing.Open(FileSystemEntry("d:/missing", chain), kReadPermission, 0));
    // After a failed open no link has taken the entry over, so it still belongs to the chain.
    EXPECT_EQ(&chain, nothing.GetEntry().fileHandler);

    // A listing gathers the rows of every link.
    dynamic_array<FileEntryInfo> rows(kMemDynamicArray);
    void* cursor = nullptr;
    EXPECT_TRUE(chain.Enumerate("d:/", &rows, false, &cursor, kEnumerateAll));
    // Two rows come from the archive (both.txt, folder) and two from the disk (both.txt,
    // disk.txt). A name found in both links is listed twice, not merged.
    EXPECT_EQ(4u, rows.size());

    EXPECT_EQ("d:/x", chain.ToAbsolute("x"));

    // The disk is now in the chain twice. One pop has to remove both, or the file would still be
    // found below.
    chain.PushHandler(&disk);
    chain.PopHandler(&disk);
    EXPECT_FALSE(chain.Exists(FileSystemEntry("d:/disk.txt", chain)));
    chain.ClearHandlers();
    EXPECT_FALSE(chain.CanHandle("d:/x"));
    // With no links left, nobody can complete the path and it comes back as it was given.
    EXPECT_EQ("x", chain.ToAbsolute("x"));
}

TEST(FileSystemEnumerator, WalksEachFoldersRowsBeforeItsSubfolders)
{
    ScopedMemoryFileSystem memory;
    MemoryFileSystem& fs = *memory.fileSystem;
    // Parents come before their children in this list, because each folder is made by a single
    // call.
    for (const char* folder : { "mem:/e", "mem:/e/a", "mem:/e/b", "mem:/e/a/deep" })
    {
        FileSystemEntry entry(folder);
        ASSERT_TRUE(entry.CreateAsDir()) << folder;
    }
    CreateMemoryFile(fs, "mem:/e/a/x", "1");
    CreateMemoryFile(fs, "mem:/e/b/y", "2");
    CreateMemoryFile(fs, "mem:/e/c.txt", "3");

    // The callback has no captures, so the list it fills travels through the untyped data pointer.
    struct Visit
    {
        std::vector<std::string> paths;
    } visit;
    FileSystemEnumerator enumerator;
    enumerator.Mount("mem:/e", nullptr);
    // No handler was given, so the mount point gets the local one, although the paths below it are
    // served from memory. The rows that follow still come from there.
    EXPECT_EQ(Local(), enumerator.GetMountPoints()[0].handler);
    enumerator.Enumerate(
        [](FileEntryInfo& info, void* data) {
            static_cast<Visit*>(data)->paths.push_back(info.path);
            return std::strcmp(info.path, "mem:/e/b") != 0; // never enter b
        },
        &visit, kEnumerateAll);
    // First the three rows of "e", then those of "a", which was entered only after its siblings
    // had been listed. "deep" is empty and adds nothing. The callback refused "b", so that folder
    // is listed itself but its file "y" never appears.
    const std::vector<std::string> expected = { "mem:/e/a", "mem:/e/b", "mem:/e/c.txt", "mem:/e/a/deep", "mem:/e/a/x" };
    EXPECT_EQ(expected, visit.paths);

    FileSystemEntry root("mem:/e");
    EXPECT_TRUE(root.Delete(true));
    // The file in "b" was never visited but has to be gone as well: the delete covers the whole
    // tree, whatever the walk left out.
    EXPECT_TRUE(fs.IsEmpty());
}
