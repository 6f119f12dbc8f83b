/*
 * Tests the life of the master GL context and the bookkeeping around it: which level it is made
 * at, who may destroy it, how it is activated, and how it moves between threads. Tests that need a
 * real context create one through CGL and skip themselves where no EGL display exists; the others
 * run anywhere. The master is made on the first GetMasterGraphicsContext call, so the levels must
 * be set before it. One fixture resets the global levels, contexts and threading mode, and a
 * second one built on it replaces the shell hooks with recorders.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/gles/ContextGLES.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"

namespace
{
class GLContextTest : public ::testing::Test
{
protected:
    // Devices that other tests started requested their level: each test starts
    // from the levels of a process that made no context yet.
    void SetUp() override
    {
        g_ForcedGLLevel = 0;
        g_RequestedGLLevel = kGfxLevelLegacy;
    }
    // Runs after a skip or a failed ASSERT as well, so a test may return early without leaving its
    // master, main context or threaded mode to the next one.
    void TearDown() override
    {
        CleanupMasterContext();
        CGLSetCurrentContext(nullptr);
        g_ForcedGLLevel = 0;
        g_RequestedGLLevel = kGfxLevelLegacy;
        SetMainGraphicsContext(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
};

// Addresses from CGLGetProcAddress are cast to these types unchecked, so each signature must match
// its GL function.
typedef void (*ClearColorFn)(float, float, float, float);
typedef void (*ClearFn)(unsigned);
typedef void (*ReadPixelsFn)(int, int, int, int, unsigned, unsigned, void*);
typedef unsigned (*GetErrorFn)();
} // namespace

TEST_F(GLContextTest, RequestedLevelFollowsTheForcedLevel)
{
    EXPECT_EQ(GetRequestedDeviceLevel(), kGfxLevelLegacy);
    // The forced level is a level number and wins over the requested one: 7 is the value of
    // kGfxLevelCore33.
    g_ForcedGLLevel = 7;
    EXPECT_EQ(GetRequestedDeviceLevel(), kGfxLevelCore33);
}

TEST_F(GLContextTest, MasterLifetime)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    // Asking whether a master is valid does not make one; only the request below does.
    EXPECT_FALSE(IsMasterGraphicsContextValid());
    g_RequestedGLLevel = kGfxLevelCore45;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(IsMasterGraphicsContextValid());
    EXPECT_TRUE(ContextGLES::IsValid());
    EXPECT_EQ(GetGLContexts().count(master), 1u);
    EXPECT_EQ(GetMasterContextLevel(), kGfxLevelCore45);
    EXPECT_EQ(CGLGetContextLevel(master->context), kGfxLevelCore45);
    // Without the shell the master draws into a pbuffer of the screen size.
    int width = 0, height = 0, screenWidth = 0, screenHeight = 0;
    CGLGetSurfaceSize(master->context, &width, &height);
    GetGLScreenSize(&screenWidth, &screenHeight);
    EXPECT_EQ(width, screenWidth);
    EXPECT_EQ(height, screenHeight);

    SetMainGraphicsContext(master);
    DestroyMainContextGL();
    EXPECT_TRUE(IsMasterGraphicsContextValid()) << "the master is not destroyed as the main context";
    EXPECT_EQ(GetMainGraphicsContext(), master);

    GfxTestLogCapture log;
    // DestroyContextGL gets a copy of the handle, so master still names the context for the checks
    // that follow, whatever happens to the argument.
    GraphicsContextHandle handle = master;
    DestroyContextGL(handle);
    // The refusal shows up as exactly one message, whose text is the violated condition, and the
    // master stays valid.
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].first, "GetMasterGraphicsContext () == contextHandle");
    EXPECT_TRUE(IsMasterGraphicsContextValid());

    EXPECT_TRUE(ActivateMasterContextGL());
    EXPECT_EQ(gl::GetCurrentContext(), master->context);
    PresentContextGL(master); // no fence on this system: returns without waiting
    // Unlike the two destroy calls above, this one does remove the master and its entry in the
    // context set.
    CleanupMasterContext();
    EXPECT_FALSE(IsMasterGraphicsContextValid());
    EXPECT_EQ(GetGLContexts().size(), 0u);
}

// A player that never made a context (started without a graphics device) has
// nothing to destroy at quit: no master is made only to be destroyed.
TEST_F(GLContextTest, DestroyingTheMainContextMakesNoneWhereNoneWasMade)
{
    // A real GL level is requested, so the absence of a master does not come from an unusable
    // level as it does in the next test.
    g_RequestedGLLevel = kGfxLevelCore45;
    GfxTestLogCapture log;
    DestroyMainContextGL();
    EXPECT_FALSE(IsMasterGraphicsContextValid());
    EXPECT_EQ(GetMainGraphicsContext(), nullptr);
    EXPECT_EQ(GetGLContexts().size(), 0u);
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(GLContextTest, NoMasterLogsAndActivatesNothing)
{
    // Level 0 is no GL level: no context can be made for it.
    g_RequestedGLLevel = 0;
    GfxTestLogCapture log;
    EXPECT_EQ(GetMasterGraphicsContext(), nullptr);
    EXPECT_FALSE(IsMasterGraphicsContextValid());
    // Activation returns true even though there is no master. The failure is visible only in the
    // log, so the return value alone does not prove that a context is current.
    EXPECT_TRUE(ActivateMasterContextGL());
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back().first, "!ctx.IsValid()");
}

namespace
{
/// What the bookkeeping asked of the shell's slots.
struct ShellCalls
{
    // Holds failed attempts too, because the level is noted before makeFails is looked at.
    std::vector<int> madeLevels;
    std::vector<GraphicsContextGL*> released;
    int preBlits = 0;
    bool makeFails = false;
};
// The make and release hooks are plain functions, so they find the running test's record through
// this pointer.
ShellCalls* s_ShellCalls = nullptr;

bool RecordMakeMaster(GfxDeviceLevelGL level)
{
    s_ShellCalls->madeLevels.push_back(level);
    if (s_ShellCalls->makeFails)
        return false;
    // A shell that makes the master has three duties: create the record with its CGL context,
    // register it, and store the level it was made at.
    GraphicsContextGL* record = new GraphicsContextGL();
    record->context = CGLCreateContextForLevel(level, nullptr, 8, 8);
    AssignMasterGraphicsContextGL(record);
    SetMasterContextLevel(level);
    return true;
}

void RecordReleaseMaster(GraphicsContextGL* master)
{
    s_ShellCalls->released.push_back(master);
    // Only the CGL context is released here; the record itself is not deleted. The pointer is
    // cleared so that the record no longer refers to a released context.
    CGLReleaseContext(master->context);
    master->context = nullptr;
}

class GLContextShellHooksTest : public GLContextTest
{
protected:
    void SetUp() override
    {
        m_Saved = gShellGLHooks;
        s_ShellCalls = &calls;
        gShellGLHooks = {&RecordMakeMaster, &RecordReleaseMaster, [] { ++s_ShellCalls->preBlits; }};
    }
    void TearDown() override
    {
        // The base goes first because its CleanupMasterContext may still call RecordReleaseMaster,
        // which needs both the hooks and s_ShellCalls in place.
        GLContextTest::TearDown();
        gShellGLHooks = m_Saved;
        s_ShellCalls = nullptr;
    }
    ShellCalls calls;
    ShellGLHooks m_Saved = {};
};
} // namespace

TEST_F(GLContextShellHooksTest, TheShellMakesPresentsAndReleasesTheMaster)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    g_RequestedGLLevel = kGfxLevelCore45;
    // The forced level differs from the requested one, so the recorded level shows which of them
    // reached the shell.
    g_ForcedGLLevel = kGfxLevelCore41;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(calls.madeLevels, std::vector<int>{kGfxLevelCore41}) << "made once, at the forced level";
    EXPECT_EQ(GetMasterGraphicsContext(), master);
    EXPECT_EQ(calls.madeLevels.size(), 1u) << "an existing master is kept";

    PresentContextGL(master);
    // A null context must not reach the pre-blit hook, so the count below stays at 1 after two
    // presents.
    PresentContextGL(nullptr);
    EXPECT_EQ(calls.preBlits, 1) << "once per present of a context";

    CleanupMasterContext();
    EXPECT_EQ(calls.released, std::vector<GraphicsContextGL*>{master});
    EXPECT_FALSE(IsMasterGraphicsContextValid());
    CleanupMasterContext();
    EXPECT_EQ(calls.released.size(), 1u) << "no master: nothing to release";
}

// Needs no display, because the hook returns false before it touches CGL. A failure is not
// remembered: two requests give two attempts.
TEST_F(GLContextShellHooksTest, AShellThatCannotMakeTheMasterLeavesNone)
{
    calls.makeFails = true;
    g_RequestedGLLevel = kGfxLevelCore45;
    EXPECT_EQ(GetMasterGraphicsContext(), nullptr);
    EXPECT_EQ(GetMasterGraphicsContext(), nullptr);
    EXPECT_EQ(calls.madeLevels.size(), 2u) << "each request tries again";
    EXPECT_FALSE(ContextGLES::IsValid());
}

TEST_F(GLContextTest, FailedActivationPrintsTheEGLError)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    CGLContextObj context = CGLCreateContextForLevel(kGfxLevelCore45, nullptr, 8, 8);
    ASSERT_NE(context, nullptr);
    // EGL lets a context be current on one thread at a time. Holding it here is what makes the
    // activation on the second thread fail with EGL_BAD_ACCESS.
    ASSERT_EQ(CGLSetCurrentContext(context), kCGLNoError);
    GraphicsContextGL record;
    record.context = context;
    GfxTestLogCapture log;
    std::thread other([&] { ActivateGraphicsContextGL(&record, kGLContextNoFlush); });
    // Joined before the log is read, so the line printed by the other thread is already there.
    other.join();
    ASSERT_FALSE(log.consoleLines.empty());
    EXPECT_EQ(log.consoleLines.back(), "GLContext: CGLSetCurrentContext() failed: EGL_BAD_ACCESS\n");
    // This context was never registered as the master, so CleanupMasterContext would not release
    // it.
    CGLReleaseContext(context);
}

TEST_F(GLContextTest, ContextMovesToAnotherThreadAfterRelease)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    g_RequestedGLLevel = kGfxLevelCore45;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ASSERT_NE(master, nullptr);
    SetMainGraphicsContext(master);
    // Only a threaded device moves the context between threads.
    SetGfxThreadingMode(kGfxThreadingModeThreaded);
    ASSERT_TRUE(ContextGLES::Acquire());
    // The context has to be given up here before the render thread can acquire it, for the reason
    // the previous test shows.
    ContextGLES::Release();
    EXPECT_EQ(gl::GetCurrentContext(), nullptr);

    unsigned char pixel[4] = {0, 0, 0, 0};
    // Both results start at their failing values, so a thread that returns early cannot pass for a
    // success.
    unsigned error = 1;
    bool acquired = false;
    std::thread render([&] {
        acquired = ContextGLES::Acquire();
        if (!acquired)
            return;
        // Looked up and called only after Acquire, since GL calls need a context that is current
        // on the calling thread.
        auto clearColor = (ClearColorFn)CGLGetProcAddress("glClearColor");
        auto clear = (ClearFn)CGLGetProcAddress("glClear");
        auto readPixels = (ReadPixelsFn)CGLGetProcAddress("glReadPixels");
        auto getError = (GetErrorFn)CGLGetProcAddress("glGetError");
        clearColor(1.0f, 0.0f, 0.0f, 1.0f);
        clear(0x4000);
        // The pixel is read before Present, as a swap may leave the buffer's contents undefined. A
        // clear to red 1.0 and green 0.0 should read back as 255 and 0.
        readPixels(0, 0, 1, 1, 0x1908, 0x1401, pixel);
        error = getError();
        ContextGLES::Present();
        // Released on the thread that holds it, so the main thread can clean up the master
        // afterwards.
        ContextGLES::Release();
    });
    render.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
}

namespace
{
/// Records the context notifications the legacy device receives.
class ContextNotifiedDevice : public RecordingGfxDevice
{
public:
    explicit ContextNotifiedDevice(GfxDeviceRenderer renderer) : RecordingGfxDevice(renderer) {}
    void InvalidateState() override { Record("InvalidateState"); }
    void UnbindObjects() override { Record("UnbindObjects"); }
    void SetActiveContext(void* context) override
    {
        Record("SetActiveContext");
        lastContext = context;
    }
    // The pointer as the device received it. Its meaning depends on the renderer, which the
    // activation test checks.
    void* lastContext = nullptr;
};
} // namespace

TEST_F(GLContextTest, ActivationFlagsAndDeviceNotification)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    CGLContextObj context = CGLCreateContextForLevel(kGfxLevelCore45, nullptr, 8, 8);
    ASSERT_NE(context, nullptr);
    GraphicsContextGL record;
    record.context = context;

    // With the legacy renderer, flags 0 give both InvalidateState and UnbindObjects, 1 leaves out
    // InvalidateState, and 3 leaves out both. SetActiveContext depends on skipNotify instead. The
    // core renderer gets only SetActiveContext, even with flags 0.
    const struct { GfxDeviceRenderer renderer; int flags; bool skipNotify; const char* calls; bool notifiedWithCGL; } cases[] = {
        {kGfxRendererOpenGL, 3, true, "", false},
        {kGfxRendererOpenGL, 0, false, "InvalidateState UnbindObjects SetActiveContext", false},
        {kGfxRendererOpenGL, 1, true, "UnbindObjects", false},
        {kGfxRendererOpenGLCore, 0, false, "SetActiveContext", true},
    };
    for (const auto& c : cases)
    {
        ContextNotifiedDevice device(c.renderer);
        SetGfxDevice(&device);
        ActivateGraphicsContext(&record, c.skipNotify, c.flags);
        std::string calls;
        // The recording base may log other calls, so only these three are kept, joined by spaces
        // in the order they came.
        for (const std::string& call : device.calls)
            if (call == "InvalidateState" || call == "UnbindObjects" || call == "SetActiveContext")
                calls += (calls.empty() ? "" : " ") + call;
        EXPECT_EQ(calls, c.calls) << "renderer " << c.renderer << " flags " << c.flags;
        if (!c.skipNotify)
        {
            // The core device is handed the CGL context itself, the legacy device the
            // GraphicsContextGL record around it.
            EXPECT_EQ(device.lastContext, c.notifiedWithCGL ? (void*)context : (void*)&record);
        }
        // The flags change only what the device is told; the context becomes current in every
        // case.
        EXPECT_EQ(gl::GetCurrentContext(), context);
        // Unregistered before the device goes out of scope at the end of this pass.
        SetGfxDevice(nullptr);
    }
    CGLReleaseContext(context);
}
