/*
 * Checks how entries copy, move and answer questions, mainly between a scripted memory handler
 * mounted at "src:/" and a temporary folder on the disk. The helpers write and read by path, so
 * data passes through whichever mounted handler accepts that path. The scripted handler counts
 * calls and can be told to fail, which lets a test see how a move was done and break it at a
 * chosen step. Its counters and failure switches keep their values until they are set again, so
 * the order of the steps within a test matters.
 */
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"

#include <string>

using namespace filestest;

namespace
{
// A failed ASSERT leaves only this helper, not the calling test, which goes on with the failure
// recorded.
void WriteEntry(const char* path, const std::string& contents)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open(path, kWritePermission, 0)) << path;
    uint64_t written = 0;
    ASSERT_TRUE(file.Write(contents.size(), contents.data(), &written));
    ASSERT_TRUE(file.Close());
}

std::string ReadEntry(const char* path)
{
    FileAccessor file;
    // The marker keeps a missing file apart from an empty one, which reads as "".
    if (!file.Open(path, kReadPermission, 0))
        return "<missing>";
    std::string contents((size_t)file.Size(), '\0');
    uint64_t read = 0;
    // An empty file needs no read, and the string has no first byte to read into.
    if (!contents.empty())
        file.Read(0, contents.size(), &contents[0], &read);
    return contents;
}

// The product alone repeats every 256 bytes, which would make all 64 KiB blocks alike. The
// quotient shifts the pattern: byte 0 is 0, while byte 65,536 is 0 + 261, stored as 5. A block
// that is swapped or written twice therefore shows up in the comparison.
std::string Pattern(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = (char)(i * 7 + i / 251);
    return data;
}

// A memory handler under "src:/" (a different handler from the local disk).
class EntryTest : public ::testing::Test
{
protected:
    EntryTest() : source("src:/"), mount(&source) {}
    ~EntryTest() override
    {
        // The destructor body runs before any member is destroyed, so the handler is still mounted
        // and the root can be bound to it. The entry is gone again before the mount is.
        FileSystemEntry root("src:/");
        source.Delete(root, true);
    }

    // The order matters: mount is given the address of source, and members are destroyed in
    // reverse, so mount goes first.
    ScriptedMemoryFileSystem source;
    ScopedMount mount;
    TempFolder folder;
};
}

TEST_F(EntryTest, CopyingAcrossHandlersStreamsInBlocksOf64KiB)
{
    const std::string data = Pattern(200000);
    WriteEntry("src:/big", data);
    FileSystemEntry from("src:/big");
    FileSystemEntry to((folder / "big").c_str());
    // The test rests on this: two entries of one handler could be copied by that handler itself,
    // without streaming.
    ASSERT_NE(from.handler, to.handler);

    source.reads = 0;
    EXPECT_TRUE(from.CopyTo(to, kCopyMoveNone));
    // Three full blocks of 65,536 bytes make 196,608, and a fourth read brings the last 3,392. No
    // further read is spent on finding the end.
    EXPECT_EQ(4, source.reads);
    EXPECT_EQ(data, ReadFile(folder / "big"));

    // An empty file copies as an empty destination.
    WriteEntry("src:/empty", "");
    FileSystemEntry empty("src:/empty");
    // The destination still holds the 200,000 bytes from above, so this also shows that old
    // contents do not outlast a shorter copy.
    EXPECT_TRUE(empty.CopyTo(to, kCopyMoveNone));
    EXPECT_TRUE(Exists(folder / "big"));
    EXPECT_EQ("", ReadFile(folder / "big"));

    // A read that fails ends the copy.
    source.failReads = true;
    EXPECT_FALSE(from.CopyTo(to, kCopyMoveNone));
}

TEST_F(EntryTest, CopyingFolderTrees)
{
    FileSystemEntry tree("src:/tree");
    ASSERT_TRUE(tree.CreateAsDir());
    ASSERT_TRUE(FileSystemEntry("src:/tree/sub").CreateAsDir());
    WriteEntry("src:/tree/a.txt", "A");
    WriteEntry("src:/tree/sub/b.txt", "BB");

    // An existing destination folder is reused.
    ASSERT_EQ(0, mkdir((folder / "tree").c_str(), 0755));
    // This file exists only in the destination. It tells a merge, which keeps it, from a
    // replacement, which removes it.
    WriteFile(folder / "tree/old", "kept");
    FileSystemEntry destination((folder / "tree").c_str());
    EXPECT_TRUE(tree.CopyTo(destination, kCopyMoveNone));
    EXPECT_EQ("A", ReadFile(folder / "tree/a.txt"));
    EXPECT_EQ("BB", ReadFile(folder / "tree/sub/b.txt"));
    EXPECT_EQ("kept", ReadFile(folder / "tree/old"));

    // With kCopyMoveReplace the destination goes first.
    EXPECT_TRUE(tree.CopyTo(destination, kCopyMoveReplace));
    EXPECT_FALSE(Exists(folder / "tree/old"));

    // And back, disk to memory, within a fresh folder.
    FileSystemEntry back("src:/back");
    EXPECT_TRUE(destination.CopyTo(back, kCopyMoveNone));
    EXPECT_EQ("BB", ReadEntry("src:/back/sub/b.txt"));
}

TEST_F(EntryTest, AFolderIsNeverCopiedOntoOrIntoItself)
{
    FileSystemEntry tree("src:/tree");
    ASSERT_TRUE(tree.CreateAsDir());
    ASSERT_TRUE(FileSystemEntry("src:/tree/sub").CreateAsDir());
    WriteEntry("src:/tree/a.txt", "A");
    WriteEntry("src:/tree/sub/b.txt", "BB");

    // Into itself the copy would list its own copy again at every level; onto
    // itself a replacing copy would first delete what it copies.
    for (const char* target : {"src:/tree/sub/copy", "src:/tree/copy", "src:/tree", "src:/tree/"})
    {
        // All eight rounds use the same tree, so it has to come through each refusal unharmed. The
        // last target differs from the folder's own path only by a trailing slash and must be
        // recognized as the same folder.
        for (FileSystemCopyMoveFlags flags : {kCopyMoveNone, kCopyMoveReplace})
        {
            SCOPED_TRACE(std::string(target) + (flags == kCopyMoveReplace ? " replacing" : ""));
            LogCapture log;
            FileSystemEntry destination(target);
            EXPECT_FALSE(tree.CopyTo(destination, flags));
            // One message for each refusal: the copy is rejected as a whole, not once for each
            // level or file.
            EXPECT_EQ(1u, log.messages.size());
            EXPECT_EQ("A", ReadEntry("src:/tree/a.txt"));
            EXPECT_EQ("BB", ReadEntry("src:/tree/sub/b.txt"));
            EXPECT_FALSE(FileSystemEntry("src:/tree/copy").Exists());
        }
    }
    // A sibling whose name only begins like the folder's is another folder
    // (folders only: this handler copies no file onto itself).
    FileSystemEntry folders("src:/folders");
    ASSERT_TRUE(folders.CreateAsDir());
    ASSERT_TRUE(FileSystemEntry("src:/folders/inner").CreateAsDir());
    FileSystemEntry sibling("src:/folders2");
    EXPECT_TRUE(folders.CopyTo(sibling, kCopyMoveNone));
    EXPECT_TRUE(FileSystemEntry("src:/folders2/inner").IsDir());
}

TEST_F(EntryTest, MoveWithinOneHandlerIsOneRename)
{
    WriteEntry("src:/a", "new");
    WriteEntry("src:/b", "old");
    FileSystemEntry from("src:/a");
    FileSystemEntry to("src:/b");
    source.atomicMoves = 0;
    EXPECT_TRUE(from.Move(to, kCopyMoveBackup));
    // A backup was asked for, but the rename replaces the destination in one step, so none is left
    // behind.
    EXPECT_EQ(1, source.atomicMoves);
    EXPECT_EQ("new", ReadEntry("src:/b"));
    EXPECT_FALSE(from.Exists());
    EXPECT_FALSE(FileSystemEntry("src:/b.bak").Exists());

    // On the disk too.
    WriteFile(folder / "x", "X");
    FileSystemEntry diskFrom((folder / "x").c_str());
    FileSystemEntry diskTo((folder / "y").c_str());
    EXPECT_TRUE(diskFrom.Move(diskTo, kCopyMoveNone));
    EXPECT_EQ("X", ReadFile(folder / "y"));
    EXPECT_FALSE(Exists(folder / "x"));
}

TEST_F(EntryTest, MoveAcrossHandlersReplacesWithABackup)
{
    WriteEntry("src:/data", "new contents");
    WriteFile(folder / "dest", "old contents");
    FileSystemEntry from("src:/data");
    FileSystemEntry to((folder / "dest").c_str());

    LogCapture log;
    EXPECT_TRUE(from.Move(to, kCopyMoveBackup));
    EXPECT_EQ("new contents", ReadFile(folder / "dest"));
    EXPECT_FALSE(Exists(folder / "dest.bak"));
    EXPECT_FALSE(from.Exists());
    // The move succeeded by copying, yet the entry still carries the error of a rename between
    // handlers. A caller has to go by the answer, not by lastError.
    EXPECT_EQ(kFileSystemErrorCrossDevice, from.lastError);
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(EntryTest, FailedMoveAcrossHandlersPutsTheOldDestinationBack)
{
    WriteEntry("src:/data", std::string(100000, 'n'));
    WriteFile(folder / "dest", "old contents");
    FileSystemEntry from("src:/data");
    FileSystemEntry to((folder / "dest").c_str());

    // Set only after the source was written, so the file is complete and just the copying fails.
    source.failReads = true;
    LogCapture log;
    EXPECT_FALSE(from.Move(to, kCopyMoveBackup));
    EXPECT_EQ("old contents", ReadFile(folder / "dest"));
    EXPECT_FALSE(Exists(folder / "dest.bak"));
    EXPECT_TRUE(from.Exists());
    // Putting the old file back worked, so the failure shows only in the answer and nothing is
    // logged.
    EXPECT_TRUE(log.messages.empty());

    // Without a backup the copied part is removed.
    EXPECT_FALSE(from.Move(to, kCopyMoveNone));
    // The old contents are gone as well: without a backup nothing can be put back, and only the
    // source still has its data.
    EXPECT_FALSE(Exists(folder / "dest"));
    EXPECT_TRUE(from.Exists());
}

TEST_F(EntryTest, MoveReportsCleanupAndRollbackFailures)
{
    // A second scripted handler lets deletes and renames fail at the destination while the source
    // goes on working.
    ScriptedMemoryFileSystem destination("dst:/");
    ScopedMount mountDestination(&destination);
    WriteEntry("src:/data", "new");
    WriteEntry("dst:/file", "old");
    FileSystemEntry from("src:/data");
    FileSystemEntry to("dst:/file");

    // The backup cannot be deleted after a successful move.
    destination.failDeletes = true;
    {
        LogCapture log;
        // The data has arrived, so the move counts as done. A backup that cannot be deleted is
        // reported but does not change the answer.
        EXPECT_TRUE(from.Move(to, kCopyMoveBackup));
        EXPECT_TRUE(log.HasMessage("Unable to delete backup after file move operation from 'src:/data' to 'dst:/file'.", 1));
        EXPECT_EQ("new", ReadEntry("dst:/file"));
        EXPECT_TRUE(FileSystemEntry("dst:/file.bak").Exists());
        ASSERT_EQ(1u, destination.setFlags.size()); // the backup is flagged
        EXPECT_EQ(11u, destination.setFlags[0].first);
        EXPECT_EQ(3u, destination.setFlags[0].second);
    }

    // The copy fails, the partial copy stays and the backup cannot be moved back.
    WriteEntry("src:/data", "newer");
    // Three failures now meet: reads break the copy, deletes still fail from the step above so the
    // partial copy stays, and the backup cannot be renamed back.
    source.failReads = true;
    destination.failMovesFromBackup = true;
    {
        LogCapture log;
        EXPECT_FALSE(from.Move(to, kCopyMoveBackup));
        EXPECT_TRUE(log.HasMessage("Unable to cleanup copied data after failed file move operation from 'src:/data' to "
                                   "'dst:/file'.",
                                   1));
        // The old data now exists only in the backup, so the message has to say where that is.
        EXPECT_TRUE(log.HasMessage("Error while rolling data back after failed file move operation from 'src:/data' to "
                                   "'dst:/file'. Backup is located at 'dst:/file.bak'",
                                   17));
    }
    // Deletes have to work again before the root is emptied. The fixture clears only "src:/", so
    // this handler is cleared here.
    destination.failDeletes = false;
    FileSystemEntry root("dst:/");
    destination.Delete(root, true);
}

TEST_F(EntryTest, MovingFoldersAcrossHandlers)
{
    ASSERT_TRUE(FileSystemEntry("src:/tree").CreateAsDir());
    WriteEntry("src:/tree/a", "A");
    FileSystemEntry from("src:/tree");
    FileSystemEntry to((folder / "tree").c_str());
    EXPECT_TRUE(from.Move(to, kCopyMoveNone));
    EXPECT_EQ("A", ReadFile(folder / "tree/a"));
    EXPECT_FALSE(from.Exists());

    // Back again: the disk folder is renamed aside, then deleted.
    FileSystemEntry back("src:/again");
    EXPECT_TRUE(to.Move(back, kCopyMoveNone));
    EXPECT_EQ("A", ReadEntry("src:/again/a"));
    EXPECT_FALSE(Exists(folder / "tree"));
    // No folder may be left under the name used for setting it aside.
    EXPECT_FALSE(Exists(folder / "tree.tmp"));
}

TEST_F(EntryTest, AtomicMoveNeedsOneHandler)
{
    WriteEntry("src:/a", "A");
    FileSystemEntry from("src:/a");
    FileSystemEntry to((folder / "a").c_str());
    // Unlike Move, AtomicMove does not fall back on copying. It fails, records the reason and
    // leaves the source in place.
    EXPECT_FALSE(from.AtomicMove(to));
    EXPECT_EQ(kFileSystemErrorCrossDevice, from.lastError);
    EXPECT_TRUE(from.Exists());
}

TEST_F(EntryTest, LocalityAndFastHashes)
{
    WriteFile(folder / "disk", "d");
    WriteEntry("src:/memory", "m");
    Hash128 hash;
    // Any value but zero will do: it makes visible that HasFastHash clears the hash even when it
    // answers false.
    hash.hashData.u32[0] = 7;
    EXPECT_TRUE(FileSystemEntry((folder / "disk").c_str()).IsLocal());
    EXPECT_FALSE(FileSystemEntry((folder / "disk").c_str()).HasFastHash(hash));
    EXPECT_EQ(0u, hash.hashData.u32[0]);
    EXPECT_FALSE(FileSystemEntry("src:/memory").IsLocal());
    EXPECT_FALSE(FileSystemEntry("src:/memory").HasFastHash(hash));
}
