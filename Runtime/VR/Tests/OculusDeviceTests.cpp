// The headset device over our stand-in runtime (Platform/OVRPlugin): loading
// the plug-in and its variants without some entry points, the runtime events
// and life cycle, frames and eye textures, tracking and the runtime's bad
// answers. The stand-in records every call; the tests read that record.

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Modules/DynamicLibrary.h"
#include "Runtime/GfxDevice/Tests/GfxTestReplay.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/VR/Tests/VRTestSupport.h"
#include "Runtime/VR/VRDeviceOculus.h"
#include "Runtime/VR/VRModule.h"

namespace
{
// The loader hook receives a name, not a path, so the variant to open travels in this global. Use
// sets it before the loader is installed.
std::string g_OculusLibrary;

// The name asked for is ignored: whatever the device requests, it gets the variant that Use chose
// last.
void* LoadOculusStandIn(const char*)
{
    return LoadDynamicLibrary(g_OculusLibrary);
}

/// The graphics device the headset device talks to: a renderer of the test's
/// choice, the plug-in brackets recorded, and a recovery that may fail.
class OculusGfxDevice : public MatrixKeepingGfxDevice
{
public:
    // Has to be called before play mode is entered, since the renderer decides the number handed
    // to ovrp_Initialize and the capabilities sent after it.
    void SetRendererForTests(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    void BeforePluginRender() override { Record("BeforePluginRender"); }
    void AfterPluginRender() override { Record("AfterPluginRender"); }
    // Setting recovers to false plays a lost graphics device. The window is then still requested
    // on resume, but with a logged error.
    bool HandleInvalidState() override { return recovers; }
    // Numbering starts at 1, which leaves 0 free to mean that there is no fence to wait for. The
    // frame test relies on this when it expects GetFrameFence to be 0 after a wait.
    unsigned InsertCPUFence() override { return ++fences; }
    // Nothing blocks here: the wait is only noted, so a test can check which fence was waited for
    // and how often.
    void WaitOnCPUFence(unsigned fence) override { waited.push_back(fence); }
    bool recovers = true;
    unsigned fences = 0;
    std::vector<unsigned> waited;
};

// The pause hooks installed in SetUp are lambdas without captures, so the state they read and
// write lives at namespace scope. SetUp resets it for each test.
struct OculusPauseState
{
    int state = 0;
};
OculusPauseState g_OculusPause;

class OculusDeviceTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        gfx.MakeBackBuffers();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The eye textures are 640 wide by default and fit this limit. The height of 1 << 20 used
        // further down, 1048576, does not.
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        gfx.SetRendererForTests(kGfxRendererOpenGLCore);
        // Current and real device are the same object here, so no worker thread stands between a
        // call and its record. OculusThreadedTest replaces the current one with a client.
        SetGfxDevice(&gfx);
        SetRealGfxDevice(&gfx);
        ScriptedVRStartup startup;
        startup.supported = true;
        ScriptedVRStartup::Install(startup);
        g_OculusPause = OculusPauseState();
        SetVRPlayerPauseFunctions({[]() { return g_OculusPause.state; }, [](int state, bool) {
                                       g_OculusPause.state = state;
                                   }});
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        Use(ORVEL_OVRPLUGIN_PATH);
    }
    // The device is unregistered before it is deleted, so the global registration does not outlive
    // the object. The table of entry points is emptied only afterwards, and the base class goes
    // last because the camera objects belong to it.
    void TearDown() override
    {
        SetIVRDevice(nullptr);
        if (device != nullptr)
            ORVEL_DELETE(device, kMemVR);
        device = nullptr;
        s_OVRPlugin = OVRPlugin();
        SetVRPluginLoader(nullptr);
        SetVRPlayerPauseFunctions({nullptr, nullptr});
        SetVRStartupEnvironment(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        SetRealGfxDevice(nullptr);
        CameraTest::TearDown();
    }

    /// Loads the stand-in built at path (a fresh record) and resets its answers.
    void Use(const char* path)
    {
        // Can be called several times in a test to change variant. Any answer set earlier is lost
        // through the reset, so switches such as SetPresent must follow this call, and must come
        // before the device is made if they are to affect its start.
        g_OculusLibrary = path;
        SetVRPluginLoader(&LoadOculusStandIn);
        // This handle is for the test's own lookups; the device loads the same path through the
        // hook. Both have to reach the same loaded library, or the switches set here would not
        // change what the device sees.
        m_Library = LoadDynamicLibrary(path);
        ASSERT_NE(nullptr, m_Library) << path;
        // Drops the entry points taken from the variant used before, so that none of them stays in
        // the table when the next device loads.
        s_OVRPlugin = OVRPlugin();
        Control<void (*)()>("ovrpstandin_Reset")();
    }
    template<class Function>
    Function Control(const char* name)
    {
        // The cast is unchecked: the caller must spell out the exact signature of the exported
        // control, as in Control<void (*)(int, int)> for the eye texture size.
        Function function = reinterpret_cast<Function>(LookupSymbol(m_Library, name));
        EXPECT_NE(nullptr, function) << name;
        return function;
    }
    void SetSwitch(const char* name, int value) { Control<void (*)(int)>(name)(value); }

    /// The recorded calls, "name(arguments)", without their threads.
    std::vector<std::string> Calls(bool withThreads = false)
    {
        // Asked twice: with no buffer it only tells the size, then it fills a string of that size.
        // Going through c_str() below cuts the text at its first zero byte, so padding or a
        // terminator does not become part of the last line.
        auto copy = Control<int (*)(char*, int)>("ovrpstandin_CopyCalls");
        std::string text(copy(nullptr, 0), '\0');
        copy(&text[0], (int)text.size());
        std::vector<std::string> calls;
        std::istringstream lines(text.c_str());
        std::string line;
        // A recorded line such as "ovrp_Update(0) thread 123" becomes "ovrp_Update(0)". A line
        // without the thread part is kept whole, since substr then runs to the end.
        while (std::getline(lines, line))
            calls.push_back(withThreads ? line : line.substr(0, line.find(" thread ")));
        return calls;
    }
    void ClearCalls()
    {
        // Resetting would forget the runtime's state: read the record up to here instead.
        m_CallsSeen = Calls().size();
    }
    // Returns what was recorded since the last ClearCalls without moving the mark, so asking twice
    // gives the earlier calls again.
    std::vector<std::string> NewCalls()
    {
        std::vector<std::string> all = Calls();
        // The record can be shorter than the mark if Use reset it in between. With a mark of 10
        // and 4 calls left, min gives 4 and the result is empty instead of a range starting past
        // the end.
        return std::vector<std::string>(all.begin() + (long)std::min(m_CallsSeen, all.size()), all.end());
    }
    // Matches by prefix, so the caller decides how exact it is: "ovrp_BeginFrame(0)" counts one
    // frame's call, while "ovrp_EndFrame(" counts the calls for whatever frame, and its
    // parenthesis keeps longer names out.
    static int Count(const std::vector<std::string>& calls, const std::string& prefix)
    {
        int count = 0;
        for (const std::string& call : calls)
            count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }

    /// A device made and initialised on the stand-in, registered.
    VRDeviceOculus& NewDevice()
    {
        // Overwrites the pointer that TearDown deletes. A test that makes several devices must
        // therefore delete the previous one and clear the pointer first, as the loops below do.
        device = static_cast<VRDeviceOculus*>(CreateOculusVRDevice());
        SetIVRDevice(device);
        EXPECT_TRUE(device->Initialize());
        return *device;
    }
    /// A device in play mode with the fake headset present.
    VRDeviceOculus& PlayingDevice(bool expectActive = true)
    {
        // The headset is made present before the device exists, because play-mode entry disables a
        // device that finds none. Pass false for expectActive where the runtime's answers are
        // meant to keep the device from working.
        SetSwitch("ovrpstandin_SetPresent", 1);
        VRDeviceOculus& oculus = NewDevice();
        oculus.EnterPlayMode();
        if (expectActive)
        {
            EXPECT_TRUE(oculus.GetActive());
        }
        return oculus;
    }
    /// A stereo camera the device renders.
    Camera& ActiveCamera(VRDeviceOculus& oculus)
    {
        Camera& camera = NewCamera();
        camera.SetTargetEye(3);
        // This names the camera whose target SetStereoRenderTarget later redirects. It also waits
        // for a pending frame fence, so tests that look at fences clear the list of waits
        // afterwards.
        oculus.SetActiveCameraPreRender(&camera);
        return camera;
    }
    // One turn of the player loop without rendering. Update comes after BeginFrame so that
    // tracking is asked for the frame just begun.
    void Frame(VRDeviceOculus& oculus)
    {
        oculus.BeginFrame();
        oculus.Update();
        oculus.EndFrame();
    }

    OculusGfxDevice gfx;
    VRDeviceOculus* device = nullptr;
    void* m_Library = nullptr;
    size_t m_CallsSeen = 0;
    bool m_WasPlaying = false;
};

TEST_F(OculusDeviceTest, VariantsWithoutEntryPointsLoadAsTheirStatusEntriesAllow)
{
    // Only the newer status entry may be absent on its own. Lacking the older one stops the load
    // with a message of its own form, while ordinary missing symbols are gathered, so that one
    // attempt names both ovrp_EndEye and ovrp_GetCaps.
    const struct
    {
        const char* path;
        bool loads;
        std::vector<std::string> messages;
    } cases[] = {
        {ORVEL_OVRPLUGIN_PATH, true, {}},
        {ORVEL_OVRPLUGINNOSTATUS2_PATH, true, {}},
        {ORVEL_OVRPLUGINNOSTATUS_PATH, false, {"VR: Oculus could not be loaded: ovrp_GetStatus."}},
        {ORVEL_OVRPLUGINNOENDEYEGETCAPS_PATH, false,
         {"VR: Oculus could not be loaded: Failed to load symbol ovrp_EndEye.",
          "VR: Oculus could not be loaded: Failed to load symbol ovrp_GetCaps."}},
    };
    for (const auto& c : cases)
    {
        Use(c.path);
        LogCapture log;
        // A local table is filled, which leaves the shared s_OVRPlugin empty for the device made
        // at the end of the test.
        OVRPlugin plugin = {};
        EXPECT_EQ(c.loads, LoadOVRPlugin(&plugin, "OVRPlugin")) << c.path;
        // Each missing name once, in the order tried (the library loader adds its own lines).
        std::vector<std::string> messages;
        // Keeps the plug-in's own messages and strips trailing newlines, so the comparison does
        // not depend on how the log ends a line.
        for (const auto& message : log.Messages())
            if (message.first.compare(0, 4, "VR: ") == 0)
                messages.push_back(message.first.substr(0, message.first.find_last_not_of('\n') + 1));
        EXPECT_EQ(c.messages, messages) << c.path;
    }
    // Without "ovrp_GetStatus2" the older status word answers.
    Use(ORVEL_OVRPLUGINNOSTATUS2_PATH);
    SetSwitch("ovrpstandin_SetPresent", 1);
    VRDeviceOculus& oculus = NewDevice();
    EXPECT_FALSE(s_OVRPlugin.hasGetStatus2);
    EXPECT_FALSE(oculus.GetDevicePresent()) << "not initialised yet";
    oculus.EnterPlayMode();
    EXPECT_TRUE(oculus.GetDevicePresent());
    EXPECT_TRUE(oculus.GetApplicationHasVRFocus());
    SetSwitch("ovrpstandin_SetFocus", 0);
    EXPECT_FALSE(oculus.GetApplicationHasVRFocus());
    EXPECT_FALSE(oculus.ShouldQuit()) << "the older word's bit 1 is both focus and the quit request";
}

TEST_F(OculusDeviceTest, TheModuleFallsBackToTheNullDeviceWhenEntryPointsAreMissing)
{
    Use(ORVEL_OVRPLUGINNOENDEYEGETCAPS_PATH);
    // The loop callbacks are global and creating the module may change them, so they are put back
    // for the tests that follow.
    const PlayerLoopCallbacks saved = gPlayerLoopCallbacks;
    LogCapture log;
    CreateVRModule(kVRDeviceOculus);
    EXPECT_EQ(1, log.Count("[VRDevice] Initialization of device oculus failed."));
    ASSERT_NE(nullptr, GetVRDevice());
    EXPECT_EQ(kVRDeviceNone, GetVRDevice()->GetDeviceType());
    // The null device needs no frame callbacks, so the player loop must be left without a VR hook
    // after the fallback.
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.VRBeginFrame);
    CleanupVRModule();
    gPlayerLoopCallbacks = saved;
}

TEST_F(OculusDeviceTest, RenderAPIsMapToTheRuntimesNumbers)
{
    // Renderers without a number of their own give 0, and so do values outside the enumeration
    // such as -1 and 99. The lookup must not index a table with them unchecked.
    const struct
    {
        int renderer;
        int api;
    } cases[] = {{0, 1}, {17, 1}, {1, 3}, {2, 5}, {8, 2}, {11, 2}, {16, 0}, {4, 0}, {18, 0}, {-1, 0}, {99, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.api, GetRenderAPIType(c.renderer)) << c.renderer;
}

TEST_F(OculusDeviceTest, EnteringPlayModeStartsTheRuntimeWithTheRendererAndCapabilities)
{
    // The runtime offers 48 in each row, but what is sent back depends on the renderer: nothing
    // for OpenGL Core, the same 48 for Metal, and for Direct3D 11 bit 4 added, 48 | 4 = 52.
    const struct
    {
        GfxDeviceRenderer renderer;
        unsigned runtimeCaps;
        const char* initialize;
        const char* setCaps;
    } cases[] = {
        {kGfxRendererOpenGLCore, 48, "ovrp_Initialize(1)", "ovrp_SetCaps(0)"},
        {kGfxRendererMetal, 48, "ovrp_Initialize(0)", "ovrp_SetCaps(48)"},
        {kGfxRendererD3D11, 48, "ovrp_Initialize(5)", "ovrp_SetCaps(52)"},
    };
    for (const auto& c : cases)
    {
        gfx.SetRendererForTests(c.renderer);
        Use(ORVEL_OVRPLUGIN_PATH);
        Control<void (*)(unsigned)>("ovrpstandin_SetCaps")(c.runtimeCaps);
        SetSwitch("ovrpstandin_SetPresent", 1);
        // The graphics device outlives the loop's rounds, so its record is emptied for each of
        // them; the runtime's record is reset by Use.
        gfx.calls.clear();
        VRDeviceOculus& oculus = NewDevice();
        oculus.EnterPlayMode();
        const std::vector<std::string> calls = Calls();
        // Fatal on purpose: with fewer than six calls, begin() + 6 on the next step would lie past
        // the end.
        ASSERT_GE(calls.size(), 6u);
        const std::vector<std::string> start(calls.begin(), calls.begin() + 6);
        // The order matters as much as the calls: the runtime is initialised before it takes
        // settings, and the window comes last. 4294967295 is -1 as an unsigned number, the index
        // before a frame has begun; the first BeginFrame then carries 0.
        EXPECT_EQ((std::vector<std::string>{"ovrp_PreInitialize()", c.initialize, "ovrp_SetFloat(12, 1)", c.setCaps,
                                            "ovrp_Update(4294967295)", "ovrp_SetupDistortionWindow()"}),
                  start)
            << c.initialize;
        EXPECT_TRUE(oculus.GetDistortionWindow());
        // Equal counts show that each bracket opened is closed again, so the graphics device is
        // told when the plug-in has finished with its state.
        EXPECT_EQ(gfx.CountCalls("BeforePluginRender"), gfx.CountCalls("AfterPluginRender"));
        EXPECT_LE(2, gfx.CountCalls("BeforePluginRender")) << "each event's calls are bracketed";
        // The graphics device runs the events here on the calling thread.
        const std::string self = " thread " + std::to_string((unsigned long long)pthread_self());
        for (const std::string& call : Calls(true))
            EXPECT_NE(std::string::npos, call.find(self)) << call;
        SetIVRDevice(nullptr);
        ORVEL_DELETE(device, kMemVR);
        device = nullptr;
    }
}

TEST_F(OculusDeviceTest, PlayModePauseAndFailuresOfTheRuntime)
{
    VRDeviceOculus& oculus = PlayingDevice();
    ClearCalls();
    oculus.EnterPlayMode();
    EXPECT_TRUE(NewCalls().empty()) << "a second entry while active does nothing";

    // Pausing destroys the distortion window and resuming sets it up again, without shutting the
    // runtime down. The exact list of two calls would show a stray Shutdown or Initialize.
    oculus.SetPause(true);
    oculus.SetPause(false);
    EXPECT_EQ((std::vector<std::string>{"ovrp_DestroyDistortionWindow()", "ovrp_SetupDistortionWindow()"}), NewCalls());

    ClearCalls();
    gfx.recovers = false;
    {
        // The capture spans both calls, so the count of 1 also says that pausing does not report
        // the lost device a second time.
        LogCapture log;
        oculus.SetPause(true);
        oculus.SetPause(false);
        EXPECT_EQ(1, log.Count("Could not recreate Oculus VR window because GfxDevice is in an invalid state (device lost)"));
    }
    EXPECT_EQ(1, Count(NewCalls(), "ovrp_SetupDistortionWindow")) << "the window event is sent anyway";
}

TEST_F(OculusDeviceTest, TheRuntimesRefusalsDisableTheDevice)
{
    // Three ways in which the start can be refused. Each must warn, switch the device off and
    // leave no eye textures behind.
    const struct
    {
        const char* control;
        int value;
        const char* warning;
    } cases[] = {
        {"ovrpstandin_SetFailInitialize", 1, "Bad config or LibOVR not found. VR disabled."},
        {"ovrpstandin_SetRefuseCaps", 1, "Could not set Oculus caps. VR disabled."},
        {"ovrpstandin_SetPresent", 0, "Oculus HMD not present. VRSettings.enabled set to false."},
    };
    for (const auto& c : cases)
    {
        Use(ORVEL_OVRPLUGIN_PATH);
        // Present comes first so that the first two rows fail for their own reason only. The third
        // row's control then overrides it with 0.
        SetSwitch("ovrpstandin_SetPresent", 1);
        SetSwitch(c.control, c.value);
        LogCapture log;
        VRDeviceOculus& oculus = NewDevice();
        oculus.EnterPlayMode();
        // At least once rather than exactly once: the test does not fix how often the warning may
        // be repeated.
        EXPECT_LE(1, log.Count(c.warning)) << c.control;
        EXPECT_FALSE(oculus.GetEnabled()) << c.control;
        // Counts the textures that exist instead of the slots, since a list with only null entries
        // is also an acceptable result.
        int created = 0;
        for (size_t i = 0; i < oculus.GetEyeTextureCount(); ++i)
            created += oculus.GetEyeTexture(i) != nullptr ? 1 : 0;
        EXPECT_EQ(0, created) << c.control;
        SetIVRDevice(nullptr);
        ORVEL_DELETE(device, kMemVR);
        device = nullptr;
    }
}

TEST_F(OculusDeviceTest, RunInBackgroundIsForcedWhileEnabledAndRestoredWhenDisabled)
{
    // Starts from false so that the forced value can be told from the project's own. Both ways
    // out, disabling and leaving play mode, must give the project's value back.
    GetPlayerSettings().runInBackground = false;
    VRDeviceOculus& oculus = PlayingDevice();
    EXPECT_TRUE(GetPlayerSettings().runInBackground);
    oculus.SetEnabled(false);
    EXPECT_FALSE(GetPlayerSettings().runInBackground) << "the project's setting";
    oculus.SetEnabled(true);
    EXPECT_TRUE(GetPlayerSettings().runInBackground);
    oculus.ExitPlayMode();
    EXPECT_FALSE(GetPlayerSettings().runInBackground);
}

TEST_F(OculusDeviceTest, FramesWalkTheBuffersOfEyeMajorTextures)
{
    // Two eyes with two buffers each make four textures, stored eye by eye: index = eye * buffer
    // count + buffer. Indices 0 and 1 are the left eye's, 2 and 3 the right eye's.
    VRDeviceOculus& oculus = PlayingDevice();
    ASSERT_EQ(2, oculus.GetBufferCount());
    ASSERT_EQ(4u, oculus.GetEyeTextureCount());
    for (size_t i = 0; i < 4; ++i)
    {
        ASSERT_NE(nullptr, oculus.GetEyeTexture(i));
        EXPECT_TRUE(oculus.GetEyeTexture(i)->IsCreated());
        EXPECT_EQ(61, oculus.GetEyeTexture(i)->GetHideFlags());
        EXPECT_EQ(640, oculus.GetEyeTexture(i)->GetWidth());
    }
    Camera& camera = ActiveCamera(oculus);
    ClearCalls();
    Frame(oculus);
    EXPECT_EQ(0u, oculus.GetFrameIndex()) << "the first frame after play-mode entry";
    EXPECT_EQ(0, oculus.GetCurrentBuffer());
    const std::vector<std::string> first = NewCalls();
    EXPECT_EQ(1, Count(first, "ovrp_BeginFrame(0)"));
    EXPECT_EQ(1, Count(first, "ovrp_EndFrame(0)"));
    EXPECT_EQ(1, Count(first, "ovrp_Update(0)")) << "tracking for the frame begun";
    const unsigned frameFence = VRDeviceOculus::GetFrameFence();
    EXPECT_NE(0u, frameFence) << "the next stereo camera waits for this frame";
    // Frames 1 to 5 follow frame 0, so the index ends at 5 and the buffer at 5 % 2 = 1. The right
    // eye's texture is then 1 * 2 + 1 = 3 and the left eye's 0 * 2 + 1 = 1, which the targets
    // below confirm.
    for (int frame = 1; frame <= 5; ++frame)
        Frame(oculus);
    EXPECT_EQ(5u, oculus.GetFrameIndex());
    EXPECT_EQ(1, oculus.GetCurrentBuffer());
    oculus.SetStereoRenderTarget(1);
    EXPECT_EQ(oculus.GetEyeTexture(3), camera.GetTargetTexture());
    oculus.SetStereoRenderTarget(0);
    EXPECT_EQ(oculus.GetEyeTexture(1), camera.GetTargetTexture());
    const unsigned lastFence = VRDeviceOculus::GetFrameFence();
    // The list still holds earlier waits; emptied, it must contain exactly the last frame's fence
    // after the camera starts. The fence is used up by that wait and reads 0 afterwards, so a
    // second camera in the frame has nothing to wait for.
    gfx.waited.clear();
    oculus.SetActiveCameraPreRender(&camera);
    EXPECT_EQ(std::vector<unsigned>{lastFence}, gfx.waited) << "waited for at the camera's start";
    EXPECT_EQ(0u, VRDeviceOculus::GetFrameFence());
}

TEST_F(OculusDeviceTest, RenderScaleReachesTheRuntimeClampedAndRecreatesTheEyeTextures)
{
    // The scale is held between 0.01 and 4 before it is sent: 6.5 becomes 4, 0.002 becomes 0.01,
    // and 1.5 passes unchanged.
    VRDeviceOculus& oculus = PlayingDevice();
    const struct
    {
        float scale;
        const char* sent;
    } cases[] = {{6.5f, "ovrp_SetFloat(12, 4)"}, {0.002f, "ovrp_SetFloat(12, 0.01)"}, {1.5f, "ovrp_SetFloat(12, 1.5)"}};
    for (const auto& c : cases)
    {
        // The instance ID is compared and not the address, because a new texture may be placed
        // where the deleted one was.
        const int before = oculus.GetEyeTexture(0)->GetInstanceID();
        ClearCalls();
        oculus.SetRenderScale(c.scale);
        // Recreating the textures can cause other runtime calls too, so only the float settings
        // are picked out and their order compared.
        std::vector<std::string> floats;
        for (const std::string& call : NewCalls())
            if (call.compare(0, 13, "ovrp_SetFloat") == 0)
                floats.push_back(call);
        EXPECT_EQ((std::vector<std::string>{"ovrp_SetFloat(13, 1)", c.sent}), floats) << c.scale;
        EXPECT_EQ(4u, oculus.GetEyeTextureCount());
        ASSERT_NE(nullptr, oculus.GetEyeTexture(0));
        EXPECT_NE(before, oculus.GetEyeTexture(0)->GetInstanceID()) << "new eye textures at " << c.scale;
    }
}

TEST_F(OculusDeviceTest, EyePosesBecomeNodePosesInTheEnginesHandedness)
{
    VRDeviceOculus& oculus = PlayingDevice();
    auto setPose = Control<void (*)(int, const float*)>("ovrpstandin_SetEyePose");
    // The layout is a quaternion x, y, z, w followed by a position x, y, z. Turning the z axis
    // round negates the position's z and the quaternion's x and y: 0.25 becomes -0.25 and the
    // rotation's 0.6 becomes -0.6, while w stays 0.8.
    const float pose[7] = {0.0f, 0.6f, 0.0f, 0.8f, 0.4f, -0.1f, 0.25f};
    setPose(0, pose);
    setPose(1, pose);
    ActiveCamera(oculus);
    oculus.Update();
    const Vector3f position = oculus.GetLocalPosition(kVRNodeLeftEye);
    EXPECT_NEAR(0.4f, position.x, 1e-6f);
    EXPECT_NEAR(-0.1f, position.y, 1e-6f);
    EXPECT_NEAR(-0.25f, position.z, 1e-6f);
    const Quaternionf rotation = oculus.GetLocalRotation(kVRNodeLeftEye);
    EXPECT_NEAR(-0.6f, rotation.y, 1e-6f);
    EXPECT_NEAR(0.8f, rotation.w, 1e-6f);

    // Eyes given q and -q: the head's rotation is q, its position the midpoint.
    const float left[7] = {0.1f, 0.2f, 0.3f, 0.927362f, -0.03f, 1.6f, 0.0f};
    // q and -q are the same rotation, yet adding them component by component gives zero, which
    // cannot be normalised. The signs have to be aligned before averaging. The positions -0.03 and
    // 0.03 average to 0, and the height stays 1.6.
    const float right[7] = {-0.1f, -0.2f, -0.3f, -0.927362f, 0.03f, 1.6f, 0.0f};
    setPose(0, left);
    setPose(1, right);
    oculus.Update();
    for (VRNode node : {kVRNodeHead, kVRNodeCenterEye})
    {
        const Quaternionf head = oculus.GetLocalRotation(node);
        EXPECT_NEAR(-0.1f, head.x, 1e-5f) << node;
        EXPECT_NEAR(-0.2f, head.y, 1e-5f) << node;
        EXPECT_NEAR(0.3f, head.z, 1e-5f) << node;
        EXPECT_NEAR(0.927362f, head.w, 1e-5f) << node;
        EXPECT_NEAR(0.0f, oculus.GetLocalPosition(node).x, 1e-6f) << node;
        EXPECT_NEAR(1.6f, oculus.GetLocalPosition(node).y, 1e-6f) << node;
    }
    // A number outside the tracked nodes must be answered with the zero vector and not read beyond
    // the stored poses.
    const Vector3f outside = oculus.GetLocalPosition(static_cast<VRNode>(7));
    EXPECT_EQ(0.0f, outside.x + outside.y + outside.z);

    // The stand-in's frustum: 60 degrees and a 4/3 tangent ratio.
    EXPECT_NEAR(60.0f, oculus.GetFieldOfView(), 1e-3f);
    EXPECT_NEAR(4.0f / 3.0f, oculus.GetAspect(), 1e-5f);
    EXPECT_EQ("Stand-in HMD", oculus.GetDeviceModel());
    EXPECT_FALSE(oculus.ShouldQuit());
    SetSwitch("ovrpstandin_SetQuit", 1);
    EXPECT_TRUE(oculus.ShouldQuit());
}

TEST_F(OculusDeviceTest, UnusableAnswersOfTheRuntimeAreNotUsed)
{
    VRDeviceOculus& oculus = PlayingDevice();
    Camera& camera = ActiveCamera(oculus);
    oculus.Update();
    const Vector3f before = oculus.GetLocalPosition(kVRNodeHead);
    const float nan = std::nanf("");
    // Only the left eye's pose is spoiled; the right eye's stays valid. The head depends on both,
    // so it must keep its former position instead of taking on the NaN.
    const float badPose[7] = {nan, 0.0f, 0.0f, 1.0f, nan, 0.0f, 0.0f};
    Control<void (*)(int, const float*)>("ovrpstandin_SetEyePose")(0, badPose);
    const float badFrustum[4] = {0.1f, 100.0f, nan, 0.0f};
    Control<void (*)(const float*)>("ovrpstandin_SetFrustum")(badFrustum);
    oculus.Update();
    const Vector3f after = oculus.GetLocalPosition(kVRNodeHead);
    EXPECT_EQ(before.x, after.x);
    // A NaN written to the camera's transform would spread to the matrices computed from it, so
    // the check goes as far as the scene object and not only the device's answer.
    EXPECT_TRUE(std::isfinite(camera.GetGameObject().GetComponentTransform().GetPosition().x));
    EXPECT_NEAR(60.0f, oculus.GetFieldOfView(), 1e-3f) << "kept";
    EXPECT_NEAR(4.0f / 3.0f, oculus.GetAspect(), 1e-5f) << "kept";

    // Buffer counts and eye sizes the device cannot use.
    const struct
    {
        int buffers;
        int width;
        int height;
        bool warns;
    } cases[] = {{0, 640, 480, false}, {9, 640, 480, true}, {2, 0, 480, true}, {2, 640, 1 << 20, true}};
    for (const auto& c : cases)
    {
        Use(ORVEL_OVRPLUGIN_PATH);
        SetSwitch("ovrpstandin_SetBufferCount", c.buffers);
        Control<void (*)(int, int)>("ovrpstandin_SetEyeTextureSize")(c.width, c.height);
        LogCapture log;
        SetIVRDevice(nullptr);
        ORVEL_DELETE(device, kMemVR);
        device = nullptr;
        VRDeviceOculus& other = PlayingDevice(false);
        EXPECT_EQ(0u, other.GetEyeTextureCount()) << c.buffers << " " << c.width << "x" << c.height;
        EXPECT_EQ(c.warns ? 1 : 0, log.Count("Could not create Oculus eye textures. VR disabled."));
        Camera& own = ActiveCamera(other);
        // With an empty texture list, the right eye's index has nothing to point at. The call must
        // leave the camera's target alone, and PostRender must cope with having no left eye to
        // show.
        other.SetStereoRenderTarget(1);
        other.PostRender();
        EXPECT_EQ(nullptr, own.GetTargetTexture()) << "the camera keeps its own target";
    }
}
}

namespace
{
// Adds the copy shader that the device view is drawn with, so that PostRender has a material whose
// texture transform can be read back.
class OculusDeviceViewTest : public OculusDeviceTest
{
protected:
    void SetUp() override
    {
        OculusDeviceTest::SetUp();
        // Drops a material cached by an earlier test, so that the next lookup finds the shader
        // registered just below.
        CleanupImageFilterGlobals(nullptr);
        m_Copy.reset(new ShaderTests::ShaderObject());
        (*m_Copy)->SetScript(OrvelStr(MaterialTests::PlainShaderText("Hidden/BlitCopy", "_MainTex (\"T\", 2D) = \"white\" {}").c_str()));
        ShaderTests::EnsureScriptMapper().AddShader(*m_Copy->get());
    }
    void TearDown() override
    {
        // The cached copy material goes before the shader object it was made from, which is
        // released last, after the base class has cleaned up.
        CleanupImageFilterGlobals(nullptr);
        OculusDeviceTest::TearDown();
        m_Copy.reset();
    }
    std::unique_ptr<ShaderTests::ShaderObject> m_Copy;
};

TEST_F(OculusDeviceViewTest, TheDeviceViewShowsTheLeftEyeCroppedAtTheCentreToTheWindowsShape)
{
    const struct
    {
        int windowWidth, windowHeight, eyeWidth, eyeHeight;
        // Scale in x and y, then offset in x and y, in texture coordinates. The longer side is
        // cropped to the ratio of the two shapes: a 480x640 window on a square eye keeps 480 / 640
        // = 0.75 of the width and starts at (1 - 0.75) / 2 = 0.125.
        Vector4f scaleAndOffset;
    } cases[] = {
        // A window wider than the eye: its full width, a quarter of its height cropped, half at each end.
        {640, 480, 800, 800, Vector4f(1.0f, 0.75f, 0.0f, 0.125f)},
        {480, 640, 800, 800, Vector4f(0.75f, 1.0f, 0.125f, 0.0f)},
        {640, 480, 640, 480, Vector4f(1.0f, 1.0f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        Use(ORVEL_OVRPLUGIN_PATH);
        // Has to stand between Use, which resets the size, and PlayingDevice, which creates the
        // eye textures from it.
        Control<void (*)(int, int)>("ovrpstandin_SetEyeTextureSize")(c.eyeWidth, c.eyeHeight);
        GetHeadlessScreenManagerPtr()->SetSize(c.windowWidth, c.windowHeight);
        VRDeviceOculus& oculus = PlayingDevice();
        ActiveCamera(oculus);
        // The view is drawn here. The crop stays set on the shared copy material, which is why it
        // can be read afterwards without looking at pixels.
        oculus.PostRender();
        Orvel::Material* copy = ImageFilters::GetBlitCopyMaterial();
        ASSERT_NE(nullptr, copy);
        const Vector4f got = copy->GetTextureScaleAndOffset(Lumora::FastPropertyName("_MainTex").index);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.scaleAndOffset[i], got[i], 1e-6f) << c.windowWidth << "x" << c.windowHeight << " " << i;
        SetIVRDevice(nullptr);
        ORVEL_DELETE(device, kMemVR);
        device = nullptr;
    }
}
}

namespace
{
/// The headset device over the threaded graphics device: a client on the
/// main thread and its worker replaying into the test's device.
class OculusThreadedTest : public OculusDeviceTest
{
protected:
    // Only the current device becomes the client; the real one remains the test's recording
    // device, into which the worker replays.
    void SetUp() override
    {
        OculusDeviceTest::SetUp();
        m_Client.reset(new GfxDeviceClient(true, 0));
        StartTestReplay(*m_Client, gfx);
        SetGfxDevice(m_Client.get());
    }
    // The order is strict. Play mode ends while the client is still current, so its last events
    // travel through the worker, and FinishRendering drains them before the headset device is
    // deleted. The client goes only after the current device has been set back, and the cleared
    // pointer keeps the base class from deleting the headset device again.
    void TearDown() override
    {
        SetReplayDelayMicroseconds(0);
        if (device != nullptr)
        {
            SetIVRDevice(device);
            device->ExitPlayMode();
        }
        m_Client->FinishRendering();
        SetIVRDevice(nullptr);
        if (device != nullptr)
            ORVEL_DELETE(device, kMemVR);
        device = nullptr;
        SetGfxDevice(&gfx);
        // The worker destroys the registered real device on its way out: not the test's.
        SetRealGfxDevice(nullptr);
        m_Client.reset();
        OculusDeviceTest::TearDown();
    }
    std::unique_ptr<GfxDeviceClient> m_Client;
};

TEST_F(OculusThreadedTest, PlayModeStartsTheRuntimeOnTheRenderThreadBeforeTheMainThreadGoesOn)
{
    // Slows the worker down, so that a main thread which failed to wait would read the record
    // before the runtime's calls had reached it.
    SetReplayDelayMicroseconds(500);
    VRDeviceOculus& oculus = PlayingDevice();
    // No finish: play-mode entry itself waited for the render thread.
    const std::vector<std::string> calls = Calls(true);
    const std::string self = " thread " + std::to_string((unsigned long long)pthread_self());
    std::vector<std::string> started;
    for (const std::string& call : calls)
    {
        const std::string name = call.substr(0, call.find('('));
        if (name == "ovrp_Initialize" || name == "ovrp_SetupDistortionWindow")
        {
            started.push_back(name);
            EXPECT_EQ(std::string::npos, call.find(self)) << "on the render thread: " << call;
        }
    }
    // Each call once and in this order: a repeated start would make the list longer and fail as
    // well.
    EXPECT_EQ((std::vector<std::string>{"ovrp_Initialize", "ovrp_SetupDistortionWindow"}), started);
    EXPECT_TRUE(oculus.GetDistortionWindow());
}

TEST_F(OculusThreadedTest, TheMainThreadStaysWithinOneFrameOfTheRenderThreadsSubmission)
{
    VRDeviceOculus& oculus = PlayingDevice();
    Camera& camera = ActiveCamera(oculus);
    // The render thread is made slow so that the main thread would run ahead if nothing held it.
    // What holds it is SetActiveCameraPreRender, which waits for the fence left by the previous
    // EndFrame: at frame 3, at least three frames must have ended.
    SetReplayDelayMicroseconds(3000);
    for (int frame = 0; frame < 5; ++frame)
    {
        oculus.BeginFrame();
        oculus.Update();
        oculus.SetActiveCameraPreRender(&camera);
        // The camera of frame k starts only after the runtime ended frame k - 1.
        EXPECT_LE(frame, Count(Calls(), "ovrp_EndFrame(")) << "frame " << frame;
        for (int eye = 0; eye < 2; ++eye)
        {
            oculus.SetStereoRenderTarget(eye);
            oculus.EndEye(eye);
        }
        oculus.EndFrame();
    }
    // No camera follows the fifth frame to wait for it, so the queue is drained before counting: 5
    // frames, and 5 * 2 = 10 eyes.
    m_Client->FinishRendering();
    EXPECT_EQ(5, Count(Calls(), "ovrp_EndFrame("));
    EXPECT_EQ(10, Count(Calls(), "ovrp_EndEye("));
}
}

namespace
{
// The recreation hook is a lambda without captures, so the requests are collected here. Nothing is
// recreated in the test, which leaves its device alive.
std::vector<VRDeviceType> g_OculusRecreations;

TEST_F(OculusDeviceTest, GraphicsSetUpAndCleanUpAndTheRuntimesLog)
{
    VRDeviceOculus& oculus = PlayingDevice();
    // Both settings start from values other than the expected ones, so the checks after
    // InitializeGfxResources can only pass if it changed them.
    GetPlayerSettings().d3d11FullscreenMode = 0;
    GetScreenManager().RequestOrientation(1);
    oculus.InitializeGfxResources();
    EXPECT_EQ(3, GetScreenManager().GetRequestedOrientation());
    EXPECT_EQ(1, GetPlayerSettings().d3d11FullscreenMode);

    ClearCalls();
    gfx.waited.clear();
    oculus.CleanupGfxResources();
    // The window is destroyed before the runtime it belongs to is shut down; the reverse order
    // would call into a runtime that has already stopped.
    EXPECT_EQ((std::vector<std::string>{"ovrp_DestroyDistortionWindow()", "ovrp_Shutdown()"}), NewCalls());
    EXPECT_EQ(1u, gfx.waited.size()) << "waits for the render thread";
    EXPECT_EQ(0u, oculus.GetEyeTextureCount());

    // Levels 0 and 1 are plain messages, 2 and 3 warnings. An unknown level such as -1 counts as a
    // warning, so that it is not overlooked.
    const struct
    {
        int level;
        int mode;
    } levels[] = {{0, kLogModeLog}, {1, kLogModeLog}, {2, kLogModeWarning}, {3, kLogModeWarning}, {-1, kLogModeWarning}};
    for (const auto& c : levels)
    {
        LogCapture log;
        OnLogMessage(c.level, "from the runtime");
        ASSERT_EQ(1u, log.Messages().size()) << c.level;
        EXPECT_EQ(0u, log.Messages()[0].first.find("from the runtime")) << c.level;
        // Masked because the mode may carry further flags; only the choice between message and
        // warning is compared.
        EXPECT_EQ(c.mode, log.Messages()[0].second & (kLogModeLog | kLogModeWarning)) << c.level;
    }
}

TEST_F(OculusDeviceTest, UpdatesFollowThePauseAndTheHeadsetComingAndGoing)
{
    g_OculusRecreations.clear();
    VRDevice::SetRecreateDeviceFunction([](VRDeviceType type) { g_OculusRecreations.push_back(type); });
    VRDeviceOculus& oculus = PlayingDevice();
    ActiveCamera(oculus);

    // The headset goes while the device is inactive, then returns: one recreation.
    oculus.SetEnabled(false);
    SetSwitch("ovrpstandin_SetPresent", 0);
    // While disabled, the device must not ask for its recreation, although the headset has gone.
    oculus.Update();
    EXPECT_TRUE(g_OculusRecreations.empty());
    SetSwitch("ovrpstandin_SetPresent", 1);
    oculus.SetEnabled(true);
    // Emptied after enabling, so that the next check counts only what Update itself requests.
    g_OculusRecreations.clear();
    oculus.Update();
    EXPECT_EQ(std::vector<VRDeviceType>{kVRDeviceOculus}, g_OculusRecreations);
    oculus.Update();
    EXPECT_EQ(1u, g_OculusRecreations.size()) << "once";

    // A paused player disables the device and asks for its recreation.
    g_OculusPause.state = 1;
    // The pause adds one request to the one already collected, hence the 2 below.
    oculus.Update();
    EXPECT_FALSE(oculus.GetEnabled());
    EXPECT_EQ(2u, g_OculusRecreations.size());
    g_OculusPause.state = 0;
    VRDevice::SetRecreateDeviceFunction(nullptr);
}
}

namespace
{
/// The headset device on the GL core device over Mesa's software rasteriser:
/// a stereo camera before a thin bar renders each eye into the eye textures of
/// the current buffer, and the device view shows the left eye in the window.
class OculusDeviceGLTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide);
        // Both a skip and a failed assertion in StartDevice return only from that function, so the
        // rest of the set-up has to be left out here explicitly.
        if (IsSkipped() || HasFatalFailure())
            return;
        CleanupImageFilterGlobals(nullptr);
        GetScriptMapper().AddShader(*MakeShaderFromBlob(
            DeferredShaders::BlitCopyText(), ShaderTests::MakeShaderBlob(DeferredShaders::BlitCopyPrograms())));
        m_Unlit = MakeShaderFromBlob(FixtureShaders::UnlitShaderText("Test/Unlit"),
                                     FixtureShaders::GLSLBlob(FixtureShaders::kUnlitGLSL));
        ScriptedVRStartup startup;
        startup.supported = true;
        ScriptedVRStartup::Install(startup);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        SetVRPluginLoader([](const char*) { return LoadDynamicLibrary(ORVEL_OVRPLUGIN_PATH); });
        m_Library = LoadDynamicLibrary(ORVEL_OVRPLUGIN_PATH);
        s_OVRPlugin = OVRPlugin();
        reinterpret_cast<void (*)()>(LookupSymbol(m_Library, "ovrpstandin_Reset"))();
        reinterpret_cast<void (*)(int)>(LookupSymbol(m_Library, "ovrpstandin_SetPresent"))(1);
        // Eye textures of the window's size and shape: the device view needs no cropping, and
        // columns in an eye and in the window can be compared directly. It must be set after the
        // reset and before play mode creates the textures.
        reinterpret_cast<void (*)(int, int)>(LookupSymbol(m_Library, "ovrpstandin_SetEyeTextureSize"))(kSide, kSide);
        m_Oculus = static_cast<VRDeviceOculus*>(CreateOculusVRDevice());
        SetIVRDevice(m_Oculus);
        ASSERT_TRUE(m_Oculus->Initialize());
        m_Oculus->EnterPlayMode();
        ASSERT_TRUE(m_Oculus->GetActive());
    }
    void TearDown() override
    {
        // Without a graphics device the set-up stopped early and there is nothing to undo.
        // Otherwise the headset device must leave play mode while the graphics device still
        // exists, since its textures live there.
        if (m_Device != nullptr)
        {
            if (m_Oculus != nullptr)
            {
                m_Oculus->ExitPlayMode();
                SetIVRDevice(nullptr);
                ORVEL_DELETE(m_Oculus, kMemVR);
            }
            s_OVRPlugin = OVRPlugin();
            SetVRPluginLoader(nullptr);
            SetVRStartupEnvironment(nullptr);
            SetIsWorldPlaying(m_WasPlaying);
            CleanupImageFilterGlobals(nullptr);
        }
        LlvmpipeRenderTest::TearDown();
    }

    Camera& StereoCamera()
    {
        Camera& camera = NewCamera();
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetFov(60.0f);
        // Nearer than the bar at 0.3, which would otherwise be clipped away.
        camera.SetNear(0.05f);
        camera.SetTargetEye(3);
        Frame();  // a first frame over the empty scene
        Mesh* box = NewObject<Mesh>(43);
        FixtureShaders::FillCube(*box);
        MeshRenderer& renderer = AddMeshObject(box, MakeColorMaterial(m_Unlit, ColorRGBAf(1, 1, 1, 1)),
                                               Vector3f(0, 0, kBarDistance));
        renderer.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(0.01f, 0.3f, 0.01f));
        return camera;
    }
    void Frame()
    {
        // Update sets the eye poses after the frame has begun and before the cameras draw, so the
        // image uses the tracking of its own frame.
        m_Oculus->BeginFrame();
        m_Oculus->Update();
        RenderFrame();
        m_Oculus->EndFrame();
    }
    /// The centre of the white run in the middle row of texture (null: the back buffer); -1 without one.
    float BarColumn(RenderTexture* texture)
    {
        // Reading back takes the active target, so the texture is made active first. Only one row
        // is read: 64 pixels of 4 bytes, hence the step of x * 4 below.
        RenderTexture::SetActive(texture, 0, (CubemapFace)-1, 0);
        std::vector<uint8_t> row((size_t)kSide * 4);
        ImageReference image(kSide, 1, kSide * 4, (TextureFormat)4, row.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, kSide / 2, kSide, 1, 0, 0));
        int first = -1, last = -1;
        for (int x = 0; x < kSide; ++x)
        {
            // White is near 255 and the background 0, so one channel is enough. The threshold of
            // 200 leaves out pixels that are only partly covered.
            if (row[(size_t)x * 4] > 200)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        // The mean of the first and last white pixel, so the bar's thickness does not shift the
        // result: 30 to 33 gives 31.5.
        return first < 0 ? -1.0f : (first + last) * 0.5f;
    }
    /// Where an eye 0.032 to the side sees the bar, with the runtime's 4/3 aspect.
    static float EyeColumn(float eyeX)
    {
        // An eye moved left sees the bar to the right. For -0.032 the slope is 0.032 / 0.3 =
        // 0.107; divided by tan(30 degrees) * 4 / 3 = 0.770 this gives 0.139, which is column 35.9
        // of 64. The right eye gets 27.1. Subtracting 0.5 turns a position between pixel edges
        // into a pixel index.
        const float ndc = (-eyeX / kBarDistance) / (std::tan(3.14159265f / 6.0f) * 4.0f / 3.0f);
        return (ndc * 0.5f + 0.5f) * kSide - 0.5f;
    }

    static constexpr int kSide = 64;
    static constexpr float kBarDistance = 0.3f;
    Shader* m_Unlit = nullptr;
    VRDeviceOculus* m_Oculus = nullptr;
    void* m_Library = nullptr;
    bool m_WasPlaying = false;
};

TEST_F(OculusDeviceGLTest, EachEyeRendersIntoItsTextureAndTheWindowShowsTheLeftEye)
{
    StereoCamera();
    Frame();
    // Read after EndFrame, the current buffer is still the one just rendered, because the index
    // moves on at BeginFrame. The left eye's texture is at that number and the right eye's one
    // buffer count further.
    const int buffer = m_Oculus->GetCurrentBuffer();
    RenderTexture* left = m_Oculus->GetEyeTexture((size_t)buffer);
    RenderTexture* right = m_Oculus->GetEyeTexture((size_t)(m_Oculus->GetBufferCount() + buffer));
    EXPECT_NEAR(EyeColumn(-0.032f), BarColumn(left), 1.5f);
    EXPECT_NEAR(EyeColumn(0.032f), BarColumn(right), 1.5f);
    // About 9 columns apart are expected, 35.9 against 27.1, so 4 allows for rasterisation yet
    // fails if both eyes used one view.
    EXPECT_GT(BarColumn(left) - BarColumn(right), 4.0f) << "the eyes see the bar at different places";
    EXPECT_NEAR(BarColumn(left), BarColumn(nullptr), 1.0f) << "the device view is the left eye";
}

TEST_F(OculusDeviceGLTest, InMirrorModeTheRightEyesTextureHoldsTheLeftEyesImage)
{
    Camera& camera = StereoCamera();
    camera.SetStereoMirrorMode(true);
    Frame();
    const int buffer = m_Oculus->GetCurrentBuffer();
    RenderTexture* right = m_Oculus->GetEyeTexture((size_t)(m_Oculus->GetBufferCount() + buffer));
    // Without mirroring this texture would show the bar near column 27.1; the left eye's 35.9 is
    // far enough away for the tolerance of 1.5 to tell them apart.
    EXPECT_NEAR(EyeColumn(-0.032f), BarColumn(right), 1.5f);
}
}
