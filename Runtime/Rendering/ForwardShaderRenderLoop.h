#pragma once

// The forward render loop: per draw the sub-shader, the light block and the
// passes to draw; the pass records sorted on worker threads; then every pass
// drawn through the batch renderer, with device state set only on change.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Rendering/RenderLoop.h"

class RenderTexture;
class SharedLightData;
class Texture;
struct ActiveLight;
struct ShadowCachingData;
struct ShadowMapJobHeader;
struct ShaderPassContext;
struct ForwardLightsBlock;
namespace Lumora
{
class Pass;
}

/// One pass of one draw.
struct RenderPassData
{
    Lumora::Pass* pass;
    int32_t roIndex;
    /// Bits 0-7 pass index, 8-15 pass type, 24 first pass of the draw, 25 the draw has several passes.
    uint32_t data;
};

enum
{
    kRenderPassFirstPassBit = 1u << 24,
    kRenderPassMultiPassBit = 1u << 25
};

/// One light's shadow map in the forward loop.
struct ForwardShadowMap
{
    const ActiveLight* light = nullptr;
    /// The map to sample: the light's shadow map or a directional light's screen-space map.
    RenderTexture* texture = nullptr;
    /// World to shadow (cascade 0).
    Matrix4x4f shadowMatrix;
    /// The union of the receivers' world bounds; empty at first.
    MinMaxAABB receiverBounds;
    ShadowCachingData* cachedShadowMap = nullptr;
    ShadowMapJobHeader* jobHeader = nullptr;
    /// texture is a temporary texture this loop returns to the pool (stereo only).
    bool releaseTexture = false;
};

/// The part of a pass's set-up that decides whether device state must be set again.
struct ForwardShaderRenderState
{
    Orvel::Material* material;
    Shader* shader;
    uint32_t customPropertiesHash;
    uint32_t subShaderIndex : 15;
    uint32_t oddNegativeScale : 1;
    uint32_t receiveShadows : 1;
    uint32_t lightmapIndices;
    float lodFade;
    Lumora::Pass* pass;
    const ForwardLightsBlock* lightsBlock;

    /// The state before the first pass: matches nothing.
    void Invalidate();
    bool operator==(const ForwardShaderRenderState& other) const;
    bool operator!=(const ForwardShaderRenderState& other) const { return !(*this == other); }
};

/// Whether LOD fades a and b set the same state: same sign, then within 1e-6
/// (negative) or in the same 1/16 step.
bool LODFadesEqual(float a, float b);

struct ForwardShaderRenderLoop
{
    RenderLoopContext* m_Context;
    RenderObjectDataContainer* m_Objects;
    dynamic_array<uint32_t> m_LightOffsets;
    dynamic_array<uint8_t> m_LightsBuffer;
    dynamic_array<RenderPassData> m_PlainRenderPasses;
    ForwardShadowMap m_MainShadowMap;
    dynamic_array<ForwardShadowMap> m_ShadowMaps;
    float m_ShadowDistance;
    float m_ShadowFadeDistance;

    ForwardShaderRenderLoop();

    const ForwardLightsBlock& GetLightsBlock(int roIndex) const;
    void PerformRendering(JobFence& sortFence, const ActiveLight* mainShadowLight, bool disableDynamicBatching,
                          bool clearFrameBuffer, bool opaque, int cameraRenderFlags);
    /// Looks each shadowed light up in the camera's shadow map cache or prepares
    /// its shadow map; the main light when it has either, else null.
    const ActiveLight* PrepareShadowMaps(const ActiveLight* candidate, CullResults& results);
    /// Grows light's entry by a receiver's bounds, adding the entry when the light can
    /// cast within the shadow distance (directional lights always can).
    void PutAdditionalShadowLight(const AABB& bounds, const ActiveLight* light);
    /// Draws (or takes from the cache) one entry's map, collects a directional light's
    /// screen-space map when asked, and stores a new map in the cache.
    void RenderLightShadowMaps(ForwardShadowMap& shadowMap, bool softShadows, ShaderPassContext& context);
    /// The values a pass needs to sample one light's shadow map.
    void SetLightShadowProps(const SharedLightData& light, Texture* shadowMap, const Matrix4x4f& shadowMatrix,
                             ShaderPassContext& context) const;
    /// A directional light's screen-space shadow map from its rendered map record.
    RenderTexture* CollectShadows(ShadowCachingData& record, const SharedLightData& light,
                                  ShaderPassContext& context);
    /// Drops this loop's references to its shadow map job headers.
    void CleanupShadowJobHeaders();

    template<bool opaque>
    struct RenderObjectSorter
    {
        const ForwardShaderRenderLoop* loop;
        bool sortByDistance;
        bool operator()(const RenderPassData& a, const RenderPassData& b) const;
    };
};

/// The opaque sort also buckets by distance: sort mode 1, or 0 when the GPU does
/// not remove hidden surfaces itself.
bool CalculateSortByDistance(int opaqueSortMode);
