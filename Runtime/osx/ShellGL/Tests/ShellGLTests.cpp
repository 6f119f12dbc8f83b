/*
 * Checks how the shell turns a requested format into a CGL attribute list, makes and shares GL
 * contexts, limits the swap interval and settles a sample count. The attribute and sample-count
 * tests run without a display, while the context tests skip themselves when CGL finds none. The
 * requested level, the master context, the capabilities and the VR device are process-wide state,
 * so what a test changes is put back by the fixture's TearDown, by a scoped guard or by hand. Most
 * contexts start from GetMasterGraphicsContext, which makes the master on demand at
 * g_RequestedGLLevel, so that level is set first.
 */
#include <gtest/gtest.h>

#include <EGL/egl.h>

#include <vector>

#include "Platform/CGL/CGL.h"
#include "Platform/Quartz/FakeDisplayServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/gles/ContextGLES.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/osx/ShellGL/ShellGL.h"

namespace
{
typedef std::vector<CGLPixelFormatAttribute> Attributes;

// Returns the out-parameter's list by value, so that a request and its expected attributes fit in
// one EXPECT_EQ.
Attributes Generate(int color, int depth, int stencil, int level, bool doubleBuffer, bool fullscreen, int samples, bool pbuffer)
{
    Attributes attributes;
    GeneratePixelAttributes(color, depth, stencil, attributes, (GfxDeviceLevelGL)level, doubleBuffer, fullscreen, samples, pbuffer);
    return attributes;
}

/// The device's multisampling and video memory as the capabilities report them, restored after.
class ScopedMultisamplingCaps
{
public:
    // The initialisers save the old values before the body overwrites them. A test may go on
    // changing the capabilities while the guard lives: the destructor still restores what was
    // there at construction.
    ScopedMultisamplingCaps(bool multisamples, float videoMemoryMB)
        : m_MultiSample(GetGraphicsCaps().hasMultiSample), m_VideoMemoryMB(GetGraphicsCaps().videoMemoryMB)
    {
        GetGraphicsCaps().hasMultiSample = multisamples;
        GetGraphicsCaps().videoMemoryMB = videoMemoryMB;
    }
    ~ScopedMultisamplingCaps()
    {
        GetGraphicsCaps().hasMultiSample = m_MultiSample;
        GetGraphicsCaps().videoMemoryMB = m_VideoMemoryMB;
    }

private:
    bool m_MultiSample;
    float m_VideoMemoryMB;
};

/// A VR device that is active or not and asks for the back buffer without multisampling or not.
class FakeVRDevice : public IVRDevice
{
public:
    FakeVRDevice(bool active, bool disablesMSAA) : m_Active(active), m_DisablesMSAA(disablesMSAA) {}
    void BeginFrameGfxThread(unsigned) override {}
    void EndFrameGfxThread(unsigned) override {}
    void EndEyeGfxThread(int) override {}
    bool GetActive() const override { return m_Active; }
    bool GetDisableBackBufferMSAA() const override { return m_DisablesMSAA; }

private:
    bool m_Active;
    bool m_DisablesMSAA;
};

// googletest calls TearDown even when SetUp skips or an ASSERT leaves the body early, so the
// cleanup has to work with or without a master context.
class ShellGLContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no EGL display";
    }
    void TearDown() override
    {
        CleanupMasterContext();
        CGLSetCurrentContext(nullptr);
        // The next test would otherwise get its master at the level this one asked for.
        g_RequestedGLLevel = kGfxLevelLegacy;
        SetMainGraphicsContext(nullptr);
    }
};
} // namespace

// A zero size leaves its pair out: depth 16 adds 12, 16, while stencil 0 adds nothing. Double
// buffering adds 5, four samples add 55, 1, 56, 4, a pbuffer adds 90, and 0 ends each list. Order
// matters, since the vectors are compared element by element.
TEST(GeneratePixelAttributes, WritesTheAttributesInOrder)
{
    FakeDisplayServices displays;
    FakeDisplayServices::Display second;
    second.id = 7;
    displays.displays.push_back(second);
    displays.Install();

    EXPECT_EQ(Generate(24, 16, 0, 9, false, false, 0, true), (Attributes{99, 12800, 8, 24, 12, 16, 72, 90, 0}));
    EXPECT_EQ(Generate(32, 24, 8, 5, true, false, 0, false), (Attributes{99, 4096, 8, 32, 12, 24, 13, 8, 5, 72, 0}));
    EXPECT_EQ(Generate(32, 0, 0, 13, true, false, 4, false), (Attributes{99, 12800, 8, 32, 5, 72, 55, 1, 56, 4, 0}));

    // Only the fullscreen lists carry 84 with a value for the selected display, followed by 54,
    // ahead of the colour size. The added display with ID 7 gives 84, 2 and the main one 84, 1.
    SetDisplayID(7);
    EXPECT_EQ(Generate(32, 0, 0, 6, false, true, 0, false), (Attributes{99, 12800, 84, 2, 54, 8, 32, 72, 0}));
    SetDisplayID(0);
    EXPECT_EQ(gSelectedDisplay, 0u);
    EXPECT_EQ(Generate(32, 0, 0, 6, false, true, 0, false), (Attributes{99, 12800, 84, 1, 54, 8, 32, 72, 0})) << "0 names the main display";

    // The same request as the first one above, with 72 replaced by 70, 132096. The flag is global
    // and cleared by hand; EXPECT_EQ does not leave the test on a mismatch, so the reset is still
    // reached.
    g_ForceGLRefDevice = true;
    EXPECT_EQ(Generate(24, 16, 0, 9, false, false, 0, true), (Attributes{99, 12800, 8, 24, 12, 16, 70, 132096, 90, 0}));
    g_ForceGLRefDevice = false;
    SetGraphicsBatchMode(true); // does nothing
}

TEST_F(ShellGLContextTest, MasterContextIsMadeFromItsPixelFormat)
{
    GfxTestLogCapture log;
    ASSERT_TRUE(MakeMasterGLContext(kGfxLevelCore41));
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(CGLGetContextLevel(master->context), kGfxLevelCore41);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_TRUE(ContextGLES::IsValid());
    // Starts as true so that the false below proves the call wrote it.
    bool reset = true;
    EXPECT_TRUE(ContextGLES::HandleInvalidState(&reset));
    EXPECT_FALSE(reset);
    EXPECT_TRUE(ContextGLES::Create(0));
}

TEST_F(ShellGLContextTest, NoMasterForANonGLLevel)
{
    // Level 0 is no GL level: the shell cannot make a context for it.
    GfxTestLogCapture log;
    EXPECT_FALSE(MakeMasterGLContext(kGfxLevelUninitialized));
    EXPECT_FALSE(IsMasterGraphicsContextValid());
    // Must be an ASSERT: back() on an empty container is undefined.
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back().first, "Unable to create OpenGL context.");
}

TEST_F(ShellGLContextTest, TheDeviceMakesItsMasterAndPresentsThroughTheShell)
{
    EXPECT_EQ(gShellGLHooks.makeMasterContext, &MakeMasterGLContext);
    EXPECT_EQ(gShellGLHooks.releaseMasterContext, &CleanupMasterContextOSX);
    // Nothing here calls MakeMasterGLContext: asking for the master is enough to have it made at
    // this level, through the hooks checked above.
    g_RequestedGLLevel = kGfxLevelCore41;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(CGLGetContextLevel(master->context), kGfxLevelCore41);
    EXPECT_EQ(GetMasterContextLevel(), kGfxLevelCore41);

    // A static needs no capture in the lambda below. It also outlives the test, so it is zeroed by
    // assignment for a repeated run.
    static int s_PreBlits = 0;
    s_PreBlits = 0;
    SetPreBlitHandler([] { ++s_PreBlits; });
    PresentContextGL(master);
    EXPECT_EQ(s_PreBlits, 1) << "the registered pre-blit runs before the present";
    SetPreBlitHandler(nullptr);
    PresentContextGL(master);
    PreBlit();
    EXPECT_EQ(s_PreBlits, 1) << "no handler: nothing to run";

    // Made current first, so that the null current context below shows the cleanup detaches the
    // master as well as destroying it.
    ASSERT_EQ(CGLSetCurrentContext(master->context), kCGLNoError);
    CleanupMasterContext();
    EXPECT_FALSE(IsMasterGraphicsContextValid());
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);
}

TEST_F(ShellGLContextTest, NewContextsShareWithTheMasterAndWriteTheirSamplesBack)
{
    g_RequestedGLLevel = kGfxLevelCore41;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(CGLSetCurrentContext(master->context), kCGLNoError);
    typedef void (*GenTexturesFn)(int, unsigned*);
    typedef unsigned char (*IsTextureFn)(unsigned);
    typedef void (*BindTextureFn)(unsigned, unsigned);
    // The texture is made while the master is current and so belongs to it. glGenTextures only
    // reserves a name; the first glBindTexture creates the object, without which glIsTexture would
    // report false even with sharing.
    unsigned texture = 0;
    ((GenTexturesFn)CGLGetProcAddress("glGenTextures"))(1, &texture);
    ((BindTextureFn)CGLGetProcAddress("glBindTexture"))(0x0DE1, texture);

    int antiAliasing = 0;
    GraphicsContextHandle context = MakeNewContext(kGfxLevelCore41, 64, 48, 0, true, false, (DepthBufferFormat)2, &antiAliasing, false);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(antiAliasing, 0);
    EXPECT_EQ(CGLGetCurrentContext(), master->context) << "the previous context is current again";
    int interval = -1;
    EXPECT_EQ(CGLGetParameter(context->context, kCGLCPSwapInterval, &interval), kCGLNoError);
    EXPECT_EQ(interval, 0);

    ASSERT_EQ(CGLSetCurrentContext(context->context), kCGLNoError);
    EXPECT_TRUE(((IsTextureFn)CGLGetProcAddress("glIsTexture"))(texture)) << "objects are shared with the master";

    // The request comes from the quality level when negative (none here: 0);
    // an affordable request is kept, however large (the driver may then
    // have no such pixel format).
    {
        ScopedMultisamplingCaps caps(true, 1024.0f);
        GfxTestLogCapture log;
        int sixteen = 16;
        GraphicsContextGL big =
            MakeNewContextGL(kGfxLevelCore41, 16, 16, 0, true, false, false, (DepthBufferFormat)0, &sixteen, false);
        EXPECT_EQ(sixteen, 16);
        if (big.context != nullptr)
            CGLReleaseContext(big.context);
    }
    int negative = -1;
    GraphicsContextGL quality = MakeNewContextGL(kGfxLevelCore41, 16, 16, 0, true, false, true, (DepthBufferFormat)0, &negative, false);
    EXPECT_EQ(negative, 0);
    ASSERT_NE(quality.context, nullptr) << "16-bit colour and depth";
    // A context returned by MakeNewContextGL is released directly through CGL, while the handle
    // from MakeNewContext goes to DestroyContextGL.
    CGLReleaseContext(quality.context);
    // The new context was made current for the texture check, so it is detached before it is
    // destroyed.
    CGLSetCurrentContext(nullptr);
    DestroyContextGL(context);
}

TEST_F(ShellGLContextTest, FailuresLogTheirMessageAndTheErrorText)
{
    g_RequestedGLLevel = kGfxLevelCore41;
    ASSERT_NE(GetMasterGraphicsContext(), nullptr);
    // Capture starts after the master exists, so the single message expected below can only come
    // from the failed call.
    GfxTestLogCapture log;
    // An ES context cannot share objects with a desktop GL master.
    int samples = 0;
    GraphicsContextHandle context = MakeNewContext(kGfxLevelES3, 16, 16, 0, true, false, (DepthBufferFormat)0, &samples, false);
    EXPECT_EQ(context, nullptr);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].first, "Unable to create OpenGL context.");
    ASSERT_FALSE(log.consoleLines.empty());
    EXPECT_EQ(log.consoleLines.back(), "EGL_BAD_MATCH\n");
}

TEST_F(ShellGLContextTest, SwapIntervalIsCappedByTheCapabilities)
{
    g_RequestedGLLevel = kGfxLevelCore41;
    int samples = 0;
    GraphicsContextHandle context = MakeNewContext(kGfxLevelCore41, 16, 16, 0, true, false, (DepthBufferFormat)2, &samples, false);
    ASSERT_NE(context, nullptr);
    // Saved after the last ASSERT, so no early exit can skip the restore at the end. With a
    // maximum of 1, a request for 5 gives 1, and 0 stays 0.
    const int savedMax = GetGraphicsCaps().maxVSyncCount;
    GetGraphicsCaps().maxVSyncCount = 1;
    SetSyncToVBL(context, 5);
    int interval = -1;
    CGLGetParameter(context->context, kCGLCPSwapInterval, &interval);
    EXPECT_EQ(interval, 1) << "the capability maximum";
    SetSyncToVBL(context, 0);
    CGLGetParameter(context->context, kCGLCPSwapInterval, &interval);
    EXPECT_EQ(interval, 0);
    SetSyncToVBL(nullptr, 3); // nothing to do

    CGLSetParameter(context->context, kCGLCPSwapInterval, &samples);
    SetupDefaultContextState(context, false, 0);
    CGLGetParameter(context->context, kCGLCPSwapInterval, &interval);
    EXPECT_EQ(interval, 0);
    GetGraphicsCaps().maxVSyncCount = savedMax;
    DestroyContextGL(context);
}

// Without the fixture, this test checks for a display itself and cleans up its own master. With no
// window system the context takes the size GetGLScreenSize reports and refuses both window and
// fullscreen drawables.
TEST(ShellGLWithoutDisplay, MasterContextIsSurfacelessWithoutAnXServer)
{
    // CI has no DISPLAY; a developer's X server would be used otherwise.
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no EGL display";
    if (CGLIsWindowSystemAvailable())
        GTEST_SKIP() << "an X server is reachable through DISPLAY";
    ASSERT_TRUE(MakeMasterGLContext(kGfxLevelCore32));
    GraphicsContextHandle master = GetMasterGraphicsContext();
    int width = 0, height = 0;
    CGLGetSurfaceSize(master->context, &width, &height);
    int screenWidth = 0, screenHeight = 0;
    GetGLScreenSize(&screenWidth, &screenHeight);
    EXPECT_EQ(width, screenWidth);
    EXPECT_EQ(height, screenHeight);
    EXPECT_EQ(CGLSetWindowDrawable(master->context, 1), EGL_BAD_NATIVE_WINDOW);
    EXPECT_EQ(CGLSetFullScreenOnDisplay(master->context, 1), EGL_BAD_NATIVE_WINDOW);
    CleanupMasterContext();
}

TEST(ChooseSuitableFSAALevelOfTheDevice, ReadsTheCapabilitiesAndTheActiveVRDevice)
{
    {
        // The inner block ends this guard before the next is built, so the second one saves the
        // real capabilities too.
        ScopedMultisamplingCaps caps(false, 1024.0f);
        EXPECT_EQ(ChooseSuitableFSAALevel(640, 480, 4, 4, 4, 8), 0) << "no multisampling";
    }
    ScopedMultisamplingCaps caps(true, 1024.0f);
    // 640 x 480 is 307,200 pixels and keeps all 8 samples; 2048 x 2048 is 4,194,304, over thirteen
    // times as many, and drops to 4.
    EXPECT_EQ(ChooseSuitableFSAALevel(640, 480, 4, 4, 4, 8), 8);
    EXPECT_EQ(ChooseSuitableFSAALevel(2048, 2048, 4, 4, 4, 8), 4) << "8 reaches the 256 MB budget";
    GetGraphicsCaps().videoMemoryMB = 0.0f;
    EXPECT_EQ(ChooseSuitableFSAALevel(64, 64, 4, 4, 4, 8), 0) << "no video memory";
    GetGraphicsCaps().videoMemoryMB = 1024.0f;

    struct VRCase
    {
        bool active, disablesMSAA;
        int samples;
    };
    // Multisampling goes only when the device is both active and disables it; either condition
    // alone keeps the 8 samples.
    for (const VRCase& c : {VRCase{true, true, 0}, VRCase{false, true, 8}, VRCase{true, false, 8}})
    {
        FakeVRDevice vr(c.active, c.disablesMSAA);
        SetIVRDevice(&vr);
        EXPECT_EQ(ChooseSuitableFSAALevel(640, 480, 4, 4, 4, 8), c.samples)
            << "active " << c.active << ", disables multisampling " << c.disablesMSAA;
        // The registered pointer refers to a local of this iteration, so it is cleared before that
        // device is destroyed.
        SetIVRDevice(nullptr);
    }
}
