// The file helpers and utilities whose answers come from the shell's local
// handler (the application and user folders, links and modification dates,
// creating files), which the shell's test programs start the file system with.

#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"

#include <string>
#include <sys/time.h>
#include <unistd.h>

using namespace filestest;

TEST(FileHelpers, LinksAndModificationDates)
{
    TempFolder folder;
    WriteFile(folder / "real", "x");
    ASSERT_EQ(0, symlink((folder / "real").c_str(), (folder / "link").c_str()));
    ASSERT_EQ(0, symlink((folder / "link").c_str(), (folder / "link2").c_str()));

    // Empty input comes back empty and is not taken for the current folder.
    EXPECT_EQ("", ResolveSymlinks(""));
    // Two links deep: link2 leads to link, which leads to the real file.
    EXPECT_EQ(folder / "real", ResolveSymlinks(folder / "link2"));
    EXPECT_EQ(folder / "real", ResolveSymlinks(folder / "real"));
    EXPECT_TRUE(IsSymlink(folder / "link"));
    EXPECT_FALSE(IsSymlink(folder / "real"));

    struct timeval old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    // Whole seconds without a fraction, so the date read back can be compared for equality.
    ASSERT_EQ(0, utimes((folder / "real").c_str(), old));
    EXPECT_TRUE(GetContentModificationDate(folder / "real") == DateTime::FromSecondsSinceEpoch(1000000000));
    EXPECT_TRUE(SetContentModificationDateToCurrentTime(folder / "real"));
    // Strictly later than the old date, which shows that the call above changed the file and did
    // not just report success.
    EXPECT_TRUE(DateTime::FromSecondsSinceEpoch(1000000000) < GetContentModificationDate(folder / "real"));
    EXPECT_FALSE(SetContentModificationDateToCurrentTime(folder / "missing"));
}

TEST(FileHelpers, ApplicationAndUserFoldersComeFromTheFileSystem)
{
    EXPECT_EQ(gFileSystem->GetApplicationPath(), GetApplicationPath());
    EXPECT_FALSE(GetApplicationPath().empty());
    EXPECT_EQ(GetApplicationPath() + "/Contents", GetApplicationContentsPath());
    EXPECT_EQ(GetApplicationPath() + "/Contents/Frameworks/Managed", GetApplicationManagedPath());
    EXPECT_EQ(DeleteLastPathNameComponent(GetApplicationPath()), GetApplicationFolder());
    EXPECT_EQ(gFileSystem->GetUserAppDataFolder(), GetUserAppDataFolder());
    EXPECT_EQ(gFileSystem->GetUserAppCacheFolder(), GetUserAppCacheFolder());

    // The path goes into a static field of the handler, which outlives this test, so it is emptied
    // again at the end.
    SetApplicationPath("/stored/path");
    EXPECT_STREQ("/stored/path", LocalFileSystemHandler::applicationPath);
    SetApplicationPath("");
}

TEST(FileUtilities, WritingAndCreating)
{
    TempFolder folder;
    // A length of zero still has to create the file.
    EXPECT_TRUE(WriteBytesToFile("", 0, folder / "empty"));
    EXPECT_TRUE(Exists(folder / "empty"));
    EXPECT_EQ("", ReadFile(folder / "empty"));
    EXPECT_TRUE(WriteBytesToFile("abc", 3, folder / "abc"));
    EXPECT_EQ("abc", ReadFile(folder / "abc"));
    // Missing parent folders are not created; the write just fails.
    EXPECT_FALSE(WriteBytesToFile("abc", 3, folder / "missing/abc"));

    EXPECT_TRUE(CreateFile(folder / "created"));
    EXPECT_TRUE(IsFileCreated(folder / "created"));
    EXPECT_FALSE(CreateFile(folder / "missing/created"));
    EXPECT_FALSE(Exists(folder / "missing"));

    LogCapture log;
    EXPECT_TRUE(CreateDirectory(folder / "dir"));
    EXPECT_TRUE(CreateDirectory(folder / "dir")); // exists already
    // This fails without a console line, unlike a missing parent folder.
    EXPECT_FALSE(CreateDirectory(folder / "abc")); // a file is in the way
    // Checked before the next call, which does write to the console, so it covers exactly the
    // three calls above.
    EXPECT_TRUE(log.consoleLines.empty());
    EXPECT_FALSE(CreateDirectory(folder / "missing/dir"));
    // The text ends with the system's message for ENOENT, so the error code must still be intact
    // when the line is written.
    EXPECT_TRUE(log.HasConsoleText("CreateDirectory '" + (folder / "missing/dir") + "' failed: No such file or directory\n"));
}
