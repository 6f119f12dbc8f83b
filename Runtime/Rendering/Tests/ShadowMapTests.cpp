/*
 * Checks the numbers that shadow map preparation produces, mostly against values that can be
 * worked out by hand. Splits, the memory budget and sort keys are plain functions called directly,
 * while the tests that depend on device limits or quality settings run in a fixture that fixes
 * those first. The directional matrix tests build their input in steps: cull data from a camera, a
 * header with its size and cascade count, the split distances, then the matrices from all of that.
 * Light data and headers are reference counted, so a test that creates them also releases them,
 * the header before its light data.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/ShadowMaps.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"

// Shadow map preparation (splits, sizes, the memory budget), the caster sort
// key and the forward loop's shadowed-light entries.

namespace
{
// Fixes the limits that the size calculation reads, so the expected sizes don't depend on the
// machine. The base class sets up first, and these values are then written over whatever it left.
class ShadowMapTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Twice the largest size the table expects (4096), so this limit acts only in the row that
        // lowers it.
        caps.maxRenderTextureSize = 8192;
        caps.maxCubeMapSize = 8192;
        caps.videoMemoryMB = 512.0f;
        // The forward loop test depends on this distance: a spot light whose reach starts at 90 is
        // left out, one at 45 is kept.
        Quality().shadowDistance = 50.0f;
    }
};
}

TEST(ShadowCascadeSplits, DistancesAndPercentages)
{
    float distances[5];
    float percentages[5];
    const float four[3] = { 0.2f, 0.4f, 0.6f };
    // There is one boundary more than there are cascades, near plane first and far plane last. The
    // fractions apply to the range between them, 100 units here, so 0.2 lands at 1 + 0.2 x 100 =
    // 21.
    CalculateShadowCascadeSplits(4, 1.0f, 101.0f, four, distances, percentages);
    const float expected4[5] = { 1, 21, 41, 61, 101 };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(expected4[i], distances[i], 1e-4f) << i;

    const float two[1] = { 0.25f };
    CalculateShadowCascadeSplits(2, 0.5f, 40.5f, two, distances, percentages);
    // 10.5 is 0.5 + 0.25 x 40. Boundaries past the last cascade are filled too, each 1% beyond the
    // one before: 40.5 x 1.01 = 40.905, then 41.31405. The distances thus keep rising through the
    // unused slots.
    const float expected2[5] = { 0.5f, 10.5f, 40.5f, 40.905f, 41.31405f };
    const float percent2[5] = { 0.0f, 0.25f, 1.0f, 1.01f, 1.0201f };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(expected2[i], distances[i], 1e-4f) << i;
        EXPECT_NEAR(percent2[i], percentages[i], 1e-6f) << i;
    }
}

// The view gives a size that is rounded up to a power of two, shifted right and then limited. The
// third row shows that order: 4096 shifted by 1 is 2048, which the 2048 limit at 256 MB leaves
// alone, whereas limiting first would have given 1024.
TEST_F(ShadowMapTest, MapSizeTable)
{
    ShadowCullData view;
    view.viewWidth = 640.0f;
    view.viewHeight = 360.0f;
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        LightType type;
        // Share of the view height that the light covers. For a point light 0.5 x 360 = 180, which
        // rounds up to 256.
        float rectHeight;
        // Each step halves the size: a shift of 3 takes 4096 down to 512.
        int shift;
        float vram;
        int maxSize;
        int expected;
    };
    const Case cases[] = {
        { kLightDirectional, 1.0f, 0, 512.0f, 8192, 4096 }, // int(640 x 3.8) = 2432 -> 4096
        { kLightDirectional, 1.0f, 1, 512.0f, 8192, 2048 },
        { kLightDirectional, 1.0f, 1, 256.0f, 8192, 2048 },
        { kLightDirectional, 1.0f, 0, 256.0f, 8192, 2048 },
        { kLightDirectional, 1.0f, 0, 512.0f, 2048, 2048 },
        { kLightDirectional, 1.0f, 3, 512.0f, 8192, 512 },
        { kLightSpot, 0.0f, 0, 512.0f, 8192, 16 },        // a zero-height rectangle: the smallest size
        { kLightSpot, 1.0f, 0, 512.0f, 8192, 1024 },      // nextPow2(720)
        { kLightSpot, 1.0f, 0, 256.0f, 8192, 1024 },
        { kLightPoint, 0.5f, 0, 512.0f, 8192, 256 },      // nextPow2(180)
        { kLightPoint, 1.0f, 0, 256.0f, 8192, 512 },
        { kLightArea, 1.0f, 0, 512.0f, 8192, 128 },
    };
    for (const Case& c : cases)
    {
        // The caps are global, so each row writes both values. SetUp puts them back before the
        // next test of the fixture.
        caps.videoMemoryMB = c.vram;
        caps.maxRenderTextureSize = c.maxSize;
        EXPECT_EQ(c.expected, CalculateShadowMapSize(c.type, view, c.rectHeight, c.shift))
            << "type " << c.type << " shift " << c.shift << " vram " << c.vram;
    }
}

TEST(ShadowMapBudget, HalvesUntilItFits)
{
    int width = 16, height = 16;
    // Width and height are changed in place. With a budget of 0 they go 16, 8, 4, where the
    // halving stops and reports failure instead of running down to zero.
    EXPECT_FALSE(FitShadowMapToMemoryBudget(width, height, kRTFormatDepth, false, 0)) << "never met";
    EXPECT_EQ(4, width);
    EXPECT_EQ(4, height);
    width = height = 64;
    // 64, 32 and 16 are turned down before 8 is accepted, so the size left behind is the first one
    // that fits.
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, kRTFormatDepth, false, 1));
    EXPECT_EQ(8, width) << "8 x 8 fits in a kilobyte";
    width = 2048;
    height = 1024;
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, kRTFormatDepth, false, 1 << 30));
    EXPECT_EQ(2048, width) << "a large budget keeps the size";
    EXPECT_EQ(1024, height);
}

TEST_F(ShadowMapTest, EmptyReceiversGiveNoHeader)
{
    CullResults results;
    ShadowCullData cull;
    results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)(cull);
    ActiveLight light = {};
    SharedLightData* data = ORVEL_NEW(SharedLightData, kMemVertexData)();
    light.lightData = data;
    const float inf = std::numeric_limits<float>::infinity();
    // Three kinds of empty box: the default one, one with an infinite minimum and one with a minus
    // infinite maximum. A single bad end is enough to give null, which callers must expect in
    // place of a header.
    EXPECT_EQ(nullptr, PrepareShadowMaps(results, light, MinMaxAABB()));
    EXPECT_EQ(nullptr, PrepareShadowMaps(results, light, MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(1, 1, 1))));
    EXPECT_EQ(nullptr, PrepareShadowMaps(results, light, MinMaxAABB(Vector3f(0, 0, 0), Vector3f(-inf, -inf, -inf))));
    data->Release();
}

// From the top, the key holds the two-sided flag in bit 63, 31 bits of the hash from bit 32, 16
// bits of the next number from bit 16, and the depth in the lowest 14 bits. Comparing keys as
// plain integers therefore groups by hash before depth matters.
TEST(ShadowCasterSort, KeyLayoutAndStackBuffer)
{
    EXPECT_EQ(0x8000000000000000ull, CalculateShadowCasterSortKey(true, 0, 0, 0.0f));
    EXPECT_EQ(0x7FFFFFFF00000000ull, CalculateShadowCasterSortKey(false, 0xFFFFFFFFu, 0, 0.0f))
        << "the low 31 bits of the hash";
    // The 17-bit input loses its top bit. Without that cut it would spill into the hash field and
    // change the grouping.
    EXPECT_EQ(0x00000000FFFF0000ull, CalculateShadowCasterSortKey(false, 0, 0x1FFFFu, 0.0f));
    EXPECT_EQ(0x3FFFull, CalculateShadowCasterSortKey(false, 0, 0, 1.0f));
    EXPECT_EQ(0x3FFFull, CalculateShadowCasterSortKey(false, 0, 0, 7.0f)) << "depth clamped to 1";
    EXPECT_EQ(0ull, CalculateShadowCasterSortKey(false, 0, 0, -3.0f));
    // 8191.5 is cut to 8191, not rounded.
    EXPECT_EQ((uint64_t)(0.5f * 16383.0f), CalculateShadowCasterSortKey(false, 0, 0, 0.5f));
    EXPECT_LT(CalculateShadowCasterSortKey(false, 5, 1, 0.9f), CalculateShadowCasterSortKey(true, 0, 0, 0.0f))
        << "two-sided casters sort last";
    EXPECT_EQ(24u, sizeof(CompactCasterSortData));
    // The stack limit lies between these two counts, so one caster more moves the buffer off the
    // stack.
    EXPECT_TRUE(ShadowCasterSortBufferOnStack(82)) << "82 x 24 + 15 = 1983 bytes";
    EXPECT_FALSE(ShadowCasterSortBufferOnStack(83)) << "2007 bytes";
}

TEST_F(ShadowMapTest, ForwardEntriesPerShadowedLight)
{
    RenderLoopContext context;
    context.m_CurCameraMatrix.SetIdentity();
    ForwardShaderRenderLoop loop;
    loop.m_Context = &context;
    SharedLightData* spotData = ORVEL_NEW(SharedLightData, kMemVertexData)();
    spotData->m_Type = kLightSpot;
    spotData->m_Range = 10.0f;
    spotData->m_WorldMatrix.SetIdentity();
    // With an identity camera matrix the camera looks along negative z, so depth is the negated z.
    // The nearest point of the light's range counts: 100 - 10 = 90.
    spotData->m_WorldMatrix.Get(2, 3) = -100.0f; // 100 ahead, reaching to 90: beyond 50
    SharedLightData* sunData = ORVEL_NEW(SharedLightData, kMemVertexData)();
    sunData->m_Type = kLightDirectional;
    sunData->m_WorldMatrix.SetIdentity();
    // Far beyond the shadow distance on purpose, to show that a directional light's position is
    // not tested.
    sunData->m_WorldMatrix.Get(2, 3) = -1000.0f;
    ActiveLight spot = {};
    spot.lightData = spotData;
    spot.lightType = kLightSpot;
    ActiveLight sun = {};
    sun.lightData = sunData;
    sun.lightType = kLightDirectional;

    const AABB first(Vector3f(0, 0, -5), Vector3f(1, 1, 1));
    const AABB second(Vector3f(4, 0, -5), Vector3f(1, 1, 1));
    loop.PutAdditionalShadowLight(first, &spot);
    EXPECT_TRUE(loop.m_ShadowMaps.empty()) << "the spot light's reach ends beyond the shadow distance";
    loop.PutAdditionalShadowLight(first, &sun);
    // The second call finds the sun's entry and grows its bounds. The boxes span x from -1 to 1
    // and from 3 to 5, so the union runs from -1 to 5.
    loop.PutAdditionalShadowLight(second, &sun);
    ASSERT_EQ(1u, loop.m_ShadowMaps.size()) << "directional lights always get an entry, once";
    EXPECT_EQ(Vector3f(-1, -1, -6), loop.m_ShadowMaps[0].receiverBounds.GetMin());
    EXPECT_EQ(Vector3f(5, 1, -4), loop.m_ShadowMaps[0].receiverBounds.GetMax());

    spotData->m_WorldMatrix.Get(2, 3) = -55.0f; // reaching to 45
    loop.PutAdditionalShadowLight(first, &spot);
    ASSERT_EQ(2u, loop.m_ShadowMaps.size());
    EXPECT_EQ(&spot, loop.m_ShadowMaps[1].light);
    // The entries point at the local lights, so they are cleaned up before the light data is
    // released.
    loop.CleanupShadowJobHeaders();
    spotData->Release();
    sunData->Release();
}

TEST_F(ShadowMapTest, CascadeTilesAndAtlasMatrices)
{
    Camera& camera = NewCamera();
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    // Selects the stable fit, which the split sphere check at the end of the loop relies on.
    Quality().shadowProjection = 1;
    SceneCullingParameters scene;
    CullResults results;
    results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)();
    SetupShadowCullData(camera, Vector3f(0, 0, 0), ShaderReplaceData(), scene, *results.shadowCullData);
    SharedLightData* sun = ORVEL_NEW(SharedLightData, kMemVertexData)();
    sun->m_Type = kLightDirectional;
    sun->m_WorldMatrix.SetIdentity();
    sun->m_WorldMatrix.Get(1, 1) = 0.0f; // shining down: z axis (0, -1, 0), y axis (0, 0, 1)
    sun->m_WorldMatrix.Get(2, 1) = 1.0f;
    sun->m_WorldMatrix.Get(1, 2) = -1.0f;
    sun->m_WorldMatrix.Get(2, 2) = 0.0f;
    ActiveLight light = {};
    light.lightData = sun;
    const MinMaxAABB receivers(Vector3f(-20, -1, 0), Vector3f(20, 0, 50));
    const AABB box(Vector3f(0, 1, 10), Vector3f(1, 1, 1));

    const float splits4[3] = { 0.1f, 0.3f, 0.5f };
    const float splits2[1] = { 0.25f };
    for (int count : { 2, 4 })
    {
        ShadowMapJobHeader* header =
            ORVEL_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)(&results, &light, &receivers);
        header->cascadeCount = count;
        header->width = 2048;
        // Two cascades lie side by side and four form a 2 x 2 grid, so the tiles come out as 1024
        // squares in both layouts.
        header->height = count == 2 ? 1024 : 2048;
        header->lightDirection = Vector3f(0, -1, 0);
        // With four cascades the first boundary after the near plane is 0.3 + 0.1 x 49.7 = 5.27.
        CalculateShadowCascadeSplits(count, 0.3f, 50.0f, count == 4 ? splits4 : splits2, header->splitDistances,
                                     header->splitPercentages);
        ShadowCasterData caster = {};
        caster.worldAABB = &box;
        header->casters.push_back(caster);
        // Without visible caster bounds the cascades would come out disabled, as the next test
        // shows, and the assertion on enabled would fail.
        header->visibleCasterBounds = MinMaxAABB(box);
        CalculateDirectionalShadowMatrices(*header, *sun);

        EXPECT_EQ(1024, header->cascadeWidth) << count;
        EXPECT_EQ(1024, header->cascadeHeight) << "square tiles";
        EXPECT_EQ(count, header->cascadesBuilt);
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(header->cascades[i].enabled) << count << " cascade " << i;
            const Matrix4x4f& cascade = header->cascades[i].shadowMatrix;
            const Matrix4x4f& atlas = header->worldToShadow[i];
            // Tiles fill a row before the next one starts: cascade 3 of four gets the offset (0.5,
            // 0.5), cascade 1 of two gets (0.5, 0).
            const float offsetX = (float)(i % 2) * 0.5f;
            const float offsetY = count == 4 ? (float)(i / 2) * 0.5f : 0.0f;
            const float scaleY = count == 4 ? 0.5f : 1.0f;
            for (int c = 0; c < 4; ++c)
            {
                // The offset is multiplied by the w row because the coordinates are divided by w
                // later; (0.5x + offset x w) / w then gives 0.5x / w + offset.
                EXPECT_NEAR(0.5f * cascade.Get(0, c) + offsetX * cascade.Get(3, c), atlas.Get(0, c), 1e-5f);
                EXPECT_NEAR(scaleY * cascade.Get(1, c) + offsetY * cascade.Get(3, c), atlas.Get(1, c), 1e-5f);
                // Depth is the same in the atlas, since tiles move only in x and y.
                EXPECT_NEAR(cascade.Get(2, c), atlas.Get(2, c), 1e-6f);
            }
            EXPECT_GT(header->splitSpheres[i].w, 0.0f) << "stable fit fills the split spheres";
        }
        header->Release();
    }
    sun->Release();
}

// The header gets no casters and its visible bounds stay as constructed, so the single cascade is
// not built. The matrix slots must still agree with each other.
TEST_F(ShadowMapTest, CascadesWithoutVisibleCastersCopyTheLastSlot)
{
    Camera& camera = NewCamera();
    SceneCullingParameters scene;
    CullResults results;
    results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)();
    SetupShadowCullData(camera, Vector3f(0, 0, 0), ShaderReplaceData(), scene, *results.shadowCullData);
    SharedLightData* sun = ORVEL_NEW(SharedLightData, kMemVertexData)();
    sun->m_Type = kLightDirectional;
    sun->m_WorldMatrix.SetIdentity();
    ActiveLight light = {};
    light.lightData = sun;
    const MinMaxAABB receivers(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    ShadowMapJobHeader* header =
        ORVEL_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)(&results, &light, &receivers);
    header->cascadeCount = 1;
    header->width = header->height = 256;
    // One cascade has no inner boundary, so no fractions are needed and null is accepted.
    CalculateShadowCascadeSplits(1, 0.3f, 50.0f, nullptr, header->splitDistances, header->splitPercentages);
    CalculateDirectionalShadowMatrices(*header, *sun);
    EXPECT_FALSE(header->cascades[0].enabled) << "the camera sees no caster";
    // Compared byte by byte, because the slots are meant to be copies and not merely close.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, std::memcmp(&header->worldToShadow[3], &header->worldToShadow[i], sizeof(Matrix4x4f))) << i;
    header->Release();
    sun->Release();
}
