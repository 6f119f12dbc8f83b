/*
 * Drives the standalone screen manager through windowed, pop-up and full-screen modes, then checks
 * window geometry, stored preferences, the cursor lock point and pixels read back from OpenGL. The
 * base fixture isolates a test by giving it a temporary HOME and resetting process-wide state
 * afterwards; its tests install a fake 1280 x 1024 display or the fake's default one. The derived
 * fixture uses a real X server instead, and its tests start a graphics device before they create
 * the screen manager. A full-screen check draws into the offscreen frame, calls PreBlit by hand,
 * and reads the result from the window's framebuffer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CGL/CGL.h"
#include "Platform/Quartz/FakeDisplayServices.h"
#include "Platform/Quartz/Tests/XvfbServer.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/osx/ScreenManager/ScreenManagerOSXStandalone.h"
#include "Runtime/osx/ShellGL/ShellGL.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// OpenGL functions are looked up by name at run time, so each call casts the address to a matching
// signature.
typedef void (*ReadPixelsFn)(int, int, int, int, unsigned, unsigned, void*);
typedef void (*BindFramebufferFn)(unsigned, unsigned);

struct Pixel
{
    int r, g, b;
};

// Reads from framebuffer 0, the window's own, with y counted from the bottom. The read binding
// stays at 0 afterwards; the draw binding is not touched.
Pixel ReadWindowPixel(int x, int y)
{
    // Zero-filled, so a read that writes nothing comes back black and the checks for white fail.
    unsigned char p[4] = {0, 0, 0, 0};
    ((BindFramebufferFn)CGLGetProcAddress("glBindFramebuffer"))(0x8CA8 /* read */, 0);
    ((ReadPixelsFn)CGLGetProcAddress("glReadPixels"))(x, y, 1, 1, 0x1908, 0x1401, p);
    return {p[0], p[1], p[2]};
}

// A private HOME (preferences), a fake or real display, and clean GL state after each test.
class StandaloneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Windows open on the private Xvfb only, never on a developer's display.
        if (!m_UsesXvfb)
            unsetenv("DISPLAY");
        // Copied into a string before setenv below, which may invalidate the pointer getenv
        // returned.
        const char* home = std::getenv("HOME");
        m_OldHome = home != nullptr ? home : "";
        m_Home = testsupport::MakeTemporaryFolder("orvel-screen");
        ASSERT_FALSE(m_Home.empty());
        setenv("HOME", m_Home.c_str(), 1);
        // The full-screen policy is decided once and kept, so an answer from an earlier test would
        // otherwise carry over.
        ResetFullscreenPolicyForTests();
        // Matches the level StartDevice asks for, and has to be set before a test creates its
        // first context. TearDown puts the legacy level back.
        g_RequestedGLLevel = kGfxLevelCore41;
    }
    // Runs after the test body's locals are gone, so the screen manager is destroyed before the
    // device and the contexts. The order goes from user to used: device, current binding, main
    // context, master context.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The global is cleared first so that it never points at a deleted device.
            SetGfxDevice(nullptr);
            ORVEL_DELETE(m_Device, kMemGfxDevice);
            m_Device = nullptr;
        }
        CGLSetCurrentContext(nullptr);
        DestroyMainContextGL();
        CleanupMasterContext();
        SetMainGraphicsContext(nullptr);
        g_RequestedGLLevel = kGfxLevelLegacy;
        g_PopUpWindow = false;
        SetIsBatchmode(false);
        // Has to come before HOME is restored, so that the deletion applies to the temporary
        // folder's preferences and not to the user's own.
        PlayerPrefs::DeleteAll();
        testsupport::RemoveTree(m_Home);
        setenv("HOME", m_OldHome.c_str(), 1);
    }
    // Creates the core-profile device and makes it the global one. On failure it returns false
    // with the global device unchanged.
    bool StartDevice()
    {
        // The map outlives a single test, since TearDown leaves it in place; the guard keeps a
        // second test from initializing it again.
        if (!TextureIdMap::IsInitialized())
            TextureIdMap::Initialize();
        // The capabilities are global, so values left by a previous test's device are wiped before
        // the new one is created.
        gGraphicsCaps = GraphicsCaps();
        m_Device = CreateGLESGfxDevice(kGfxLevelCore41);
        if (m_Device == nullptr)
            return false;
        SetGfxDevice(m_Device);
        return true;
    }

    // Owned by the fixture from StartDevice until TearDown deletes it; stays null in tests that
    // start no device.
    GfxDevice* m_Device = nullptr;
    bool m_UsesXvfb = false;
    std::string m_Home, m_OldHome;
};

// Runs against the shared X server with no fake display installed, so sizes and pixels come from a
// real window.
class StandaloneXvfbTest : public StandaloneTest
{
protected:
    void SetUp() override
    {
        if (!XvfbServer::Shared().Running())
            GTEST_SKIP() << "no Xvfb";
        if (!CGLIsWindowSystemAvailable())
            GTEST_SKIP() << "the EGL display was opened without X in this process";
        // Must be set before the base SetUp, which otherwise removes DISPLAY from the environment.
        m_UsesXvfb = true;
        StandaloneTest::SetUp();
    }
};
} // namespace

TEST_F(StandaloneTest, WindowedModeSizesTheWindowWritesThePreferencesAndClearsWhite)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no EGL display";
    FakeDisplayServices displays(1280, 1024, 60);
    // Installed before the screen manager is constructed and, being declared earlier, destroyed
    // after it.
    displays.Install();
    ScreenManagerOSXStandalone screen;
    ASSERT_TRUE(screen.SetResolutionImmediate(800, 600, false, 0));
    ASSERT_NE(screen.GetWindow(), nullptr);
    const NSRect content = screen.GetWindow()->contentRect();
    EXPECT_EQ(content.size.width, 800);
    EXPECT_EQ(content.size.height, 600);
    EXPECT_EQ(screen.GetWidth(), 800);
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 800);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height"), 600);
    // The default of 7 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", 7), 0);

    // Style, title and placement: centred, 50 points below the top.
    NSWindow& window = *screen.GetWindow();
    EXPECT_EQ(window.styleMask(), 7u);
    EXPECT_EQ(window.title(), "Orvel Player");
    // Centred: (1280 - 800) / 2 = 240.
    EXPECT_EQ(window.frame().origin.x, 240);
    // Window coordinates grow upwards from the bottom of the display, so the frame's height, title
    // bar included, and the 50-point gap are taken from 1024.
    EXPECT_EQ(window.frame().origin.y, 1024 - (600 + kNSTitleBarHeight) - 50);
    EXPECT_EQ(window.collectionBehavior(), 0u);
    EXPECT_EQ(displays.systemUIModes.back(), std::make_pair(0, 1));
    float x = 0, y = 0;
    screen.GetMouseScale(x, y);
    EXPECT_EQ(x, 1.0f);
    screen.GetMouseOrigin(x, y);
    EXPECT_EQ(x, 240.0f);
    // The mouse origin is measured down from the top of the display to the top of the content.
    // With the placement above it equals the title bar height plus 50.
    EXPECT_EQ(y, 1024.0f - (float)window.frame().origin.y - 600.0f);

    // No device was started in this test, so the white comes from the mode change itself.
    const Pixel pixel = ReadWindowPixel(10, 10);
    EXPECT_EQ(pixel.r, 255);
    EXPECT_EQ(pixel.g, 255);
    EXPECT_EQ(pixel.b, 255);

    // A second mode keeps the window's top-left corner.
    const double top = window.contentRect().origin.y + 600;
    ASSERT_TRUE(screen.SetResolutionImmediate(640, 480, false, 0));
    // The origin is the bottom-left corner, so a window 120 points shorter must have its origin
    // raised by 120 for the top edge to stay put.
    EXPECT_EQ(screen.GetWindow()->contentRect().origin.y + 480, top);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 640);
}

TEST_F(StandaloneTest, BatchModeAndContextFailuresSetNoMode)
{
    FakeDisplayServices displays;
    displays.Install();
    ScreenManagerOSXStandalone screen;
    // Batch mode needs no OpenGL, so this half runs before the check that may skip the rest.
    SetIsBatchmode(true);
    EXPECT_FALSE(screen.SetResolutionImmediate(800, 600, false, 0));
    EXPECT_EQ(screen.GetWindow(), nullptr);
    SetIsBatchmode(false);

    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no EGL display";
    // Creates the master context while the requested level is still desktop core; the level
    // changes afterwards so that the two cannot share.
    ASSERT_NE(GetMasterGraphicsContext(), nullptr);
    g_RequestedGLLevel = kGfxLevelES3; // cannot share with the desktop master
    GfxTestLogCapture log;
    EXPECT_FALSE(screen.SetResolutionImmediate(800, 600, false, 0));
    EXPECT_EQ(screen.GetWindow(), nullptr);
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back().first, "Unable to create OpenGL context.");
}

TEST_F(StandaloneTest, WindowStylesForPopUpAndFullScreenWindows)
{
    FakeDisplayServices displays(1280, 1024, 60);
    displays.Install();
    {
        // The style is chosen when the window is created, so the flag is set beforehand. The inner
        // scope destroys this manager before the next one is built.
        g_PopUpWindow = true;
        ScreenManagerOSXStandalone screen;
        screen.CreateAndShowWindow(320, 200, false);
        EXPECT_EQ(screen.GetWindow()->styleMask(), 0u) << "borderless";
        EXPECT_EQ(screen.GetWindow()->frame().size.height, 200) << "no title bar";
        g_PopUpWindow = false;
    }
    ScreenManagerOSXStandalone screen;
    screen.CreateAndShowWindow(1024, 768, true);
    NSWindow& window = *screen.GetWindow();
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_EQ(window.collectionBehavior(), 128u);
    // The window covers the 1280-wide display although 1024 was requested; the requested size
    // returns when full screen is left below.
    EXPECT_EQ(window.contentRect().size.width, 1280);
    EXPECT_EQ(displays.systemUIModes.back(), std::make_pair(3, 0));
    EXPECT_EQ(NSApplicationGetPresentationOptions(), 42u);
    EXPECT_FALSE(MustSwitchResolutionForFullscreenMode()) << "no player settings: a full-screen window";
    EXPECT_TRUE(SupportsLionFullscreen());
    EXPECT_FALSE(AllowResizeableWindow());
    screen.SetLionFullscreen(false);
    EXPECT_EQ(window.contentRect().size.width, 1024);
}

TEST_F(StandaloneTest, CursorLockPointIsTheWindowCentre)
{
    FakeDisplayServices displays(1280, 1024, 60);
    displays.Install();
    ScreenManagerOSXStandalone screen;
    screen.SetLockCursor(1);
    EXPECT_EQ(screen.GetLockPointX(), 640) << "no window: the display's centre";
    EXPECT_EQ(screen.GetLockPointY(), 512);
    // Unlocks first, so the second lock starts from a free cursor with a window present.
    screen.SetLockCursor(0);
    screen.CreateAndShowWindow(800, 600, false);
    screen.SetLockCursor(1);
    // The lock point is the centre of the whole frame, title bar included, and its y is flipped to
    // count from the top of the display.
    const NSRect frame = screen.GetWindow()->frame();
    EXPECT_EQ(screen.GetLockPointX(), (int)(frame.origin.x + frame.size.width * 0.5));
    EXPECT_EQ(screen.GetLockPointY(), (int)(1024 - (frame.origin.y + frame.size.height * 0.5)));
    ASSERT_FALSE(displays.warps.empty());
    EXPECT_EQ(displays.warps.back().x, screen.GetLockPointX());
}

TEST_F(StandaloneXvfbTest, FullScreenAtAnotherSizeScalesAnOffscreenFrameToTheDisplay)
{
    ASSERT_TRUE(StartDevice());
    ScreenManagerOSXStandalone screen;
    // The pixel positions and the mouse scale below rely on a 1280 x 1024 server.
    ASSERT_EQ(screen.GetDesktopResolution().width, 1280);
    ASSERT_TRUE(screen.SetResolutionImmediate(1024, 768, true, 0));
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_TRUE(screen.HasDownscaledFramebuffer());
    EXPECT_EQ(screen.GetWidth(), 1024);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode"), 1);
    float x = 0, y = 0;
    screen.GetMouseScale(x, y);
    // 1024 / 1280 = 0.8, so a mouse position of 640 on the display becomes 512 in the frame.
    EXPECT_FLOAT_EQ(x, 1024.0f / 1280.0f);

    // A known pattern in the offscreen frame: left half red, right half blue
    // (drawn straight into its framebuffer).
    typedef void (*ClearColorFn)(float, float, float, float);
    typedef void (*ClearFn)(unsigned);
    typedef void (*ScissorFn)(int, int, int, int);
    typedef void (*CapFn)(unsigned);
    const unsigned offscreen = gles::GetFramebufferGLES().GetFramebufferNameFromColorAttachment(screen.GetDownscaledColor().object);
    // Name 0 would be the window itself, and the pattern would then bypass the scaling under test.
    ASSERT_NE(offscreen, 0u);
    ((BindFramebufferFn)CGLGetProcAddress("glBindFramebuffer"))(0x8CA9 /* draw */, offscreen);
    ((ClearColorFn)CGLGetProcAddress("glClearColor"))(1.0f, 0.0f, 0.0f, 1.0f);
    ((ClearFn)CGLGetProcAddress("glClear"))(0x4000);
    ((CapFn)CGLGetProcAddress("glEnable"))(0x0C11 /* scissor test */);
    ((ScissorFn)CGLGetProcAddress("glScissor"))(512, 0, 512, 768);
    ((ClearColorFn)CGLGetProcAddress("glClearColor"))(0.0f, 0.0f, 1.0f, 1.0f);
    ((ClearFn)CGLGetProcAddress("glClear"))(0x4000);
    ((CapFn)CGLGetProcAddress("glDisable"))(0x0C11);
    // Nothing is presented here, so the copy that normally precedes the flush is called directly.
    screen.PreBlit();
    // Window x 100 maps to 80 in the frame, left of the colour edge at 512; 1180 maps to 944,
    // right of it.
    const Pixel left = ReadWindowPixel(100, 500), right = ReadWindowPixel(1180, 500);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.b, 0);
    EXPECT_EQ(right.r, 0);
    EXPECT_EQ(right.b, 255);
    // This corner lies outside 1024 x 768, so an unscaled copy would not reach it.
    EXPECT_EQ(ReadWindowPixel(1279, 1023).b, 255) << "scaled over the whole display";
    // The edge at 512 lands on window x 640: 630 maps to 504, still red, and 650 to 520, already
    // blue.
    EXPECT_EQ(ReadWindowPixel(630, 10).r, 255);
    EXPECT_EQ(ReadWindowPixel(650, 10).b, 255);

    // Back to a window: the offscreen frame goes.
    ASSERT_TRUE(screen.SetResolutionImmediate(800, 600, false, 0));
    EXPECT_FALSE(screen.HasDownscaledFramebuffer());
    EXPECT_EQ(screen.GetWindow()->contentRect().size.width, 800);
    // Green was 0 in both halves of the pattern, so 255 cannot be left over from the earlier
    // frame.
    EXPECT_EQ(ReadWindowPixel(20, 20).g, 255) << "cleared white";
}

// The player's frame through the GL core device: the back buffer it binds is
// the offscreen frame, also after the main context is activated again.
TEST_F(StandaloneXvfbTest, FullScreenAtAnotherSizeDrawsFramesThroughTheDeviceIntoTheOffscreenFrame)
{
    ASSERT_TRUE(StartDevice());
    ScreenManagerOSXStandalone screen;
    ASSERT_TRUE(screen.SetResolutionImmediate(1024, 768, true, 0));
    ASSERT_TRUE(screen.HasDownscaledFramebuffer());
    typedef unsigned (*CheckStatusFn)(unsigned);
    typedef void (*GetIntegervFn)(unsigned, int*);
    const CheckStatusFn checkStatus = (CheckStatusFn)CGLGetProcAddress("glCheckFramebufferStatus");
    const GetIntegervFn getIntegerv = (GetIntegervFn)CGLGetProcAddress("glGetIntegerv");
    struct Frame
    {
        const char* what;
        bool reactivate;
        ColorRGBAf color;
        Pixel expected;
    };
    // Consecutive rows use different colours, so a stale frame left in the window fails the
    // comparison.
    const Frame frames[] = {
        {"first frame after the mode change", false, ColorRGBAf(1, 0, 0, 1), {255, 0, 0}},
        {"after the main context is activated again", true, ColorRGBAf(0, 1, 0, 1), {0, 255, 0}},
        {"a later frame", false, ColorRGBAf(0, 0, 1, 1), {0, 0, 255}},
        {"activated twice in a row", true, ColorRGBAf(1, 1, 0, 1), {255, 255, 0}},
    };
    for (const Frame& f : frames)
    {
        // Two activations with no frame between them: the second must not lose the offscreen
        // surfaces or put the window's own back.
        if (f.reactivate)
        {
            ActivateGraphicsContext(GetMainGraphicsContext(), false, 0);
            ActivateGraphicsContext(GetMainGraphicsContext(), false, 0);
        }
        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        // A null render texture selects the back buffer, which must be the 1024-wide offscreen
        // surface and not the 1280-wide window.
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        EXPECT_EQ(device.GetBackBufferColorSurface().object->width, 1024) << f.what;
        device.Clear(GfxFramebufferGLES::kClearColor | GfxFramebufferGLES::kClearDepth, f.color, 1.0f, 0);
        int bound = -1;
        // Queried after the clear, so it reports the framebuffer the device actually drew to; 0
        // would mean the window.
        getIntegerv(0x8CA6 /* draw framebuffer binding */, &bound);
        EXPECT_NE(bound, 0) << f.what;
        EXPECT_EQ(checkStatus(0x8CA9 /* draw */), 0x8CD5u /* complete */) << f.what;
        device.EndFrame();
        screen.PreBlit();
        // The corner is beyond 1024 x 768 and takes the frame's colour through scaling; the centre
        // would be covered either way.
        const Pixel corner = ReadWindowPixel(1270, 1015), centre = ReadWindowPixel(640, 512);
        EXPECT_EQ(corner.r, f.expected.r) << f.what;
        EXPECT_EQ(corner.g, f.expected.g) << f.what;
        EXPECT_EQ(corner.b, f.expected.b) << f.what;
        EXPECT_EQ(centre.r, f.expected.r) << f.what;
        EXPECT_EQ(centre.g, f.expected.g) << f.what;
        EXPECT_EQ(centre.b, f.expected.b) << f.what;
    }
}

// With the requested size equal to the display's there is nothing to scale, so frames go straight
// to the window.
TEST_F(StandaloneXvfbTest, FullScreenAtTheDisplaySizeUsesNoOffscreenFrame)
{
    ASSERT_TRUE(StartDevice());
    ScreenManagerOSXStandalone screen;
    ASSERT_TRUE(screen.SetResolutionImmediate(1280, 1024, true, 0));
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_FALSE(screen.HasDownscaledFramebuffer());
    // Near the far corner, to show that the white clear covers the full display size.
    const Pixel pixel = ReadWindowPixel(1200, 1000);
    EXPECT_EQ(pixel.r, 255);
    EXPECT_EQ(pixel.g, 255);
}

TEST_F(StandaloneXvfbTest, WindowedModeOnTheXServer)
{
    ASSERT_TRUE(StartDevice());
    ScreenManagerOSXStandalone screen;
    ASSERT_TRUE(screen.SetResolutionImmediate(800, 600, false, 0));
    // A nonzero number shows that a window exists on the server.
    ASSERT_NE(screen.GetWindow()->windowNumber(), 0u);
    int width = 0, height = 0;
    // Asks the context for its drawable size, which has to follow the window's content and not the
    // display.
    CGLGetSurfaceSize(GetMainGraphicsContext()->context, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    const Pixel pixel = ReadWindowPixel(400, 300);
    EXPECT_EQ(pixel.r, 255);
    EXPECT_EQ(pixel.g, 255);
    EXPECT_EQ(pixel.b, 255);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height"), 600);
}
