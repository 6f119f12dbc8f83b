/*
 * Checks how the graphics device is chosen, created, wrapped in a client and destroyed, mostly
 * with fake factories in place of real back ends. A test sets a command line, which is parsed into
 * global force settings, registers factories and calls InitializeGfxDevice; it then looks at the
 * returned device, the threading mode, the log and the recorded factory calls. These settings are
 * process-wide, so the fixture resets them around each test, and loops over several cases reset
 * them between cases too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
/// Every factory call, in order: (renderer, level forced at the time).
std::vector<std::pair<int, int> > s_FactoryCalls;
// Null unless a test wants an ordered event log. It then points at that test's local vector, so
// the test has to set it back to null before the vector is gone.
std::vector<std::string>* s_Events = nullptr;

// Notes the call before making the device, together with the GL level in force at that moment. The
// caller owns the result, which is freed under the same memory label, kMemGfxDevice.
GfxDevice* MakeFakeDevice(GfxDeviceRenderer renderer, bool)
{
    s_FactoryCalls.emplace_back((int)renderer, g_ForcedGLLevel);
    if (s_Events != nullptr)
        s_Events->push_back("create device");
    return ORVEL_NEW(RecordingGfxDevice, kMemGfxDevice)(renderer);
}

// Records the attempt and then fails, so a test can read the whole fallback order from
// s_FactoryCalls.
GfxDevice* FailFakeDevice(GfxDeviceRenderer renderer, bool)
{
    s_FactoryCalls.emplace_back((int)renderer, g_ForcedGLLevel);
    return nullptr;
}

void BeforeGraphicsCallback()
{
    if (s_Events != nullptr)
        s_Events->push_back("before graphics");
}

/// Runs with a clean device state, the given command line and one processor.
class GfxDeviceSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved first, because SetCommandLine replaces the process-wide arguments.
        m_SavedArgc = GetArgc();
        m_SavedArgv = GetArgv();
        ResetState();
        // Fixes the default threading choice whatever machine runs the tests: with one processor
        // and no options the result is a non-threaded client.
        SetGfxDeviceProcessorCountOverride(1);
        SetBuildSettingsPtr(nullptr);
        s_FactoryCalls.clear();
    }
    void TearDown() override
    {
        // The device in use goes first and the API device behind it second, both before the
        // settings are reset. Many tests have already destroyed their device or never made one, so
        // both calls have to cope with there being none.
        DestroyGfxDevice();
        DestroyRealGfxDevice();
        ResetState();
        SetGfxDeviceProcessorCountOverride(0);
        SetBuildSettingsPtr(nullptr);
        // The strings and pointers set by SetCommandLine belong to the fixture, so the saved
        // arguments go back before it is destroyed.
        SetupArgv(m_SavedArgc, m_SavedArgv);
    }
    void ResetState()
    {
        ClearGfxDeviceFactoryOverrides();
        // Minus one means that nothing is forced; zero would be a real choice, kGfxRendererOpenGL.
        g_ForcedGfxRenderer = -1;
        g_ForcedGfxThreadingMode = kGfxThreadingModeNotForced;
        g_ForcedGLLevel = 0;
        g_ForcedNoGraphicsDevice = false;
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        // Other fixtures leave the texture ID map started: the set-up starts it itself.
        if (TextureIdMap::IsInitialized())
            TextureIdMap::Cleanup();
    }
    // Replaces the command line and parses it at once, so the force settings are in place when
    // this returns.
    void SetCommandLine(std::vector<std::string> options)
    {
        // The first entry takes the place of the program name; the options follow it.
        m_Arguments = {"player"};
        for (const std::string& option : options)
            m_Arguments.push_back(option);
        // The pointers are taken only once all strings are in place. Adding a string can move the
        // earlier ones in memory, which would leave their c_str pointers dangling.
        m_Pointers.clear();
        for (const std::string& argument : m_Arguments)
            m_Pointers.push_back(argument.c_str());
        SetupArgv((int)m_Pointers.size(), m_Pointers.data());
        ParseGfxDeviceArgs();
    }
    // Covers the whole renderer range, so whichever one the set-up picks, no real back end is
    // reached.
    void FakeAll(GfxDeviceFactory factory)
    {
        for (int renderer = 0; renderer < kGfxRendererCount; ++renderer)
            SetGfxDeviceFactoryOverride((GfxDeviceRenderer)renderer, factory);
    }

    // Owns the text that m_Pointers points into, so both have to be rebuilt together.
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Pointers;
    int m_SavedArgc = 0;
    const char* const* m_SavedArgv = nullptr;
};

TEST_F(GfxDeviceSetupTest, ParseGfxDeviceArgs)
{
    struct Case
    {
        std::vector<std::string> options;
        int renderer;
        int level;
        int threadingMode;
    };
    // Renderer -1, level 0 and threading mode 3 are the values with nothing forced. Options match
    // in any letter case but need the leading dash. When options conflict, a fixed preference
    // decides rather than the last one given: glcore45 followed by glcore32 gives level 6, that of
    // glcore32, and glcore41 followed by opengl gives renderer 0 with level 5.
    const Case cases[] = {
        {{}, -1, 0, 3},
        {{"-force-gfx-direct", "-force-gfx-st"}, -1, 0, 0},
        {{"-force-gfx-st", "-force-gfx-mt"}, -1, 0, 2},
        {{"-FORCE-GFX-MT"}, -1, 0, 1},
        {{"-force-glcore33"}, 17, 7, 3},
        {{"-force-glcore45", "-force-glcore32"}, 17, 6, 3},
        {{"-force-glcore"}, 17, 13, 3},
        {{"-force-glcore41", "-force-opengl"}, 0, 5, 3},
        {{"-force-opengl"}, 0, 5, 3},
        {{"force-glcore33"}, -1, 0, 3},
        {{"-force-metal"}, 16, 0, 3},
        {{"-force-metal", "-force-opengl"}, 0, 5, 3},
    };
    for (const Case& c : cases)
    {
        // The parsed settings are globals, so a value left by the previous case could hide an
        // option that does nothing.
        ResetState();
        SetCommandLine(c.options);
        EXPECT_EQ(c.renderer, g_ForcedGfxRenderer) << ::testing::PrintToString(c.options);
        EXPECT_EQ(c.level, g_ForcedGLLevel) << ::testing::PrintToString(c.options);
        EXPECT_EQ(c.threadingMode, g_ForcedGfxThreadingMode) << ::testing::PrintToString(c.options);
    }
    MetalStandIn::SetDeviceEnabled(false);
}

TEST_F(GfxDeviceSetupTest, ForceMetalSwitchesTheStandInDeviceOn)
{
    ResetState();
    SetCommandLine({"-force-opengl"});
    EXPECT_FALSE(MetalStandIn::IsDeviceEnabled());
    ResetState();
    SetCommandLine({"-force-metal"});
    EXPECT_TRUE(MetalStandIn::IsDeviceEnabled());
    MetalStandIn::SetDeviceEnabled(false);
}

// "-nographics" in batch mode: a client with no worker and no API device, which
// reports the Null renderer and leaves vertical sync to the device; no factory
// is asked. Outside batch mode the option changes nothing.
TEST_F(GfxDeviceSetupTest, NoGraphicsInBatchModeMakesNoApiDevice)
{
    struct Case
    {
        std::vector<std::string> options;
        bool withoutDevice;
    };
    const Case cases[] = {
        {{"-batchmode", "-nographics"}, true},
        {{"-NoGraphics", "-batchmode", "-force-glcore"}, true},
        {{"-nographics"}, false},
        {{"-batchmode"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        SetCommandLine(c.options);
        EXPECT_EQ(c.withoutDevice, g_ForcedNoGraphicsDevice);
        // Working factories are registered for the cases without a device as well, so an empty
        // call list proves that none was asked.
        FakeAll(&MakeFakeDevice);
        s_FactoryCalls.clear();
        // Starts from zero so that the 4 expected below can only have been set during this
        // initialisation.
        GetGraphicsCaps().maxVSyncCount = 0;
        GfxTestLogCapture log;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        EXPECT_EQ(c.withoutDevice, IsRunningWithoutGraphicsDevice());
        if (c.withoutDevice)
        {
            EXPECT_TRUE(s_FactoryCalls.empty());
            // Code that draws still gets a device object to call, but there is neither a worker
            // nor an API device behind it.
            GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
            ASSERT_NE(nullptr, client);
            EXPECT_EQ(nullptr, client->GetRealDevice());
            EXPECT_EQ(nullptr, client->GetGfxDeviceWorker());
            EXPECT_EQ(nullptr, GetRealGfxDevicePtr());
            EXPECT_EQ(kGfxRendererNull, device->GetRenderer());
            EXPECT_EQ(4, GetGraphicsCaps().maxVSyncCount);
            ASSERT_FALSE(log.consoleLines.empty());
            EXPECT_EQ("GfxDevice: no graphics device (-nographics); nothing is drawn\n", log.consoleLines[0]);
            // Commands are taken and go nowhere.
            device->BeginFrame();
            device->EndFrame();
        }
        else
        {
            EXPECT_FALSE(s_FactoryCalls.empty());
            EXPECT_NE(kGfxRendererNull, device->GetRenderer());
        }
        // Ends the case so that the next one starts without a device. If an ASSERT above leaves
        // the test early, TearDown does the same work.
        DestroyGfxDevice();
        DestroyRealGfxDevice();
        ResetState();
    }
}

TEST_F(GfxDeviceSetupTest, RendererTable)
{
    EXPECT_STREQ("PS3", GetGfxDeviceTypeName(kGfxRendererPS3));
    EXPECT_STREQ("OpenGL Core", GetGfxDeviceTypeName(kGfxRendererOpenGLCore));
    EXPECT_STREQ("Wii U", GetGfxDeviceTypeName(kGfxRendererWiiU));
    // Number 9 lies inside the table but has no name, so it gives an empty string; 21 and -1 lie
    // outside and give the fallback text.
    EXPECT_STREQ("", GetGfxDeviceTypeName((GfxDeviceRenderer)9));
    EXPECT_STREQ("Unknown device type", GetGfxDeviceTypeName((GfxDeviceRenderer)21));
    EXPECT_STREQ("Unknown device type", GetGfxDeviceTypeName((GfxDeviceRenderer)-1));
    EXPECT_FALSE(IsThreadableGfxDevice(kGfxRendererNull));
    EXPECT_TRUE(IsThreadableGfxDevice(kGfxRendererOpenGLCore));
    EXPECT_FALSE(IsThreadableGfxDevice((GfxDeviceRenderer)21));
    // A number far past the end has to be turned down by a range check, not looked up.
    EXPECT_FALSE(IsThreadableGfxDevice((GfxDeviceRenderer)1000000));
}

TEST_F(GfxDeviceSetupTest, NoOptionsOneProcessorMakesANonThreadedClientInFrontOfMetal)
{
    SetCommandLine({});
    SetGfxDeviceFactoryOverride(kGfxRendererMetal, &MakeFakeDevice);
    SetGfxDeviceFactoryOverride(kGfxRendererOpenGL, &MakeFakeDevice);
    GfxTestLogCapture log;
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(device, &GetGfxDevice());
    // InitializeGfxDevice has replaced the direct mode that ResetState had set.
    EXPECT_EQ(kGfxThreadingModeNonThreaded, GetGfxThreadingMode());
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(nullptr, client);
    EXPECT_FALSE(client->IsThreaded());
    ASSERT_NE(nullptr, client->GetRealDevice());
    EXPECT_EQ(kGfxRendererMetal, client->GetRealDevice()->GetRenderer());
    EXPECT_EQ(kGfxRendererMetal, device->GetRenderer());
    EXPECT_EQ(client->GetRealDevice(), &GetRealGfxDevice());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    // One call only: Metal, number 16, comes first and works, so the OpenGL factory is not asked
    // although it is registered. Level 0 means that none was forced.
    EXPECT_EQ((std::vector<std::pair<int, int> >{{16, 0}}), s_FactoryCalls);
    EXPECT_EQ((std::vector<std::string>{"GfxDevice: creating device client; threaded=0\n"}), log.consoleLines);
    // The plain cast is valid because MakeFakeDevice creates nothing but RecordingGfxDevice
    // objects.
    RecordingGfxDevice* real = static_cast<RecordingGfxDevice*>(client->GetRealDevice());
    // A client that is not threaded reports the new device once; the threaded client further down
    // does so twice.
    EXPECT_EQ(1, real->onDeviceCreatedCalls);
    EXPECT_FALSE(real->lastOnDeviceCreatedArg);
    EXPECT_TRUE(TextureIdMap::IsInitialized());

    // The client passes the operations on to the real device.
    device->BeginFrame();
    EXPECT_EQ(1, real->CountCalls("BeginFrame"));
}

TEST_F(GfxDeviceSetupTest, WithoutMetalTheOpenGLDeviceIsUsed)
{
    SetCommandLine({});
    // Metal has no factory here, so its attempt gives no device and the set-up moves on to OpenGL.
    SetGfxDeviceFactoryOverride(kGfxRendererOpenGL, &MakeFakeDevice);
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererOpenGL, device->GetRenderer());
    EXPECT_EQ(kGfxRendererOpenGL, GetRealGfxDevice().GetRenderer());
}

TEST_F(GfxDeviceSetupTest, ForceGfxDirectUsesTheApiDeviceItself)
{
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-force-gfx-direct"}, std::vector<std::string>{"-force-gfx-st", "-force-gfx-direct"}})
    {
        SetCommandLine(options);
        FakeAll(&MakeFakeDevice);
        GfxTestLogCapture log;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        EXPECT_NE(nullptr, dynamic_cast<RecordingGfxDevice*>(device));
        EXPECT_EQ(device, &GetGfxDevice());
        // No separate API device is stored in this mode. GetRealGfxDevice still answers, with the
        // device itself, while the pointer version stays null.
        EXPECT_EQ(nullptr, GetRealGfxDevicePtr());
        EXPECT_EQ(device, &GetRealGfxDevice());
        EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());
        EXPECT_TRUE(log.consoleLines.empty());
        DestroyGfxDevice();
        ResetState();
    }
}

TEST_F(GfxDeviceSetupTest, ForcedRendererAndLevel)
{
    struct Case
    {
        std::vector<std::string> options;
        int renderer;
        int level;
        const char* name;
    };
    const Case cases[] = {
        {{"-force-glcore33"}, 17, 7, "OpenGL Core"},
        {{"-force-glcore32", "-force-glcore45"}, 17, 6, "OpenGL Core"},
        {{"-force-glcore41", "-force-opengl"}, 0, 5, "OpenGL"},
    };
    for (const Case& c : cases)
    {
        SetCommandLine(c.options);
        FakeAll(&MakeFakeDevice);
        // Cleared for each case so that the list holds only the calls of the initialisation that
        // follows.
        s_FactoryCalls.clear();
        GfxTestLogCapture log;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        EXPECT_EQ(c.renderer, device->GetRenderer());
        // Checks that the forced renderer is tried alone and first, and that the forced level is
        // already set when its factory runs. For glcore32 with glcore45 the one call is (17, 6).
        EXPECT_EQ((std::vector<std::pair<int, int> >{{c.renderer, c.level}}), s_FactoryCalls);
        ASSERT_FALSE(log.consoleLines.empty());
        EXPECT_EQ(std::string("Forcing GfxDevice: ") + c.name + "\n", log.consoleLines[0]);
        DestroyGfxDevice();
        ResetState();
    }
}

TEST_F(GfxDeviceSetupTest, FailingForcedRendererFallsBackToBuildListThenMetalThenOpenGL)
{
    SetCommandLine({"-force-glcore"});
    // All attempts fail, so the recorded calls show the complete order in which renderers are
    // tried.
    FakeAll(&FailFakeDevice);
    BuildSettings settings(kMemBaseObject, kCreateObjectDefault);
    settings.m_GraphicsAPIs.push_back(kGfxRendererOpenGLES3x);
    settings.m_GraphicsAPIs.push_back(kGfxRendererNull);
    SetBuildSettingsPtr(&settings);
    GfxTestLogCapture log;
    EXPECT_EQ(nullptr, InitializeGfxDevice(0));
    EXPECT_EQ(17, s_FactoryCalls.at(0).first);
    std::vector<int> order;
    for (const auto& call : s_FactoryCalls)
        order.push_back(call.first);
    // The forced renderer 17 comes first, then the build list in its own order, 11 and 4, then
    // Metal, 16, and last OpenGL, 0.
    EXPECT_EQ((std::vector<int>{17, 11, 4, 16, 0}), order);
    EXPECT_FALSE(IsGfxDevice());
    // A failed start leaves nothing half set up: no device, direct threading and no texture ID
    // map. That lets the second attempt below start afresh.
    EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());
    EXPECT_FALSE(TextureIdMap::IsInitialized());

    // The renderer that works is taken, and nothing after it is tried.
    s_FactoryCalls.clear();
    SetGfxDeviceFactoryOverride(kGfxRendererNull, &MakeFakeDevice);
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererNull, device->GetRenderer());
    EXPECT_EQ(nullptr, dynamic_cast<GfxDeviceClient*>(device)); // not threadable: no client
    // Numbers 17 and 11 fail again and 4 now works, so 16 and 0 are not reached.
    EXPECT_EQ(3u, s_FactoryCalls.size());
}

TEST_F(GfxDeviceSetupTest, ForcedRendererOutsideTheTableIsNotForced)
{
    SetCommandLine({});
    // Set by hand to a number outside the renderer table. It has to be ignored, so the usual
    // choice of Metal is made and no forcing message is logged.
    g_ForcedGfxRenderer = 21;
    SetGfxDeviceFactoryOverride(kGfxRendererMetal, &MakeFakeDevice);
    GfxTestLogCapture log;
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererMetal, device->GetRenderer());
    for (const std::string& line : log.consoleLines)
        EXPECT_EQ(std::string::npos, line.find("Forcing"));
}

TEST_F(GfxDeviceSetupTest, SecondaryClientLeavesTheMainDevice)
{
    SetCommandLine({});
    SetGfxDeviceFactoryOverride(kGfxRendererMetal, &MakeFakeDevice);
    GfxDevice* main = InitializeGfxDevice(0);
    ASSERT_NE(nullptr, main);
    // Cleared after the main device exists, so the empty list checked below speaks for the
    // secondary client alone.
    s_FactoryCalls.clear();
    GfxDevice* secondary = InitializeGfxDevice(kGfxCreateSecondaryClient);
    ASSERT_NE(nullptr, secondary);
    EXPECT_NE(main, secondary);
    EXPECT_EQ(main, &GetGfxDevice());
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(secondary);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(nullptr, client->GetGfxDeviceWorker());
    EXPECT_EQ(GetRealGfxDevicePtr(), client->GetRealDevice()); // shares the API device
    EXPECT_TRUE(s_FactoryCalls.empty());
    // The secondary client was not installed as the current device, so TearDown would not free it.
    // It goes here, while the API device it shares still exists.
    ORVEL_DELETE(secondary, kMemGfxDevice);
}

TEST_F(GfxDeviceSetupTest, ClientWithoutWorker)
{
    GfxDevice* device = CreateClientGfxDevice(kGfxRendererMetal, kGfxCreateNoWorker);
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(nullptr, client->GetRealDevice());
    // The client was asked for Metal but has no device behind it, and in that case reports OpenGL.
    // The client made for "-nographics" reports the Null renderer instead.
    EXPECT_EQ(kGfxRendererOpenGL, client->GetRenderer());
    EXPECT_EQ(1, client->GetMaxBufferedFrames());
    EXPECT_EQ(0, client->GetCurrentGPU());
    client->BeginFrame(); // answers for itself
    EXPECT_FALSE(client->GetWireframe());
    // This client was never installed with SetGfxDevice, so the test has to free it.
    ORVEL_DELETE(device, kMemGfxDevice);
}

TEST_F(GfxDeviceSetupTest, ThreadedClientMovesOwnershipForCreation)
{
    SetGfxDeviceFactoryOverride(kGfxRendererOpenGLCore, &MakeFakeDevice);
    GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGLCore, kGfxCreateThreaded);
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(nullptr, client);
    EXPECT_TRUE(client->IsThreaded());
    EXPECT_EQ(kGfxThreadingModeThreaded, GetGfxThreadingMode());
    // Any ownership the main thread took during creation has been given back by now.
    EXPECT_EQ(0, client->GetThreadOwnershipCount());
    // Once on the render thread as it starts, once on the main thread while it
    // holds the device.
    EXPECT_EQ(2, static_cast<RecordingGfxDevice*>(client->GetRealDevice())->onDeviceCreatedCalls);
    EXPECT_FALSE(static_cast<RecordingGfxDevice*>(client->GetRealDevice())->lastOnDeviceCreatedArg);
    EXPECT_TRUE(client->GetGfxDeviceWorker()->IsReplaying());
    // Ownership is counted, so acquires can be nested: two of them give 2, two releases bring it
    // to 0, and a third release leaves it at 0 instead of going negative.
    client->AcquireThreadOwnership();
    client->AcquireThreadOwnership();
    EXPECT_EQ(2, client->GetThreadOwnershipCount());
    client->ReleaseThreadOwnership();
    client->ReleaseThreadOwnership();
    client->ReleaseThreadOwnership(); // one too many changes nothing
    EXPECT_EQ(0, client->GetThreadOwnershipCount());
    // Installs the client as the current device so that TearDown destroys it.
    SetGfxDevice(device);
}

TEST_F(GfxDeviceSetupTest, WorkerThatYieldsNoDeviceFreesTheClient)
{
    FakeAll(&FailFakeDevice);
    // With no device from the factory the caller gets null rather than an empty client. The
    // threading mode is direct afterwards and no API device stays registered.
    EXPECT_EQ(nullptr, CreateClientGfxDevice(kGfxRendererOpenGLCore, 0));
    EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());
    EXPECT_EQ(nullptr, GetRealGfxDevicePtr());
}

TEST_F(GfxDeviceSetupTest, CreateRealGfxDeviceWithoutBackEnds)
{
    // Without a registered factory only the OpenGL devices can be brought up here.
    for (int renderer : {16, 4, 2})
        EXPECT_EQ(nullptr, CreateRealGfxDevice((GfxDeviceRenderer)renderer, false)) << renderer;
    // The rest creates real GL contexts, which needs a display; without one the test ends here and
    // passes.
    if (!CGLIsDisplayAvailable())
        return;
    GfxDevice* legacy = CreateRealGfxDevice(kGfxRendererOpenGL, false);
    ASSERT_NE(nullptr, legacy);
    EXPECT_EQ(kGfxRendererOpenGL, legacy->GetRenderer());
    EXPECT_EQ(kGfxLevelLegacy, legacy->GetDeviceLevel());
    ORVEL_DELETE(legacy, kMemGfxDevice); // releases its master context too
    g_RequestedGLLevel = kGfxLevelLegacy;
    GfxDevice* core = CreateRealGfxDevice(kGfxRendererOpenGLCore, false);
    ASSERT_NE(nullptr, core);
    EXPECT_EQ(kGfxRendererOpenGLCore, core->GetRenderer());
    ORVEL_DELETE(core, kMemGfxDevice);
    // Creating real devices fills the global caps from their contexts, so the defaults go back for
    // later tests.
    GetGraphicsCaps() = GraphicsCaps();
}

// Follows one device from start to end: the order of callback, creation and texture hook, the caps
// derived on the way, and what is cleared when the device goes.
TEST_F(GfxDeviceSetupTest, InitializeRunsCallbacksFirstAndDerivesCaps)
{
    std::vector<std::string> events;
    s_Events = &events;
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Register(&BeforeGraphicsCallback);
    SetCommandLine({"-force-gfx-direct"});
    SetGfxDeviceFactoryOverride(kGfxRendererMetal, &MakeFakeDevice);
    GraphicsCaps& caps = GetGraphicsCaps();
    // A copy of the values, while caps refers to the global object itself; the copy is written
    // back at the end.
    const GraphicsCaps saved = caps;
    caps.shaderCaps = 50;
    caps.hasRenderToTexture = caps.hasStencilTarget = caps.hasStencilBinding = true;
    caps.supportsRenderTextureFormat[1] = true;
    caps.maxMRTs = 8;
    // Both start as false, so finding them true afterwards shows that initialisation worked them
    // out from the values above.
    caps.hasPrePassRenderLoop = caps.hasDeferredRenderLoop = false;
    // Filled in so that the empty string expected after the device is destroyed shows a real
    // clean-up.
    caps.rendererString = "GPU";

    // The texture area's set-up runs once the device exists, its clean-up after the device is gone.
    const GfxDeviceTextureHooks savedHooks = GetGfxDeviceTextureHooks();
    GfxDeviceTextureHooks hooks = savedHooks;
    // The hooks capture nothing and write through s_Events. The text depends on whether a device
    // exists at that moment, so a wrong order shows up as a different event.
    hooks.deviceCreated = [] { s_Events->push_back(IsGfxDevice() ? "texture set-up" : "texture set-up without device"); };
    hooks.deviceDestroyed = [] { s_Events->push_back(IsGfxDevice() ? "texture clean-up with device" : "texture clean-up"); };
    SetGfxDeviceTextureHooks(hooks);

    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(nullptr, device);
    // The callback list is global, so an entry left in it would also run in later tests.
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Unregister(&BeforeGraphicsCallback);
    EXPECT_EQ((std::vector<std::string>{"before graphics", "create device", "texture set-up"}), events);
    // Derived before anything can parse a shader: this machine has far more than 450 MB, the device 8 targets.
    EXPECT_TRUE(caps.hasPrePassRenderLoop);
    EXPECT_TRUE(caps.hasDeferredRenderLoop);
    // Making the back buffer the active target is the render textures' set-up
    // (RenderTextureTest.DeviceHooksActivateTheBackBufferAndReleaseRenderTextures).
    EXPECT_EQ("", caps.CheckGPUSupported()); // Metal needs nothing

    // Puts an entry into the map so that the clean-up has something to drop.
    TextureIdMap::UpdateTexture(3, 30);
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ("texture clean-up", events.back());
    // Cleared only after DestroyGfxDevice, because the destroy hook writes through this pointer
    // without checking it.
    s_Events = nullptr;
    SetGfxDeviceTextureHooks(savedHooks);
    EXPECT_TRUE(caps.rendererString.empty());
    EXPECT_FALSE(TextureIdMap::IsInitialized());
    caps = saved;
}
}

// The code that talks to the API (texture IDs, GPU programs, buffers) asks for
// the API device: behind a client it is the client's, without a client
// ("-force-gfx-direct") the device itself; a client without one has none.
TEST_F(GfxDeviceSetupTest, TheApiDeviceIsTheDeviceItselfWithoutAClient)
{
    // Where the API device is expected to be found: the returned device, the one its client wraps,
    // or nowhere.
    enum Expect
    {
        kItself,
        kBehindTheClient,
        kNone
    };
    const struct
    {
        std::vector<std::string> options;
        Expect expect;
    } cases[] = {
        {{"-force-gfx-direct"}, kItself},
        {{"-force-gfx-st", "-force-gfx-direct"}, kItself},
        {{}, kBehindTheClient},
        {{"-batchmode", "-nographics"}, kNone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        SetCommandLine(c.options);
        FakeAll(&MakeFakeDevice);
        GfxTestLogCapture log;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
        // Having a client or not follows from the options: only the direct mode returns a device
        // that is not a client.
        switch (c.expect)
        {
            case kItself:
                EXPECT_EQ(nullptr, client);
                EXPECT_EQ(device, GetApiGfxDevicePtr());
                break;
            case kBehindTheClient:
                ASSERT_NE(nullptr, client);
                ASSERT_NE(nullptr, client->GetRealDevice());
                EXPECT_EQ(client->GetRealDevice(), GetApiGfxDevicePtr());
                break;
            case kNone:
                ASSERT_NE(nullptr, client);
                EXPECT_EQ(nullptr, GetApiGfxDevicePtr());
                break;
        }
        DestroyGfxDevice();
        DestroyRealGfxDevice();
        // The pointer must not outlive the device, in the direct mode as well as behind a client.
        EXPECT_EQ(nullptr, GetApiGfxDevicePtr()) << "gone with the device";
        ResetState();
    }
    // A device set by hand, made by no creation path, is not taken for an API device.
    RecordingGfxDevice standIn;
    SetGfxDevice(&standIn);
    EXPECT_EQ(nullptr, GetApiGfxDevicePtr());
    // Taken out again before standIn goes out of scope; otherwise TearDown would try to destroy an
    // object that lived on the stack.
    SetGfxDevice(nullptr);
}
