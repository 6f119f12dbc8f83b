#include "Runtime/Rendering/ForwardShaderRenderLoop.h"

#include <cmath>
#include <cstring>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/ReflectionSample.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/KeptRenderArrays.h"
#include "Runtime/Rendering/QSortMT.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Rendering/ShadowCulling.h"
#include "Runtime/Rendering/ShadowReceiving.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderBufferManager.h"

namespace
{
enum
{
    kForwardPathSlot = 2,
    kVertexLitSlot = 0,
    kVertexLitLightmappedSlot = 1,
    kLightsBytesPerDraw = 160
};

// Neither of our device back ends has a GPU that removes hidden surfaces itself or
// wants RGBM-encoded lightmaps in vertex-lit passes.
const bool kForwardGPURemovesHiddenSurfaces = false;
const bool kVertexLitLightmapsUseRGBM = false;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

int FloatSign(float value)
{
    return value > 0.0f ? 1 : value < 0.0f ? -1 : 0;
}

int PassIndex(const RenderPassData& p)
{
    return (int)(p.data & 0xFF);
}

int PassType(const RenderPassData& p)
{
    return (int)((p.data >> 8) & 0xFF);
}

bool IsFirstPass(const RenderPassData& p)
{
    return (p.data & kRenderPassFirstPassBit) != 0;
}

int InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

/// Shader, then material instance ID; 0 when equal.
int CompareShaderThenMaterial(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.shader != b.shader)
    {
        const int ia = InstanceIDOf(a.shader), ib = InstanceIDOf(b.shader);
        return ia < ib ? -1 : ia > ib ? 1 : 0;
    }
    if (a.material != b.material)
    {
        const int ia = InstanceIDOf(a.material), ib = InstanceIDOf(b.material);
        return ia < ib ? -1 : ia > ib ? 1 : 0;
    }
    return 0;
}

bool RenderOptionsAllow(const Lumora::Pass& pass, uint32_t options)
{
    const uint32_t required = pass.GetRequireSoftVegetation() ? kRenderOptionSoftVegetation : 0u;
    return (required & options) == required;
}

bool PassTypeUsable(int type, bool vertexLit, bool lightmapped, bool rgbm, int addLightCount)
{
    if (type == Lumora::kPassAlways)
        return true;
    if (!vertexLit)
        return type == Lumora::kPassForwardBase || (type == Lumora::kPassForwardAdd && addLightCount > 0);
    if (!lightmapped)
        return type == Lumora::kPassVertex;
    return rgbm ? type == Lumora::kPassVertexLMRGBM : type == Lumora::kPassVertexLM;
}
}

namespace
{
/// The shadow map entry of light: the main one when it is its light, else the first additional one.
const ForwardShadowMap* FindForwardShadowMap(const ForwardShaderRenderLoop& loop, const ActiveLight* light)
{
    if (loop.m_MainShadowMap.light == light)
        return &loop.m_MainShadowMap;
    for (const ForwardShadowMap& shadowMap : loop.m_ShadowMaps)
        if (shadowMap.light == light)
            return &shadowMap;
    return nullptr;
}

/// A ForwardBase pass samples the main shadow light's map, else the block main light's own entry.
void SetupForwardBaseShadows(const ForwardShaderRenderLoop& loop, const ForwardLightsBlock& block,
                             const ActiveLight* mainShadowLight, bool receiveShadows, bool soft,
                             ShaderPassContext& context)
{
    const ActiveLight* main = block.mainLight;
    if (!receiveShadows || main == nullptr || main->lightData == nullptr)
        return;
    const SharedLightData& light = *main->lightData;
    if (mainShadowLight == main && loop.m_MainShadowMap.texture != nullptr)
    {
        loop.SetLightShadowProps(light, loop.m_MainShadowMap.texture, loop.m_MainShadowMap.shadowMatrix, context);
        SetShadowsKeywords(context, (LightType)light.m_Type, (ShadowType)light.m_Shadows.m_Type, true, soft);
        return;
    }
    if (light.m_Shadows.m_Type == kShadowNone)
        return;
    for (const ForwardShadowMap& shadowMap : loop.m_ShadowMaps)
    {
        if (shadowMap.light != main)
            continue;
        if (shadowMap.texture != nullptr)
        {
            loop.SetLightShadowProps(light, shadowMap.texture, shadowMap.shadowMatrix, context);
            SetShadowsKeywords(context, (LightType)light.m_Type, (ShadowType)light.m_Shadows.m_Type,
                               light.m_Type == kLightDirectional, soft);
        }
        return;
    }
}
}

bool LODFadesEqual(float a, float b)
{
    if (FloatSign(a) != FloatSign(b))
        return false;
    if (a < 0.0f)
        return std::fabs(a - b) <= 1e-6f;
    return std::floor(16.0f * a) == std::floor(16.0f * b);
}

void ForwardShaderRenderState::Invalidate()
{
    material = nullptr;
    shader = nullptr;
    pass = nullptr;
    lightsBlock = nullptr;
    customPropertiesHash = 0xFFFFFFFFu;
    subShaderIndex = 0x7FFF;
    oddNegativeScale = 1;
    receiveShadows = 1;
    lightmapIndices = 0xFFFFFFFFu;
    lodFade = -1.0f;
}

bool ForwardShaderRenderState::operator==(const ForwardShaderRenderState& o) const
{
    if (this == &o)
        return true;
    if (material != o.material || shader != o.shader)
        return false;
    if (subShaderIndex != o.subShaderIndex || oddNegativeScale != o.oddNegativeScale ||
        receiveShadows != o.receiveShadows)
        return false;
    if (customPropertiesHash != o.customPropertiesHash || lightmapIndices != o.lightmapIndices)
        return false;
    if (!LODFadesEqual(lodFade, o.lodFade))
        return false;
    if (pass != o.pass)
        return false;
    if (lightsBlock == nullptr || o.lightsBlock == nullptr)
        return false;
    const ForwardLightsBlock& a = *lightsBlock;
    const ForwardLightsBlock& b = *o.lightsBlock;
    if (a.mainLight != b.mainLight || a.vertexLightCount != b.vertexLightCount || a.addLightCount != b.addLightCount)
        return false;
    const int count = a.addLightCount + a.vertexLightCount;
    for (int i = 0; i < count; ++i)
        if (a.GetLights()[i] != b.GetLights()[i])
            return false;
    return std::fabs(a.lastAddLightFade - b.lastAddLightFade) <= 1e-6f &&
           std::fabs(a.lastVertexLightFade - b.lastVertexLightFade) <= 1e-6f;
}

template<>
bool ForwardShaderRenderLoop::RenderObjectSorter<true>::operator()(const RenderPassData& a,
                                                                   const RenderPassData& b) const
{
    const RenderObjectData& A = (*loop->m_Objects)[a.roIndex];
    const RenderObjectData& B = (*loop->m_Objects)[b.roIndex];
    if (A.sortingKey != B.sortingKey)
        return A.sortingKey < B.sortingKey;
    if (A.renderQueue != B.renderQueue)
        return A.renderQueue < B.renderQueue;
    if (IsFirstPass(a) != IsFirstPass(b))
        return IsFirstPass(a);
    if (sortByDistance)
    {
        const uint32_t da = FloatBits(A.sortDistance) >> 24, db = FloatBits(B.sortDistance) >> 24;
        if (da != db)
            return da < db;
    }
    if (A.lightmapIndices != B.lightmapIndices)
        return A.lightmapIndices < B.lightmapIndices;
    if (A.staticBatchIndex != B.staticBatchIndex)
        return A.staticBatchIndex > B.staticBatchIndex;
    const int order = CompareShaderThenMaterial(A, B);
    if (order != 0)
        return order < 0;
    if (PassIndex(a) != PassIndex(b))
        return PassIndex(a) < PassIndex(b);
    if (A.sortDistance != B.sortDistance)
        return A.sortDistance > B.sortDistance;
    if (A.distanceSortPriority != B.distanceSortPriority)
        return A.distanceSortPriority > B.distanceSortPriority;
    return a.roIndex < b.roIndex;
}

template<>
bool ForwardShaderRenderLoop::RenderObjectSorter<false>::operator()(const RenderPassData& a,
                                                                    const RenderPassData& b) const
{
    const RenderObjectData& A = (*loop->m_Objects)[a.roIndex];
    const RenderObjectData& B = (*loop->m_Objects)[b.roIndex];
    if (A.sortingKey != B.sortingKey)
        return A.sortingKey < B.sortingKey;
    if (A.renderQueue != B.renderQueue)
        return A.renderQueue < B.renderQueue;
    if (A.sortDistance != B.sortDistance)
        return A.sortDistance < B.sortDistance;
    if (A.distanceSortPriority != B.distanceSortPriority)
        return A.distanceSortPriority < B.distanceSortPriority;
    if (A.sourceMaterialIndex != B.sourceMaterialIndex)
        return A.sourceMaterialIndex < B.sourceMaterialIndex;
    if (IsFirstPass(a) != IsFirstPass(b))
        return IsFirstPass(a);
    if (sortByDistance)
    {
        const uint32_t da = FloatBits(A.sortDistance) >> 24, db = FloatBits(B.sortDistance) >> 24;
        if (da != db)
            return da < db;
    }
    if (A.lightmapIndices != B.lightmapIndices)
        return A.lightmapIndices < B.lightmapIndices;
    if (A.staticBatchIndex != B.staticBatchIndex)
        return A.staticBatchIndex > B.staticBatchIndex;
    const int order = CompareShaderThenMaterial(A, B);
    if (order != 0)
        return order < 0;
    if (PassIndex(a) != PassIndex(b))
        return PassIndex(a) < PassIndex(b);
    return a.roIndex < b.roIndex;
}

bool CalculateSortByDistance(int opaqueSortMode)
{
    if (opaqueSortMode == 1)
        return true;
    return opaqueSortMode == 0 && !kForwardGPURemovesHiddenSurfaces;
}

namespace
{
// The per-draw arrays of the loops run last, for the next ones.
KeptArrayShelf<dynamic_array<uint32_t> >& KeptLightOffsets()
{
    static KeptArrayShelf<dynamic_array<uint32_t> >* shelf = new KeptArrayShelf<dynamic_array<uint32_t> >();
    return *shelf;
}
KeptArrayShelf<dynamic_array<uint8_t> >& KeptLightsBuffers()
{
    static KeptArrayShelf<dynamic_array<uint8_t> >* shelf = new KeptArrayShelf<dynamic_array<uint8_t> >();
    return *shelf;
}
KeptArrayShelf<dynamic_array<RenderPassData> >& KeptPassRecords()
{
    static KeptArrayShelf<dynamic_array<RenderPassData> >* shelf = new KeptArrayShelf<dynamic_array<RenderPassData> >();
    return *shelf;
}
}

ForwardShaderRenderLoop::ForwardShaderRenderLoop()
    : m_Context(nullptr), m_Objects(nullptr), m_LightOffsets(kMemRenderer), m_LightsBuffer(kMemRenderer),
      m_PlainRenderPasses(kMemRenderer), m_ShadowMaps(kMemTempAlloc), m_ShadowDistance(0.0f),
      m_ShadowFadeDistance(0.0f)
{
}

const ForwardLightsBlock& ForwardShaderRenderLoop::GetLightsBlock(int roIndex) const
{
    return *reinterpret_cast<const ForwardLightsBlock*>(m_LightsBuffer.data() + m_LightOffsets[roIndex]);
}

void DoForwardShaderRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               bool disableDynamicBatching, const ActiveLights& activeLights, bool clearFrameBuffer,
                               int cameraRenderFlags)
{
    ForwardShaderRenderLoop loop;
    loop.m_Context = &context;
    loop.m_Objects = &objects;
    Camera& camera = *context.m_Camera;
    CullResults& results = *context.m_CullResults;

    // The settings of this call: pixel light count, shadows, the probe flags and the ambient probe.
    // The vertex-lit path has neither pixel lights nor shadows.
    const QualitySettings* quality = GetQualitySettingsPtr();
    int pixelLightCount = quality != nullptr ? quality->GetCurrent().pixelLightCount : 4;
    bool canDoShadows = opaque && camera.CalculateCanDoShadows();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool rgbm = caps.maxTexUnits >= 3 && kVertexLitLightmapsUseRGBM;
    FindForwardLightsParams params;
    params.flags = 0;
    if (const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr())
    {
        if (lightmapSettings->HasLightProbeTetrahedra())
            params.flags |= FindForwardLightsParams::kProbesHaveTetrahedra;
        if (lightmapSettings->AreLightProbesBaked())
            params.flags |= FindForwardLightsParams::kSceneHasProbes;
    }
    const RenderSettings* renderSettings = GetRenderSettingsPtr();
    if (renderSettings != nullptr)
        params.ambientSH = renderSettings->GetAmbientProbe();
    else
        std::memset(params.ambientSH.sh, 0, sizeof(params.ambientSH.sh));
    const bool vertexLitPath = results.sceneCullParameters.renderPath == kRenderPathVertex;
    if (vertexLitPath)
    {
        pixelLightCount = 0;
        canDoShadows = false;
    }
    params.pixelLightCount = pixelLightCount;

    // Room for the lights and one pass record of every draw; the per-object light lists must be complete
    // before they are read.
    const size_t count = objects.size();
    KeptLightOffsets().Take(loop.m_LightOffsets, count * sizeof(uint32_t));
    KeptLightsBuffers().Take(loop.m_LightsBuffer, count * kLightsBytesPerDraw);
    KeptPassRecords().Take(loop.m_PlainRenderPasses, count * sizeof(RenderPassData));
    loop.m_LightOffsets.reserve(count);
    loop.m_LightsBuffer.reserve(count * kLightsBytesPerDraw);
    loop.m_PlainRenderPasses.reserve(count);
    if (!results.perObjectLightFence.IsEmpty())
        CompleteFenceInternal(results.perObjectLightFence);
    const ActiveLight* candidate = nullptr;
    const bool hasLightLists = results.perObjectLightOffsets.size() == results.nodes.size() + 1;
    const uint32_t renderOptions = GetCurrentRenderOptions();

    // For each draw: its sub-shader, its lights, the shadow maps it receives from, and a record for
    // each pass it uses.
    for (size_t i = 0; i < count; ++i)
    {
        RenderObjectData& ro = objects[i];
        const bool lightmapped = (ro.lightmapIndices & 0xFFFF) < 0xFFFE;
        params.flags = (uint8_t)((params.flags & ~7u) | (lightmapped ? FindForwardLightsParams::kLightmapped : 0));
        loop.m_LightOffsets.push_back((uint32_t)loop.m_LightsBuffer.size());

        const Lumora::IntShader* parsed = ro.shader != nullptr ? ro.shader->GetParsedShader() : nullptr;
        if (parsed == nullptr)
            continue;
        int subShader = -1;
        if (ro.subShaderIndex != kActiveSubShader && !vertexLitPath)
        {
            subShader = ro.subShaderIndex;
        }
        else if (!vertexLitPath && parsed->GetRenderPathSubShader(kForwardPathSlot) != -1)
        {
            subShader = parsed->GetRenderPathSubShader(kForwardPathSlot);
        }
        else
        {
            params.flags |= FindForwardLightsParams::kVertexLit;
            subShader = parsed->GetRenderPathSubShader(lightmapped ? kVertexLitLightmappedSlot : kVertexLitSlot);
        }
        if (subShader < 0 || subShader >= (int)parsed->GetSubShaders().size())
            continue;
        ro.subShaderIndex = (uint16_t)(subShader & 0x7FFF);
        const Lumora::SubShader& sub = *parsed->GetSubShaders()[(size_t)subShader];
        const bool vertexLit = (params.flags & FindForwardLightsParams::kVertexLit) != 0;
        if (!vertexLit && !sub.GetHasForwardAddPass())
            params.flags |= FindForwardLightsParams::kNoAdditivePass;

        VisibleNode& node = *ro.visibleNode;
        const CulledLight* lights = nullptr;
        uint32_t lightCount = 0;
        if (hasLightLists)
        {
            const size_t n = (size_t)(&node - results.nodes.data());
            if (n < results.nodes.size())
            {
                const uint32_t begin = results.perObjectLightOffsets[n];
                const uint32_t end = results.perObjectLightOffsets[n + 1];
                lights = results.perObjectLights.data() + begin;
                lightCount = end - begin;
            }
        }
        FindForwardLightsForObject(loop.m_LightsBuffer, lights, lightCount, activeLights, node, params);
        const ForwardLightsBlock& block = loop.GetLightsBlock((int)i);

        BaseRenderer* renderer = node.renderer;
        if (canDoShadows && renderer != nullptr && renderer->m_ReceiveShadows && results.shadowCullData != nullptr &&
            IsObjectWithinShadowRange(*results.shadowCullData, node.transformInfo.worldAABB))
        {
            const ActiveLight* main = block.mainLight;
            if (main != nullptr && main->lightData != nullptr && main->lightData->m_Shadows.m_Type != 0)
            {
                if (candidate == nullptr)
                {
                    candidate = main;
                    loop.m_MainShadowMap.light = main;
                }
                if (main == candidate)
                {
                    loop.m_MainShadowMap.receiverBounds.Encapsulate(node.transformInfo.worldAABB.CalculateMin());
                    loop.m_MainShadowMap.receiverBounds.Encapsulate(node.transformInfo.worldAABB.CalculateMax());
                }
                else
                {
                    loop.PutAdditionalShadowLight(node.transformInfo.worldAABB, main);
                }
            }
            if (sub.GetSupportsForwardShadows())
            {
                for (int k = 0; k < block.addLightCount; ++k)
                {
                    const ActiveLight* light = block.GetLights()[k];
                    if (light != candidate && light->lightData != nullptr && light->lightData->m_Shadows.m_Type != 0 &&
                        light->shadowsInRange)
                        loop.PutAdditionalShadowLight(node.transformInfo.worldAABB, light);
                }
            }
        }

        int usable = 0;
        const int passCount = sub.GetValidPassCount();
        for (int p = 0; p < passCount && usable < 2; ++p)
        {
            const Lumora::Pass& pass = *sub.GetPass(p);
            if (RenderOptionsAllow(pass, renderOptions) &&
                PassTypeUsable(pass.GetLightMode(), vertexLit, lightmapped, rgbm, block.addLightCount))
                ++usable;
        }
        const bool multiPass = usable == 2;
        bool first = true;
        for (int p = 0; p < passCount; ++p)
        {
            Lumora::Pass* pass = sub.GetPass(p);
            const int type = pass->GetLightMode();
            if (!RenderOptionsAllow(*pass, renderOptions) ||
                !PassTypeUsable(type, vertexLit, lightmapped, rgbm, block.addLightCount))
                continue;
            RenderPassData record;
            record.pass = pass;
            record.roIndex = (int32_t)i;
            record.data = (uint32_t)p | ((uint32_t)type << 8) | (first ? (uint32_t)kRenderPassFirstPassBit : 0u) |
                          (multiPass ? (uint32_t)kRenderPassMultiPassBit : 0u);
            loop.m_PlainRenderPasses.push_back(record);
            first = false;
        }
    }

    // Prepare the shadow maps; the light of the main shadow map comes back.
    const ActiveLight* mainShadowLight = loop.PrepareShadowMaps(candidate, results);

    // Sort the pass records on worker threads while the target is prepared.
    JobFence sortFence;
    const bool sortByDistance = CalculateSortByDistance(camera.GetOpaqueSortMode());
    RenderPassData* begin = loop.m_PlainRenderPasses.data();
    RenderPassData* end = begin + loop.m_PlainRenderPasses.size();
    if (opaque)
        qsort_internal::QSortMultiThreaded(begin, end,
                                           ForwardShaderRenderLoop::RenderObjectSorter<true>{ &loop, sortByDistance },
                                           sortFence);
    else
        qsort_internal::QSortMultiThreaded(begin, end,
                                           ForwardShaderRenderLoop::RenderObjectSorter<false>{ &loop, sortByDistance },
                                           sortFence);

    // Set up the target and draw the sorted passes.
    loop.PerformRendering(sortFence, mainShadowLight, disableDynamicBatching, clearFrameBuffer, opaque,
                          cameraRenderFlags);
    KeptLightOffsets().Give(loop.m_LightOffsets);
    KeptLightsBuffers().Give(loop.m_LightsBuffer);
    KeptPassRecords().Give(loop.m_PlainRenderPasses);
}

void ForwardShaderRenderLoop::PerformRendering(JobFence& sortFence, const ActiveLight* mainShadowLight,
                                               bool disableDynamicBatching, bool clearFrameBuffer, bool opaque,
                                               int cameraRenderFlags)
{
    ShaderPassContext& passContext = *g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    RenderLoopContext& context = *m_Context;
    Camera& camera = *context.m_Camera;
    CullResults& results = *context.m_CullResults;

    // No shadow keywords yet; the scissor to restore at the end, and the shadow centre and type.
    SetNoShadowsKeywords(passContext);
    const bool scissorWasEnabled = device.IsScissorEnabled();
    const RectT<int> scissor = device.GetScissorRect();
    const bool hasShadows = mainShadowLight != nullptr || !m_ShadowMaps.empty();
    Vector4f centerAndType;
    CalculateLightShadowCenterAndType(camera, centerAndType, m_ShadowDistance, m_ShadowFadeDistance);
    {
        static const Lumora::FastPropertyName kFade("orvel_ShadowFadeCenterAndType");
        int slot = -1;
        if (IsVectorBuiltinParam(kFade.GetName(), &slot))
            device.GetBuiltinParamValues().SetVectorParam(slot, centerAndType);
    }
    // Render the shadow maps.
    const bool soft = GetSoftShadowsEnabled();
    if (m_MainShadowMap.cachedShadowMap != nullptr || m_MainShadowMap.jobHeader != nullptr)
        RenderLightShadowMaps(m_MainShadowMap, soft, passContext);
    for (ForwardShadowMap& shadowMap : m_ShadowMaps)
        if (shadowMap.cachedShadowMap != nullptr || shadowMap.jobHeader != nullptr)
            RenderLightShadowMaps(shadowMap, soft, passContext);
    // Shadow maps leave another target bound: bind the camera's target again.
    if (hasShadows)
    {
        camera.SetupRender(passContext, cameraRenderFlags | 2);
        SetNoShadowsKeywords(passContext);
    }

    // The camera's view, its target cleared without the skybox (or its contents kept), and the ambient light.
    int lastQueue = context.m_RenderQueueStart;
    device.SetViewMatrix(context.m_CurCameraMatrix);
    ForwardShaderRenderState last;
    last.Invalidate();
    if (clearFrameBuffer)
        camera.ClearNoSkybox(false);
    else
        device.IgnoreNextUnresolveOnCurrentRenderTarget();
    if (const RenderSettings* renderSettings = GetRenderSettingsPtr())
        renderSettings->SetupAmbient();

    // The before-opaque or before-transparent command buffers, then wait for the sort.
    camera.GetRenderEventsContext().ExecuteCommandBuffers(opaque ? 10 : 16, passContext, nullptr,
                                                           camera.GetInstanceID());
    CompleteFenceInternal(sortFence);

    // The per-draw caches, the default reflection, and the camera renderables in queue order.
    RenderLoopStats stats;
    BatchRenderer batch(stats, m_PlainRenderPasses.size());
    SHConstantCache shCache(batch, stats);
    ReflectionProbeCache probeCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    ReflectionSample defaultSample;
    GetDefaultReflectionSample(defaultSample);
    const RenderManager::Renderables& renderables = GetRenderManager().GetCameraRenderables();
    RenderManager::Renderables::const_iterator renderable = renderables.begin();
    SphericalHarmonicsL2 zeroSH;
    std::memset(zeroSH.sh, 0, sizeof(zeroSH.sh));
    const ChannelAssigns* channels = nullptr;

    // The passes in sorted order; when they move on to a later queue, the camera renderables up to it
    // draw first. A forward-add pass draws once per light, unbatched; the other passes batch, with their
    // lights set when the state changes.
    for (const RenderPassData& p : m_PlainRenderPasses)
    {
        RenderObjectData& ro = (*m_Objects)[p.roIndex];
        const ForwardLightsBlock& block = GetLightsBlock(p.roIndex);
        VisibleNode& node = *ro.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        if (ro.renderQueue > lastQueue)
        {
            batch.Flush();
            lastQueue = ro.renderQueue;
            if (!context.m_SkipCameraRenderables)
            {
                for (; renderable != renderables.end() && renderable->first <= ro.renderQueue; ++renderable)
                    renderable->second->RenderRenderable(results, passContext);
            }
        }

        ForwardShaderRenderState state;
        state.material = ro.material;
        state.shader = ro.shader;
        state.customPropertiesHash =
            renderer.m_CustomProperties != nullptr ? renderer.m_CustomProperties->ComputeHash() : 0u;
        state.subShaderIndex = ro.subShaderIndex;
        state.oddNegativeScale = ro.oddNegativeScale;
        state.receiveShadows = hasShadows && renderer.m_ReceiveShadows && results.shadowCullData != nullptr &&
                               IsObjectWithinShadowRange(*results.shadowCullData, node.transformInfo.worldAABB);
        state.lightmapIndices = ro.lightmapIndices;
        state.lodFade = node.lodFade;
        state.pass = p.pass;
        state.lightsBlock = &block;

        const int type = PassType(p);
        const bool cannotBatch =
            ro.staticBatchIndex == 0 && ((p.data & kRenderPassMultiPassBit) != 0 || disableDynamicBatching);
        bool stateChanged;
        if (type == Lumora::kPassForwardAdd || state != last)
        {
            batch.Flush();
            last = state;
            SetupLODFade(device, passContext, node.lodFade);
            SetupOddNegativeScale(device, ro.oddNegativeScale != 0);
            stateChanged = true;
        }
        else
        {
            if (cannotBatch || ShaderDisablesBatching(ro.shader, node.lodFade))
                batch.Flush();
            stateChanged = false;
        }

        lightmapCache.Apply(renderer, ro.staticBatchIndex);
        if (type == Lumora::kPassVertexLM || type == Lumora::kPassVertexLMRGBM)
            LightmapSTCache::ApplyLegacyVertexLitMatrix(renderer, device, ro.staticBatchIndex);
        shCache.Apply(type == Lumora::kPassForwardBase ? block.sh : zeroSH);
        ReflectionSample sample;
        GetReflectionSample(renderer, node.transformInfo.worldAABB, defaultSample, sample);
        probeCache.Apply(sample);

        if (type == Lumora::kPassForwardAdd)
        {
            for (int k = 0; k < block.addLightCount; ++k)
            {
                const ActiveLight& light = *block.GetLights()[k];
                const float fade = k == block.addLightCount - 1 ? block.lastAddLightFade : 1.0f;
                SetupForwardAddLight(*light.lightData, fade, passContext);
                const bool directional = light.lightType == kLightDirectional;
                const bool lightShadows = state.receiveShadows && light.lightData->m_Shadows.m_Type != kShadowNone;
                if (lightShadows)
                {
                    const ForwardShadowMap* shadowMap = FindForwardShadowMap(*this, &light);
                    if (shadowMap != nullptr && shadowMap->texture != nullptr)
                    {
                        SetLightShadowProps(*light.lightData, shadowMap->texture, shadowMap->shadowMatrix,
                                            passContext);
                        SetShadowsKeywords(passContext, (LightType)light.lightType,
                                           (ShadowType)light.lightData->m_Shadows.m_Type, directional, soft);
                    }
                }
                if (!directional)
                    SetLightScissorRect(light.screenRect, context.m_CameraViewport, false, device);
                const ChannelAssigns* addChannels =
                    ro.material->SetPassFast(p.pass, passContext, ro.shader, PassIndex(p), true);
                if (addChannels != nullptr)
                    batch.RenderSingle(renderer, node.transformInfo, ro.subsetIndex, addChannels);
                if (lightShadows)
                    SetNoShadowsKeywords(passContext);
                if (!directional)
                    ClearScissorRect(scissorWasEnabled, scissor, device);
            }
            continue;
        }

        if (stateChanged)
        {
            const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
            if (type == Lumora::kPassVertex || type == Lumora::kPassVertexLM || type == Lumora::kPassVertexLMRGBM)
            {
                device.SetWorldMatrix(Matrix4x4f::identity);
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, ro.lightmapIndices, passContext);
                SetupVertexLights(block.vertexLightCount, block.GetVertexLights(), passContext);
            }
            else if (type == Lumora::kPassForwardBase)
            {
                SetupForwardBaseLights(block, passContext);
                SetupForwardBaseShadows(*this, block, mainShadowLight, state.receiveShadows != 0, soft, passContext);
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, ro.lightmapIndices, passContext);
            }
            else
            {
                SetupVertexLightShaderParams(0, nullptr, passContext);
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, ro.lightmapIndices, passContext);
            }
            channels = ro.material->SetPassFast(p.pass, passContext, ro.shader, PassIndex(p), true);
        }
        if (channels != nullptr)
            batch.Add(renderer, node.transformInfo, ro.subsetIndex, channels);
        if (type == Lumora::kPassForwardBase)
            SetNoShadowsKeywords(passContext);
    }

    // Draw what is still batched; no shadow keywords; restore the scissor.
    batch.Flush();
    SetNoShadowsKeywords(passContext);
    ClearScissorRect(scissorWasEnabled, scissor, device);

    // The camera renderables left in this loop's queue range.
    if (!context.m_SkipCameraRenderables)
    {
        while (renderable != renderables.end() && renderable->first < context.m_RenderQueueStart)
            ++renderable;
        for (; renderable != renderables.end() && renderable->first < context.m_RenderQueueEnd; ++renderable)
            renderable->second->RenderRenderable(results, passContext);
    }

    // The after-opaque or after-transparent command buffers.
    device.SetViewMatrix(context.m_CurCameraMatrix);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(opaque ? 11 : 17, passContext, nullptr,
                                                           camera.GetInstanceID());
    // In stereo the screen-space shadow maps collected per eye go back to the pool.
    if (camera.GetStereoEnabled())
    {
        if (m_MainShadowMap.texture != nullptr && m_MainShadowMap.releaseTexture)
            GetRenderBufferManager().ReleaseTempBuffer(m_MainShadowMap.texture);
        for (ForwardShadowMap& shadowMap : m_ShadowMaps)
            if (shadowMap.texture != nullptr && shadowMap.releaseTexture)
                GetRenderBufferManager().ReleaseTempBuffer(shadowMap.texture);
    }
    // Free the shadow jobs' headers.
    CleanupShadowJobHeaders();
}
