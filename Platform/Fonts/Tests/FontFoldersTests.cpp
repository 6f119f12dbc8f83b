/*
 * Checks the real search order on the running system, then that a test list replaces it completely
 * and that clearing the list brings the search back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Platform/Fonts/FontFolders.h"

TEST(FontFolders, TheHomeSystemFoldersComeFirstUnchanged)
{
    const char* home = std::getenv("HOME");
    const std::vector<std::string> folders = GetFontFolders();
    // Fatal on failure, because the next lines index the list.
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ("/System/Library/Fonts", folders[0]);
    EXPECT_EQ("/Library/Fonts", folders[1]);
    if (home != nullptr)
    {
        EXPECT_EQ(std::string(home) + "/Library/Fonts", folders[2]);
    }
    // The Debian font package the tests use lies in a leaf folder of /usr/share/fonts.
    bool dejavu = false;
    for (const std::string& folder : folders)
        dejavu = dejavu || folder == "/usr/share/fonts/truetype/dejavu";
    EXPECT_TRUE(dejavu);
}

TEST(FontFolders, TestListReplacesTheSearch)
{
    SetFontFoldersForTesting({"/a", "/b"});
    // The folders need not exist, since a test list is returned unchecked. The inner parentheses
    // keep the macro from splitting the braces at the comma.
    EXPECT_EQ((std::vector<std::string>{"/a", "/b"}), GetFontFolders());
    ClearFontFoldersForTesting();
    EXPECT_EQ("/System/Library/Fonts", GetFontFolders()[0]);
}
