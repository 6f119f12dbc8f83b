/*
 * Renders small sets of cameras through the render manager and compares the order in which they
 * began with the expected instance IDs and with the manager's own camera lists. The fixture
 * registers a recorder on the global beforeCameraRender callback. The callbacks are plain
 * functions, so they share state with the tests through file-level variables that SetUp resets.
 * Further tests cover the choice of the current camera, intermediate renderers, camera
 * renderables, class start-up and shut-down, and which rendering hooks exist in a fresh process.
 */
#include <cmath>
#include <limits>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/CameraDepthPasses.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/FreshProcess.h"

namespace
{
/// Disables a camera from a message handler while it culls (as an OnPreCull script would).
constexpr int kDisablingListenerClass = 41;
// Null makes the matching callback do nothing; a test sets the pointer only when it wants the
// effect.
Camera* gCameraToDisable = nullptr;
Camera* gCameraToEnable = nullptr;

// The message's receiver is ignored and the global camera is disabled, so the listening component
// belongs on that same camera.
void DisableOnPreCull(void*, int, MessageData&)
{
    if (gCameraToDisable != nullptr)
        gCameraToDisable->SetEnabled(false);
}

// Fires for whichever camera starts to render, not only for the one it enables.
void EnableDuringRender(Camera*)
{
    if (gCameraToEnable != nullptr)
        gCameraToEnable->SetEnabled(true);
}

/// The cameras whose render began, in order (heard through beforeCameraRender).
std::vector<int> gRendered;
void RecordRender(Camera* camera)
{
    // Noted at the start of a render, so a missing ID means that the camera never got that far.
    gRendered.push_back(camera->GetInstanceID());
}

class RenderManagerTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        gRendered.clear();
        // The callback list is global, which is why TearDown has to unregister this; a leftover
        // entry would record every camera twice in the next test.
        GlobalCallbacks::Get().beforeCameraRender.Register(&RecordRender);
        gCameraToDisable = nullptr;
        gCameraToEnable = nullptr;
    }
    void TearDown() override
    {
        // Only one test registers this function, but removing it here covers that test even when
        // an assertion ends it early.
        GlobalCallbacks::Get().beforeCameraRender.Unregister(&EnableDuringRender);
        GlobalCallbacks::Get().beforeCameraRender.Unregister(&RecordRender);
        gRendered.clear();
        CameraTest::TearDown();
        // Rebuilds the message tables without a test's extra registration, so DisableOnPreCull
        // does not stay hooked up for later tests.
        RebuildMessageTables(nullptr);
    }

    Camera& NewCameraWithDepth(float depth)
    {
        Camera& camera = NewCamera();
        // Changing the depth adds the camera to the manager's list anew, so among equal depths the
        // order of these calls counts.
        camera.SetDepth(depth);
        return camera;
    }

    /// The instance IDs rendered so far.
    static std::vector<int> Rendered() { return gRendered; }

    /// Culling schedules jobs.
    ScopedJobQueue m_Jobs{ 1 };
};
}

TEST_F(RenderManagerTest, CamerasRenderByDepthThenEnablingOrderAndNaNLast)
{
    // Every ordering comparison with NaN is false, so a plain less-than would give it no defined
    // place; the manager has to treat it specially.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Camera& first = NewCameraWithDepth(1.0f);
    Camera& low = NewCameraWithDepth(-1.0f);
    Camera& second = NewCameraWithDepth(1.0f);
    Camera& nanCamera = NewCameraWithDepth(nan);
    Camera& lowest = NewCameraWithDepth(-5.0f);

    GetRenderManager().RenderCameras(0);
    // By depth this is -5, -1, 1, 1, NaN. The two cameras at depth 1 keep the order in which they
    // were made, although another was created between them.
    const std::vector<int> expected = { lowest.GetInstanceID(), low.GetInstanceID(), first.GetInstanceID(),
                                        second.GetInstanceID(), nanCamera.GetInstanceID() };
    EXPECT_EQ(expected, Rendered());
}

TEST_F(RenderManagerTest, ListChangesDuringRenderingWaitForTheEndOfTheCall)
{
    Camera& a = NewCameraWithDepth(0.0f);
    Camera& late = NewCameraWithDepth(1.0f);
    // Takes the camera off the list, so that the callback can enable it again while the other one
    // is rendering.
    late.SetEnabled(false);
    gCameraToEnable = &late;
    GlobalCallbacks::Get().beforeCameraRender.Register(&EnableDuringRender);

    GetRenderManager().RenderCameras(0);
    // The late camera has the greater depth, so a list changed on the spot would still have
    // reached it within this call.
    EXPECT_EQ((std::vector<int>{ a.GetInstanceID() }), Rendered()) << "enabled during the call: not rendered by it";
    EXPECT_EQ((std::vector<Camera*>{ &a, &late }), GetRenderManager().GetCameras()) << "listed afterwards";
    EXPECT_FALSE(GetRenderManager().IsRenderingCameras());
}

TEST_F(RenderManagerTest, CameraDisabledInItsPreCullIsNotRendered)
{
    // The registration runs as part of rebuilding the tables, and it comes before the component
    // that relies on it is added.
    RebuildMessageTables(
        []() { Orvel::GameObject::RegisterMessageHandler(kDisablingListenerClass, kPreCull, &DisableOnPreCull, 0); });
    Camera& kept = NewCameraWithDepth(0.0f);
    Camera& disabled = NewCameraWithDepth(1.0f);
    ASSERT_NE(nullptr, AddComponentUnchecked(disabled.GetGameObject(), kDisablingListenerClass, nullptr, nullptr));
    // Set last; until now the handler had a null pointer and no effect.
    gCameraToDisable = &disabled;

    GetRenderManager().RenderCameras(0);
    // The second camera is disabled after the call has begun, during its own culling, so the
    // manager must check again before rendering it.
    EXPECT_EQ((std::vector<int>{ kept.GetInstanceID() }), Rendered());
    EXPECT_EQ((std::vector<Camera*>{ &kept }), GetRenderManager().GetCameras()) << "the removal was applied at the end";
    EXPECT_FALSE(disabled.IsCulling()) << "its culling finished";
}

TEST_F(RenderManagerTest, DisplaysRenderOnlyTheirActiveCameras)
{
    // The single entry describes display 1; display 0 renders its camera without an entry here.
    SetOrvelDisplayDevicesForTests({ OrvelDisplayDevice{ 800, 600, true } });
    Camera& main = NewCameraWithDepth(0.0f);
    Camera& side = NewCamera();
    side.SetTargetDisplay(1);

    GetRenderManager().RenderCameras(1);
    EXPECT_EQ((std::vector<int>{ side.GetInstanceID() }), Rendered());
    gRendered.clear();
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ((std::vector<int>{ main.GetInstanceID() }), Rendered());

    // The same display, now marked inactive, while its camera stays enabled and still targets it.
    SetOrvelDisplayDevicesForTests({ OrvelDisplayDevice{ 800, 600, false } });
    gRendered.clear();
    GetRenderManager().RenderCameras(1);
    EXPECT_TRUE(Rendered().empty()) << "an inactive display renders nothing";
    // Being referenced depends on a camera targeting the display, not on the display being active;
    // no camera targets display 2.
    EXPECT_TRUE(GetRenderManager().IsDisplayReferencedByCameras(1));
    EXPECT_FALSE(GetRenderManager().IsDisplayReferencedByCameras(2));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraPicksTheFirstOnscreenOne)
{
    Camera& a = NewCameraWithDepth(0.0f);
    Camera& b = NewCameraWithDepth(1.0f);
    GetRenderManager().SetCurrentCamera(&b);
    // Disabling removes the current camera from the list, so the manager has to choose a
    // replacement.
    b.SetEnabled(false);
    EXPECT_EQ(&a, GetRenderManager().GetCurrentCameraPtr());
    a.SetEnabled(false);
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCameraPtr()) << "none left";

    // Removing a camera that is not current leaves the current one alone.
    a.SetEnabled(true);
    b.SetEnabled(true);
    GetRenderManager().SetCurrentCamera(&b);
    // Here the camera leaving is the one with the lower depth, which would be the first choice if
    // the manager picked again without need.
    a.SetEnabled(false);
    EXPECT_EQ(&b, GetRenderManager().GetCurrentCameraPtr());
}

TEST_F(RenderManagerTest, CameraWithALiveTargetTextureRendersOffscreen)
{
    RenderTexture* texture = NewObject<RenderTexture>(RenderTexture::GetClassIDStatic());
    Camera& onscreen = NewCameraWithDepth(5.0f);
    Camera& offscreen = NewCamera();
    // A camera is sorted into the on-screen or off-screen list when it is added, so the new target
    // takes effect only with the depth change that follows.
    offscreen.SetTargetTextureID(texture->GetInstanceID());
    offscreen.SetDepth(9.0f); // re-added: now with its texture

    EXPECT_EQ(1u, GetRenderManager().GetOffscreenCameras().size());
    // Off-screen cameras come first in the combined list, even though this one has the greater
    // depth, 9 against 5.
    EXPECT_EQ((std::vector<Camera*>{ &offscreen, &onscreen }), GetRenderManager().GetCameras());
    // Rendering the off-screen cameras also updates the reflection probes, so these must exist
    // first; CleanupClass below is the counterpart.
    ReflectionProbes::InitializeClass();
    GetRenderManager().RenderOffscreenCameras();
    EXPECT_EQ((std::vector<int>{ offscreen.GetInstanceID() }), Rendered());
    EXPECT_TRUE(std::isinf(GetReflectionProbes()->GetDefaultSample().probe[0].boxExtents[0]))
        << "the probes' update rebuilt the default sample";
    EXPECT_EQ(&offscreen, GetRenderManager().GetCurrentCameraPtr()) << "the last off-screen camera stays current";
    ReflectionProbes::CleanupClass();

    // A camera whose texture is gone is on-screen when it is added again.
    DestroySingleObject(texture);
    // The camera still holds the ID of the destroyed texture, but the ID no longer leads to a live
    // one. It therefore joins the on-screen list, where depth 10 puts it after 5.
    offscreen.SetDepth(10.0f);
    EXPECT_TRUE(GetRenderManager().GetOffscreenCameras().empty());
    EXPECT_EQ((std::vector<Camera*>{ &onscreen, &offscreen }), GetRenderManager().GetCameras());
}

TEST_F(RenderManagerTest, BatchModeUpdateClearsTheIntermediateRenderersOfEveryListedCamera)
{
    RenderTexture* texture = NewObject<RenderTexture>(RenderTexture::GetClassIDStatic());
    Camera& onscreen = NewCameraWithDepth(1.0f);
    Camera& offscreen = NewCamera();
    offscreen.SetTargetTextureID(texture->GetInstanceID());
    offscreen.SetDepth(2.0f);
    // Makes sure that there is one camera in each list, so the clearing is really tested for both
    // kinds.
    ASSERT_EQ(1u, GetRenderManager().GetOffscreenCameras().size());
    ASSERT_EQ(1u, GetRenderManager().GetOnscreenCameras().size());
    // Two renderers for each camera, tied to it through the last argument.
    for (Camera* camera : {&onscreen, &offscreen})
        for (int i = 0; i < 2; ++i)
            AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, PPtr<Orvel::Material>(), 0, kShadowCastingOn,
                                        true, 0, camera);
    EXPECT_EQ(2u, onscreen.GetIntermediateRenderers().GetSceneNodeCount());
    EXPECT_EQ(2u, offscreen.GetIntermediateRenderers().GetSceneNodeCount());

    GetRenderManager().BatchModeUpdate();
    EXPECT_EQ(0u, onscreen.GetIntermediateRenderers().GetSceneNodeCount());
    EXPECT_EQ(0u, offscreen.GetIntermediateRenderers().GetSceneNodeCount());
    GetRenderManager().BatchModeUpdate(); // nothing left: nothing changes
    EXPECT_EQ(0u, onscreen.GetIntermediateRenderers().GetSceneNodeCount());
}

TEST_F(RenderManagerTest, CameraRenderablesKeepQueueAndInsertionOrder)
{
    // Stubs on the stack. The manager stores their addresses, so all of them must be removed
    // before the test returns.
    struct TestRenderable : Renderable
    {
        void RenderRenderable(const CullResults&, ShaderPassContext&) override {}
    } a, b, c;
    RenderManager& manager = GetRenderManager();
    // The halos are the class start-up's own renderable at queue 3000.
    ASSERT_EQ(1u, manager.GetCameraRenderables().size());
    EXPECT_EQ(3000, manager.GetCameraRenderables().begin()->first);
    // Remembered because the class start-up added it first at queue 3000, so it has to precede the
    // test's own entries there.
    Renderable* halos = manager.GetCameraRenderables().begin()->second;
    manager.AddCameraRenderable(&a, 3000);
    manager.AddCameraRenderable(&b, 2000);
    manager.AddCameraRenderable(&c, 3000);
    // The same object a second time at another queue: this adds an entry and does not move the
    // first.
    manager.AddCameraRenderable(&a, 1000);
    std::vector<Renderable*> order;
    for (const auto& entry : manager.GetCameraRenderables())
        order.push_back(entry.second);
    // Ascending by queue: a at 1000, b at 2000, then at 3000 the halos, a and c in the order they
    // were added.
    EXPECT_EQ((std::vector<Renderable*>{ &a, &b, halos, &a, &c }), order);
    manager.RemoveCameraRenderable(&a);
    order.clear();
    for (const auto& entry : manager.GetCameraRenderables())
        order.push_back(entry.second);
    EXPECT_EQ((std::vector<Renderable*>{ &b, halos, &c }), order) << "every entry of a is gone";
    // The manager outlives these locals, so the remaining two are taken out as well; the halos
    // stay registered.
    manager.RemoveCameraRenderable(&b);
    manager.RemoveCameraRenderable(&c);

    RenderNodeQueue queue;
    const int index = a.AddAsRenderNode(queue, 7);
    EXPECT_EQ(7, queue.GetNode(index).callerValue1);
    EXPECT_EQ(1, queue.GetNode(index).nodeKind);
    // The node carries the renderable's address in its renderer field. It is not a BaseRenderer,
    // so the pointer may only be compared here, not used as one.
    EXPECT_EQ(reinterpret_cast<BaseRenderer*>(&a), queue.GetNode(index).renderer);
    EXPECT_EQ(0, queue.GetNode(index).materialCount);
}

TEST_F(RenderManagerTest, IntermediateRendererResetIsHookedToTheGraphicsSettingsClass)
{
    // A static list, so it can still be inspected after the manager is gone.
    CallbackArray<GfxDevice::GfxDeviceResourcesCallback>& list = GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks;
    // The class set-up of the test program ran InitializeClass already.
    GraphicsSettings::CleanupClass();
    EXPECT_FALSE(list.Contains(&RenderManager::RemoveAllIntermediateRenderers));
    // The render manager goes away together with the graphics settings class.
    EXPECT_EQ(nullptr, GetRenderManagerPtr());
    // Besides being tested, this restores the manager and the callback for the tests that run
    // later in this process.
    GraphicsSettings::InitializeClass();
    EXPECT_TRUE(list.Contains(&RenderManager::RemoveAllIntermediateRenderers));
    EXPECT_NE(nullptr, GetRenderManagerPtr());
}

// The player keeps no render trace: before main nothing installs a trace of the
// command-buffer events or of the depth and replacement passes (one string
// kept per event and pass grew a windowed game's memory for as long as it
// ran); only tests install one. The replay's own hooks are installed.
TEST(RenderTrace, NoneIsInstalledOutsideTests)
{
    // Other tests in this program may have installed a trace, so the initial state can only be
    // seen in a process of its own.
    ExpectInAFreshProcess([] {
        EXPECT_EQ(nullptr, gRenderingCommandBufferHooks.eventExecuting);
        EXPECT_EQ(nullptr, gRenderPassTrace);
        // These two must be set without any test's help, since replaying command buffers depends
        // on them.
        EXPECT_NE(nullptr, gRenderingCommandBufferHooks.cameraBuiltinRenderTexture);
        EXPECT_NE(nullptr, gRenderingCommandBufferHooks.blit);
    });
}
