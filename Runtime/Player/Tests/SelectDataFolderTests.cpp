/*
 * Checks the search for the player's data folder by adding data files to candidate folders one at
 * a time and looking at which folder wins.
 */
#include <gtest/gtest.h>

#include "Runtime/Player/SelectDataFolder.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// The bundle fixture with a "Data" folder beside the bundle as well.
class DataFolderTest : public PlayerBundleTest
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        Run("mkdir -p '" + m_Root + "/Data'");
    }
};
}

TEST_F(DataFolderTest, TakesTheFirstValidCandidate)
{
    EXPECT_EQ("", FindDataFolder(m_Bundle)); // folders without data files are not valid

    // Goes from the least preferred place to the most preferred, so each new file must override
    // the answer before it.
    Touch(m_Root + "/Data/data.orvel3d");
    EXPECT_EQ(m_Root + "/Data", FindDataFolder(m_Bundle));

    Touch(m_Bundle + "/Contents/Data/globalgamemanagers");
    EXPECT_EQ(m_Bundle + "/Contents/Data", FindDataFolder(m_Bundle));

    Touch(m_Bundle + "/Contents/Resources/Data/globalgamemanagers");
    EXPECT_EQ(m_Bundle + "/Contents/Resources/Data", FindDataFolder(m_Bundle));
}

TEST_F(DataFolderTest, AFolderNamedLikeADataFileDoesNotCount)
{
    // A directory has the data file's name, so a mere test for existence would wrongly accept the
    // folder.
    Run("mkdir -p '" + m_Bundle + "/Contents/Data/globalgamemanagers'");
    EXPECT_FALSE(IsValidDataFolder(m_Bundle + "/Contents/Data"));
    Touch(m_Bundle + "/Contents/Data/data.orvel3d");
    EXPECT_TRUE(IsValidDataFolder(m_Bundle + "/Contents/Data"));
}

TEST(SelectDataFolder, IsChosenOnceAndRemembered)
{
    // Two calls must agree, whichever folder the process has settled on.
    const std::string first = SelectDataFolder();
    EXPECT_EQ(first, SelectDataFolder());
}
