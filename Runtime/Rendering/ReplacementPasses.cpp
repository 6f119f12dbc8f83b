/*
 * Draws visible objects again, either with a replacement shader or with shadow caster passes that
 * fill the camera's depth. An entry point allocates a pass; Prepare turns renderers and materials
 * into a node queue and small sortable records, and PerformRendering copies the shader context,
 * starts the sort and hands the pass to the device together with the sort's fence. The job then
 * draws from the records and nodes without going back to the renderers. Both passes share the
 * preparing loops and the hand-over as templates; they differ in the materials they accept and in
 * how they batch.
 */
#include "Runtime/Rendering/ReplacementPasses.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/QSortMT.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Rendering/ShadowReceiving.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The depth pass still takes a material in queue 2500 and leaves out one in queue 2501.
const int kOpaqueQueueEnd = 2500;
const uint32_t kTransformOddNegativeScale = 4;

// The view-space z of the centre of the world box, so one value stands for the whole object,
// however large. It is a signed coordinate, not a distance.
float ViewDepth(const Matrix4x4f& worldToCamera, const VisibleNode& node)
{
    return worldToCamera.MultiplyPoint3(node.transformInfo.worldAABB.GetCenter()).z;
}

/// The node of node's renderer in queue: the one it already has, or a new one with the
/// visible node's placement; -1 when the renderer refuses.
int NodeIndexFor(RenderNodeQueue& queue, const VisibleNode& node, int tagID, RendererNodeIndexMap& map)
{
    // A renderer with several materials is added once and its records share the node. The map
    // lives for one Prepare call, as its indices are valid for that pass's queue alone.
    BaseRenderer* renderer = node.renderer;
    RendererNodeIndexMap::iterator found = map.find(renderer);
    if (found != map.end())
        return (int)found->second;
    const int index = renderer->AddAsRenderNode(queue, -1, -1, tagID);
    // A refusal is not remembered, so the renderer is asked again for its next material.
    if (index < 0)
        return -1;
    map[renderer] = (unsigned)index;
    RenderNodeQueue::Node& added = queue.GetNode((uint32_t)index);
    // The placement comes from the visible node, the same data that ViewDepth measures, so sorting
    // and drawing agree on where the object is.
    added.worldMatrix = node.transformInfo.worldMatrix;
    added.transformType = node.transformInfo.transformType;
    return index;
}

Orvel::Material* ResolveMaterial(const BaseRenderer& renderer, int slot)
{
    return renderer.GetMaterial(slot);
}

/// Prepare's loop over visible nodes or draw records, shared by both passes.
template<class Pass>
void PrepareNodes(Pass& pass, const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                  bool skipShadowsOnly, bool skipMissingMaterials)
{
    RendererNodeIndexMap map;
    for (const VisibleNode& node : nodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr || (skipShadowsOnly && renderer->m_CastShadows == 3))
            continue;
        // Computed once per renderer, since its materials share one box.
        const float depth = ViewDepth(pass.m_WorldToCamera, node);
        const int count = renderer->GetMaterialCount();
        for (int i = 0; i < count; ++i)
        {
            Orvel::Material* material = ResolveMaterial(*renderer, i);
            // The depth pass skips an empty material slot. The replacement pass lets the null
            // through, and its PrepareSubset puts the default diffuse material in its place.
            if (material == nullptr && skipMissingMaterials)
                continue;
            pass.PrepareSubset(material, i, node, depth, replace, map);
        }
    }
}

// The counterpart for draw records, where one entry already names one material slot and brings its
// own sort distance; neither the loop over materials nor ViewDepth is needed.
template<class Pass>
void PrepareObjects(Pass& pass, const RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                    bool skipMissingMaterials)
{
    RendererNodeIndexMap map;
    for (const RenderObjectData& object : objects)
    {
        if (object.visibleNode == nullptr || object.visibleNode->renderer == nullptr)
            continue;
        Orvel::Material* material = ResolveMaterial(*object.visibleNode->renderer, object.sourceMaterialIndex);
        if (material == nullptr && skipMissingMaterials)
            continue;
        pass.PrepareSubset(material, object.sourceMaterialIndex, *object.visibleNode, object.sortDistance, replace,
                           map);
    }
}

template<class Pass, class Sorter>
void SortAndRun(Pass& pass, ShaderPassContext& context, void (*job)(void*))
{
    // The job may run after the caller has gone on to change its context, so it works on a copy
    // taken now.
    pass.m_Context.CopyFrom(context);
    qsort_internal::QSortMultiThreaded(pass.m_Records.begin(), pass.m_Records.end(), Sorter(), pass.m_Fence);
    GfxDevice& device = GetGfxDevice();
    // The sort signals its completion through the same fence that goes to the device here, so the
    // job does not read the records while they are still being ordered.
    device.ExecuteAsync(job, reinterpret_cast<GfxDeviceAsyncCommand::Arg*>(&pass), pass.m_Fence);
    // The caller gives up the pass with this call; nothing after it may use the pass.
    device.ReleaseAsyncCommandHeader(&pass);
}

const ChannelAssigns* ApplyWithMaterialKeywords(Lumora::Pass& pass, SharedMaterialData& data, Shader* shader,
                                                int passIndex, ShaderPassContext& context)
{
    // The material's keywords are added for this one ApplyPass and then taken back; otherwise they
    // would pile up and select wrong shader variants for the objects that follow.
    const ShaderKeywordSet saved = context.keywords;
    context.keywords |= data.m_ShaderKeywordSet;
    const ChannelAssigns* channels = pass.ApplyPass(data.m_StateKeyHash, &data.m_Properties, context, shader, passIndex);
    context.keywords = saved;
    return channels;
}
}

// From the top: 5 bits sub-shader, 8 bits static batch, 10 bits depth, 5 bits material, 4 bits
// zero. Sub-shader 1, batch 2, depth 1.0 and material 6 give 0x0811FC30. Larger values wrap (batch
// 256 looks like 0), which can affect the order but not what is drawn, since the record holds the
// full sub-shader and material slot.
uint32_t PackReplacementSortKey(int subShaderIndex, int staticBatchIndex, float viewDepth, int materialInstanceID)
{
    uint32_t depthBits;
    std::memcpy(&depthBits, &viewDepth, sizeof(depthBits));
    // The top 10 bits of a float are its sign, its exponent and one mantissa bit, so depths from
    // 1.0 up to just below 1.5 compare equal and the material bits can group them. The sign bit
    // puts negative depths behind positive ones.
    return (((uint32_t)subShaderIndex & 31u) << 27) | (((uint32_t)staticBatchIndex & 0xFFu) << 19) |
           ((depthBits >> 22) << 9) | ((((uint32_t)materialInstanceID >> 1) & 31u) << 4);
}

ShaderReplaceData MakeShaderReplaceData(Shader* shader, const std::string& tag)
{
    ShaderReplaceData replace;
    replace.replacementShader = shader;
    // Without a tag no ID is looked up, and -1 goes on to the sub-shader choice.
    replace.replacementTagID = tag.empty() ? -1 : shadertag::GetShaderTagID(tag.c_str());
    return replace;
}

// ---------------------------------------------------------------------------
// Replacement pass

ReplacementPass::ReplacementPass()
    : ThreadSharedObject(kMemTempJobAlloc), m_Nodes(kMemTempJobAlloc), m_Records(kMemTempJobAlloc)
{
    m_WorldToCamera.SetIdentity();
}

void ReplacementPass::Prepare(Camera& camera, const dynamic_array<VisibleNode>& nodes,
                              const ShaderReplaceData& replace)
{
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    // Just a first guess at the size; the array grows when more records are pushed.
    m_Records.reserve(nodes.size() / 4);
    PrepareNodes(*this, nodes, replace, false, false);
}

void ReplacementPass::Prepare(Camera& camera, const RenderObjectDataContainer& objects,
                              const ShaderReplaceData& replace)
{
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_Records.reserve(objects.size() / 4);
    PrepareObjects(*this, objects, replace, false);
}

void ReplacementPass::PrepareSubset(Orvel::Material* material, int materialIndex, const VisibleNode& node,
                                    float viewDepth, const ShaderReplaceData& replace,
                                    RendererNodeIndexMap& nodeIndexOfRenderer)
{
    // The default material is used without asking it for an override tag, so -1 stands for it.
    int overrideTag = -1;
    if (material == nullptr)
        material = Orvel::Material::GetDefaultDiffuseMaterial();
    else
        overrideTag = material->GetOverrideTag(replace.replacementTagID);
    // The default material can be missing as well.
    if (material == nullptr)
        return;
    const int sub = CalculateSubShaderIndexToUse(material->GetShader(), replace.replacementShader,
                                                 replace.replacementTagID, overrideTag);
    if (sub < 0)
        return;
    // The node is made only once a sub-shader is found, so rejected materials add nothing to the
    // queue.
    const int nodeIndex = NodeIndexFor(m_Nodes, node, replace.replacementTagID, nodeIndexOfRenderer);
    if (nodeIndex < 0)
        return;
    RODataReplacement& record = m_Records.push_back_construct();
    record.sortKey = PackReplacementSortKey(sub, node.renderer->GetStaticBatchIndex(), viewDepth,
                                            material->GetInstanceID());
    record.nodeIndex = (uint32_t)nodeIndex;
    record.subShaderIndex = (uint32_t)sub;
    record.shader = replace.replacementShader;
    record.materialIndex = (uint32_t)materialIndex;
    record.lodFade = node.lodFade;
    // The sorting values are copied so that the sort can compare records without reaching into
    // renderers.
    record.globalLayeringData = node.renderer->m_SortingKey;
    record.distanceSortPriority = (uint16_t)node.renderer->GetDistanceSortPriority();
}

void ReplacementPass::PerformRendering(ShaderPassContext& context)
{
    SortAndRun<ReplacementPass, ROSorterReplacement>(*this, context, ReplacementPassJob);
}

void ReplacementPassJob(void* argument)
{
    ReplacementPass& pass = *static_cast<ReplacementPass*>(argument);
    GfxDevice& device = GetGfxDevice();
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    batch.m_NodeQueue = &pass.m_Nodes;
    device.SetViewMatrix(pass.m_WorldToCamera);
    for (const RODataReplacement& record : pass.m_Records)
    {
        const RenderNodeQueue::Node& node = pass.m_Nodes.GetNode(record.nodeIndex);
        SetupLODFade(device, pass.m_Context, record.lodFade);
        SetupOddNegativeScale(device, (node.transformType & kTransformOddNegativeScale) != 0);
        SharedMaterialData* data = pass.m_Nodes.GetMaterials(record.nodeIndex)[record.materialIndex].sharedData;
        Shader* shader = record.shader;
        // Without a replacement shader the record's shader is null, and the record ends here
        // undrawn.
        if (data == nullptr || shader == nullptr || shader->GetParsedShader() == nullptr)
            continue;
        const std::vector<Lumora::SubShader*>& subs = shader->GetParsedShader()->GetSubShaders();
        if (record.subShaderIndex >= subs.size())
            continue;
        const Lumora::SubShader& sub = *subs[record.subShaderIndex];
        const int subset = (int)pass.m_Nodes.GetSubsetIndices(record.nodeIndex)[record.materialIndex];
        // Every valid pass of the sub-shader is applied and drawn at once for this object before
        // the next one starts. Nothing is merged across records, so the sorted order is also the
        // exact drawing order.
        for (int p = 0; p < sub.GetValidPassCount(); ++p)
        {
            const ChannelAssigns* channels = ApplyWithMaterialKeywords(*sub.GetPass(p), *data, shader, p, pass.m_Context);
            // A null result from ApplyPass means there is nothing to draw with, so this pass is
            // left out and the next one still runs.
            if (channels != nullptr)
                batch.RenderSingle(record.nodeIndex, subset, channels);
        }
    }
    // Must stay behind the loop, as the batch renderer reads its nodes from this queue.
    pass.m_Nodes.Cleanup();
}

// ---------------------------------------------------------------------------
// Depth pass

DepthPass::DepthPass()
    : ThreadSharedObject(kMemTempJobAlloc), m_Nodes(kMemTempJobAlloc), m_Records(kMemTempJobAlloc),
      m_NoDynamicBatching(false)
{
    m_WorldToCamera.SetIdentity();
}

void DepthPass::Prepare(Camera& camera, const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                        bool noDynamicBatching)
{
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_NoDynamicBatching = noDynamicBatching;
    m_Records.reserve(nodes.size() / 2);
    // Leaves out renderers whose m_CastShadows is 3 and empty material slots; the replacement pass
    // keeps both.
    PrepareNodes(*this, nodes, replace, true, true);
}

void DepthPass::Prepare(Camera& camera, const RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                        bool noDynamicBatching)
{
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_NoDynamicBatching = noDynamicBatching;
    m_Records.reserve(objects.size() / 2);
    PrepareObjects(*this, objects, replace, true);
}

void DepthPass::PrepareSubset(Orvel::Material* material, int materialIndex, const VisibleNode& node,
                              float viewDepth, const ShaderReplaceData& replace,
                              RendererNodeIndexMap& nodeIndexOfRenderer)
{
    // There is no default material here: without a material nothing is written to depth.
    if (material == nullptr || material->GetActualRenderQueue() > kOpaqueQueueEnd)
        return;
    const int sub = CalculateSubShaderIndexToUse(material->GetShader(), replace.replacementShader,
                                                 replace.replacementTagID,
                                                 material->GetOverrideTag(replace.replacementTagID));
    // Without a replacement shader the object is drawn with its own shader, so the record stores
    // the shader chosen here rather than the replacement.
    Shader* shader = replace.replacementShader != nullptr ? replace.replacementShader : material->GetShader();
    int passIndex = 0;
    // Depth is drawn with the shadow caster pass, so an object whose sub-shader offers none does
    // not appear in the depth texture. This also guarantees that a record's shader is not null,
    // which DepthPassJob relies on.
    if (sub < 0 || shader == nullptr || shader->GetShadowCasterPassToUse(sub, passIndex) == nullptr)
        return;
    const int nodeIndex = NodeIndexFor(m_Nodes, node, replace.replacementTagID, nodeIndexOfRenderer);
    if (nodeIndex < 0)
        return;
    RODataDepthPass& record = m_Records.push_back_construct();
    record.sortKey = PackReplacementSortKey(sub, node.renderer->GetStaticBatchIndex(), viewDepth,
                                            material->GetInstanceID());
    record.nodeIndex = (uint32_t)nodeIndex;
    record.subShaderIndex = (uint32_t)sub;
    record.shader = shader;
    record.materialIndex = (uint32_t)materialIndex;
    record.lodFade = node.lodFade;
}

void DepthPass::PerformRendering(ShaderPassContext& context)
{
    SortAndRun<DepthPass, ROSorterDepthPass>(*this, context, DepthPassJob);
}

void DepthPassJob(void* argument)
{
    DepthPass& pass = *static_cast<DepthPass*>(argument);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(pass.m_WorldToCamera);
    // The caster passes write camera depth here, so the shadow bias is set to zero; a value left
    // over from a light would shift the depth in shaders that read it. A parameter that is not
    // known is skipped.
    int biasSlot = -1;
    if (IsVectorBuiltinParam("orvel_LightShadowBias", &biasSlot))
        device.GetBuiltinParamValues().SetVectorParam(biasSlot, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // Has to come before the first ApplyPass, which reads the keywords from this context. The
    // context is the pass's own copy, so the caller's keywords stay as they were.
    SetShadowsKeywords(pass.m_Context, kLightDirectional, kShadowHard, false, true);

    RenderLoopStats stats;
    BatchRenderer batch(stats);
    batch.m_NodeQueue = &pass.m_Nodes;
    const SharedMaterialData* lastData = nullptr;
    const Shader* lastShader = nullptr;
    uint32_t lastSub = 0;
    float lastFade = 0.0f;
    uint32_t lastHash = 0;
    const ChannelAssigns* channels = nullptr;
    for (size_t r = 0; r < pass.m_Records.size(); ++r)
    {
        const RODataDepthPass& record = pass.m_Records[r];
        const RenderNodeQueue::Node& node = pass.m_Nodes.GetNode(record.nodeIndex);
        SharedMaterialData* data = pass.m_Nodes.GetMaterials(record.nodeIndex)[record.materialIndex].sharedData;
        // Neighbouring records with equal state form a run that shares one ApplyPass. The first
        // record never counts as unchanged, so the state is set at least once. The property hash
        // is part of the comparison because objects with different custom properties cannot share
        // a batch.
        const bool unchanged = r != 0 && data == lastData && record.shader == lastShader &&
                               record.subShaderIndex == lastSub && LODFadesEqual(record.lodFade, lastFade) &&
                               node.customPropertiesHash == lastHash;
        if (unchanged)
        {
            // Ends the batch before this object, so objects outside a static batch are not merged
            // with the ones before them, while members of static batches may still be.
            if (pass.m_NoDynamicBatching && node.staticBatchIndex == 0)
                batch.Flush();
        }
        else
        {
            // Objects already collected must be drawn under the state they were collected for, so
            // the batch is emptied before the device state changes.
            batch.Flush();
            SetupLODFade(device, pass.m_Context, record.lodFade);
            SetupOddNegativeScale(device, (node.transformType & kTransformOddNegativeScale) != 0);
            int passIndex = 0;
            // The record keeps only the sub-shader index, so the caster pass that PrepareSubset
            // found is looked up again here.
            Lumora::Pass* caster = record.shader->GetShadowCasterPassToUse((int)record.subShaderIndex, passIndex);
            channels = caster != nullptr && data != nullptr
                           ? ApplyWithMaterialKeywords(*caster, *data, record.shader, passIndex, pass.m_Context)
                           : nullptr;
            // Remembered even when no channels came back: the records that follow with the same
            // state are then skipped too, without another attempt.
            lastData = data;
            lastShader = record.shader;
            lastSub = record.subShaderIndex;
            lastFade = record.lodFade;
            lastHash = node.customPropertiesHash;
        }
        if (channels != nullptr)
            batch.Add(record.nodeIndex, (int)pass.m_Nodes.GetSubsetIndices(record.nodeIndex)[record.materialIndex],
                      channels);
    }
    // The last run is still waiting in the batch, and it needs the nodes that Cleanup releases.
    batch.Flush();
    pass.m_Nodes.Cleanup();
}

// ---------------------------------------------------------------------------
// Entry points

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, Shader* shader, const std::string& tag,
                                  ShaderPassContext& context)
{
    RenderSceneShaderReplacement(nodes, MakeShaderReplaceData(shader, tag), context);
}

void RenderSceneShaderReplacement(const RenderObjectDataContainer& objects, Shader* shader, const char* tag,
                                  ShaderPassContext& context)
{
    // The tag parameter becomes a std::string, which must not be built from a null pointer.
    RenderSceneShaderReplacement(objects, MakeShaderReplaceData(shader, tag != nullptr ? tag : ""), context);
}

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                                  ShaderPassContext& context)
{
    // The view comes from the render manager's current camera, not from the arguments; outside a
    // camera's rendering the call does nothing.
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr)
        return;
    // Allocated on the heap because the job outlives this call. PerformRendering gives the pass
    // away, so it is not deleted here.
    ReplacementPass* pass = ORVEL_NEW_ALIGNED(ReplacementPass, kMemTempJobAlloc, 16)();
    pass->Prepare(*camera, nodes, replace);
    pass->PerformRendering(context);
}

void RenderSceneShaderReplacement(const RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                                  ShaderPassContext& context)
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr)
        return;
    ReplacementPass* pass = ORVEL_NEW_ALIGNED(ReplacementPass, kMemTempJobAlloc, 16)();
    // The draw records point to their visible nodes, which need to stay alive during Prepare; the
    // job itself works from the copied placement.
    pass->Prepare(*camera, objects, replace);
    pass->PerformRendering(context);
}

void RenderSceneDepthPass(const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                          bool noDynamicBatching, ShaderPassContext& context)
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr)
        return;
    DepthPass* pass = ORVEL_NEW_ALIGNED(DepthPass, kMemTempJobAlloc, 16)();
    // noDynamicBatching is stored in the pass during Prepare, because the job receives no argument
    // but the pass.
    pass->Prepare(*camera, nodes, replace, noDynamicBatching);
    pass->PerformRendering(context);
}

void RenderSceneDepthPass(const RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                          bool noDynamicBatching, ShaderPassContext& context)
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr)
        return;
    DepthPass* pass = ORVEL_NEW_ALIGNED(DepthPass, kMemTempJobAlloc, 16)();
    pass->Prepare(*camera, objects, replace, noDynamicBatching);
    pass->PerformRendering(context);
}
