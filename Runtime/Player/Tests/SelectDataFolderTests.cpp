#include <gtest/gtest.h>

#include "Runtime/Player/SelectDataFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvel-data-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
        m_Bundle = m_Root + "/Game.app";
        Run("mkdir -p '" + m_Bundle + "/Contents/Resources/Data' '" + m_Bundle + "/Contents/Data' '" + m_Root + "/Data'");
    }
    void TearDown() override { Run("rm -rf '" + m_Root + "'"); }

    static void Run(const std::string& command) { ASSERT_EQ(0, std::system(command.c_str())); }
    static void Touch(const std::string& path)
    {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fclose(f);
    }

    std::string m_Root;
    std::string m_Bundle;
};
}

TEST_F(DataFolderTest, TakesTheFirstValidCandidate)
{
    EXPECT_EQ("", FindDataFolder(m_Bundle)); // folders without data files are not valid

    Touch(m_Root + "/Data/data.orvel3d");
    EXPECT_EQ(m_Root + "/Data", FindDataFolder(m_Bundle));

    Touch(m_Bundle + "/Contents/Data/globalgamemanagers");
    EXPECT_EQ(m_Bundle + "/Contents/Data", FindDataFolder(m_Bundle));

    Touch(m_Bundle + "/Contents/Resources/Data/globalgamemanagers");
    EXPECT_EQ(m_Bundle + "/Contents/Resources/Data", FindDataFolder(m_Bundle));
}

TEST_F(DataFolderTest, AFolderNamedLikeADataFileDoesNotCount)
{
    Run("mkdir -p '" + m_Bundle + "/Contents/Data/globalgamemanagers'");
    EXPECT_FALSE(IsValidDataFolder(m_Bundle + "/Contents/Data"));
    Touch(m_Bundle + "/Contents/Data/data.orvel3d");
    EXPECT_TRUE(IsValidDataFolder(m_Bundle + "/Contents/Data"));
}

TEST(SelectDataFolder, IsChosenOnceAndRemembered)
{
    const std::string first = SelectDataFolder();
    EXPECT_EQ(first, SelectDataFolder());
}
