/*
 * Tests the capability record on its own, without creating a device. The checks cover what a new
 * record holds, how SharedCapsPostInitialize combines raw fields with a memory size to settle the
 * prepass and deferred flags, which complaint CheckGPUSupported gives for a renderer number and
 * version, and that ClearMemory empties the strings. The render-path tests start from CapableCaps
 * and spoil one condition at a time, so a cleared flag points to that condition. Records are local
 * to each test, and the global one is used only for its address.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
/// A record in which every condition of the prepass and deferred paths holds.
GraphicsCaps CapableCaps()
{
    GraphicsCaps caps;
    // Level 30 is just enough: the table in the render path test has level 29 losing both paths.
    caps.shaderCaps = 30;
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[1] = true;
    caps.hasStencilTarget = true;
    caps.hasStencilBinding = true;
    // Four targets satisfy the deferred path; with three, only the prepass survives.
    caps.maxMRTs = 4;
    return caps;
}

TEST(GraphicsCapsTest, Defaults)
{
    const GraphicsCaps caps;
    EXPECT_EQ(20, caps.shaderCaps);
    EXPECT_EQ(4, caps.vertexStreamLimit);
    EXPECT_FLOAT_EQ(16.0f, caps.videoMemoryMB);
    EXPECT_EQ(1, caps.maxAnisoLevel);
    EXPECT_EQ(8, caps.maxTexUnits);
    EXPECT_EQ(1, caps.maxVertexAttribs);
    EXPECT_EQ(1, caps.maxTexImageUnits);
    EXPECT_EQ(256, caps.maxTextureSize);
    EXPECT_EQ(64, caps.maxCubeMapSize);
    EXPECT_EQ(128, caps.maxRenderTextureSize);
    EXPECT_EQ(1, caps.maxMRTs);
    EXPECT_TRUE(caps.hasRawShadowDepthSampling);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_FALSE(caps.hasPrePassRenderLoop);
    EXPECT_EQ(0, caps.npotSupport);
    EXPECT_EQ(0, caps.glVersion);
    EXPECT_EQ(0, caps.gles.esLevel);
    EXPECT_TRUE(caps.rendererString.empty());
    for (int i = 0; i < GraphicsCaps::kTextureFormatSlots; ++i)
        EXPECT_EQ(i <= 21, caps.supportsTextureFormat[i]) << "format " << i;
    // Slot 1 starts out false, which is why CapableCaps has to set it.
    for (int i = 0; i < GraphicsCaps::kRenderTextureFormatSlots; ++i)
        EXPECT_EQ(i == 7 || i == 9, caps.supportsRenderTextureFormat[i]) << "render texture format " << i;
    // ASSERT stops at the first wrong byte, so a bad fill gives one failure instead of one for
    // each byte.
    for (int i = 0; i < GraphicsCaps::kBackEndBlockSize; ++i)
        ASSERT_EQ(0xFF, caps.backEndBlock[i]) << "byte " << i;
    // Comparing addresses proves that the accessor hands out the global itself and not a second
    // record.
    EXPECT_EQ(&gGraphicsCaps, &GetGraphicsCaps());
}

TEST(GraphicsCapsTest, RenderPathsFollowMemoryShaderLevelAndTargets)
{
    struct Case
    {
        const char* what;
        int memoryMB;
        int shaderCaps;
        int maxMRTs;
        bool prePass;
        bool deferred;
    };
    // Rows sit on both sides of each limit: 449 MB loses both paths and 450 MB keeps them. The
    // last row has plenty of memory, so its loss comes from the shader level alone.
    const Case cases[] = {
        {"unknown memory keeps the paths", 0, 30, 4, true, true},
        {"449 MB is too little", 449, 30, 4, false, false},
        {"450 MB with 4 targets", 450, 30, 4, true, true},
        {"450 MB with 3 targets", 450, 30, 3, true, false},
        {"shader level 29", 4096, 29, 4, false, false},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps = CapableCaps();
        caps.shaderCaps = c.shaderCaps;
        caps.maxMRTs = c.maxMRTs;
        // Both flags start true, so a false one afterwards can only come from the call.
        caps.hasPrePassRenderLoop = caps.hasDeferredRenderLoop = true;
        caps.SharedCapsPostInitialize(c.memoryMB);
        EXPECT_EQ(c.prePass, caps.hasPrePassRenderLoop) << c.what;
        EXPECT_EQ(c.deferred, caps.hasDeferredRenderLoop) << c.what;
    }
}

TEST(GraphicsCapsTest, EachMissingFeatureClearsBothPaths)
{
    // Pointers to members let one loop switch off each field in turn, on a new record every time.
    // An array element cannot be named this way, so the render texture format is handled after the
    // loop.
    bool GraphicsCaps::*flags[] = {&GraphicsCaps::hasRenderToTexture, &GraphicsCaps::hasStencilTarget,
                                   &GraphicsCaps::hasStencilBinding};
    for (bool GraphicsCaps::*flag : flags)
    {
        GraphicsCaps caps = CapableCaps();
        caps.*flag = false;
        caps.SharedCapsPostInitialize(0);
        EXPECT_FALSE(caps.hasPrePassRenderLoop);
        EXPECT_FALSE(caps.hasDeferredRenderLoop);
    }
    GraphicsCaps caps = CapableCaps();
    caps.supportsRenderTextureFormat[1] = false;
    caps.SharedCapsPostInitialize(0);
    EXPECT_FALSE(caps.hasPrePassRenderLoop);
}

TEST(GraphicsCapsTest, CheckGPUSupportedMessages)
{
    struct Case
    {
        int renderer;
        // Holds the version times ten: 19 is reported as 1.9, and 20 meets the 2.0 requirement.
        int glVersion;
        int esLevel;
        int major;
        int minor;
        const char* expected;
    };
    // Renderer 17 is judged by major and minor against 3.2, renderer 0 by glVersion. For renderer
    // 8 the required version follows esLevel: level 3 with version 3.0 is told that 3.1 is
    // required, while level 1 needs only 2.0. Renderer 11 has a separate message for a major
    // version of 0.
    const Case cases[] = {
        {17, 0, 0, 3, 1, "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {17, 0, 0, 3, 2, ""},
        {17, 0, 0, 4, 1, ""},
        {0, 19, 0, 0, 0, "OpenGL 2.0 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 1.9"},
        {0, 20, 0, 0, 0, ""},
        {11, 0, 2, 0, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {11, 0, 2, 2, 0, "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {11, 0, 2, 3, 0, ""},
        {8, 0, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {8, 0, 4, 3, 1, ""},
        {8, 0, 1, 1, 1, "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {8, 0, 1, 2, 0, ""},
        {16, 0, 0, 0, 0, ""},
        {4, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.rendererString = "Test GPU";
        caps.glVersion = c.glVersion;
        caps.gles.esLevel = c.esLevel;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        EXPECT_EQ(c.expected, caps.CheckGPUSupported(c.renderer)) << "renderer " << c.renderer;
    }
}

TEST(GraphicsCapsTest, ClearMemoryEmptiesTheStrings)
{
    GraphicsCaps caps;
    // The chain runs from right to left, and the temporary std::string lives until the end of the
    // statement, so the pointer from c_str is still valid when driverVersionString reads it.
    caps.rendererString = caps.vendorString = caps.fixedFunctionString = caps.versionString =
        caps.driverVersionString = std::string(100, 'x').c_str();
    caps.ClearMemory();
    EXPECT_TRUE(caps.rendererString.empty());
    EXPECT_TRUE(caps.vendorString.empty());
    EXPECT_TRUE(caps.fixedFunctionString.empty());
    EXPECT_TRUE(caps.versionString.empty());
    EXPECT_TRUE(caps.driverVersionString.empty());
}
}
