/*
 * Drives ApiGLES against a fake GL and checks which entry points it loads, which level it settles
 * on and what it writes into the graphics caps. A test first describes the driver through the
 * fake's version, vendor, extension list and its missing or provided function names, then calls
 * Load or Init, and finally reads function pointers, caps or captured log lines. Load is enough
 * for the pointer tests, while the tests of level and caps need Init. The caps are global, so a
 * test that runs Init more than once puts a fresh GraphicsCaps in place before each further run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/gles/DebugGLES.h"

TEST(GLESLevels, NameTablesHoldEveryLevelAndEndWithNull)
{
    // Levels count from 1 and the tables from 0, so level 13 is read at index 12 and index 13 must
    // hold the closing null. Level 5 has the same text in both tables.
    const struct { int level; const char* plain; const char* clamped; } cases[] = {
        {1, " <OpenGL ES 2.0>", " <OpenGL ES 2.0 (no extensions)>"},
        {2, " <OpenGL ES 3.0>", " <OpenGL ES 3.0 (no extensions)>"},
        {3, " <OpenGL ES 3.1>", " <OpenGL ES 3.1 (no extensions)>"},
        {4, " <OpenGL ES 3.1 AEP>", " <OpenGL ES 3.1 AEP (no extensions)>"},
        {5, " <OpenGL 2.1 (deprecated)>", " <OpenGL 2.1 (deprecated)>"},
        {6, " <OpenGL 3.2>", " <OpenGL 3.2 (no extensions)>"},
        {7, " <OpenGL 3.3>", " <OpenGL 3.3 (no extensions)>"},
        {8, " <OpenGL 4.0>", " <OpenGL 4.0 (no extensions)>"},
        {9, " <OpenGL 4.1>", " <OpenGL 4.1 (no extensions)>"},
        {10, " <OpenGL 4.2>", " <OpenGL 4.2 (no extensions)>"},
        {11, " <OpenGL 4.3>", " <OpenGL 4.3 (no extensions)>"},
        {12, " <OpenGL 4.4>", " <OpenGL 4.4 (no extensions)>"},
        {13, " <OpenGL 4.5>", " <OpenGL 4.5 (no extensions)>"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(kGfxDeviceLevelNames[c.level - 1], c.plain);
        EXPECT_STREQ(kGfxDeviceLevelClampedNames[c.level - 1], c.clamped);
    }
    EXPECT_EQ(kGfxDeviceLevelNames[13], nullptr);
    EXPECT_EQ(kGfxDeviceLevelClampedNames[13], nullptr);
}

TEST_F(GLESFakeTest, ES2ExtensionMatchNeedsTheNameToEnd)
{
    // The order of this list matters: GL_EXT_texture_storage stands before GL_EXT_texture, so a
    // search for the shorter name meets the longer one first. GL_OES_vertex_half_float comes last
    // to cover a name that ends with the string instead of with a blank.
    gl.extensions = {"GL_EXT_texture_storage", "GL_OES_depth24", "GL_EXT_texture", "GL_OES_vertex_half_float"};
    // Neither Load nor Init runs in this test, so the level and the one function the lookup needs
    // are put in by hand.
    GetGraphicsCaps().gles.level = kGfxLevelES2;
    api.glGetString = (PFNGLGETSTRINGPROC)RecordingGL::Resolve("glGetString");
    EXPECT_TRUE(api.QueryExtension("GL_OES_vertex_half_float")) << "the last name of the string";
    EXPECT_TRUE(api.QueryExtension("GL_OES_depth24"));
    EXPECT_FALSE(api.QueryExtension("GL_EXT_texture")) << "first found as the start of a longer name";
    EXPECT_FALSE(api.QueryExtension("GL_OES_vertex"));
}

TEST_F(GLESFakeTest, CoreExtensionsMatchExactlyAndTheStringStartsWithABlank)
{
    gl.extensions = {"GL_ARB_one", "GL_ARB_two"};
    InitAt(kGfxLevelCore45);
    EXPECT_TRUE(api.QueryExtension("GL_ARB_two"));
    EXPECT_FALSE(api.QueryExtension("GL_ARB_tw"));
    // Each name is written with a blank before it, which gives the leading blank and leaves none
    // at the end.
    EXPECT_EQ(api.GetExtensionString(), " GL_ARB_one GL_ARB_two");
}

TEST_F(GLESFakeTest, NoExtensionsSkipsEveryExtensionStep)
{
    gl.extensions = {"GL_OES_texture_3D", "GL_KHR_blend_equation_advanced"};
    // With the core name missing, the pointer can be filled only from the OES name, and that one
    // counts because its extension is listed.
    gl.missing = {"glTexImage3D"};
    gl.provided = {"glTexImage3DOES", "glBlendBarrierKHR"};
    api.Load(kGfxLevelCore45);
    EXPECT_EQ((void*)api.glTexImage3D, RecordingGL::StubFor("glTexImage3DOES"));
    EXPECT_EQ((void*)api.glBlendBarrier, RecordingGL::StubFor("glBlendBarrierKHR"));

    // The argument has to be set before Load. The fake still offers the same suffixed functions,
    // so the null pointers below come from the argument and not from the driver.
    SetArguments({"-no-extensions"});
    ApiGLES clamped;
    clamped.Load(kGfxLevelCore45);
    EXPECT_FALSE(clamped.QueryExtension("GL_OES_texture_3D"));
    EXPECT_EQ(clamped.glTexImage3D, nullptr);
    EXPECT_EQ(clamped.glBlendBarrier, nullptr);
}

TEST_F(GLESFakeTest, LoadPrefersTheEXTMultisampleStorageAndLevelDebugNames)
{
    // The EXT storage name is offered next to the plain one and wins. For the debug functions the
    // level decides: the core load takes plain names, the ES load further down the KHR name.
    gl.provided = {"glRenderbufferStorageMultisampleEXT", "glDebugMessageControlKHR", "glDebugMessageCallbackARB"};
    api.Load(kGfxLevelCore45);
    EXPECT_EQ((void*)api.glRenderbufferStorageMultisample, RecordingGL::StubFor("glRenderbufferStorageMultisampleEXT"));
    EXPECT_EQ((void*)api.glPushDebugGroup, RecordingGL::StubFor("glPushDebugGroup"));

    // The plain callback name is now gone and no KHR callback was provided, so the ES load has to
    // fall through to the ARB name.
    gl.missing = {"glDebugMessageCallback"};
    ApiGLES es;
    es.Load(kGfxLevelES3);
    EXPECT_EQ((void*)es.glDebugMessageControl, RecordingGL::StubFor("glDebugMessageControlKHR"));
    EXPECT_EQ((void*)es.glDebugMessageCallback, RecordingGL::StubFor("glDebugMessageCallbackARB"));
    EXPECT_EQ(es.glMapBuffer, nullptr) << "an OES name the GL does not provide stays null";
}

TEST_F(GLESFakeTest, InitLowersTheLevelToTheContextVersion)
{
    // Each row gives the context version, the level asked for, the level expected back and the
    // expected shaderCaps. For example, a 4.1 context asked for level 13 answers 9 with shader
    // value 41. In the 2.1 row the asked level, 10, comes back unchanged.
    const struct { int major, minor; GfxDeviceLevelGL asked; int level; int shader; } cases[] = {
        {4, 5, kGfxLevelCore45, 13, 50}, {4, 1, kGfxLevelCore45, 9, 41}, {4, 3, kGfxLevelCore45, 11, 50},
        {4, 0, kGfxLevelCore45, 8, 40}, {3, 3, kGfxLevelCore41, 7, 40}, {3, 2, kGfxLevelCore45, 6, 40},
        {2, 1, kGfxLevelCore42, 10, 41}};
    for (const auto& c : cases)
    {
        // Fresh caps in each pass keep a value left by the row before from satisfying the checks.
        gGraphicsCaps = GraphicsCaps();
        gl.SetVersion(c.major, c.minor, std::to_string(c.major) + "." + std::to_string(c.minor) + " Fake");
        ApiGLES fresh;
        // Init takes the level by reference and writes the lowered one back, so it needs a
        // variable of its own and the table row stays as it is.
        GfxDeviceLevelGL level = c.asked;
        fresh.Init(nullptr, level);
        EXPECT_EQ(level, c.level) << c.major << "." << c.minor;
        EXPECT_EQ(GetGraphicsCaps().gles.level, c.level);
        EXPECT_EQ(GetGraphicsCaps().shaderCaps, c.shader);
    }
}

TEST_F(GLESFakeTest, VersionStringsAndIdentityLines)
{
    // A desktop version gets "OpenGL " put in front, reports ES major version 0 and has "n/a" as
    // its library. An ES version is shown unchanged, gives its major number, here 3, and leaves
    // the text after the number, "Vendorlib", as the library.
    const struct { const char* version; int es; const char* shown; const char* library; } cases[] = {
        {"4.1 Fake 12", 0, "OpenGL 4.1 Fake 12", "n/a"},
        {"OpenGL ES 3.0 Vendorlib", 3, "OpenGL ES 3.0 Vendorlib", "Vendorlib"},
    };
    for (const auto& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        gl.version = c.version;
        GfxTestLogCapture log;
        ApiGLES fresh;
        GfxDeviceLevelGL level = kGfxLevelCore45;
        fresh.Init(nullptr, level);
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(caps.gles.esMajorVersion, c.es);
        EXPECT_STREQ(caps.versionString.c_str(), c.shown);
        EXPECT_STREQ(caps.fixedFunctionString.c_str(), c.library);
        // This has to be an ASSERT, because the lines below index the first four entries and a
        // shorter log would be read out of bounds.
        ASSERT_GE(log.consoleLines.size(), 4u);
        EXPECT_EQ(log.consoleLines[0], "Renderer: Fake Renderer\n");
        EXPECT_EQ(log.consoleLines[1], "Vendor:   Fake Vendor\n");
        EXPECT_EQ(log.consoleLines[2], std::string("Version:  ") + c.shown + "\n");
        EXPECT_EQ(log.consoleLines[3], "GLES:     " + std::to_string(c.es) + "\n");
    }
}

TEST_F(GLESFakeTest, VendorRulesOfTheCaps)
{
    gl.renderer = "AMD Radeon Fake";
    // The extension is offered on purpose: formats 41 to 47 must be off on this renderer even
    // though it is listed.
    gl.extensions.push_back("GL_ARB_ES3_compatibility");
    InitAt(kGfxLevelCore45);
    EXPECT_TRUE(GetGraphicsCaps().gles.useAMDBlitWorkaround);
    for (int format = 41; format <= 47; ++format)
        EXPECT_FALSE(GetGraphicsCaps().supportsTextureFormat[format]) << format;
    EXPECT_TRUE(GetGraphicsCaps().gles.requireDrawBufferNone) << "AMD needs an explicit none draw buffer";

    // Caps, renderer, vendor and version all change here and a second ApiGLES is used, so the AMD
    // results of the first half can't carry over.
    gGraphicsCaps = GraphicsCaps();
    gl.renderer = "GeForce";
    gl.vendor = "NVIDIA Corporation";
    gl.SetVersion(3, 3, "3.3 NVIDIA");
    ApiGLES nvidia;
    GfxDeviceLevelGL level = kGfxLevelCore45;
    nvidia.Init(nullptr, level);
    EXPECT_EQ(level, kGfxLevelCore33);
    EXPECT_FALSE(GetGraphicsCaps().gles.isDesktopContext);
    EXPECT_FALSE(GetGraphicsCaps().gles.useAMDBlitWorkaround);
}

TEST_F(GLESFakeTest, EmptyExtensionStringTurnsExtensionFeaturesOff)
{
    gl.SetVersion(3, 3, "3.3 Fake");
    gl.extensions.clear();
    GfxTestLogCapture log;
    GfxDeviceLevelGL level = kGfxLevelCore33;
    api.Init(nullptr, level);
    bool reported = false;
    // The whole log is searched because the place of the failure line among the other Init lines
    // is not part of the rule.
    for (const std::string& line : log.consoleLines)
        reported |= line == "glGetString(GL_EXTENSIONS) - failure\n";
    EXPECT_TRUE(reported);
    // On a 3.3 context the features expected off here could come only from extensions, since GL
    // made them core in later versions or not at all. Uniform buffers have been core since 3.1, so
    // they stay on without any extension.
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_FALSE(caps.gles.hasTextureStorage);
    EXPECT_FALSE(caps.gles.hasBufferStorage);
    EXPECT_FALSE(caps.gles.hasDebugLabel);
    EXPECT_FALSE(caps.gles.hasClearDepthf);
    EXPECT_EQ(caps.sparseTextureSupport, 0);
    EXPECT_FALSE(caps.hasComputeShaders);
    EXPECT_TRUE(caps.gles.hasUniformBuffer) << "level features stay on";
    // Mesh channels in half floats and bytes are read as they are stored.
    EXPECT_TRUE(caps.gles.hasHalfVertex);
    EXPECT_TRUE(caps.gles.hasByteVertex);
}

TEST_F(GLESFakeTest, ShaderPlatformKeywordPerLevel)
{
    InitAt(kGfxLevelCore45);
    // The count is asserted first because the next line reads entry 0. The keyword ends with a
    // blank, which belongs to the expected text.
    ASSERT_EQ(GetGraphicsCaps().gles.shaderPlatformKeywordCount, 1);
    EXPECT_STREQ(GetGraphicsCaps().gles.shaderPlatformKeywords[0], "glcore ");
}
