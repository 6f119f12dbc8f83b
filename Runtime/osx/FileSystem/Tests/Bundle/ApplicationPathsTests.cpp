// The application's bundle-relative paths with the file system's hooks in the
// core's folders (the file system started with the shell's local handler).

#include <gtest/gtest.h>

#include "Runtime/Core/Tests/ApplicationPathsTestSupport.h"

TEST_F(ApplicationPathsTest, BundleRelativePaths)
{
    EXPECT_EQ(folders::ApplicationPath() + "/Contents", GetAppDataPath());
    EXPECT_EQ("StreamingAssets", GetStreamingAssetsPath().substr(GetStreamingAssetsPath().size() - 15));
}
