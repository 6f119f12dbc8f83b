/*
 * Runs the visibility pass for one camera and holds its results. Init and then InitDynamic size
 * the visible index lists; CullScene schedules occlusion and dynamic culling, and a chain of jobs
 * turns the index lists into one flat node array while the calling thread culls the lights.
 * Renderer callbacks and transform copies follow on the calling thread. Per-object light culling
 * is left running behind a fence that SyncFenceCullResults waits for. CullResults is the state
 * these steps share, so its fences decide when an array may be read, resized or given back.
 */
#include "Runtime/Rendering/CullResults.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/PerObjectLightCulling.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/KeptRenderArrays.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/SceneCulling.h"
#include "Runtime/Rendering/ShadowCulling.h"

// ---------------------------------------------------------------------------
// Records

ShadowedLight& AppendShadowedLight(dynamic_array<ShadowedLight, 16>& lights)
{
    // The returned reference points into the array, so an append that regrows the array makes it
    // stale. CullLights reserves the full count before it keeps such pointers.
    ShadowedLight& light = lights.push_back_construct();
    light.visibleCasters = CullingOutput();
    light.flag = false;
    light.cullFence = JobFence();
    light.shadowCuller = nullptr;
    return light;
}

namespace
{
// The visible nodes and per-object light lists of the culls done last, for the next ones.
KeptArrayShelf<dynamic_array<VisibleNode> >& KeptVisibleNodes()
{
    // Created on first use and never deleted, so a CullResults destroyed during static teardown
    // can still give its array back.
    static KeptArrayShelf<dynamic_array<VisibleNode> >* shelf = new KeptArrayShelf<dynamic_array<VisibleNode> >();
    return *shelf;
}
KeptArrayShelf<dynamic_array<CulledLight> >& KeptPerObjectLights()
{
    static KeptArrayShelf<dynamic_array<CulledLight> >* shelf = new KeptArrayShelf<dynamic_array<CulledLight> >();
    return *shelf;
}
KeptArrayShelf<dynamic_array<uint32_t> >& KeptPerObjectLightOffsets()
{
    static KeptArrayShelf<dynamic_array<uint32_t> >* shelf = new KeptArrayShelf<dynamic_array<uint32_t> >();
    return *shelf;
}

/// Hands the per-object light culling the lists of an earlier cull, sized for this one's nodes.
void TakeKeptPerObjectLights(CullResults& results)
{
    const size_t n = results.nodes.size();
    // A capacity of zero means this cull has no storage of its own yet; otherwise the array is
    // kept. The request is in bytes: 200 nodes ask for 201 * 4 = 804 bytes of offsets, because
    // that array has one entry more than there are nodes.
    if (results.perObjectLights.capacity() == 0)
        KeptPerObjectLights().Take(results.perObjectLights, n * sizeof(CulledLight));
    if (results.perObjectLightOffsets.capacity() == 0)
        KeptPerObjectLightOffsets().Take(results.perObjectLightOffsets, (n + 1) * sizeof(uint32_t));
}
}

namespace
{
/// Frees the static list's visibility object (the list's storage goes with the output).
void FreeUmbraVisibility(CullResults& results)
{
    if (results.umbraVisibility != nullptr)
        if (IUmbra* umbra = GetIUmbra())
            umbra->FreeVisibility(results.umbraVisibility, false, kMemTempAlloc);
    // The output holds a second copy of the same pointer, and useUmbraOcclusion decides whether
    // CullScene starts the occlusion query, so the three are reset together.
    results.umbraVisibility = nullptr;
    results.output.umbraVisibility = nullptr;
    results.output.useUmbraOcclusion = false;
}
}

CullResults::CullResults()
    : nodes(kMemRenderer)
    , needsCullCallback(kMemTempJobAlloc)
    , perObjectLights(kMemRenderer)
    , perObjectLightOffsets(kMemRenderer)
    , shadowedLights(kMemTempAlloc)
    , lodDataArray(kMemTempAlloc)
    , treeSceneNodes(kMemTempAlloc)
    , treeBoundingBoxes(kMemTempAlloc)
{
    // Arrays that are C array members cannot get their label in the initialiser list. CombineJob
    // appends to these callback lists from a job, hence the job allocator label, as for
    // needsCullCallback.
    for (int t = 0; t < kRendererTypeCount; ++t)
        rendererCullCallbacks[t].set_memory_label(kMemTempJobAlloc);
    combinedVisibleCasters[0].set_memory_label(kMemTempJobAlloc);
    combinedVisibleCasters[1].set_memory_label(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    FreeUmbraVisibility(*this);
    // The casters' fences are not waited for here: shadow jobs must already be finished, for
    // example through SyncFenceCullResults, before the outputs they fill are destroyed.
    for (ShadowedLight& light : shadowedLights)
    {
        DestroyCullingOutput(light.visibleCasters);
        if (light.shadowCuller != nullptr)
            if (IUmbra* umbra = GetIUmbra())
                umbra->DeleteShadowCuller(light.shadowCuller);
        light.shadowCuller = nullptr;
    }
    DestroyCullingOutput(output);
    if (!sceneNodesFence.IsEmpty())
        CompleteFenceInternal(sceneNodesFence);
    if (!perObjectLightFence.IsEmpty())
        CompleteFenceInternal(perObjectLightFence);
    // The arrays go back to the shelves only after the waits above, since a later cull may take
    // the storage and overwrite it.
    KeptVisibleNodes().Give(nodes);
    KeptPerObjectLights().Give(perObjectLights);
    KeptPerObjectLightOffsets().Give(perObjectLightOffsets);
    if (shadowCullData != nullptr)
        ORVEL_DELETE(shadowCullData, kMemTempAlloc);
    shadowCullData = nullptr;
}

void CullResults::Init(void* umbraTome)
{
    activeLights.numDirLights = 0;
    activeLights.numSpotLights = 0;
    activeLights.numPointLights = 0;
    activeLights.numOffscreenSpotLights = 0;
    activeLights.numOffscreenPointLights = 0;
    // The visibility object was given the static list's index pointer, so it is freed before that
    // list is destroyed.
    FreeUmbraVisibility(*this);
    DestroyIndexList(output.visible[kStaticRenderers]);
    IUmbra* umbra = GetIUmbra();
    const int objectCount = umbraTome != nullptr && umbra != nullptr ? umbra->GetUmbraObjectCount(umbraTome) : 0;
    if (objectCount <= 0)
        return;
    // The static list holds one slot per occlusion object; the query writes it
    // through the visibility object's object list.
    InitIndexList(output.visible[kStaticRenderers], objectCount);
    // From here the visibility object writes straight into this index buffer, so the list must
    // keep its storage for as long as the object lives. If allocation returns null, occlusion
    // stays off and InitDynamic sizes the list by renderer count instead.
    umbraVisibility = umbra->AllocateVisibility(umbraTome, output.visible[kStaticRenderers].indices, kMemTempAlloc);
    output.umbraVisibility = umbraVisibility;
    output.useUmbraOcclusion = umbraVisibility != nullptr;
}

// Call it after Init: whether list 0 may be resized depends on the visibility object that Init
// creates.
void CullResults::InitDynamic(const RendererCullData* cullData)
{
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        // Reallocating this list would leave the visibility object writing to freed indices.
        if (i == kStaticRenderers && umbraVisibility != nullptr)
            continue;
        DestroyIndexList(output.visible[i]);
        InitIndexList(output.visible[i], (int)cullData[i].rendererCount);
    }
}

// Waits for the work that CullScene and CullLights may leave running. The dynamic culling and
// scene node fences are absent because CullScene has already completed them before it returns.
void SyncFenceCullResults(CullResults& results)
{
    if (!results.occlusionFence.IsEmpty())
        CompleteFenceInternal(results.occlusionFence);
    if (!results.perObjectLightFence.IsEmpty())
        CompleteFenceInternal(results.perObjectLightFence);
    if (!results.shadowCasterFence.IsEmpty())
        CompleteFenceInternal(results.shadowCasterFence);
    for (ShadowedLight& light : results.shadowedLights)
        if (!light.cullFence.IsEmpty())
            CompleteFenceInternal(light.cullFence);
}

// ---------------------------------------------------------------------------
// Visible-node jobs

namespace
{
const int kMinVisibleNodesPerJob = 500;
// Sizes the ranges and positions arrays of each list record, so the job count from
// ConfigureVisibleNodeRanges must not exceed it.
const int kMaxVisibleNodeJobs = 16;

// The work of one visible list, filled by PerListJob and then shared by that list's VisibleNodeJob
// instances. Each instance writes only its own positions entry and its own range of output nodes,
// so no lock is needed.
struct VisibleNodeListRecord
{
    const IndexList* visible;
    const SceneNode* nodes;
    CullResults* results;
    // Where this list's nodes begin in the flat results.nodes array.
    size_t offset;
    const bool* typeFlags;
    BlockRange ranges[kMaxVisibleNodeJobs];
    int jobCount;
    // Positions within the visible list, not scene node indices, of the nodes that need a
    // callback.
    dynamic_array<int> positions[kMaxVisibleNodeJobs];
};

// Shared by the whole job chain of one cull. PrepareSceneNodes allocates it and CombineJob, the
// last user, frees it.
struct VisibleNodeJobRecord
{
    VisibleNodeListRecord lists[kVisibleListCount];
    JobFence listFences[kVisibleListCount];
    size_t offsets[kVisibleListCount];
    bool typeFlags[kRendererTypeCount];
    int listCount;
    CullResults* results;
    JobFence presizeFence;
};

// The mapping from type to callback slot must match InvokeRendererCallbacks, including the default
// that sends other values to slot 10. If they differed, renderers would be collected for one slot
// and reported to another.
bool HasRendererCallbacks(int type)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    switch (type)
    {
    case 0: return callbacks.rendererCullingOutputReady0.GetNumRegistered() != 0;
    case 1: return callbacks.rendererCullingOutputReady1.GetNumRegistered() != 0;
    case 2: return callbacks.rendererCullingOutputReady2.GetNumRegistered() != 0;
    case 3: return callbacks.rendererCullingOutputReady3.GetNumRegistered() != 0;
    case 4: return callbacks.rendererCullingOutputReady4.GetNumRegistered() != 0;
    case 5: return callbacks.rendererCullingOutputReady5.GetNumRegistered() != 0;
    case 6: return callbacks.rendererCullingOutputReady6.GetNumRegistered() != 0;
    case 7: return callbacks.rendererCullingOutputReady7.GetNumRegistered() != 0;
    case 8: return callbacks.rendererCullingOutputReady8.GetNumRegistered() != 0;
    case 9: return callbacks.rendererCullingOutputReady9.GetNumRegistered() != 0;
    default: return callbacks.rendererCullingOutputReady10.GetNumRegistered() != 0;
    }
}

void InvokeRendererCallbacks(int type, BaseRenderer** renderers, uint64_t count, const Camera* camera)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    switch (type)
    {
    case 0: callbacks.rendererCullingOutputReady0.Invoke(renderers, count, camera); break;
    case 1: callbacks.rendererCullingOutputReady1.Invoke(renderers, count, camera); break;
    case 2: callbacks.rendererCullingOutputReady2.Invoke(renderers, count, camera); break;
    case 3: callbacks.rendererCullingOutputReady3.Invoke(renderers, count, camera); break;
    case 4: callbacks.rendererCullingOutputReady4.Invoke(renderers, count, camera); break;
    case 5: callbacks.rendererCullingOutputReady5.Invoke(renderers, count, camera); break;
    case 6: callbacks.rendererCullingOutputReady6.Invoke(renderers, count, camera); break;
    case 7: callbacks.rendererCullingOutputReady7.Invoke(renderers, count, camera); break;
    case 8: callbacks.rendererCullingOutputReady8.Invoke(renderers, count, camera); break;
    case 9: callbacks.rendererCullingOutputReady9.Invoke(renderers, count, camera); break;
    default: callbacks.rendererCullingOutputReady10.Invoke(renderers, count, camera); break;
    }
}

}

// Called from parallel jobs as well as the calling thread, so the LOD arrays must stay unchanged
// until the scene node fence is complete. A zero mask means the node belongs to no LOD group.
float NodeLODFade(const SceneNode& node, const CullResults& results)
{
    if (node.lodIndexMask == 0)
        return kLODFadeDisabled;
    const LODDataEntry* entries = results.sceneCullParameters.lodDataArray;
    if (entries == nullptr)
        return kLODFadeDisabled;
    const LODDataEntry& entry = entries[node.lodGroupManagerIndex];
    return LODGroupManager::CalculateLODFade(node.lodGroupIndex, node.lodIndexMask,
                                             static_cast<const uint8_t*>(entry.lodData),
                                             static_cast<const float*>(entry.fadeData));
}

namespace
{

// Fixes the size of the node array before any job writes to it, because the writers hold raw
// pointers into it. It runs after dynamic culling, when the list sizes are final.
void PresizeJob(void* userData)
{
    VisibleNodeJobRecord& record = *static_cast<VisibleNodeJobRecord*>(userData);
    CullResults& results = *record.results;
    size_t total = 0;
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        // A running sum gives each list its own stretch: sizes 100, 0 and 40 give offsets 0, 100
        // and 100, and the next list starts at 140.
        record.offsets[i] = total;
        total += (size_t)results.output.visible[i].size;
    }
    if (results.nodes.capacity() < total)
        KeptVisibleNodes().Take(results.nodes, total * sizeof(VisibleNode));
    // The slots hold garbage until VisibleNodeJob writes them, and their transformInfo stays unset
    // until CopyTransformInfo runs.
    results.nodes.resize_uninitialized(total);
    // Sampled once per cull, so VisibleNodeJob and CombineJob agree on which types have listeners.
    for (int t = 0; t < kRendererTypeCount; ++t)
        record.typeFlags[t] = HasRendererCallbacks(t);
}

void VisibleNodeJob(void* userData, unsigned jobIndex)
{
    VisibleNodeListRecord& list = *static_cast<VisibleNodeListRecord*>(userData);
    const BlockRange& range = list.ranges[jobIndex];
    dynamic_array<int>& positions = list.positions[jobIndex];
    VisibleNode* out = list.results->nodes.data() + list.offset;
    const size_t end = range.startIndex + range.rangeSize;
    for (size_t k = range.startIndex; k < end; ++k)
    {
        // Two steps of indirection: with offset 100, k = 3 and indices[3] = 57, node 57 is read
        // and results.nodes[103] is written.
        const SceneNode& node = list.nodes[list.visible->indices[k]];
        // Only the position is noted here. Appending to the shared callback lists from parallel
        // jobs would race, so CombineJob does that alone.
        if (node.needsWillRenderObject || list.typeFlags[node.renderer->GetRendererType()])
            positions.push_back((int)k);
        VisibleNode& visible = out[k];
        visible.renderer = node.renderer;
        visible.lodFade = NodeLODFade(node, *list.results);
        visible.hasOffscreenLights = false;
    }
}

void PerListJob(void* userData, unsigned listIndex)
{
    VisibleNodeJobRecord& record = *static_cast<VisibleNodeJobRecord*>(userData);
    VisibleNodeListRecord& list = record.lists[listIndex];
    CullResults& results = *record.results;
    const IndexList& visible = results.output.visible[listIndex];
    list.jobCount = 0;
    if (visible.size == 0)
        return;
    list.jobCount = ConfigureVisibleNodeRanges(list.ranges, (size_t)visible.size);
    list.visible = &visible;
    // Nodes are read from results.sceneCullParameters, not from the parameters passed to
    // CullScene, so that copy must be filled in before the cull starts.
    list.nodes = results.sceneCullParameters.renderers[listIndex].nodes;
    list.results = &results;
    list.offset = record.offsets[listIndex];
    list.typeFlags = record.typeFlags;
    for (int j = 0; j < list.jobCount; ++j)
    {
        list.positions[j].set_memory_label(kMemTempJobAlloc);
        // Room for the worst case, in which every node of the range needs a callback, so the jobs
        // do not grow the array.
        list.positions[j].reserve(list.ranges[j].rangeSize);
    }
    ScheduleJobForEachInternal(record.listFences[listIndex], VisibleNodeJob, &list, list.jobCount, nullptr,
                               kJobPriorityNormal);
}

// Runs once, after the PerListJob calls are done. It walks lists, ranges and positions in order,
// so the callback order does not depend on which job finished first.
void CombineJob(void* userData)
{
    VisibleNodeJobRecord* record = static_cast<VisibleNodeJobRecord*>(userData);
    CullResults& results = *record->results;
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        // PerListJob only schedules the node jobs, so its own completion does not mean they are
        // done; this wait does.
        CompleteFenceInternal(record->listFences[i]);
        VisibleNodeListRecord& list = record->lists[i];
        for (int j = 0; j < list.jobCount; ++j)
        {
            for (int k : list.positions[j])
            {
                const SceneNode& node = list.nodes[list.visible->indices[k]];
                if (node.needsWillRenderObject)
                    results.needsCullCallback.push_back(node.renderer);
                const int type = node.renderer->GetRendererType();
                if (record->typeFlags[type])
                    results.rendererCullCallbacks[type].push_back(node.renderer);
            }
        }
    }
    ORVEL_DELETE(record, kMemTempJobAlloc);
}

// Refreshes the renderer's cached transform if it is dirty, then copies it into the node. Clearing
// the flags means a renderer that appears in several nodes is updated only once. It changes the
// renderer, so it is run serially on the calling thread.
void CopyTransformInfo(VisibleNode& node)
{
    BaseRenderer& renderer = *node.renderer;
    if (renderer.m_TransformDirty || renderer.m_BoundsDirty)
    {
        renderer.UpdateTransformInfo();
        renderer.m_TransformDirty = false;
        renderer.m_BoundsDirty = false;
    }
    node.transformInfo = renderer.m_TransformInfo;
}
}

// Splits n nodes into ranges, aiming for at least 500 per job so that small lists are not cut into
// tiny jobs. The caller provides the storage for the ranges.
int ConfigureVisibleNodeRanges(BlockRange* ranges, size_t n, int workerCount)
{
    if (workerCount < 0)
        return ConfigureBlockRangesWithMinIndicesPerJob(ranges, n, kMinVisibleNodesPerJob);
    // The job count is computed in int, so n is clamped first: 3,000,000,000 would otherwise turn
    // negative. The full n is still what gets divided.
    const int count = n > (size_t)INT32_MAX ? INT32_MAX : (int)n;
    return ConfigureBlockRanges(ranges, n,
                                CalculateJobCountWithMinIndicesPerJob(count, kMinVisibleNodesPerJob, workerCount));
}

void PrepareSceneNodes(CullResults* results)
{
    VisibleNodeJobRecord* record = ORVEL_NEW(VisibleNodeJobRecord, kMemTempJobAlloc)();
    record->listCount = kVisibleListCount;
    record->results = results;
    for (int i = 0; i < kVisibleListCount; ++i)
        record->lists[i].jobCount = 0;
    ScheduleJobDependsInternal(record->presizeFence, PresizeJob, record, results->dynamicCullingFence,
                               kJobPriorityNormal);
    // A local copy, because once the next call has scheduled the chain, CombineJob may free the
    // record at any moment.
    JobFence presize = record->presizeFence;
    ScheduleJobForEachDependsInternal(results->sceneNodesFence, PerListJob, record, kVisibleListCount, presize,
                                      CombineJob, kJobPriorityNormal);
    // Drops the local handle without waiting; sceneNodesFence covers the whole chain.
    ClearFenceWithoutSync(presize);
}

void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers)
{
    if (renderers.empty())
        return;
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    // The lists hold raw renderer pointers, and the messages can run arbitrary handlers, so adding
    // and removing renderers is blocked while the loop runs.
    scene.SetPreventAddRemoveRenderer(true);
    for (BaseRenderer* base : renderers)
    {
        // A BaseRenderer that is not a Renderer cannot receive the message and is skipped.
        Renderer* renderer = dynamic_cast<Renderer*>(base);
        if (renderer == nullptr)
            continue;
        MessageData data;
        renderer->SendMessageAny(kOnWillRenderObject, data);
    }
    scene.SetPreventAddRemoveRenderer(false);
}

// The order matters: callbacks need finished lists, transform copies must follow the callbacks,
// and per-object lights need the finished nodes. It returns with per-object light jobs possibly
// still running, so results.nodes must not be resized until that fence is complete.
void CullScene(SceneCullingParameters& parameters, const Camera* camera, CullResults& results)
{
    if (results.output.useUmbraOcclusion)
        CullStaticSceneWithUmbra(results.occlusionFence, parameters, results.output);
    // Depends on the occlusion fence, so completing the dynamic fence also means the static list
    // is final.
    CullDynamicScene(results.dynamicCullingFence, results.occlusionFence, parameters, results.output);
    PrepareSceneNodes(&results);
    if (parameters.cullLights)
        CullLights(parameters, results);
    if (!results.dynamicCullingFence.IsEmpty())
        CompleteFenceInternal(results.dynamicCullingFence);
    // The visible lists are final here, but the node jobs may still be reading them.
    GlobalCallbacks::Get().afterCullingOutputReady.Invoke(results.output.visible, parameters.renderers);
    // CombineJob fills the callback lists used below, and they may only be read once it has ended.
    CompleteFenceInternal(results.sceneNodesFence);
    for (int t = 0; t < kRendererTypeCount; ++t)
    {
        dynamic_array<BaseRenderer*>& renderers = results.rendererCullCallbacks[t];
        if (!renderers.empty())
            InvokeRendererCallbacks(t, renderers.data(), renderers.size(), camera);
    }
    InvokeOnWillRenderObject(results.needsCullCallback);
    // Done after the callbacks so that a transform changed in OnWillRenderObject is picked up in
    // this frame's nodes.
    for (VisibleNode& node : results.nodes)
        CopyTransformInfo(node);
    if (parameters.cullLights)
    {
        TakeKeptPerObjectLights(results);
        CullAllPerObjectLights(results.perObjectLightFence, parameters.renderPath, results.nodes,
                               results.activeLights, results.perObjectLights, results.perObjectLightOffsets);
    }
}

void CullIntermediateRenderersOnly(SceneCullingParameters& parameters, CullResults& results)
{
    const RendererCullData& list = parameters.renderers[kCameraIntermediateRenderers];
    for (uint64_t i = 0; i < list.rendererCount; ++i)
    {
        const SceneNode& node = list.nodes[i];
        VisibleNode& visible = results.nodes.push_back_construct();
        visible.renderer = node.renderer;
        visible.lodFade = NodeLODFade(node, results);
        visible.hasOffscreenLights = false;
        CopyTransformInfo(visible);
    }
    if (parameters.cullLights)
    {
        CullLights(parameters, results);
        TakeKeptPerObjectLights(results);
        CullAllPerObjectLights(results.perObjectLightFence, parameters.renderPath, results.nodes,
                               results.activeLights, results.perObjectLights, results.perObjectLightOffsets);
    }
}

// ---------------------------------------------------------------------------
// Lights

size_t AddShadowedLights(CullResults& results, size_t begin, size_t end)
{
    // Appends at most one record per light scanned, so reserving the number of active lights
    // beforehand keeps the stored pointers valid.
    size_t added = 0;
    for (size_t i = begin; i < end; ++i)
    {
        ActiveLight& light = results.activeLights.lights[i];
        // Cleared first, so a light that fails the test below does not keep a pointer from earlier
        // use.
        light.shadowedLight = nullptr;
        if (light.shadowsInRange && light.isVisible && light.lightData != nullptr &&
            light.lightData->m_Shadows.m_Type != kShadowNone)
        {
            ShadowedLight& shadowed = AppendShadowedLight(results.shadowedLights);
            shadowed.activeLightIndex = (int32_t)i;
            light.shadowedLight = &shadowed;
            ++added;
        }
    }
    return added;
}

// Directional lights are added first and their shadow casters started while jobs test the local
// lights; the local lights then follow in the same array. Fences for shadow casters may still be
// pending on return.
void CullLights(SceneCullingParameters& parameters, CullResults& results)
{
    ActiveLights& active = results.activeLights;
    size_t lightCount = 0;
    if (const LightManager* manager = GetLightManagerPtr())
        manager->ForEachLight([&](Light&) { ++lightCount; });
    if (lightCount == 0)
    {
        active.hasMainLight = false;
        active.hasShadowedDirLight = false;
        return;
    }
    // Lights culled without the shadow part of the cull see the default record: no
    // camera, every layer.
    ShadowCullData defaultCullData;
    const ShadowCullData& cullData = results.shadowCullData != nullptr ? *results.shadowCullData : defaultCullData;

    active.localLightSpheres.reserve(lightCount);
    dynamic_array<Light*> dirLights(kMemTempAlloc);
    dynamic_array<Light*> localLights(kMemTempAlloc);
    dynamic_array<int> shadowFlags(kMemTempAlloc);
    dynamic_array<float> fades(kMemTempAlloc);
    dirLights.reserve(lightCount);
    localLights.reserve(lightCount);
    shadowFlags.reserve(lightCount);
    fades.resize_uninitialized(lightCount);
    FindActiveLights(dirLights, localLights, active.localLightSpheres, shadowFlags, cullData);

    const size_t total = dirLights.size() + localLights.size();
    active.lights.reserve(total);
    AddDirectionalLights(dirLights.data(), dirLights.size(), active);
    // The shadowed lights point into this array: it must not move from here on.
    results.shadowedLights.reserve(total);
    AddShadowedLights(results, 0, active.lights.size());

    IndexList visible;
    IndexList offscreen;
    // Either list could end up with all the lights, so both get the full count.
    InitIndexList(visible, (int)lightCount);
    InitIndexList(offscreen, (int)lightCount);
    dynamic_array<LightScreenInfo> screenInfos(kMemTempAlloc);
    screenInfos.resize_uninitialized(localLights.size());
    JobFence localFence;
    // The jobs test the lights against the occlusion query's buffer, so they run after it.
    CullLocalLights(localFence, results.occlusionFence, parameters, active.localLightSpheres, shadowFlags, visible,
                    offscreen, fades, screenInfos, localLights, cullData);
    // Only directional lights have shadow records at this point, so the count covers exactly
    // those.
    CullDirectionalShadowCasters(results.shadowedLights.size(), parameters, results);
    // The jobs use arrays and cull data on this stack frame and fill the visible and offscreen
    // lists, so they must end before those are read or go out of scope.
    if (!localFence.IsEmpty())
        CompleteFenceInternal(localFence);
    // Splits the array: with 2 directional lights, indices 0 and 1 are directional and local
    // lights start at 2.
    const size_t firstLocal = active.lights.size();
    AddActiveLocalLights(cullData, localLights, active.localLightSpheres, visible, fades, offscreen, active,
                         screenInfos);
    if (IsGfxDevice())
        GetGfxDevice().GetFrameStats().AddVisibleLocalLights((int)(active.numSpotLights + active.numPointLights));
    DestroyIndexList(visible);
    DestroyIndexList(offscreen);

    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool qualityShadows = quality != nullptr && quality->GetCurrent().shadows != 0;
    if (qualityShadows && parameters.renderPath != 0)
    {
        // Records before this index belong to directional lights, whose casters are already
        // scheduled; only the new ones are culled below.
        const size_t first = results.shadowedLights.size();
        if (AddShadowedLights(results, firstLocal, active.lights.size()) != 0)
            CullLocalLightShadowCasters(first, results.shadowedLights.size(), parameters.forwardPath, results);
    }
    else
    {
        // AddShadowedLights is not run for these lights on this branch, so their pointers are
        // cleared here.
        for (size_t i = firstLocal; i < active.lights.size(); ++i)
            active.lights[i].shadowedLight = nullptr;
    }
}
