#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"

#include <string>

// While the file system runs (the test environment starts it), the core's
// folder calls go through it.
TEST(CoreFolders, GoThroughTheRunningFileSystem)
{
    ASSERT_NE(nullptr, gFileSystem);
    EXPECT_EQ(GetApplicationPath(), folders::ApplicationPath());
    EXPECT_FALSE(folders::ApplicationPath().empty());

    // The file system's rule for over-long paths holds for the core's calls too.
    const std::string tooLong(5000, 'a');
    EXPECT_FALSE(folders::CreateRecursive("/tmp/" + tooLong));
    EXPECT_FALSE(folders::Exists("/tmp/" + tooLong));
}
