/*
 * Runs the helpers that create, move, delete and name files and folders, and checks both their
 * answers and what they leave behind. Most tests work in a TempFolder of their own and look at the
 * result through separate support functions, so a helper's answer is never its only witness. Where
 * a refusal or failure is expected, a LogCapture collects the messages. The working folder, the
 * file system's current directory and the "mem:/" mount are shared by the whole process, so a test
 * that changes one of them puts it back at its end.
 */
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <string>
#include <sys/time.h>

using namespace filestest;

namespace
{
// Only lower-case digits pass, and so does an empty text. The caller therefore checks the length
// of the name first.
bool IsHexDigits(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}
}

TEST(FileHelpers, CreateUnlessSomethingIsThere)
{
    TempFolder folder;
    WriteFile(folder / "file", "keep");
    // A file in the way is no folder, so the call fails, and it must not replace the file to get
    // its folder.
    EXPECT_FALSE(CreateAsDirectoryIfNotExists((folder / "file").c_str()));
    EXPECT_EQ("keep", ReadFile(folder / "file"));
    // Here the file that exists is what was asked for. That counts as success, and the contents
    // must not be truncated.
    EXPECT_TRUE(CreateAsFileIfNotExists((folder / "file").c_str()));
    EXPECT_EQ("keep", ReadFile(folder / "file"));

    EXPECT_TRUE(CreateAsDirectoryIfNotExists((folder / "dir").c_str()));
    // The second call finds the folder already made and still answers true, so callers may repeat
    // it.
    EXPECT_TRUE(CreateAsDirectoryIfNotExists((folder / "dir").c_str()));
    EXPECT_FALSE(CreateAsFileIfNotExists((folder / "dir").c_str()));
    EXPECT_TRUE(CreateAsFileIfNotExists((folder / "new").c_str()));
    EXPECT_TRUE(Exists(folder / "new"));

    // The answer tells whether something was deleted, so a missing path gives false.
    EXPECT_FALSE(DeleteFileOrDirectoryIfExists((folder / "missing").c_str(), true));
    EXPECT_TRUE(DeleteFileOrDirectoryIfExists((folder / "new").c_str(), false));
    EXPECT_FALSE(Exists(folder / "new"));
}

TEST(FileHelpers, MoveFileOrDirectory)
{
    TempFolder folder;
    ASSERT_EQ(0, mkdir((folder / "a").c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder / "a/X").c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder / "other").c_str(), 0755));

    // Only the case differs: allowed.
    EXPECT_TRUE(MoveFileOrDirectory(folder / "a/X", folder / "a/x"));
    EXPECT_TRUE(IsFolder(folder / "a/x"));
    // Onto another existing folder, or into a missing one: refused.
    EXPECT_FALSE(MoveFileOrDirectory(folder / "a/x", folder / "other"));
    EXPECT_FALSE(MoveFileOrDirectory(folder / "a/x", folder / "missing/x"));
    // Both refusals must leave the source where it was.
    EXPECT_TRUE(IsFolder(folder / "a/x"));

    WriteFile(folder / "new", "new");
    WriteFile(folder / "old", "old");
    // Unlike a folder, an existing file is replaced. Any backup made on the way has to be gone
    // when the move succeeds.
    EXPECT_TRUE(MoveFileOrDirectory(folder / "new", folder / "old"));
    EXPECT_EQ("new", ReadFile(folder / "old"));
    EXPECT_FALSE(Exists(folder / "old.bak"));
}

TEST(FileHelpers, CreateDirectoryRecursive)
{
    TempFolder folder;
    // An empty path needs no folder, which counts as success.
    EXPECT_TRUE(CreateDirectoryRecursive(""));
    ASSERT_EQ(0, mkdir((folder / "a").c_str(), 0755));
    EXPECT_TRUE(CreateDirectoryRecursive(folder / "a/b/c"));
    EXPECT_TRUE(IsFolder(folder / "a/b/c"));
    // The folder exists by now, and the trailing slash must not be taken for one more, nameless
    // level.
    EXPECT_TRUE(CreateDirectoryRecursive(folder / "a/b/c/"));

    WriteFile(folder / "a/file", "");
    // A file blocks the path both as the last level and as a parent of it.
    EXPECT_FALSE(CreateDirectoryRecursive(folder / "a/file"));
    EXPECT_FALSE(CreateDirectoryRecursive(folder / "a/file/sub"));

    // Relative paths lie in the working folder, bare names included.
    char previous[4096];
    // chdir acts on the whole process, so the old folder is saved here and restored before the
    // results are checked by full path.
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, chdir(folder.Path().c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive("a/b/d"));
    EXPECT_TRUE(CreateDirectoryRecursive("single"));
    EXPECT_TRUE(CreateDirectoryRecursive("x/y"));
    ASSERT_EQ(0, chdir(previous));
    EXPECT_TRUE(IsFolder(folder / "a/b/d"));
    EXPECT_TRUE(IsFolder(folder / "single"));
    EXPECT_TRUE(IsFolder(folder / "x/y"));
}

TEST(FileHelpers, PathsThatDoNotFitAnEntryAreRefusedNeverCut)
{
    TempFolder folder;
    // Levels of two bytes: "/d/d/d...".
    auto levels = [&](size_t length) {
        // The path grows two bytes at a time and never passes the length, so it can end one byte
        // short. From a 20-byte folder, levels(1039) gives 1,038 bytes; from a 21-byte folder it
        // gives exactly 1,039.
        std::string path = folder.Path();
        while (path.size() + 2 <= length)
            path += "/d";
        return path;
    };

    // 5,001 bytes: nothing is created and nothing claims to exist; its first
    // 1,039 bytes (another folder) are left alone.
    const std::string tooLong = levels(5001);
    {
        LogCapture log;
        EXPECT_FALSE(CreateDirectoryRecursive(tooLong));
        EXPECT_FALSE(IsDirectoryCreated(tooLong));
        EXPECT_FALSE(log.messages.empty());
    }
    EXPECT_FALSE(IsFolder(tooLong.substr(0, 1039)));
    // Not even the first level may exist: the length has to be refused before any folder is made.
    EXPECT_FALSE(IsFolder(folder / "d"));

    // 50,000 levels are refused at once, without a level per call.
    {
        LogCapture log;
        EXPECT_FALSE(CreateDirectoryRecursive(levels(100001)));
    }

    // The deepest path that fits is created level by level.
    const std::string deepest = levels(1039);
    EXPECT_TRUE(CreateDirectoryRecursive(deepest));
    EXPECT_TRUE(IsFolder(deepest));
    EXPECT_TRUE(IsDirectoryCreated(deepest));

    // Two long memory files that share their first 1,039 bytes are not one file.
    MemoryFileSystem* memory = gFileSystem->MountMemoryFileSystem();
    // The stem has 5 + 1,100 = 1,105 bytes, so the final "1" or "2" that tells the two names apart
    // lies beyond byte 1,039.
    const std::string stem = "mem:/" + std::string(1100, 'm');
    {
        LogCapture log;
        FileSystemEntry first((stem + "1").c_str());
        FileAccessor writer;
        // If the path were cut instead, this open would create a file under the shortened name,
        // and the question about the other name would then find it.
        EXPECT_FALSE(writer.Open(first, kWritePermission, 0));
        EXPECT_FALSE(IsFileCreated(stem + "2"));
        EXPECT_TRUE(memory->IsEmpty());
    }
    gFileSystem->UnmountMemoryFileSystem();
}

TEST(FileHelpers, TemporaryNames)
{
    TempFolder folder;
    const std::string base = folder / "tmp-";
    const std::string name = GetUniqueTempPath(base);
    // 32 hexadecimal digits are appended directly to the base, which has to bring its own
    // separator.
    ASSERT_EQ(base.size() + 32, name.size());
    EXPECT_EQ(base, name.substr(0, base.size()));
    EXPECT_TRUE(IsHexDigits(name.substr(base.size())));
    EXPECT_NE(name, GetUniqueTempPath(base));

    const std::string project = GetUniqueTempPathInProject();
    EXPECT_EQ("Temp/OrvelTempFile-", project.substr(0, 19));
    // The prefix takes 19 characters and the digits 32.
    EXPECT_EQ(19u + 32u, project.size());

    EXPECT_TRUE(IsDirectoryWritable(folder.Path()));
    EXPECT_FALSE(IsDirectoryWritable(folder / "missing"));
    // Neither making a name nor testing for writability may leave anything in the folder. The
    // lambda only gives the set a place to live inside the expression.
    EXPECT_EQ(0u, [&] {
        std::set<std::string> left;
        GetFolderContentsAtPath(folder.Path(), kEnumerateAll, left);
        return left.size();
    }());

    LogCapture log;
    // The second argument is the number of tries. With none, the result is empty and nothing is
    // logged, as the check of the messages below confirms.
    EXPECT_EQ("", CreateUniqueTempDirectory(base, 0));
    const std::string made = CreateUniqueTempDirectory(base, 3);
    EXPECT_EQ(base, made.substr(0, base.size()));
    EXPECT_TRUE(IsFolder(made));
    EXPECT_TRUE(log.messages.empty());

    // The parent is missing, so both tries fail, and each logs its own message with the name it
    // tried.
    EXPECT_EQ("", CreateUniqueTempDirectory(folder / "missing/tmp-", 2));
    ASSERT_EQ(2u, log.messages.size());
    const std::string expected = "Failed to create temporary cache directory '" + folder.Path() + "/missing/tmp-";
    EXPECT_EQ(expected, log.messages[0].first.substr(0, expected.size()));
    EXPECT_EQ(expected.size() + 33, log.messages[0].first.size()); // the GUID and the closing quote
    EXPECT_EQ(512, log.messages[0].second);
}

TEST(FileHelpers, ProjectRelativePaths)
{
    // The test never creates this folder. The call returns the earlier directory, which is set
    // again at the end.
    const std::string previous = FileSystem::SetCurrentDirectory("/w/proj");
    EXPECT_EQ("x/y", GetProjectRelativePath("/w/proj/x/y"));
    // Case is ignored when the project folder is matched, but the remainder keeps its own
    // spelling.
    EXPECT_EQ("X", GetProjectRelativePath("/W/PROJ/X"));
    // Sharing the leading characters is not enough: after "/w/proj" a slash has to follow, not
    // "2".
    EXPECT_EQ("", GetProjectRelativePath("/w/proj2/x"));
    // The project folder itself gives the same empty answer as a path outside it, so the result
    // alone does not tell the two apart.
    EXPECT_EQ("", GetProjectRelativePath("/w/proj/"));
    EXPECT_EQ("", GetProjectRelativePath("/elsewhere/x"));
    EXPECT_EQ("a", GetProjectRelativePath("/w/proj//a")); // standardized: one leading "/" goes
    FileSystem::SetCurrentDirectory(previous);
}
