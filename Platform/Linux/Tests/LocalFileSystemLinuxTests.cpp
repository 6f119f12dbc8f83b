/*
 * Exercises the Linux file handler on real files, both directly and through the file system
 * entries and the global file system that use it. The tests that touch the disk work in a
 * temporary folder of their own, build files, folders and links there, call one operation and then
 * look at the disk as well as at the returned value. Failing calls are checked for side effects
 * too, such as a file created or emptied by mistake.
 */
#include "Runtime/Files/Tests/FilesTestSupport.h"

#include "Platform/Linux/LocalFileSystemLinux.h"
#include "Runtime/Files/FileSystem/FileSystemEntry.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

using namespace filestest;

namespace
{
time_t ModificationTime(const std::string& path)
{
    struct stat info;
    // A path that cannot be read gives 0, which is older than any present time and so fails the
    // comparison in the touch test.
    return stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}
}

TEST(LocalFileSystemLinux, IsTheFileSystemsLocalHandler)
{
    EXPECT_NE(nullptr, dynamic_cast<LocalFileSystemLinux*>(gFileSystem->LocalFileSystem()));
}

TEST(LocalFileSystemLinux, BundlePaths)
{
    struct Case
    {
        const char* executable;
        const char* bundle;
    };
    // The bundle is what stands before "/Contents/MacOS". The third path has nothing before it and
    // the fourth has a longer folder name, so both give just the executable's folder.
    const Case cases[] = {
        { "/games/My Game.app/Contents/MacOS/OrvelPlayer", "/games/My Game.app" },
        { "/opt/orvel/bin/OrvelPlayer", "/opt/orvel/bin" },
        { "/Contents/MacOS/OrvelPlayer", "/Contents/MacOS" },
        { "/x/Contents/MacOSX/OrvelPlayer", "/x/Contents/MacOSX" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bundle, GetApplicationBundlePath(c.executable)) << c.executable;

    LocalFileSystemLinux local;
    const std::string bundle = local.GetApplicationPath();
    EXPECT_FALSE(bundle.empty());
    EXPECT_EQ(bundle, local.GetApplicationPath()); // found once, kept
    EXPECT_EQ(bundle + "/Contents", local.GetApplicationContentsPath());
    EXPECT_EQ(bundle + "/Contents/Frameworks/Managed", local.GetApplicationManagedPath());
}

TEST(LocalFileSystemLinux, UserFoldersLiveUnderLibrary)
{
    {
        ScopedEnv home("HOME", "/h");
        LocalFileSystemLinux local;
        LogCapture log; // the config folder is announced, and cannot be made
        EXPECT_EQ("/h/Library/Orvel", local.GetUserAppDataFolder());
        EXPECT_EQ(std::string("/h/Library/Caches/") + kOrvelEditorIdentifier, local.GetUserAppCacheFolder());
        EXPECT_EQ("/h/.config/orvel3d", local.GetUserConfigFolder());
    }
    ScopedEnv home("HOME", "");
    LocalFileSystemLinux local;
    // With an empty HOME the result must be empty, not "/.config/orvel3d" at the root of the disk.
    EXPECT_EQ("", local.GetUserConfigFolder());
}

TEST(LocalFileSystemLinux, TouchSetsTheTimesToNow)
{
    TempFolder folder;
    WriteFile(folder / "file", "x");
    // Both times are set to a moment in 2001, so a touch that does nothing cannot pass as recent.
    struct timeval old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ASSERT_EQ(0, utimes((folder / "file").c_str(), old));

    FileSystemEntry entry((folder / "file").c_str());
    const time_t before = time(nullptr);
    EXPECT_TRUE(entry.Touch());
    EXPECT_GE(ModificationTime(folder / "file"), before);
    FileSystemEntry missing((folder / "missing").c_str());
    EXPECT_FALSE(missing.Touch());
    // Touching must not create the file.
    EXPECT_FALSE(Exists(folder / "missing"));
}

TEST(LocalFileSystemLinux, TargetsResolveEveryLink)
{
    TempFolder folder;
    ASSERT_EQ(0, mkdir((folder / "real").c_str(), 0755));
    // This link is relative, so it resolves against the folder holding it; the next one is
    // absolute. Following "two" therefore takes two steps to reach "real".
    ASSERT_EQ(0, symlink("real", (folder / "one").c_str()));
    ASSERT_EQ(0, symlink((folder / "one").c_str(), (folder / "two").c_str()));

    FileSystemEntry target;
    EXPECT_TRUE(FileSystemEntry((folder / "two").c_str()).Target(target));
    EXPECT_EQ(folder / "real", target.Path());
    // A path that does not exist still succeeds and is its own target.
    EXPECT_TRUE(FileSystemEntry((folder / "missing").c_str()).Target(target));
    EXPECT_EQ(folder / "missing", target.Path());
}

TEST(LocalFileSystemLinux, HiddenNamesAndFlags)
{
    TempFolder folder;
    WriteFile(folder / ".dot", "");
    WriteFile(folder / "plain", "");
    FileSystemEntry dot((folder / ".dot").c_str());
    FileSystemEntry plain((folder / "plain").c_str());
    FileSystemEntry missing((folder / ".missing").c_str());
    EXPECT_TRUE(dot.isHidden());
    EXPECT_FALSE(plain.isHidden());
    // The leading dot is not enough: the file must also exist.
    EXPECT_FALSE(missing.isHidden());

    EXPECT_TRUE(plain.SetFlags(11, 3)); // the backup flags of a move are ignored
    // The name already starts with a dot, so there is nothing to change; the same request on
    // "plain" fails because it would need a new name.
    EXPECT_TRUE(dot.SetFlags(16, 16));
    EXPECT_FALSE(dot.SetFlags(16, 0)); // cannot unhide without renaming
    EXPECT_FALSE(plain.SetFlags(16, 16));
    EXPECT_FALSE(missing.SetFlags(11, 3));
}

TEST(LocalFileSystemLinux, TrashDeletesWithoutRecursion)
{
    TempFolder folder;
    WriteFile(folder / "file", "");
    ASSERT_EQ(0, mkdir((folder / "full").c_str(), 0755));
    WriteFile(folder / "full/inner", "");
    EXPECT_TRUE(gFileSystem->MoveToTrash((folder / "file").c_str()));
    EXPECT_FALSE(Exists(folder / "file"));
    // A folder that still has contents is refused and left whole.
    EXPECT_FALSE(gFileSystem->MoveToTrash((folder / "full").c_str()));
    EXPECT_TRUE(Exists(folder / "full/inner"));
}

TEST(LocalFileSystemLinux, LastErrorMessageIsTheErrnoText)
{
    // Set directly before the call, since other library calls may change errno.
    errno = ENOENT;
    EXPECT_EQ("No such file or directory", gFileSystem->LastErrorMessage());
    EXPECT_EQ(0, gFileSystem->LastError());
}

TEST(LocalFileSystemLinux, CopyReplacesTheDestination)
{
    TempFolder folder;
    // The odd last byte shows up a copy that loses its tail, and the size makes it likely that the
    // data moves in several pieces.
    std::string data(200000, 'c');
    data[199999] = 'e';
    WriteFile(folder / "source", data);
    ASSERT_EQ(0, chmod((folder / "source").c_str(), 0640));
    ASSERT_EQ(0, symlink("source", (folder / "link").c_str()));
    WriteFile(folder / "dest", "old and longer than nothing");

    FileSystemEntry link((folder / "link").c_str());
    FileSystemEntry dest((folder / "dest").c_str());
    FileSystemEntry fresh((folder / "fresh").c_str());
    EXPECT_TRUE(link.CopyTo(dest, kCopyMoveNone));
    EXPECT_EQ(data, ReadFile(folder / "dest"));
    EXPECT_TRUE(link.CopyTo(fresh, kCopyMoveNone));
    struct stat info;
    ASSERT_EQ(0, stat((folder / "fresh").c_str(), &info));
    // The new file takes the permissions of the file behind the link.
    EXPECT_EQ(0640u, info.st_mode & 0777);
    EXPECT_FALSE(S_ISLNK(info.st_mode));

    // A copy onto itself (through a link) must not empty it.
    FileSystemEntry source((folder / "source").c_str());
    // The two paths differ as text yet reach one file, so comparing names would not detect this
    // case.
    EXPECT_FALSE(link.CopyTo(source, kCopyMoveNone));
    EXPECT_EQ(data, ReadFile(folder / "source"));
    FileSystemEntry missing((folder / "missing").c_str());
    EXPECT_FALSE(missing.CopyTo(fresh, kCopyMoveNone));
}

TEST(LocalFileSystemLinux, CreateAsFile)
{
    TempFolder folder;
    WriteFile(folder / "existing", "contents");
    FileSystemEntry existing((folder / "existing").c_str());
    EXPECT_TRUE(existing.CreateAsFile());
    // An existing file is emptied, not kept.
    EXPECT_EQ("", ReadFile(folder / "existing"));
    FileSystemEntry orphan((folder / "missing/file").c_str());
    // The parent folder is not made on the way.
    EXPECT_FALSE(orphan.CreateAsFile());

    LogCapture log;
    // With the folder in front, the path is already over 255 characters and nothing is logged, so
    // the limit concerns the name alone.
    FileSystemEntry shortName((folder / std::string(254, 's')).c_str());
    EXPECT_TRUE(shortName.CreateAsFile());
    EXPECT_TRUE(log.messages.empty());
    FileSystemEntry longName((folder / std::string(255, 'l')).c_str());
    // One character more brings the message, but the file is still made: the check warns and does
    // not refuse.
    EXPECT_TRUE(longName.CreateAsFile());
    EXPECT_TRUE(log.HasMessage("str.length >= 255", 2));
}
