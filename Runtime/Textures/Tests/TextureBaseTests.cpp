/*
 * Checks the state and behaviour textures share through their base: sampling settings, anisotropy
 * limits, reference counts, reloads and the map from device ids to textures. Most tests change one
 * setting and then read what the fixture's device recorded, clearing the records first so that
 * only the step under test counts. The anisotropy mode and limits are static and affect existing
 * textures, so the fixture resets them after each of its tests. The final test removes the device
 * and checks that values are kept until one returns.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

using namespace texturetests;

namespace
{
class TextureBaseTest : public TextureObjectTest
{
protected:
    void TearDown() override
    {
        // Negative limits select the defaults, 9 and 16. Without this reset, limits set by one
        // test would carry over into the next.
        Texture::SetGlobalAnisoLimits(-1, -1);
        Texture::SetAnisoLimit(Texture::kEnableAniso);
        TextureObjectTest::TearDown();
    }
};
}

TEST_F(TextureBaseTest, AnisoLevelFollowsTheGlobalMode)
{
    // With mode 2, level 2 rises to 9, 12 stays and 20 is cut to 16, but level 0 or filter 0 gives
    // 1. Mode 0 gives 1 throughout. Mode 1 only applies the upper bound, so 12 stays and 20
    // becomes 16.
    struct Case
    {
        int mode, filter, aniso, expected;
    } cases[] = {
        {2, 1, 2, 9}, {2, 1, 12, 12}, {2, 1, 20, 16}, {2, 1, 0, 1}, {2, 0, 8, 1},
        {0, 1, 2, 1}, {0, 1, 12, 1},  {0, 1, 20, 1},  {1, 1, 12, 12}, {1, 1, 20, 16},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = NewTexture();
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_Aniso = c.aniso;
        // Starts each row from the same mode, so the later call is a real change for the other
        // modes and reapplies the settings by itself.
        Texture::SetAnisoLimit(Texture::kEnableAniso);
        device.params.clear();
        Texture::SetAnisoLimit((Texture::AnisotropicFiltering)c.mode);
        // For this mode the call above changes nothing, so the settings have to be sent by hand.
        if (c.mode == Texture::kEnableAniso)
            texture->ApplySettings();
        bool found = false;
        for (const TextureParams& p : device.params)
        {
            // Textures from earlier rows are still alive and are reapplied too, so entries are
            // matched by id. The found flag stops a row from passing when nothing was sent.
            if (p.id == texture->GetTextureID())
            {
                EXPECT_EQ(c.expected, p.aniso) << "mode " << c.mode << " filter " << c.filter << " aniso " << c.aniso;
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(TextureBaseTest, GlobalAnisoLimitsReapplyOnlyOnChange)
{
    // A live texture is needed, or a reapply would leave no record to look for.
    NewTexture();
    device.params.clear();
    Texture::SetGlobalAnisoLimits(-1, -1);
    EXPECT_TRUE(device.params.empty());
    Texture::SetGlobalAnisoLimits(4, 8);
    EXPECT_EQ(4, gForceAnisoMinLevel);
    EXPECT_EQ(8, gAnisoMaxLevel);
    device.params.clear();
    Texture::SetGlobalAnisoLimits(-1, -1);
    EXPECT_EQ(9, gForceAnisoMinLevel);
    EXPECT_EQ(16, gAnisoMaxLevel);
    EXPECT_FALSE(device.params.empty());
    device.params.clear();
    // The explicit values equal the defaults already in force, so this counts as no change,
    // although the arguments differ from the -1 pair before it.
    Texture::SetGlobalAnisoLimits(9, 16);
    EXPECT_TRUE(device.params.empty());
}

TEST(TextureSettings, DefaultsConsistencyAndLimits)
{
    TextureSettings settings;
    EXPECT_EQ(1, settings.m_FilterMode);
    EXPECT_EQ(1, settings.m_Aniso);
    EXPECT_EQ(0.0f, settings.m_MipBias);
    EXPECT_EQ(0, settings.m_WrapMode);

    struct Case
    {
        // Values are clamped to 0..2 for the filter and 0..1 for the wrap mode: 7 and 5 become 2
        // and 1, -3 and -1 become 0 and 0, and values in range stay.
        int filter, wrap, expectedFilter, expectedWrap;
    } cases[] = {{7, 5, 2, 1}, {-3, -1, 0, 0}, {1, 0, 1, 0}};
    for (const Case& c : cases)
    {
        settings.m_FilterMode = c.filter;
        settings.m_WrapMode = c.wrap;
        settings.CheckConsistency();
        EXPECT_EQ(c.expectedFilter, settings.m_FilterMode);
        EXPECT_EQ(c.expectedWrap, settings.m_WrapMode);
    }

    GfxTestLogCapture log;
    // Limits outside 1..16 are reported, one message per bound, yet still stored, as the reads
    // below show.
    TextureSettings::SetAnisoLimits(0, 17);
    int lo = 0, hi = 0;
    TextureSettings::GetAnisoLimits(lo, hi);
    EXPECT_EQ(0, lo);
    EXPECT_EQ(17, hi);
    ASSERT_EQ(2u, log.messages.size());
    EXPECT_EQ("gUserMinAniso < 1", log.messages[0].first);
    EXPECT_EQ("gUserMaxAniso > 16", log.messages[1].first);
    // This test has no fixture to reset the static limits, so it puts valid ones back itself.
    TextureSettings::SetAnisoLimits(1, 16);
}

TEST_F(TextureBaseTest, SettersApplyOnlyChangedValues)
{
    Texture2D* texture = NewTexture();
    device.params.clear();
    // These four values equal the defaults of a new texture, so no setter should reach the device.
    texture->SetMipMapBias(0.0f);
    texture->SetFilterMode(1);
    texture->SetWrapMode(0);
    texture->SetAnisoLevel(1);
    EXPECT_TRUE(device.params.empty());
    // NaN is unequal to itself, so a setter that compares old and new sees a change both times,
    // giving two records rather than one.
    texture->SetMipMapBias(std::numeric_limits<float>::quiet_NaN());
    texture->SetMipMapBias(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(2u, device.params.size());
    texture->SetWrapMode(1);
    EXPECT_EQ(3u, device.params.size());
    EXPECT_EQ(1, device.params.back().wrap);
    texture->SetUsageModeNoDirtyNoApply((TextureUsageMode)2);
    EXPECT_EQ(3u, device.params.size());
}

TEST_F(TextureBaseTest, ReleaseDestroysOnLastReference)
{
    Texture2D* texture = NewTexture();
    // Kept aside because the texture must not be touched after its last release; the lookup by id
    // then shows it is gone.
    const int id = texture->GetInstanceID();
    texture->Retain();
    texture->Retain();
    texture->Release();
    EXPECT_EQ(texture, Object::IDToPointer(id));
    EXPECT_EQ(1, texture->GetRefCount());
    // The fixture has to drop its record first, since the next release takes the count from 1 to 0
    // and destroys the texture.
    Forget(texture);
    texture->Release();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

TEST_F(TextureBaseTest, MasterTextureLimitReloadsOnlyWhenAskedAndChanged)
{
    Texture2D* texture = NewFilledTexture(64, 64, kTexFormatRGBA32);
    texture->UploadTexture(false);
    device.textureUploads.clear();
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(device.textureUploads.empty());
    // Passing false stores the new limit without uploading anything.
    Texture::SetMasterTextureLimit(1, false);
    EXPECT_EQ(1, Texture::GetMasterTextureLimit());
    EXPECT_TRUE(device.textureUploads.empty());
    Texture::SetMasterTextureLimit(2, true);
    ASSERT_EQ(1u, device.textureUploads.size());
    // Each step of the limit halves the size from the full 64, so limit 2 gives 64 / 4 = 16.
    EXPECT_EQ(16, device.textureUploads[0].width);
}

TEST_F(TextureBaseTest, DeviceReloadReuploadsTexturesButKeepsUnreloadableOnes)
{
    Texture2D* texture = NewFilledTexture(8, 8, kTexFormatRGBA32);
    Texture2D* unreloadable = NewFilledTexture(8, 8, kTexFormatRGBA32);
    texture->UploadTexture(false);
    unreloadable->UploadTexture(false);
    // Set after the first upload, so both textures are on the device and differ only in this flag
    // when the reload runs.
    unreloadable->SetIsUnreloadable(true);
    device.textureUploads.clear();
    device.deleted.clear();
    CommonReloadResources(4);
    ASSERT_EQ(1u, device.textureUploads.size());
    EXPECT_EQ(texture->GetTextureID(), device.textureUploads[0].id);
    EXPECT_EQ(3u, device.textureUploads[0].flags & 3u);
    EXPECT_TRUE(unreloadable->IsUploaded());
    // Being reported as uploaded is not enough: the device texture itself must not have been
    // deleted either.
    for (TextureID id : device.deleted)
        EXPECT_NE(unreloadable->GetTextureID(), id);
}

TEST_F(TextureBaseTest, IDMapKeepsFirstEntryAndCleanupFreesBothIDs)
{
    // Without support for such sizes, a 100x100 texture gets a second, unscaled device texture,
    // which gives the test two ids to follow.
    gGraphicsCaps.npotSupport = 0;
    Texture2D* texture = NewFilledTexture(100, 100, kTexFormatRGBA32);
    texture->UploadTexture(false);
    const TextureID main = texture->GetTextureID();
    const TextureID unscaled = texture->GetUnscaledTextureID();
    ASSERT_NE(main, unscaled);
    EXPECT_EQ(texture, Texture::FindTextureByID(main));
    EXPECT_EQ(texture, Texture::FindTextureByID(unscaled));
    // The id is already mapped, so this entry is ignored and the lookup still finds the texture.
    Texture::AddToTextureIDMap(main, nullptr);
    EXPECT_EQ(texture, Texture::FindTextureByID(main));

    // Both ids were copied beforehand because the clean-up resets the texture's own id to 0.
    texture->MainThreadCleanup();
    EXPECT_EQ(nullptr, Texture::FindTextureByID(main));
    EXPECT_EQ(nullptr, Texture::FindTextureByID(unscaled));
    EXPECT_NE(std::find(device.freed.begin(), device.freed.end(), main), device.freed.end());
    EXPECT_NE(std::find(device.freed.begin(), device.freed.end(), unscaled), device.freed.end());
    EXPECT_EQ(0u, texture->GetTextureID());
}

TEST_F(TextureBaseTest, WithoutADeviceTheAnisoModeAndSettersOnlyStoreTheirValues)
{
    // Textures made while a device exists outlive it (shut-down, batch tools);
    // the padded one has a second device texture that its settings reach too.
    gGraphicsCaps.npotSupport = 0;
    Texture2D* texture = NewTexture();
    Texture2D* padded = NewFilledTexture(100, 100, kTexFormatRGBA32);
    padded->UploadTexture(false);
    ASSERT_NE(padded->GetTextureID(), padded->GetUnscaledTextureID());
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);

    // A changed mode or limit is normally pushed to live textures, so these calls, the setters and
    // ApplySettings must cope with having no device to send to.
    Texture::SetAnisoLimit(Texture::kForceEnableAniso);
    Texture::SetGlobalAnisoLimits(4, 8);
    texture->SetFilterMode(2);
    texture->SetAnisoLevel(3);
    padded->ApplySettings();
    EXPECT_EQ(Texture::kForceEnableAniso, Texture::GetAnisoLimit());
    int lo = 0, hi = 0;
    TextureSettings::GetAnisoLimits(lo, hi);
    EXPECT_EQ(4, lo);
    EXPECT_EQ(8, hi);
    EXPECT_EQ(2, texture->GetSettings().m_FilterMode);

    // With a device again, the stored values reach it.
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    device.params.clear();
    texture->ApplySettings();
    ASSERT_EQ(1u, device.params.size());
    EXPECT_EQ(2, device.params[0].filter);
    EXPECT_EQ(4, device.params[0].aniso) << "level 3 raised to the forced minimum";
}
