#pragma once

// A camera's shadow maps already drawn in the current render, by light, so
// that a second user of a light's map (another loop, the second eye) takes the
// stored one. Emptied when the camera has finished rendering.

#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class RenderTexture;

struct ShadowCachingData
{
    /// From the temporary pool; a directional light with screen-space shadows stores its mask.
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    float splitDistances[5] = {};
    /// Centre and squared radius per cascade.
    Vector4f splitSpheres[4];
    int32_t cascadeCount = 0;
};

/// Keyed by the light's instance ID; at most one record per key.
struct ShadowMapCache
    : std::map<int32_t, ShadowCachingData, std::less<int32_t>,
               stl_allocator<std::pair<const int32_t, ShadowCachingData>, kMemShadow, 16> >
{
};

ShadowMapCache* CreateShadowMapCache();
/// Frees the cache without releasing its maps; null is accepted.
void DestroyShadowMapCache(ShadowMapCache* cache);
/// Returns every stored map to the temporary pool and removes all records.
void ClearShadowMapCache(ShadowMapCache* cache);
/// The record of key, or null; valid until the cache is cleared or destroyed.
ShadowCachingData* FindShadowMapInCache(ShadowMapCache* cache, int32_t key);
/// Stores a copy of record under key unless the key already has one (the first is kept).
void StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& record, int32_t key);
