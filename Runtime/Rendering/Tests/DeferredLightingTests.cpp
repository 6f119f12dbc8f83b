/*
 * Checks the helpers behind deferred lighting without rasterising anything: the stencil bits for
 * layers that lights exclude, the per-frame list of active lights, the cookie choice, the light
 * volumes and the depth resolve. Lights are built by the fixtures and passed on as records or
 * shared data. Recording devices stand in for the graphics device and keep what was drawn or
 * resolved, so a test compares matrices, vertices and handles instead of pixels. These devices,
 * the registered meshes and the buffer pool are global state, which is why set-up and tear-down
 * order matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include <vector>
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

using namespace lightingtests;

namespace
{
class DeferredLightingTest : public LightingTest
{
protected:
    void TearDown() override
    {
        // Released before the base fixture takes down the objects and managers beneath it.
        DestroyShadowMapCache(m_Cache);
        LightingTest::TearDown();
    }

    // The mask has a bit for each layer the light reaches, so tests pass the complement of the
    // layers to exclude. Precalc follows the write so that derived values match the new mask.
    Light& MakeLight(LightType type, uint32_t cullingMask)
    {
        Light& light = NewLight(type);
        light.UnshareLightData();
        light.GetWritableLightData().m_CullingMask = cullingMask;
        light.Precalc();
        return light;
    }

    /// Appends a record of the light (taking the reference the records hold).
    ActiveLight& AddActive(ActiveLights& lights, Light& light, bool visible)
    {
        // The returned reference holds until the next append, which may move the records. Tests
        // therefore take addresses from lights.lights after the last one is added.
        lights.lights.push_back(ActiveLight());
        ActiveLight& record = lights.lights.back();
        record = ActiveLight();
        record.lightData = light.GetSharedLightData();
        record.lightData->AddRef();
        record.isVisible = visible;
        record.cullingMask = light.GetCullingMask();
        return record;
    }

    // Created anew with each fixture, so maps stored by one test are not found by another.
    ShadowMapCache* m_Cache = CreateShadowMapCache();
};

// Turns layer numbers into a mask: { 5, 12 } gives 0x20 | 0x1000 = 0x1020. Layers must be from 0
// to 31 for the shift to be defined.
uint32_t Bits(std::initializer_list<int> layers)
{
    uint32_t mask = 0;
    for (int layer : layers)
        mask |= 1u << layer;
    return mask;
}

// The mask collects the layers that at least one light leaves out. Each gets a stencil bit,
// counted down from bit 3 as the layer number rises, and LightMask returns the bits of the layers
// a given light skips.
TEST_F(DeferredLightingTest, LayersExcludedByLightsGetStencilBitsInAscendingOrder)
{
    EXPECT_EQ(0u, CalculateLightingLayers()) << "no lights";

    Light& notFive = MakeLight(kLightDirectional, ~Bits({ 5 }));
    Light& notTwelve = MakeLight(kLightPoint, ~Bits({ 12 }));
    MakeLight(kLightPoint, 0u); // 0 counts as every layer
    const uint32_t mask = CalculateLightingLayers();
    EXPECT_EQ(Bits({ 5, 12 }), mask);

    const LightingLayers layers(mask);
    EXPECT_EQ(2, layers.lightingLayerCount);
    // Layer 5 is the lowest excluded layer and takes bit 3; layer 12 comes next and takes bit 2.
    EXPECT_EQ(3, layers.layerToStencil[5]);
    EXPECT_EQ(2, layers.layerToStencil[12]);
    // -1 marks a layer that no light excludes and that needs no stencil bit.
    EXPECT_EQ(-1, layers.layerToStencil[0]);
    EXPECT_EQ(1u << 2, LightMask(notTwelve.GetCullingMask(), layers));
    EXPECT_EQ(1u << 3, LightMask(notFive.GetCullingMask(), layers));
    EXPECT_EQ(0u, LightMask(~0u, layers)) << "a light of every layer excludes nothing";
    // A light that reaches layer 0 alone skips both 5 and 12, so both bits are set: 8 | 4 = 12.
    EXPECT_EQ((1u << 3) | (1u << 2), LightMask(Bits({ 0 }), layers));
}

TEST_F(DeferredLightingTest, OnlyTheFourLowestExcludedLayersGetBits)
{
    const LightingLayers layers(Bits({ 1, 4, 7, 9, 20, 31 }));
    // The count covers all six excluded layers, although four bits are handed out. It can't be
    // used as the number of bits in use.
    EXPECT_EQ(6, layers.lightingLayerCount);
    const struct
    {
        // Covers both reasons for -1: layers 20 and 31 come after the bits have run out, and layer
        // 0 is not excluded at all.
        int layer, bit;
    } cases[] = { { 1, 3 }, { 4, 2 }, { 7, 1 }, { 9, 0 }, { 20, -1 }, { 31, -1 }, { 0, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.bit, layers.layerToStencil[c.layer]) << "layer " << c.layer;
    // An empty mask skips all six layers, yet only 1, 4, 7 and 9 have bits: 8 | 4 | 2 | 1 = 0xF.
    EXPECT_EQ(0xFu, LightMask(0u, layers)) << "layers 20 and 31 have no bit to mark";

    const LightingLayers none(0u);
    EXPECT_EQ(0, none.lightingLayerCount);
    // With no excluded layers there is nothing to mark, even for a light that reaches a single
    // layer.
    EXPECT_EQ(0u, LightMask(Bits({ 3 }), none));
}

TEST_F(DeferredLightingTest, ActiveLightsContextListsVisibleLightsAndTakesCachedMaps)
{
    Light& sun = MakeLight(kLightDirectional, ~0u);
    Light& shown = MakeLight(kLightPoint, ~0u);
    Light& hidden = MakeLight(kLightPoint, ~0u);
    Light& cachedLight = MakeLight(kLightSpot, ~0u);
    ShadowCachingData cached;
    // A recognisable value that is looked for again when the context returns the cached map.
    cached.cascadeCount = 1;
    // The cache is keyed by the light's instance ID, which is how the setup later matches the map
    // to this light's record.
    StoreShadowMapInCache(m_Cache, cached, cachedLight.GetSharedLightData()->m_LightInstanceID);

    ActiveLights lights;
    // With this flag, record 0 is the main light and goes into its own slot; the visible list is
    // built from the records after it.
    lights.hasMainLight = true;
    AddActive(lights, sun, false); // the main light's visible flag is not consulted
    AddActive(lights, shown, true);
    AddActive(lights, hidden, false);
    AddActive(lights, cachedLight, true);

    CullResults culling;
    ActiveLightingContext context;
    SetupActiveLightsContext(context, lights, culling, m_Cache, MinMaxAABB());
    // Of the three records after the main light, the hidden one is dropped, so records 1 and 3
    // become entries 0 and 1.
    ASSERT_EQ(2, context.count);
    // The context points into the lights array and does not copy records, so the array must
    // outlive the context and must not grow meanwhile.
    EXPECT_EQ(&lights.lights[0], context.mainLight.light);
    EXPECT_EQ(&lights.lights[1], context.list[0].light);
    EXPECT_EQ(&lights.lights[3], context.list[1].light);
    EXPECT_EQ(nullptr, context.list[0].cachedShadowMap);
    ASSERT_NE(nullptr, context.list[1].cachedShadowMap);
    EXPECT_EQ(1, context.list[1].cachedShadowMap->cascadeCount);
    for (int i = 0; i < context.count; ++i)
        EXPECT_EQ(nullptr, context.list[i].shadowJob) << "no shadow data, no job";
    // Frees the list, so that the same context can be set up again below.
    CleanupActiveLightsContext(context);
    EXPECT_EQ(nullptr, context.list);

    lights.hasMainLight = false;
    SetupActiveLightsContext(context, lights, culling, m_Cache, MinMaxAABB());
    // Record 0 is now an ordinary light. Its visible flag is false, so it is left out and the
    // count stays at 2.
    EXPECT_EQ(nullptr, context.mainLight.light);
    EXPECT_EQ(2, context.count) << "without a main light the directional one follows its visible flag";
    CleanupActiveLightsContext(context);
}

// Walks through the order of choice: the light's own cookie first, then the default spot cookie of
// the render settings, then none. The returned texture and the one bound to the material must
// agree in each case.
TEST_F(DeferredLightingTest, CookieOrTheDefaultSpotCookieIsBound)
{
    const int lightTexture0 = Lumora::FastPropertyName("_LightTexture0").index;
    Orvel::Material* material = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    // The light shaders declare the cookie; a material keeps the textures its shader declares.
    material->GetSavedProperties().m_TexEnvs[Lumora::FastPropertyName("_LightTexture0")];
    Texture2D& spotCookie = NewTexture(8, 8);
    Texture2D& ownCookie = NewTexture(4, 4);

    Light& point = MakeLight(kLightPoint, ~0u);
    // Neither a cookie nor render settings exist yet, so the helper must cope with the missing
    // manager and bind nothing.
    EXPECT_EQ(nullptr, AssignCookieToMaterial(*point.GetSharedLightData(), material)) << "no render settings";
    EXPECT_EQ(nullptr, material->GetTexture(lightTexture0));

    NewRenderSettings().SetSpotCookieInstanceID(spotCookie.GetInstanceID());
    EXPECT_EQ(&spotCookie, AssignCookieToMaterial(*point.GetSharedLightData(), material))
        << "a point light without a cookie takes the default spot cookie too";
    EXPECT_EQ(&spotCookie, material->GetTexture(lightTexture0));

    // The data went through the shared pointer above, so it is unshared again before the write.
    // The pointer is fetched anew afterwards, because unsharing may replace the object.
    point.UnshareLightData();
    point.GetWritableLightData().m_Cookie.SetInstanceID(ownCookie.GetInstanceID());
    EXPECT_EQ(&ownCookie, AssignCookieToMaterial(*point.GetSharedLightData(), material));
    EXPECT_EQ(&ownCookie, material->GetTexture(lightTexture0));
}

/// Keeps the immediate-mode quads and the world matrix of every buffer draw.
class GeometryRecordingDevice : public RecordingGfxDevice
{
public:
    // Adds the comparison's result, 0 or 1, so other primitive types are not counted. The count
    // runs on through a test and is not reset between draws.
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns*) override { quadBegins += type == kPrimitiveQuads; }
    void ImmediateNormal(float x, float y, float z) override { normals.push_back(Vector3f(x, y, z)); }
    void ImmediateVertex(float x, float y, float z) override { vertices.push_back(Vector3f(x, y, z)); }
    void ImmediateEnd() override {}
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int, VertexDeclaration*,
                     const ChannelAssigns&) override
    {
        // Stored by value at the time of the draw, because the next light sets a new world matrix.
        drawWorlds.push_back(GetWorldMatrix());
    }

    int quadBegins = 0;
    std::vector<Vector3f> normals, vertices;
    std::vector<Matrix4x4f> drawWorlds;
};

// Replaces the device with the recording one and gives the render context a camera with a known
// near plane, so that light shapes can be checked as numbers.
class LightGeometryTest : public DeferredLightingTest
{
protected:
    void SetUp() override
    {
        DeferredLightingTest::SetUp();
        // Both the real and the current device are replaced, so a draw is recorded whichever of
        // the two the code fetches.
        SetRealGfxDevice(&m_Geometry);
        SetGfxDevice(&m_Geometry);
        m_Camera = NewObject<Camera>(ClassTraits_Camera::kClassID);
        m_Camera->Reset();
        // The near distance enters the expected depth of the directional light's quad.
        m_Camera->SetNear(0.5f);
        m_Context.m_Camera = m_Camera;
    }
    void TearDown() override
    {
        // ID 0 removes the names again. The registry outlives the test, while the meshes behind
        // these IDs do not.
        for (const char* name : { "icosahedron.fbx", "icosphere.fbx", "pyramid.fbx" })
            GetBuiltinResourceManager().RegisterResource(ClassTraits_Mesh::kClassID, name, 0);
        // The light meshes are static and were made while the recording device was in place, so
        // they are dropped before the base device returns.
        CleanupLightMeshes(nullptr);
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        DeferredLightingTest::TearDown();
    }

    /// Registers a cube mesh as the built-in resource name.
    Mesh* RegisterMesh(const char* name)
    {
        // The shape does not matter to these tests; they look at the world matrix of the draw and
        // not at the geometry.
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        FixtureShaders::FillCube(*mesh);
        GetBuiltinResourceManager().RegisterResource(ClassTraits_Mesh::kClassID, name, mesh->GetInstanceID());
        return mesh;
    }

    // Takes no reference on the light data, unlike AddActive, so the record is good only while the
    // light keeps this data. Build it after the last change to the light.
    ActiveLight Record(Light& light, const RectT<float>& screenRect)
    {
        ActiveLight record = ActiveLight();
        record.lightData = light.GetSharedLightData();
        record.screenRect = screenRect;
        return record;
    }

    // A member of the fixture, so the global device pointers must be set back before the fixture
    // is destroyed.
    GeometryRecordingDevice m_Geometry;
    Camera* m_Camera = nullptr;
    RenderLoopContext m_Context;
};

TEST_F(LightGeometryTest, QuadsCoverTheScreenRectangleNearTheNearPlane)
{
    ChannelAssigns channels;
    // The arguments are left, right, bottom, top and distance: x from 0.25 to 0.75, y from 0 to
    // 0.5, at 2 units from the camera.
    RenderFullScreenQuad(m_Context, &channels, 0.25f, 0.75f, 0.0f, 0.5f, 2.0f);
    ASSERT_EQ(1, m_Geometry.quadBegins);
    // Corner order: lower left, upper left, upper right, lower right. The comparisons of normals
    // 0, 1 and 3 below rely on it.
    const Vector3f corners[4] = { Vector3f(0.25f, 0.0f, 0.0f), Vector3f(0.25f, 0.5f, 0.0f),
                                  Vector3f(0.75f, 0.5f, 0.0f), Vector3f(0.75f, 0.0f, 0.0f) };
    ASSERT_EQ(4u, m_Geometry.vertices.size());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(corners[i], m_Geometry.vertices[i]) << i;
        // The normal slot carries a camera-space position instead of a surface normal. The
        // absolute value leaves the sign of the view axis open.
        EXPECT_NEAR(2.0f, std::fabs(m_Geometry.normals[i].z), 1e-4f) << "camera-space point at the distance";
    }
    // Positions must follow the corners: x grows from left to right, y from bottom to top.
    EXPECT_LT(m_Geometry.normals[0].x, m_Geometry.normals[3].x);
    EXPECT_LT(m_Geometry.normals[0].y, m_Geometry.normals[1].y);

    // A directional light is always a quad over its rectangle at near x 1.001.
    m_Geometry.vertices.clear();
    m_Geometry.normals.clear();
    Light& sun = MakeLight(kLightDirectional, ~0u);
    const ActiveLight record = Record(sun, RectT<float>(0.0f, 0.0f, 1.0f, 1.0f));
    RenderLightGeom(m_Context, record, Vector3f(), Matrix4x4f(), false, &channels);
    // The second quad since the test began, as clearing the vectors leaves this counter alone.
    EXPECT_EQ(2, m_Geometry.quadBegins);
    ASSERT_EQ(4u, m_Geometry.normals.size());
    // 0.5 x 1.001 = 0.5005, just beyond the near plane, so the quad is not clipped away.
    EXPECT_NEAR(0.5f * 1.001f, std::fabs(m_Geometry.normals[0].z), 1e-5f);
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 0.0f), m_Geometry.vertices[2]);
    EXPECT_TRUE(m_Geometry.drawWorlds.empty());
}

TEST_F(LightGeometryTest, PointAndSpotLightsDrawTheirMeshesMadeInCodeWhenTheResourcesLackThem)
{
    RegisterMesh("icosphere.fbx"); // the resources have the fine sphere and the pyramid only
    RegisterMesh("pyramid.fbx");
    // Must follow the registrations, because the lookup of the built-in names and the fallback for
    // missing ones happen here.
    InitLightMeshes();

    Light& point = MakeLight(kLightPoint, ~0u);
    // MakeLight has already unshared the data, so it can be written directly. The record is made
    // afterwards and sees the new range.
    point.GetWritableLightData().m_Range = 3.0f;
    const Vector3f position(1.0f, 2.0f, 3.0f);
    // The rectangle is x, y, width and height in parts of the screen. A height of 0.2 picks the
    // coarse sphere, and 0.3 in the next call picks the fine one.
    RenderLightGeom(m_Context, Record(point, RectT<float>(0.0f, 0.0f, 0.2f, 0.2f)), position, Matrix4x4f(), false,
                    nullptr);
    ASSERT_EQ(1u, m_Geometry.drawWorlds.size()) << "a small point light takes the coarse sphere, made in code";
    RenderLightGeom(m_Context, Record(point, RectT<float>(0.0f, 0.0f, 0.2f, 0.3f)), position, Matrix4x4f(), false,
                    nullptr);
    ASSERT_EQ(2u, m_Geometry.drawWorlds.size()) << "taller than 0.25: the fine sphere";
    const Matrix4x4f& sphere = m_Geometry.drawWorlds[1];
    // The sphere is scaled by the light's range of 3 on the diagonal, and the light's position
    // fills the last column.
    EXPECT_FLOAT_EQ(3.0f, sphere.Get(0, 0));
    EXPECT_FLOAT_EQ(3.0f, sphere.Get(2, 2));
    EXPECT_EQ(position, Vector3f(sphere.Get(0, 3), sphere.Get(1, 3), sphere.Get(2, 3)));

    RenderLightGeom(m_Context, Record(point, RectT<float>(0.0f, 0.0f, 1.0f, 1.0f)), position, Matrix4x4f(), true,
                    nullptr);
    // No mesh draw was added, so the count is still 2 from the calls above.
    EXPECT_EQ(2u, m_Geometry.drawWorlds.size());
    EXPECT_EQ(1, m_Geometry.quadBegins) << "as-quad draws the rectangle";

    Light& spot = MakeLight(kLightSpot, ~0u);
    spot.GetWritableLightData().m_Range = 4.0f;
    spot.GetWritableLightData().m_SpotAngle = 90.0f; // cotangent of 45 degrees is 1
    Matrix4x4f lightToWorld;
    lightToWorld.SetTranslate(Vector3f(0.0f, 5.0f, 0.0f));
    // The position argument is zero here, so the 5 found in the last column below can come only
    // from the light's matrix.
    RenderLightGeom(m_Context, Record(spot, RectT<float>(0.0f, 0.0f, 1.0f, 1.0f)), Vector3f(), lightToWorld, false,
                    nullptr);
    ASSERT_EQ(3u, m_Geometry.drawWorlds.size());
    const Matrix4x4f& pyramid = m_Geometry.drawWorlds[2];
    // Half the width at the far end is range divided by the cotangent of the half angle, 4 / 1 =
    // 4, and the depth is the range itself, 4.
    EXPECT_NEAR(4.0f, pyramid.Get(0, 0), 1e-4f);
    EXPECT_NEAR(4.0f, pyramid.Get(1, 1), 1e-4f);
    EXPECT_FLOAT_EQ(4.0f, pyramid.Get(2, 2));
    EXPECT_FLOAT_EQ(5.0f, pyramid.Get(1, 3));
}

TEST_F(LightGeometryTest, TheReflectionCubeIsAUnitCubeMadeInCodeWhenMissing)
{
    InitLightMeshes();
    Mesh* cube = GetDeferredCubeMesh();
    ASSERT_NE(nullptr, cube);
    // The extent is half the size, so 0.5 on each axis means a cube with sides of 1 around the
    // origin.
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), cube->GetLocalAABB().GetExtent());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), cube->GetLocalAABB().GetCenter());
}
}

#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Counts the depth resolves and keeps the handles it was given, without copying any depth.
class DepthResolveDevice : public MatrixKeepingGfxDevice
{
public:
    // Lets one device pose as each graphics API in turn, since the decision to resolve depends on
    // the renderer type.
    void SetRendererForTest(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override
    {
        ++resolves;
        resolvedColor = color;
        resolvedDepth = depth;
    }
    int resolves = 0;
    RenderSurfaceHandle resolvedColor, resolvedDepth;
};

class DeferredDepthTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Resolving.MakeBackBuffers();
        SetGfxDevice(&m_Resolving);
        // The buffer pool is global. It is created only if none exists, and the flag makes
        // TearDown remove only a pool that this fixture made.
        m_OwnPool = GetRenderBufferManagerPtr() == nullptr;
        if (m_OwnPool)
            RenderBufferManager::InitRenderBufferManager();
    }
    void TearDown() override
    {
        if (m_OwnPool)
            RenderBufferManager::CleanupRenderBufferManager();
        CameraTest::TearDown();
    }

    DepthResolveDevice m_Resolving;
    bool m_OwnPool = false;
};

TEST_F(DeferredDepthTest, DepthIsResolvedOnlyOnTheOpenGLDevices)
{
    Camera& camera = NewCamera();
    RenderLoop& loop = camera.GetRenderLoop();
    GetRenderManager().SetCurrentCamera(&camera);
    const struct
    {
        GfxDeviceRenderer renderer;
        bool resolves;
    } cases[] = { { kGfxRendererOpenGL, true },       { kGfxRendererOpenGLES3x, true }, { kGfxRendererOpenGLCore, true },
                  { kGfxRendererOpenGLES20, false }, { kGfxRendererMetal, false } };
    for (const auto& c : cases)
    {
        m_Resolving.SetRendererForTest(c.renderer);
        // Reset for each case, as one device serves them all.
        m_Resolving.resolves = 0;
        RenderTexture* depthTexture = nullptr;
        // An arbitrary non-zero value: finding it unchanged afterwards shows that the output was
        // not written when nothing is resolved.
        TextureID depthID = 12345;
        bool resolved = false;
        ResolveDepthIntoTextureIfNeeded(m_Resolving, loop, kDepthFormat24, depthTexture, &depthID, &resolved);
        EXPECT_EQ(c.resolves, resolved) << "renderer " << c.renderer;
        EXPECT_EQ(c.resolves ? 1 : 0, m_Resolving.resolves);
        RenderTexture* slot = GetRenderLoopTempBuffer(&loop, (BuiltinRenderTextureType)kDeferredTempResolvedDepth);
        if (!c.resolves)
        {
            EXPECT_EQ(nullptr, depthTexture);
            EXPECT_EQ(12345u, depthID);
            EXPECT_EQ(nullptr, slot);
            // Nothing was created in this case, so there is no buffer to compare or clean up.
            continue;
        }
        ASSERT_NE(nullptr, depthTexture);
        EXPECT_EQ(slot, depthTexture) << "registered with the render loop";
        EXPECT_EQ(depthTexture->GetTextureID(), depthID);
        EXPECT_EQ(std::string("Deferred Depth"), depthTexture->GetName());
        EXPECT_EQ(kRTFormatDepth, depthTexture->GetColorFormat());
        // The resolve must write into the very texture that is handed back, and not into another
        // temporary one.
        EXPECT_EQ(depthTexture->GetColorSurfaceHandle().object, m_Resolving.resolvedColor.object);
        // Empties the loop's slot before the next renderer. Otherwise the cases that do not
        // resolve would still find the earlier depth texture in it.
        CleanupAfterRenderLoop(loop);
    }
}
}
