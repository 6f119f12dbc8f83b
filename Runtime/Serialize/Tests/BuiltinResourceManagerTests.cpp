/*
 * Checks the table that maps a resource name and class to an instance ID. The table is empty until
 * InitializeAllResources fills it, and the lookups afterwards are compared with IDs that the
 * fixture derives from the resource path and a local ID. No resource file is written here, so the
 * results come from the table alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/Tests/BuiltinResourceManagerTestSupport.h"

namespace
{
TEST_F(BuiltinResourceManagerTest, TheTableHasItsRowsSortedByNameThenClass)
{
    EXPECT_FALSE(resources.AreAllResourcesAvailable());
    EXPECT_TRUE(resources.GetResources().empty());
    resources.InitializeAllResources();
    EXPECT_TRUE(resources.AreAllResourcesAvailable());
    EXPECT_EQ("Library/orvel default resources", resources.GetResourcePath());

    const std::vector<BuiltinResourceManager::Resource>& rows = resources.GetResources();
    ASSERT_EQ(66u, rows.size());
    for (size_t i = 1; i < rows.size(); ++i)
    {
        const int order = std::strcmp(rows[i - 1].name, rows[i].name);
        // The order is strict, so a repeated pair of name and class fails here as well as a
        // misplaced row.
        EXPECT_TRUE(order < 0 || (order == 0 && rows[i - 1].classID < rows[i].classID)) << rows[i].name;
    }
    // "Arial.ttf" names three rows that differ by class; IDs were assigned in registration order.
    EXPECT_STREQ("Arial.ttf", rows[0].name);
    EXPECT_EQ(21, rows[0].classID);
    EXPECT_EQ(128, rows[2].classID);
    EXPECT_EQ(ResourceID(17), resources.GetResourceInstanceID(48, "Internal-ErrorShader.shader"));
    EXPECT_EQ(ResourceID(10102), resources.GetResourceInstanceID(128, "Arial.ttf"));
    EXPECT_EQ(ResourceID(12001), resources.GetResourceInstanceID(115, "GUISkin"));
    EXPECT_EQ(ResourceID(11000), resources.GetResourceInstanceID(114, "GameSkin/GameSkin.guiskin"));
    EXPECT_LT(ResourceID(17), ResourceID(62)) << "the first row was registered first";

    LogRecorder log;
    // Names are matched character for character: the table holds the spelling with the space after
    // "slidert", and the other spelling finds nothing. A failed lookup gives 0 and logs nothing.
    EXPECT_EQ(ResourceID(11012), resources.GetResourceInstanceID(28, "GameSkin/slidert humb hover.png"));
    EXPECT_EQ(0, resources.GetResourceInstanceID(28, "GameSkin/slider thumb hover.png"));
    EXPECT_EQ(0, resources.GetResourceInstanceID(27, "Soft.psd"));
    EXPECT_EQ(0, resources.GetResourceInstanceID(28, ""));
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(ResourceID(10001))) << "filling the table loads nothing";
}
}
