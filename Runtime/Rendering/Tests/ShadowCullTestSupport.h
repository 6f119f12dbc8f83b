#pragma once

// The light and the culling data that directional caster culling needs, for
// tests that cull casters of their own renderer lists.

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ShadowCulling.h"

/// The shadow culling data of camera, seen from the origin, for results.
inline void SetupShadowCullDataAtOrigin(const Camera& camera, CullResults& results)
{
    results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)();
    SetupShadowCullData(camera, Vector3f(0, 0, 0), ShaderReplaceData(), results.sceneCullParameters,
                        *results.shadowCullData);
}

/// The data of a directional light on every layer shining straight down; the
/// active light that holds it releases it.
inline SharedLightData* NewSunShiningDown()
{
    SharedLightData* sun = ORVEL_NEW(SharedLightData, kMemVertexData)();
    sun->m_Type = kLightDirectional;
    sun->m_CullingMask = ~0u;
    sun->m_WorldMatrix.SetIdentity();
    sun->m_WorldMatrix.Get(1, 2) = -1.0f;
    sun->m_WorldMatrix.Get(2, 2) = 0.0f;
    return sun;
}

/// Gives results the shadow culling data of camera and one visible sun
/// shining down as its only active light, shadowed light 0.
inline void AddShadowedSunShiningDown(const Camera& camera, CullResults& results)
{
    SetupShadowCullDataAtOrigin(camera, results);
    results.activeLights.lights.resize_initialized(1);
    results.activeLights.lights[0].lightData = NewSunShiningDown();
    results.activeLights.lights[0].shadowsInRange = true;
    results.activeLights.lights[0].isVisible = true;
    results.shadowedLights.reserve(1);
    AppendShadowedLight(results.shadowedLights).activeLightIndex = 0;
}
