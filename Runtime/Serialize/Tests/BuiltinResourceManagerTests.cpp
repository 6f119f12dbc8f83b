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
    EXPECT_EQ(ResourceID(11012), resources.GetResourceInstanceID(28, "GameSkin/slidert humb hover.png"));
    EXPECT_EQ(0, resources.GetResourceInstanceID(28, "GameSkin/slider thumb hover.png"));
    EXPECT_EQ(0, resources.GetResourceInstanceID(27, "Soft.psd"));
    EXPECT_EQ(0, resources.GetResourceInstanceID(28, ""));
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(ResourceID(10001))) << "filling the table loads nothing";
}

TEST_F(BuiltinResourceManagerTest, ResourcesLoadOnFirstUseByExactClassAndName)
{
    WriteStandardFixture();
    resources.InitializeAllResources();

    LogRecorder log;
    EXPECT_EQ(nullptr, resources.GetResource(27, "Soft.psd")) << "no row has class 27";
    EXPECT_EQ(1, CountMissing(log, "Soft.psd"));

    Object* soft = Keep(resources.GetResource(28, "Soft.psd"));
    ASSERT_NE(nullptr, soft);
    EXPECT_EQ(28, soft->GetClassID());
    EXPECT_EQ(ResourceID(10001), soft->GetInstanceID());
    EXPECT_EQ(0x3F, soft->GetHideFlags()) << "built-in resources are read with every hide flag";
    EXPECT_EQ(soft, resources.GetResource(28, "Soft.psd")) << "the second lookup finds the live object";

    Object* font = Keep(resources.GetResource(128, "Arial.ttf"));
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(ResourceID(10102), font->GetInstanceID());
    Object* material = Keep(resources.GetResource(21, "Arial.ttf"));
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(ResourceID(10100), material->GetInstanceID());
    EXPECT_TRUE(material->IsDerivedFrom(21));
    Object* fontTexture = Keep(resources.GetResource(28, "Arial.ttf"));
    ASSERT_NE(nullptr, fontTexture);
    EXPECT_EQ(ResourceID(10103), fontTexture->GetInstanceID());

    // A row whose object the file lacks, and a name no row has.
    EXPECT_EQ(nullptr, resources.GetResource(43, "Cube.fbx"));
    EXPECT_EQ(nullptr, resources.GetResource(43, "NoSuchMesh.fbx"));
    EXPECT_EQ(1, CountMissing(log, "Cube.fbx"));
    EXPECT_EQ(1, CountMissing(log, "NoSuchMesh.fbx"));
    EXPECT_EQ(3u, log.texts().size());
}

TEST_F(BuiltinResourceManagerTest, BeforeTheTableIsFilledOnlyEarlyNamesAreLookedUp)
{
    WriteStandardFixture();
    LogRecorder log;
    EXPECT_EQ(nullptr, resources.GetResource(28, "Soft.psd"));
    EXPECT_EQ(1, CountMissing(log, "Soft.psd")) << "an early name is looked up in the empty table";
    EXPECT_EQ(nullptr, resources.GetResource(43, "Cube.fbx"));
    EXPECT_EQ(nullptr, resources.GetResource(128, "Arial.ttf"));
    EXPECT_EQ(1u, log.texts().size()) << "other names give null silently";
}

TEST_F(BuiltinResourceManagerTest, DestroyingDestroysLoadedRowsAndEmptiesTheTable)
{
    WriteStandardFixture();
    resources.InitializeAllResources();
    Object* soft = resources.GetResource(28, "Soft.psd");
    ASSERT_NE(nullptr, soft);
    const int softID = soft->GetInstanceID();

    resources.DestroyAllResources();
    EXPECT_EQ(nullptr, Object::IDToPointer(softID));
    EXPECT_TRUE(resources.GetResources().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(ResourceID(10102))) << "rows never loaded stay unloaded";

    LogRecorder log;
    EXPECT_EQ(nullptr, resources.GetResource(28, "Soft.psd"));
    EXPECT_EQ(nullptr, resources.GetResource(128, "Arial.ttf"));
    EXPECT_EQ(nullptr, resources.GetResource(43, "Cube.fbx"));
    EXPECT_EQ(3u, log.texts().size());
    EXPECT_EQ(1, CountMissing(log, "Arial.ttf"));
    EXPECT_EQ(0, resources.GetResourceInstanceID(128, "Arial.ttf"));
}

TEST_F(BuiltinResourceManagerTest, FixturesRegisterRowsOverTheTable)
{
    Object* texture = NewObject(28);
    Object* mesh = NewObject(43);
    ASSERT_NE(nullptr, texture);
    resources.RegisterResource(28, "Soft.psd", texture->GetInstanceID());
    resources.RegisterResource(43, std::string("Fixture") + ".fbx", mesh->GetInstanceID());
    EXPECT_EQ(texture, resources.GetResource(28, "Soft.psd"));
    EXPECT_EQ(mesh, resources.GetResource(43, "Fixture.fbx"));
    EXPECT_EQ(mesh->GetInstanceID(), resources.GetResourceInstanceID(43, "Fixture.fbx"));

    // A registered row replaces the file's row of that class and name.
    resources.InitializeAllResources();
    resources.RegisterResource(28, "Soft.psd", texture->GetInstanceID());
    EXPECT_EQ(texture, resources.GetResource(28, "Soft.psd"));

    LogRecorder log;
    resources.RegisterResource(43, "Fixture.fbx", 0);
    EXPECT_EQ(nullptr, resources.GetResource(43, "Fixture.fbx"));
    EXPECT_EQ(1, CountMissing(log, "Fixture.fbx"));
}
}
