/*
 * Checks directional and local shadow caster culling from the planes up to the finished caster
 * lists. The fixture sets quality and caps to known values; a test then derives the shadow culling
 * data from a camera and either calls the plane, sphere and cascade functions directly or fills a
 * CullResults and runs the culling jobs. Job results may be read only after their fences are
 * synced, and the renderer lists have to outlive the results, which refer to them by raw pointer.
 * An occlusion module and a culling callback defined here record what they are handed. Settings
 * live in global objects, so a test changes them just before the call that reads them.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ShadowCulling.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/ShadowCullTestSupport.h"

// Shadow caster culling: the shadowed region, the light cull volumes, the
// culling jobs, cascade masks, availability and the culling callbacks.

namespace
{
// The least a renderer needs to count as a caster: the mesh type, the shadow flag and a layer. It
// has no materials and draws nothing, so the tests depend on nodes and bounds alone.
class CasterRenderer : public BaseRenderer
{
public:
    CasterRenderer() : BaseRenderer(kRendererMesh) { m_CastShadows = 1; }
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};

/// Renderer lists of nodes on one renderer, with boxes of half size 0.5 unless given.
struct CasterList
{
    // Entry i of nodes belongs to entry i of bounds, and Add keeps the two in step. The nodes
    // point at the renderer member below, so a copied or moved list would still refer to the
    // renderer of the old one.
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CasterRenderer renderer;

    void Add(const Vector3f& center, float extent = 0.5f)
    {
        SceneNode node;
        node.renderer = &renderer;
        nodes.push_back(node);
        bounds.push_back(AABB(center, Vector3f(extent, extent, extent)));
    }
    // The result borrows the vectors' storage. Calling Add afterwards can reallocate it and leave
    // the pointers dangling, so lists are filled completely before this is called.
    RendererCullData CullData() const
    {
        RendererCullData data;
        data.nodes = nodes.data();
        data.bounds = bounds.data();
        data.rendererCount = nodes.size();
        return data;
    }
};

// Compares the signed normal and distance, so the same plane facing the other way does not match.
// The distance gets a wider tolerance than the normal.
bool SamePlane(const Plane& a, const Plane& b)
{
    return std::fabs(a.normal.x - b.normal.x) < 1e-4f && std::fabs(a.normal.y - b.normal.y) < 1e-4f &&
           std::fabs(a.normal.z - b.normal.z) < 1e-4f && std::fabs(a.distance - b.distance) < 1e-3f;
}

class ShadowCullingTest : public CameraTest
{
protected:
    // The base setup runs first and these values go on top of it. Shadows 2 allows soft shadows,
    // projection 0 is close fit, and the distance of 50 against the cameras' far plane of 100
    // gives the far plane scale of 0.5 that the tests expect.
    void SetUp() override
    {
        CameraTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasNativeDepthTexture = true;
        caps.hasRenderToCubemap = true;
        caps.npotRenderTextureSupport = 2;
        Quality().shadows = 2;
        Quality().shadowProjection = 0;
        Quality().shadowDistance = 50.0f;
    }

    /// A 60 degree perspective camera at the origin, near 0.3, far 100.
    Camera& NewShadowCamera()
    {
        Camera& camera = NewCamera();
        camera.SetFov(60.0f);
        camera.SetNear(0.3f);
        camera.SetFar(100.0f);
        return camera;
    }

    // The data keeps a pointer to m_Parameters instead of a copy, so the parameters are a fixture
    // member that lives as long as the test body.
    void PrepareCullData(const Camera& camera, ShadowCullData& data)
    {
        SetupShadowCullData(camera, Vector3f(0, 0, 0), ShaderReplaceData(), m_Parameters, data);
    }

    // For a directional light lightVector is the direction it shines in; for point and spot lights
    // it is the position. The culling data is rebuilt on each call, so a camera change between two
    // calls takes effect.
    int PlaneCount(const Camera& camera, LightType type, const Vector3f& lightVector, ShadowCasterCull* out = nullptr)
    {
        ShadowCullData data;
        PrepareCullData(camera, data);
        ShadowCasterCull cull;
        CalculateShadowCasterCull(camera.GetOrthographic(), data.shadowCullPlanes, data.clipToWorld, data.eyePos,
                                  1.0f, data.farPlaneScale, type, lightVector, cull, nullptr);
        if (out != nullptr)
            *out = cull;
        return cull.count;
    }

    /// Results culling lists (count of them) with occlusion data, visibility
    /// standing for the camera cull's, and the sun of AddShadowedSunShiningDown.
    static void PrepareOcclusionCull(const Camera& camera, const CasterList* lists, int count, int& visibility,
                                     CullResults& results)
    {
        results.sceneCullParameters.cullingMask = ~0u;
        results.sceneCullParameters.renderPath = 1;
        // The lists must be in place before CreateCullingOutput, which is given them to set up the
        // output. That output then holds one index list per renderer list, which callers may fill
        // as if the camera cull had run.
        for (int k = 0; k < count; ++k)
            results.sceneCullParameters.renderers[k] = lists[k].CullData();
        CreateCullingOutput(results.sceneCullParameters.renderers, results.output);
        results.output.umbraVisibility = &visibility;
        results.isUsingOcclusion = true;
        AddShadowedSunShiningDown(camera, results);
    }

    SceneCullingParameters m_Parameters;
};
}

TEST_F(ShadowCullingTest, CullDataCarriesTheCameraMaskAndClipPlanesForTheLights)
{
    // Without a camera the defaults have to be usable by themselves: no layer is masked out and
    // the near distance equals the projection's.
    const ShadowCullData none;
    EXPECT_EQ(0xFFFFFFFFu, none.cameraCullingMask) << "without a camera every layer";
    EXPECT_EQ(none.projectionNear, none.cameraNear);
    EXPECT_EQ(1000.0f, none.cameraFar);

    Camera& camera = NewShadowCamera();
    camera.SetCullingMask(0x50u);
    camera.SetNear(2.5f);
    camera.SetFar(80.0f);
    ShadowCullData data;
    PrepareCullData(camera, data);
    EXPECT_EQ(0x50u, data.cameraCullingMask);
    EXPECT_EQ(2.5f, data.cameraNear);
    EXPECT_EQ(80.0f, data.cameraFar);
}

TEST_F(ShadowCullingTest, CullDataHoldsBothFarPlanesAndTheRange)
{
    Camera& camera = NewShadowCamera();
    ShadowCullData data;
    PrepareCullData(camera, data);
    EXPECT_EQ(&camera, data.camera);
    EXPECT_NEAR(1.0f, data.viewDir.z, 1e-6f) << "the camera looks down +z";
    EXPECT_EQ(50.0f, data.shadowDistance);
    // Shadow distance over camera far distance: 50 / 100 = 0.5.
    EXPECT_NEAR(0.5f, data.farPlaneScale, 1e-6f);
    EXPECT_EQ(1024.0f, data.viewWidth);
    EXPECT_EQ(768.0f, data.viewHeight);
    const Vector3f atShadowDistance(0, 0, 49.9f);
    const Vector3f beyond(0, 0, 50.1f);
    // Plane 5 is the far plane and its normal points inwards, so a point in front of it has a
    // positive distance. The shadow set ends at 50 while the camera set still ends at 100; the
    // points 0.1 to either side pin both down.
    EXPECT_GT(data.shadowCullPlanes[5].GetDistanceToPoint(atShadowDistance), 0.0f);
    EXPECT_LT(data.shadowCullPlanes[5].GetDistanceToPoint(beyond), 0.0f);
    EXPECT_GT(data.cameraCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 99.9f)), 0.0f);
    EXPECT_LT(data.cameraCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 100.1f)), 0.0f);
    EXPECT_FALSE(data.useSphereCulling);
    EXPECT_EQ(1e15f, data.shadowCullRadius);
    EXPECT_EQ(&m_Parameters, data.sceneCullParameters);
    // A regular projection is culled with the camera's own matrix.
    EXPECT_EQ(0, std::memcmp(&data.worldToClip, &data.cullWorldToClip, sizeof(Matrix4x4f)));

    // An oblique projection falls back to the implicit one for culling.
    Matrix4x4f oblique = camera.GetProjectionMatrix();
    // A non-zero entry here makes clip depth depend on view x, which tilts the near and far
    // planes. The culling matrix must then equal the one built from the camera's own near and far
    // distances, not from the matrix just set.
    oblique.Get(2, 0) = 0.5f;
    camera.SetProjectionMatrix(oblique);
    PrepareCullData(camera, data);
    Matrix4x4f implicit;
    camera.GetImplicitProjectionMatrix(camera.GetNear(), camera.GetFar(), implicit);
    Matrix4x4f expected;
    MultiplyMatrices4x4(&implicit, &camera.GetWorldToCameraMatrix(), &expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.GetPtr()[i], data.cullWorldToClip.GetPtr()[i], 1e-5f) << i;

    // Stable fit switches on sphere culling. The tolerance of 1.0 is loose because the squared
    // radius is a large number, where float rounding alone can take up a good part of it.
    Quality().shadowProjection = 1;
    camera.ResetProjectionMatrix();
    PrepareCullData(camera, data);
    EXPECT_TRUE(data.useSphereCulling);
    EXPECT_NEAR(data.shadowCullRadius * data.shadowCullRadius, data.shadowCullSquareRadius, 1.0f);
}

TEST_F(ShadowCullingTest, CasterCullVolumes)
{
    Camera& camera = NewShadowCamera();
    ShadowCullData data;
    PrepareCullData(camera, data);
    const Vector3f forward = data.viewDir;

    ShadowCasterCull cull;
    // The light lies inside every plane, so all six are kept and there is no silhouette to add an
    // edge for.
    EXPECT_EQ(6, PlaneCount(camera, kLightPoint, forward * 10.0f, &cull)) << "a point light inside the frustum";
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SamePlane(data.shadowCullPlanes[i], cull.planes[i])) << i;

    // The far plane is dropped since casters beyond it can throw shadows back into view. Its four
    // edges with the sides take its place: 5 kept + 4 edges = 9.
    EXPECT_EQ(9, PlaneCount(camera, kLightDirectional, -forward, &cull)) << "shining towards the camera";
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(SamePlane(data.shadowCullPlanes[i], cull.planes[i])) << "sides and near kept, in order " << i;

    // The reverse case: casters behind the camera and outside the slanted sides count, so just the
    // far plane stays, joined by its four side edges: 1 + 4 = 5.
    EXPECT_EQ(5, PlaneCount(camera, kLightDirectional, forward, &cull)) << "shining along the view";
    EXPECT_TRUE(SamePlane(data.shadowCullPlanes[5], cull.planes[0])) << "only the far plane is kept";

    // A spot light far to the left on the near plane keeps the near plane but
    // adds no edge along it; a little further forward the near edge is added.
    const Vector3f left = camera.GetCameraToWorldMatrix().MultiplyVector3(Vector3f(-1, 0, 0));
    // The left plane is the one dropped. The other five are kept and its edges with bottom, top
    // and far are added, 5 + 3 = 8. The near edge and the light both lie in the near plane, so an
    // edge plane there would repeat it; moving the light forward by 0.5 makes it the ninth.
    const Vector3f onNear = forward * 0.3f + left * 20.0f;
    EXPECT_EQ(8, PlaneCount(camera, kLightSpot, onNear, &cull));
    bool nearKept = false;
    // Searches the list for the near plane, so this check doesn't depend on its position there.
    for (int i = 0; i < cull.count; ++i)
        nearKept = nearKept || SamePlane(data.shadowCullPlanes[4], cull.planes[i]);
    EXPECT_TRUE(nearKept);
    EXPECT_EQ(9, PlaneCount(camera, kLightSpot, onNear + forward * 0.5f));

    // A light outside the left and bottom planes, between near and far: four kept
    // planes and six silhouette edges fill the volume exactly.
    const Vector3f down = camera.GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0, -1, 0));
    // At depth 10 the 60 degree frustum is about 5.8 high to either side of its axis, so an offset
    // of 40 is well outside. Right, top, near and far are kept; left and bottom each contribute
    // edges with their three kept neighbours, while the edge they share is no silhouette.
    EXPECT_EQ(10, PlaneCount(camera, kLightPoint, forward * 10.0f + left * 40.0f + down * 40.0f));
}

TEST(ShadowCasterCullVolume, StopsAtTenPlanesInOrder)
{
    // Planes whose facing alternates around the sides (left and right face away
    // from the light, the rest towards it) would need twelve planes: four kept,
    // four side edges, two near edges and two far edges.
    const Vector3f light = Normalize(Vector3f(0.3f, 0.2f, 1.0f));
    // A plane is dropped when its normal has a positive dot product with the light direction.
    // Before normalising, left gives 0.3 and right gives 0.5 * 0.3 - 0.1 * 1 = 0.05, both dropped;
    // the other four give -1 and are kept. The order is left, right, bottom, top, near, far.
    const Plane planes[6] = { Plane(Vector3f(1, 0, 0), 1), Plane(Normalize(Vector3f(0.5f, 0, -0.1f)), 1),
                              Plane(Vector3f(0, 0, -1), 1), Plane(Vector3f(0, 0, -1), 2),
                              Plane(Vector3f(0, 0, -1), 3), Plane(Vector3f(0, 0, -1), 4) };
    Matrix4x4f identity;
    identity.SetIdentity();
    ShadowCasterCull cull;
    CalculateShadowCasterCull(true, planes, identity, Vector3f(0, 0, 0), 1.0f, 1.0f, kLightDirectional, light, cull,
                              nullptr);
    // Twelve planes would be needed and ten fit, so the two far edges, which come last, are left
    // out. This is an ASSERT because the loops below read up to index 9.
    ASSERT_EQ(10, cull.count);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SamePlane(planes[i + 2], cull.planes[i])) << "kept plane " << i;
    // Side edges in the cycle left, bottom, right, top; then near with left and with right.
    const int edges[6][3] = { { 0, 2, 5 }, { 2, 1, 5 }, { 1, 3, 5 }, { 3, 0, 5 }, { 4, 0, 2 }, { 4, 1, 3 } };
    for (int e = 0; e < 6; ++e)
    {
        Plane expected;
        ASSERT_TRUE(AddShadowCasterCullPlane(true, planes, identity, Vector3f(0, 0, 0), 1.0f, 1.0f, edges[e][0],
                                             edges[e][1], edges[e][2], kLightDirectional, light, expected));
        EXPECT_TRUE(SamePlane(expected, cull.planes[4 + e])) << "edge plane " << e;
    }
}

TEST_F(ShadowCullingTest, DegenerateEdgesAddNoPlane)
{
    Camera& camera = NewShadowCamera();
    ShadowCullData data;
    PrepareCullData(camera, data);
    Plane plane;
    // The left-bottom side edge runs from the eye outwards; a light parallel to it gives no plane.
    Vector3f edgeDir = ProjectPointWithDivide(data.clipToWorld, Vector3f(-1, -1, 1)) -
                       ProjectPointWithDivide(data.clipToWorld, Vector3f(-1, -1, -1));
    // An edge plane contains both the edge and the light direction. When the two are parallel they
    // span no plane and no normal can be formed, so the function reports false and the caller has
    // to skip the edge.
    edgeDir = Normalize(edgeDir);
    EXPECT_FALSE(AddShadowCasterCullPlane(false, data.shadowCullPlanes, data.clipToWorld, data.eyePos, 1.0f, 1.0f, 0,
                                          2, 5, kLightDirectional, edgeDir, plane));
    // The same edge with a light across it does span a plane, and its normal comes back with unit
    // length.
    EXPECT_TRUE(AddShadowCasterCullPlane(false, data.shadowCullPlanes, data.clipToWorld, data.eyePos, 1.0f, 1.0f, 0, 2,
                                         5, kLightDirectional, Vector3f(1, 0, 0), plane));
    EXPECT_NEAR(1.0f, Magnitude(plane.normal), 1e-5f);
}

TEST_F(ShadowCullingTest, SphereOffsetCentreAndFade)
{
    Camera& camera = NewShadowCamera();
    struct Case
    {
        bool orthographic;
        float fov;
        float offset;
    };
    // For perspective cameras the offset shrinks as the view widens, from 0.2 at 90 degrees to 0
    // at 180. The 200 degree case shows that it stays at 0 and doesn't turn negative.
    const Case cases[] = { { true, 60.0f, 0.4f }, { false, 90.0f, 0.2f }, { false, 180.0f, 0.0f },
                           { false, 200.0f, 0.0f } };
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetFov(c.fov);
        EXPECT_NEAR(c.offset, CalculateShadowSphereOffset(camera), 1e-6f) << c.fov;
    }
    // The loop leaves the camera at 200 degrees. The stable fit numbers further down need the 0.2
    // offset of a 90 degree perspective view.
    camera.SetOrthographic(false);
    camera.SetFov(90.0f);

    Vector4f fade;
    Quality().shadowDistance = 50.0f;
    // A strength of 0.75 leaves 1 - 0.75 = 0.25 in x, and y is the far distance over the shadow
    // distance, 100 / 50 = 2. Taken as the line distance * z + w, the last two give 40 * 0.1 - 4 =
    // 0 and 50 * 0.1 - 4 = 1, so the fade covers the last fifth of the range.
    CalculateLightShadowFade(camera, 0.75f, 50.0f, 50.0f, fade);
    EXPECT_NEAR(0.25f, fade.x, 1e-6f);
    EXPECT_NEAR(2.0f, fade.y, 1e-6f);
    EXPECT_NEAR(0.1f, fade.z, 1e-6f);
    EXPECT_NEAR(-4.0f, fade.w, 1e-5f);
    // With a zero distance y becomes infinite, while z = 0 and w = 1 make the fade line a constant
    // 1: everything is faded out and no NaN arises.
    CalculateLightShadowFade(camera, 0.75f, 50.0f, 0.0f, fade);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), fade.y);
    EXPECT_EQ(0.0f, fade.z);
    EXPECT_EQ(1.0f, fade.w);

    camera.GetGameObject().GetComponentTransform().SetPosition(Vector3f(1, 2, 3));
    Vector4f centre;
    float distance = 0.0f;
    float fadeDistance = 0.0f;
    // With close fit the centre is the camera position itself, w is 0 and the fade distance equals
    // the shadow distance.
    CalculateLightShadowCenterAndType(camera, centre, distance, fadeDistance);
    EXPECT_EQ(Vector4f(1, 2, 3, 0), centre) << "close fit";
    EXPECT_EQ(50.0f, distance);
    EXPECT_EQ(50.0f, fadeDistance);
    Vector3f untouched(7, 7, 7);
    float radius = 9.0f;
    // Without stable fit there is no sphere: the function returns false and leaves the centre it
    // was given alone, so callers have to look at the result before using it.
    EXPECT_FALSE(CalculateSphericalShadowRange(camera, untouched, radius));
    EXPECT_EQ(Vector3f(7, 7, 7), untouched);

    Quality().shadowProjection = 1;
    // With stable fit the centre moves forward by 50 * 0.2 = 10, from z = 3 to 13. The fade
    // distance loses the same share, 50 * 0.8 = 40, and w = 1 marks the spherical case.
    CalculateLightShadowCenterAndType(camera, centre, distance, fadeDistance);
    EXPECT_NEAR(1.0f, centre.x, 1e-4f);
    EXPECT_NEAR(2.0f, centre.y, 1e-4f);
    EXPECT_NEAR(3.0f + 50.0f * 0.2f, centre.z, 1e-4f) << "forward (+z) by distance x offset";
    EXPECT_EQ(1.0f, centre.w);
    EXPECT_EQ(50.0f, distance);
    EXPECT_NEAR(50.0f * 0.8f, fadeDistance, 1e-4f);
}

TEST(ShadowCasterRanges, CombineKeepsRangeOrder)
{
    BlockRange ranges[16];
    // 10000 / 3 is rounded up to 3334 and the last range takes what is left, 10000 - 2 * 3334 =
    // 3332.
    ASSERT_EQ(3, ConfigureBlockRanges(ranges, 10000, 3));
    EXPECT_EQ(3334u, ranges[0].rangeSize);
    EXPECT_EQ(3334u, ranges[1].rangeSize);
    EXPECT_EQ(3332u, ranges[2].rangeSize);
    std::vector<int> storage(10000, -1);
    IndexList output(storage.data(), 0, 10000);
    // Each range keeps its indices divisible by 1000 at its start.
    for (int r = 0; r < 3; ++r)
    {
        size_t kept = 0;
        // Mimics a culling job that compacts its survivors in place. The ranges keep 4, 3 and 3
        // indices: 0 to 3000, 4000 to 6000 and 7000 to 9000. rangeSize is the loop bound here, so
        // it may be replaced by the kept count only after the loop.
        for (size_t i = ranges[r].startIndex; i < ranges[r].startIndex + ranges[r].rangeSize; ++i)
            if (i % 1000 == 0)
                storage[ranges[r].startIndex + kept++] = (int)i;
        ranges[r].rangeSize = kept;
    }
    // Closes the gaps between the ranges. The total is returned and also stored in output.size,
    // and a -1 among the first ten entries would mean that a gap was copied along.
    EXPECT_EQ(10, CombineShadowCasterRanges(output, ranges, 3));
    EXPECT_EQ(10, output.size);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i * 1000, storage[i]);
}

TEST_F(ShadowCullingTest, LocalAndDirectionalCasterJobs)
{
    // Declared first and so destroyed last: the results go before the lists they point into, and
    // the job queue goes after both.
    ScopedJobQueue jobs(4);
    Camera& camera = NewShadowCamera();
    CasterList lists[2];
    // Rows of 30 nodes, x from -15 to 14, with z rising by 0.2 per row from 1 to 60.8. The last
    // rows lie beyond the shadow distance of 50, so the directional cull has something to reject.
    for (int i = 0; i < 9000; ++i)
        lists[1].Add(Vector3f((float)(i % 30) - 15.0f, 0.0f, (float)(i / 30) * 0.2f + 1.0f), 0.1f);

    CullResults results;
    results.sceneCullParameters.cullingMask = ~0u;
    results.sceneCullParameters.renderPath = 1;
    for (int k = 0; k < 2; ++k)
        results.sceneCullParameters.renderers[k] = lists[k].CullData();
    SetupShadowCullDataAtOrigin(camera, results);

    // One directional and one point light, both shadowed.
    results.activeLights.lights.resize_initialized(2);
    SharedLightData* sun = NewSunShiningDown();
    SharedLightData* point = ORVEL_NEW(SharedLightData, kMemVertexData)();
    point->m_Type = kLightPoint;
    point->m_CullingMask = ~0u;
    point->m_Range = 5.0f;
    point->m_WorldMatrix.SetIdentity();
    // Puts the light at (0, 0, 10). The sphere pushed into localLightSpheres below repeats this
    // position and the range of 5 and has to agree with them.
    point->m_WorldMatrix.Get(2, 3) = 10.0f;
    results.activeLights.lights[0].lightData = sun;
    results.activeLights.lights[1].lightData = point;
    results.activeLights.lights[1].lightIndex = 0;
    results.activeLights.localLightSpheres.push_back(Vector4f(0, 0, 10, 5));
    results.shadowedLights.reserve(2);
    for (int i = 0; i < 2; ++i)
    {
        results.activeLights.lights[i].shadowsInRange = true;
        results.activeLights.lights[i].isVisible = true;
        ShadowedLight& shadowed = AppendShadowedLight(results.shadowedLights);
        shadowed.activeLightIndex = i;
    }

    CullDirectionalShadowCasters(1, results.sceneCullParameters, results);
    // The first two arguments are the begin and the end of a range of shadowed lights, so this
    // culls the second one only.
    CullLocalLightShadowCasters(1, 2, true, results);
    ASSERT_FALSE(results.shadowedLights[0].cullFence.IsEmpty());
    ASSERT_FALSE(results.shadowedLights[1].cullFence.IsEmpty());
    // The casters may be read only after this; until the fences are done the jobs can still be
    // writing the lists.
    SyncFenceCullResults(results);

    // The directional casters: every node within the shadow distance, in index order.
    const IndexList& sunCasters = results.shadowedLights[0].visibleCasters.visible[1];
    EXPECT_EQ(0, results.shadowedLights[0].visibleCasters.visible[0].size) << "an empty list";
    ASSERT_GT(sunCasters.size, 1000);
    // Strictly rising indices show that the survivors are joined in node order without duplicates,
    // however the jobs split up the list.
    for (int i = 1; i < sunCasters.size; ++i)
        ASSERT_LT(sunCasters.indices[i - 1], sunCasters.indices[i]);
    for (int i = 0; i < sunCasters.size; ++i)
        ASSERT_LT(lists[1].bounds[sunCasters.indices[i]].GetCenter().z, 51.0f);
    // The point light's: only nodes touching its sphere.
    const IndexList& pointCasters = results.shadowedLights[1].visibleCasters.visible[1];
    ASSERT_GT(pointCasters.size, 0);
    EXPECT_LT(pointCasters.size, sunCasters.size);
    // A box touches the sphere with its centre at most 5 plus its half diagonal away, 0.1 *
    // sqrt(3) = 0.17, so 5.3 leaves a little room for rounding.
    for (int i = 0; i < pointCasters.size; ++i)
        EXPECT_LT(Magnitude(lists[1].bounds[pointCasters.indices[i]].GetCenter() - Vector3f(0, 0, 10)), 5.3f);

    // Vertex-lit cameras cull no directional casters.
    ShadowedLight& again = AppendShadowedLight(results.shadowedLights);
    again.activeLightIndex = 0;
    SceneCullingParameters vertexLit = results.sceneCullParameters;
    // Render path 0 is the only difference from the parameters that did cull above, so the empty
    // fence is due to it.
    vertexLit.renderPath = 0;
    CullDirectionalShadowCasters(3, vertexLit, results);
    EXPECT_TRUE(results.shadowedLights[2].cullFence.IsEmpty());
}

namespace
{
/// An occlusion module that records the shadow culler calls and keeps the even indices of each range.
class ShadowCullerRecorder : public IUmbra
{
public:
    // The handle is the address of a member, which lets the other methods tell their own culler
    // from a foreign pointer.
    void* CreateShadowCuller() override
    {
        ++created;
        return &culler;
    }
    // A foreign pointer adds 100, so a final count of 1 means exactly one deletion, and of the
    // right culler.
    void DeleteShadowCuller(void* c) override { deleted += c == &culler ? 1 : 100; }
    int BuildMaskShadowCuller(void* c, void* visibility, const SceneCullingParameters&, const Vector3f& direction,
                              const Vector3f* points, int count) override
    {
        builtWith = c;
        builtVisibility = visibility;
        builtDirection = direction;
        // Copied, because the array belongs to the caller and is looked at after the cull has
        // finished.
        builtPoints.assign(points, points + count);
        return 0;
    }
    // The indices are positions in the whole list, not within the block, and are written from the
    // start of out. No member is changed here, since several jobs may be running this at once.
    int CullShadowCastersWithUmbraThreaded(const SceneCullingParameters&, void* c, int, const BlockRange& block,
                                           int, int, IndexList& out) override
    {
        if (c != &culler)
            return 0;
        int kept = 0;
        for (size_t i = block.startIndex; i < block.startIndex + block.rangeSize; ++i)
            if (i % 2 == 0)
                out.indices[kept++] = (int)i;
        out.size = kept;
        return kept;
    }

    int culler = 0;
    int created = 0;
    int deleted = 0;
    void* builtWith = nullptr;
    void* builtVisibility = nullptr;
    Vector3f builtDirection;
    std::vector<Vector3f> builtPoints;
};
}

TEST_F(ShadowCullingTest, OcclusionBuildsAShadowCullerFromTheVisibleDynamicBoxes)
{
    ScopedJobQueue jobs(2);
    ShadowCullerRecorder umbra;
    // Installed before any culling and taken out after the inner scope, because the results call
    // the module again to delete the culler when they are destroyed.
    SetIUmbra(&umbra);
    Camera& camera = NewShadowCamera();
    CasterList lists[3];
    for (int i = 0; i < 10; ++i)
        lists[1].Add(Vector3f((float)i, 0.0f, 5.0f), 0.5f);
    for (int i = 0; i < 4; ++i)
        lists[2].Add(Vector3f(0.0f, (float)i, 5.0f), 0.25f);
    {
        CullResults results;
        int visibility = 0;
        PrepareOcclusionCull(camera, lists, 3, visibility, results);
        // The camera saw nodes 3 and 7 of list 1 and node 2 of list 2.
        results.output.visible[1].indices[0] = 3;
        results.output.visible[1].indices[1] = 7;
        results.output.visible[1].size = 2;
        results.output.visible[2].indices[0] = 2;
        results.output.visible[2].size = 1;

        CullDirectionalShadowCasters(1, results.sceneCullParameters, results);
        SyncFenceCullResults(results);
        EXPECT_EQ(1, umbra.created);
        EXPECT_EQ(&umbra.culler, results.shadowedLights[0].shadowCuller);
        EXPECT_EQ(&umbra.culler, umbra.builtWith);
        EXPECT_EQ(&visibility, umbra.builtVisibility) << "the camera cull's occlusion visibility";
        EXPECT_NEAR(-1.0f, umbra.builtDirection.y, 1e-5f) << "the light's shining direction";
        // Minimum and maximum of each visible dynamic node, list 2's after list 1's.
        ASSERT_EQ(6u, umbra.builtPoints.size());
        // Two points per node, minimum first. Node 3 of list 1 has its centre at x = 3 and half
        // size 0.5, so its minimum is 2.5; point 3 is the maximum of node 7, 7 + 0.5; point 4 is
        // the minimum of node 2 of list 2, with y = 2 - 0.25 = 1.75.
        EXPECT_EQ(Vector3f(2.5f, -0.5f, 4.5f), umbra.builtPoints[0]);
        EXPECT_EQ(Vector3f(7.5f, 0.5f, 5.5f), umbra.builtPoints[3]);
        EXPECT_EQ(Vector3f(-0.25f, 1.75f, 4.75f), umbra.builtPoints[4]);
        // The kit's cull decides the list, before the directional tests.
        const IndexList& casters = results.shadowedLights[0].visibleCasters.visible[1];
        // Makes sure the loop below has something to check; an empty list would pass it unseen.
        ASSERT_GT(casters.size, 0);
        for (int i = 0; i < casters.size; ++i)
            EXPECT_EQ(0, casters.indices[i] % 2) << casters.indices[i];
        // visibility is a local int and no object of the occlusion module, so the results must let
        // go of it before they are destroyed.
        results.output.umbraVisibility = nullptr;
    }
    EXPECT_EQ(1, umbra.deleted) << "the cull results delete the culler";
    SetIUmbra(nullptr);
}

// The occlusion kit knows nothing of the scene's removals or LOD groups: the
// casters it keeps go through the regular node tests like every other list.
TEST_F(ShadowCullingTest, CastersKeptByTheOcclusionKitStillPassTheNodeTests)
{
    ScopedJobQueue jobs(2);
    ShadowCullerRecorder umbra; // keeps the even indices of each range
    SetIUmbra(&umbra);
    Camera& camera = NewShadowCamera();
    CasterList lists[2];
    for (int i = 0; i < 10; ++i)
        lists[1].Add(Vector3f((float)i - 5.0f, 0.0f, 5.0f), 0.5f);
    // The recorder keeps 0, 2, 4, 6 and 8, so the special cases sit on even indices; on an odd one
    // the recorder itself would drop the node and the test would prove nothing.
    lists[1].nodes[2].pendingRemoval = 1; // removed while the scene was locked
    lists[1].nodes[4].renderer = nullptr; // a placeholder
    lists[1].nodes[6].lodIndexMask = 0x2; // its LOD group shows level 0 only
    lists[1].nodes[8].lodIndexMask = 0x1;
    // A node with a LOD mask is a caster when it shares a bit with its group's mask: 0x2 & 0x1 is
    // 0 and drops node 6, 0x1 & 0x1 is 1 and keeps node 8.
    const uint8_t lodMasks[1] = { 0x1 };
    LODDataEntry lod;
    lod.lodData = lodMasks;
    {
        CullResults results;
        results.sceneCullParameters.lodDataArray = &lod;
        int visibility = 0;
        PrepareOcclusionCull(camera, lists, 2, visibility, results);

        CullDirectionalShadowCasters(1, results.sceneCullParameters, results);
        SyncFenceCullResults(results);
        const IndexList& casters = results.shadowedLights[0].visibleCasters.visible[1];
        std::vector<int> kept(casters.indices, casters.indices + casters.size);
        EXPECT_EQ((std::vector<int>{ 0, 8 }), kept)
            << "pending removal (2), no renderer (4) and a LOD level not shown (6) are no casters";
        results.output.umbraVisibility = nullptr;
    }
    // The module is a local of this test, so the global pointer must not outlive it.
    SetIUmbra(nullptr);
}

TEST_F(ShadowCullingTest, LocalLightWithEmptyListsGetsACompletingFence)
{
    ScopedJobQueue jobs(2);
    Camera& camera = NewShadowCamera();
    CullResults results;
    results.sceneCullParameters.cullingMask = ~0u;
    results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)();
    SetupShadowCullData(camera, Vector3f(0, 0, 0), ShaderReplaceData(), results.sceneCullParameters,
                        *results.shadowCullData);
    results.activeLights.lights.resize_initialized(1);
    SharedLightData* spot = ORVEL_NEW(SharedLightData, kMemVertexData)();
    spot->m_Type = kLightSpot;
    spot->m_WorldMatrix.SetIdentity();
    results.activeLights.lights[0].lightData = spot;
    results.shadowedLights.reserve(1);
    AppendShadowedLight(results.shadowedLights).activeLightIndex = 0;
    // No renderer list was set, so there is nothing to cull. The light still gets a real fence,
    // which lets waiting code treat it like a light with casters.
    CullLocalLightShadowCasters(0, 1, true, results);
    EXPECT_FALSE(results.shadowedLights[0].cullFence.IsEmpty());
    // Completing the fence also resets it, so a second look finds it empty.
    CompleteFenceInternal(results.shadowedLights[0].cullFence);
    EXPECT_TRUE(results.shadowedLights[0].cullFence.IsEmpty());
}

TEST_F(ShadowCullingTest, CascadeMasks)
{
    Camera& camera = NewShadowCamera();
    ShadowCullData data;
    PrepareCullData(camera, data);
    const Vector3f forward = data.viewDir;
    ShadowCascadeInfo cascades[4] = {};
    // Cascade c runs from splits[c] to splits[c + 1] and owns bit c of the mask.
    const float splits[5] = { 0.3f, 10.0f, 20.0f, 30.0f, 50.0f };
    for (int c = 0; c < 4; ++c)
    {
        cascades[c].enabled = true;
        cascades[c].nearDistance = splits[c];
        cascades[c].farDistance = splits[c + 1];
    }
    std::vector<AABB> boxes = { AABB(forward * 25.0f, Vector3f(0.5f, 0.5f, 0.5f)),
                                AABB(forward * 100.0f, Vector3f(0.5f, 0.5f, 0.5f)),
                                AABB(forward * 5.0f, Vector3f(0.5f, 0.5f, 0.5f)),
                                AABB(forward * 0.1f, Vector3f(0.01f, 0.01f, 0.01f)) };
    ShadowCasterDataArray casters(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        casters[i] = ShadowCasterData();
        // The casters point into boxes, so the vector must not grow once these addresses are
        // taken.
        casters[i].worldAABB = &boxes[i];
    }
    Matrix4x4f lightMatrix;
    lightMatrix.SetIdentity();

    // Shining along the view: each cascade ends at its far distance except the last.
    CullDirectionalCascades(casters, cascades, 4, lightMatrix, forward, data);
    EXPECT_EQ(0xCu, casters[0].visibleCascades) << "at 25: cascades 2 and 3";
    EXPECT_EQ(0x8u, casters[1].visibleCascades) << "beyond the shadow distance: the last cascade has no far plane";
    // Shining towards the camera: each cascade starts at its near distance except the first.
    CullDirectionalCascades(casters, cascades, 4, lightMatrix, -forward, data);
    EXPECT_EQ(0x1u, casters[2].visibleCascades) << "at 5: cascade 0 only";
    EXPECT_EQ(0x1u, casters[3].visibleCascades) << "before the near clip: cascade 0 has no near plane";

    // One cascade with close fit: nothing is written.
    casters[0].visibleCascades = 0x55u;
    CullDirectionalCascades(casters, cascades, 1, lightMatrix, forward, data);
    EXPECT_EQ(0x55u, casters[0].visibleCascades);
    // One cascade with stable fit: only the sphere test.
    Quality().shadowProjection = 1;
    cascades[0].outerSphereCentre = Vector3f(0, 0, 0);
    cascades[0].outerSphereRadius = 10.0f;
    CullDirectionalCascades(casters, cascades, 1, lightMatrix, forward, data);
    EXPECT_EQ(1u, casters[3].visibleCascades);
    Matrix4x4f sideways;
    sideways.SetIdentity();
    // The light shines along z, so the distance that counts is measured across it: 30 sideways
    // against a radius of 10, too far for a half size of 0.5 to make up.
    AABB far(Vector3f(30, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    casters[0].worldAABB = &far;
    CullDirectionalCascades(casters, cascades, 1, sideways, Vector3f(0, 0, 1), data);
    EXPECT_EQ(0u, casters[0].visibleCascades) << "outside the cascade's sphere across the light";
}

TEST_F(ShadowCullingTest, Availability)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(CheckPlatformSupportsShadows());
    // The argument decides whether the shadow distance counts. With a distance of 0 below, true
    // gives no shadows while false still allows them.
    EXPECT_TRUE(ShouldUseShadows(true));
    EXPECT_TRUE(GetSoftShadowsEnabled());
    Quality().shadows = 1;
    EXPECT_FALSE(GetSoftShadowsEnabled()) << "hard only";
    Quality().shadows = 2;
    caps.disableSoftShadows = true;
    EXPECT_FALSE(GetSoftShadowsEnabled());
    caps.disableSoftShadows = false;
    Quality().shadowDistance = 0.0f;
    EXPECT_FALSE(ShouldUseShadows(true));
    EXPECT_TRUE(ShouldUseShadows(false));
    EXPECT_FALSE(GetSoftShadowsEnabled());
    Quality().shadowDistance = 50.0f;
    // Shadows switched off in the quality settings win even when the distance is ignored.
    Quality().shadows = 0;
    EXPECT_FALSE(ShouldUseShadows(false));
    Quality().shadows = 2;
    bool GraphicsCaps::*flags[] = { &GraphicsCaps::hasRenderToTexture, &GraphicsCaps::hasNativeDepthTexture,
                                    &GraphicsCaps::hasRenderToCubemap };
    // One capability is taken away at a time and put back before the next, so each failure belongs
    // to a single flag.
    for (bool GraphicsCaps::*flag : flags)
    {
        caps.*flag = false;
        EXPECT_FALSE(CheckPlatformSupportsShadows());
        EXPECT_FALSE(ShouldUseShadows(false));
        caps.*flag = true;
    }
    // Stays at 0 for the rest of the test; the fixture's SetUp writes 2 again for the next one.
    caps.npotRenderTextureSupport = 0;
    EXPECT_FALSE(CheckPlatformSupportsShadows());
}

namespace
{
struct CallbackLog
{
    std::vector<BaseRenderer*> renderers;
    int calls = 0;
    const Camera* camera = nullptr;
};
// Global because the callback is a plain function and gets no pointer to an object of the test. It
// keeps its contents between calls, so a test resets it before use.
CallbackLog g_CallbackLog;

void LogMeshCasters(BaseRenderer** renderers, uint64_t count, const Camera* camera)
{
    ++g_CallbackLog.calls;
    // Copies the pointers out, so the log doesn't depend on the caller's array after the callback
    // returns.
    g_CallbackLog.renderers.assign(renderers, renderers + count);
    g_CallbackLog.camera = camera;
}
}

TEST_F(ShadowCullingTest, CullingCallbacksGetTheCastersOfTheirType)
{
    Camera& camera = NewShadowCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    CasterList list;
    CasterRenderer second;
    list.Add(Vector3f(0, 0, -1));
    list.Add(Vector3f(0, 0, -2));
    // Gives the nodes different renderers; Add makes all of them share the list's own, and the
    // order could not be told apart.
    list.nodes[1].renderer = &second;
    m_Parameters.renderers[1] = list.CullData();
    ShadowCullData data;
    PrepareCullData(camera, data);
    // Listed in reverse, so the callback has to follow the caster list, not the node order: node 1
    // with second comes first. The boxes lie behind the camera, which doesn't matter as the
    // casters are already chosen.
    int indices[2] = { 1, 0 };
    CullingOutput casters;
    casters.visible[1] = IndexList(indices, 2, 2);

    g_CallbackLog = CallbackLog();
    SendCullingCallbacks(casters, data);
    EXPECT_EQ(0, g_CallbackLog.calls) << "no callbacks registered";

    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    auto& meshCallbacks = callbacks.rendererCullingOutputReady1; // kRendererMesh
    meshCallbacks.Register(&LogMeshCasters);
    SendCullingCallbacks(casters, data);
    // Removed right after the one call, before the checks, so that no later culling in the process
    // reaches the log.
    meshCallbacks.Unregister(&LogMeshCasters);
    EXPECT_EQ(1, g_CallbackLog.calls);
    EXPECT_EQ((std::vector<BaseRenderer*>{ &second, &list.renderer }), g_CallbackLog.renderers);
    EXPECT_EQ(&camera, g_CallbackLog.camera);
}
