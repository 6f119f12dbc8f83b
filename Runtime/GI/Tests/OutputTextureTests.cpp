/*
 * Checks how engine memory, 2D textures and cubemaps are handed to Enlighten as GPU textures, and
 * who frees them. Ownership runs one way: a texture releases its updater, a cube map updater
 * destroys its cubemap, and a DynamicOutputTextures record destroys the textures it names once its
 * user count is zero. The first test proves this by balancing live allocation counts. The fixture
 * tests look objects up by instance ID, since a pointer is useless once its owner has destroyed
 * the object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/GI/AtlasedSystem.h"
#include "Runtime/GI/DynamicOutputTextures.h"
#include "Runtime/GI/OrvelGPUTexture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

using namespace texturetests;

TEST(OrvelGPUTexture, UpdaterDescribesTheEngineMemory)
{
    // Taken before anything is created and compared again after the texture's release, so a leak
    // or a second release in the chain shows up as a different count.
    const int64_t live = Enlighten::StandIn::TotalLiveAllocations();
    EXPECT_EQ(nullptr, OrvelGPUTexture::Create(nullptr));
    EXPECT_EQ(live, Enlighten::StandIn::TotalLiveAllocations()) << "a null updater allocates nothing";

    // The buffer holds 8 rows of 64 * 4 = 256 bytes, the same 256 that is passed to Create and
    // that GetRowPitch must return.
    uint8_t memory[64 * 4 * 8];
    OrvelGPUTextureUpdater* updater = OrvelGPUTextureUpdater::Create(Enlighten::TextureFormat_RGBM8, 256, memory, 16, 8, kLinearColorSpace, 5,
                                                                     Enlighten::OutputTextureType_Directional);
    ASSERT_NE(nullptr, updater);
    // The face index makes no difference here: in-range, out-of-range and negative values must all
    // give the start of the one block.
    for (int face : { 0, 1, 5, -3 })
        EXPECT_EQ(memory, updater->GetCpuAccessiblePointer(face));
    EXPECT_EQ(256, updater->GetRowPitch());
    EXPECT_EQ(0, updater->GetSlicePitch());
    EXPECT_EQ(1, updater->GetNumMipLevels());
    EXPECT_TRUE(updater->IsFormat(Enlighten::TextureFormat_RGBM8));
    EXPECT_FALSE(updater->IsFormat((Enlighten::TextureFormat)5));
    EXPECT_FALSE(updater->IsFormat((Enlighten::TextureFormat)7));
    updater->Update();

    OrvelGPUTexture* texture = OrvelGPUTexture::Create(updater);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(updater, texture->GetUpdater());
    EXPECT_EQ(1, Enlighten::StandIn::LiveAllocations("OrvelGPUTextureUpdater"));
    // Releasing the texture also releases the updater it was created with, so the updater pointer
    // must not be used or released after this line.
    texture->Release();
    EXPECT_EQ(0, Enlighten::StandIn::LiveAllocations("OrvelGPUTextureUpdater")) << "the texture released its updater once";
    EXPECT_EQ(live, Enlighten::StandIn::TotalLiveAllocations());
    OrvelGPUTextureUpdater::Release(nullptr);

    // The allocator declines these three kinds of request by returning null, so a caller has to
    // expect null from them even for ordinary sizes.
    OrvelGPUTextureAllocator allocator;
    EXPECT_EQ(nullptr, allocator.Create(16, 16, Enlighten::TextureFormat_RGBM8));
    EXPECT_EQ(nullptr, allocator.CreateRenderable(16, 16, Enlighten::TextureFormat_RGBM8));
    EXPECT_EQ(nullptr, allocator.Create3D(16, 16, 4, Enlighten::TextureFormat_RGBM8));
}

TEST(DynamicOutputTextures, SlotOfOutputType)
{
    EXPECT_EQ(kDynamicTextureIrradiance, GetDynamicTextureType(Enlighten::OutputTextureType_Irradiance));
    EXPECT_EQ(kDynamicTextureDirectional, GetDynamicTextureType(Enlighten::OutputTextureType_Directional));
    // A type without a slot of its own here shares the irradiance slot instead of failing.
    EXPECT_EQ(kDynamicTextureIrradiance, GetDynamicTextureType(Enlighten::OutputTextureType_Slot3));
    DynamicOutputTextures record;
    // A new record already counts one user, so whoever creates it has to give up that use before
    // the textures can go.
    EXPECT_EQ(1, record.users.load());
    EXPECT_EQ(0, record.renderReferences.load());
    EXPECT_EQ(0, record.textureIDs[2]);
    EXPECT_FALSE(record.updated[0] || record.updated[1] || record.updated[2]);
    // Destroying a record releases its textures, and a release with users left is an error, so the
    // count is dropped before the record leaves scope.
    record.users = 0;
}

// Adds nothing to its base class; it gives the tests below a suite name of their own.
class DynamicOutputTexturesTest : public TextureObjectTest
{
};

TEST_F(DynamicOutputTexturesTest, ReleaseTexturesOnlyWhenUnused)
{
    Texture2D* first = NewFilledTexture(4, 4, kTexFormatRGBA32);
    Texture2D* third = NewFilledTexture(4, 4, kTexFormatRGBA32);
    const int firstID = first->GetInstanceID();
    const int thirdID = third->GetInstanceID();
    // Held by pointer so the test can choose the moment of destruction with reset().
    std::unique_ptr<DynamicOutputTextures> record(new DynamicOutputTextures());
    record->textureIDs[0] = firstID;
    record->textureIDs[1] = 987654321; // names no object
    record->textureIDs[2] = thirdID;
    {
        LogCapture log;
        // The record still has its initial user, so the call must refuse, log one error and leave
        // both textures alive.
        record->ReleaseTextures();
        EXPECT_EQ(1, log.Count("Attempting to release atlas texture that is in use. Cannot release texture."));
        EXPECT_TRUE(log.AllModesAre(kLogModeError));
    }
    EXPECT_EQ(first, Object::IDToPointer(firstID));
    EXPECT_EQ(third, Object::IDToPointer(thirdID));

    // Takes the count from 1 to 0, which is what lets the destructor below release the textures.
    record->users.fetch_sub(1);
    // The record is about to destroy both textures, so the fixture must not keep them for its own
    // clean-up.
    Forget(first);
    Forget(third);
    LogCapture log;
    record.reset();
    // The ID in the middle slot names nothing and must be passed over silently, without stopping
    // the third slot from being released.
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));
    EXPECT_EQ(nullptr, Object::IDToPointer(thirdID));
}

TEST_F(DynamicOutputTexturesTest, BuiltSystemTextureIsZeroedAndHidden)
{
    Texture2D* texture = BuildSystemTexture(8, 4, kTexFormatRGBA32, (TextureUsageMode)2, "Orvel GI SystemTex RGBM");
    ASSERT_NE(nullptr, texture);
    Track(texture);
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(61, texture->GetHideFlags());
    EXPECT_STREQ("Orvel GI SystemTex RGBM", texture->GetName());
    EXPECT_EQ(1, texture->CountDataMipmaps());
    // A lower bound of 8 * 4 * 4 = 128 bytes, so extra room is allowed. The loop then checks every
    // byte of the reported size, including any beyond those 128.
    ASSERT_LE(8u * 4u * 4u, texture->GetRawImageDataSize());
    for (size_t i = 0; i < texture->GetRawImageDataSize(); ++i)
        ASSERT_EQ(0, texture->GetRawImageData()[i]) << i;
}

TEST_F(DynamicOutputTexturesTest, CubeMapUpdaterExposesTheSixFacesAndOwnsTheCubemap)
{
    Cubemap* cubemap = BuildSystemTexture(64, kTexFormatRGBA32, (TextureUsageMode)0, true);
    ASSERT_NE(nullptr, cubemap);
    EXPECT_STREQ("Orvel GI cubemap", cubemap->GetName());
    EXPECT_EQ(61, cubemap->GetHideFlags());
    EXPECT_GT(cubemap->CountDataMipmaps(), 1) << "with mip maps";
    for (size_t i = 0; i < cubemap->GetRawImageDataSize(); ++i)
        ASSERT_EQ(0, cubemap->GetRawImageData()[i]) << i;

    // Kept because the cubemap pointer dangles after the updater's release; only the ID can still
    // be asked about.
    const int id = cubemap->GetInstanceID();
    OrvelGPUCubeMapTextureUpdater* updater = new OrvelGPUCubeMapTextureUpdater(cubemap, Enlighten::TextureFormat_RGBM8);
    // One row of the top level is 64 texels of 4 bytes, so 256.
    EXPECT_EQ(256, updater->GetRowPitch());
    EXPECT_EQ(-1, updater->GetSlicePitch());
    EXPECT_EQ(cubemap->CountDataMipmaps(), updater->GetNumMipLevels());
    EXPECT_TRUE(updater->IsFormat(Enlighten::TextureFormat_RGBM8));
    EXPECT_FALSE(updater->IsFormat((Enlighten::TextureFormat)(Enlighten::TextureFormat_RGBM8 + 1)));
    // The distance in bytes from one face to the next. Face 0 starts at the raw data, and face 3,
    // for example, starts 3 * imageSize further on.
    const size_t imageSize = cubemap->GetSharedTextureData()->m_ImageSize;
    uint8_t* face0 = static_cast<uint8_t*>(updater->GetCpuAccessiblePointer(0));
    ASSERT_EQ(cubemap->GetRawImageData(), face0);
    for (int face = 1; face < 6; ++face)
        EXPECT_EQ(face0 + face * imageSize, updater->GetCpuAccessiblePointer(face)) << face;
    updater->Update();
    EXPECT_EQ(id, updater->GetCubemapInstanceID());
    updater->Release();
    EXPECT_EQ(nullptr, Object::IDToPointer(id)) << "the cubemap goes with its updater";
    OrvelGPUCubeMapTextureUpdater::Release(nullptr);

    // An updater without a cubemap must still answer, with a null pointer and a pitch of 0. It
    // lives on the stack, so Release is not called on it.
    OrvelGPUCubeMapTextureUpdater none(nullptr, Enlighten::TextureFormat_RGBM8);
    EXPECT_EQ(nullptr, none.GetCpuAccessiblePointer(0));
    EXPECT_EQ(0, none.GetRowPitch());
}

TEST_F(DynamicOutputTexturesTest, CubeMapAllocatorBuildsACubemapButLendsNone)
{
    OrvelGPUTextureAllocator allocator;
    dynamic_array<Object*> before, after;
    // CreateCubeMap returns null even when it has built a cubemap, so the new object can only be
    // found by comparing the cubemaps that exist before and after.
    Object::FindObjectsOfType(Cubemap::GetClassIDStatic(), before, false);
    {
        LogCapture log;
        EXPECT_EQ(nullptr, allocator.CreateCubeMap(8, Enlighten::TextureFormat_RGBM8));
        EXPECT_TRUE(log.Messages().empty());
    }
    Object::FindObjectsOfType(Cubemap::GetClassIDStatic(), after, false);
    ASSERT_EQ(before.size() + 1, after.size()) << "one cubemap was built";
    for (Object* object : after)
        if (std::find(before.begin(), before.end(), object) == before.end())
        {
            EXPECT_STREQ("Orvel GI cubemap", object->GetName());
            // Nobody received a pointer to this cubemap, so the test takes over its clean-up.
            Track(object);
        }
    LogCapture log;
    // Size 0 also gives null, but here the build really fails. The logged error is what tells it
    // from the silent null for size 8.
    EXPECT_EQ(nullptr, allocator.CreateCubeMap(0, Enlighten::TextureFormat_RGBM8));
    EXPECT_EQ(1, log.Count("Error allocating texture for dynamic cubemap."));
    EXPECT_EQ(nullptr, allocator.Create(4, 4, Enlighten::TextureFormat_RGBM8));
}
