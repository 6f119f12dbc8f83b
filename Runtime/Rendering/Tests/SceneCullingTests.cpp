/*
 * Checks which renderers survive culling for a camera and which cast shadows for directional,
 * point and spot lights. The list tests fill a NodeList, hand its arrays over as RendererCullData,
 * create an output, run CullDynamicScene, wait for its fence and only then read the indices. The
 * other tests call the node, sphere, caster and range tests directly, changing one or two fields
 * between checks. Boxes and planes are simple enough that the expected result can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Rendering/SceneCulling.h"

// The scene culling of renderer lists and the shadow-caster tests.

namespace
{
// A renderer with no materials: the tests here set only its shadow, lightmap and transform fields.
class TestRenderer : public BaseRenderer
{
public:
    TestRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};

/// Parameters looking down +z: four side planes through the origin at 45 degrees, near 0, far 100.
SceneCullingParameters ForwardParameters()
{
    SceneCullingParameters p;
    const float s = std::sqrt(0.5f);
    // The normals point inwards, and a point is inside when the plane distance is not negative.
    // For the first plane, (0, 0, 10) gives 7.07 and passes, while (0, 0, -10) gives -7.07 and
    // fails.
    const Plane planes[6] = { Plane(Vector3f(s, 0, s), 0), Plane(Vector3f(-s, 0, s), 0), Plane(Vector3f(0, s, s), 0),
                              Plane(Vector3f(0, -s, s), 0), Plane(Vector3f(0, 0, 1), 0), Plane(Vector3f(0, 0, -1), 100) };
    SetCullingPlanes(p, planes, 6);
    p.cullingMask = 0xFFFFFFFFu;
    p.position = Vector3f(0, 0, 0);
    return p;
}

// Nodes and bounds are parallel arrays, with entry i of both describing the same object. The nodes
// point at the renderer member, so the list must stay where it is once Add has been called.
struct NodeList
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    TestRenderer renderer;

    void Add(const Vector3f& center, uint32_t layer = 0)
    {
        SceneNode node;
        node.renderer = &renderer;
        node.layer = layer;
        nodes.push_back(node);
        bounds.push_back(AABB(center, Vector3f(0.5f, 0.5f, 0.5f)));
    }
    // Returns pointers into the vectors, not copies. A later Add may reallocate them, so this is
    // called after the list is complete.
    RendererCullData CullData() const
    {
        RendererCullData data;
        data.nodes = nodes.data();
        data.bounds = bounds.data();
        data.rendererCount = nodes.size();
        return data;
    }
};

// Copies only the first size entries, which are the survivors once culling has shrunk the list.
std::vector<int> Indices(const IndexList& list)
{
    return std::vector<int>(list.indices, list.indices + list.size);
}
}

TEST(SceneCulling, BlockSplitsByWorkerCount)
{
    BlockRange ranges[kMaxCullingJobsPerList];
    EXPECT_EQ(1, ConfigureCullingBlockRanges(ranges, 100, false, 3));
    EXPECT_EQ(8, ConfigureCullingBlockRanges(ranges, 10000, false, 3));
    EXPECT_EQ(1, ConfigureCullingBlockRanges(ranges, 10000, true, 3)) << "the occlusion-culled static list";
    // From one worker on, the count is twice the workers plus one, capped at 16: 3 workers give 8,
    // 7 give 16 and 8 still give 16. With no workers there is a single job.
    const int expected[9] = { 1, 4, 6, 8, 10, 12, 14, 16, 16 };
    for (int workers = 0; workers <= 8; ++workers)
    {
        const int jobs = ConfigureCullingBlockRanges(ranges, 100000, false, workers);
        EXPECT_EQ(expected[workers], jobs) << workers << " workers";
        size_t covered = 0;
        for (int j = 0; j < jobs; ++j)
        {
            // Starting where the previous range ended rules out gaps and overlaps; the total after
            // the loop rules out a short tail.
            EXPECT_EQ(covered, ranges[j].startIndex);
            covered += ranges[j].rangeSize;
        }
        EXPECT_EQ(100000u, covered);
    }
}

TEST(SceneCulling, FastTestRejectsMaskedNullAndPendingNodesAndLODMasks)
{
    SceneCullingParameters p = ForwardParameters();
    p.cullingMask = ~(1u << 3);
    TestRenderer renderer;
    SceneNode node;
    node.renderer = &renderer;
    EXPECT_TRUE(IsNodeVisibleFast(node, p));
    node.layer = 3;
    EXPECT_FALSE(IsNodeVisibleFast(node, p));
    // The field just tested is put back before the next one changes, so a rejection has one cause.
    node.layer = 0;
    node.pendingRemoval = 1;
    EXPECT_FALSE(IsNodeVisibleFast(node, p));
    node.pendingRemoval = 0;
    node.renderer = nullptr;
    EXPECT_FALSE(IsNodeVisibleFast(node, p));
    node.renderer = &renderer;

    // The node is in group 1, so its bits are tested against 0x4: 0x2 & 0x4 is 0 and rejects it,
    // 0x6 & 0x4 is 0x4 and keeps it. Reading group 0 by mistake would fail the second check, as
    // 0x6 & 0x1 is 0.
    const uint8_t masks[2] = { 0x1, 0x4 };
    LODDataEntry entry;
    entry.lodData = masks;
    p.lodDataArray = &entry;
    node.lodGroupIndex = 1;
    node.lodIndexMask = 0x2;
    EXPECT_FALSE(IsNodeVisibleFast(node, p)) << "LOD bits that miss the group's mask";
    node.lodIndexMask = 0x6;
    EXPECT_TRUE(IsNodeVisibleFast(node, p));
    node.lodIndexMask = 0;
    EXPECT_TRUE(IsNodeVisibleFast(node, p)) << "mask 0 ignores LOD";
}

TEST(SceneCulling, LayerDistances)
{
    SceneCullingParameters p = ForwardParameters();
    SceneNode node;
    // Zero extents make the box a point, so its distance from the origin is exactly 10. It lies on
    // the z axis, where the spherical and planar measures agree.
    const AABB atTen(Vector3f(0, 0, 10), Vector3f(0, 0, 0));
    p.layerCull = CullingParameters::kLayerCullSpherical;
    EXPECT_TRUE(IsNodeVisibleSlow(node, atTen, p)) << "distance 0 keeps everything";
    p.layerFarCullDistances[0] = 10.0f;
    EXPECT_TRUE(IsNodeVisibleSlow(node, atTen, p)) << "exactly at the distance stays visible";
    p.layerFarCullDistances[0] = 9.99f;
    EXPECT_FALSE(IsNodeVisibleSlow(node, atTen, p));
    p.layerCull = CullingParameters::kLayerCullPlanar;
    EXPECT_FALSE(IsNodeVisibleSlow(node, atTen, p));
    p.layerFarCullDistances[0] = 11.0f;
    EXPECT_TRUE(IsNodeVisibleSlow(node, atTen, p));
}

TEST(SceneCulling, DynamicListsCompactAcrossJobsWithoutGaps)
{
    for (int workers : { 0, 3 })
    {
        // With no workers no queue is created, so the same scene is also culled without one and
        // must give the same list.
        std::unique_ptr<ScopedJobQueue> queue(workers > 0 ? new ScopedJobQueue((unsigned)workers) : nullptr);
        NodeList list;
        std::vector<int> expected;
        for (int i = 0; i < 5000; ++i)
        {
            // Whole blocks of nodes behind the camera keep nothing.
            const bool visible = (i / 700) % 2 == 0 && i % 3 != 0;
            list.Add(Vector3f(0, 0, visible ? 10.0f : -10.0f), 0);
            if (visible)
                expected.push_back(i);
        }
        SceneCullingParameters p = ForwardParameters();
        p.renderers[kDynamicRenderers] = list.CullData();
        CullingOutput output;
        // Takes the renderer lists as input, so they are filled in before this call.
        CreateCullingOutput(p.renderers, output);
        JobFence fence;
        CullDynamicScene(fence, JobFence(), p, output);
        // An empty fence has nothing to wait for. Otherwise the wait must come before the output
        // is read or destroyed, since the jobs write to it and read the node list.
        if (!fence.IsEmpty())
            CompleteFenceInternal(fence);
        EXPECT_EQ(expected, Indices(output.visible[kDynamicRenderers])) << workers << " workers";
        EXPECT_EQ(0, output.visible[kStaticRenderers].size);
        DestroyCullingOutput(output);
    }
}

TEST(SceneCulling, StaticListWithoutOcclusionIsCulledByTheRegularTests)
{
    ScopedJobQueue queue(2);
    NodeList list;
    list.Add(Vector3f(0, 0, 10), 0);
    list.Add(Vector3f(0, 0, 10), 5);  // culled layer
    list.Add(Vector3f(0, 0, -10), 0); // behind
    list.Add(Vector3f(0, 0, 50), 0);
    // This node is in view and on a visible layer, so only the pending removal can drop it.
    list.nodes[3].pendingRemoval = 1;
    SceneCullingParameters p = ForwardParameters();
    p.cullingMask = ~(1u << 5);
    p.renderers[kStaticRenderers] = list.CullData();
    CullingOutput output;
    CreateCullingOutput(p.renderers, output);
    output.useUmbraOcclusion = false; // the occlusion query failed
    JobFence fence;
    CullDynamicScene(fence, JobFence(), p, output);
    CompleteFenceInternal(fence);
    EXPECT_EQ((std::vector<int>{ 0 }), Indices(output.visible[kStaticRenderers]));
    DestroyCullingOutput(output);
}

TEST(SceneCulling, SpheresSetOrClearTheirBits)
{
    SceneCullingParameters p = ForwardParameters();
    const Vector4f spheres[2] = { Vector4f(0, 0, 10, 1), Vector4f(0, 0, -10, 1) };
    uint8_t results[2] = { 0x10, 0x12 };
    // With the last argument false, visible spheres gain the bit and the others keep what they
    // had: 0x10 | 0x2 is 0x12. With true, as below, a sphere out of view loses it: 0x12 & ~0x2 is
    // 0x10. Bit 0x10 must survive both calls.
    CullBoundingSpheresWithoutUmbra(p, spheres, 0, 2, results, 0x2, false);
    EXPECT_EQ(0x12, results[0]);
    EXPECT_EQ(0x12, results[1]) << "left alone";
    CullBoundingSpheresWithoutUmbra(p, spheres, 0, 2, results, 0x2, true);
    EXPECT_EQ(0x10, results[1]);
}

TEST(SceneCulling, CasterTests)
{
    ShadowCullData data;
    data.shadowCullPlanes[5] = Plane(Vector3f(0, 0, -1), 100.0f);
    TestRenderer renderer;
    SceneNode node;
    node.renderer = &renderer;
    const AABB bounds(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    DirectionalCullContext context;
    // The context keeps a pointer, so the later changes to data take effect without setting it
    // again.
    context.shadowCullData = &data;
    context.excludeLightmapped = false;
    context.cullingMask = 0xFFFFFFFFu;

    struct Case
    {
        uint8_t castShadows;
        bool excludeLightmapped;
        uint16_t lightmapIndex;
        // With lightmapped objects excluded, only index 65535 still casts; 0 and 65534 both count
        // as lightmapped. Without the exclusion the index does not matter, and castShadows 0 never
        // casts.
        bool casts;
    } cases[] = { { 0, false, 65535, false }, { 1, false, 0, true },   { 1, true, 0, false },
                  { 1, true, 65535, true },   { 2, true, 65534, false } };
    for (const Case& c : cases)
    {
        renderer.m_CastShadows = c.castShadows;
        renderer.m_LightmapIndex = c.lightmapIndex;
        context.excludeLightmapped = c.excludeLightmapped;
        EXPECT_EQ(c.casts, CullCastersCommon(context, node, bounds))
            << (int)c.castShadows << " " << c.excludeLightmapped << " " << c.lightmapIndex;
    }
    renderer.m_CastShadows = 1;
    context.excludeLightmapped = false;
    context.cullingMask = 0;
    EXPECT_FALSE(CullCastersCommon(context, node, bounds)) << "layer not casting for this light";
    context.cullingMask = 0xFFFFFFFFu;
    data.layerCullDistances[0] = 5.0f;
    EXPECT_FALSE(CullCastersCommon(context, node, bounds)) << "planar: beyond the layer's distance";
    data.baseFarDistance = 10.0f;
    EXPECT_TRUE(CullCastersCommon(context, node, bounds));
    // The box reaches from 9 to 11 along z, so even its near face is more than 5 from the eye.
    // baseFarDistance is still 10 but does not rescue it here as it did in the planar case.
    data.layerCullSpherical = true;
    data.eyePos = Vector3f(0, 0, 0);
    EXPECT_FALSE(CullCastersCommon(context, node, bounds)) << "spherical: 10 beyond 5";

    // Point lights keep casters whose bounds touch their sphere.
    data.layerCullDistances[0] = 0.0f;
    NodeList list;
    list.Add(Vector3f(0, 0, 10));
    list.Add(Vector3f(0, 0, 30));
    list.renderer.m_CastShadows = 1;
    PointCullContext point;
    // Copies just the shared base part of the context; the sphere is the field that point lights
    // add.
    static_cast<ShadowCullContext&>(point) = context;
    // The sphere covers z from 9 to 15. The first box spans 9.5 to 10.5 and touches it, while the
    // second starts at 29.5.
    point.lightSphere = Sphere(Vector3f(0, 0, 12), 3.0f);
    int storage[2] = { 0, 1 };
    IndexList indices(storage, 2, 2);
    CullPointShadows(indices, list.nodes.data(), list.bounds.data(), point);
    EXPECT_EQ((std::vector<int>{ 0 }), Indices(indices));
}

TEST(SceneCulling, SpotRejectsAThinRotatedCasterOutsideTheCone)
{
    ShadowCullData data;
    // Far enough away that the shadow range cannot be what rejects the plank.
    data.shadowCullPlanes[5] = Plane(Vector3f(0, 0, -1), 1000.0f);
    TestRenderer renderer;
    renderer.m_CastShadows = 1;
    // A thin plank from (2.5, 0, 5) to (7.5, 0, 10), turned 45 degrees about y: its world
    // box reaches into a 40-degree cone along +z, the plank itself does not.
    const float s = std::sqrt(0.5f);
    Matrix4x4f world = Matrix4x4f::identity;
    // Local x maps to (s, 0, s), so the half length 3.53 becomes about 2.5 along both x and z
    // around the centre (5, 0, 7.5).
    world.Get(0, 0) = s;
    world.Get(2, 0) = s;
    world.Get(0, 2) = -s;
    world.Get(2, 2) = s;
    world.Get(0, 3) = 5.0f;
    world.Get(2, 3) = 7.5f;
    renderer.m_TransformInfo.worldMatrix = world;
    renderer.m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(3.53f, 0.05f, 0.05f));
    TransformAABB(renderer.m_TransformInfo.localAABB, world, renderer.m_TransformInfo.worldAABB);
    SceneNode node;
    node.renderer = &renderer;
    AABB bounds = renderer.m_TransformInfo.worldAABB;

    SpotCullContext spot;
    spot.shadowCullData = &data;
    spot.excludeLightmapped = false;
    spot.cullingMask = 0xFFFFFFFFu;
    spot.worldToLightMatrix = Matrix4x4f::identity;
    Matrix4x4f perspective, flip;
    perspective.SetPerspective(40.0f, 1.0f, 0.1f, 50.0f);
    // The projection looks along -z, so z is mirrored first to make the cone open along +z, where
    // the plank is.
    flip.SetScale(Vector3f(1, 1, -1));
    MultiplyMatrices4x4(&perspective, &flip, &spot.projectionMatrix);
    ExtractProjectionPlanes(spot.projectionMatrix, spot.frustumPlanes);
    // Makes sure the case is worth testing: if the world box already missed the cone, the
    // rejection below would say nothing about the local-space test. At z = 10 the cone is 3.64
    // wide on each side and the box begins at x = 2.47, but the plank itself has reached x = 7.5
    // there.
    ASSERT_TRUE(IntersectAABBFrustumFull(bounds, spot.frustumPlanes)) << "the world box overlaps the cone";

    int storage[1] = { 0 };
    IndexList indices(storage, 1, 1);
    CullSpotShadows(indices, &node, &bounds, spot);
    EXPECT_EQ(0, indices.size) << "the local-space test rejects it";

    // The same plank turned to lie along the cone's axis is kept.
    renderer.m_TransformInfo.worldMatrix = Matrix4x4f::identity;
    renderer.m_TransformInfo.worldMatrix.Get(2, 3) = 10.0f;
    renderer.m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.05f, 0.05f, 3.5f));
    // bounds is a separate copy handed to the culling call, so it has to be recomputed along with
    // the renderer's transform.
    TransformAABB(renderer.m_TransformInfo.localAABB, renderer.m_TransformInfo.worldMatrix, bounds);
    // The previous call shrank the list to 0, so the entry must be put back before culling again.
    indices.size = 1;
    CullSpotShadows(indices, &node, &bounds, spot);
    EXPECT_EQ(1, indices.size);
}

TEST(SceneCulling, ShadowRangeBySphereOrFarPlane)
{
    ShadowCullData data;
    data.shadowCullPlanes[5] = Plane(Vector3f(0, 0, -1), 20.0f);
    EXPECT_TRUE(IsObjectWithinShadowRange(data, AABB(Vector3f(0, 0, 19), Vector3f(0.5f, 0.5f, 0.5f))));
    // The centre is past the plane at 20, but the near face at 19.9 is still inside. At 21 the
    // near face is at 20.5 and the whole box is out.
    EXPECT_TRUE(IsObjectWithinShadowRange(data, AABB(Vector3f(0, 0, 20.4f), Vector3f(0.5f, 0.5f, 0.5f))));
    EXPECT_FALSE(IsObjectWithinShadowRange(data, AABB(Vector3f(0, 0, 21), Vector3f(0.5f, 0.5f, 0.5f))));
    data.useSphereCulling = true;
    data.shadowCullCenter = Vector3f(0, 0, 0);
    data.shadowCullRadius = 5.0f;
    // Must be the square of the radius above, as the two are stored separately.
    data.shadowCullSquareRadius = 25.0f;
    EXPECT_TRUE(IsObjectWithinShadowRange(data, AABB(Vector3f(0, 0, 5.4f), Vector3f(0.5f, 0.5f, 0.5f))));
    // This same box passed the far plane test above, so with sphere culling on the sphere takes
    // the plane's place.
    EXPECT_FALSE(IsObjectWithinShadowRange(data, AABB(Vector3f(0, 0, 19), Vector3f(0.5f, 0.5f, 0.5f))));
}
