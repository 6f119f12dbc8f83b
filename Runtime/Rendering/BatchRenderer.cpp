/*
 * Turns a stream of single draws into as few device submissions as it can, and sets the per-object
 * shader values those draws read. Add either collects a draw or, when it cannot be batched, draws
 * it at once; Flush submits what was collected as one draw or one multi-draw. The lightmap, SH and
 * reflection caches share the BatchRenderer and empty its batch before they change a value,
 * because collected draws have not reached the device yet and would otherwise be drawn with the
 * next object's values. A render loop therefore applies the caches for an object first, adds its
 * draw next, and calls Flush after the last one.
 */
#include "Runtime/Rendering/BatchRenderer.h"

#include <cstring>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

namespace
{
// Indices are tested with "less than", so 0xFFFE and 0xFFFF both mean "no lightmap" and 0xFFFD is
// the highest index that counts as a real one.
const uint16_t kFirstNoLightmapIndex = 0xFFFE;

// Bit 0 of the source map has to be set for a draw to be batched. Null channels answer false,
// which sends the draw down the unbatched path of Add, where null is checked again.
bool UsesPositionChannel(const ChannelAssigns* channels)
{
    return channels != nullptr && (channels->GetSourceMap() & 1u) != 0;
}

// Answers false while no build settings object exists, so dynamic batching stays off until the
// settings are there.
bool BuildAllowsDynamicBatching()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->enableDynamicBatching;
}
}

// Renderers may share a batch only when these four values agree. Type 5 with both shadow fields at
// 1 on a visible renderer gives 0x01010105; hiding it gives 0x00010105, a different key, which
// ends the batch.
uint32_t GetRendererBatchKey(const BaseRenderer& renderer)
{
    return (uint32_t)renderer.m_RendererType | ((uint32_t)renderer.m_CastShadows << 8) |
           ((uint32_t)renderer.m_ReceiveShadows << 16) | ((uint32_t)(renderer.m_IsVisibleInScene ? 1 : 0) << 24);
}

// m_NodeQueue starts null, and the overloads that take a node index do nothing until the owner
// sets it. The null channels and key 0 describe an empty batch; the first batchable Add replaces
// the channels.
BatchRenderer::BatchRenderer(RenderLoopStats& stats, size_t drawCapacity)
    : m_BatchInstances(kMemTempAlloc), m_ActiveChannels(nullptr), m_ActiveBatchKey(0),
      m_UseDynamicBatchingSetting(true), m_Stats(&stats), m_NodeQueue(nullptr)
{
    Init(GetGfxDevice());
    m_BatchInstances.reserve(drawCapacity != 0 ? drawCapacity : 1);
}

// Draws still collected at this point are dropped, not drawn, so the owner has to call Flush
// before the renderer goes away.
BatchRenderer::~BatchRenderer()
{
    m_BatchInstances.clear_dealloc();
}

// Draws one instance, preferring the queue node's own callback and falling back to the renderer
// when the node has none. It sets no object matrix, so each caller runs SetupObjectMatrix first.
// An instance with neither callback nor renderer draws nothing.
void BatchRenderer::DrawNow(const BatchedInstance& instance, const ChannelAssigns& channels)
{
    if (instance.nodeIndex != (int32_t)kBatchNoNodeIndex && m_NodeQueue != nullptr)
    {
        const RenderNodeQueue::Node& node = m_NodeQueue->GetNode((uint32_t)instance.nodeIndex);
        if (node.drawCallback != nullptr)
        {
            node.drawCallback(*m_NodeQueue, (uint32_t)instance.nodeIndex, channels, instance.subsetIndex);
            return;
        }
    }
    if (instance.renderer != nullptr)
        instance.renderer->Render(instance.subsetIndex, channels);
}

void BatchRenderer::Add(unsigned int nodeIndex, int subsetIndex, const ChannelAssigns* channels)
{
    if (m_NodeQueue == nullptr)
        return;
    // The caches flush the batch before they set a value, so properties pending here belong to
    // this draw and those after it. They go out before the draw is either collected or drawn.
    FlushPropertiesIfPending();
    const RenderNodeQueue::Node& node = m_NodeQueue->GetNode(nodeIndex);
    const bool batchable = (node.flags & RenderNodeQueue::kNodeAllowsBatching) != 0 && UsesPositionChannel(channels);
    const uint32_t key = node.rendererType;
    // Flush must run before the two members are overwritten, since it draws the old batch with
    // m_ActiveChannels. For draws with channels A, A, B, the third call submits both A draws with
    // A's channels and only then switches to B. An unbatchable draw also flushes, which keeps the
    // submission order.
    if (channels != m_ActiveChannels || key != m_ActiveBatchKey || !batchable)
    {
        Flush();
        m_ActiveChannels = channels;
        m_ActiveBatchKey = key;
    }
    BatchedInstance instance;
    instance.xform = node.worldMatrix;
    instance.renderer = node.renderer;
    instance.nodeIndex = (int32_t)nodeIndex;
    instance.subsetIndex = subsetIndex;
    instance.transformType = (int32_t)node.transformType;
    if (!batchable)
    {
        // Null channels still end the current batch above, but draw nothing.
        if (channels == nullptr)
            return;
        SetupObjectMatrix(node.worldMatrix, (int)node.transformType);
        DrawNow(instance, *channels);
        return;
    }
    // Flush looks the node up again by its index, so m_NodeQueue has to stay the same queue, with
    // this node in place, until the batch is submitted.
    m_BatchInstances.push_back(instance);
}

// Does for a renderer outside the queue what the node overload does for a node. The key comes from
// GetRendererBatchKey here, so a change of shadow mode or visibility alone splits a batch.
void BatchRenderer::Add(BaseRenderer& renderer, const TransformInfo& transform, int subsetIndex,
                        const ChannelAssigns* channels)
{
    FlushPropertiesIfPending();
    const bool batchable = renderer.AllowsBatching() && UsesPositionChannel(channels);
    const uint32_t key = GetRendererBatchKey(renderer);
    if (channels != m_ActiveChannels || key != m_ActiveBatchKey || !batchable)
    {
        Flush();
        m_ActiveChannels = channels;
        m_ActiveBatchKey = key;
    }
    if (!batchable)
    {
        if (channels == nullptr)
            return;
        SetupObjectMatrix(transform.worldMatrix, (int)transform.transformType);
        renderer.Render(subsetIndex, *channels);
        return;
    }
    BatchedInstance instance;
    instance.xform = transform.worldMatrix;
    // Only the pointer is kept, so the renderer has to stay alive until the next Flush.
    instance.renderer = &renderer;
    instance.nodeIndex = (int32_t)kBatchNoNodeIndex;
    instance.subsetIndex = subsetIndex;
    instance.transformType = (int32_t)transform.transformType;
    m_BatchInstances.push_back(instance);
}

// Draws one node at once and never joins a batch. It does not call Flush itself, so draws
// collected earlier would be submitted after this one; a caller that needs them in order flushes
// first.
void BatchRenderer::RenderSingle(unsigned int nodeIndex, int subsetIndex, const ChannelAssigns* channels)
{
    if (m_NodeQueue == nullptr || channels == nullptr)
        return;
    FlushPropertiesIfPending();
    const RenderNodeQueue::Node& node = m_NodeQueue->GetNode(nodeIndex);
    SetupObjectMatrix(node.worldMatrix, (int)node.transformType);
    BatchedInstance instance;
    instance.xform = node.worldMatrix;
    instance.renderer = node.renderer;
    instance.nodeIndex = (int32_t)nodeIndex;
    instance.subsetIndex = subsetIndex;
    instance.transformType = (int32_t)node.transformType;
    DrawNow(instance, *channels);
}

void BatchRenderer::RenderSingle(BaseRenderer& renderer, const TransformInfo& transform, int subsetIndex,
                                 const ChannelAssigns* channels)
{
    if (channels == nullptr)
        return;
    FlushPropertiesIfPending();
    SetupObjectMatrix(transform.worldMatrix, (int)transform.transformType);
    renderer.Render(subsetIndex, *channels);
}

// Submits the collected draws and empties the list. A single draw takes the plain path with its
// own object matrix; two or more are handed over as an array, and whoever draws them reads each
// matrix from there.
void BatchRenderer::Flush()
{
    if (m_BatchInstances.empty())
        return;
    if (m_ActiveChannels != nullptr)
    {
        if (m_BatchInstances.size() == 1)
        {
            const BatchedInstance& instance = m_BatchInstances[0];
            SetupObjectMatrix(instance.xform, instance.transformType);
            DrawNow(instance, *m_ActiveChannels);
        }
        else
        {
            RenderMultipleMeshData data;
            data.instances = m_BatchInstances.data();
            data.count = (uint32_t)m_BatchInstances.size();
            data.allowDynamicBatching = m_UseDynamicBatchingSetting && BuildAllowsDynamicBatching();
            // The first instance speaks for the whole batch: its node or renderer receives all the
            // instances. This works because Add lets in only draws with equal channels and key.
            const BatchedInstance& first = m_BatchInstances[0];
            const RenderNodeQueue::Node* node =
                first.nodeIndex != (int32_t)kBatchNoNodeIndex && m_NodeQueue != nullptr
                    ? &m_NodeQueue->GetNode((uint32_t)first.nodeIndex)
                    : nullptr;
            if (node != nullptr && node->drawSeveralCallback != nullptr)
                node->drawSeveralCallback(*m_NodeQueue, data, *m_ActiveChannels);
            else if (first.renderer != nullptr)
                first.renderer->RenderMultiple(data, *m_ActiveChannels);
        }
    }
    // The list is emptied on both paths, so a second Flush in a row returns at once and no draw is
    // submitted twice.
    m_BatchInstances.resize_uninitialized(0);
}

// The device gets the size of the fade and the keywords carry its sign: -0.25 sends 0.25 and turns
// the percentage keyword on. Each branch sets both keywords, because one left on by the previous
// object would otherwise stay on.
void SetupLODFade(GfxDevice& device, ShaderPassContext& context, float fade)
{
    static const int kPercentage = keywords::Create("LOD_FADE_PERCENTAGE");
    static const int kCrossFade = keywords::Create("LOD_FADE_CROSSFADE");
    device.SetLODFade(fade < 0.0f ? -fade : fade);
    if (fade == 0.0f)
    {
        context.keywords.Disable(kPercentage);
        context.keywords.Disable(kCrossFade);
    }
    else if (fade > 0.0f)
    {
        context.keywords.Enable(kCrossFade);
        context.keywords.Disable(kPercentage);
    }
    else
    {
        context.keywords.Enable(kPercentage);
        context.keywords.Disable(kCrossFade);
    }
}

void SetupOddNegativeScale(GfxDevice& device, bool odd)
{
    int slot = -1;
    if (!IsVectorBuiltinParam("orvel_WorldTransformParams", &slot))
        return;
    // The vector is read back and only w is changed, so the x, y and z already stored there are
    // kept.
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    Vector4f params = values.GetVectorParam(slot);
    params.w = odd ? -1.0f : 1.0f;
    values.SetVectorParam(slot, params);
}

// The lightmap cache.

LightmapSTCache::LightmapSTCache(BatchRenderer& batchRenderer, RenderLoopStats& stats)
    : m_IsIdentity(false), m_BatchRenderer(&batchRenderer), m_Stats(&stats)
{
    // Writing the identity here makes the flag and the values on the device agree from the start,
    // so the first object without a lightmap needs no write.
    ApplyIdentity();
}

void LightmapSTCache::ApplyIdentity()
{
    static const Lumora::FastPropertyName kST("orvel_LightmapST");
    static const Lumora::FastPropertyName kDynamicST("orvel_DynamicLightmapST");
    // Draws already collected were added under the old scale and offset, so they have to go out
    // before the values change.
    m_BatchRenderer->FlushIfPending();
    const Vector4f identity(1.0f, 1.0f, 0.0f, 0.0f);
    m_BatchRenderer->SetBuiltinVector(kST, identity);
    m_BatchRenderer->SetBuiltinVector(kDynamicST, identity);
    m_IsIdentity = true;
}

// An object counts as lightmapped when it is not in a static batch and at least one index is real:
// 3 with 0xFFFF does, 0xFFFE with 0xFFFF does not. Lightmapped values are set on each call without
// comparison, which ends the pending batch. Only the identity state is remembered, so a run of
// objects without lightmaps can stay in one batch.
void LightmapSTCache::Apply(uint16_t staticIndex, uint16_t dynamicIndex, const Vector4f& staticST,
                            const Vector4f& dynamicST, int staticBatchIndex)
{
    static const Lumora::FastPropertyName kST("orvel_LightmapST");
    static const Lumora::FastPropertyName kDynamicST("orvel_DynamicLightmapST");
    if (staticBatchIndex == 0 && (staticIndex < kFirstNoLightmapIndex || dynamicIndex < kFirstNoLightmapIndex))
    {
        m_BatchRenderer->FlushIfPending();
        m_BatchRenderer->SetBuiltinVector(kST, staticST);
        m_BatchRenderer->SetBuiltinVector(kDynamicST, dynamicST);
        m_IsIdentity = false;
    }
    else if (!m_IsIdentity)
    {
        ApplyIdentity();
    }
}

void LightmapSTCache::Apply(BaseRenderer& renderer, int staticBatchIndex)
{
    Apply(renderer.m_LightmapIndex, renderer.m_LightmapIndexDynamic, renderer.m_LightmapTilingOffset,
          renderer.m_LightmapTilingOffsetDynamic, staticBatchIndex);
}

void LightmapSTCache::Apply(const RenderNodeQueue& queue, unsigned int nodeIndex, int staticBatchIndex)
{
    const RenderNodeQueue::Node& node = queue.GetNode(nodeIndex);
    // Slot 0 of the node's arrays is the static lightmap and slot 1 the dynamic one.
    Apply(node.lightmapIndex[0], node.lightmapIndex[1], node.lightmapST[0], node.lightmapST[1], staticBatchIndex);
}

namespace
{
// Puts the scale on the matrix diagonal and the offset in its translation. With (0.5, 0.25, 0.1,
// 0.2) the coordinate (1, 1) becomes (0.6, 0.45). It writes straight to the device values and
// flushes no batch, so callers must not have draws pending that read the old matrix.
void WriteLegacyVertexLitMatrix(uint16_t staticIndex, uint16_t dynamicIndex, const Vector4f& st, GfxDevice& device,
                                int staticBatchIndex)
{
    int slot = -1;
    if (!IsMatrixBuiltinParam("orvel_LightmapMatrix", &slot))
        return;
    const bool lightmapped =
        staticBatchIndex == 0 && (staticIndex < kFirstNoLightmapIndex || dynamicIndex < kFirstNoLightmapIndex);
    const Vector4f scaleOffset = lightmapped ? st : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.m_Data[0] = scaleOffset.x;
    matrix.m_Data[5] = scaleOffset.y;
    matrix.m_Data[12] = scaleOffset.z;
    matrix.m_Data[13] = scaleOffset.w;
    device.GetBuiltinParamValues().SetMatrixParam(slot, matrix);
}
}

void LightmapSTCache::ApplyLegacyVertexLitMatrix(BaseRenderer& renderer, GfxDevice& device, int staticBatchIndex)
{
    WriteLegacyVertexLitMatrix(renderer.m_LightmapIndex, renderer.m_LightmapIndexDynamic,
                               renderer.m_LightmapTilingOffset, device, staticBatchIndex);
}

void LightmapSTCache::ApplyLegacyVertexLitMatrix(const RenderNodeQueue& queue, unsigned int nodeIndex,
                                                 GfxDevice& device, int staticBatchIndex)
{
    const RenderNodeQueue::Node& node = queue.GetNode(nodeIndex);
    WriteLegacyVertexLitMatrix(node.lightmapIndex[0], node.lightmapIndex[1], node.lightmapST[0], device,
                               staticBatchIndex);
}

// Ambient SH.

SHConstantCache::SHConstantCache(BatchRenderer& batchRenderer, RenderLoopStats& stats)
    : m_BatchRenderer(&batchRenderer), m_Stats(&stats)
{
    std::memset(m_Current.sh, 0, sizeof(m_Current.sh));
    std::memset(m_Reserved.sh, 0, sizeof(m_Reserved.sh));
    // The zeros are sent as well as stored, so that the cache matches the device and a first Apply
    // with all-zero coefficients can be skipped.
    SetSHConstants(batchRenderer, m_Current);
}

void SHConstantCache::Apply(const SphericalHarmonicsL2& sh)
{
    // Equal coefficients return before anything is flushed, which lets neighbouring objects under
    // the same ambient light share a batch.
    if (std::memcmp(m_Current.sh, sh.sh, sizeof(sh.sh)) == 0)
        return;
    std::memcpy(m_Current.sh, sh.sh, sizeof(sh.sh));
    SetSHConstants(*m_BatchRenderer, m_Current);
}

void SetSHConstants(BatchRenderer& batchRenderer, const SphericalHarmonicsL2& sh)
{
    batchRenderer.FlushIfPending();
    // The cast selects the overload that takes the base class. Without it the call would pick this
    // same function again and recurse without end.
    SetSHConstants(static_cast<ApplyBuiltinInstanceProperty&>(batchRenderer), sh);
}

// Reflection probes.

ReflectionProbeCache::ReflectionProbeCache(BatchRenderer& batchRenderer, RenderLoopStats& stats)
    : m_Stats(&stats), m_BatchRenderer(&batchRenderer)
{
    m_Current.Invalidate();
    SetReflections(batchRenderer, m_Current);
}

void ReflectionProbeCache::Apply(const ReflectionSample& sample)
{
    if (std::memcmp(&m_Current, &sample, sizeof(sample)) == 0)
        return;
    // The raw copy takes padding bytes along with the fields, so the byte comparison above matches
    // when the same sample comes again.
    std::memcpy(&m_Current, &sample, sizeof(sample));
    SetReflections(*m_BatchRenderer, m_Current);
}

void SetReflections(BatchRenderer& batchRenderer, const ReflectionSample& sample)
{
    static const char* const kNames[2][5] = {
        {"orvel_SpecCube0", "orvel_SpecCube0_HDR", "orvel_SpecCube0_BoxMin", "orvel_SpecCube0_BoxMax",
         "orvel_SpecCube0_ProbePosition"},
        {"orvel_SpecCube1", "orvel_SpecCube1_HDR", "orvel_SpecCube1_BoxMin", "orvel_SpecCube1_BoxMax",
         "orvel_SpecCube1_ProbePosition"}};
    static const Lumora::FastPropertyName kProps[2][5] = {
        {Lumora::FastPropertyName(kNames[0][0]), Lumora::FastPropertyName(kNames[0][1]),
         Lumora::FastPropertyName(kNames[0][2]), Lumora::FastPropertyName(kNames[0][3]),
         Lumora::FastPropertyName(kNames[0][4])},
        {Lumora::FastPropertyName(kNames[1][0]), Lumora::FastPropertyName(kNames[1][1]),
         Lumora::FastPropertyName(kNames[1][2]), Lumora::FastPropertyName(kNames[1][3]),
         Lumora::FastPropertyName(kNames[1][4])}};
    // One flush is enough for both probes, since nothing in the loop below adds a draw.
    batchRenderer.FlushIfPending();
    for (int p = 0; p < 2; ++p)
    {
        const ReflectionProbeSampleData& probe = sample.probe[p];
        batchRenderer.SetTextureWithNoAuxiliaryProperties(kProps[p][0].index, probe.cubemap, kTexDimCube);
        batchRenderer.SetBuiltinVector(kProps[p][1], Vector4f(probe.hdrDecode[0], probe.hdrDecode[1],
                                                              probe.hdrDecode[2], probe.hdrDecode[3]));
        // Extents are half sizes: a centre of 2 with an extent of 3 gives a box from -1 to 5. The
        // w of the first probe's minimum carries the blend between the two probes, while the
        // second probe's is fixed at 1.
        const float* c = probe.boxCenter;
        const float* e = probe.boxExtents;
        batchRenderer.SetBuiltinVector(kProps[p][2], Vector4f(c[0] - e[0], c[1] - e[1], c[2] - e[2],
                                                              p == 0 ? sample.blend : 1.0f));
        batchRenderer.SetBuiltinVector(kProps[p][3], Vector4f(c[0] + e[0], c[1] + e[1], c[2] + e[2], 1.0f));
        batchRenderer.SetBuiltinVector(kProps[p][4], Vector4f(probe.probePosition[0], probe.probePosition[1],
                                                              probe.probePosition[2], probe.probePosition[3]));
    }
}
