/*
 * Uploads textures through the GL device and checks three things: the byte count returned, the GL
 * calls made and the source pointers they received. Comparing those pointers with the caller's
 * buffer tells whether pixels went straight to GL or through a conversion buffer. Caps are changed
 * inside the tests to force conversion, decompression, swizzling or immutable storage. Sparse
 * textures are covered at the end through their own create and tile functions, which work on
 * texture IDs instead of GL names.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/FakeDeviceGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"
#include "Runtime/GfxDevice/gles/TextureUploadGLES.h"
#include "Runtime/TextureFormats/TextureFormat.h"

// Texture uploads of the GL core device on the recording GL.

namespace
{
class GLESTextureUploadTest : public GLESFakeTest
{
protected:
    void SetUp() override
    {
        device.reset(new FakeDeviceGLES());
        ASSERT_TRUE(device->Start(kGfxLevelCore45));
        SetRealGfxDevice(device.get());
        gl.Reset();
    }
    void TearDown() override
    {
        // The IDs used by the sparse test. They are deleted after every test, created or not,
        // while the device is still installed.
        for (TextureID id : {51u, 52u, 53u})
            device->DeleteTexture(id);
        SetRealGfxDevice(nullptr);
        device.reset();
    }
    // Uploads a square image to GL texture 7 and returns the byte count UploadTexture reports. A
    // faceStride of 0 is used for images without faces.
    int Upload(TextureDimension dim, int format, const void* data, int faceStride, int size, int mips)
    {
        return gles::UploadTexture(device->GetApi(), 7, dim, (TextureFormat)format, data, faceStride, size, size, 1, mips, 0, (TextureColorSpace)0,
                                   (TextureUsageMode)0);
    }
    std::unique_ptr<FakeDeviceGLES> device;
};

// Bytes of a mip chain stored without gaps. The side halves per level and stays at 1 once it gets
// there, so size 16 with 3 mips adds up 16x16, 8x8 and 4x4.
int Levels(int size, int mips, int format)
{
    int total = 0;
    for (int l = 0; l < mips; ++l)
        total += CalculateImageSize(std::max(size >> l, 1), std::max(size >> l, 1), (TextureFormat)format);
    return total;
}
} // namespace

TEST_F(GLESTextureUploadTest, ConvertedFormatsAreUploadedLevelByLevel)
{
    std::vector<uint8_t> pixels((size_t)Levels(256, 9, 5), 0x7F);
    const int bytes = Upload(kTexDim2D, 5, pixels.data(), 0, 256, 9);
    // 256x256 down to 1x1 holds 87381 pixels; at 4 bytes each that is 349524.
    EXPECT_EQ(bytes, 349524);
    EXPECT_EQ(gl.pixels.size(), 9u);
    // The work buffer serves every level; no level is sent straight from the source.
    for (const void* p : gl.pixels)
    {
        EXPECT_EQ(p, gl.pixels[0]);
        EXPECT_FALSE(p >= (const void*)pixels.data() && p < (const void*)(pixels.data() + pixels.size()));
    }
}

TEST_F(GLESTextureUploadTest, CubeFacesStartAtTheirStride)
{
    // A face needs 16*16*4 + 8*8*4 = 1280 bytes, well under the stride. The gap makes a face that
    // merely followed the previous one start at the wrong address.
    const int faceStride = 4096;
    std::vector<uint8_t> pixels((size_t)faceStride * 6, 0);
    const int bytes = Upload(kTexDimCube, 4, pixels.data(), faceStride, 16, 2);
    // The gaps between faces are not counted: 6 * 1280 = 7680 bytes, not the 24576 of the buffer.
    EXPECT_EQ(bytes, 6 * Levels(16, 2, 4));
    ASSERT_EQ(gl.pixels.size(), 12u);
    for (int f = 0; f < 6; ++f)
    {
        // Levels are sent face by face, so face f owns entries 2f and 2f + 1, the second starting
        // 1024 bytes after the first.
        EXPECT_EQ(gl.pixels[2 * f], pixels.data() + f * faceStride) << f;
        EXPECT_EQ(gl.pixels[2 * f + 1], pixels.data() + f * faceStride + 16 * 16 * 4) << f;
    }
}

TEST_F(GLESTextureUploadTest, UploadFormatsFollowTheCaps)
{
    struct Case
    {
        int source, swizzleMode, expected;
        bool notDesktop;
    };
    // Format 1 shows the choice best: it becomes 4 under swizzle mode 0, but stays 1 under mode 2
    // or when the level is not a desktop one.
    const Case cases[] = {{1, 0, 4, false}, {1, 2, 1, false}, {1, 0, 1, true}, {2, 0, 13, false}, {5, 0, 4, false},
                          {6, 0, 4, false}, {8, 0, 3, false}, {14, 0, 4, false}, {4, 0, 4, false}};
    // Without support 6 and 14 fall back to 4. Support for 6 is switched on again below, where it
    // must keep its own format.
    gGraphicsCaps.supportsTextureFormat[6] = gGraphicsCaps.supportsTextureFormat[14] = false;
    for (const Case& c : cases)
    {
        gGraphicsCaps.gles.textureSwizzleMode = c.swizzleMode;
        gGraphicsCaps.gles.isNotDesktopLevel = c.notDesktop;
        // Starts out true so that the check below proves the function wrote false.
        bool decompress = true;
        EXPECT_EQ((int)gles::UploadFormat((TextureFormat)c.source, decompress), c.expected) << c.source;
        EXPECT_FALSE(decompress);
    }
    gGraphicsCaps.supportsTextureFormat[6] = true;
    bool decompress = false;
    EXPECT_EQ((int)gles::UploadFormat((TextureFormat)6, decompress), 6);

    // An alpha texture under swizzle mode 2 keeps its format and gets its descriptor's swizzle.
    gGraphicsCaps.gles.textureSwizzleMode = 2;
    gGraphicsCaps.gles.isNotDesktopLevel = false;
    std::vector<uint8_t> alpha(64, 0);
    gl.Reset();
    EXPECT_EQ(Upload(kTexDim2D, 1, alpha.data(), 0, 8, 1), 64);
    // Either form of the call will do, but there must be exactly one in total.
    EXPECT_EQ(gl.Count("glTexParameteri(36418") + gl.Count("glTexParameteriv"), 1) << gl.Joined(); // GL_TEXTURE_SWIZZLE_RGBA
}

TEST_F(GLESTextureUploadTest, UnsupportedCompressedFormatsAreDecompressedWithOneWarning)
{
    // Has to exist before the upload so that it catches the warning.
    GfxTestLogCapture log;
    std::vector<uint8_t> blocks((size_t)Levels(16, 3, 10), 0);
    const int bytes = Upload(kTexDim2D, 10, blocks.data(), 0, 16, 3); // DXT1
    // The count is that of the decompressed pixels: 1024 + 256 + 64 = 1344 bytes, where the DXT1
    // blocks take 128 + 32 + 8 = 168.
    EXPECT_EQ(bytes, Levels(16, 3, 4));
    int warnings = 0;
    for (const std::string& line : log.consoleLines)
        warnings += line.find("decompressing texture") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(gl.Count("glCompressedTexImage2D"), 0);
}

TEST_F(GLESTextureUploadTest, ImmutableStorageBoundsTheLevelsAndNullDataIsRefused)
{
    gGraphicsCaps.gles.hasTextureStorage = true;
    // DXT-sized formats stop at their 4x4 block: 16x16 in 5 levels allocates 3.
    gGraphicsCaps.supportsTextureFormat[10] = true;
    std::vector<uint8_t> blocks((size_t)Levels(16, 5, 10), 0);
    const int bytes = Upload(kTexDim2D, 10, blocks.data(), 0, 16, 5);
    // Exactly the levels the storage got are filled.
    int allocated = -1;
    // The level count is the first argument, right after the 15 characters of "glTexStorage2D(".
    // Without such a call the value stays -1 and the assertion below stops the test.
    for (const std::string& call : gl.calls)
        if (call.rfind("glTexStorage2D(", 0) == 0)
            allocated = std::atoi(call.c_str() + 15);
    ASSERT_GT(allocated, 0) << gl.Joined();
    EXPECT_EQ(gl.Count("glCompressedTexSubImage2D"), allocated);
    EXPECT_EQ(bytes, Levels(16, allocated, 10));

    // Without data only a single level can be made, and then only its storage.
    gl.Reset();
    // Four levels without data are refused before any GL call. The single level further down also
    // returns 0, but there it means that no pixel bytes were sent.
    EXPECT_EQ(Upload(kTexDim2D, 4, nullptr, 0, 16, 4), 0);
    EXPECT_EQ(gl.calls.size(), 0u);
    EXPECT_EQ(Upload(kTexDim2D, 4, nullptr, 0, 16, 1), 0);
    EXPECT_EQ(gl.Count("glTexSubImage2D"), 0);
}

TEST_F(GLESTextureUploadTest, SubDataConvertsOnlyWhatTheGLCannotTake)
{
    std::vector<uint8_t> pixels(8 * 8 * 4, 1);
    gles::UploadTexture2DSubData(device->GetApi(), 7, (TextureFormat)4, pixels.data(), 1, 2, 3, 8, 8, (TextureColorSpace)0);
    ASSERT_EQ(gl.pixels.size(), 1u);
    // Format 4 goes to GL from the caller's memory, while format 5 must come from another buffer.
    EXPECT_EQ(gl.pixels[0], pixels.data());
    gles::UploadTexture2DSubData(device->GetApi(), 7, (TextureFormat)5, pixels.data(), 1, 2, 3, 8, 8, (TextureColorSpace)0);
    ASSERT_EQ(gl.pixels.size(), 2u);
    EXPECT_NE(gl.pixels[1], pixels.data());
}

TEST_F(GLESTextureUploadTest, SparseTilesCommitOnlyAboveTheTail)
{
    gl.sparseLevels = 0;
    // 64x64 with 7 levels is the full chain down to 1x1.
    const std::pair<int, int> tile = CreateSparseTextureGLES(51, 64, 64, device->GetApi().translate->GetFormat((TextureFormat)4, (TextureColorSpace)0), 7);
    EXPECT_EQ(tile, std::make_pair(16, 16));
    // One full tile of 4-byte pixels, which also covers the smaller 8x8 write: level 3 of a 64
    // texture is 64 >> 3 = 8 wide.
    std::vector<uint8_t> pixels(16 * 16 * 4, 0);
    gl.Reset();
    // The whole chain is the tail here: tiles are written without a page commitment.
    UploadSparseTextureTileGLES(51, 1, 0, 0, pixels.data(), 0, 0);
    EXPECT_EQ(gl.Count("glTexPageCommitment"), 0);
    EXPECT_EQ(gl.Count("glTexSubImage2D(3553,0,16,16)"), 1) << gl.Joined();
    // A level smaller than a tile is written with its own size.
    UploadSparseTextureTileGLES(51, 0, 0, 3, pixels.data(), 0, 0);
    EXPECT_EQ(gl.Count("glTexSubImage2D(3553,3,8,8)"), 1) << gl.Joined();
    // A texture without sparse entry ignores tiles.
    gl.Reset();
    // ID 52 was never created as a sparse texture.
    UploadSparseTextureTileGLES(52, 0, 0, 0, pixels.data(), 0, 0);
    EXPECT_EQ(gl.calls.size(), 0u);
    // A size that is no multiple of the tile: no sparse texture.
    EXPECT_EQ(CreateSparseTextureGLES(53, 40, 64, device->GetApi().translate->GetFormat((TextureFormat)4, (TextureColorSpace)0), 1),
              std::make_pair(1, 1));
}
