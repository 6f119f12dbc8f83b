/*
 * Checks that a texture which keeps no pixels in memory can be uploaded again by reading them back
 * from its file. The fixture installs a recording device, writes a serialized file with one
 * texture and loads it; the test then changes the sampler settings, unloads the texture and
 * uploads it again. The reload has to bring back the pixels without putting the file's settings
 * over the changed ones.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

using namespace texturetests;

namespace
{
/// Textures read from files written by the test, uploaded to a recording device.
class Texture2DFileTest : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        // The ID map is static and may already exist from an earlier test, so it is only set up
        // when absent.
        if (Texture::s_TextureIDMap == nullptr)
            Texture::InitializeClass();
    }
    void TearDown() override
    {
        // The recording device stays installed while the base class tears down, and is removed
        // before the fixture that owns it is destroyed.
        SerializedFileTest::TearDown();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }

    /// A file holding one unreadable 8 × 8 RGBA32 texture with point filtering.
    std::string WriteTextureFile(const std::string& name)
    {
        Texture2D source(kMemBaseObject, kCreateObjectDefault);
        EXPECT_TRUE(source.InitTexture(8, 8, kTexFormatRGBA32, 0));
        source.m_IsReadable = false;
        // Differs from the filter mode 2 set later, so a reload that restored the file's value
        // would be noticed.
        source.GetSettings().m_FilterMode = 0;
        SerializedFileBuilder builder(15, false);
        builder.SetTypeTreesPresent(false).AddObject(1, 28, SerializedFileBuilder::ObjectBytes(source, false));
        std::string path = Write(builder, name);
        source.MainThreadCleanup();
        return path;
    }

    TextureRecordingDevice device;
};
}

TEST_F(Texture2DFileTest, UnreadableTextureReloadsFromDiskKeepingItsSamplerSettings)
{
    const std::string path = WriteTextureFile("texture.assets");
    Texture2D* texture = Loaded(static_cast<Texture2D*>(ReadObjectFromPersistentManager(ID(path, 1))));
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(1u, device.textureUploads.size());
    EXPECT_EQ(nullptr, texture->GetSharedTextureData());

    texture->SetFilterMode(2);
    texture->SetWrapMode(1);
    // Drops the records of the first load, so the checks below see the reload alone.
    device.textureUploads.clear();
    device.params.clear();
    texture->UnloadFromGfxDevice(false);
    texture->UploadToGfxDevice();
    ASSERT_EQ(1u, device.textureUploads.size());
    EXPECT_EQ(8, device.textureUploads[0].width);
    EXPECT_EQ(2, texture->GetSettings().m_FilterMode);
    EXPECT_EQ(1, texture->GetSettings().m_WrapMode);
    ASSERT_FALSE(device.params.empty());
    EXPECT_EQ(2, device.params.back().filter);
    EXPECT_EQ(1, device.params.back().wrap);
    EXPECT_EQ(nullptr, texture->GetSharedTextureData());
}
