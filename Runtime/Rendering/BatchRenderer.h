#pragma once

// The batch renderer every render loop draws through: consecutive draws with
// equal channels and batch key are collected and submitted as one multi-draw;
// other draws go out at once. Around it, the per-object built-in value caches
// (lightmap scale-offset, SH ambient, reflection probes) that write only on
// change and flush a pending batch before they do.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Lighting/ReflectionSample.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Renderers/ApplyBuiltinInstanceProperty.h"

class BaseRenderer;
class ChannelAssigns;
class GfxDevice;
class RenderNodeQueue;
struct ShaderPassContext;
struct TransformInfo;

/// The statistics record of a render loop (nothing is counted here yet).
struct RenderLoopStats
{
    int reserved = 0;
};

/// One collected draw.
typedef BatchInstanceData BatchedInstance;

/// The draw's node index when it came from a renderer, not a queue node.
const uint32_t kBatchNoNodeIndex = 0xFFFFFFFFu;

/// The batch key of a renderer: its type, shadow casting and receiving modes and visibility, one byte each.
uint32_t GetRendererBatchKey(const BaseRenderer& renderer);

class BatchRenderer : public ApplyBuiltinInstanceProperty
{
public:
    /// drawCapacity: room for that many collected draws from the start. A loop
    /// that knows how many draws it will add passes their count: one batch
    /// never holds more, and the array is then made once at its final size
    /// instead of doubling (and copying) up to twice that.
    explicit BatchRenderer(RenderLoopStats& stats, size_t drawCapacity = kDefaultDrawCapacity);
    static constexpr size_t kDefaultDrawCapacity = 128;
    ~BatchRenderer();

    void Add(unsigned int nodeIndex, int subsetIndex, const ChannelAssigns* channels);
    void Add(BaseRenderer& renderer, const TransformInfo& transform, int subsetIndex, const ChannelAssigns* channels);
    void RenderSingle(unsigned int nodeIndex, int subsetIndex, const ChannelAssigns* channels);
    void RenderSingle(BaseRenderer& renderer, const TransformInfo& transform, int subsetIndex,
                      const ChannelAssigns* channels);
    void Flush();
    /// Flush when draws are pending.
    void FlushIfPending()
    {
        if (!m_BatchInstances.empty())
            Flush();
    }

    dynamic_array<BatchedInstance> m_BatchInstances;
    const ChannelAssigns* m_ActiveChannels;
    uint32_t m_ActiveBatchKey;
    bool m_UseDynamicBatchingSetting;
    RenderLoopStats* m_Stats;
    const RenderNodeQueue* m_NodeQueue;

private:
    void FlushPropertiesIfPending()
    {
        if (HasPendingProperties())
            PerformFlushProperties();
    }
    void DrawNow(const BatchedInstance& instance, const ChannelAssigns& channels);
};

/// |fade| to the device; 0 turns both LOD keywords off, a positive fade turns on
/// "LOD_FADE_CROSSFADE", a negative one "LOD_FADE_PERCENTAGE".
void SetupLODFade(GfxDevice& device, ShaderPassContext& context, float fade);
/// The w of "orvel_WorldTransformParams": -1 for odd negative scale, else 1.
void SetupOddNegativeScale(GfxDevice& device, bool odd);

class LightmapSTCache
{
public:
    LightmapSTCache(BatchRenderer& batchRenderer, RenderLoopStats& stats);
    void ApplyIdentity();
    void Apply(BaseRenderer& renderer, int staticBatchIndex);
    void Apply(const RenderNodeQueue& queue, unsigned int nodeIndex, int staticBatchIndex);
    static void ApplyLegacyVertexLitMatrix(BaseRenderer& renderer, GfxDevice& device, int staticBatchIndex);
    static void ApplyLegacyVertexLitMatrix(const RenderNodeQueue& queue, unsigned int nodeIndex, GfxDevice& device,
                                           int staticBatchIndex);

    bool m_IsIdentity;
    BatchRenderer* m_BatchRenderer;
    RenderLoopStats* m_Stats;

private:
    void Apply(uint16_t staticIndex, uint16_t dynamicIndex, const Vector4f& staticST, const Vector4f& dynamicST,
               int staticBatchIndex);
};

class SHConstantCache
{
public:
    SHConstantCache(BatchRenderer& batchRenderer, RenderLoopStats& stats);
    /// Sets sh when any coefficient differs bitwise from the cached one.
    void Apply(const SphericalHarmonicsL2& sh);

    SphericalHarmonicsL2 m_Current;
    SphericalHarmonicsL2 m_Reserved;
    BatchRenderer* m_BatchRenderer;
    RenderLoopStats* m_Stats;
};

/// Flushes a pending batch, then the seven SH vectors.
void SetSHConstants(BatchRenderer& batchRenderer, const SphericalHarmonicsL2& sh);

class ReflectionProbeCache
{
public:
    ReflectionProbeCache(BatchRenderer& batchRenderer, RenderLoopStats& stats);
    /// Sets sample when it differs byte by byte from the cached one.
    void Apply(const ReflectionSample& sample);

    ReflectionSample m_Current;
    RenderLoopStats* m_Stats;
    BatchRenderer* m_BatchRenderer;
};

/// Flushes a pending batch, then binds both probes' cubemaps and their box, HDR and position vectors.
void SetReflections(BatchRenderer& batchRenderer, const ReflectionSample& sample);
