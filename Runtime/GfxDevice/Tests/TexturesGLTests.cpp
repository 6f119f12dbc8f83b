/*
 * Drives the texture calls of the legacy OpenGL device and checks the results in GL itself, in the
 * device's id-to-texture records and in its cached bindings. A typical test takes an id from the
 * fixture's NewID, uploads through m_Device, binds the texture and reads its levels back. The bind
 * matters because the GL queries act on whatever is bound to the active unit, not on an id.
 * TearDown deletes every id NewID handed out, even when a test stopped at a failed assertion.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/LegacyGLDeviceFixture.h"
#include "Runtime/GfxDevice/opengl/TexturesGL.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/TextureFormat.h"

// Textures of the legacy device on Mesa's software rasteriser: what reaches GL
// is read back through GL queries and by drawing, with the enumerants spelled out.
namespace
{
constexpr unsigned kGLTexture2D = 0x0DE1, kGLTextureCubeMapPositiveX = 0x8515, kGLRGBA = 0x1908,
                   kGLUnsignedByte = 0x1401, kGLTextureInternalFormat = 0x1003, kGLRGBA8 = 0x8058,
                   kGLTextureMagFilter = 0x2800, kGLTextureMinFilter = 0x2801, kGLTextureWrapS = 0x2802,
                   kGLNearest = 0x2600, kGLLinear = 0x2601, kGLNearestMipmapNearest = 0x2700,
                   kGLLinearMipmapNearest = 0x2701, kGLLinearMipmapLinear = 0x2703, kGLRepeat = 0x2901,
                   kGLClampToEdge = 0x812F, kGLQuads = 0x0007, kGLModelview = 0x1700, kGLProjection = 0x1701,
                   kGLDepthTest = 0x0B71, kGLCullFace = 0x0B44, kGLPackAlignment = 0x0D05, kGLBlend = 0x0BE2;

class TexturesGLTest : public LegacyGLDeviceFixture
{
protected:
    void SetUp() override
    {
        LegacyGLDeviceFixture::SetUp();
        // The base fixture can end its set-up without a device, and then no entry points are
        // looked up.
        if (m_Device == nullptr)
            return;
        // The uploads bind through the main device, as in the player.
        MakeMainDevice();
        getTexImage = Entry<void (*)(unsigned, int, unsigned, unsigned, void*)>("glGetTexImage");
        getTexLevelParameteriv = Entry<void (*)(unsigned, int, unsigned, int*)>("glGetTexLevelParameteriv");
        getTexParameteriv = Entry<void (*)(unsigned, unsigned, int*)>("glGetTexParameteriv");
        pixelStorei = Entry<void (*)(unsigned, int)>("glPixelStorei");
        ASSERT_TRUE(getTexImage && getTexLevelParameteriv && getTexParameteriv && pixelStorei);
        pixelStorei(kGLPackAlignment, 1);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, so the device may be null. The
        // textures go first, while the device of the base fixture still exists.
        if (m_Device != nullptr)
            for (TextureID id : m_Made)
                m_Device->DeleteTexture(id);
        LegacyGLDeviceFixture::TearDown();
    }
    TextureID NewID()
    {
        // The id is the base plus the count so far, 0x7E000 then 0x7E001, and stays unique within
        // a test because the list never shrinks. No GL texture or record is made yet.
        m_Made.push_back(TextureID(0x7E000 + m_Made.size()));
        return m_Made.back();
    }
    // Binds through the device rather than GL, so the cached bindings in DeviceStateGL are
    // exercised too. An id without a record binds nothing and leaves the previous texture in
    // place.
    void Bind(TextureID id, int unit = 0)
    {
        GfxTextureParam param = {unit, id, unit};
        m_Device->SetTextures(kShaderFragment, 1, &param);
    }
    std::vector<uint32_t> Level(unsigned target, int level, int pixelCount)
    {
        // The filler shows up in a comparison if GL writes nothing, for example when the level
        // does not exist. pixelCount must cover the whole level, since GL is not told the size of
        // the buffer.
        std::vector<uint32_t> pixels(size_t(pixelCount), 0xDEADBEEFu);
        getTexImage(target, level, kGLRGBA, kGLUnsignedByte, pixels.data());
        return pixels;
    }
    // Reads from the texture currently bound to the 2D target; the caller sees to the binding.
    int Parameter(unsigned name)
    {
        int value = 0;
        getTexParameteriv(kGLTexture2D, name, &value);
        return value;
    }

    void (*getTexImage)(unsigned, int, unsigned, unsigned, void*) = nullptr;
    void (*getTexLevelParameteriv)(unsigned, int, unsigned, int*) = nullptr;
    void (*getTexParameteriv)(unsigned, unsigned, int*) = nullptr;
    void (*pixelStorei)(unsigned, int) = nullptr;
    std::vector<TextureID> m_Made;
};

// RGBA32 pixels as GL reads them back in memory order r, g, b, a.
uint32_t PixelTexturesGLTest(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    // On a little-endian machine red lands in the first byte: (1, 2, 3, 4) gives 0x04030201.
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
} // namespace

TEST_F(TexturesGLTest, TexturedQuadDrawnWithPointSamplingShowsEachTexel)
{
    const std::vector<uint32_t> texels = {PixelTexturesGLTest(255, 0, 0), PixelTexturesGLTest(0, 255, 0),
                                          PixelTexturesGLTest(0, 0, 255), PixelTexturesGLTest(255, 255, 255)};
    const TextureID id = NewID();
    m_Device->UploadTexture2D(id, kTexDim2D, reinterpret_cast<const uint8_t*>(texels.data()), 16, 2, 2,
                              kTexFormatRGBA32, 1, 0, TextureUsageMode(0), TextureColorSpace(0));
    // Filter 0 samples the nearest texel and wrap 1 clamps to the edge, so no pixel of the 8 x 8
    // view blends two texels. The mip map flag is false because only one level was uploaded; a
    // minification filter that uses mip maps could leave the texture incomplete.
    m_Device->SetTextureParams(id, kTexDim2D, TextureFilterMode(0), TextureWrapMode(1), 1, 0.0f, false,
                               TextureColorSpace(0), ShadowSamplingMode(2));
    Bind(id);
    m_Device->SetViewport(RectT<int>(0, 0, 8, 8));

    // Fixed-function drawing of a quad over the whole viewport.
    auto enable = Entry<void (*)(unsigned)>("glEnable");
    auto disable = Entry<void (*)(unsigned)>("glDisable");
    auto matrixMode = Entry<void (*)(unsigned)>("glMatrixMode");
    auto loadIdentity = Entry<void (*)()>("glLoadIdentity");
    auto begin = Entry<void (*)(unsigned)>("glBegin");
    auto end = Entry<void (*)()>("glEnd");
    auto texCoord = Entry<void (*)(float, float)>("glTexCoord2f");
    auto vertex = Entry<void (*)(float, float)>("glVertex2f");
    auto color = Entry<void (*)(float, float, float, float)>("glColor4f");
    ASSERT_TRUE(enable && disable && matrixMode && loadIdentity && begin && end && texCoord && vertex && color);
    // With both matrices at identity the vertex positions are clip coordinates.
    for (unsigned mode : {kGLModelview, kGLProjection})
    {
        matrixMode(mode);
        loadIdentity();
    }
    for (unsigned capability : {kGLDepthTest, kGLCullFace, kGLBlend})
        disable(capability);
    enable(kGLTexture2D);
    // The default texture environment multiplies the texel by the current colour, so it has to be
    // white for the texels to come through unchanged.
    color(1, 1, 1, 1);
    begin(kGLQuads);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        texCoord(corner[0], corner[1]);
        // Maps the corner from 0..1 to -1..1, so that the quad fills the viewport: 0 becomes -1
        // and 1 stays 1.
        vertex(corner[0] * 2 - 1, corner[1] * 2 - 1);
    }
    end();
    disable(kGLTexture2D);

    std::vector<uint32_t> pixels(64);
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, 8, 8, reinterpret_cast<uint8_t*>(pixels.data())));
    // Each texel covers 4 x 4 pixels. Pixel (5, 2) reads texel (2 / 4) * 2 + 5 / 4 = 1, green. Row
    // 0 is the bottom row in both the texture and the screenshot.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(texels[size_t((y / 4) * 2 + x / 4)], pixels[size_t(y * 8 + x)]) << x << "," << y;
}

TEST_F(TexturesGLTest, DxtWithoutDriverSupportIsDecodedToRGBA32DownToTheSmallestLevels)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool hadS3TC = caps.hasS3TCCompression;
    // Makes the upload take the decoding path even on a driver that has S3TC. The caps are shared,
    // so the old value goes back right after the upload, before any check.
    caps.hasS3TCCompression = false;

    // Three levels of one flat colour: 4 x 4, 2 x 2, 1 x 1, each a whole DXT5 block.
    const uint32_t flat = PixelTexturesGLTest(255, 0, 255, 255);
    std::vector<uint32_t> source(16, flat);
    std::vector<uint8_t> block(16);
    // 16 pixels of 4 bytes go in and one block of 16 bytes comes out. A flat colour of 0 and 255
    // components survives the compression exactly, which lets the test compare for equality.
    FastCompressImage(4, 4, reinterpret_cast<const uint8_t*>(source.data()), block.data(), true, false);
    std::vector<uint8_t> data;
    // The small levels still take a full block each, so the data is 3 * 16 = 48 bytes. A size
    // worked out from pixels alone would come out too small for the 2 x 2 and 1 x 1 levels.
    for (int level = 0; level < 3; ++level)
        data.insert(data.end(), block.begin(), block.end());

    const TextureID id = NewID();
    m_Device->UploadTexture2D(id, kTexDim2D, data.data(), int(data.size()), 4, 4, kTexFormatDXT5, 3, 0,
                              TextureUsageMode(0), TextureColorSpace(0));
    caps.hasS3TCCompression = hadS3TC;

    Bind(id);
    const int sizes[3] = {4, 2, 1};
    for (int level = 0; level < 3; ++level)
    {
        int internalFormat = 0;
        getTexLevelParameteriv(kGLTexture2D, level, kGLTextureInternalFormat, &internalFormat);
        EXPECT_EQ(int(kGLRGBA8), internalFormat) << level;
        const int count = sizes[level] * sizes[level];
        EXPECT_EQ(std::vector<uint32_t>(size_t(count), flat), Level(kGLTexture2D, level, count)) << level;
    }
}

TEST_F(TexturesGLTest, ReUploadsAndPartialUploadsReplaceTheTexels)
{
    const TextureID id = NewID();
    std::vector<uint32_t> texels(4, PixelTexturesGLTest(10, 20, 30, 40));
    auto upload = [&] {
        m_Device->UploadTexture2D(id, kTexDim2D, reinterpret_cast<const uint8_t*>(texels.data()), 16, 2, 2,
                                  kTexFormatRGBA32, 1, 0, TextureUsageMode(0), TextureColorSpace(0));
    };
    upload();
    texels[0] = PixelTexturesGLTest(1, 2, 3, 4); // the second upload updates the existing storage
    upload();
    const uint32_t patch = PixelTexturesGLTest(200, 100, 50, 25);
    // One pixel at x 1, y 1 of a level two pixels wide, which is index 1 * 2 + 1 = 3.
    m_Device->UploadTextureSubData2D(id, reinterpret_cast<const uint8_t*>(&patch), 4, 0, 1, 1, 1, 1, kTexFormatRGBA32,
                                     TextureColorSpace(0));
    texels[3] = patch;
    Bind(id);
    EXPECT_EQ(texels, Level(kGLTexture2D, 0, 4));
}

TEST_F(TexturesGLTest, CubeFacesAndThreeDimensionalTexturesKeepTheirData)
{
    // Every face gets its own colour, face 3 being (120, 252, 3), so swapped faces would not go
    // unnoticed.
    std::vector<uint32_t> faces;
    for (uint8_t face = 0; face < 6; ++face)
        faces.push_back(PixelTexturesGLTest(uint8_t(face * 40), uint8_t(255 - face), face, 255));
    const TextureID cube = NewID();
    m_Device->UploadTextureCube(cube, reinterpret_cast<const uint8_t*>(faces.data()), 24, 4, 1, kTexFormatRGBA32, 1, 0,
                                TextureColorSpace(0));
    Bind(cube);
    // GL numbers the six face targets consecutively from positive X, so adding the face index
    // selects one.
    for (unsigned face = 0; face < 6; ++face)
        EXPECT_EQ(std::vector<uint32_t>(1, faces[face]), Level(kGLTextureCubeMapPositiveX + face, 0, 1)) << face;

    const TextureID volume = NewID();
    const std::vector<uint8_t> slices = {7, 9};
    // Two slices of one byte each. The upload makes a record only where the device has 3D
    // textures, and none elsewhere.
    m_Device->UploadTexture3D(volume, slices.data(), 2, 1, 1, 2, kTexFormatAlpha8, 1, 0);
    if (GetGraphicsCaps().has3DTexture)
        EXPECT_NE(nullptr, TextureIdMapGL_Query(volume));
    else
        EXPECT_EQ(nullptr, TextureIdMapGL_Query(volume));
}

TEST_F(TexturesGLTest, SamplingParametersFollowFilterWrapAndMipMaps)
{
    struct Case
    {
        int filter, wrap;
        bool mipMaps;
        int magnification, minification, wrapGL;
    };
    const Case cases[] = {
        {0, 0, false, kGLNearest, kGLNearest, kGLRepeat},
        {0, 1, true, kGLNearest, kGLNearestMipmapNearest, kGLClampToEdge},
        {1, 0, true, kGLLinear, kGLLinearMipmapNearest, kGLRepeat},
        {2, 1, true, kGLLinear, kGLLinearMipmapLinear, kGLClampToEdge},
        {2, 0, false, kGLLinear, kGLLinear, kGLRepeat}, // trilinear without mip maps is bilinear
    };
    const TextureID id = NewID();
    for (const Case& c : cases)
    {
        // Parameter needs the texture bound and no Bind is made here, so the readback relies on
        // this call leaving id bound to the 2D target.
        m_Device->SetTextureParams(id, kTexDim2D, TextureFilterMode(c.filter), TextureWrapMode(c.wrap), 1, 0.0f,
                                   c.mipMaps, TextureColorSpace(0), ShadowSamplingMode(1));
        EXPECT_EQ(c.magnification, Parameter(kGLTextureMagFilter)) << c.filter << " " << c.mipMaps;
        EXPECT_EQ(c.minification, Parameter(kGLTextureMinFilter)) << c.filter << " " << c.mipMaps;
        EXPECT_EQ(c.wrapGL, Parameter(kGLTextureWrapS)) << c.wrap;
    }
}

TEST_F(TexturesGLTest, DeletingATextureForgetsItOnEveryUnitItWasBoundTo)
{
    DeviceStateGL& state = m_Device->GetState();
    const TextureID first = NewID();
    const TextureGL* record = TextureIdMapGL_QueryOrCreate(first, kTexDim2D);
    // Copied out now, as the record is gone after DeleteTexture.
    const uint32_t name = record->name;
    Bind(first, 0);
    Bind(first, 3);
    ASSERT_EQ(name, state.boundTextures[0]);
    ASSERT_EQ(name, state.boundTextures[3]);
    m_Device->DeleteTexture(first);
    EXPECT_EQ(nullptr, TextureIdMapGL_Query(first));
    // ~0u marks the binding as unknown. With the old name left there, a new texture given the same
    // name would look bound already and its bind could be skipped.
    EXPECT_EQ(~0u, state.boundTextures[0]);
    EXPECT_EQ(~0u, state.boundTextures[3]);

    // A new texture may get the freed name back; binding it is still issued.
    const TextureID second = NewID();
    const uint32_t secondName = TextureIdMapGL_QueryOrCreate(second, kTexDim2D)->name;
    Bind(second, 3);
    EXPECT_EQ(secondName, state.boundTextures[3]);
    EXPECT_EQ(3, state.activeTextureUnit);
}

TEST_F(TexturesGLTest, BindingOrUploadingWhatCannotBeLeavesEverythingAsItWas)
{
    DeviceStateGL& state = m_Device->GetState();
    const TextureID bound = NewID();
    const uint32_t name = TextureIdMapGL_QueryOrCreate(bound, kTexDim2D)->name;
    Bind(bound, 2);
    Bind(NewID(), 2); // no record: nothing is bound
    EXPECT_EQ(name, state.boundTextures[2]);

    GfxTestLogCapture capture;
    const TextureID wrong = NewID();
    const uint32_t pixel = 0;
    m_Device->UploadTexture2D(wrong, kTexDim3D, reinterpret_cast<const uint8_t*>(&pixel), 4, 1, 1, kTexFormatRGBA32, 1,
                              0, TextureUsageMode(0), TextureColorSpace(0));
    EXPECT_EQ(nullptr, TextureIdMapGL_Query(wrong));
    bool logged = false;
    for (const auto& message : capture.messages)
        logged = logged || message.first.find("Incorrect texture dimension!") != std::string::npos;
    EXPECT_TRUE(logged);

    // Deleting what has no record, and uploading parts of it, do nothing.
    m_Device->DeleteTexture(wrong);
    m_Device->UploadTextureSubData2D(wrong, reinterpret_cast<const uint8_t*>(&pixel), 4, 0, 0, 0, 1, 1,
                                     kTexFormatRGBA32, TextureColorSpace(0));
    EXPECT_EQ(nullptr, TextureIdMapGL_Query(wrong));
}

TEST_F(TexturesGLTest, NativeTexturesAreAdoptedOnceAndReleasedWithoutDeletingThem)
{
    const TextureID made = NewID();
    const uint32_t name = TextureIdMapGL_QueryOrCreate(made, kTexDim2D)->name;
    // The made-up name and the cube dimension both differ from the record, so either would show if
    // the call overwrote it.
    m_Device->RegisterNativeTexture(made, intptr_t(name + 100), kTexDimCube); // a record is kept as it is
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(name)), m_Device->GetNativeTexturePointer(made));
    EXPECT_EQ(kTexDim2D, TextureIdMapGL_Query(made)->dimension);

    const TextureID adopted = NewID();
    EXPECT_EQ(nullptr, m_Device->GetNativeTexturePointer(adopted));
    // The alias shares the GL name of made, giving two ids for one GL texture.
    m_Device->RegisterNativeTexture(adopted, intptr_t(name), kTexDim2D);
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(name)), m_Device->GetNativeTexturePointer(adopted));
    m_Device->UnregisterNativeTexture(adopted);
    EXPECT_EQ(nullptr, TextureIdMapGL_Query(adopted));

    // The GL texture outlives its unregistered alias.
    auto isTexture = Entry<unsigned char (*)(unsigned)>("glIsTexture");
    ASSERT_NE(nullptr, isTexture);
    // GL counts a generated name as a texture only once it has been bound, so the bind comes
    // before the query.
    Bind(made);
    EXPECT_NE(0, isTexture(name));
}

TEST_F(TexturesGLTest, SparseTexturesThatCannotBeMadeReportSingleTexelTiles)
{
    GfxTestLogCapture capture;
    const TextureID alpha = NewID();
    EXPECT_EQ(std::make_pair(1, 1), m_Device->CreateSparseTexture(alpha, 256, 256, kTexFormatAlpha8, 1, TextureColorSpace(0)));
    EXPECT_EQ(nullptr, FindSparseTextureGL(alpha));
    bool logged = false;
    for (const auto& message : capture.messages)
        logged = logged || message.first.find("Sparse textures on OpenGL can't use Alpha8 format") != std::string::npos;
    EXPECT_TRUE(logged);

    // Without the driver's sparse textures nothing is made, and tiles of the texture are not uploaded.
    const TextureID colour = NewID();
    const std::pair<int, int> tile =
        m_Device->CreateSparseTexture(colour, 256, 256, kTexFormatRGBA32, 1, TextureColorSpace(0));
    // Whether the driver can make the texture varies, so the tile size is pinned only when it did
    // not.
    if (FindSparseTextureGL(colour) == nullptr)
    {
        EXPECT_EQ(std::make_pair(1, 1), tile);
    }
    const uint32_t texel = PixelTexturesGLTest(1, 2, 3, 4);
    m_Device->UploadSparseTextureTile(colour, 0, 0, 0, reinterpret_cast<const uint8_t*>(&texel), 4, 4);
    m_Device->UploadSparseTextureTile(colour, 0, 0, 0, nullptr, 0, 0);
    m_Device->DeleteTexture(colour);
    EXPECT_EQ(nullptr, FindSparseTextureGL(colour));
}

TEST_F(TexturesGLTest, RGBMTexturesAreDecodedOnUpload)
{
    // Colour × alpha × 5 / 255: alpha 51 halves the colour, alpha 102 keeps it, alpha 204 doubles it, at most 255.
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> bytes;
    };
    // The same three pixels in two byte orders, alpha last and alpha first, so both must decode to
    // one result.
    const Case cases[] = {
        {kTexFormatRGBA32, {200, 100, 20, 51, 40, 80, 120, 102, 100, 200, 0, 204}},
        {kTexFormatARGB32, {51, 200, 100, 20, 102, 40, 80, 120, 204, 100, 200, 0}},
    };
    // These values work out as colour * alpha / 102: 200 * 51 / 102 = 100, while 200 * 204 / 102 =
    // 400 is held at 255. The decoded alpha is 255, the default of PixelTexturesGLTest.
    const std::vector<uint32_t> expected = {PixelTexturesGLTest(100, 50, 10), PixelTexturesGLTest(40, 80, 120),
                                            PixelTexturesGLTest(200, 255, 0)};
    for (const Case& c : cases)
    {
        const TextureID id = NewID();
        // Usage mode 2 is what asks for the decoding; the other 2D uploads in these tests pass 0.
        m_Device->UploadTexture2D(id, kTexDim2D, c.bytes.data(), int(c.bytes.size()), 3, 1, c.format, 1, 0,
                                  TextureUsageMode(2), TextureColorSpace(0));
        Bind(id);
        EXPECT_EQ(expected, Level(kGLTexture2D, 0, 3)) << int(c.format);
    }
}

TEST_F(TexturesGLTest, DxtReUploadsReplaceEveryLevelDownToTheSmallest)
{
    if (!GetGraphicsCaps().hasS3TCCompression)
        GTEST_SKIP() << "no S3TC textures";
    const TextureID id = NewID();
    // Red first, then blue under the same id: a level the second upload missed would still read
    // back red.
    for (const uint32_t flat : {PixelTexturesGLTest(255, 0, 0), PixelTexturesGLTest(0, 0, 255)})
    {
        // 4 x 4, 2 x 2 and 1 x 1 levels, each one whole DXT5 block; the second upload updates in place.
        std::vector<uint32_t> source(16, flat);
        std::vector<uint8_t> block(16);
        FastCompressImage(4, 4, reinterpret_cast<const uint8_t*>(source.data()), block.data(), true, false);
        std::vector<uint8_t> data;
        for (int level = 0; level < 3; ++level)
            data.insert(data.end(), block.begin(), block.end());
        m_Device->UploadTexture2D(id, kTexDim2D, data.data(), int(data.size()), 4, 4, kTexFormatDXT5, 3, 0,
                                  TextureUsageMode(0), TextureColorSpace(0));
        Bind(id);
        const int sizes[3] = {4, 2, 1};
        for (int level = 0; level < 3; ++level)
        {
            const int count = sizes[level] * sizes[level];
            EXPECT_EQ(std::vector<uint32_t>(size_t(count), flat), Level(kGLTexture2D, level, count)) << level;
        }
    }
}
