#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Substance/Substance.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

namespace
{
using texturetests::TextureObjectTest;

/// A kit result of w x h with mips levels (0: the kit leaves the count to us),
/// its bytes a pattern that tells levels and pixels apart.
struct FakeResult
{
    std::vector<uint8_t> bytes;
    SubstanceTexture_ record{};

    FakeResult(int w, int h, int mips, TextureFormat format)
    {
        const int levels = mips == 0 ? CalculateMipMapCount3D(w, h, 1) : mips;
        bytes.resize((size_t)CalculateMipMapOffset(w, h, format, levels));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (uint8_t)(i * 13 + 1);
        record.buffer = bytes.data();
        record.level0Width = (uint16_t)w;
        record.level0Height = (uint16_t)h;
        record.mipmapCount = (uint8_t)mips;
    }
};

class ProceduralTextureTest : public TextureObjectTest
{
protected:
    ProceduralTexture* NewProceduralTexture(const char* name = "Tiles_Diffuse", int format = kSubstanceOutputRaw)
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(
            Object::Produce(ClassTraits_ProceduralTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Track(texture);
        texture->SetName(name);
        texture->GetProceduralData().Format = format;
        return texture;
    }

    ProceduralMaterial* NewMaterial(uint32_t flags)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(
            Object::Produce(ClassTraits_ProceduralMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Track(material);
        material->SetName("Tiles");
        material->SetFlags(flags);
        return material;
    }

    /// A texture awake with the placeholder and the runtime format of its Format.
    ProceduralTexture* NewAwakeTexture(int format, ProceduralMaterial* owner = nullptr)
    {
        ProceduralTexture* texture = NewProceduralTexture("Tiles_Diffuse", format);
        texture->SetOwner(owner);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        return texture;
    }
};

TEST_F(ProceduralTextureTest, WithoutBakedPixelsTheOnePixelPlaceholderIsUploaded)
{
    ProceduralTexture* texture = NewAwakeTexture(kSubstanceOutputRaw);

    EXPECT_EQ(kProceduralTexturePlaceholder, texture->GetGenerationState());
    EXPECT_NE(0u, texture->GetProceduralData().m_RuntimeFlags & kProceduralTextureUploaded);
    EXPECT_EQ(texture, texture->GetProceduralData().GetProceduralTexture());
    ASSERT_EQ(1u, device.textureUploads.size());
    const texturetests::TextureUpload& upload = device.textureUploads[0];
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}), upload.bytes);
    EXPECT_EQ(1, upload.width);
    EXPECT_EQ(1, upload.height);
    EXPECT_EQ(kTexFormatARGB32, upload.format);
    EXPECT_EQ(1u, upload.flags);
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    // The placeholder leaves the parameters of what the device holds alone.
    EXPECT_EQ(0, texture->GetDataWidth());
}

TEST_F(ProceduralTextureTest, BakedPixelsAreUploadedOnceAndTheirBufferEmptied)
{
    ProceduralTexture* texture = NewProceduralTexture();
    ProceduralTexture::TextureParameters baked;
    baked.width = 4;
    baked.height = 2;
    baked.mipLevels = 1;
    baked.textureFormat = kTexFormatRGBA32;
    std::vector<uint8_t> pixels(4 * 2 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)i;
    texture->SetBakedData(pixels, baked);

    texture->AwakeFromLoad(kDefaultAwakeFromLoad);

    EXPECT_EQ(kProceduralTextureBaked, texture->GetGenerationState());
    EXPECT_TRUE(texture->GetTextureParameters() == baked);
    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_FALSE(texture->IsBaked());
    ASSERT_EQ(1u, device.textureUploads.size());
    EXPECT_EQ(pixels, device.textureUploads[0].bytes);
    EXPECT_EQ(2u, device.textureUploads[0].flags);
    EXPECT_FLOAT_EQ(0.25f, texture->GetTexelSizeX());
    EXPECT_FLOAT_EQ(0.5f, texture->GetTexelSizeY());
}

TEST_F(ProceduralTextureTest, BakedPixelsShorterThanTheirLevelsShowThePlaceholder)
{
    ProceduralTexture* texture = NewProceduralTexture();
    ProceduralTexture::TextureParameters baked;
    baked.width = 64;
    baked.height = 64;
    baked.mipLevels = 1;
    baked.textureFormat = kTexFormatRGBA32;
    texture->SetBakedData(std::vector<uint8_t>(16, 7), baked);

    texture->AwakeFromLoad(kDefaultAwakeFromLoad);

    EXPECT_EQ(kProceduralTexturePlaceholder, texture->GetGenerationState());
    ASSERT_EQ(1u, device.textureUploads.size());
    EXPECT_EQ(1, device.textureUploads[0].width);
}

TEST_F(ProceduralTextureTest, ResultsOfTheSameShapeUpdateInPlaceOthersReplaceTheDeviceTexture)
{
    ProceduralTexture* texture = NewAwakeTexture(kSubstanceOutputRaw);
    const TextureID id = texture->GetTextureID();
    struct Step
    {
        int w, h, mips;
        unsigned flags;
        bool deletes;
    };
    // The placeholder is uploaded: the first result replaces it.
    const Step steps[] = {{8, 8, 1, 2, true}, {8, 8, 1, 0, false}, {16, 8, 1, 2, true}, {16, 8, 2, 2, true},
                          {16, 8, 2, 0, false}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.w << "x" << step.h << " mips " << step.mips);
        device.textureUploads.clear();
        device.deleted.clear();
        FakeResult result(step.w, step.h, step.mips, kTexFormatRGBA32);
        texture->UploadSubstanceTexture(result.record);
        ASSERT_EQ(1u, device.textureUploads.size());
        EXPECT_EQ(step.flags, device.textureUploads[0].flags);
        EXPECT_EQ(step.deletes ? 1u : 0u, device.deleted.size());
        EXPECT_EQ(result.bytes, device.textureUploads[0].bytes);
        EXPECT_EQ(kProceduralTextureGenerated, texture->GetGenerationState());
        EXPECT_EQ(step.w, texture->GetDataWidth());
        EXPECT_EQ(step.mips, texture->CountMipmaps());
        EXPECT_EQ(id, device.textureUploads[0].id);
    }
}

TEST_F(ProceduralTextureTest, AMipCountOfZeroBecomesTheFullChainInTheRecord)
{
    ProceduralTexture* texture = NewAwakeTexture(kSubstanceOutputRaw);
    FakeResult result(512, 256, 0, kTexFormatRGBA32);

    texture->UploadSubstanceTexture(result.record);

    EXPECT_EQ(10, result.record.mipmapCount);
    EXPECT_EQ(10, texture->CountMipmaps());
    ASSERT_FALSE(device.textureUploads.empty());
    EXPECT_EQ(10, device.textureUploads.back().mipCount);
    EXPECT_EQ(result.bytes.size(), device.textureUploads.back().bytes.size());
}

TEST_F(ProceduralTextureTest, TheGeneratedFormatFollowsTheOutputFormatAndNormalMapUsage)
{
    struct Case
    {
        int format, usage;
        TextureFormat expected;
    };
    const Case cases[] = {{0, 0, kTexFormatDXT5},   {2, 0, kTexFormatDXT1},  {2, 3, kTexFormatDXT5},
                          {2, 4, kTexFormatDXT5},   {2, 2, kTexFormatDXT1},  {1, 3, kTexFormatRGBA32},
                          {3, 0, kTexFormatRGBA32}, {9, 0, kTexFormatRGBA32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "Format " << c.format << " usage " << c.usage);
        ProceduralTexture* texture = NewProceduralTexture("t", c.format);
        texture->GetProceduralData().m_UsageMode = (TextureUsageMode)c.usage;
        texture->SetUsageModeNoDirtyNoApply((TextureUsageMode)1);
        texture->FixNormalUsageAndFormatAtRuntime();
        EXPECT_EQ(c.expected, texture->GetProceduralData().m_RuntimeFormat);
        EXPECT_EQ((TextureUsageMode)1, texture->GetProceduralData().m_UsageMode);
    }
}

TEST_F(ProceduralTextureTest, GetPixels32GivesTheFirstLevelOfAReadableRawResultOnly)
{
    ProceduralMaterial* readable = NewMaterial(kProceduralReadable);
    ProceduralTexture* texture = NewAwakeTexture(kSubstanceOutputRaw, readable);
    FakeResult result(4, 4, 3, kTexFormatRGBA32);
    texture->UploadSubstanceTexture(result.record);

    std::vector<ColorRGBA32> colors(16);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 4, 4, colors.data()));
    EXPECT_EQ(0, std::memcmp(colors.data(), result.bytes.data(), 64));
    EXPECT_EQ(64u, texture->GetBakedData().size());

    // A block smaller than the stored copy would be written past its end.
    LogCapture log;
    EXPECT_FALSE(texture->GetPixels32(0, 0, 2, 2, colors.data()));
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(ProceduralTextureTest, GetPixels32RefusalsTellWhatToChange)
{
    struct Case
    {
        int format;
        uint32_t flags;
        const char* message; // null: refused silently
    };
    const Case cases[] = {
        {kSubstanceOutputRawNoAlpha, kProceduralReadable,
         "Substance Tiles should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {kSubstanceOutputRaw, 0,
         "The isReadable property of Substance Tiles should be set to true in order to use GetPixels32 on its "
         "texture outputs."},
        {kSubstanceOutputRaw, kProceduralReadable, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        ProceduralTexture* texture = NewAwakeTexture(c.format, NewMaterial(c.flags));
        std::vector<ColorRGBA32> colors(1);
        LogCapture log;
        EXPECT_FALSE(texture->GetPixels32(0, 0, 1, 1, colors.data()));
        if (c.message != nullptr)
        {
            EXPECT_EQ(1, log.Count(c.message));
            EXPECT_TRUE(log.AllModesAre(512));
        }
        else
        {
            EXPECT_TRUE(log.Messages().empty());
        }
    }
}

TEST_F(ProceduralTextureTest, AReadableMaterialKeepsNoCopyOfACompressedResult)
{
    ProceduralTexture* texture = NewAwakeTexture(kSubstanceOutputCompressed, NewMaterial(kProceduralReadable));
    ASSERT_EQ(kTexFormatDXT5, texture->GetProceduralData().m_RuntimeFormat);
    FakeResult result(8, 8, 1, kTexFormatDXT5);
    texture->UploadSubstanceTexture(result.record);

    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_EQ(kTexFormatDXT5, texture->GetTextureParameters().textureFormat);
}

TEST_F(ProceduralTextureTest, ExtractingAnUnreadableTextureLogsThatItsDataIsNotAccessible)
{
    ProceduralTexture* texture = NewAwakeTexture(kSubstanceOutputRaw, NewMaterial(kProceduralReadable));
    FakeResult result(2, 2, 1, kTexFormatRGBA32);
    texture->UploadSubstanceTexture(result.record);

    Image converted(2, 2, kTexFormatARGB32);
    EXPECT_TRUE(texture->ExtractImageImpl(&converted, ImageReference::kBlitCopy, false, 0));
    EXPECT_EQ(result.bytes[0], converted.GetImageData()[1]); // red after alpha

    ProceduralTexture* compressed = NewAwakeTexture(kSubstanceOutputCompressed, NewMaterial(kProceduralReadable));
    Image target(2, 2, kTexFormatRGBA32);
    LogCapture log;
    EXPECT_FALSE(compressed->ExtractImageImpl(&target, ImageReference::kBlitCopy, false, 0));
    EXPECT_EQ(1, log.Count("Texture data not accessible."));
    EXPECT_EQ(1, log.Count("Substance Tiles should be set to RAW"));

    ProceduralTexture* empty = NewAwakeTexture(kSubstanceOutputRaw, NewMaterial(kProceduralReadable));
    EXPECT_FALSE(empty->ExtractImageImpl(&target, ImageReference::kBlitCopy, false, 0));
    EXPECT_EQ(2, log.Count("Texture data not accessible."));
}

TEST_F(ProceduralTextureTest, ACloneStartsAtThePlaceholderAndTakesItsSourcePlaceAtItsFirstResult)
{
    ProceduralMaterial* owner = NewMaterial(0);
    ProceduralTexture* source = NewAwakeTexture(kSubstanceOutputRaw);
    source->GetProceduralData().m_SubstanceTextureUID = 0x1234567800000009ull;

    ProceduralTexture* clone = Track(source->Clone(owner));

    EXPECT_NE(source->GetInstanceID(), clone->GetInstanceID());
    EXPECT_STREQ("Tiles_Diffuse", clone->GetName());
    EXPECT_EQ(owner, clone->GetOwner());
    EXPECT_EQ(source->GetTextureID(), clone->GetClonedTextureID());
    EXPECT_EQ(clone, clone->GetProceduralData().GetProceduralTexture());
    EXPECT_EQ(0x1234567800000009ull, clone->GetProceduralData().m_SubstanceTextureUID);
    EXPECT_EQ(kProceduralTextureUploaded | kProceduralTextureCloneNotInPlace,
              clone->GetProceduralData().m_RuntimeFlags);

    FakeResult result(2, 2, 1, kTexFormatRGBA32);
    clone->UploadSubstanceTexture(result.record);
    EXPECT_EQ(0u, clone->GetProceduralData().m_RuntimeFlags & kProceduralTextureCloneNotInPlace);
}

TEST_F(ProceduralTextureTest, SyncingAndUIDsKeepTheRunTimeState)
{
    ProceduralTexture* texture = NewAwakeTexture(kSubstanceOutputRaw);
    ProceduralTextureData settings;
    settings.Format = kSubstanceOutputCompressedNoAlpha;
    settings.m_RuntimeFlags = 0;
    settings.m_GenerationState = kProceduralTextureGenerated;
    settings.m_HasData = true;
    texture->OnSyncMaterial(settings);
    EXPECT_EQ(kSubstanceOutputCompressedNoAlpha, texture->GetProceduralData().Format);
    EXPECT_EQ(kProceduralTexturePlaceholder, texture->GetGenerationState());
    EXPECT_NE(0u, texture->GetProceduralData().m_RuntimeFlags & kProceduralTextureUploaded);
    EXPECT_FALSE(texture->GetProceduralData().m_HasData);

    ProceduralTextureData data;
    data.m_SubstanceTextureUID = 0xAAAAAAAABBBBBBBBull;
    data.SetSubstanceShuffledUID(0x11);
    EXPECT_EQ(0xAAAAAAAA00000011ull, data.m_SubstanceTextureUID);
    data.m_RuntimeFormat = kTexFormatDXT1;
    data.CopyFromTexture(nullptr);
    EXPECT_EQ(0ull, data.m_SubstanceTextureUID);
    EXPECT_TRUE(data.AlphaSourceIsGrayscale);
    EXPECT_EQ(kTexFormatDXT1, data.m_RuntimeFormat);
}

TEST_F(ProceduralTextureTest, DeletingTheDeviceTextureReturnsToNothing)
{
    ProceduralTexture* texture = NewAwakeTexture(kSubstanceOutputRaw);
    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(kProceduralTextureNothing, texture->GetGenerationState());
    EXPECT_EQ(0u, texture->GetProceduralData().m_RuntimeFlags & kProceduralTextureUploaded);
    EXPECT_EQ(1u, device.deleted.size());
    texture->RemoveTexture();
    EXPECT_EQ(1u, device.deleted.size());
}

TEST_F(ProceduralTextureTest, AGeneratedTextureIsFoundByItsExactNameFirstHolderFirst)
{
    ProceduralMaterial* material = NewMaterial(0);
    ProceduralTexture* first = NewProceduralTexture("Tiles_Normal");
    ProceduralTexture* second = NewProceduralTexture("Tiles_Normal");
    ProceduralTexture* other = NewProceduralTexture("Tiles_Diffuse");
    material->GetTextures().push_back(ProceduralMaterial::TextureReference());
    material->GetTextures().push_back(other);
    material->GetTextures().push_back(first);
    material->GetTextures().push_back(second);

    EXPECT_EQ(first, material->GetGeneratedTexture("Tiles_Normal"));
    EXPECT_EQ(other, material->GetGeneratedTexture("Tiles_Diffuse"));
    EXPECT_EQ(nullptr, material->GetGeneratedTexture("Tiles"));
    EXPECT_EQ(nullptr, material->GetGeneratedTexture(""));
}
TEST_F(ProceduralTextureTest, TheStoredFieldsRoundTripAndAnUnknownOutputFormatReadsAsCompressed)
{
    ProceduralTexture* texture = NewProceduralTexture("Tiles_Normal", 7);
    ProceduralTextureData& data = texture->GetProceduralData();
    data.m_SubstanceTextureUID = 0x0102030405060708ull;
    data.Type = 2;
    data.AlphaSource = 5;
    data.m_AlphaSourceUID = 0x1111111122222222ull;
    data.AlphaSourceIsGrayscale = false;
    data.m_AlphaSourceIsInverted = true;
    data.m_Mipmaps = 3;
    texture->GetSettings().m_WrapMode = 1;
    ProceduralTexture::TextureParameters baked;
    baked.width = 1;
    baked.height = 1;
    baked.mipLevels = 1;
    baked.textureFormat = kTexFormatRGBA32;
    texture->SetBakedData({9, 8, 7}, baked);
    texture->SetUsageModeNoDirtyNoApply((TextureUsageMode)3);
    texture->SetStoredColorSpaceNoDirtyNoApply((TextureColorSpace)1);

    dynamic_array<uint8_t> bytes = WriteStreamed(*texture);
    EXPECT_EQ(0, data.Format); // every transfer, a write included
    ProceduralTexture* copy = NewProceduralTexture("", 1);
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));

    const ProceduralTextureData& read = copy->GetProceduralData();
    EXPECT_STREQ("Tiles_Normal", copy->GetName());
    EXPECT_EQ(0x0102030405060708ull, read.m_SubstanceTextureUID);
    EXPECT_EQ(2, read.Type);
    EXPECT_EQ(5, read.AlphaSource);
    EXPECT_EQ(0x1111111122222222ull, read.m_AlphaSourceUID);
    EXPECT_FALSE(read.AlphaSourceIsGrayscale);
    EXPECT_TRUE(read.m_AlphaSourceIsInverted);
    EXPECT_EQ(3, read.m_Mipmaps);
    EXPECT_EQ(0, read.Format);
    EXPECT_EQ(1, copy->GetSettings().m_WrapMode);
    EXPECT_EQ((std::vector<uint8_t>{9, 8, 7}), copy->GetBakedData());
    EXPECT_TRUE(copy->GetBakedParameters() == baked);
    EXPECT_EQ((TextureUsageMode)3, copy->GetUsageMode());
    EXPECT_EQ((TextureColorSpace)1, copy->GetStoredColorSpace());

    const TypeTree tree = GenerateTypeTree(*copy);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    const std::vector<std::string> expected = {"m_Name:string",
                                               "m_SubstanceMaterial:PPtr<ProceduralMaterial>",
                                               "m_SubstanceTextureUID:UInt64",
                                               "Type:int",
                                               "AlphaSource:int",
                                               "m_AlphaSourceUID:UInt64",
                                               "AlphaSourceIsGrayscale:bool",
                                               "m_AlphaSourceIsInverted:bool",
                                               "m_Mipmaps:int",
                                               "Format:int",
                                               "m_TextureSettings:GLTextureSettings",
                                               "m_BakedData:vector",
                                               "m_BakedParameters:TextureParameters",
                                               "m_LightmapFormat:int",
                                               "m_ColorSpace:int"};
    EXPECT_EQ(expected, fields);
    EXPECT_EQ("ProceduralTexture", std::string(tree.Root().Type()));
}
} // namespace
