/*
 * Runs volume textures against the fixture's recording device and checks set-up, pixel access,
 * upload and loading. Tests make volumes through NewVolume, give them data with InitTexture or by
 * reading a stream, then compare sizes, bytes, logged messages and the device's call counts. Pixel
 * writes stay in the CPU copy until UpdateImageData or AwakeFromLoad sends them on. The last two
 * tests cover stored data: swapped and unswapped streams, data shorter than its level count
 * claims, and the version 1 layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"
#include "Runtime/Textures/Texture3D.h"

using namespace texturetests;

namespace
{
class Texture3DTest : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        // AwakeFromLoad uploads a volume only while this flag is true, so tests that count uploads
        // depend on it.
        gGraphicsCaps.has3DTexture = true;
    }
    // Returns a volume that has no image data until InitTexture or a read supplies it. The cast is
    // unchecked and relies on 117 producing a Texture3D; Track registers the object with the
    // fixture.
    Texture3D* NewVolume()
    {
        return static_cast<Texture3D*>(Track(Object::Produce(117, 0, kMemBaseObject, kCreateObjectDefault)));
    }
};
} // namespace

TEST_F(Texture3DTest, InitTextureChecksInOrderAndChangesNothingOnFailure)
{
    Texture3D* volume = NewVolume();
    EXPECT_EQ(kTexDim3D, volume->GetDimension());
    EXPECT_EQ(kTexFormatARGB32, volume->GetTextureFormat());
    // Sides of 4 halve to 2 and 1, giving three levels of 64, 8 and 1 texels, or 73 * 4 = 292
    // bytes. The block comes filled with 0xCD, which later tests use to recognise untouched bytes.
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatARGB32, true));
    EXPECT_EQ(3, volume->CountMipmaps());
    EXPECT_EQ((64u + 8 + 1) * 4, volume->GetDataSize());
    EXPECT_EQ(0xCD, volume->GetImageData()[0]);
    EXPECT_EQ(0xCD, volume->GetImageData()[volume->GetDataSize() - 1]);
    const uint8_t* block = volume->GetImageData();

    // Each row pairs bad arguments with the one message expected. 2048 cubed at 4 bytes is 2^35
    // bytes, beyond 32 bits, so it must be caught as too large. 4096 x 1 x 1 is small and a power
    // of two, so only the range check can refuse it. INT32_MIN has a single bit set, so a bare bit
    // test would take it for a power of two.
    struct Case
    {
        int w, h, d;
        TextureFormat format;
        const char* message;
    } cases[] = {
        {2048, 2048, 2048, kTexFormatARGB32, "Texture3D is too large"},
        {3, 4, 4, kTexFormatARGB32, "Texture3D has non-power of two size"},
        {4, 4, 4, kTexFormatDXT1, "Invalid texture format for Texture3D"},
        {4, 4, 4, kTexFormatRGBAHalf, "Invalid texture format for Texture3D"},
        {4096, 1, 1, kTexFormatAlpha8, "Texture3D has out of range width / height / depth"},
        {-4, 4, 4, kTexFormatAlpha8, "Texture3D has non-power of two size"},
        {4, 4, INT32_MIN, kTexFormatAlpha8, "Texture3D has non-power of two size"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row keeps earlier messages out of the count of 1.
        LogCapture log;
        EXPECT_FALSE(volume->InitTexture(c.w, c.h, c.d, c.format, true)) << c.message;
        EXPECT_EQ(1, log.Count(c.message));
        EXPECT_TRUE(log.AllModesAre(1));
        // The same pointer, width and level count show that a refused call leaves the earlier
        // 4x4x4 volume in place.
        EXPECT_EQ(block, volume->GetImageData());
        EXPECT_EQ(4, volume->GetDataWidth());
        EXPECT_EQ(3, volume->CountMipmaps());
    }
    // A side of 0 passes and counts as 1.
    Texture3D* flat = NewVolume();
    ASSERT_TRUE(flat->InitTexture(0, 4, 2, kTexFormatAlpha8, false));
    EXPECT_EQ(8u, flat->GetDataSize());
}

TEST_F(Texture3DTest, PixelsOfLevels)
{
    Texture3D* volume = NewVolume();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatARGB32, true));
    const std::vector<uint8_t> before(volume->GetImageData(), volume->GetImageData() + volume->GetDataSize());
    // One more than the 64 texels of level 0, so the call with 65 has real memory behind it and is
    // refused for its count alone.
    std::vector<ColorRGBA32> colors(65, ColorRGBA32(1, 2, 3, 4));
    {
        LogCapture log;
        volume->SetPixels32(63, colors.data(), 0);
        volume->SetPixels32(65, colors.data(), 0);
        EXPECT_EQ(2, log.Count("SetPixels32 called with invalid number of pixels in the array"));
        // Level 1 would hold 8 pixels, so the count is plausible, but the levels run from 0 to 2
        // and 3 is refused.
        volume->SetPixels32(8, colors.data(), 3);
        EXPECT_EQ(1, log.Count("Invalid mip level"));
    }
    EXPECT_EQ(before, std::vector<uint8_t>(volume->GetImageData(), volume->GetImageData() + volume->GetDataSize()));

    std::vector<ColorRGBA32> level1(8);
    for (int i = 0; i < 8; ++i)
        level1[i] = ColorRGBA32((uint8_t)i, 0, 0, 255);
    // Level 1 of a 4x4x4 volume is 2x2x2, hence 8 pixels. Each gets its own red value, so a wrong
    // offset or order shows up in the read below, where byte i returns as i / 255.
    volume->SetPixels32(8, level1.data(), 1);
    std::vector<ColorRGBAf> back(8);
    volume->GetPixels(back.data(), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(i / 255.0f, back[i].r);
    EXPECT_EQ(0xCD, volume->GetImageData()[0]); // level 0 untouched
    EXPECT_TRUE(device.CountCalls("UploadTexture3D") == 0); // nothing uploads before Apply

    std::vector<ColorRGBAf> floats(64, ColorRGBAf(0, 1, 0, 1));
    volume->SetPixels(64, floats.data(), 0);
    std::vector<ColorRGBA32> all(64);
    volume->GetPixels32(all.data(), 0);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), all[63]);
    // Passing true rebuilds the smaller levels from level 0 before the single upload. Level 1
    // still held the reds written above, so green in level 2 proves the chain came from level 0.
    volume->UpdateImageData(true);
    EXPECT_EQ(1, device.CountCalls("UploadTexture3D"));
    volume->GetPixels32(all.data(), 2);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), all[0]);

    Texture3D* empty = NewVolume();
    LogCapture log;
    empty->GetPixels(back.data(), 0);
    EXPECT_EQ(1, log.Count("Texture has no data"));
}

TEST_F(Texture3DTest, UploadNeedsDeviceSupport)
{
    Texture3D* volume = NewVolume();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGB24, false));
    // The flag is cleared after InitTexture, so the volume has valid data and only the missing
    // support stops the upload.
    gGraphicsCaps.has3DTexture = false;
    volume->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(0, device.CountCalls("UploadTexture3D"));
    EXPECT_FALSE(volume->IsUploaded());
    gGraphicsCaps.has3DTexture = true;
    // Support alone is not enough: with mode 0 nothing uploads, while kDidLoadFromDisk on the same
    // volume does.
    volume->AwakeFromLoad((AwakeFromLoadMode)0);
    EXPECT_EQ(0, device.CountCalls("UploadTexture3D"));
    volume->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(1, device.CountCalls("UploadTexture3D"));
    EXPECT_TRUE(volume->IsUploaded());
    EXPECT_EQ(volume, Texture::FindTextureByID(volume->GetTextureID()));
    volume->UnloadFromGfxDevice(false);
    EXPECT_FALSE(volume->IsUploaded());
    EXPECT_EQ(1, device.CountCalls("DeleteTexture"));
}

TEST_F(Texture3DTest, StreamedFormsAndShortData)
{
    Texture3D* source = NewVolume();
    // The levels are 4x2x2, 2x1x1 and 1x1x1, so 16 + 2 + 1 = 19 bytes, numbered by position to
    // expose any shift in the copy.
    ASSERT_TRUE(source->InitTexture(4, 2, 2, kTexFormatAlpha8, true));
    for (uint32_t i = 0; i < source->GetDataSize(); ++i)
        source->GetImageData()[i] = (uint8_t)i;
    for (bool swapped : {false, true})
    {
        dynamic_array<uint8_t> bytes = swapped ? WriteStreamed<true>(*source) : WriteStreamed(*source);
        Texture3D* read = NewVolume();
        // The returned size must equal the whole stream, so a read that stops early or runs over
        // fails even if the fields match.
        EXPECT_EQ(bytes.size(), swapped ? ReadStreamed<true>(bytes, *read) : ReadStreamed(bytes, *read));
        EXPECT_EQ(2, read->GetDepth());
        EXPECT_EQ(source->CountMipmaps(), read->CountMipmaps());
        ASSERT_EQ(source->GetDataSize(), read->GetDataSize());
        EXPECT_EQ(0, memcmp(source->GetImageData(), read->GetImageData(), source->GetDataSize()));
    }

    // A file claiming three levels with data for one: only level 0 is used and uploaded.
    Texture3D* single = NewVolume();
    ASSERT_TRUE(single->InitTexture(4, 2, 2, kTexFormatAlpha8, false));
    dynamic_array<uint8_t> bytes = WriteStreamed(*single);
    // Width, height, depth, format and level count as they lie next to each other in the stream.
    // Searching for all five finds the place without fixing the length of what comes before.
    const int32_t header[5] = {4, 2, 2, kTexFormatAlpha8, 1};
    size_t at = 0;
    // Steps by 4 because the fields are 4-byte aligned. An offset of 0 doubles as "not found",
    // which the assertion after the loop turns into a failure.
    for (size_t i = 0; i + sizeof(header) <= bytes.size() && at == 0; i += 4)
        if (memcmp(bytes.data() + i, header, sizeof(header)) == 0)
            at = i;
    ASSERT_NE(0u, at);
    const int32_t three = 3;
    // The level count is the fifth integer, 4 * 4 = 16 bytes into the match. Only the claim
    // changes; the 16 bytes of image data stay as written.
    memcpy(bytes.data() + at + 16, &three, 4);
    Texture3D* shortData = NewVolume();
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *shortData));
    // The claimed count and the usable count differ on purpose: CountMipmaps reports 3,
    // CountLevelsInData reports 1, and pixel access follows the second.
    EXPECT_EQ(3, shortData->CountMipmaps());
    EXPECT_EQ(16u, shortData->GetDataSize());
    EXPECT_EQ(1, shortData->CountLevelsInData());
    std::vector<ColorRGBA32> out(4);
    {
        LogCapture log;
        shortData->GetPixels32(out.data(), 1);
        EXPECT_EQ(1, log.Count("Invalid mip level"));
    }
    shortData->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(1, device.CountCalls("UploadTexture3D"));
    shortData->UpdateImageData(true); // no rebuild past the data
    EXPECT_EQ(2, device.CountCalls("UploadTexture3D"));
}

namespace
{
/// A volume as data of version 1 stores it: m_MipMap (bool) instead of m_MipCount.
struct VersionOneVolume
{
    std::string name;
    int width = 4, height = 2, depth = 8, format = kTexFormatAlpha8;
    bool mipMap = true;
    unsigned dataSize = 0;
    TextureSettings settings;
    std::vector<uint8_t> bytes;

    // The order and names of these calls define the stored layout, and the type tree is generated
    // from the same function, so a change here alters both the data and its description.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Align();
        // Taken from the vector on each transfer, before it is written, so the stored size and the
        // typeless block agree.
        dataSize = (unsigned)bytes.size();
        transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.TransferTypeless(&dataSize, "image data");
        transfer.TransferTypelessData(dataSize, bytes.data());
    }
};
}

TEST_F(Texture3DTest, VersionOneMipMapGivesTheFullChain)
{
    VersionOneVolume old;
    old.bytes.assign(64 + 16 + 4 + 2 + 1, 0x11); // 4x2x8, 2x1x4, 1x1x2, 1x1x1
    // One tree serves both passes, since mipMap changes a value and not the layout.
    const TypeTree tree = GenerateRootTypeTree(old, "Texture3D");
    for (bool mipMap : {true, false})
    {
        old.mipMap = mipMap;
        dynamic_array<uint8_t> bytes = WriteStreamed(old);
        Texture3D* volume = NewVolume();
        MemoryCacheReader source(bytes);
        SafeBinaryRead transfer;
        // Init hands out the reader, which must be given its source and range before the transfer
        // and closed with End after it.
        CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags,
                                             kMemDefault);
        reader.InitRead(source, 0, bytes.size());
        TransferObjectRoot(*volume, transfer);
        reader.End();
        // The longest side, 8, halves through 4 and 2 to 1, so true becomes four levels; false
        // becomes one. The data size stays as stored in both cases.
        EXPECT_EQ(mipMap ? 4 : 1, volume->CountMipmaps());
        EXPECT_EQ(87u, volume->GetDataSize());
        EXPECT_EQ(8, volume->GetDepth());
        EXPECT_EQ(mipMap ? 4 : 1, volume->CountLevelsInData());
    }
}
