/*
 * Checks how EnlightenRuntimeManager hands out memory for solver output inside shared atlas
 * textures. A system's GUID leads through the scene mapping to its atlas record, whose textures
 * are made on request, and the returned address is the system's own corner of the texture's pixel
 * data. Each request for a mapped system raises the record's users count, which keeps the atlas
 * from being freed. No solver runs here to lower that count, so the tests reset it by hand before
 * they end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Enlighten/Tests/SolverTestSupport.h"
#include "Runtime/GI/AtlasedSystem.h"
#include "Runtime/GI/DynamicOutputTextures.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

using namespace texturetests;

namespace
{
Geo::GeoGuid AtlasGuid(uint64_t a)
{
    Geo::GeoGuid g;
    g.A = a;
    g.B = 3;
    return g;
}

// Two systems in one 16 × 16 atlas, one in an atlas of size 0.
EnlightenSceneMapping AtlasMapping()
{
    dynamic_array<EnlightenSystemInformation> systems;
    // Offsets in texels; the second system sits at x = 4, y = 8 of the 16 x 16 atlas.
    const int offsets[3][2] = { { 0, 0 }, { 4, 8 }, { 0, 0 } };
    for (int i = 0; i < 3; ++i)
    {
        EnlightenSystemInformation system;
        system.atlasIndex = i < 2 ? 0 : 1;
        system.atlasOffsetX = offsets[i][0];
        system.atlasOffsetY = offsets[i][1];
        // The hash is made from the same GUID the tests pass in, which is what lets the manager
        // find the system. System i answers to AtlasGuid(i + 1).
        system.inputSystemHash = GuidToHash128(AtlasGuid(i + 1));
        system.radiositySystemHash = system.inputSystemHash;
        systems.push_back(system);
    }
    dynamic_array<EnlightenSystemAtlasInformation> atlases;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    atlas.atlasHash.hashData.u64[0] = 0xa1;
    atlas.firstSystemId = 0;
    atlases.push_back(atlas);
    atlas.atlasSize = 0;
    atlas.atlasHash.hashData.u64[0] = 0xa2;
    // Systems 0 and 1 belong to the first atlas, so the second begins at 2. This must agree with
    // the atlasIndex values set above.
    atlas.firstSystemId = 2;
    atlases.push_back(atlas);
    EnlightenSceneMapping mapping;
    mapping.SetData(dynamic_array<EnlightenRendererInformation>(), systems, atlases, dynamic_array<EnlightenTerrainChunksInformation>(),
                    dynamic_array<Hash128>());
    return mapping;
}

Hash128 AtlasHashOf(uint64_t word)
{
    Hash128 h;
    h.hashData.u64[0] = word;
    return h;
}

class GIAtlasTest : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        m_Mapping = AtlasMapping();
        m_Manager.reset(new EnlightenRuntimeManager());
        // The manager gets the address of m_Mapping, so the mapping is filled first. It is also
        // declared before m_Manager and therefore outlives it.
        m_Manager->SetSceneMappingForTests(&m_Mapping);
    }
    void TearDown() override
    {
        // The manager goes before the base fixture is torn down, while the object system it works
        // with is still up.
        m_Manager.reset();
        TextureObjectTest::TearDown();
    }
    EnlightenSceneMapping m_Mapping;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
};
} // namespace

TEST_F(GIAtlasTest, SystemsShareTheirAtlas)
{
    DynamicOutputTextures* first = nullptr;
    uint8_t* a = (uint8_t*)m_Manager->GetSystemTexturePointer(AtlasGuid(1), first, Enlighten::OutputTextureType_Irradiance, 4, 4);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, first->users.load());
    EXPECT_TRUE(first->updated[0]);
    Texture2D* texture = static_cast<Texture2D*>(Object::IDToPointer(first->textureIDs[0]));
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Orvel GI SystemTex RGBM", texture->GetName());
    EXPECT_EQ(texture->GetRawImageData(), a);

    DynamicOutputTextures* second = nullptr;
    uint8_t* b = (uint8_t*)m_Manager->GetSystemTexturePointer(AtlasGuid(2), second, Enlighten::OutputTextureType_Irradiance, 4, 4);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2, first->users.load());
    // 16 texels * 4 bytes = 64: the pitch is that of the whole atlas, not of the 4 x 4 block asked
    // for.
    EXPECT_EQ(64, m_Manager->GetSystemTexturePitch(AtlasGuid(2), Enlighten::OutputTextureType_Irradiance));
    // 8 rows * 64 + 4 texels * 4 = 528 bytes past the start of the pixel data.
    EXPECT_EQ(texture->GetRawImageData() + 8 * 64 + 4 * 4, b) << "offset (4, 8) at a pitch of 16 texels";

    // Starts out non-null to show that an unknown system clears the caller's pointer instead of
    // leaving the old atlas in it.
    DynamicOutputTextures* none = first;
    EXPECT_EQ(nullptr, m_Manager->GetSystemTexturePointer(AtlasGuid(77), none, Enlighten::OutputTextureType_Irradiance, 4, 4));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(0, m_Manager->GetSystemTexturePitch(AtlasGuid(77), Enlighten::OutputTextureType_Irradiance));

    m_Manager->MarkAtlasesForRendering();
    EXPECT_EQ(1, first->renderReferences.load());

    // Still written into: kept.
    m_Manager->FreeAllocatedAtlases();
    ASSERT_EQ(first, m_Manager->FindAtlas(AtlasHashOf(0xa1)));
    // Plays the end of both outputs; with no users left the next call frees the atlas.
    first->users = 0;
    Forget(texture);
    m_Manager->FreeAllocatedAtlases();
    EXPECT_EQ(nullptr, m_Manager->FindAtlas(AtlasHashOf(0xa1)));
}

TEST_F(GIAtlasTest, DirectionalOutputFillsTheDirectionalitySlot)
{
    DynamicOutputTextures* atlas = nullptr;
    uint8_t* directional = (uint8_t*)m_Manager->GetSystemTexturePointer(AtlasGuid(2), atlas, Enlighten::OutputTextureType_Directional, 4, 4);
    ASSERT_NE(nullptr, atlas);
    EXPECT_NE(nullptr, directional);
    // One directional request marks two slots, 1 and 2, while irradiance in slot 0 stays
    // untouched.
    EXPECT_TRUE(atlas->updated[1]);
    EXPECT_TRUE(atlas->updated[2]);
    EXPECT_FALSE(atlas->updated[0]);
    Texture2D* directionality = static_cast<Texture2D*>(Object::IDToPointer(atlas->textureIDs[2]));
    ASSERT_NE(nullptr, directionality);
    EXPECT_STREQ("Orvel GI SystemTex Directionality", directionality->GetName());
    // The fixture takes over both textures. The IDs are then set to 0 so that the record no longer
    // names them when the manager is destroyed.
    Track(directionality);
    Track(static_cast<Texture2D*>(Object::IDToPointer(atlas->textureIDs[1])));
    atlas->users = 0;
    atlas->textureIDs[1] = atlas->textureIDs[2] = 0;
}

TEST_F(GIAtlasTest, AnAtlasWithoutTextureGivesNoAddress)
{
    DynamicOutputTextures* atlas = nullptr;
    // The third system's atlas has size 0, so there is no texture and no address. The users count
    // rises all the same, so a null result does not mean that nothing was counted.
    EXPECT_EQ(nullptr, m_Manager->GetSystemTexturePointer(AtlasGuid(3), atlas, Enlighten::OutputTextureType_Irradiance, 4, 4));
    ASSERT_NE(nullptr, atlas) << "the record exists and counts the output";
    EXPECT_EQ(1, atlas->users.load());
    EXPECT_EQ(0, atlas->textureIDs[0]);
    atlas->users = 0;
}

TEST_F(GIAtlasTest, SystemHashes)
{
    Hash128 loaded;
    loaded.hashData.u64[1] = 42;
    // A system whose hash was never set answers with a default-constructed one, not with an error.
    EXPECT_TRUE(Hash128Equal(Hash128(), m_Manager->GetSystemHash(AtlasGuid(1))));
    m_Manager->SetSystemHash(AtlasGuid(1), loaded);
    EXPECT_TRUE(Hash128Equal(loaded, m_Manager->GetSystemHash(AtlasGuid(1))));
}
