/*
 * Runs the folder functions against a real temporary directory without hooks, then with recording
 * hooks to see that calls are diverted. Hooks apply to the whole process, so the fixture saves and
 * clears them before a test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/Folders.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
class Folders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = testsupport::MakeTemporaryFolder("orvel-folders");
        ASSERT_FALSE(m_Root.empty());
        // The test environment runs the file system, which installs its own.
        m_Saved = folders::GetHooks();
        folders::SetHooks(folders::Hooks{nullptr, nullptr, nullptr});
    }
    void TearDown() override
    {
        folders::SetHooks(m_Saved);
        testsupport::RemoveTree(m_Root);
    }
    std::string m_Root;
    folders::Hooks m_Saved;
};

// The hooks are free functions without state of their own, so they report here. The list outlives
// a test, which is why its user clears it first.
std::vector<std::string> gCalls;
bool RecordingExists(const std::string& path)
{
    gCalls.push_back("exists " + path);
    // False even for a folder that exists, so the answer itself shows that the disk was not asked.
    return false;
}
bool RecordingCreate(const std::string& path)
{
    gCalls.push_back("create " + path);
    return true;
}
std::string BundlePath()
{
    return "/Games/Tour.app";
}
}

TEST_F(Folders, WithoutHooksMakesEveryMissingLevel)
{
    const std::string deep = m_Root + "/Library/Logs/Orvel";
    EXPECT_FALSE(folders::Exists(deep));
    EXPECT_TRUE(folders::CreateRecursive(deep));
    EXPECT_TRUE(folders::Exists(deep));
    EXPECT_TRUE(folders::Exists(m_Root + "/Library"));
    // Again, and with a trailing separator: already there.
    EXPECT_TRUE(folders::CreateRecursive(deep));
    EXPECT_TRUE(folders::CreateRecursive(deep + "/"));
    // An empty path has no level to make and counts as success.
    EXPECT_TRUE(folders::CreateRecursive(""));
}

TEST_F(Folders, WithoutHooksAFileInTheWayFails)
{
    const std::string file = m_Root + "/file";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    // Only a folder counts as existing, and a regular file blocks both its own path and anything
    // below it.
    EXPECT_FALSE(folders::Exists(file));
    EXPECT_FALSE(folders::CreateRecursive(file));
    EXPECT_FALSE(folders::CreateRecursive(file + "/below"));
}

TEST_F(Folders, InstalledHooksTakeEveryCallUntilRemoved)
{
    gCalls.clear();
    folders::SetHooks(folders::Hooks{&RecordingExists, &RecordingCreate, &BundlePath});
    EXPECT_FALSE(folders::Exists(m_Root));
    EXPECT_TRUE(folders::CreateRecursive(m_Root + "/a"));
    // One entry per call: the hook gets the full path once, not level by level.
    EXPECT_EQ((std::vector<std::string>{"exists " + m_Root, "create " + m_Root + "/a"}), gCalls);
    EXPECT_FALSE(folders::Exists(m_Root + "/a")); // the hook made nothing
    EXPECT_EQ("/Games/Tour.app", folders::ApplicationPath());

    folders::SetHooks(folders::Hooks{nullptr, nullptr, nullptr});
    EXPECT_TRUE(folders::Exists(m_Root));
    EXPECT_EQ("", folders::ApplicationPath()) << "no file system, no bundle";
    // The two calls compared above and the later Exists check make three.
    EXPECT_EQ(3u, gCalls.size()) << "the defaults call no hook";
}
