#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

using namespace lightingtests;

namespace
{
class DeferredLightingTest : public LightingTest
{
protected:
    void TearDown() override
    {
        DestroyShadowMapCache(m_Cache);
        LightingTest::TearDown();
    }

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
        lights.lights.push_back(ActiveLight());
        ActiveLight& record = lights.lights.back();
        record = ActiveLight();
        record.lightData = light.GetSharedLightData();
        record.lightData->AddRef();
        record.isVisible = visible;
        record.cullingMask = light.GetCullingMask();
        return record;
    }

    ShadowMapCache* m_Cache = CreateShadowMapCache();
};

uint32_t Bits(std::initializer_list<int> layers)
{
    uint32_t mask = 0;
    for (int layer : layers)
        mask |= 1u << layer;
    return mask;
}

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
    EXPECT_EQ(3, layers.layerToStencil[5]);
    EXPECT_EQ(2, layers.layerToStencil[12]);
    EXPECT_EQ(-1, layers.layerToStencil[0]);
    EXPECT_EQ(1u << 2, LightMask(notTwelve.GetCullingMask(), layers));
    EXPECT_EQ(1u << 3, LightMask(notFive.GetCullingMask(), layers));
    EXPECT_EQ(0u, LightMask(~0u, layers)) << "a light of every layer excludes nothing";
    EXPECT_EQ((1u << 3) | (1u << 2), LightMask(Bits({ 0 }), layers));
}

TEST_F(DeferredLightingTest, OnlyTheFourLowestExcludedLayersGetBits)
{
    const LightingLayers layers(Bits({ 1, 4, 7, 9, 20, 31 }));
    EXPECT_EQ(6, layers.lightingLayerCount);
    const struct
    {
        int layer, bit;
    } cases[] = { { 1, 3 }, { 4, 2 }, { 7, 1 }, { 9, 0 }, { 20, -1 }, { 31, -1 }, { 0, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.bit, layers.layerToStencil[c.layer]) << "layer " << c.layer;
    EXPECT_EQ(0xFu, LightMask(0u, layers)) << "layers 20 and 31 have no bit to mark";

    const LightingLayers none(0u);
    EXPECT_EQ(0, none.lightingLayerCount);
    EXPECT_EQ(0u, LightMask(Bits({ 3 }), none));
}

TEST_F(DeferredLightingTest, ActiveLightsContextListsVisibleLightsAndTakesCachedMaps)
{
    Light& sun = MakeLight(kLightDirectional, ~0u);
    Light& shown = MakeLight(kLightPoint, ~0u);
    Light& hidden = MakeLight(kLightPoint, ~0u);
    Light& cachedLight = MakeLight(kLightSpot, ~0u);
    ShadowCachingData cached;
    cached.cascadeCount = 1;
    StoreShadowMapInCache(m_Cache, cached, cachedLight.GetSharedLightData()->m_LightInstanceID);

    ActiveLights lights;
    lights.hasMainLight = true;
    AddActive(lights, sun, false); // the main light's visible flag is not consulted
    AddActive(lights, shown, true);
    AddActive(lights, hidden, false);
    AddActive(lights, cachedLight, true);

    CullResults culling;
    ActiveLightingContext context;
    SetupActiveLightsContext(context, lights, culling, m_Cache, MinMaxAABB());
    ASSERT_EQ(2, context.count);
    EXPECT_EQ(&lights.lights[0], context.mainLight.light);
    EXPECT_EQ(&lights.lights[1], context.list[0].light);
    EXPECT_EQ(&lights.lights[3], context.list[1].light);
    EXPECT_EQ(nullptr, context.list[0].cachedShadowMap);
    ASSERT_NE(nullptr, context.list[1].cachedShadowMap);
    EXPECT_EQ(1, context.list[1].cachedShadowMap->cascadeCount);
    for (int i = 0; i < context.count; ++i)
        EXPECT_EQ(nullptr, context.list[i].shadowJob) << "no shadow data, no job";
    CleanupActiveLightsContext(context);
    EXPECT_EQ(nullptr, context.list);

    lights.hasMainLight = false;
    SetupActiveLightsContext(context, lights, culling, m_Cache, MinMaxAABB());
    EXPECT_EQ(nullptr, context.mainLight.light);
    EXPECT_EQ(2, context.count) << "without a main light the directional one follows its visible flag";
    CleanupActiveLightsContext(context);
}

TEST_F(DeferredLightingTest, CookieOrTheDefaultSpotCookieIsBound)
{
    const int lightTexture0 = Lumora::FastPropertyName("_LightTexture0").index;
    Orvel::Material* material = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    // The light shaders declare the cookie; a material keeps the textures its shader declares.
    material->GetSavedProperties().m_TexEnvs[Lumora::FastPropertyName("_LightTexture0")];
    Texture2D& spotCookie = NewTexture(8, 8);
    Texture2D& ownCookie = NewTexture(4, 4);

    Light& point = MakeLight(kLightPoint, ~0u);
    EXPECT_EQ(nullptr, AssignCookieToMaterial(*point.GetSharedLightData(), material)) << "no render settings";
    EXPECT_EQ(nullptr, material->GetTexture(lightTexture0));

    NewRenderSettings().SetSpotCookieInstanceID(spotCookie.GetInstanceID());
    EXPECT_EQ(&spotCookie, AssignCookieToMaterial(*point.GetSharedLightData(), material))
        << "a point light without a cookie takes the default spot cookie too";
    EXPECT_EQ(&spotCookie, material->GetTexture(lightTexture0));

    point.UnshareLightData();
    point.GetWritableLightData().m_Cookie.SetInstanceID(ownCookie.GetInstanceID());
    EXPECT_EQ(&ownCookie, AssignCookieToMaterial(*point.GetSharedLightData(), material));
    EXPECT_EQ(&ownCookie, material->GetTexture(lightTexture0));
}
}
