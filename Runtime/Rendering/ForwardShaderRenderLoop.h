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
struct ActiveLight;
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

/// One light's shadow map in the forward loop (filled by the shadow-map steps).
struct ForwardShadowMap
{
    const ActiveLight* light = nullptr;
    RenderTexture* texture = nullptr;
    Matrix4x4f shadowMatrix;
    AABB receiverBounds;
    bool hasReceiverBounds = false;
    void* cachedRecord = nullptr;
    void* jobHeader = nullptr;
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
    /// The main shadow light that got a shadow map; null until shadow maps are built.
    const ActiveLight* PrepareShadowMaps(const ActiveLight* candidate, CullResults& results);
    /// Adds light to m_ShadowMaps (once) and grows its receiver bounds.
    void PutAdditionalShadowLight(const AABB& bounds, const ActiveLight* light);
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
