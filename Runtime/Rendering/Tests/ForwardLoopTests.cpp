/*
 * Feeds hand-built cull results, draw records and lights to the forward render loop and checks
 * which draws, events and device calls come out. The fixture keeps the visible nodes in results
 * and the draw records in objects, and each record points at its node. A test therefore adds its
 * draws first, then calls AddLights, which builds a light list per existing node, and then Run.
 * Renderers and renderables defined here note when they are drawn, and the recording device lists
 * its calls. The state comparison and the sort order are checked directly, without a camera.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Shaders/GlobalFogMode.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/QSortMT.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/RenderTraceTestSupport.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

// The forward render loop on the recording device.

namespace
{
/// A renderer that counts its draws.
class CountingRenderer : public BaseRenderer
{
public:
    CountingRenderer() : BaseRenderer(kRendererMesh) {}
    // Subset and channels are ignored, so the count rises once per pass drawn and not once per
    // object. Tests that run the loop again reset it themselves.
    void Render(int, const ChannelAssigns&) override { ++draws; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return (int)materials.size(); }
    PPtr<Orvel::Material> GetMaterial(int index) const override { return materials[(size_t)index]; }
    void UpdateTransformInfo() override {}
    // The tests here leave this empty, because AddDraw writes the material straight into the draw
    // record.
    std::vector<PPtr<Orvel::Material> > materials;
    int draws = 0;
};

/// A camera renderable that logs its queue.
class QueueRenderable : public Renderable
{
public:
    // The log is held by reference, so several renderables can share one list that shows their
    // common order. The vector must outlive them.
    QueueRenderable(std::vector<int>& log, int queue) : m_Log(log), m_Queue(queue) {}
    void RenderRenderable(const CullResults&, ShaderPassContext&) override { m_Log.push_back(m_Queue); }

private:
    std::vector<int>& m_Log;
    int m_Queue;
};

// Both passes use the same programs and no blend state, since the tests look at how often a pass
// is drawn and not at its colour.
std::string ForwardShaderText(const std::string& name)
{
    const std::string programs = MaterialTests::Programs();
    return "Shader \"" + name + "\" {\nSubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Tags { \"LightMode\"=\"ForwardBase\" }" + programs + "}\n"
           "Pass { Tags { \"LightMode\"=\"ForwardAdd\" }" + programs + "}\n}\n}\n";
}

class ForwardLoopTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        factory.Install();
        GetRenderStandInCalls().clear();
        // Draw records keep pointers to elements of this vector. Reserving room up front keeps
        // those pointers valid while AddDraw appends; a test with more than 64 nodes would
        // reallocate and leave earlier records dangling.
        results.nodes.reserve(64);
        results.sceneCullParameters.renderPath = kRenderPathForward;
    }
    void TearDown() override
    {
        // Materials go before the shaders they were created from.
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        for (ShaderTests::ShaderObject* shader : m_Shaders)
            delete shader;
        // The active lights only borrow their data, so the pointers are dropped before the data is
        // deleted below.
        for (ActiveLight& light : results.activeLights.lights)
            light.lightData = nullptr;
        for (SharedLightData* data : m_LightData)
            ORVEL_DELETE(data, kMemVertexData);
        GetRenderStandInCalls().clear();
        CameraTest::TearDown();
    }

    Shader* MakeShader(const std::string& text)
    {
        // The fixture owns the shader object until TearDown, so callers may keep the returned
        // pointer for the whole test but must not delete it.
        m_Shaders.push_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetScript(OrvelStr(text.c_str()));
        return shader;
    }
    Orvel::Material* MakeMaterial(Shader* shader)
    {
        m_Materials.push_back(Orvel::Material::CreateMaterial(shader, 0));
        return m_Materials.back();
    }

    /// Adds a visible node and its draw record.
    RenderObjectData& AddDraw(CountingRenderer& renderer, Orvel::Material* material, float lodFade = 0.0f)
    {
        VisibleNode node = {};
        node.renderer = &renderer;
        node.transformInfo.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
        node.lodFade = lodFade;
        results.nodes.push_back(node);
        RenderObjectData record;
        // Fields not set below are zero, so a record differs from others only in what this
        // function or the test writes.
        std::memset(&record, 0, sizeof(record));
        record.material = material;
        record.shader = material->GetShader();
        // Lies in the range 0 to 2501 that Run uses for opaque drawing; a transparent run would
        // not cover it.
        record.renderQueue = 2000;
        record.subShaderIndex = kActiveSubShader;
        record.lightmapIndices = 0xFFFFFFFFu;
        // Points into results.nodes, which is why the node is pushed first and why SetUp reserves
        // space.
        record.visibleNode = &results.nodes.back();
        record.sortingKey = 0x80008000u;
        objects.push_back(record);
        return objects.back();
    }

    /// A point light the per-object lists give every node, and the main directional light.
    void AddLights(int pointLights)
    {
        // Appends one active light and its data, which the fixture frees in TearDown. The position
        // shares y and z with the nodes at (0, 0, 5), and the range of 100 puts each node well
        // within reach.
        auto add = [this](LightType type, float x) {
            SharedLightData* data = ORVEL_NEW(SharedLightData, kMemVertexData)();
            m_LightData.push_back(data);
            data->m_Type = type;
            data->m_Range = 100.0f;
            data->m_LinearFinalColor = ColorRGBAf(1, 1, 1, 1);
            data->m_WorldMatrix.SetTranslate(Vector3f(x, 0, 5));
            ActiveLight record = {};
            record.lightData = data;
            record.lightType = type;
            record.cullingMask = 0xFFFFFFFFu;
            record.visibilityFade = 1.0f;
            record.screenRect = RectT<float>(0, 0, 1, 1);
            results.activeLights.lights.push_back(record);
        };
        // The directional light goes first and takes index 0, so the point lights are numbered
        // from 1. The lights are appended to whatever is already there, so a second call needs the
        // list cleared beforehand.
        add(kLightDirectional, 0);
        results.activeLights.numDirLights = 1;
        results.activeLights.hasMainLight = true;
        for (int i = 0; i < pointLights; ++i)
            add(kLightPoint, 1.0f + (float)i);
        results.activeLights.numPointLights = (size_t)pointLights;
        results.perObjectLightOffsets.clear();
        results.perObjectLights.clear();
        for (size_t n = 0; n < results.nodes.size(); ++n)
        {
            // Node n's lights run from offset n up to offset n + 1. With one node and one point
            // light the offsets are {0, 2} and the list holds lights 0 and 1 with the values 100
            // and 99.
            results.perObjectLightOffsets.push_back((uint32_t)results.perObjectLights.size());
            // The bound is inclusive because index 0 is the directional light, so each node gets
            // pointLights + 1 entries.
            for (int l = 0; l <= pointLights; ++l)
                results.perObjectLights.push_back(CulledLight{ (uint32_t)l, 100.0f - (float)l });
        }
        // One closing offset gives the last node an end too. Nodes added after this call would
        // have no light list.
        results.perObjectLightOffsets.push_back((uint32_t)results.perObjectLights.size());
    }

    void Run(Camera& camera, bool opaque = true, bool clear = true)
    {
        RenderLoop& loop = camera.GetRenderLoop();
        // The loop borrows the fixture's results for this call only; the pointer is cleared at the
        // end so that the camera does not keep it.
        loop.m_CullResults = &results;
        loop.PrepareFrame(false, false);
        // The two ranges meet at 2501, so the opaque run takes queue 1000 and the transparent run
        // takes queue 3000.
        loop.m_RenderQueueStart = opaque ? 0 : 2501;
        loop.m_RenderQueueEnd = opaque ? 2501 : 5000;
        DoForwardShaderRenderLoop(loop, objects, opaque, false, results.activeLights, clear, 0);
        loop.m_CullResults = nullptr;
    }

    CullResults results;
    // Tests that send the same records through the loop again reset subShaderIndex first.
    RenderObjectDataContainer objects;
    ShaderTests::ProgramFactory factory;

private:
    std::vector<ShaderTests::ShaderObject*> m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
    std::vector<SharedLightData*> m_LightData;
};
}

TEST_F(ForwardLoopTest, ForwardAddDrawsOnlyWithAnAdditionalLight)
{
    Camera& camera = NewCamera();
    Orvel::Material* material = MakeMaterial(MakeShader(ForwardShaderText("Test/ForwardAdd")));
    CountingRenderer renderer;
    AddDraw(renderer, material);
    AddLights(0);
    Run(camera);
    EXPECT_EQ(1, renderer.draws) << "the main light alone: the base pass only";

    // AddLights appends, so without this the second run would see the main light twice. The
    // earlier light data stays in m_LightData and is freed in TearDown.
    results.activeLights.lights.clear();
    AddLights(1);
    renderer.draws = 0;
    // Gives the reused record the value AddDraw gave it, so the second run starts like the first.
    objects[0].subShaderIndex = kActiveSubShader;
    Run(camera);
    EXPECT_EQ(2, renderer.draws) << "base pass and one additive pass";
    for (ActiveLight& light : results.activeLights.lights)
        light.lightData = nullptr;
}

TEST_F(ForwardLoopTest, EmptyListClearsRunsEventsAndDrawsRenderablesInRange)
{
    Camera& camera = NewCamera();
    std::vector<int> drawn;
    // Each queue number is given twice: here for the log, and below to the manager, which is the
    // value that decides the range a renderable falls in.
    QueueRenderable early(drawn, 1000), late(drawn, 3000);
    GetRenderManager().AddCameraRenderable(&early, 1000);
    GetRenderManager().AddCameraRenderable(&late, 3000);
    // Drops the calls made during set-up, so a "Clear" found later must come from this run.
    device.calls.clear();
    Run(camera, true, true);
    EXPECT_EQ((std::vector<std::string>{ "ExecuteCommandBuffers 10", "ExecuteCommandBuffers 11" }),
              GetRenderStandInCalls());
    EXPECT_EQ((std::vector<int>{ 1000 }), drawn);
    EXPECT_NE(device.calls.end(), std::find(device.calls.begin(), device.calls.end(), "Clear"));

    drawn.clear();
    // Emptied so that the second comparison sees only the transparent run's events, 16 and 17.
    GetRenderStandInCalls().clear();
    Run(camera, false, false);
    EXPECT_EQ((std::vector<std::string>{ "ExecuteCommandBuffers 16", "ExecuteCommandBuffers 17" }),
              GetRenderStandInCalls());
    EXPECT_EQ((std::vector<int>{ 3000 }), drawn);
    // The renderables live on this function's stack, so they are unregistered before they go out
    // of scope.
    GetRenderManager().RemoveCameraRenderable(&early);
    GetRenderManager().RemoveCameraRenderable(&late);
}

TEST(ForwardShaderRenderState, LODFadesCompareInSixteenthsAndBySign)
{
    EXPECT_TRUE(LODFadesEqual(0.0f, -0.0f));
    // 0.51 and 0.55 are 8.16 and 8.8 sixteenths, so both fall in step 8, while 0.49 is 7.84
    // sixteenths and falls in step 7.
    EXPECT_TRUE(LODFadesEqual(0.51f, 0.55f)) << "one 1/16 step";
    EXPECT_FALSE(LODFadesEqual(0.49f, 0.51f)) << "8/16 begins between them";
    // Both values lie in step 0, so the step alone would make them equal; zero counts as a
    // different sign from a positive fade.
    EXPECT_FALSE(LODFadesEqual(0.0f, 0.01f)) << "signs differ";
    EXPECT_FALSE(LODFadesEqual(-0.5f, 0.5f));
    // Negative fades are told apart more finely. A difference of 0.0000001 is still equal, but
    // -0.5 and -0.51 are not, although 8 and 8.16 sixteenths would share a step if the fades were
    // positive.
    EXPECT_TRUE(LODFadesEqual(-0.5f, -0.5000001f));
    EXPECT_FALSE(LODFadesEqual(-0.5f, -0.51f));
}

TEST(ForwardShaderRenderState, EqualityNeedsBlocksAndTheSameLights)
{
    // Raw, zeroed storage with room for two pointers behind each header, so both blocks start out
    // identical with all their counts at zero.
    alignas(16) uint8_t storage[2][sizeof(ForwardLightsBlock) + 2 * sizeof(void*)] = {};
    ForwardLightsBlock* a = reinterpret_cast<ForwardLightsBlock*>(storage[0]);
    ForwardLightsBlock* b = reinterpret_cast<ForwardLightsBlock*>(storage[1]);
    a->lastAddLightFade = b->lastAddLightFade = 1.0f;
    a->lastVertexLightFade = b->lastVertexLightFade = 1.0f;
    ForwardShaderRenderState x;
    x.Invalidate();
    x.material = nullptr;
    x.customPropertiesHash = 5;
    x.lightsBlock = a;
    x.lodFade = 0.25f;
    ForwardShaderRenderState y = x;
    // The blocks have different addresses but equal contents, so the expected equality shows that
    // contents are compared and not pointers.
    y.lightsBlock = b;
    EXPECT_TRUE(x == y);
    y.customPropertiesHash = 6;
    EXPECT_FALSE(x == y) << "another property-sheet hash";
    y.customPropertiesHash = 5;
    // 0.3125 is exactly 5 sixteenths against 4 for 0.25, while the 0.26 tried next is 4.16 and
    // stays in step 4.
    y.lodFade = 0.3125f;
    EXPECT_FALSE(x == y) << "another 1/16 fade bucket";
    y.lodFade = 0.26f;
    EXPECT_TRUE(x == y);
    // Only the count in y's block changes, so the states must now differ through their lights, all
    // other fields being equal or in the same step.
    b->addLightCount = 1;
    EXPECT_FALSE(x == y);
    // Invalidated and given no lights block, this state matches a filled one in no case tested
    // here, yet it still equals itself.
    ForwardShaderRenderState none;
    none.Invalidate();
    EXPECT_FALSE(none == x);
    EXPECT_TRUE(none == none) << "the same object";
}

TEST(ForwardSort, TransparentEqualDistanceByPriorityThenMaterialSlot)
{
    ForwardShaderRenderLoop loop;
    RenderObjectDataContainer objects;
    const struct
    {
        float distance;
        // Distances are negative, with -9 the farthest and -1 the nearest. The first three entries
        // tie at -5, so priority has to separate entry 2 from the others, and slot has to separate
        // 0 from 1.
        uint16_t priority, slot;
    } draws[] = { { -5, 1, 1 }, { -5, 1, 0 }, { -5, 0, 3 }, { -9, 2, 0 }, { -1, 0, 0 } };
    for (const auto& d : draws)
    {
        RenderObjectData record;
        std::memset(&record, 0, sizeof(record));
        record.renderQueue = 3000;
        record.sortDistance = d.distance;
        record.distanceSortPriority = d.priority;
        record.sourceMaterialIndex = d.slot;
        objects.push_back(record);
    }
    // The passes hold only an index, and the sorter looks up the sort keys through the loop, so
    // this must be set before sorting.
    loop.m_Objects = &objects;
    std::vector<RenderPassData> passes;
    for (int i = 0; i < 5; ++i)
        passes.push_back(RenderPassData{ nullptr, i, kRenderPassFirstPassBit });
    std::sort(passes.begin(), passes.end(), ForwardShaderRenderLoop::RenderObjectSorter<false>{ &loop, true });
    std::vector<int> order;
    for (const RenderPassData& p : passes)
        order.push_back(p.roIndex);
    // Entry 3 is farthest at -9. Among those at -5, entry 2 has the lowest priority, then entry 1
    // has slot 0 and entry 0 has slot 1; entry 4 at -1 comes last.
    EXPECT_EQ((std::vector<int>{ 3, 2, 1, 0, 4 }), order) << "farther first, then priority, then slot";

    // Opaque: nearer first within a bucket, higher priority first.
    for (RenderObjectData& record : objects)
        record.renderQueue = 2000;
    // Sorts the already reordered list again. std::sort does not keep the order of ties, so the
    // comparison itself must settle the order of all five.
    std::sort(passes.begin(), passes.end(), ForwardShaderRenderLoop::RenderObjectSorter<true>{ &loop, false });
    order.clear();
    for (const RenderPassData& p : passes)
        order.push_back(p.roIndex);
    // Entry 4 is nearest, and entries 0 and 1 with priority 1 precede entry 2 with priority 0.
    // Entry 0 comes before 1 despite its higher slot, so the transparent slot rule does not apply
    // here.
    EXPECT_EQ((std::vector<int>{ 4, 0, 1, 2, 3 }), order);
}

namespace
{
/// A renderer that notes the global fog mode at each draw.
class FogNotingRenderer : public CountingRenderer
{
public:
    void Render(int subset, const ChannelAssigns& channels) override
    {
        CountingRenderer::Render(subset, channels);
        // The mode has to be sampled during the draw, because it is back at its old value by the
        // time the call under test returns.
        fogModes.push_back(Lumora::g_GlobalFogMode);
    }
    std::vector<int> fogModes;
};
}

TEST_F(ForwardLoopTest, RemainingObjectsAfterDeferredShadingDrawWithoutFog)
{
    RenderSettings* settings = NewObject<RenderSettings>(ClassTraits_RenderSettings::kClassID);
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    settings->SetFogMode(kFogModeLinear);
    settings->SetUseFog(true);
    // Checks the starting point: the global mode follows the installed settings, so a later 0 can
    // only come from the path being tested.
    ASSERT_EQ((int)kFogModeLinear, Lumora::g_GlobalFogMode);

    Camera& camera = NewCamera();
    Orvel::Material* material = MakeMaterial(MakeShader(ForwardShaderText("Test/Remaining")));
    FogNotingRenderer renderer;
    AddDraw(renderer, material);
    AddLights(0);
    RenderLoop& loop = camera.GetRenderLoop();
    // Repeats the preparation done in Run, since this test calls a different entry point that also
    // needs the results and the queue range.
    loop.m_CullResults = &results;
    loop.PrepareFrame(false, false);
    loop.m_RenderQueueStart = 0;
    loop.m_RenderQueueEnd = 2501;
    // Deferred shading: fog off while they draw, back on afterwards; the
    // pre-pass path keeps it.
    const struct
    {
        int path;
        int fogWhileDrawing;
    } cases[] = { { kRenderPathDeferred, 0 }, { kRenderPathPrePass, (int)kFogModeLinear } };
    for (const auto& c : cases)
    {
        renderer.fogModes.clear();
        // Both cases draw the same record, so it is reset before each one.
        objects[0].subShaderIndex = kActiveSubShader;
        RenderRemainingObjectsThatCantHandleDeferred(c.path, loop, results, false, nullptr, nullptr, objects);
        // A list of exactly one value also checks the number of draws: with only the main light,
        // the base pass is drawn once.
        EXPECT_EQ((std::vector<int>{ c.fogWhileDrawing }), renderer.fogModes) << "path " << c.path;
        EXPECT_TRUE(settings->GetUseFog());
        EXPECT_EQ((int)kFogModeLinear, Lumora::g_GlobalFogMode) << "path " << c.path;
    }
    loop.m_CullResults = nullptr;
    for (ActiveLight& light : results.activeLights.lights)
        light.lightData = nullptr;
    // The context lets go of the settings before they are destroyed.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    DestroySingleObject(settings);
    // This global outlives the fixture, so it is cleared here to keep linear fog from leaking into
    // later tests.
    Lumora::g_GlobalFogMode = 0;
}

TEST_F(ForwardLoopTest, ForwardObjectsIntoDepthTakeOnlyShadowReceiversUnlessAllAreAsked)
{
    Camera& camera = NewCamera();
    Orvel::Material* material = MakeMaterial(MakeShader(ForwardShaderText("Test/IntoDepth")));
    CountingRenderer receiver, other;
    receiver.m_ReceiveShadows = 1;
    other.m_ReceiveShadows = 0;
    // Only the object that receives no shadows is in the list at first; the receiver is added
    // further down.
    AddDraw(other, material);
    RenderLoop& loop = camera.GetRenderLoop();
    const RenderSurfaceHandle color = device.GetBackBufferColorSurface();
    const RenderSurfaceHandle depth = device.GetBackBufferDepthSurface();
    // Counts all SetRenderTargets calls recorded so far. The count is cumulative, so the checks
    // compare it with a baseline taken before the first call.
    const auto targetsSet = [this]() {
        return std::count(device.calls.begin(), device.calls.end(), std::string("SetRenderTargets"));
    };

    const auto before = targetsSet();
    // A null list sets nothing up even when all objects are asked for.
    RenderForwardObjectsIntoDepth(loop, nullptr, nullptr, color, depth, 0, 0, true);
    RenderForwardObjectsIntoDepth(loop, nullptr, &objects, color, depth, 0, 0, false);
    EXPECT_EQ(before, targetsSet()) << "no list, or no receiver among the objects: nothing is set up";

    RenderForwardObjectsIntoDepth(loop, nullptr, &objects, color, depth, 0, 0, true);
    EXPECT_EQ(before + 1, targetsSet()) << "all objects asked for";

    // With one receiver in the list the call that was skipped above now goes ahead, although the
    // other object still does not qualify.
    AddDraw(receiver, material);
    RenderForwardObjectsIntoDepth(loop, nullptr, &objects, color, depth, 0, 0, false);
    EXPECT_EQ(before + 2, targetsSet());
    // The last set-up must carry the very surfaces passed in, not merely have happened.
    EXPECT_EQ(color.object, device.lastSetup.color[0].object);
    EXPECT_EQ(depth.object, device.lastSetup.depth.object);
}
