/*
 * Runs MainBundle against a throwaway bundle folder and against the real test executable. The
 * fixture makes an empty Game.app/Contents for each test, and a test that needs information values
 * writes its own Info.plist before pointing MainBundle at the folder. TearDown undoes the
 * redirection, which is global state that would otherwise reach later tests.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
class MainBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = testsupport::MakeTemporaryFolder("orvel-bundle");
        ASSERT_FALSE(m_Root.empty());
        m_Bundle = m_Root + "/Game.app";
        ASSERT_EQ(0, std::system(("mkdir -p '" + m_Bundle + "/Contents'").c_str()));
    }
    void TearDown() override
    {
        // Goes back to the executable's own bundle before the folder is deleted, so the main
        // bundle does not name a removed path.
        MainBundle::SetPathForTesting(nullptr);
        testsupport::RemoveTree(m_Root);
    }
    // The body goes into the file unescaped, so it must be well-formed key and value elements.
    void WriteInfoPlist(const std::string& body)
    {
        FILE* f = std::fopen((m_Bundle + "/Contents/Info.plist").c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fprintf(f, "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>%s</dict></plist>\n", body.c_str());
        std::fclose(f);
    }

    std::string m_Root;
    std::string m_Bundle;
};
}

TEST_F(MainBundleTest, PathAndInformationOfTheBundle)
{
    WriteInfoPlist("<key>CFBundleName</key><string>Game</string>"
                   "<key>CFBundleIdentifier</key><string>com.example.game</string>");
    MainBundle::SetPathForTesting(m_Bundle.c_str());
    EXPECT_EQ(m_Bundle, MainBundle::BundlePath());
    EXPECT_EQ("Game", MainBundle::Name());
    EXPECT_EQ("com.example.game", MainBundle::Identifier());
    // The plist exists but lacks this key, unlike the next test, where there is no plist at all.
    EXPECT_EQ("", MainBundle::InfoValue("CFBundleVersion"));
}

TEST_F(MainBundleTest, MissingInfoPlistGivesNoValues)
{
    MainBundle::SetPathForTesting(m_Bundle.c_str());
    EXPECT_EQ("", MainBundle::Name());
    EXPECT_EQ("", MainBundle::Identifier());
}

TEST_F(MainBundleTest, ExecutablePathIsAbsoluteAndStaysAfterAFolderChange)
{
    // Must come before the folder change, since a relative start path can only be resolved against
    // the starting folder.
    MainBundle::Capture();
    const std::string executable = MainBundle::ExecutablePath();
    ASSERT_FALSE(executable.empty());
    EXPECT_EQ('/', executable[0]);

    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    ASSERT_TRUE(ChangeCurrentDirectoryPath(m_Root));
    EXPECT_EQ(executable, MainBundle::ExecutablePath());
    EXPECT_FALSE(ChangeCurrentDirectoryPath(m_Root + "/missing"));
    // The current folder belongs to the whole process, so it is put back for the tests that follow
    // and before TearDown removes m_Root.
    ASSERT_TRUE(ChangeCurrentDirectoryPath(previous));

    // Without a bundle layout the bundle is the executable's folder.
    EXPECT_EQ(executable.substr(0, executable.rfind('/')), MainBundle::BundlePath());
}
