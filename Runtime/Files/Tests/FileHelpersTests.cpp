#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/PathNameUtility.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/orvel-files-XXXXXX";
        m_Path = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + m_Path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
}

TEST(AppendPathName, JoinsWithExactlyOneSeparator)
{
    struct Case
    {
        const char* base;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { "Data", "level0", "Data/level0" }, { "Data/", "/level0", "Data/level0" }, { "Data/", "//level0", "Data//level0" },
        { "/a", "/b", "/a/b" }, { "", "x", "x" }, { "x", "", "x" }, { "", "", "" }, { "a/", "b", "a/b" }, { "a", "/b", "a/b" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, AppendPathName(c.base, c.name)) << c.base << " + " << c.name;
}

TEST(CreateDirectoryRecursive, CreatesMissingParents)
{
    TempDir dir;
    EXPECT_TRUE(CreateDirectoryRecursive(""));
    ASSERT_EQ(0, mkdir((dir / "a").c_str(), 0755));
    EXPECT_TRUE(CreateDirectoryRecursive(dir / "a/b/c"));
    EXPECT_TRUE(IsDirectoryCreated(dir / "a/b/c"));
    EXPECT_TRUE(CreateDirectoryRecursive(dir / "a/b/c/")); // exists already

    std::FILE* file = std::fopen((dir / "a/file").c_str(), "w");
    std::fclose(file);
    EXPECT_FALSE(CreateDirectoryRecursive(dir / "a/file"));
    EXPECT_FALSE(CreateDirectoryRecursive(dir / "a/file/sub"));
    EXPECT_FALSE(IsDirectoryCreated(dir / "a/file"));
}

TEST(CreateDirectoryRecursive, RelativePathsAreTakenAgainstTheCurrentFolder)
{
    TempDir dir;
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, chdir(dir.Path().c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive("single"));
    EXPECT_TRUE(CreateDirectoryRecursive("x/y"));
    EXPECT_TRUE(IsDirectoryCreated("single"));
    EXPECT_TRUE(IsDirectoryCreated("x/y"));
    EXPECT_FALSE(IsDirectoryCreated("missing"));
    ASSERT_EQ(0, chdir(previous));
    EXPECT_TRUE(IsDirectoryCreated(dir / "x/y"));
}

TEST(GetApplicationPath, BundleOrExecutableFolder)
{
    const char* bundle[] = { "/games/My Game.app/Contents/MacOS/OrvelPlayer" };
    SetupArgv(1, bundle);
    EXPECT_EQ("/games/My Game.app", GetApplicationPath());

    const char* plain[] = { "/opt/orvel/bin/OrvelPlayer" };
    SetupArgv(1, plain);
    EXPECT_EQ("/opt/orvel/bin", GetApplicationPath());

    SetupArgv(0, nullptr); // falls back to the running executable
    std::string path = GetApplicationPath();
    EXPECT_FALSE(path.empty());
    EXPECT_TRUE(IsDirectoryCreated(path));
}
