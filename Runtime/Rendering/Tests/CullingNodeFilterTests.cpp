/*
 * Runs both culls over thousands of synthetic nodes with a filter that drops odd indices, then
 * checks the surviving indices against what the setup predicts. FilterNodeList owns the node and
 * bounds arrays and hands raw views of them to the cull parameters; EvenFilter gets itself back
 * through the user data pointer and compares the arrays it is passed with those views. The list
 * and the filter must stay alive and unchanged until the culling fence is complete, because jobs
 * may still be reading them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/SceneCulling.h"
#include "Runtime/Rendering/ShadowCulling.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/ShadowCullTestSupport.h"

// The node filter that cube captures put in their cull results: the frustum
// cull of a renderer list and the directional shadow-caster cull call it on
// each block after their own tests, and keep what it leaves.

namespace
{
class FilterRenderer : public BaseRenderer
{
public:
    FilterRenderer() : BaseRenderer(kRendererMesh) { m_CastShadows = 1; }
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};

struct FilterNodeList
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    FilterRenderer renderer;

    // The nodes share one renderer, since only index and bounds tell them apart here. Node and
    // bounds are pushed together so that an index means the same object in both arrays. The
    // renderer pointer refers into this struct, so a copied list would still point at the
    // original's renderer.
    void Add(const Vector3f& center)
    {
        SceneNode node;
        node.renderer = &renderer;
        nodes.push_back(node);
        bounds.push_back(AABB(center, Vector3f(0.1f, 0.1f, 0.1f)));
    }
    // Returns pointers into the vectors, so call it after the last Add: a later one may reallocate
    // and leave them dangling.
    RendererCullData CullData() const
    {
        RendererCullData data;
        data.nodes = nodes.data();
        data.bounds = bounds.data();
        data.rendererCount = nodes.size();
        return data;
    }
};

/// Keeps the even indices of a block; counts its calls and checks it is given its list.
struct EvenFilter
{
    const SceneNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    // Atomic because blocks may be filtered on several worker threads at once, with this one
    // object as their user data.
    std::atomic<int> calls{ 0 };
    std::atomic<int> wrongList{ 0 };

    // Compacts in place: kept never exceeds i, so a write cannot destroy an index that is still to
    // be read. Indices {1, 2, 3, 4} become {2, 4} with size 2, order preserved.
    static void Keep(const SceneNode* nodes, const AABB* bounds, IndexList& visible, void* userData)
    {
        EvenFilter& self = *static_cast<EvenFilter*>(userData);
        ++self.calls;
        if (nodes != self.nodes || bounds != self.bounds)
            ++self.wrongList;
        int kept = 0;
        for (int i = 0; i < visible.size; ++i)
        {
            if (visible.indices[i] % 2 == 0)
                visible.indices[kept++] = visible.indices[i];
        }
        visible.size = kept;
    }
};

std::vector<int> FilterIndices(const IndexList& list)
{
    return std::vector<int>(list.indices, list.indices + list.size);
}

class CullingNodeFilterTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        Quality().shadows = 2;
        Quality().shadowProjection = 0;
        Quality().shadowDistance = 50.0f;
    }
};
} // namespace

TEST_F(CullingNodeFilterTest, TheFrustumCullKeepsWhatTheFilterLeavesInEveryBlock)
{
    for (unsigned workers : { 0u, 3u })
    {
        std::unique_ptr<ScopedJobQueue> queue(workers > 0 ? new ScopedJobQueue(workers) : nullptr);
        FilterNodeList list;
        std::vector<int> expected;
        for (int i = 0; i < 3000; ++i)
        {
            // Indices 0, 5, 10 and so on lie behind the frustum. Of the others the filter leaves
            // the even ones, 2, 4, 6, 8, 12 and onwards, 1200 of the 3000.
            const bool inside = i % 5 != 0;
            list.Add(Vector3f(0, 0, inside ? 10.0f : -10.0f));
            if (inside && i % 2 == 0)
                expected.push_back(i);
        }
        SceneCullingParameters p;
        const float s = std::sqrt(0.5f);
        // Four side planes at 45 degrees through the origin, then z >= 0 and z <= 100. A node at z
        // = -10 is about -7.07 from each side plane, far beyond its 0.1 extents.
        const Plane planes[6] = { Plane(Vector3f(s, 0, s), 0),  Plane(Vector3f(-s, 0, s), 0),
                                  Plane(Vector3f(0, s, s), 0),  Plane(Vector3f(0, -s, s), 0),
                                  Plane(Vector3f(0, 0, 1), 0),  Plane(Vector3f(0, 0, -1), 100) };
        SetCullingPlanes(p, planes, 6);
        p.cullingMask = ~0u;
        p.renderers[kDynamicRenderers] = list.CullData();
        EvenFilter filter;
        filter.nodes = list.nodes.data();
        filter.bounds = list.bounds.data();
        p.nodeFilter = &EvenFilter::Keep;
        p.nodeFilterUserData = &filter;
        CullingOutput output;
        // The index lists are sized from the renderer counts, so p.renderers has to be filled in
        // first.
        CreateCullingOutput(p.renderers, output);
        JobFence fence;
        CullDynamicScene(fence, JobFence(), p, output);
        // The jobs write the visible lists, so they must finish before the lists are read.
        if (!fence.IsEmpty())
            CompleteFenceInternal(fence);
        EXPECT_EQ(expected, FilterIndices(output.visible[kDynamicRenderers])) << workers << " workers";
        EXPECT_LT(0, filter.calls.load());
        EXPECT_EQ(0, filter.wrongList.load());
        DestroyCullingOutput(output);
    }
}

TEST_F(CullingNodeFilterTest, DirectionalShadowCastersKeepWhatTheFilterLeaves)
{
    ScopedJobQueue jobs(3);
    Camera& camera = NewCamera();
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    FilterNodeList list;
    // A grid of 20 columns, x from -10 to 9, and 100 rows, z from 1 to 30.7, all nearer than the
    // shadow distance of 50. Node 45 sits at x = -5, z = 1.6.
    for (int i = 0; i < 2000; ++i)
        list.Add(Vector3f((float)(i % 20) - 10.0f, 0.0f, (float)(i / 20) * 0.3f + 1.0f));

    // The unfiltered pass is the control: it shows that odd nodes do cast, so their absence in the
    // second pass is the filter's doing.
    for (bool filtered : { false, true })
    {
        CullResults results;
        results.sceneCullParameters.cullingMask = ~0u;
        results.sceneCullParameters.renderPath = 1;
        results.sceneCullParameters.renderers[kDynamicRenderers] = list.CullData();
        EvenFilter filter;
        filter.nodes = list.nodes.data();
        filter.bounds = list.bounds.data();
        if (filtered)
        {
            results.sceneCullParameters.nodeFilter = &EvenFilter::Keep;
            results.sceneCullParameters.nodeFilterUserData = &filter;
        }
        AddShadowedSunShiningDown(camera, results);

        CullDirectionalShadowCasters(1, results.sceneCullParameters, results);
        SyncFenceCullResults(results);
        const std::vector<int> casters = FilterIndices(results.shadowedLights[0].visibleCasters.visible[kDynamicRenderers]);
        // Without a minimum count, an empty caster list would pass the even-index loop below.
        ASSERT_LT(100u, casters.size()) << filtered;
        if (!filtered)
        {
            bool anyOdd = false;
            for (int index : casters)
                anyOdd = anyOdd || index % 2 != 0;
            EXPECT_TRUE(anyOdd) << "without a filter odd nodes cast too";
            continue;
        }
        for (int index : casters)
            ASSERT_EQ(0, index % 2) << index;
        EXPECT_LT(0, filter.calls.load());
        EXPECT_EQ(0, filter.wrongList.load());
    }
}
