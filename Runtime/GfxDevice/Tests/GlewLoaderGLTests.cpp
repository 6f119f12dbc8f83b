/*
 * Checks the loader that looks up the GL functions: it must fail while no context is current, and
 * once a compatibility context is active it must succeed and answer extension queries by name. The
 * contexts and the requested level are process-wide, so the fixture resets them after each test,
 * and the second test also clears them before it creates its own master context.
 */
#include <gtest/gtest.h>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GlewLoaderGL.h"

namespace
{
class GlewLoaderGLTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // These are globals that outlive the fixture object, so a context left here would still be
        // current in the next test.
        CleanupMasterContext();
        CGLSetCurrentContext(nullptr);
        SetMainGraphicsContext(nullptr);
        g_RequestedGLLevel = kGfxLevelLegacy;
    }
};
} // namespace

TEST_F(GlewLoaderGLTest, NoCurrentContextIsRefused)
{
    CGLSetCurrentContext(nullptr);
    EXPECT_FALSE(LoadGLEntryPointsGL());
}

TEST_F(GlewLoaderGLTest, CompatibilityContextLoadsTheLegacyExtensions)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    // A master context left by an earlier test may be a core-profile one, and a forced level makes
    // the next one core too.
    CleanupMasterContext();
    g_ForcedGLLevel = 0;
    g_RequestedGLLevel = kGfxLevelLegacy;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ASSERT_NE(nullptr, master);
    SetMainGraphicsContext(master);
    ASSERT_TRUE(ActivateGraphicsContext(master, true, 0));

    ASSERT_TRUE(LoadGLEntryPointsGL());
    struct Case
    {
        const char* name;
        bool listed;
    };
    // The last three names must answer false: one no driver lists, an empty one, and null, which
    // is therefore a valid argument.
    const Case cases[] = {
        {"GL_VERSION_2_1", true},
        {"GL_ARB_shader_objects", true},
        {"GL_EXT_framebuffer_object", true},
        {"GL_EXT_framebuffer_blit", true},
        {"GL_ARB_vertex_buffer_object", true},
        {"GL_EXT_texture_compression_s3tc", true},
        {"GL_ORVEL_no_such_extension", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.listed, IsGLExtensionLoadedGL(c.name)) << (c.name ? c.name : "(null)");
}
