/*
 * Checks how GraphicsCaps::InitGL turns a driver's strings, extensions and limits into capability
 * flags, clamped limits, workarounds and log lines, and also covers the GL debug output and error
 * helpers. Most tests fill a ScriptedCapsGL with the driver's answers, run InitGL and compare the
 * global gGraphicsCaps with a table; the last fixture uses a real Mesa context. The caps, the
 * environment variable and the system version are process-wide, so the fixtures reset the ones
 * they use. Tests that run InitGL repeatedly put fresh caps in place before each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Platform/CGL/CGL.h"
#include "Platform/OSX/SystemVersion.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/ScriptedCapsGL.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GraphicsCapsGL.h"

namespace
{
// Read from the environment during InitGL. The spellings yes, YES and Yes turn the workarounds
// off, while 1 leaves them on.
const char* const kDisableWorkaroundsVariable = "ORVEL_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS";
// The values a driver has to list among its compressed formats before S3TC counts as supported.
const int kCapsDXT1 = 0x83F0, kCapsDXT3 = 0x83F2, kCapsDXT5 = 0x83F3;

// Each test gets its own driver object, which lives from before SetUp until after TearDown. Inside
// a test it is shared by all cases of a loop, so an answer set for one case stays for the next
// unless that case sets it again.
class GraphicsCapsGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gGraphicsCaps = GraphicsCaps();
        unsetenv(kDisableWorkaroundsVariable);
        // The version is written in hex digits: two for the major number, then one each for minor
        // and patch. 0x1072 is 10.7.2 and 0x10B0 is 10.11.0.
        SetSystemVersionBCD(0x10B0);
    }
    void TearDown() override
    {
        unsetenv(kDisableWorkaroundsVariable);
        SetSystemVersionBCD(0x10B0);
        gGraphicsCaps = GraphicsCaps();
    }

    // Compares whole lines, so the expected text must include its line end.
    static bool Printed(const GfxTestLogCapture& log, const std::string& line)
    {
        for (const std::string& printed : log.consoleLines)
            if (printed == line)
                return true;
        return false;
    }
    static int TimesPrinted(const GfxTestLogCapture& log, const std::string& line)
    {
        int count = 0;
        for (const std::string& printed : log.consoleLines)
            count += printed == line ? 1 : 0;
        return count;
    }

    ScriptedCapsGL driver;
};

// The result is major * 10 plus one minor digit, so 4.10 gives 41. The point must follow the major
// digits directly: "2 .1" gives 20. Text that doesn't start with a digit gives 0. The major number
// is limited to 99, which makes 123456.7 into 99 * 10 + 7 = 997. Bytes from 0x80 up are included
// because they are negative where char is signed, and they must end a number like other
// non-digits.
TEST(GraphicsCapsGLVersionTest, ParsesMajorAndOneMinorDigit)
{
    struct Case
    {
        const char* text;
        int major, minor, version;
    };
    // The literal with the two accented bytes is split before 3.3 because a hex escape takes in
    // all hex digits that follow it.
    const Case cases[] = {
        {"2.1 NVIDIA-10.4.2", 2, 1, 21},
        {"4.10", 4, 1, 41},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5, 45},
        {"3", 3, 0, 30},
        {"2 .1", 2, 0, 20},
        {"2.x", 2, 0, 20},
        {"", 0, 0, 0},
        {"x2.1", 0, 0, 0},
        {"1\x80.5", 1, 0, 10},
        {"2.\x85", 2, 0, 20},
        {"\xC3\xA9" "3.3", 0, 0, 0},
        {"123456.7", 99, 7, 997},
    };
    for (const Case& c : cases)
    {
        // Both start at -1, a value the parser is not expected to give, so a case with no number
        // still shows that the outputs were written.
        int major = -1, minor = -1;
        EXPECT_EQ(c.version, ParseVersionStringGL(c.text, major, minor)) << c.text;
        EXPECT_EQ(c.major, major) << c.text;
        EXPECT_EQ(c.minor, minor) << c.text;
    }
}

TEST_F(GraphicsCapsGLTest, DriverStringsVersionAndConsoleBlock)
{
    driver.version = "2.1 NVIDIA-10.4.2";
    driver.renderer = "NVIDIA GeForce 9400M OpenGL Engine";
    driver.vendor = "NVIDIA Corporation";
    driver.extensions = "GL_ARB_multitexture GL_EXT_framebuffer_object";
    GfxTestLogCapture log;
    GetGraphicsCaps().InitGL();
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(21, caps.glVersion);
    EXPECT_EQ("OpenGL 2.1 [2.1 NVIDIA-10.4.2]", std::string(caps.versionString.c_str()));
    EXPECT_EQ("2.1 NVIDIA-10.4.2", std::string(caps.driverVersionString.c_str()));
    EXPECT_EQ("2.1 NVIDIA-10.4.2", std::string(caps.driverLibraryString.c_str()));
    EXPECT_EQ("NVIDIA GeForce 9400M OpenGL Engine", std::string(caps.rendererString.c_str()));
    EXPECT_EQ("NVIDIA Corporation", std::string(caps.vendorString.c_str()));
    EXPECT_EQ(0, caps.vendorID);
    EXPECT_EQ(0, caps.rendererID);
    // The real driver test below sees 64 MB too. It is above the 32 MB limit, so the low memory
    // warning must not appear.
    EXPECT_FLOAT_EQ(64.0f, caps.videoMemoryMB);
    EXPECT_EQ(30, caps.shaderCaps) << "above 1.9";

    const std::vector<std::string> expectedBlock = {
        "OpenGL:\n",
        "    Version:  OpenGL 2.1 [2.1 NVIDIA-10.4.2]\n",
        "    Renderer: NVIDIA GeForce 9400M OpenGL Engine\n",
        "    Vendor:   NVIDIA Corporation\n",
        "    VRAM:     64 MB\n",
        "    Extensions: GL_ARB_multitexture GL_EXT_framebuffer_object\n",
    };
    // Stops the test before the loop could index past the captured lines. The block has to come
    // first in the log, and more lines may follow it.
    ASSERT_GE(log.consoleLines.size(), expectedBlock.size());
    for (size_t i = 0; i < expectedBlock.size(); ++i)
        EXPECT_EQ(expectedBlock[i], log.consoleLines[i]) << "line " << i;
    EXPECT_TRUE(Printed(log, "GL: Detected 64 MB VRAM\n"));
    EXPECT_FALSE(Printed(log, "GL: VRAM amount suspiciously low (less than 32MB for fragment program card)\n"));
}

// The full text would be 12 characters of "OpenGL 3.0 [", 404 from the driver and the closing
// bracket, 417 in all. A limit of 200 bytes with the terminating zero leaves 199, so the bracket
// is lost. The separate driver string keeps its full length.
TEST_F(GraphicsCapsGLTest, DeviceVersionTextIsCutTo200Bytes)
{
    driver.version = "3.0 " + std::string(400, 'v');
    GetGraphicsCaps().InitGL();
    EXPECT_EQ(199u, GetGraphicsCaps().versionString.size());
    EXPECT_EQ(0u, GetGraphicsCaps().versionString.find("OpenGL 3.0 [3.0 vvv"));
    EXPECT_EQ(driver.version, std::string(GetGraphicsCaps().driverVersionString.c_str()));
}

// The match depends on case: NVIDIA and Nvidia count, nvidia doesn't, and X.Org counts as AMD
// while Mesa/X.org doesn't. The G-buffer workaround must follow the AMD flag in every case.
TEST_F(GraphicsCapsGLTest, VendorFlags)
{
    struct Case
    {
        const char* vendor;
        bool nvidia, amd;
    };
    const Case cases[] = {
        {"NVIDIA Corporation", true, false},  {"Nvidia", true, false}, {"nvidia", false, false},
        {"ATI Technologies Inc.", false, true}, {"Advanced Micro Devices, Inc.", false, true},
        {"X.Org R300 Project", false, true},  {"Mesa/X.org", false, false}, {"Intel Inc.", false, false},
    };
    for (const Case& c : cases)
    {
        // Fresh caps make sure that a flag seen below was set for this vendor and not left by the
        // one before.
        gGraphicsCaps = GraphicsCaps();
        driver.vendor = c.vendor;
        GetGraphicsCaps().InitGL();
        EXPECT_EQ(c.nvidia, GetGraphicsCaps().gl.isNVIDIA) << c.vendor;
        EXPECT_EQ(c.amd, GetGraphicsCaps().gl.isAMD) << c.vendor;
        EXPECT_EQ(c.amd, GetGraphicsCaps().gl.amdGBufferWorkaround) << c.vendor;
    }
}

// The version becomes 1.1 only if vendor, renderer and version all fit. XSiS shows that the vendor
// is matched from its first letter, SiS Mirage that the renderer counts, and 1.5 that a lower
// version is left alone. The composed text shows the corrected number with the driver's own in
// brackets, as in "OpenGL 1.1 [2.1]".
TEST_F(GraphicsCapsGLTest, SiSVersionCorrection)
{
    struct Case
    {
        const char* vendor;
        const char* renderer;
        const char* version;
        int expected;
        const char* deviceVersion;
    };
    const Case cases[] = {
        {"SiS", "SiS 661 Compatible VGA", "2.1", 11, "OpenGL 1.1 [2.1]"},
        {"SiS Inc", "SiS 630/730", "2.0", 11, "OpenGL 1.1 [2.0]"},
        {"SiS", "SiS 661 Compatible VGA", "1.5", 15, "OpenGL 1.5 [1.5]"},
        {"XSiS", "SiS 661 Compatible VGA", "2.1", 21, "OpenGL 2.1 [2.1]"},
        {"SiS", "SiS Mirage", "2.1", 21, "OpenGL 2.1 [2.1]"},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        driver.vendor = c.vendor;
        driver.renderer = c.renderer;
        driver.version = c.version;
        GfxTestLogCapture log;
        GetGraphicsCaps().InitGL();
        EXPECT_EQ(c.expected, GetGraphicsCaps().glVersion) << c.renderer;
        EXPECT_EQ(c.deviceVersion, std::string(GetGraphicsCaps().versionString.c_str())) << c.renderer;
        EXPECT_EQ(c.expected == 11, Printed(log, "GL: Wrong GL version reported, treating as GL 1.1\n")) << c.renderer;
    }
}

TEST_F(GraphicsCapsGLTest, S3TCNeedsTheExtensionAndAllThreeFormats)
{
    struct Case
    {
        const char* what;
        bool extension;
        std::vector<int> formats;
        bool expected;
    };
    // The first case lists another format ahead of the three, so they have to be searched for and
    // not expected at fixed places.
    const Case cases[] = {
        {"all three", true, {0x8C4C, kCapsDXT1, kCapsDXT3, kCapsDXT5}, true},
        {"DXT1 and DXT5 only", true, {kCapsDXT1, kCapsDXT5}, false},
        {"no compressed formats", true, {}, false},
        {"formats without the extension", false, {kCapsDXT1, kCapsDXT3, kCapsDXT5}, false},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        driver.extensions = c.extension ? "GL_EXT_texture_compression_s3tc" : "GL_ARB_texture_compression";
        driver.compressedFormats = c.formats;
        GetGraphicsCaps().InitGL();
        EXPECT_EQ(c.expected, GetGraphicsCaps().hasS3TCCompression) << c.what;
    }
}

// Upper limits are 8 render targets, 8 texture coordinates, 32 texture units, 32 image units and
// 16 attributes, so a reported 40 units becomes 32. Render targets and texture units are also
// raised to at least 1, while the other three may stay 0. Without GL_ARB_draw_buffers the reported
// 8 targets are ignored and 1 is used.
TEST_F(GraphicsCapsGLTest, LimitsAreClamped)
{
    struct Case
    {
        const char* what;
        bool drawBuffersExtension;
        int drawBuffers, texCoords, texUnits, imageUnits, attribs;
        int expectedTargets, expectedTexCoords, expectedTexUnits, expectedImageUnits, expectedAttribs;
    };
    const Case cases[] = {
        {"large", true, 16, 16, 40, 40, 20, 8, 8, 32, 32, 16},
        {"in range", true, 4, 8, 4, 16, 16, 4, 8, 4, 16, 16},
        {"zero", true, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0},
        {"negative", true, -3, 2, -1, 2, 3, 1, 2, 1, 2, 3},
        {"no draw buffers", false, 8, 8, 8, 8, 8, 1, 8, 8, 8, 8},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        driver.extensions = c.drawBuffersExtension ? "GL_ARB_draw_buffers" : "";
        // The scripted answers by query number. The last two are the same in each case and must
        // arrive as maxTextureSize and maxCubeMapSize; the render texture size must equal the
        // texture size of 2048.
        driver.integers = {{0x8824, c.drawBuffers}, {0x8871, c.texCoords}, {0x84E2, c.texUnits},
                           {0x8872, c.imageUnits}, {0x8869, c.attribs},  {0x0D33, 2048}, {0x851C, 1024}};
        GetGraphicsCaps().InitGL();
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(c.expectedTargets, caps.maxMRTs) << c.what;
        EXPECT_EQ(c.expectedTexCoords, caps.gl.maxTexCoords) << c.what;
        EXPECT_EQ(c.expectedTexUnits, caps.maxTexUnits) << c.what;
        EXPECT_EQ(c.expectedImageUnits, caps.maxTexImageUnits) << c.what;
        EXPECT_EQ(c.expectedAttribs, caps.maxVertexAttribs) << c.what;
        EXPECT_EQ(2048, caps.maxTextureSize) << c.what;
        EXPECT_EQ(2048, caps.maxRenderTextureSize) << c.what;
        EXPECT_EQ(1024, caps.maxCubeMapSize) << c.what;
    }
}

// Needs an extension or GL 3.3, at least 30 counter bits and, on NVIDIA, system version 10.8 or
// later. The counter runs in nanoseconds, so 30 bits wrap after about 1.07 seconds and 29 bits
// after about 0.54.
TEST_F(GraphicsCapsGLTest, TimerQueryNeedsMoreThan29CounterBits)
{
    struct Case
    {
        const char* what;
        const char* version;
        const char* vendor;
        const char* extensions;
        int bits;
        int osVersion;
        bool expected;
    };
    // The cases sit on both sides of each limit: 30 and 29 bits, 3.3 and 3.2, and system versions
    // 10.8.0 and 10.7.5.
    const Case cases[] = {
        {"extension, 30 bits", "2.1", "Vendor", "GL_EXT_timer_query", 30, 0x10B0, true},
        {"extension, 29 bits", "2.1", "Vendor", "GL_ARB_timer_query", 29, 0x10B0, false},
        {"no extension below 3.3", "3.2", "Vendor", "", 64, 0x10B0, false},
        {"version 3.3 without extension", "3.3", "Vendor", "", 64, 0x10B0, true},
        {"NVIDIA before 10.8", "3.3", "NVIDIA", "", 64, 0x1075, false},
        {"NVIDIA on 10.8", "3.3", "NVIDIA", "", 64, 0x1080, true},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        SetSystemVersionBCD(c.osVersion);
        driver.version = c.version;
        driver.vendor = c.vendor;
        driver.extensions = c.extensions;
        driver.timerBits = c.bits;
        GetGraphicsCaps().InitGL();
        EXPECT_EQ(c.expected, GetGraphicsCaps().gl.hasTimerQuery) << c.what;
    }
}

// Runs InitGL for two contrasting drivers: a 2.1 one with a long extension list that lacks
// separate blend equations, then a 1.3 one with the blending extensions and nothing else.
TEST_F(GraphicsCapsGLTest, ExtensionFlags)
{
    driver.version = "2.1";
    driver.extensions = "GL_ARB_half_float_vertex GL_ARB_seamless_cube_map GL_NV_blend_square GL_EXT_blend_func_separate "
                        "GL_EXT_blend_subtract GL_EXT_blend_minmax GL_EXT_texture_filter_anisotropic "
                        "GL_ARB_map_buffer_range GL_APPLE_fence GL_ARB_texture_non_power_of_two GL_ARB_multisample "
                        "GL_EXT_framebuffer_multisample GL_EXT_texture_sRGB GL_EXT_framebuffer_sRGB "
                        "GL_EXT_packed_depth_stencil GL_EXT_framebuffer_blit GL_ARB_texture_storage GL_ARB_sparse_texture "
                        "GL_ARB_internalformat_query";
    // These answers must show up as maxAnisoLevel 16 and glMaxSamples 4. They are still scripted
    // in the second run, where both limits must be 1 because the extensions are gone.
    driver.integers = {{0x84FF, 16}, {0x8D57, 4}};
    driver.stereo = true;
    GetGraphicsCaps().InitGL();
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.gl.hasHalfFloatVertex);
    EXPECT_TRUE(caps.gl.hasSeamlessCubemap);
    EXPECT_TRUE(caps.hasBlendSquare);
    EXPECT_TRUE(caps.hasSeparateAlphaBlend);
    EXPECT_FALSE(caps.hasBlendSub) << "separate alpha blending also needs separate equations";
    // GL_EXT_blend_minmax is listed, yet this is false for the same reason as hasBlendSub. The
    // second run adds GL_EXT_blend_equation_separate and both become true.
    EXPECT_FALSE(caps.hasBlendMinMax);
    EXPECT_TRUE(caps.hasAnisoFilter);
    EXPECT_EQ(16, caps.maxAnisoLevel);
    EXPECT_TRUE(caps.hasMipLevelBias);
    EXPECT_TRUE(caps.gl.hasMapBufferRange);
    EXPECT_FALSE(caps.gl.hasInvalidateSubdata);
    EXPECT_TRUE(caps.gl.hasAppleFence);
    EXPECT_TRUE(caps.has3DTexture);
    EXPECT_EQ(2, caps.npotSupport);
    EXPECT_EQ(2, caps.npotRenderTextureSupport);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_EQ(4, caps.glMaxSamples);
    EXPECT_TRUE(caps.hasSRGBReadWrite);
    // The blit and multisample extensions are listed, but GL_EXT_framebuffer_object is not, and
    // without it there is no rendering to textures.
    EXPECT_FALSE(caps.hasRenderToTexture);
    EXPECT_TRUE(caps.gl.hasPackedDepthStencil);
    EXPECT_TRUE(caps.glHasFramebufferBlit);
    EXPECT_TRUE(caps.hasAutoMipMapGeneration);
    EXPECT_EQ(1, caps.sparseTextureSupport);
    EXPECT_TRUE(caps.gl.hasStereoscopic);
    EXPECT_TRUE(caps.hasNativeQuad);
    EXPECT_EQ(130u, caps.requiredShaderChannels);
    EXPECT_EQ(4, caps.maxVSyncCount);
    EXPECT_FALSE(caps.needsToSwizzleVertexColors);

    // caps refers to the global object, so this assignment also resets what it shows, and the
    // checks below read the second run.
    gGraphicsCaps = GraphicsCaps();
    driver.version = "1.3";
    driver.extensions = "GL_EXT_blend_func_separate GL_EXT_blend_subtract GL_EXT_blend_minmax GL_EXT_blend_equation_separate";
    driver.stereo = false;
    GetGraphicsCaps().InitGL();
    EXPECT_TRUE(caps.hasBlendSub);
    EXPECT_TRUE(caps.hasBlendMinMax);
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_EQ(1, caps.maxAnisoLevel);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_EQ(1, caps.glMaxSamples);
    // Neither run lists an extension for this or for mip map generation, so the version decides:
    // 2.1 has both and 1.3 has neither.
    EXPECT_FALSE(caps.hasMipLevelBias);
    EXPECT_FALSE(caps.hasAutoMipMapGeneration);
    // 3D textures are part of GL since 1.2, so 1.3 has them without an extension.
    EXPECT_TRUE(caps.has3DTexture);
    EXPECT_EQ(0, caps.npotSupport);
    EXPECT_EQ(0, caps.sparseTextureSupport);
    EXPECT_FALSE(caps.gl.hasStereoscopic);
}

// Format numbers fall into three groups: those that need float textures, those that need float and
// RG textures together, and the rest. GL_ARB_texture_rg alone on 2.1 therefore adds nothing. In
// the 3.0 case float support comes from the version, as no float extension is listed.
TEST_F(GraphicsCapsGLTest, TextureFormatsFollowFloatAndRGSupport)
{
    struct Case
    {
        const char* version;
        const char* extensions;
        bool floatFormats, rgFloatFormats;
    };
    const Case cases[] = {
        {"2.1", "", false, false},
        {"2.1", "GL_ARB_texture_float", true, false},
        {"2.1", "GL_ARB_texture_rg", false, false},
        {"3.0", "GL_ARB_texture_rg", true, true},
        {"2.1", "GL_ARB_texture_float GL_ARB_texture_rg", true, true},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        driver.version = c.version;
        driver.extensions = c.extensions;
        GetGraphicsCaps().InitGL();
        for (int format = 0; format <= 21; ++format)
        {
            // Formats in neither group below must be supported with each of these drivers.
            bool expected = true;
            if (format == 6 || format == 17 || format == 20)
                expected = c.floatFormats;
            if (format == 15 || format == 16 || format == 18 || format == 19)
                expected = c.rgFloatFormats;
            EXPECT_EQ(expected, GetGraphicsCaps().supportsTextureFormat[format])
                << c.version << " " << c.extensions << " format " << format;
        }
    }
}

TEST_F(GraphicsCapsGLTest, RenderTextureFormats)
{
    struct Case
    {
        const char* what;
        const char* extensions;
        std::vector<int> supported;
    };
    // Each list is complete: a format from 0 to 16 that is not in it must come out unsupported.
    // Formats 8 and 9 need no extension, framebuffer objects add 0 and 4 to 7, and depth textures
    // add 1 and 3. Compared with the full set, the half-float case loses 1 and 3 along with depth
    // textures, and 11, 12 and 14 along with GL_ARB_color_buffer_float.
    const Case cases[] = {
        {"nothing", "", {8, 9}},
        {"framebuffer objects", "GL_EXT_framebuffer_object", {0, 4, 5, 6, 7, 8, 9}},
        {"depth textures only", "GL_ARB_depth_texture", {1, 3, 8, 9}},
        {"everything", "GL_EXT_framebuffer_object GL_ARB_depth_texture GL_ARB_texture_float GL_ARB_half_float_pixel "
                       "GL_ARB_color_buffer_float GL_ARB_texture_rg",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16}},
        {"half only, with rg", "GL_EXT_framebuffer_object GL_ARB_texture_float GL_ARB_half_float_pixel GL_ARB_texture_rg",
         {0, 2, 4, 5, 6, 7, 8, 9, 13, 15, 16}},
        {"float pixels without rg", "GL_EXT_framebuffer_object GL_ARB_texture_float GL_APPLE_float_pixels",
         {0, 4, 5, 6, 7, 8, 9, 11}},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        // No case lists format 10, so InitGL has to clear this preset value; leaving the entry
        // untouched would fail the test.
        gGraphicsCaps.supportsRenderTextureFormat[10] = true; // never kept
        driver.version = "2.1";
        driver.extensions = c.extensions;
        GetGraphicsCaps().InitGL();
        for (int format = 0; format <= 16; ++format)
        {
            const bool expected = std::find(c.supported.begin(), c.supported.end(), format) != c.supported.end();
            EXPECT_EQ(expected, GetGraphicsCaps().supportsRenderTextureFormat[format]) << c.what << " format " << format;
        }
    }
}

// Most rules have a neighbouring case that just misses them. The NVIDIA system workaround begins
// at 10.7.2 and is off at 10.7.1. The GMA 950 renderer must match in full, as one character more
// or less turns its rules off. AMD gets the packed depth stencil workaround only if that extension
// is listed.
TEST_F(GraphicsCapsGLTest, DriverWorkaroundsByVendorAndRenderer)
{
    struct Case
    {
        const char* what;
        const char* vendor;
        const char* renderer;
        const char* extensions;
        int osVersion;
        const char* message; ///< printed, or null
        // Most of these name the flag that must be set. The last one is the opposite of
        // hasAutoMipMapGeneration and is negated when compared.
        bool buggyPackedDepthStencil, deferredSlowPath, amdGBuffer, nvidiaOS, softShadowsOff, autoMipsOff;
        int maxTextureSize;
    };
    const Case cases[] = {
        {"plain", "Mesa/X.org", "llvmpipe", "GL_EXT_packed_depth_stencil", 0x10B0, nullptr,
         false, false, false, false, false, false, 8192},
        {"AMD packed depth stencil", "ATI Technologies Inc.", "AMD Radeon", "GL_EXT_packed_depth_stencil", 0x10B0,
         "GL: buggy packed depth stencil; Deferred rendering will use slower rendering path\n",
         true, true, true, false, false, false, 8192},
        {"AMD without packed depth stencil", "ATI Technologies Inc.", "AMD Radeon", "", 0x10B0, nullptr,
         false, false, true, false, false, false, 8192},
        {"NVIDIA on 10.7.2", "NVIDIA Corporation", "GeForce", "", 0x1072, nullptr, false, false, false, true, false, false, 8192},
        {"NVIDIA on 10.7.1", "NVIDIA Corporation", "GeForce", "", 0x1071, nullptr, false, false, false, false, false, false, 8192},
        {"GeForce 8600M GT", "NVIDIA Corporation", "NVIDIA GeForce 8600M GT OpenGL Engine", "", 0x10B0,
         "GL: disabling mip map calculation on Render Textures due to memory leak on NVIDIA GeForce 8600 graphics drivers.\n",
         false, false, false, true, false, true, 8192},
        {"GeForce GT 650M", "NVIDIA Corporation", "NVIDIA GeForce GT 650M OpenGL Engine", "", 0x10B0, nullptr,
         false, false, false, true, false, false, 4096},
        {"GMA 950", "Intel Inc.", "Intel GMA 950 OpenGL Engine", "GL_EXT_packed_depth_stencil", 0x10B0,
         "GL: Disabling soft shadows because of GMA950 driver bugs\n", false, true, false, false, true, true, 8192},
        {"GMA 950 with a longer name", "Intel Inc.", "Intel GMA 950 OpenGL Engine!", "", 0x10B0, nullptr,
         false, false, false, false, false, false, 8192},
        {"GMA 950 with a shorter name", "Intel Inc.", "Intel GMA 950 OpenGL Engin", "", 0x10B0, nullptr,
         false, false, false, false, false, false, 8192},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        SetSystemVersionBCD(c.osVersion);
        driver.version = "2.1";
        driver.vendor = c.vendor;
        driver.renderer = c.renderer;
        driver.extensions = c.extensions;
        // The driver reports 8192 in each case, so the 4096 expected for the GT 650M can only come
        // from its workaround.
        driver.integers = {{0x0D33, 8192}};
        GfxTestLogCapture log;
        GetGraphicsCaps().InitGL();
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(c.buggyPackedDepthStencil, caps.buggyPackedDepthStencil) << c.what;
        EXPECT_EQ(c.deferredSlowPath, caps.gl.deferredSlowPath) << c.what;
        EXPECT_EQ(c.amdGBuffer, caps.gl.amdGBufferWorkaround) << c.what;
        EXPECT_EQ(c.nvidiaOS, caps.gl.nvidiaOSWorkaround) << c.what;
        EXPECT_EQ(c.softShadowsOff, caps.disableSoftShadows) << c.what;
        EXPECT_EQ(!c.autoMipsOff, caps.hasAutoMipMapGeneration) << c.what;
        EXPECT_EQ(c.maxTextureSize, caps.maxTextureSize) << c.what;
        // These three don't depend on the vendor: they are on in each case here, and only
        // disabling the workarounds turns them off.
        EXPECT_TRUE(caps.gl.colorBufferForDepthOnlyTargets) << c.what;
        EXPECT_TRUE(caps.gl.srgbOffForDepthResolve) << c.what;
        EXPECT_TRUE(caps.gl.srgbWriteOnlySRGBTargets) << c.what;
        EXPECT_FALSE(caps.gl.forceDepth24) << c.what;
        // Null means that the case has no line to look for, not that nothing may be printed.
        if (c.message != nullptr)
        {
            EXPECT_TRUE(Printed(log, c.message)) << c.what;
        }
        // Only the exact GMA 950 case gets here. It prints a second line, and it loses packed
        // depth stencil although its driver lists the extension.
        if (c.softShadowsOff)
        {
            EXPECT_TRUE(Printed(log, "GL: disabling mip map calculation on Render Textures due to GMA950 driver bugs\n"));
            EXPECT_FALSE(caps.gl.hasPackedDepthStencil);
        }
    }
}

// Render textures take their mip maps from this flag: a device that left it
// clear made every mip-mapped render texture (a tree imposter atlas among them)
// with one level, sampled unlike the same texture on the other devices.
TEST_F(GraphicsCapsGLTest, RenderTexturesHaveMipMapsWhereTheDriverGeneratesThem)
{
    struct Case
    {
        const char* what;
        const char* version;
        const char* vendor;
        const char* renderer;
        const char* extensions;
        bool workaroundsDisabled;
        bool mipMaps;
    };
    // GL has generated mip maps by itself since 1.4, so a 1.3 driver needs
    // GL_SGIS_generate_mipmap. The last two cases differ only in the environment variable, which
    // shows that the GMA 950 rule is what clears the flag.
    const Case cases[] = {
        {"GL 2.1", "2.1", "Mesa/X.org", "llvmpipe", "", false, true},
        {"GL 1.3", "1.3", "Mesa/X.org", "llvmpipe", "", false, false},
        {"GL 1.3 generating mip maps", "1.3", "Mesa/X.org", "llvmpipe", "GL_SGIS_generate_mipmap", false, true},
        {"GeForce 8600M GT", "2.1", "NVIDIA Corporation", "NVIDIA GeForce 8600M GT OpenGL Engine", "", false, false},
        {"GMA 950", "2.1", "Intel Inc.", "Intel GMA 950 OpenGL Engine", "", false, false},
        {"GMA 950 without workarounds", "2.1", "Intel Inc.", "Intel GMA 950 OpenGL Engine", "", true, true},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        // InitGL reads the variable, so it is set before the call. The other branch removes it
        // because it would otherwise stay set from an earlier case.
        if (c.workaroundsDisabled)
            setenv(kDisableWorkaroundsVariable, "yes", 1);
        else
            unsetenv(kDisableWorkaroundsVariable);
        driver.version = c.version;
        driver.vendor = c.vendor;
        driver.renderer = c.renderer;
        driver.extensions = c.extensions;
        GfxTestLogCapture log;
        GetGraphicsCaps().InitGL();
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(c.mipMaps, caps.supportsRenderTextureMipMaps) << c.what;
        EXPECT_EQ(c.mipMaps, caps.hasAutoMipMapGeneration) << c.what;
    }
}

TEST_F(GraphicsCapsGLTest, DisabledWorkaroundsPrintTwiceAndSetNothing)
{
    const char* const values[] = {"yes", "YES", "Yes"};
    for (const char* value : values)
    {
        gGraphicsCaps = GraphicsCaps();
        setenv(kDisableWorkaroundsVariable, value, 1);
        // This vendor and renderer together meet the conditions of both the AMD and the GMA 950
        // rules, so one run shows that neither is applied.
        driver.vendor = "ATI Technologies Inc.";
        driver.renderer = "Intel GMA 950 OpenGL Engine";
        driver.extensions = "GL_EXT_packed_depth_stencil";
        GfxTestLogCapture log;
        GetGraphicsCaps().InitGL();
        const GraphicsCaps& caps = GetGraphicsCaps();
        // The line is expected exactly twice from a single InitGL, so it is counted and not just
        // looked for.
        EXPECT_EQ(2, TimesPrinted(log, "GL: disabling graphics workarounds\n")) << value;
        EXPECT_FALSE(caps.buggyPackedDepthStencil) << value;
        EXPECT_FALSE(caps.gl.amdGBufferWorkaround) << value;
        EXPECT_FALSE(caps.gl.colorBufferForDepthOnlyTargets) << value;
        EXPECT_FALSE(caps.gl.srgbWriteOnlySRGBTargets) << value;
        EXPECT_FALSE(caps.disableSoftShadows) << value;
        // This line belongs to the driver bug detection, which is skipped here, so it must be
        // missing although the memory size is known.
        EXPECT_FALSE(Printed(log, "GL: Detected 64 MB VRAM\n")) << value;
    }

    // Another value leaves the workarounds on, and the SiS rule is skipped only when disabled.
    gGraphicsCaps = GraphicsCaps();
    setenv(kDisableWorkaroundsVariable, "1", 1);
    GetGraphicsCaps().InitGL();
    EXPECT_TRUE(GetGraphicsCaps().gl.colorBufferForDepthOnlyTargets);

    gGraphicsCaps = GraphicsCaps();
    setenv(kDisableWorkaroundsVariable, "yes", 1);
    driver.vendor = "SiS";
    driver.renderer = "SiS 661 Compatible VGA";
    driver.version = "2.1";
    GetGraphicsCaps().InitGL();
    // The same strings give 11 in the SiS test above; with workarounds disabled the reported 2.1
    // stands.
    EXPECT_EQ(21, GetGraphicsCaps().glVersion);
}

// Calls DetectDriverBugsGL directly so that it works on the 16 MB set here. The first line reports
// the amount found, and only afterwards is it raised to 32. The argument has the form of
// glVersion, so 21 is GL 2.1.
TEST_F(GraphicsCapsGLTest, LowVideoMemoryIsRaisedTo32)
{
    gGraphicsCaps.videoMemoryMB = 16.0f;
    GfxTestLogCapture log;
    GetGraphicsCaps().DetectDriverBugsGL(21);
    EXPECT_TRUE(Printed(log, "GL: Detected 16 MB VRAM\n"));
    EXPECT_TRUE(Printed(log, "GL: VRAM amount suspiciously low (less than 32MB for fragment program card)\n"));
    EXPECT_FLOAT_EQ(32.0f, GetGraphicsCaps().videoMemoryMB);
}

// The line is built as source, type, severity in brackets, id and text. A value that isn't known
// gives an empty name and no failure, which is why the last case reads ": () 9".
TEST_F(GraphicsCapsGLTest, DebugOutputTexts)
{
    struct Case
    {
        unsigned source, type, id, severity;
        const char* expected;
    };
    const Case cases[] = {
        {0x8248, 0x824C, 7, 0x9146, "GLDebug: Shader Compiler: error(high) 7: text\n"},
        {0x8246, 0x824D, 1, 0x9147, "GLDebug: OpenGL: deprecated behavior(medium) 1: text\n"},
        {0x8247, 0x824E, 2, 0x9148, "GLDebug: Windows: undefined behavior(low) 2: text\n"},
        {0x8249, 0x824F, 3, 0x826B, "GLDebug: Third Party: portability(notification) 3: text\n"},
        {0x824A, 0x8250, 4, 0x9146, "GLDebug: Application: performance(high) 4: text\n"},
        {0x824B, 0x8251, 5, 0x9146, "GLDebug: Other: message(high) 5: text\n"},
        {0x824B, 0x8268, 6, 0x9146, "GLDebug: Other: marker(high) 6: text\n"},
        {0x824B, 0x8269, 6, 0x9146, "GLDebug: Other: push group(high) 6: text\n"},
        {0x824B, 0x826A, 6, 0x9146, "GLDebug: Other: pop group(high) 6: text\n"},
        {0x1234, 0x1234, 9, 0x1234, "GLDebug: : () 9: text\n"},
    };
    for (const Case& c : cases)
    {
        GfxTestLogCapture log;
        // Called directly in the way a driver would call it, with the text's length of 4 and no
        // user pointer.
        DebugOutputGL(c.source, c.type, c.id, c.severity, 4, "text", nullptr);
        ASSERT_EQ(1u, log.consoleLines.size());
        EXPECT_EQ(c.expected, log.consoleLines[0]);
    }
}

// Without the extension no GL call at all may be made, since a driver that doesn't list it need
// not provide the functions.
TEST_F(GraphicsCapsGLTest, DebugOutputIsInstalledOnlyWithTheExtension)
{
    initDebugOutputGL();
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(nullptr, driver.callback);

    driver.extensions = "GL_ARB_debug_output";
    initDebugOutputGL();
    // The order is compared as well: enable the output, choose the messages, then install the
    // callback.
    const std::vector<std::string> expected = {"glEnable(33346)", "glDebugMessageControlARB(4352,4352,4352,1)",
                                               "glDebugMessageCallbackARB"};
    EXPECT_EQ(expected, driver.calls);
    EXPECT_EQ(&DebugOutputGL, driver.callback);
}

// Five errors are queued and six calls follow, each taking at most one. The message is the given
// name, a colon and the error text, or the text alone if the name is null or empty. An unknown
// code is printed in hex.
TEST_F(GraphicsCapsGLTest, CheckErrorReadsOneErrorPerCall)
{
    driver.errors = {0x0502, 0x0500, 0x0506, 0x1234, 0x0505};
    GfxTestLogCapture log;
    CheckErrorGL("Draw", "file.cpp", 12);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Draw: invalid operation", log.messages[0].first);
    EXPECT_EQ(2, log.messages[0].second);
    CheckErrorGL(nullptr, "file.cpp", 13);
    CheckErrorGL("", "file.cpp", 14);
    CheckErrorGL("X", "file.cpp", 15);
    CheckErrorGL("Y", "file.cpp", 16);
    CheckErrorGL("Z", "file.cpp", 17);
    // The sixth call, Z, found no error left and must log nothing, so the count stays at five.
    ASSERT_EQ(5u, log.messages.size());
    EXPECT_EQ("invalid enum", log.messages[1].first);
    EXPECT_EQ("invalid framebuffer operation", log.messages[2].first);
    EXPECT_EQ("X: unknown error 0x1234", log.messages[3].first);
    EXPECT_EQ("Y: out of memory", log.messages[4].first);
}

// The real driver: Mesa's software rasteriser on a compatibility-profile context.
class GraphicsCapsGLLlvmpipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gGraphicsCaps = GraphicsCaps();
        unsetenv(kDisableWorkaroundsVariable);
        // The master context is created according to these two globals, so they are set before the
        // test asks for it. A forced level would lead to a core profile context.
        g_ForcedGLLevel = 0;
        g_RequestedGLLevel = kGfxLevelLegacy;
    }
    void TearDown() override
    {
        CleanupMasterContext();
        CGLSetCurrentContext(nullptr);
        SetMainGraphicsContext(nullptr);
        g_RequestedGLLevel = kGfxLevelLegacy;
        // Keeps the values found on the real driver from reaching later tests, which share this
        // global.
        gGraphicsCaps = GraphicsCaps();
    }
};

TEST_F(GraphicsCapsGLLlvmpipeTest, CompatibilityContextCapabilities)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    // InitGL queries whichever context is current, so the master context has to be created and
    // activated before it runs.
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ASSERT_NE(nullptr, master);
    SetMainGraphicsContext(master);
    ASSERT_TRUE(ActivateGraphicsContext(master, true, 8));

    GfxTestLogCapture log;
    GetGraphicsCaps().InitGL();
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(45, caps.glVersion) << caps.driverVersionString.c_str();
    // The block is six lines: title, version, renderer, vendor, memory and extensions. Index 4 is
    // therefore the memory line.
    ASSERT_GE(log.consoleLines.size(), 6u);
    EXPECT_EQ("OpenGL:\n", log.consoleLines[0]);
    EXPECT_EQ("    Version:  OpenGL 4.5 [" + std::string(caps.driverVersionString.c_str()) + "]\n", log.consoleLines[1]);
    EXPECT_EQ("    VRAM:     64 MB\n", log.consoleLines[4]);
    EXPECT_TRUE(caps.hasS3TCCompression);
    EXPECT_TRUE(caps.gl.hasTimerQuery);
    EXPECT_EQ(30, caps.shaderCaps);
    EXPECT_FALSE(caps.gl.isNVIDIA);
    EXPECT_FALSE(caps.gl.isAMD);
    EXPECT_FALSE(caps.gl.hasAppleFence);
    EXPECT_TRUE(caps.hasRenderToTexture);
    EXPECT_TRUE(caps.supportsRenderTextureMipMaps);
    // Lower bounds and not exact values, because these limits can differ between Mesa builds.
    EXPECT_GE(caps.maxMRTs, 4);
    EXPECT_GE(caps.maxTextureSize, 2048);
    // Both deferred paths run on this device.
    GetGraphicsCaps().SharedCapsPostInitialize(0);
    // caps is a reference to the global object, so it also shows what SharedCapsPostInitialize has
    // just set.
    EXPECT_TRUE(caps.hasPrePassRenderLoop);
    EXPECT_TRUE(caps.hasDeferredRenderLoop);
    // Mesa's software driver must match none of the driver rules, so no captured line may mention
    // a workaround or a bug.
    for (const std::string& line : log.consoleLines)
    {
        EXPECT_EQ(std::string::npos, line.find("workaround")) << line;
        EXPECT_EQ(std::string::npos, line.find("buggy")) << line;
    }
}
} // namespace
