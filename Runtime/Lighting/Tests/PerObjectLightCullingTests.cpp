/*
 * Checks which lights per-object culling lists for a visible node, in what order, and how the work
 * is divided among jobs. Apart from the job size test, a test fills a LightScene with lights, sets
 * the group counts by hand, adds nodes and calls Cull. The result is one flat light array plus an
 * offset array: node n owns the entries from offsets[n] up to offsets[n + 1], and LightsOf turns
 * them into indices into active.lights. Lights go in as directional, point, then off-screen point,
 * because the counts mark off consecutive runs of that array.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/PerObjectLightCulling.h"
#include "Runtime/Renderers/BaseRenderer.h"

// The per-object light lists of visible nodes.

namespace
{
/// A renderer on layer 0 without materials.
class PlainRenderer : public BaseRenderer
{
public:
    PlainRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};

// Holds the input and output of one culling run. Every node points at the single renderer member,
// so a change to that renderer affects all nodes at the next Cull, and a copied scene would have
// nodes pointing into the scene it was copied from.
struct LightScene
{
    ActiveLights active;
    dynamic_array<VisibleNode> nodes;
    PlainRenderer renderer;
    dynamic_array<CulledLight> lights;
    dynamic_array<uint32_t> offsets;

    // The scene owns the SharedLightData made by AddLight; the ActiveLight records only carry the
    // raw pointer, so it is freed here by hand with the same memory label.
    ~LightScene()
    {
        for (ActiveLight& light : active.lights)
        {
            ORVEL_DELETE(light.lightData, kMemVertexData);
            light.lightData = nullptr;
        }
    }

    /// Appends a light; the caller keeps the group counts in order.
    ActiveLight& AddLight(LightType type, const Vector3f& position, float range, float luminance, int mode = 0)
    {
        SharedLightData* data = ORVEL_NEW(SharedLightData, kMemVertexData)();
        data->m_Type = type;
        // Range and position are written to the shared data and again to the record below, so both
        // views of the light agree.
        data->m_Range = range;
        data->m_WorldMatrix.SetTranslate(position);
        ActiveLight record = {};
        record.lightData = data;
        record.lightType = type;
        record.renderMode = mode;
        record.cullingMask = 0xFFFFFFFFu;
        record.worldPosition = position;
        record.range = range;
        record.luminance = luminance;
        record.boundingBox = AABB(position, Vector3f(range, range, range));
        active.lights.push_back(record);
        // The reference points into active.lights, so it must be used before the next AddLight,
        // which may move the array.
        return active.lights.back();
    }
    void AddNode(const Vector3f& center)
    {
        VisibleNode node = {};
        node.renderer = &renderer;
        node.transformInfo.worldMatrix.SetTranslate(center);
        node.transformInfo.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        node.transformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.transformInfo.transformType = 1;
        // Starts as true so that a test expecting false proves that culling wrote the flag.
        node.hasOffscreenLights = true;
        nodes.push_back(node);
    }
    void Cull(int path = 1)
    {
        JobFence fence;
        CullAllPerObjectLights(fence, path, nodes, active, lights, offsets);
        // The culling may still be running in jobs when the call above returns, so the outputs are
        // read only after this wait.
        CompleteFenceInternal(fence);
    }
    std::vector<uint32_t> LightsOf(size_t node) const
    {
        std::vector<uint32_t> result;
        // Needs a finished Cull, since offsets must hold one entry more than there are nodes.
        for (uint32_t i = offsets[node]; i < offsets[node + 1]; ++i)
            result.push_back(lights[i].lightIndex);
        return result;
    }
};
}

TEST(PerObjectLightCulling, MinNodesPerJobAimsAtFiveHundredPairs)
{
    // 1000 nodes times 8 lights are 8000 pairs; at 500 per job that makes 16 jobs, and 1000 / 16
    // rounds down to 62.
    EXPECT_EQ(62, CalculatePerObjectLightMinNodesPerJob(1000, 8)) << "16 jobs asked for";
    EXPECT_EQ(1, CalculatePerObjectLightMinNodesPerJob(1, 1));
    EXPECT_EQ(10, CalculatePerObjectLightMinNodesPerJob(10, 1));
    // 3000 pairs would ask for 6 jobs, more than there are nodes, so the result stops at 1 instead
    // of 0.
    EXPECT_EQ(1, CalculatePerObjectLightMinNodesPerJob(3, 1000));
}

TEST(PerObjectLightCulling, ImportantPointLightOutranksEveryAutoLight)
{
    ScopedJobQueue jobs(2);
    LightScene scene;
    scene.AddLight(kLightDirectional, Vector3f(0, 0, 0), 10.0f, 50.0f);
    // Render mode 1 puts this light first although its luminance of 0.1 is far below the 50 and 40
    // of the mode 0 lights.
    scene.AddLight(kLightPoint, Vector3f(0, 0, 3), 10.0f, 0.1f, 1);
    scene.AddLight(kLightPoint, Vector3f(0, 1, 0), 10.0f, 40.0f);
    scene.active.numDirLights = 1;
    scene.active.numPointLights = 2;
    scene.AddNode(Vector3f(0, 0, 0));
    scene.Cull();
    EXPECT_EQ((std::vector<uint32_t>{ 1, 0, 2 }), scene.LightsOf(0));
    EXPECT_FALSE(scene.nodes[0].hasOffscreenLights);
    EXPECT_NEAR(50.0f, scene.lights[1].sortKey, 1e-4f) << "a directional light's key is its weight";
}

TEST(PerObjectLightCulling, OffscreenLightsAndLayersAndReach)
{
    LightScene scene;
    scene.AddLight(kLightPoint, Vector3f(0, 0, 0), 2.0f, 1.0f);   // on-screen, reaches node 0 only
    scene.AddLight(kLightPoint, Vector3f(20, 0, 0), 2.0f, 1.0f);  // off-screen, reaches node 1 only
    ActiveLight& masked = scene.AddLight(kLightPoint, Vector3f(20, 0, 0), 5.0f, 1.0f);
    // Clears bit 0, the layer of PlainRenderer. The light's range of 5 does reach node 1, so only
    // the mask can keep it out.
    masked.cullingMask = ~1u;
    scene.active.numPointLights = 1;
    scene.active.numOffscreenPointLights = 2;
    scene.AddNode(Vector3f(0, 0, 0));
    scene.AddNode(Vector3f(20, 0, 1));
    scene.Cull(); // no job system: everything runs here
    EXPECT_EQ((std::vector<uint32_t>{ 0 }), scene.LightsOf(0));
    EXPECT_EQ((std::vector<uint32_t>{ 1 }), scene.LightsOf(1)) << "a light without the node's layer is skipped";
    EXPECT_FALSE(scene.nodes[0].hasOffscreenLights);
    EXPECT_TRUE(scene.nodes[1].hasOffscreenLights);
}

TEST(PerObjectLightCulling, BakedLightsSkippedForLightmappedRenderers)
{
    LightScene scene;
    scene.AddLight(kLightDirectional, Vector3f(0, 0, 0), 10.0f, 1.0f).lightmapState = 1;
    scene.active.numDirLights = 1;
    scene.AddNode(Vector3f(0, 0, 0));
    scene.renderer.m_LightmapIndex = 3;
    scene.Cull();
    EXPECT_TRUE(scene.LightsOf(0).empty());
    // The same baked light is listed again at this index. The second Cull writes into the arrays
    // of the first, so this also shows that old results are replaced and not appended to.
    scene.renderer.m_LightmapIndex = 65534;
    scene.Cull();
    EXPECT_EQ(1u, scene.LightsOf(0).size());
}

TEST(PerObjectLightCulling, DeferredPathListsOnlyNodesDrawnForward)
{
    LightScene scene;
    scene.AddLight(kLightDirectional, Vector3f(0, 0, 0), 10.0f, 1.0f);
    scene.active.numDirLights = 1;
    scene.AddNode(Vector3f(0, 0, 0));
    scene.Cull(3);
    EXPECT_EQ(scene.offsets[0], scene.offsets[1]) << "a renderer without materials is drawn deferred";
    EXPECT_FALSE(scene.nodes[0].hasOffscreenLights);
    scene.Cull(1);
    EXPECT_EQ(1u, scene.LightsOf(0).size());
}

TEST(PerObjectLightCulling, ThousandNodesEightLightsGiveOneIncreasingSequence)
{
    ScopedJobQueue jobs(3);
    LightScene scene;
    scene.AddLight(kLightDirectional, Vector3f(0, 0, 0), 10.0f, 1.0f);
    for (int i = 0; i < 7; ++i)
        scene.AddLight(kLightPoint, Vector3f((float)(i * 10), 0, 0), 15.0f, 1.0f);
    scene.active.numDirLights = 1;
    scene.active.numPointLights = 7;
    scene.nodes.reserve(1000);
    // Nodes form a grid 80 wide, so node 999 sits at (39, 12). Their number is large enough to be
    // split into several jobs, whose lists must join into one sequence without gaps or overlaps.
    for (int n = 0; n < 1000; ++n)
        scene.AddNode(Vector3f((float)(n % 80), (float)(n / 80), 0));
    scene.Cull();
    ASSERT_EQ(1001u, scene.offsets.size());
    EXPECT_EQ(0u, scene.offsets[0]);
    for (size_t i = 1; i < scene.offsets.size(); ++i)
        ASSERT_LE(scene.offsets[i - 1], scene.offsets[i]);
    EXPECT_EQ(scene.lights.size(), scene.offsets[1000]);
    for (size_t n = 0; n < 1000; ++n)
        for (uint32_t i = scene.offsets[n] + 1; i < scene.offsets[n + 1]; ++i)
            ASSERT_GE(scene.lights[i - 1].sortKey, scene.lights[i].sortKey) << "node " << n;
}
