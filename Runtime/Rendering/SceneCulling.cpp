/*
 * Reduces the scene's renderers to lists of visible node indices, and filters lists of shadow
 * casters per light type. For a camera, CullStaticSceneWithUmbra first runs the occlusion query,
 * which fills the output's lists or clears useUmbraOcclusion; CullDynamicScene then splits each
 * non-empty renderer list into blocks, culls them as jobs and packs the survivors together. The
 * two stages share that flag and the visibility object, so the second must depend on the first
 * one's fence. Without a job queue both run inline. The filters work in place on index lists and
 * keep their order.
 */
#include "Runtime/Rendering/SceneCulling.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobSet.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
// Renderers with any other lightmap index are dropped as casters when a shadow context sets
// excludeLightmapped.
const uint16_t kNoStaticLightmap = 65535;

// State of one renderer list, shared by its block jobs and deleted by the combine job. Each block
// writes just its own slice of the output and its own entry in blockCounts, so the blocks need no
// locking.
struct CullingJobData
{
    SceneCullingParameters parameters;
    /// The occlusion buffer of the output's visibility; null without occlusion.
    const void* occlusionBuffer;
    // Taken from the caller's parameters, not from the copy above, so that storage has to live
    // until the combine job is done.
    const RendererCullData* cullData;
    // A pointer because the occlusion query may still clear the flag after this job is scheduled;
    // the value is read when the job runs.
    bool* useUmbraOcclusion;
    int listIndex;
    IndexList* output;
    BlockRange ranges[kMaxCullingJobsPerList];
    int blockCounts[kMaxCullingJobsPerList];
    int jobCount;
};

bool InsideOnePlane(const AABB& bounds, const Plane& plane)
{
    return IntersectAABBPlaneBounds(bounds, &plane, 1);
}

/// Keeps, in order, the indices for which keep(index) holds.
template<class Keep>
void FilterIndexList(IndexList& list, Keep keep)
{
    // The write position never passes the read position, so filtering in place loses nothing: from
    // 4, 7, 9 with 7 rejected, 9 moves to slot 1 and the size becomes 2.
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (keep(index))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

// Culls one block. The tests that need only the node run first, then occlusion or plane tests,
// then layer distances, so later steps see fewer indices; the optional caller's filter comes last.
void CullDynamicObjectsJob(void* userData, unsigned block)
{
    CullingJobData& data = *static_cast<CullingJobData*>(userData);
    // With occlusion in use the static list already holds the query's result. Writing a slice here
    // would overwrite it; the combine job filters that list instead.
    if (data.listIndex == kStaticRenderers && *data.useUmbraOcclusion)
        return;
    const BlockRange& range = data.ranges[block];
    IndexList slice(data.output->indices + range.startIndex, 0, (int)range.rangeSize);
    const SceneNode* nodes = data.cullData->nodes;
    const AABB* bounds = data.cullData->bounds;
    // The indices written are positions in the whole node array, not in the block, so they need no
    // rebasing when the slices are joined.
    ProcessIndexListIsNodeVisibleStep1(data.parameters, nodes, range.startIndex, range.startIndex + range.rangeSize,
                                       slice);
    // Falls back to the plane test when the query failed, even though an occlusion buffer was
    // found at scheduling time.
    if (*data.useUmbraOcclusion && data.occlusionBuffer != nullptr)
        CullDynamicObjectsUmbra(bounds, data.occlusionBuffer, slice);
    else
        CullObjectsWithoutUmbra(data.parameters, bounds, slice);
    ProcessIndexListIsNodeVisibleStep2(data.parameters, nodes, bounds, slice);
    if (data.parameters.nodeFilter != nullptr)
        data.parameters.nodeFilter(nodes, bounds, slice, data.parameters.nodeFilterUserData);
    data.blockCounts[block] = slice.size;
}

// Runs after all blocks of the list, turns their slices into one continuous list and frees the job
// data.
void CullDynamicSceneCombineJob(void* userData)
{
    CullingJobData* data = static_cast<CullingJobData*>(userData);
    IndexList& output = *data->output;
    // The same condition as in the block job. Both must see the same value, which is why the flag
    // has to be settled before the first block starts.
    if (data->listIndex == kStaticRenderers && *data->useUmbraOcclusion)
    {
        ProcessIndexListIsNodeVisibleInOut(data->parameters, data->cullData->nodes, data->cullData->bounds, output);
    }
    else
    {
        int size = data->jobCount > 0 ? data->blockCounts[0] : 0;
        // Closes the gaps between slices. If block 0 kept 3 indices and block 1 starts at 64 and
        // kept 5, those 5 move to slot 3 and the size becomes 8. Going upwards is needed so that
        // no slice is overwritten before it is moved; memmove is used because source and target
        // can overlap.
        for (int b = 1; b < data->jobCount; ++b)
        {
            const int* from = output.indices + data->ranges[b].startIndex;
            if (output.indices + size != from)
                std::memmove(output.indices + size, from, sizeof(int) * (size_t)data->blockCounts[b]);
            size += data->blockCounts[b];
        }
        output.size = size;
    }
    ORVEL_DELETE(data, kMemTempJobAlloc);
}

enum
{
    kMaxOcclusionQueryJobs = 6
};

// Slot 0 of visibilities is the output's own object; the others are temporary and belong to this
// data.
struct QueryPortalVisibilityJobData
{
    SceneCullingParameters parameters;
    CullingOutput* output;
    void* visibilities[kMaxOcclusionQueryJobs];
    bool failed[kMaxOcclusionQueryJobs];
    int jobCount;
};

void QueryPortalVisibilityJob(void* userData, unsigned job)
{
    QueryPortalVisibilityJobData& data = *static_cast<QueryPortalVisibilityJobData*>(userData);
    // A true result from any one share makes the combine job give up occlusion for the whole
    // output.
    data.failed[job] = GetIUmbra()->QueryPortalVisibility(data.visibilities[job], data.parameters,
                                                          data.parameters.umbraQueryFlags, (int)job, data.jobCount);
}

void QueryPortalVisibilityCombineJob(void* userData)
{
    QueryPortalVisibilityJobData* data = static_cast<QueryPortalVisibilityJobData*>(userData);
    IUmbra* umbra = GetIUmbra();
    bool failed = false;
    for (int j = 0; j < data->jobCount; ++j)
        failed = failed || data->failed[j];
    // Clearing the flag sends the static list through the ordinary block culling in
    // CullDynamicScene.
    if (failed)
        data->output->useUmbraOcclusion = false;
    else
        umbra->RemoveDuplicatesFromMultipleIndexLists(*data->output, data->parameters.umbraTome, data->visibilities,
                                                      data->jobCount);
    // Starts at 1 because slot 0 stays with the output, where the dynamic cull still reads its
    // occlusion buffer. The temporary ones can go only after the merge above has read them.
    for (int j = 1; j < data->jobCount; ++j)
        umbra->FreeVisibility(data->visibilities[j], true, kMemTempJobAlloc);
    ORVEL_DELETE(data, kMemTempJobAlloc);
}
}

// Needs the Umbra module, a tome and a visibility object in the output; lacking one, it clears the
// flag and leaves the fence untouched. It never sets the flag to true, so the caller has to. The
// output must outlive the fence, since the jobs keep its address.
void CullStaticSceneWithUmbra(JobFence& fence, const SceneCullingParameters& parameters, CullingOutput& output)
{
    IUmbra* umbra = GetIUmbra();
    if (umbra == nullptr || parameters.umbraTome == nullptr || output.umbraVisibility == nullptr)
    {
        output.useUmbraOcclusion = false;
        return;
    }
    const bool jobs = JobQueueCreated();
    // The query is split only with a job queue of at least 3 threads and no query object supplied
    // by the caller; otherwise one job does it all.
    const int jobCount =
        jobs && GetJobQueueThreadCount() >= 3 && parameters.umbraQuery == nullptr ? (int)kMaxOcclusionQueryJobs : 1;
    QueryPortalVisibilityJobData* data = ORVEL_NEW_ALIGNED(QueryPortalVisibilityJobData, kMemTempJobAlloc, 16)();
    data->parameters = parameters;
    data->output = &output;
    data->jobCount = jobCount;
    data->visibilities[0] = output.umbraVisibility;
    for (int j = 1; j < jobCount; ++j)
        data->visibilities[j] = umbra->AllocateVisibility(parameters.umbraTome, nullptr, kMemTempJobAlloc);
    if (!jobs)
    {
        for (int j = 0; j < jobCount; ++j)
            QueryPortalVisibilityJob(data, (unsigned)j);
        QueryPortalVisibilityCombineJob(data);
        return;
    }
    ScheduleJobForEachInternal(fence, &QueryPortalVisibilityJob, data, jobCount, &QueryPortalVisibilityCombineJob,
                               kJobPriorityNormal);
}

// Without the Umbra module the list stays as it is, so nothing is culled.
void CullDynamicObjectsUmbra(const AABB* bounds, const void* occlusionBuffer, IndexList& list)
{
    if (IUmbra* umbra = GetIUmbra())
        umbra->CullDynamicObjectsUmbra(bounds, occlusionBuffer, list);
}

// The tests that need no bounds: layer mask, a live renderer and the LOD mask. Layer 8, for
// example, needs bit 0x100 in cullingMask.
bool IsNodeVisibleFast(const SceneNode& node, const SceneCullingParameters& parameters)
{
    if ((parameters.cullingMask & (1u << (node.layer & 31))) == 0 || node.renderer == nullptr || node.pendingRemoval)
        return false;
    if (node.lodIndexMask == 0)
        return true;
    // A cull without LOD data (no LOD group manager filled a mask array for
    // it) keeps nodes of LOD groups visible.
    if (parameters.lodDataArray == nullptr)
        return true;
    // One byte per LOD group holds its active levels. A node with mask 2 is kept when the group's
    // byte is 3 (2 & 3 = 2) and dropped when it is 4 (2 & 4 = 0).
    const uint8_t* masks = static_cast<const uint8_t*>(parameters.lodDataArray[node.lodGroupManagerIndex].lodData);
    return masks == nullptr || (node.lodIndexMask & masks[node.lodGroupIndex]) != 0;
}

// Applies the per-layer distance limit, the part of the visibility test that reads the bounds.
bool IsNodeVisibleSlow(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters)
{
    const float distance = parameters.layerFarCullDistances[node.layer & 31];
    if (parameters.layerCull == CullingParameters::kLayerCullSpherical)
    {
        // In spherical mode zero means the layer has no limit; without this exit nearly everything
        // on it would be culled.
        if (distance == 0.0f)
            return true;
        // Measures to the centre of the bounds, so a large object can vanish while its near side
        // is still within range. Squares avoid a root: at distance 50 the limit is 2500.
        return SqrMagnitude(bounds.GetCenter() - parameters.position) <= distance * distance;
    }
    // Reuses the normal of culling plane 5 with the layer's value as the plane's distance term.
    // Zero is not special here, unlike in spherical mode.
    if (parameters.layerCull == CullingParameters::kLayerCullPlanar)
        return InsideOnePlane(bounds, Plane(parameters.cullingPlanes[5].normal, distance));
    return true;
}

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters)
{
    return IsNodeVisibleFast(node, parameters) && IsNodeVisibleSlow(node, bounds, parameters);
}

// Starts a new list at out.indices[0] and overwrites its size, so out needs room for end - start
// indices.
void ProcessIndexListIsNodeVisibleStep1(const SceneCullingParameters& parameters, const SceneNode* nodes,
                                        size_t start, size_t end, IndexList& out)
{
    int size = 0;
    for (size_t i = start; i < end; ++i)
        if (IsNodeVisibleFast(nodes[i], parameters))
            out.indices[size++] = (int)i;
    out.size = size;
}

void ProcessIndexListIsNodeVisibleStep2(const SceneCullingParameters& parameters, const SceneNode* nodes,
                                        const AABB* bounds, IndexList& list)
{
    FilterIndexList(list, [&](int i) { return IsNodeVisibleSlow(nodes[i], bounds[i], parameters); });
}

// Both steps in one pass, for a list that was already culled by the occlusion query; it makes no
// frustum test of its own.
void ProcessIndexListIsNodeVisibleInOut(const SceneCullingParameters& parameters, const SceneNode* nodes,
                                        const AABB* bounds, IndexList& list)
{
    FilterIndexList(list, [&](int i) { return IsNodeVisible(nodes[i], bounds[i], parameters); });
}

void CullObjectsWithoutUmbra(const CullingParameters& parameters, const AABB* bounds, IndexList& list)
{
    FilterIndexList(list, [&](int i) {
        return IntersectAABBPlaneBoundsOptimized(bounds[i], parameters.optimizedPlanes, parameters.cullingPlaneCount);
    });
}

// A negative workerCount leaves the number of workers to the job system's helper; CullDynamicScene
// passes 0 when there is no job queue.
int ConfigureCullingBlockRanges(BlockRange* ranges, size_t n, bool singleBlock, int workerCount)
{
    if (singleBlock)
        return ConfigureBlockRanges(ranges, n, 1);
    const int jobs = workerCount < 0 ? CalculateJobCountWithMinIndicesPerJob((int)n, kMinCullingIndicesPerJob)
                                     : CalculateJobCountWithMinIndicesPerJob((int)n, kMinCullingIndicesPerJob,
                                                                             workerCount);
    return ConfigureBlockRanges(ranges, n, jobs);
}

// The dependency must cover the occlusion query, whose combine job settles useUmbraOcclusion and
// the static list. The fence is left untouched if all lists are empty. The output has to stay
// alive until the fence completes.
void CullDynamicScene(JobFence& fence, const JobFence& dependency, const SceneCullingParameters& parameters,
                      CullingOutput& output)
{
    const int listCount = CountListsWithValidRendererCount(parameters.renderers);
    if (listCount == 0)
        return;
    const bool jobs = JobQueueCreated();
    IUmbra* umbra = GetIUmbra();
    const void* occlusion = output.umbraVisibility != nullptr && umbra != nullptr
                                ? umbra->GetUmbraVisibilityOutputBuffer(output.umbraVisibility)
                                : nullptr;
    // The set is opened for exactly the lists the loop schedules: the count and the loop skip the
    // same empty ones.
    if (jobs)
        BeginJobSet(fence, listCount);
    for (int list = 0; list < kVisibleListCount; ++list)
    {
        const RendererCullData& cullData = parameters.renderers[list];
        if (cullData.rendererCount == 0)
            continue;
        CullingJobData* data = ORVEL_NEW_ALIGNED(CullingJobData, kMemTempJobAlloc, 16)();
        data->parameters = parameters;
        data->cullData = &parameters.renderers[list];
        data->useUmbraOcclusion = &output.useUmbraOcclusion;
        data->listIndex = list;
        data->output = &output.visible[list];
        // The occlusion query's combine job may still clear the flag: what is
        // decided now rests on the visibility object, which stays for the cull.
        data->occlusionBuffer = occlusion;
        // With occlusion the static block normally returns at once, so splitting it would only add
        // empty jobs. If the query fails, this one block culls the whole list.
        const bool single = list == kStaticRenderers && occlusion != nullptr;
        data->jobCount = ConfigureCullingBlockRanges(data->ranges, (size_t)cullData.rendererCount, single,
                                                     jobs ? -1 : 0);
        if (!jobs)
        {
            for (int b = 0; b < data->jobCount; ++b)
                CullDynamicObjectsJob(data, (unsigned)b);
            CullDynamicSceneCombineJob(data);
            continue;
        }
        ScheduleJobForEachJobSetInternal(fence, &CullDynamicObjectsJob, data, data->jobCount, dependency,
                                         &CullDynamicSceneCombineJob, kJobPriorityNormal);
    }
    if (jobs)
        EndJobSet(fence, kJobPriorityNormal);
}

int CountListsWithValidRendererCount(const RendererCullData* lists)
{
    int count = 0;
    for (int i = 0; i < kVisibleListCount; ++i)
        if (lists[i].rendererCount != 0)
            ++count;
    return count;
}

// Sets or clears only the bits of mask, so results of other masks survive: with mask 4, a visible
// sphere turns 1 into 5, and a hidden one turns 5 back into 1 if clearWhenInvisible is set.
// Otherwise a hidden sphere keeps its old bits.
void CullBoundingSpheresWithoutUmbra(const CullingParameters& parameters, const Vector4f* spheres, int start, int end,
                                     uint8_t* results, uint8_t mask, bool clearWhenInvisible)
{
    for (int i = start; i < end; ++i)
    {
        const math::_float4 sphere(spheres[i].x, spheres[i].y, spheres[i].z, spheres[i].w);
        if (IntersectSpherePlaneBoundsOptimized(sphere, parameters.optimizedPlanes, parameters.cullingPlaneCount))
            results[i] |= mask;
        else if (clearWhenInvisible)
            results[i] &= (uint8_t)~mask;
    }
}

// Builds a fresh list from the planes alone; the renderer, layer and distance rules are applied by
// CullCastersCommon.
void CullShadowCastersWithoutUmbra(IndexList& out, const SceneCullingParameters& parameters, const AABB* bounds,
                                   size_t start, size_t end)
{
    int size = 0;
    for (size_t i = start; i < end; ++i)
        if (IntersectAABBPlaneBoundsOptimized(bounds[i], parameters.optimizedPlanes, parameters.cullingPlaneCount))
            out.indices[size++] = (int)i;
    out.size = size;
}

// Returns true when the node stays a caster. These rules are shared by all three light types and
// do not look at the light's shape.
bool CullCastersCommon(const ShadowCullContext& context, const SceneNode& node, const AABB& bounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || renderer->m_CastShadows == 0)
        return false;
    if (context.excludeLightmapped && renderer->m_LightmapIndex != kNoStaticLightmap)
        return false;
    if ((context.cullingMask & (1u << (node.layer & 31))) == 0)
        return false;
    const ShadowCullData& data = *context.shadowCullData;
    const float distance = data.layerCullDistances[node.layer & 31];
    // Zero means no limit in both modes here, so it is checked before either distance test.
    if (distance == 0.0f)
        return true;
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.GetCenter() - data.eyePos) <= distance * distance;
    // The layer distance is added to baseFarDistance to place the plane: 50 with a base of 10
    // gives 60.
    return InsideOnePlane(bounds, Plane(data.shadowCullPlanes[5].normal, distance + data.baseFarDistance));
}

void CullDirectionalShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                            DirectionalCullContext& context)
{
    FilterIndexList(list, [&](int i) { return CullCastersCommon(context, nodes[i], bounds[i]); });
}

// The sphere test comes second, so it runs only for nodes that pass the common rules.
void CullPointShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, PointCullContext& context)
{
    FilterIndexList(list, [&](int i) {
        return CullCastersCommon(context, nodes[i], bounds[i]) && IntersectAABBSphere(bounds[i], context.lightSphere);
    });
}

// Tests casters twice against the light's frustum: first the world bounds, then the local box,
// which fits a rotated object more tightly than its world box.
void CullSpotShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, SpotCullContext& context)
{
    FilterIndexList(list, [&](int i) {
        if (!CullCastersCommon(context, nodes[i], bounds[i]))
            return false;
        if (!IntersectAABBFrustumFull(bounds[i], context.frustumPlanes))
            return false;
        BaseRenderer& renderer = *nodes[i].renderer;
        const TransformInfo& info = renderer.m_TransformInfo;
        Matrix4x4f lightSpace, full;
        // Projection, then world-to-light, then the object's world matrix: the product takes local
        // points straight to clip space, so the planes extracted from it are in the renderer's
        // local space and can be tested against localAABB. Another order would put them in the
        // wrong space.
        MultiplyMatrices4x4(&context.projectionMatrix, &context.worldToLightMatrix, &lightSpace);
        MultiplyMatrices4x4(&lightSpace, &info.worldMatrix, &full);
        Plane planes[6];
        ExtractProjectionPlanes(full, planes);
        return IntersectAABBFrustumFull(info.localAABB, planes);
    });
}
