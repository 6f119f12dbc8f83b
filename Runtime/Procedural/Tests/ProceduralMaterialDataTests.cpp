/*
 * Checks how the data behind a procedural material prepares its inputs for the kit and shares its
 * linked parts between copies. The tests build TextureInput and ProceduralMaterialData objects by
 * hand and call the conversion, apply and copy steps directly, with no ProceduralMaterial
 * involved. The image tests follow one pixel or one request to the buffer that would be supplied;
 * the others watch the change flag and the reference counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Procedural/Tests/ProceduralSystemTestSupport.h"
#include "Runtime/TextureFormats/Image.h"

namespace
{
using namespace proceduraltests;

class ProceduralMaterialDataTest : public ProceduralSystemTest
{
};

TEST_F(ProceduralMaterialDataTest, ImagesAreConvertedToTheSampleSizeAndChannelsTheKitAskedFor)
{
    // One RGB pixel (30, 60, 90) converted for each kind of request.
    const struct { bool grayscale, sixteenBit; int bytesPerPixel; std::vector<uint16_t> buffer; int grey; } cases[] = {
        {true, true, 2, {15360}, -1},
        {false, true, 6, {30 * 257, 60 * 257, 90 * 257}, -1},
        {true, false, 1, {}, 60},
    };
    // The grey of (30, 60, 90) is their mean, 60. As a 16-bit sample it is stored as 60 * 256 =
    // 15360, while the colour channels are widened by 257, so 30 becomes 7710.
    for (const auto& c : cases)
    {
        TextureInput input;
        Image* image = input.GetImage();
        image->SetImage(1, 1, kTexFormatRGB24, true);
        image->GetImageData()[0] = 30;
        image->GetImageData()[1] = 60;
        image->GetImageData()[2] = 90;
        // A 16-bit result goes into a buffer that must be set before the conversion; an 8-bit
        // result stays in the image, and the supplied buffer then points at the image's own
        // pixels.
        if (c.sixteenBit)
            input.SetBuffer(SubstanceSystem::OnMalloc((size_t)c.bytesPerPixel, 16));
        input.CheckFor16bOrGrayscaleConversion(c.grayscale, c.sixteenBit, c.bytesPerPixel);
        if (c.sixteenBit)
        {
            std::vector<uint16_t> samples(c.buffer.size());
            std::memcpy(samples.data(), input.GetBuffer(), samples.size() * 2);
            EXPECT_EQ(c.buffer, samples);
        }
        else
        {
            ASSERT_TRUE(input.HasImage());
            EXPECT_EQ(kTexFormatAlpha8, input.image->GetFormat());
            EXPECT_EQ(c.grey, input.image->GetImageData()[0]);
            EXPECT_EQ(input.image->GetImageData(), input.inputParameters.mTexture.buffer);
        }
    }
}

TEST_F(ProceduralMaterialDataTest, AnUnsupportedImageFormatIsReportedWithTheInputsNameAndNothingIsSupplied)
{
    ProceduralMaterialData data;
    SubstanceInput input;
    input.name = "Pattern";
    input.internalType = kSubstanceInputImage;
    // The input is found by its internal index, not its position: it sits at position 0 but is
    // asked for as 3.
    input.internalIndex = 3;
    data.m_Inputs.push_back(input);
    data.m_TextureInputs.resize(1);
    SubstanceTextureInput_ request{};
    request.level0Width = 4;
    request.level0Height = 4;
    request.pixelFormat = 4;
    LogCapture log;
    data.ApplyTextureInput(3, request);
    EXPECT_EQ(1, log.Count("Failed to push Substance texture input : unsupported format 4 for input Pattern"));
    EXPECT_FALSE(data.m_TextureInputs[0].HasImage());
    EXPECT_EQ(nullptr, data.m_TextureInputs[0].inputParameters.mTexture.buffer);
}

TEST_F(ProceduralMaterialDataTest, ACachedUnchangedInputIsAHintThatCountsAsAChange)
{
    ProceduralMaterialData data;
    SubstanceInput cached;
    cached.name = "Roughness";
    cached.internalType = kSubstanceInputFloat1;
    cached.flags = kSubstanceInputCached;
    data.m_Inputs.push_back(cached);
    bool changed = false;
    std::set<unsigned> modified;
    data.ApplyInputs(changed, false, modified);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(modified.empty());
    // The second argument alone makes the cached input count as a change; its flags stay as they
    // were.
    data.ApplyInputs(changed, true, modified);
    EXPECT_TRUE(changed);
    EXPECT_EQ((uint32_t)kSubstanceInputCached, data.m_Inputs[0].flags);
    Pump();
}

TEST_F(ProceduralMaterialDataTest, CopiesShareTheLinkedSubstanceAndTheArchiveByReference)
{
    SubstanceArchive* archive = NewArchive(CheckerPackage({"Tiles"}));
    SubstanceData* substance = SubstanceData::Create();
    ProceduralMaterialData first;
    first.SetSubstanceData(substance);
    first.SetArchiveData(archive->GetArchiveData());
    // Setting adds a reference to the creator's own, so the creator's is released here and one
    // remains, held by first.
    first.SetTextureRawData(5, ORVEL_NEW(SubstanceRawTextureShared, kMemSubstance)(nullptr));
    first.GetTextureRawData(5)->Release();
    {
        ProceduralMaterialData copy(first);
        EXPECT_EQ(substance, copy.m_SubstanceData);
        EXPECT_EQ(2, substance->refCount.load());
        EXPECT_EQ(3, archive->GetArchiveData()->GetRefCount());
        EXPECT_EQ(2, first.GetTextureRawData(5)->GetRefCount());
        // Assignment to itself, through a reference, must neither add nor drop a count.
        ProceduralMaterialData& alias = copy;
        copy = alias;
        EXPECT_EQ(2, substance->refCount.load());
    }
    EXPECT_EQ(1, substance->refCount.load());
    EXPECT_EQ(2, archive->GetArchiveData()->GetRefCount());
    EXPECT_TRUE(first.RemoveTextureRawData(5));
    EXPECT_FALSE(first.RemoveTextureRawData(5));
}
} // namespace
