/*
 * Checks cube textures at two levels: the Cubemap object with its size checks, upload, mip rebuild
 * and streaming, and the edge fix-up that runs on bare float surfaces. The object tests take their
 * cubes from the fixture, which fills the pixel store with a fixed byte pattern, and compare
 * copies of that store taken before and after a call. The surface tests build six small faces from
 * a formula and compare their floats. Refusals are checked through captured log messages, whose
 * counts add up for as long as one capture lives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapFiltering.h"
#include "Runtime/Textures/Tests/CubeFacesTestSupport.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

using namespace texturetests;

namespace
{
class CubemapTest : public TextureObjectTest
{
protected:
    Cubemap* NewCubemap()
    {
        // The cast below is unchecked, so the first argument must go on naming a type that really
        // is a Cubemap.
        Object* object = Object::Produce(89, 0, kMemBaseObject, kCreateObjectDefault);
        return static_cast<Cubemap*>(Track(object));
    }

    Cubemap* NewFilledCubemap(int size, TextureFormat format, int flags = Texture2D::kMipmapMask)
    {
        Cubemap* cube = NewCubemap();
        EXPECT_TRUE(cube->InitTexture(size, size, format, flags));
        SharedTextureData* store = cube->AcquireSharedTextureData();
        // Neighbouring bytes differ by 7 modulo 256, so byte 0 is 3, byte 36 is 255 and byte 37
        // wraps to 6. Texels on either side of a face edge therefore differ, which gives an edge
        // fix-up something to change.
        for (size_t i = 0; i < store->m_Data.size(); ++i)
            store->m_Data[i] = (uint8_t)(i * 7 + 3);
        store->Release();
        return cube;
    }
};

std::vector<uint8_t> StoreCubemapBytes(Texture2D* texture)
{
    // The bytes are copied, so a snapshot keeps the old values when the store is later changed in
    // place. A texture without a store gives an empty vector.
    const SharedTextureData* store = texture->GetSharedTextureData();
    return store != nullptr ? std::vector<uint8_t>(store->m_Data.begin(), store->m_Data.end()) : std::vector<uint8_t>();
}

/// Six owned surfaces of size x size x channels filled by value(face, u, v, c).
struct Cube
{
    CImageSurface faces[6];
    template<class F>
    Cube(int size, int channels, F value)
    {
        FillCubeFaces(faces, size, channels, value);
    }
    std::vector<float> Values() const
    {
        // Joins the faces in order and takes their rows as tightly packed: a 4 x 4 cube of 4
        // channels gives 64 floats a face and 384 in all.
        std::vector<float> out;
        for (const CImageSurface& face : faces)
            out.insert(out.end(), face.m_ImgData,
                       face.m_ImgData + face.m_Width * face.m_Height * face.m_NumChannels);
        return out;
    }
};

float Pattern(int f, int u, int v, int c)
{
    // Gives sixteenths from 0 to 1, which a float holds exactly. For f 1, u 2, v 3, c 1 the sum is
    // 77, the remainder 9 and the value 0.5625.
    return (float)((f * 37 + u * 11 + v * 5 + c * 3) % 17) / 16.0f;
}
} // namespace

TEST_F(CubemapTest, InitTextureChecksFaces)
{
    Cubemap* cube = NewCubemap();
    EXPECT_EQ(kTexDimCube, cube->GetDimension());
    EXPECT_EQ(6u, cube->GetSourceTextures().size());
    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    // No argument of the call asks for six images; the cube sets that count itself.
    EXPECT_EQ(6, cube->GetSharedTextureData()->m_ImageCount);
    // A size of zero counts as square and passes the power-of-two check as well.
    EXPECT_TRUE(NewCubemap()->InitTexture(0, 0, kTexFormatRGBA32, 0, 1));

    LogCapture log;
    // Both sides are powers of two, so only the square check can refuse this size.
    EXPECT_FALSE(NewCubemap()->InitTexture(64, 32, kTexFormatRGBA32));
    EXPECT_EQ(1, log.Count("Cubemap faces must be square"));
    EXPECT_FALSE(NewCubemap()->InitTexture(48, 48, kTexFormatRGBA32));
    EXPECT_EQ(1, log.Count("Texture has non-power of two size"));
    // INT32_MIN has a single bit set, so a test of the bits alone would take it for a power of
    // two. It must be refused like 48, which brings the count of the same message to 2.
    EXPECT_FALSE(NewCubemap()->InitTexture(INT32_MIN, INT32_MIN, kTexFormatRGBA32));
    EXPECT_EQ(2, log.Count("Texture has non-power of two size"));
    EXPECT_TRUE(log.AllModesAre(1));
}

TEST_F(CubemapTest, UploadClampsAndDropsUnreadableData)
{
    Cubemap* cube = NewFilledCubemap(16, kTexFormatRGBA32);
    // Starts from a mode other than the expected 1, so that the clamping done by the upload shows.
    cube->GetSettings().m_WrapMode = 0;
    // The cube must be unreadable before the upload, since that is what makes the upload drop the
    // pixel data.
    cube->SetIsReadable(false);
    cube->UploadTexture(false);
    EXPECT_EQ(1, device.CountCalls("UploadTextureCube"));
    EXPECT_EQ(1, cube->GetSettings().m_WrapMode);
    EXPECT_FALSE(cube->HasPixelData());
    EXPECT_EQ(cube, Texture::FindTextureByID(cube->GetTextureID()));
    ASSERT_FALSE(device.params.empty());
    // The device must receive the clamped mode too, not just the cube's own settings.
    EXPECT_EQ(1, device.params.back().wrap);

    LogCapture log;
    // With the pixels gone there are no faces to work on. The rebuild and the second upload each
    // log a message and return, and the device's call count stays at 1.
    cube->RebuildMipMap();
    EXPECT_EQ(1, log.Count("Cubemap must have 6 faces"));
    cube->UploadTexture(false);
    EXPECT_EQ(1, log.Count("GetGLWidth() != GetGLHeight() || GetImageCount() != 6"));
    EXPECT_EQ(1, device.CountCalls("UploadTextureCube"));

    // A mip rebuild of a readable cube fills every face's chain from its level 0.
    Cubemap* readable = NewFilledCubemap(8, kTexFormatRGBA32);
    SharedTextureData* store = readable->AcquireSharedTextureData();
    // Each face gets its own value in level 0 only; the smaller levels still hold the fill
    // pattern. Averaging equal bytes keeps them, so face 3 must end in 30, and another multiple of
    // ten would mean it was built from the wrong face.
    for (int face = 0; face < 6; ++face)
        memset(store->m_Data.data() + face * store->m_ImageSize, face * 10, 8 * 8 * 4);
    store->Release();
    readable->RebuildMipMap();
    const SharedTextureData* rebuilt = readable->GetSharedTextureData();
    const int lastLevel = CalculateMipMapOffset(8, 8, kTexFormatRGBA32, 3);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(face * 10, rebuilt->m_Data[face * rebuilt->m_ImageSize + lastLevel]) << face;
}

TEST_F(CubemapTest, FixupEdgesLevelsAndCurves)
{
    Cubemap* cube = NewFilledCubemap(8, kTexFormatRGBA32);
    const std::vector<uint8_t> before = StoreCubemapBytes(cube);
    // A width of 0 must leave every byte alone, while the width of 2 below must change some.
    cube->FixupEdges(0);
    EXPECT_EQ(before, StoreCubemapBytes(cube));
    cube->FixupEdges(2);
    EXPECT_NE(before, StoreCubemapBytes(cube));

    Cubemap* compressed = NewFilledCubemap(8, kTexFormatDXT1);
    const std::vector<uint8_t> dxt = StoreCubemapBytes(compressed);
    {
        LogCapture log;
        compressed->FixupEdges(1);
        // The refusal is logged once for each mip level, not once for the call, and the compressed
        // bytes stay as they were.
        EXPECT_EQ(compressed->CountMipmaps(), log.Count("Can't draw into cubemap"));
    }
    EXPECT_EQ(dxt, StoreCubemapBytes(compressed));

    for (TextureColorSpace space : {kTexColorSpaceSRGB, kTexColorSpaceSRGBXenon})
    {
        // The ends of the range must map exactly, without rounding, so black and white survive the
        // trip to linear and back.
        EXPECT_EQ(0.0f, CubemapFixupToLinear(0.0f, space));
        EXPECT_EQ(1.0f, CubemapFixupToLinear(1.0f, space));
        EXPECT_EQ(0.0f, CubemapFixupFromLinear(0.0f, space));
        EXPECT_EQ(1.0f, CubemapFixupFromLinear(1.0f, space));
        // Above 1 both colour spaces follow a plain power curve: 2 becomes about 4.59 on the way
        // to linear and about 1.37 on the way back.
        EXPECT_FLOAT_EQ(powf(2.0f, 2.2f), CubemapFixupToLinear(2.0f, space));
        EXPECT_FLOAT_EQ(powf(2.0f, 0.45454547f), CubemapFixupFromLinear(2.0f, space));
        for (float x : {0.01f, 0.2f, 0.3f, 0.5f, 0.8f})
            EXPECT_NEAR(x, CubemapFixupFromLinear(CubemapFixupToLinear(x, space), space), 1e-5f) << x;
    }
    // Linear input is returned untouched, hence the exact comparison.
    EXPECT_EQ(0.3f, CubemapFixupToLinear(0.3f, kTexColorSpaceLinear));
}

TEST(CubemapFilteringTests, FixupCubeEdges)
{
    // One-texel faces: every type averages all six, per channel.
    for (int type = 1; type <= 7; ++type)
    {
        // Face f holds (f + 1) * (c + 1), and the mean of 1 to 6 is 3.5, so channel 2 must end as
        // 10.5 on every face.
        Cube cube(1, 3, [](int f, int, int, int c) { return (float)(f + 1) * (c + 1); });
        FixupCubeEdges(cube.faces, type, 1);
        for (const CImageSurface& face : cube.faces)
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(3.5f * (c + 1), face.m_ImgData[c]) << "type " << type;
    }
    // Type 0 or width 0: nothing.
    Cube untouched(4, 4, Pattern);
    const std::vector<float> original = untouched.Values();
    FixupCubeEdges(untouched.faces, 0, 2);
    FixupCubeEdges(untouched.faces, 2, 0);
    // Types 5 to 7 change nothing here, although they did average the one-texel faces above: that
    // case does not depend on the type.
    for (int type = 5; type <= 7; ++type)
        FixupCubeEdges(untouched.faces, type, 2);
    EXPECT_EQ(original, untouched.Values());

    // The width is limited to half the face.
    for (int type = 1; type <= 4; ++type)
    {
        Cube two(4, 4, Pattern), three(4, 4, Pattern);
        FixupCubeEdges(two.faces, type, 2);
        FixupCubeEdges(three.faces, type, 3);
        EXPECT_EQ(two.Values(), three.Values()) << "type " << type;
        // Guards the comparison above, which would also hold if neither call had done anything.
        EXPECT_NE(original, two.Values());

        // Blending equal texels must give the same value back, which fails as soon as the blend
        // weights do not add up to one.
        Cube constant(8, 4, [](int, int, int, int c) { return 0.25f * (c + 1); });
        FixupCubeEdges(constant.faces, type, 3);
        for (const CImageSurface& face : constant.faces)
            for (int i = 0; i < 8 * 8; ++i)
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(0.25f * (c + 1), face.m_ImgData[i * 4 + c], 1e-6f) << "type " << type;
    }

    // After a fix-up the shared edges agree: face 0's left edge meets face 4's right edge.
    Cube cube(4, 1, Pattern);
    FixupCubeEdges(cube.faces, 2, 2);
    // Row k meets row k, since these two edges run in the same direction.
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(cube.faces[0].GetSurfaceTexelPtr(0, k)[0], cube.faces[4].GetSurfaceTexelPtr(3, k)[0]);
    // And the three texels of a corner hold their mean.
    EXPECT_FLOAT_EQ(cube.faces[0].GetSurfaceTexelPtr(0, 0)[0], cube.faces[2].GetSurfaceTexelPtr(3, 3)[0]);
}

TEST_F(CubemapTest, SourceTexturesSurviveStreaming)
{
    Cubemap* source = NewFilledCubemap(4, kTexFormatRGBA32, 0);
    PPtr<Texture2D> face;
    // Only the ID has to survive the trip; this test makes no texture for 1234.
    face.SetInstanceID(1234);
    source->SetSourceTexture((CubemapFace)2, face);
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    Cubemap* read = NewCubemap();
    // The reader must use up exactly the bytes written, so a field that only one direction handles
    // shows up here.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *read));
    ASSERT_EQ(6u, read->GetSourceTextures().size());
    EXPECT_EQ(1234, read->GetSourceTexture((CubemapFace)2).GetInstanceID());
    EXPECT_EQ(6, read->GetSharedTextureData()->m_ImageCount);
    EXPECT_EQ(StoreCubemapBytes(source).size(), StoreCubemapBytes(read).size());
}
