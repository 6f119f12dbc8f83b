/*
 * Checks the local file handler against real files, links and folders that each file test makes in
 * its own temporary folder. Some tests make a LocalFileSystemOSX of their own, while others go
 * through gFileSystem or FileSystemEntry and so need the file system to be running before the
 * first test. Results are read back with plain system calls such as stat and lstat, so a wrong
 * answer from the handler cannot hide itself. The bundle path is kept once found, which is why the
 * test that replaces it runs in a child process.
 */
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/osx/FileSystem/LocalFileSystemOSX.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"

#include "Platform/Foundation/NSBundle.h"

#include <cerrno>
#include <cstdlib>
#include <sys/xattr.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

using namespace filestest;

namespace
{
// A path that stat cannot read gives 0, far below any current time, so a missing file fails the
// touch test's comparison instead of passing it.
time_t ModificationTime(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}
}

TEST(LocalFileSystemOSX, IsTheFileSystemsLocalHandler)
{
    // The cast gives null for a handler of another type, so this checks which handler the file
    // system was started with, not just that there is one.
    EXPECT_NE(nullptr, dynamic_cast<LocalFileSystemOSX*>(gFileSystem->LocalFileSystem()));
}

TEST(LocalFileSystemOSX, BundlePaths)
{
    LocalFileSystemOSX local;
    const std::string bundle = local.GetApplicationPath();
    EXPECT_FALSE(bundle.empty());
    EXPECT_EQ(bundle, MainBundle::BundlePath());
    EXPECT_EQ(bundle, local.GetApplicationPath()); // found once, kept
    EXPECT_EQ(bundle + "/Contents", local.GetApplicationContentsPath());
    EXPECT_EQ(bundle + "/Contents/Frameworks/Managed", local.GetApplicationManagedPath());
    EXPECT_FALSE(local.IsHFSPath(bundle.c_str()));
    EXPECT_FALSE(local.IsHFSPath("/"));
}

TEST(LocalFileSystemOSX, FolderQueriesOfAnApplicationBundle)
{
    // The threadsafe style runs the test program again for the child instead of only forking it,
    // so the child does not inherit a path that an earlier test made the handler keep. The verdict
    // comes back as the exit code: 0 needs all four paths to match and the first bundle path to
    // survive the second SetPathForTesting.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The application path is kept once found: ask in a fresh process.
    EXPECT_EXIT(
        {
            MainBundle::SetPathForTesting("/Applications/Game.app");
            LocalFileSystemOSX local;
            const bool ok = local.GetApplicationPath() == "/Applications/Game.app" &&
                            local.GetApplicationFolder() == "/Applications" &&
                            local.GetApplicationContentsPath() == "/Applications/Game.app/Contents" &&
                            local.GetApplicationManagedPath() == "/Applications/Game.app/Contents/Frameworks/Managed";
            MainBundle::SetPathForTesting("/Elsewhere/Other.app");
            const bool kept = local.GetApplicationPath() == "/Applications/Game.app";
            std::_Exit(ok && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LocalFileSystemOSX, UserFoldersLiveUnderLibrary)
{
    {
        // The block ends this override of HOME before the next one begins, so the two never
        // overlap.
        ScopedEnv home("HOME", "/h");
        LocalFileSystemOSX local;
        LogCapture log; // the config folder is announced, and cannot be made
        EXPECT_EQ("/h/Library/Orvel", local.GetUserAppDataFolder());
        EXPECT_EQ(std::string("/h/Library/Caches/") + kOrvelEditorIdentifier, local.GetUserAppCacheFolder());
        EXPECT_EQ("/h/.config/orvel3d", local.GetUserConfigFolder());
    }
    // An empty HOME must give an empty config folder, not "/.config/orvel3d" at the root of the
    // disk.
    ScopedEnv home("HOME", "");
    LocalFileSystemOSX local;
    EXPECT_EQ("", local.GetUserConfigFolder());
}

TEST(LocalFileSystemOSX, TouchSetsTheTimesToNow)
{
    TempFolder folder;
    WriteFile(folder / "file", "x");
    // The first entry is the access time and the second the modification time, both in 2001, so a
    // touch that does nothing is plainly visible.
    struct timeval old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ASSERT_EQ(0, utimes((folder / "file").c_str(), old));

    FileSystemEntry entry((folder / "file").c_str());
    // Taken before the touch and compared with "at least", because both times are whole seconds
    // and often fall in the same one.
    const time_t before = time(nullptr);
    EXPECT_TRUE(entry.Touch());
    EXPECT_GE(ModificationTime(folder / "file"), before);
    FileSystemEntry missing((folder / "missing").c_str());
    EXPECT_FALSE(missing.Touch());
    EXPECT_FALSE(Exists(folder / "missing"));
}

TEST(LocalFileSystemOSX, TargetsResolveEveryLink)
{
    TempFolder folder;
    ASSERT_EQ(0, mkdir((folder / "real").c_str(), 0755));
    // The first link is relative and the second absolute, so the chain two, one, real covers both
    // kinds in one lookup.
    ASSERT_EQ(0, symlink("real", (folder / "one").c_str()));
    ASSERT_EQ(0, symlink((folder / "one").c_str(), (folder / "two").c_str()));

    FileSystemEntry target;
    // The expected paths are built from the folder's own path, so these comparisons hold only
    // while that path contains no link itself.
    EXPECT_TRUE(FileSystemEntry((folder / "two").c_str()).Target(target));
    EXPECT_EQ(folder / "real", target.Path());
    // A missing path is no failure: it comes back as it was given.
    EXPECT_TRUE(FileSystemEntry((folder / "missing").c_str()).Target(target));
    EXPECT_EQ(folder / "missing", target.Path());
    WriteFile(folder / "real/file", "");
    EXPECT_TRUE(FileSystemEntry((folder / "two/file").c_str()).Target(target));
    EXPECT_EQ(folder / "real/file", target.Path());
    // Only the start of this path exists. The link in it is resolved and the missing rest is kept,
    // so two/not/there becomes real/not/there.
    EXPECT_TRUE(FileSystemEntry((folder / "two/not/there").c_str()).Target(target));
    EXPECT_EQ(folder / "real/not/there", target.Path());
}

TEST(LocalFileSystemOSX, HiddenFlag)
{
    TempFolder folder;
    WriteFile(folder / ".dot", "");
    WriteFile(folder / "plain", "");
    // Only ENOTSUP skips the test; after another failure the checks below still run.
    if (setxattr((folder / "plain").c_str(), "user.orvel.probe", "1", 1, 0) != 0 && errno == ENOTSUP)
        GTEST_SKIP() << "the test folder's file system refuses user extended attributes";
    // The probe is removed so that the plain file starts without attributes.
    removexattr((folder / "plain").c_str(), "user.orvel.probe");

    FileSystemEntry dot((folder / ".dot").c_str());
    FileSystemEntry plain((folder / "plain").c_str());
    FileSystemEntry missing((folder / ".missing").c_str());
    EXPECT_FALSE(dot.isHidden()); // a leading dot is no flag
    EXPECT_FALSE(plain.isHidden());
    EXPECT_FALSE(missing.isHidden());

    // The first argument selects the bits to change and the second gives their new values; 4 is
    // the hidden bit.
    EXPECT_TRUE(dot.SetFlags(4, 4));
    EXPECT_TRUE(dot.isHidden());
    EXPECT_TRUE(dot.SetFlags(0, 4)); // no hidden bit in the mask: nothing changes
    EXPECT_TRUE(dot.isHidden());
    // The mask holds the hidden bit among others and the value is 0, so the flag is cleared; the
    // other selected bits do not make the call fail.
    EXPECT_TRUE(dot.SetFlags(4 | 16 | 1, 0));
    EXPECT_FALSE(dot.isHidden());
    EXPECT_TRUE(dot.SetFlags(4, 0)); // clearing a clear flag
    // 11 is 8 + 2 + 1, so the hidden bit is not selected.
    EXPECT_TRUE(plain.SetFlags(11, 3)); // the backup flags of a move are ignored
    EXPECT_FALSE(plain.isHidden());
    // The same call as on the dot file, but from the clear state: there it could only show that
    // the flag stays set, here that it does not become set.
    EXPECT_TRUE(plain.SetFlags(0, 4));
    EXPECT_FALSE(plain.isHidden());
    EXPECT_FALSE(missing.SetFlags(4, 4));
    // A missing file fails even when no bit is selected, so success also tells that the file
    // exists.
    EXPECT_FALSE(missing.SetFlags(0, 0));
    EXPECT_FALSE(Exists(folder / ".missing"));
}

TEST(LocalFileSystemOSX, TrashDeletesWithoutRecursion)
{
    TempFolder folder;
    WriteFile(folder / "file", "");
    ASSERT_EQ(0, mkdir((folder / "full").c_str(), 0755));
    WriteFile(folder / "full/inner", "");
    EXPECT_TRUE(gFileSystem->MoveToTrash((folder / "file").c_str()));
    EXPECT_FALSE(Exists(folder / "file"));
    // A folder with contents is refused as a whole: the file inside must still be there
    // afterwards.
    EXPECT_FALSE(gFileSystem->MoveToTrash((folder / "full").c_str()));
    EXPECT_TRUE(Exists(folder / "full/inner"));
    ASSERT_EQ(0, mkdir((folder / "empty").c_str(), 0755));
    EXPECT_TRUE(gFileSystem->MoveToTrash((folder / "empty").c_str()));
    EXPECT_FALSE(Exists(folder / "empty"));
}

TEST(LocalFileSystemOSX, LastErrorMessageIsTheErrnoText)
{
    errno = ENOENT;
    EXPECT_EQ("No such file or directory", gFileSystem->LastErrorMessage());
    EXPECT_EQ(0, gFileSystem->LastError());
}

TEST(LocalFileSystemOSX, CopyMakesNewFilesAndTrees)
{
    TempFolder folder;
    // The last byte differs from the rest, so a copy that loses or repeats its tail does not
    // compare equal.
    std::string data(200000, 'c');
    data[199999] = 'e';
    WriteFile(folder / "source", data);
    ASSERT_EQ(0, chmod((folder / "source").c_str(), 0640));
    ASSERT_EQ(0, symlink("source", (folder / "link").c_str()));
    WriteFile(folder / "dest", "old");

    FileSystemEntry link((folder / "link").c_str());
    FileSystemEntry dest((folder / "dest").c_str());
    FileSystemEntry fresh((folder / "fresh").c_str());
    EXPECT_FALSE(link.CopyTo(dest, kCopyMoveNone)); // the destination exists
    EXPECT_EQ("old", ReadFile(folder / "dest"));
    EXPECT_TRUE(link.CopyTo(fresh, kCopyMoveNone));
    EXPECT_EQ(data, ReadFile(folder / "fresh"));
    struct stat info;
    // lstat does not follow links, so a copy that made a link instead of a file would show here.
    ASSERT_EQ(0, lstat((folder / "fresh").c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 0777);
    EXPECT_FALSE(S_ISLNK(info.st_mode));

    // A copy onto itself (through a link) must not empty it.
    FileSystemEntry source((folder / "source").c_str());
    EXPECT_FALSE(link.CopyTo(source, kCopyMoveNone));
    EXPECT_EQ(data, ReadFile(folder / "source"));
    FileSystemEntry missing((folder / "missing").c_str());
    FileSystemEntry other((folder / "other").c_str());
    EXPECT_FALSE(missing.CopyTo(other, kCopyMoveNone));

    ASSERT_EQ(0, mkdir((folder / "tree").c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder / "tree/sub").c_str(), 0700));
    WriteFile(folder / "tree/a", "first");
    WriteFile(folder / "tree/sub/b", "second");
    // The relative target is looked up from the link's own folder, so the copied link leads to
    // copy/a and not back into the source tree.
    ASSERT_EQ(0, symlink("../a", (folder / "tree/sub/to-a").c_str()));
    FileSystemEntry tree((folder / "tree").c_str());
    FileSystemEntry copy((folder / "copy").c_str());
    LocalFileSystemOSX local;
    EXPECT_TRUE(local.Copy(tree, copy));
    EXPECT_EQ("first", ReadFile(folder / "copy/a"));
    EXPECT_EQ("second", ReadFile(folder / "copy/sub/b"));
    ASSERT_EQ(0, lstat((folder / "copy/sub/to-a").c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(0, stat((folder / "copy/sub").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    // The destination now exists, so a second copy is refused rather than merged into it.
    EXPECT_FALSE(local.Copy(tree, copy));
    // Through the file system's own folder walk, too.
    FileSystemEntry second((folder / "second").c_str());
    EXPECT_TRUE(tree.CopyTo(second, kCopyMoveNone));
    EXPECT_EQ("second", ReadFile(folder / "second/sub/b"));
    EXPECT_EQ("first", ReadFile(folder / "second/sub/to-a"));
}

TEST(LocalFileSystemOSX, CreateAsFile)
{
    TempFolder folder;
    FileSystemEntry created((folder / "created").c_str());
    EXPECT_TRUE(created.CreateAsFile());
    EXPECT_EQ("", ReadFile(folder / "created"));
    EXPECT_FALSE(created.CreateAsFile()); // exclusive
    WriteFile(folder / "existing", "contents");
    FileSystemEntry existing((folder / "existing").c_str());
    EXPECT_FALSE(existing.CreateAsFile());
    EXPECT_EQ("contents", ReadFile(folder / "existing"));
    FileSystemEntry orphan((folder / "missing/file").c_str());
    EXPECT_FALSE(orphan.CreateAsFile());

    LogCapture log;
    FileSystemEntry shortName((folder / std::string(254, 's')).c_str());
    EXPECT_TRUE(shortName.CreateAsFile());
    EXPECT_TRUE(log.messages.empty());
    FileSystemEntry limitName((folder / std::string(255, 'l')).c_str());
    EXPECT_TRUE(limitName.CreateAsFile());
    EXPECT_TRUE(log.HasMessage("str.length >= 255", 2));

    // A capture of its own, so that the message logged for the 255-character name cannot satisfy
    // the check for the longer one.
    LogCapture longLog;
    // A name of more than 255 UTF-16 units is refused.
    const std::string longName(256, 'n');
    // Each of these characters is one UTF-16 unit, so 256 of them are one over the limit: 254
    // passes silently, 255 passes with a message, 256 fails with one.
    FileSystemEntry tooLong((folder / longName).c_str());
    EXPECT_FALSE(tooLong.CreateAsFile());
    EXPECT_TRUE(longLog.HasMessage("str.length >= 255", 2));
    EXPECT_FALSE(Exists(folder / longName));
}
