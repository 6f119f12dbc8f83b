/*
 * Exercises camera culling from the scene's node lists to the finished CullResults, along with the
 * decisions that feed it: culling planes, rendering path, shadow distance and stereo mode. The
 * culling tests start a job queue, add renderers through the fixture and run Cull, CustomCull or
 * StandaloneCull, then compare the visible nodes with the renderers they added. OnPreCull messages
 * are counted in a global that SetUp resets, which shows how far a refused or skipped cull got.
 * The scene, message tables, callbacks and terrain manager are global, so whatever a test installs
 * there has to be taken out again.
 */
#include <cmath>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
/// A renderer that only counts its placement updates.
class CullCountingRenderer : public BaseRenderer
{
public:
    CullCountingRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    // Copies box into the transform info at update time, so a visible node carrying the right
    // bounds proves that the update ran before the placement was copied.
    void UpdateTransformInfo() override
    {
        ++updates;
        m_TransformInfo.worldAABB = box;
    }
    AABB box;
    int updates = 0;
};

/// A component class that hears OnPreCull.
constexpr int kPreCullListenerClass = 41;

struct PreCullState
{
    int heard = 0;
};
PreCullState g_PreCull;

// The handler is a plain function registered for a component class, so it has no test object to
// reach and counts in the global instead.
void CullHearPreCull(void*, int, MessageData&)
{
    ++g_PreCull.heard;
}

class CullingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The counter outlives each test; without this reset the exact counts expected below would
        // include messages from earlier tests.
        g_PreCull = PreCullState();
        RebuildMessageTables(
            []() { Orvel::GameObject::RegisterMessageHandler(kPreCullListenerClass, kPreCull, &CullHearPreCull, 0); });
    }
    void TearDown() override
    {
        // The scene holds raw pointers to the renderers in m_Renderers. Emptying it here, before
        // the fixture's members are destroyed, keeps those pointers from dangling in the next
        // test.
        Orvel::GetRendererScene().ResetForTests();
        CameraTest::TearDown();
        RebuildMessageTables(nullptr);
    }

    /// A camera at the origin looking down +z whose game object hears OnPreCull.
    Camera& NewListeningCamera()
    {
        Camera& camera = NewCamera();
        EXPECT_NE(nullptr, AddComponentUnchecked(camera.GetGameObject(), kPreCullListenerClass, nullptr, nullptr));
        return camera;
    }

    /// Adds a renderer at z on a layer to list 0 (static) or 1 (dynamic).
    CullCountingRenderer& AddRenderer(int list, float z, int layer = 0, bool willRender = false)
    {
        // Each renderer has its own heap allocation, so the references handed out stay valid when
        // the vector grows.
        m_Renderers.emplace_back(new CullCountingRenderer());
        CullCountingRenderer& renderer = *m_Renderers.back();
        renderer.box = AABB(Vector3f(0.0f, 0.0f, z), Vector3f(0.5f, 0.5f, 0.5f));
        SceneNode node;
        node.renderer = &renderer;
        node.layer = (uint32_t)layer;
        node.needsWillRenderObject = willRender;
        // The scene receives the same box that UpdateTransformInfo later publishes, so the bounds
        // used for culling and the placement in the results agree.
        Orvel::GetRendererScene().AppendNodeForTests(node, renderer.box, list == 0);
        return renderer;
    }

    std::vector<std::unique_ptr<CullCountingRenderer> > m_Renderers;
};

// Keeps the order of results.nodes, so comparing the returned vector checks order as well as
// membership.
std::vector<BaseRenderer*> VisibleRenderers(const CullResults& results)
{
    std::vector<BaseRenderer*> renderers;
    for (const VisibleNode& node : results.nodes)
        renderers.push_back(node.renderer);
    return renderers;
}
}

TEST_F(CullingTest, VisibleNodesFollowListAndIndexOrderAndCopyPlacement)
{
    ScopedJobQueue queue(3);
    Camera& camera = NewListeningCamera();
    // Clears only bit 5, so the renderer on layer 5 is rejected by its layer although it lies in
    // front of the camera at z = 15.
    camera.SetCullingMask(~(1u << 5));
    CullCountingRenderer& a = AddRenderer(0, 10.0f);
    AddRenderer(0, -10.0f);               // behind the camera
    CullCountingRenderer& b = AddRenderer(0, 20.0f);
    AddRenderer(1, 15.0f, 5);             // on a layer the camera does not see
    CullCountingRenderer& c = AddRenderer(1, 30.0f);

    CullResults results;
    camera.Cull(results);
    EXPECT_TRUE(results.isComplete);
    EXPECT_FALSE(camera.IsCulling());
    // Static nodes come first, then dynamic ones, each in the order they were added. Comparing
    // pointers also shows that the node behind the camera and the masked one are gone.
    EXPECT_EQ((std::vector<BaseRenderer*>{ &a, &b, &c }), VisibleRenderers(results));
    EXPECT_EQ(1, a.updates) << "a dirty renderer is brought up to date once";
    EXPECT_FALSE(a.m_TransformDirty || a.m_BoundsDirty);
    // Index 2 is c, the only visible dynamic node. Its z of 30 reaches transformInfo only through
    // UpdateTransformInfo.
    EXPECT_EQ(c.box.GetCenter().z, results.nodes[2].transformInfo.worldAABB.GetCenter().z);
    EXPECT_EQ(kLODFadeDisabled, results.nodes[0].lodFade);
    EXPECT_EQ(1, g_PreCull.heard);
}

TEST_F(CullingTest, ManyNodesAcrossJobsKeepOrderAndWillRenderListsFollowIt)
{
    ScopedJobQueue queue(3);
    Camera& camera = NewListeningCamera();
    std::vector<BaseRenderer*> expected;
    std::vector<BaseRenderer*> expectedWillRender;
    // The first 1200 nodes are static and the other 500 dynamic, so a job's share may start in the
    // middle of a list. Every 97th node wants the will-render call: 18 in all, 13 static and 5
    // dynamic, the last being 1649. All lie between z = 10 and 59, so every node is expected to be
    // visible.
    for (int i = 0; i < 1700; ++i)
    {
        const int list = i < 1200 ? 0 : 1;
        const bool willRender = i % 97 == 0;
        CullCountingRenderer& renderer = AddRenderer(list, 10.0f + (float)(i % 50), 0, willRender);
        expected.push_back(&renderer);
        if (willRender)
            expectedWillRender.push_back(&renderer);
    }
    CullResults results;
    camera.Cull(results);
    // The nodes must come out as if one thread had walked both lists, whichever job finishes
    // first.
    EXPECT_EQ(expected, VisibleRenderers(results));
    EXPECT_EQ(expectedWillRender,
              std::vector<BaseRenderer*>(results.needsCullCallback.begin(), results.needsCullCallback.end()));
    for (int t = 0; t < kRendererTypeCount; ++t)
        EXPECT_TRUE(results.rendererCullCallbacks[t].empty()) << "no type has callbacks";
}

TEST_F(CullingTest, PerTypeCallbacksReceiveTheirVisibleRenderers)
{
    ScopedJobQueue queue(2);
    // Static because a lambda without captures is what converts to a plain function pointer, and
    // such a lambda can still reach statics. It survives a repeated run of the test, hence the
    // clear.
    static std::vector<BaseRenderer*> received;
    received.clear();
    auto callback = [](BaseRenderer** renderers, uint64_t count, const Camera*) {
        received.assign(renderers, renderers + count);
    };
    GlobalCallbacks::Get().rendererCullingOutputReady1.Register(callback);
    Camera& camera = NewListeningCamera();
    CullCountingRenderer& a = AddRenderer(0, 10.0f);
    AddRenderer(1, -10.0f);
    CullCountingRenderer& b = AddRenderer(1, 12.0f);
    CullResults results;
    camera.Cull(results);
    // Unregistered as soon as the cull is over, so later culls in other tests do not write to
    // received.
    GlobalCallbacks::Get().rendererCullingOutputReady1.Unregister(callback);
    EXPECT_EQ((std::vector<BaseRenderer*>{ &a, &b }), received);
}

TEST_F(CullingTest, EmptySceneGivesNothingAndNoLightsClearTheFlags)
{
    ScopedJobQueue queue(0);
    Camera& camera = NewListeningCamera();
    CullResults results;
    // Set to true beforehand so that the checks for false prove the cull wrote the flags, rather
    // than finding their defaults.
    results.activeLights.hasMainLight = true;
    results.activeLights.hasShadowedDirLight = true;
    camera.Cull(results);
    EXPECT_TRUE(results.nodes.empty());
    EXPECT_TRUE(results.needsCullCallback.empty());
    EXPECT_FALSE(results.activeLights.hasMainLight);
    EXPECT_FALSE(results.activeLights.hasShadowedDirLight);
    EXPECT_TRUE(results.activeLights.lights.empty());
    EXPECT_EQ(0u, results.activeLights.lights.capacity()) << "nothing is allocated without lights";
    EXPECT_TRUE(results.shadowedLights.empty());
}

TEST_F(CullingTest, OcclusionSettingMakesNoDifferenceWithoutOcclusionData)
{
    ScopedJobQueue queue(1);
    Camera& camera = NewListeningCamera();
    // Nodes 0, 3 and 6 are behind the camera, which leaves 1, 2, 4, 5 and 7: the five expected at
    // the end. Even nodes go to the static list, four of them.
    for (int i = 0; i < 8; ++i)
        AddRenderer(i % 2, i % 3 == 0 ? -5.0f : 5.0f + (float)i);
    std::vector<BaseRenderer*> visible[2];
    for (int occlusion = 0; occlusion < 2; ++occlusion)
    {
        CullResults results;
        // The two runs differ in a single flag bit, 6 against 4, so any difference in the visible
        // set would come from that bit.
        CameraCullingParameters parameters(camera, occlusion != 0 ? 6u : 4u);
        camera.CustomCull(parameters, results);
        visible[occlusion] = VisibleRenderers(results);
        EXPECT_FALSE(results.isUsingOcclusion);
        EXPECT_TRUE(results.occlusionFence.IsEmpty());
        // The capacity counts every static node, including 0 and 6, which are culled.
        EXPECT_EQ(4, results.output.visible[kStaticRenderers].reservedSize) << "list 0 is sized by the static count";
    }
    EXPECT_EQ(visible[0], visible[1]);
    EXPECT_EQ(5u, visible[0].size());
}

TEST_F(CullingTest, RecursiveCullIsRefusedOnceAndTheOuterCullCompletes)
{
    // A callback that runs while the camera culls (here the after-culling-output
    // one) culls the same camera again. OnPreCull itself runs before the
    // culling starts, so a cull from there is an ordinary nested cull.
    ScopedJobQueue queue(1);
    Camera& camera = NewListeningCamera();
    AddRenderer(0, 10.0f);
    // The callback cannot capture, so the camera and the inner results reach it through statics.
    // They point at locals of this test and are valid only while it runs.
    static CullResults* inner;
    static Camera* recull;
    CullResults innerResults;
    inner = &innerResults;
    recull = &camera;
    auto callback = [](const IndexList*, const RendererCullData*) { recull->Cull(*inner); };
    GlobalCallbacks::Get().afterCullingOutputReady.Register(callback);
    LogRecorder log;
    CullResults outer;
    camera.Cull(outer);
    // Has to come before the ASSERT below, which returns on failure and would leave a callback
    // registered whose pointers refer to dead locals.
    GlobalCallbacks::Get().afterCullingOutputReady.Unregister(callback);
    // Exactly one entry also shows that the refused cull did not reach the callback again, which
    // would have recursed and logged more.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Recursive culling with the same camera is not possible.", log.entries()[0].text);
    EXPECT_EQ(camera.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_TRUE(outer.isComplete);
    EXPECT_EQ(1u, outer.nodes.size());
    EXPECT_FALSE(innerResults.isComplete);
    EXPECT_FALSE(camera.IsCulling());
    EXPECT_EQ(1, g_PreCull.heard) << "the refused cull sends no OnPreCull";
}

TEST_F(CullingTest, InvalidCameraReturnsBeforePreCull)
{
    ScopedJobQueue queue(1);
    Camera& camera = NewListeningCamera();
    AddRenderer(0, 10.0f);

    // The setters may adjust the planes to keep near below far. The test makes sense only if the
    // inverted pair, near 0.3 and far 0.1, survives, so it is skipped otherwise.
    camera.SetFar(0.1f);
    camera.SetNear(0.3f);
    if (camera.GetNear() < camera.GetFar())
        GTEST_SKIP() << "the camera keeps its planes apart";
    CullResults invalid;
    camera.Cull(invalid);
    EXPECT_EQ(0, g_PreCull.heard) << "an invalid camera returns before OnPreCull";
    EXPECT_FALSE(invalid.isComplete);
}

TEST_F(CullingTest, DisabledCameraHearsPreCullButOnlyStandaloneCullCullsIt)
{
    ScopedJobQueue queue(1);
    Camera& camera = NewListeningCamera();
    AddRenderer(0, 10.0f);
    camera.SetEnabled(false);

    CullResults culled;
    // The message goes out before the enabled state stops the cull, so the count rises although
    // the result stays empty and incomplete.
    camera.Cull(culled);
    EXPECT_EQ(1, g_PreCull.heard);
    EXPECT_FALSE(culled.isComplete);
    EXPECT_TRUE(culled.nodes.empty());

    CullResults standalone;
    camera.StandaloneCull(nullptr, "", standalone);
    // The count is cumulative: one message from Cull above and one from this standalone cull.
    EXPECT_EQ(2, g_PreCull.heard);
    EXPECT_TRUE(standalone.isComplete);
    EXPECT_EQ(1u, standalone.nodes.size());
    EXPECT_EQ(nullptr, standalone.replacement.replacementShader);
    EXPECT_EQ(-1, standalone.replacement.replacementTagID);

    Shader* shader = NewObject<Shader>(ClassTraits_Shader::kClassID);
    CullResults replaced;
    camera.StandaloneCull(shader, "", replaced);
    EXPECT_EQ(shader, replaced.replacement.replacementShader);
    EXPECT_EQ(-1, replaced.replacement.replacementTagID) << "an empty tag";
    CullResults tagged;
    camera.StandaloneCull(shader, "RenderType", tagged);
    // The tag ID is compared with a fresh lookup of the same name, so the test does not depend on
    // the order in which tags get their numbers.
    EXPECT_EQ(shadertag::GetShaderTagID("RenderType"), tagged.replacement.replacementTagID);
}

// The expected counts fit two jobs for each worker and the calling thread, limited by the minimum
// size: 12000 nodes with 7 workers give 16 jobs of 750, while 1500 with 1 worker stop at 3 jobs of
// 500 instead of 4. No workers means one job, fewer than 500 nodes still get one, and zero nodes
// get none.
TEST(VisibleNodeRanges, SplitByWorkersWithAtLeast500PerJob)
{
    struct Case
    {
        size_t nodes;
        int workers;
        int jobs;
        size_t firstSize;
    };
    const Case cases[] = {
        { 12000, 7, 16, 750 }, { 1500, 1, 3, 500 }, { 100000, 0, 1, 100000 }, { 7, 0, 1, 7 },
        { 0, 7, 0, 0 },        { 499, 3, 1, 499 },  { 5000, 3, 8, 625 },
    };
    for (const Case& c : cases)
    {
        // Sized for the largest count in the table, 16. A row expecting more jobs needs a larger
        // array.
        BlockRange ranges[16];
        const int count = ConfigureVisibleNodeRanges(ranges, c.nodes, c.workers);
        EXPECT_EQ(c.jobs, count) << c.nodes << " nodes, " << c.workers << " workers";
        size_t total = 0;
        for (int i = 0; i < count; ++i)
        {
            // Each range must start where the previous one ended. Together with the total below,
            // this proves that the ranges cover every node once, without gaps or overlap.
            EXPECT_EQ(total, ranges[i].startIndex);
            total += ranges[i].rangeSize;
        }
        EXPECT_EQ(c.nodes, total);
        if (count > 0)
        {
            EXPECT_EQ(c.firstSize, ranges[0].rangeSize);
        }
    }
}

TEST_F(CullingTest, LayerFarDistancesByMode)
{
    // The camera stands at z = 5 rather than at the origin so that a distance from the camera and
    // a plane's distance term differ, by exactly 5.
    Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, 5.0f));
    float distances[32] = {};
    distances[1] = 50.0f;
    camera.SetLayerCullDistances(distances);

    CullingParameters planar;
    camera.CalculateCullingParameters(planar);
    EXPECT_EQ(CullingParameters::kLayerCullPlanar, planar.layerCull);
    EXPECT_EQ(6, planar.cullingPlaneCount);
    // Layer 0 has no distance of its own, so in planar mode it takes the far plane's value.
    EXPECT_FLOAT_EQ(planar.cullingPlanes[5].distance, planar.layerFarCullDistances[0]);
    const float offset = planar.cullingPlanes[5].distance - camera.GetFar();
    EXPECT_FLOAT_EQ(5.0f, offset);
    // Planar distances are stored in the far plane's terms: layer 1 asks for 50 and gets 55.
    EXPECT_FLOAT_EQ(50.0f + offset, planar.layerFarCullDistances[1]);

    camera.SetLayerCullSpherical(true);
    CullingParameters spherical;
    camera.CalculateCullingParameters(spherical);
    EXPECT_EQ(CullingParameters::kLayerCullSpherical, spherical.layerCull);
    // Spherical mode keeps the distances as set, without the plane offset, and an unset layer
    // stays 0 instead of taking the far value.
    EXPECT_EQ(0.0f, spherical.layerFarCullDistances[0]);
    EXPECT_EQ(50.0f, spherical.layerFarCullDistances[1]);

    Plane planes[10];
    // Each plane has its index as distance, so a dropped or reordered plane shows up in the loop
    // below.
    for (int i = 0; i < 10; ++i)
        planes[i] = Plane(Vector3f(0.0f, 1.0f, 0.0f), (float)i);
    CullingParameters custom;
    camera.CalculateCustomCullingParameters(custom, planes, 10);
    // The camera still has its spherical layer distances set, yet custom planes switch layer
    // culling off.
    EXPECT_EQ(CullingParameters::kLayerCullNone, custom.layerCull);
    EXPECT_EQ(10, custom.cullingPlaneCount);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ((float)i, custom.cullingPlanes[i].distance);
    EXPECT_EQ(camera.GetCullingMask(), custom.cullingMask);
}

TEST_F(CullingTest, RenderingPathFallsBackToForward)
{
    Camera& camera = NewCamera();
    // A reference to the shared caps, so each write below affects the next path calculation.
    GraphicsCaps& caps = GetGraphicsCaps();
    GetPlayerSettings().SetRenderingPathRuntime(2);
    // With -1 the camera takes the path from the player settings, here 2, as the second check
    // confirms once the pre-pass is supported.
    camera.SetRenderingPath(-1);
    caps.hasPrePassRenderLoop = false;
    EXPECT_EQ(1, camera.CalculateRenderingPath()) << "no pre-pass support";
    caps.hasPrePassRenderLoop = true;
    EXPECT_EQ(2, camera.CalculateRenderingPath());

    camera.SetRenderingPath(3);
    caps.hasRenderToTexture = false;
    EXPECT_EQ(1, camera.CalculateRenderingPath()) << "no render textures";
    caps.hasRenderToTexture = true;
    EXPECT_EQ(3, camera.CalculateRenderingPath());
    camera.SetOrthographic(true);
    // Both capabilities are on at this point, so the orthographic projection alone brings the path
    // down from 3 to 1.
    EXPECT_EQ(1, camera.CalculateRenderingPath());
    camera.SetOrthographic(false);

    camera.SetRenderingPath(0);
    EXPECT_EQ(0, camera.CalculateRenderingPath());

    camera.SetRenderingPath(3);
    Quality().shadows = 2;
    caps.hasNativeDepthTexture = true; // the device can draw shadow maps
    caps.hasRenderToCubemap = true;
    caps.npotRenderTextureSupport = 2;
    // Establishes that shadows are possible with this setup, so that the later false can be put
    // down to the projection alone.
    EXPECT_TRUE(camera.CalculateCanDoShadows());
    Matrix4x4f projection = camera.GetProjectionMatrix();
    // Ordered comparisons with NaN are false, so a check that only asks whether the element is
    // larger than some limit would miss this matrix.
    projection[6] = std::numeric_limits<float>::quiet_NaN();
    camera.SetProjectionMatrix(projection);
    EXPECT_EQ(1, camera.CalculateRenderingPath()) << "an oblique (here NaN) projection";
    EXPECT_FALSE(camera.CalculateCanDoShadows());
}

TEST_F(CullingTest, ShadowDistanceAndStereoDecisions)
{
    Camera& camera = NewCamera();
    camera.SetFar(30.0f);
    Quality().shadowDistance = 150.0f;
    // The smaller of far plane and shadow distance wins: 30 against 150 gives 30, then 1000
    // against 150 gives 150. The result is one of the inputs unchanged, so exact comparison is
    // fine.
    EXPECT_EQ(30.0f, camera.CalculateShadowDistance());
    camera.SetFar(1000.0f);
    EXPECT_EQ(150.0f, camera.CalculateShadowDistance());

    SetIVRDevice(nullptr);
    EXPECT_FALSE(camera.IsSingleCullStereoCamera());
    camera.SetStereoMirrorMode(true);
    EXPECT_TRUE(camera.IsSingleCullStereoCamera()) << "mirror mode, no VR device";
    // Mirror mode is turned off before the device is installed, so it cannot be what decides the
    // checks that follow.
    camera.SetStereoMirrorMode(false);
    SetIVRDevice(&vr);
    camera.SetTargetEye(1);
    EXPECT_FALSE(camera.IsSingleCullStereoCamera()) << "left eye only";
    EXPECT_FALSE(camera.IsSingleRenderStereoCamera());
}

TEST_F(CullingTest, ShadowedLightsNeedBothFlagsAndAShadowType)
{
    CullResults results;
    results.activeLights.lights.resize_initialized(3);
    for (ActiveLight& light : results.activeLights.lights)
    {
        // Both flags are on for all three lights, so the shadow type alone decides which are
        // added; light 1 loses its type below.
        light.shadowsInRange = true;
        light.isVisible = true;
        // The record's reference: the active lights release it.
        light.lightData = ORVEL_NEW(SharedLightData, kMemVertexData)();
        light.lightData->m_Shadows.m_Type = kShadowHard;
    }
    results.activeLights.lights[1].lightData->m_Shadows.m_Type = kShadowNone;
    // Active lights keep pointers to elements of shadowedLights. Reserving room for all three
    // keeps the array from moving while entries are added, which would leave earlier pointers
    // dangling.
    results.shadowedLights.reserve(3);
    EXPECT_EQ(2u, AddShadowedLights(results, 0, 3));
    ASSERT_EQ(2u, results.shadowedLights.size());
    EXPECT_EQ(0, results.shadowedLights[0].activeLightIndex);
    EXPECT_EQ(2, results.shadowedLights[1].activeLightIndex);
    // The links run both ways: entry 1 names active light 2, and that light points back at entry
    // 1. The positions differ because light 1 was left out.
    EXPECT_EQ(&results.shadowedLights[1], results.activeLights.lights[2].shadowedLight);
    EXPECT_EQ(nullptr, results.activeLights.lights[1].shadowedLight);
    // Adding a light only records it: no caster list is allocated and no cull is started yet.
    EXPECT_EQ(nullptr, results.shadowedLights[0].visibleCasters.visible[0].indices);
    EXPECT_TRUE(results.shadowedLights[0].cullFence.IsEmpty());
}

TEST(IndexLists, AlignedTemporaryStorage)
{
    IndexList list;
    // An odd count shows that reservedSize reports the number asked for, not one rounded up to
    // suit the alignment.
    InitIndexList(list, 37);
    ASSERT_NE(nullptr, list.indices);
    EXPECT_EQ(0u, (uintptr_t)list.indices % 16);
    EXPECT_EQ(0, list.size);
    EXPECT_EQ(37, list.reservedSize);
    DestroyIndexList(list);
    EXPECT_EQ(nullptr, list.indices);
}

namespace
{
/// A terrain manager recording the cameras it culls and handing one tree renderer to each cull.
class RecordingTerrainManager : public ITerrainManager
{
public:
    void CullAllTerrains(Camera* camera, const CullingParameters& parameters) override
    {
        culled.push_back(camera);
        masks.push_back(parameters.cullingMask);
    }
    // Adds one node and its bounds together, since the two arrays are matched by index. The box
    // lies in front of a camera at the origin looking down +z.
    void CollectTreeRenderers(const Camera*, dynamic_array<SceneNode, 8>& sceneNodes,
                              dynamic_array<AABB>& bounds) override
    {
        SceneNode node;
        node.renderer = tree;
        sceneNodes.push_back(node);
        bounds.push_back(AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(0.5f, 0.5f, 0.5f)));
    }
    std::vector<Camera*> culled;
    std::vector<uint32_t> masks;
    // Not owned, and to be set before the first cull, because the pointer goes into the node as it
    // is.
    BaseRenderer* tree = nullptr;
};
}

TEST_F(CullingTest, ARegisteredTerrainManagerCullsEachCameraAndHandsOverItsTrees)
{
    ScopedJobQueue queue(1);
    Camera& camera = NewListeningCamera();
    RecordingTerrainManager terrains;
    CullCountingRenderer tree;
    tree.box = AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(0.5f, 0.5f, 0.5f));
    terrains.tree = &tree;
    // The manager is a global pointer and terrains a local, so the previous one is remembered here
    // and put back at the end.
    ITerrainManager* previous = GetITerrainManager();
    SetITerrainManager(&terrains);
    {
        CullResults results;
        CameraCullingParameters parameters(camera, 4u);
        camera.CustomCull(parameters, results);
        ASSERT_EQ(1u, terrains.culled.size());
        EXPECT_EQ(&camera, terrains.culled[0]);
        EXPECT_EQ(camera.GetCullingMask(), terrains.masks[0]);
        ASSERT_EQ(1u, results.treeSceneNodes.size());
        // The collected trees must also be wired into the cull parameters as a renderer list of
        // their own, not just stored in the results.
        EXPECT_EQ(1u, results.sceneCullParameters.renderers[kTreeRenderers].rendererCount);
    }
    camera.SetCullingMask(0);
    {
        CullResults results;
        CameraCullingParameters parameters(camera, 4u);
        camera.CustomCull(parameters, results);
        // The count stays at 1: with an empty culling mask the terrain manager is not asked to
        // cull at all.
        EXPECT_EQ(1u, terrains.culled.size());
    }
    SetITerrainManager(previous);
}
