#include "Runtime/Rendering/DeferredLighting.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Rendering/ShadowMaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

LightingLayers::LightingLayers(uint32_t mask) : lightingLayerMask(mask), lightingLayerCount(0)
{
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        layerToStencil[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        if (lightingLayerCount < kStencilBitCount)
            layerToStencil[layer] = kStencilBitCount - 1 - lightingLayerCount;
        ++lightingLayerCount;
    }
}

uint32_t CalculateLightingLayers()
{
    uint32_t litByAll = ~0u;
    GetLightManager().ForEachLight([&litByAll](const Light& light) {
        const uint32_t cullingMask = light.GetCullingMask();
        litByAll &= cullingMask == 0 ? ~0u : cullingMask;
    });
    return ~litByAll;
}

uint32_t LightMask(uint32_t cullingMask, const LightingLayers& layers)
{
    if (cullingMask == ~0u)
        return 0;
    uint32_t bits = 0;
    for (int layer = 0; layer < LightingLayers::kLayerCount; ++layer)
    {
        const int32_t bit = layers.layerToStencil[layer];
        if ((cullingMask & (1u << layer)) == 0 && bit != -1)
            bits |= 1u << bit;
    }
    return bits;
}

namespace
{
/// The cached map of the light, else its shadow job when it has shadow data and the quality level draws shadows.
LightingContext MakeLightingContext(const ActiveLight& light, const CullResults& culling, ShadowMapCache* cache,
                                    const MinMaxAABB& receiverBounds, bool qualityShadows)
{
    LightingContext entry;
    entry.light = &light;
    entry.cachedShadowMap = FindShadowMapInCache(cache, light.lightData->m_LightInstanceID);
    if (entry.cachedShadowMap == nullptr && light.shadowedLight != nullptr && qualityShadows)
        entry.shadowJob = PrepareShadowMaps(culling, light, receiverBounds);
    return entry;
}

void ReleaseShadowJob(ShadowMapJobHeader* header)
{
    if (header == nullptr)
        return;
    if (IsGfxDevice())
        GetGfxDevice().ReleaseAsyncCommandHeader(header);
    else
        header->Release();
}
}

void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& lights, const CullResults& culling,
                              ShadowMapCache* cache, const MinMaxAABB& receiverBounds)
{
    const size_t lightCount = lights.lights.size();
    const ActiveLight* mainLight = lights.hasMainLight && lightCount > 0 ? &lights.lights[0] : nullptr;
    context.count = 0;
    context.mainLight = LightingContext();
    const size_t capacity = lightCount - (mainLight != nullptr ? 1 : 0);
    context.list = capacity > 0 ? static_cast<LightingContext*>(
                                      ORVEL_MALLOC_ALIGNED(kMemTempAlloc, capacity * sizeof(LightingContext), 16))
                                : nullptr;

    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool qualityShadows = quality != nullptr && quality->GetCurrent().shadows != 0;
    for (size_t i = 0; i < lightCount; ++i)
    {
        const ActiveLight& light = lights.lights[i];
        if (&light == mainLight || !light.isVisible || light.lightData == nullptr)
            continue;
        new (&context.list[context.count++])
            LightingContext(MakeLightingContext(light, culling, cache, receiverBounds, qualityShadows));
    }
    if (mainLight != nullptr && mainLight->lightData != nullptr)
        context.mainLight = MakeLightingContext(*mainLight, culling, cache, receiverBounds, qualityShadows);
}

void CleanupActiveLightsContext(ActiveLightingContext& context)
{
    for (int32_t i = 0; i < context.count; ++i)
    {
        ReleaseShadowJob(context.list[i].shadowJob);
        context.list[i].shadowJob = nullptr;
    }
    ReleaseShadowJob(context.mainLight.shadowJob);
    context.mainLight.shadowJob = nullptr;
    if (context.list != nullptr)
        ORVEL_FREE(kMemTempAlloc, context.list);
    context.list = nullptr;
    context.count = 0;
}

Texture* AssignCookieToMaterial(const SharedLightData& light, Orvel::Material* material)
{
    static const Lumora::FastPropertyName kLightTexture0("_LightTexture0");
    Texture* cookie = light.GetCookie();
    if (cookie == nullptr)
    {
        RenderSettings* settings = GetRenderSettingsPtr();
        cookie = settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr;
    }
    material->SetTexture(kLightTexture0.index, cookie);
    return cookie;
}
