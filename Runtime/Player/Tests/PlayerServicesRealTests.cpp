#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Input/InputScreenHooks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Player/Tests/RecordingPlayerServices.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Tests/ShaderVariantCollectionTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

// The lines of the service table that reach shaders, texture uploads,
// displays, the back buffer, the present's blit and the mouse events'
// setting, through the player's own table, and the frames that run them.

namespace
{
/// The service table's recorders for one test, with no module hooks.
class RecordedFrame
{
public:
    RecordedFrame()
    {
        RecordingPlayerServices::Install();
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
    }
    ~RecordedFrame()
    {
        RecordingPlayerServices::Uninstall();
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
    }
    PlayerServices& Injected() { return RecordingPlayerServices::Injected(); }
};

class PlayerShaderServicesTest : public ShaderTests::ShaderVariantCollectionTest
{
};
}

TEST_F(PlayerShaderServicesTest, GraphicsStartLoadsTheErrorShaderAndTheEngineEndReleasesItWithTheBuiltinResources)
{
    const PlayerServices& real = PlayerServices::Defaults();
    // The error shader as the built-in resources hold it; the clean-up destroys it.
    Shader* error = static_cast<Shader*>(Object::Produce(ClassTraits_Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    error->SetScript(OrvelStr(ShaderTests::VariantShaderText().c_str()));
    const int errorID = error->GetInstanceID();
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.RegisterResource(ClassTraits_Shader::kClassID, "Internal-ErrorShader.shader", errorID);
    Shader::SetDefault(nullptr);

    real.InitializeLumora();
    EXPECT_TRUE(Lumora::IsLumoraInitialized());
    real.LoadDefaultShaders();
    EXPECT_EQ(error, Shader::GetDefault());
    ASSERT_NE(nullptr, Shader::GetDefaultLumoraShader());
    EXPECT_EQ(error->GetParsedShader(), Shader::GetDefaultLumoraShader());

    real.CleanupShadersAndBuiltinResources();
    EXPECT_EQ(nullptr, Shader::GetDefaultLumoraShader()) << "the shared error form is released";
    EXPECT_FALSE(Lumora::IsLumoraInitialized());
    EXPECT_EQ(nullptr, Object::IDToPointer(errorID)) << "the built-in resources are destroyed";
    EXPECT_EQ(0, resources.GetResourceInstanceID(ClassTraits_Shader::kClassID, "Internal-ErrorShader.shader"));

    // Left as other tests find them: an empty resource table, the shader runtime started.
    resources.RegisterResource(ClassTraits_Shader::kClassID, "Internal-ErrorShader.shader", 0);
    real.InitializeLumora();
}

TEST_F(PlayerShaderServicesTest, GraphicsStartWarmsTheGraphicsSettingsPreloadedCollections)
{
    Shader* shader = MakeShader();
    m_Collection->AddVariant(shader, Lumora::kPassForwardBase, ShaderKeywordSet());
    Object* previous = GetManagerPtrFromContext(ManagerContext::kGraphicsSettings);
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
    PlayerServices::Defaults().WarmupPreloadedShaders(); // no settings: nothing to warm
    EXPECT_FALSE(m_Collection->IsWarmedUp());

    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(GraphicsSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(m_Collection));
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
    PlayerServices::Defaults().WarmupPreloadedShaders();
    EXPECT_TRUE(m_Collection->IsWarmedUp());
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, previous);
    DestroySingleObject(settings);
}

// Only camera renders handled failed shaders before: in batch mode, where the
// cameras draw only for captures, a shader that failed kept its broken form.
TEST_F(PlayerShaderServicesTest, AFrameThatRendersNoCameraGivesAFailedShaderTheErrorShader)
{
    Shader::SetDefault(MakeShader());
    Shader* broken = MakeShader();
    ASSERT_TRUE(broken->IsSupported());
    Shader::MarkShaderHasErrors(broken);

    RecordedFrame frame;
    frame.Injected().HandleShadersWithErrors = PlayerServices::Defaults().HandleShadersWithErrors;
    PlayerLoop(true, false);
    EXPECT_EQ(std::vector<std::string>(),
              RecordingPlayerServices::CallsAmong({"RenderOffscreenCameras", "RenderDisplayCameras",
                                                   "RenderManagerBatchModeUpdate", "TakeScreenShots"}))
        << "the frame renders nothing";
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(Shader::GetDefaultLumoraShader(), broken->GetParsedShader());
    EXPECT_TRUE(Shader::GetShadersWithErrors().empty());
}

namespace
{
/// Counts the slices of texture uploads it is asked for.
class CountingUploadManager : public AsyncUploadManager
{
public:
    void TimeSlicedUpdate() override { ++slices; }
    int slices = 0;
};
}

// The preload manager's per-frame step ran a slice too: two a frame.
TEST(PlayerFrameServices, AFrameRunsOneSliceOfTextureUploads)
{
    CountingUploadManager uploads;
    SetAsyncUploadManager(&uploads);
    {
        RecordedFrame frame;
        frame.Injected().AsyncUploadTimeSlicedUpdate = PlayerServices::Defaults().AsyncUploadTimeSlicedUpdate;
        frame.Injected().UpdatePreloading = PlayerServices::Defaults().UpdatePreloading;
        PlayerLoop(true, true);
        EXPECT_EQ(1, uploads.slices);
        PlayerLoop(true, true);
        EXPECT_EQ(2, uploads.slices);
    }
    SetAsyncUploadManager(nullptr);
}

TEST(PlayerFrameServices, DisplaysAreCountedAndActiveAsTheDisplayManagerSays)
{
    const PlayerServices& real = PlayerServices::Defaults();
    SetOrvelDisplayDevicesForTests({});
    EXPECT_EQ(1, real.GetDisplayCount());
    EXPECT_TRUE(real.IsDisplayActive(0));

    OrvelDisplayDevice closed = {};
    closed.available = 1;
    OrvelDisplayDevice open = {};
    open.available = 1;
    open.active = 1;
    SetOrvelDisplayDevicesForTests({closed, open});
    EXPECT_EQ(3, real.GetDisplayCount());
    const struct
    {
        int display;
        bool active;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {8, false}, {-1, false}, {INT_MAX, false}, {INT_MIN, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.active, real.IsDisplayActive(c.display)) << "display " << c.display;

    // A frame draws the cameras of the active displays only.
    std::vector<int> drawn;
    static std::vector<int>* s_Drawn = nullptr;
    s_Drawn = &drawn;
    {
        RecordedFrame frame;
        frame.Injected().GetDisplayCount = real.GetDisplayCount;
        frame.Injected().IsDisplayActive = real.IsDisplayActive;
        frame.Injected().RenderDisplayCameras = [](int display) { s_Drawn->push_back(display); };
        PlayerRender(false);
    }
    EXPECT_EQ((std::vector<int>{0, 2}), drawn);
    SetOrvelDisplayDevicesForTests({});
}

namespace
{
/// The class registry set up, so that a test alone in its process can make settings.
class PlayerMouseEventServicesTest : public ObjectModelTest
{
};
}

TEST_F(PlayerMouseEventServicesTest, MouseEventsAreSentWhenTheBuildSettingsSaySo)
{
    const PlayerServices& real = PlayerServices::Defaults();
    Object* previous = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    EXPECT_FALSE(real.UsesOnMouseEvents()) << "no build settings";
    BuildSettings* settings = static_cast<BuildSettings*>(Object::Produce(BuildSettings::GetClassIDStatic(), 0,
                                                                          kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, settings);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    for (bool uses : {true, false})
    {
        settings->usesOnMouseEvents = uses;
        EXPECT_EQ(uses, real.UsesOnMouseEvents());
    }
    // Another class's object in the build settings' slot is no build settings.
    settings->usesOnMouseEvents = true;
    Object* other = Object::Produce(GraphicsSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, other);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, other);
    EXPECT_FALSE(real.UsesOnMouseEvents()) << "graphics settings in the slot";
    SetManagerPtrInContext(ManagerContext::kBuildSettings, previous);
    DestroySingleObject(other);
    DestroySingleObject(settings);
    // Without the scripting runtime there is no managed method to call.
    real.SendMouseEvents();
}

namespace
{
/// Off-screen cameras leave their texture active; the frame makes the back
/// buffer active again before the displays' cameras and the overlays draw.
class PlayerBackBufferTest : public texturetests::RenderTextureTest
{
};
}

TEST_F(PlayerBackBufferTest, TheBackBufferIsActiveAgainAfterTheOffscreenCameras)
{
    RenderTexture* target = NewRenderTexture(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(target, 0, (CubemapFace)-1, 0));
    ASSERT_EQ(target, RenderTexture::GetActive(0));
    PlayerServices::Defaults().SetBackBufferActive();
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));
    EXPECT_EQ(rtDevice.GetBackBufferColorSurface().object, rtDevice.GetActiveRenderColorSurface(0).object);
}

namespace
{
/// The channels each present was given.
class PresentRecordingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::PresentFrame;
    void PresentFrame(const ChannelAssigns* channels) override
    {
        presented.push_back(channels);
        GfxDevice::PresentFrame(channels);
    }
    std::vector<const ChannelAssigns*> presented;
};

ChannelAssigns s_BlitChannels;
LowerResBlitTexture* const kBlitTexture = reinterpret_cast<LowerResBlitTexture*>(0x10);
}

TEST(PlayerFrameServices, APresentThroughTheBlitUsesTheBlitMaterialsChannels)
{
    const PlayerServices& real = PlayerServices::Defaults();
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    const ScreenBlitHooks savedHooks = GetScreenBlitHooks();
    SetScreenBlitHooks({[]() { return kBlitTexture; },
                        [](LowerResBlitTexture&, int, int, Orvel::Material*&) -> const ChannelAssigns* {
                            return &s_BlitChannels;
                        }});
    // A screen of this test's own: its blit texture is the hooks' stand-in.
    ASSERT_EQ(nullptr, GetScreenManagerPtr());
    InitScreenManager();
    EXPECT_FALSE(real.ShouldBlitToScreen()) << "no device";
    PresentRecordingDevice device;
    SetGfxDevice(&device);
    GetGraphicsCaps().presentsThroughBlit = false;
    EXPECT_FALSE(real.ShouldBlitToScreen());
    real.PresentDeviceFrame(real.ShouldBlitToScreen());
    GetGraphicsCaps().presentsThroughBlit = true;
    EXPECT_TRUE(real.ShouldBlitToScreen());
    real.PresentDeviceFrame(real.ShouldBlitToScreen());
    EXPECT_EQ((std::vector<const ChannelAssigns*>{nullptr, &s_BlitChannels}), device.presented);

    SetGfxDevice(nullptr);
    GetGraphicsCaps() = savedCaps;
    ReleaseScreenManager();
    SetScreenBlitHooks(savedHooks);
}

TEST(PlayerFrameServices, WithoutTheShellTheHeadlessScreenHasNothingToSwitchInBatchMode)
{
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    HeadlessScreenManager* screen = GetHeadlessScreenManagerPtr();
    ASSERT_NE(nullptr, screen);
    screen->SetSize(1280, 960);
    EXPECT_TRUE(PlayerServices::Defaults().ScreenManagerSwitchToBatchmode());
    EXPECT_EQ(1280, screen->GetWidth());
    EXPECT_EQ(960, screen->GetHeight());
    if (ownScreen)
        ReleaseScreenManager();
}

namespace
{
int gInputSwitches = 0;
}

// Input reads the screen manager through the table the player's services
// install: the headless screen's size and flag, and its switch callback.
TEST(PlayerFrameServices, InputAsksTheScreenManagerThroughTheInstalledTable)
{
    ASSERT_NE(nullptr, gInputScreenHooks.screenState);
    ASSERT_NE(nullptr, gInputScreenHooks.setResolutionSwitchCallback);
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    HeadlessScreenManager* screen = GetHeadlessScreenManagerPtr();
    ASSERT_NE(nullptr, screen);
    screen->SetSize(800, 600);
    bool fullScreen = true;
    int height = 0;
    EXPECT_TRUE(gInputScreenHooks.screenState(fullScreen, height));
    EXPECT_FALSE(fullScreen);
    EXPECT_EQ(600, height);

    gInputSwitches = 0;
    gInputScreenHooks.setResolutionSwitchCallback([] { ++gInputSwitches; });
    screen->SetIsFullScreenImmediate(true);
    EXPECT_EQ(1, gInputSwitches);
    EXPECT_TRUE(gInputScreenHooks.screenState(fullScreen, height));
    EXPECT_TRUE(fullScreen);
    gInputScreenHooks.setResolutionSwitchCallback(nullptr);
    screen->SetIsFullScreenImmediate(false);
    EXPECT_EQ(1, gInputSwitches);
    if (ownScreen)
        ReleaseScreenManager();

    if (GetScreenManagerPtr() == nullptr)
    {
        EXPECT_FALSE(gInputScreenHooks.screenState(fullScreen, height)) << "no screen manager";
    }
}
