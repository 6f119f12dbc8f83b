/*
 * Builds one list of lights for the visible nodes, in which each node's run is sorted by falling
 * sort key. CullAllPerObjectLights marks the nodes that need lights, splits them into ranges and
 * schedules PerObjectLightsJob once per range. Each job writes only its own light list, its own
 * slice of a shared offset buffer and the hasOffscreenLights flag of its own nodes.
 * PerObjectLightsCombineJob then joins the lists in range order, fills the final offsets and frees
 * the temporary data, so it must run after all the jobs.
 */
#include "Runtime/Lighting/PerObjectLightCulling.h"

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/LightProbeQueries.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
enum
{
    kMaxPerObjectLightJobs = 16,
    kNodeLightPairsPerJob = 500,
    kInitialLightsPerNode = 5,
    kPrePassSlot = 3,
    kDeferredSlot = 4,
    kLastOpaqueQueue = 2500,
    kFirstNoStaticLightmap = 65534
};

// Shared by the jobs of one call and freed by the combine job. Nodes, active lights and both
// outputs are held by pointer, so the caller must keep them alive and unmoved until the fence
// completes.
struct PerObjectLightsJobData
{
    // One bit per node: node 70 is bit 6 of word 2.
    dynamic_array<uint32_t> needsLights;
    const dynamic_array<VisibleNode>* nodes;
    const ActiveLights* lights;
    int32_t renderingPath;
    bool hasProbeTetrahedra;
    bool lightProbesBaked;
    dynamic_array<CulledLight>* outLights;
    dynamic_array<uint32_t>* outOffsets;
    dynamic_array<CulledLight>* jobLights[kMaxPerObjectLightJobs];
    // Each entry points into offsetBuffer at the start of that job's range; only offsetBuffer
    // itself is freed.
    uint32_t* jobOffsets[kMaxPerObjectLightJobs];
    uint32_t* offsetBuffer;
    BlockRange ranges[kMaxPerObjectLightJobs];
    int jobCount;

    PerObjectLightsJobData() : needsLights(kMemTempJobAlloc) {}
};

// Outside paths 2 and 3 every node needs lights. In those two, a node does without only if each of
// its materials stays in the opaque queues and its shader has a subshader for the path's slot; one
// failing material is enough to need them.
bool NodeNeedsLights(const VisibleNode& node, int renderingPath)
{
    if (renderingPath != 2 && renderingPath != 3)
        return true;
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr)
        return false;
    const int slot = renderingPath == 2 ? kPrePassSlot : kDeferredSlot;
    const int count = renderer->GetMaterialCount();
    for (int i = 0; i < count; ++i)
    {
        Orvel::Material* material = renderer->GetMaterial(i);
        if (material == nullptr)
            material = Orvel::Material::GetDefault();
        if (material == nullptr)
            continue;
        if (material->GetActualRenderQueue() > kLastOpaqueQueue)
            return true;
        const Shader* shader = material->GetShader();
        const Lumora::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
        if (parsed == nullptr || parsed->GetRenderPathSubShader(slot) == -1)
            return true;
    }
    return false;
}

// The world box test is a cheap early out. The second test builds the spot's frustum planes in the
// node's local space, by including the node's world matrix in the product, so the local box can be
// tested directly; it fits a rotated object more tightly than its world box.
bool SpotTouchesNode(const ActiveLight& light, const VisibleNode& node)
{
    if (!IntersectAABBAABB(node.transformInfo.worldAABB, light.boundingBox))
        return false;
    const SharedLightData& data = *light.lightData;
    const float range = data.m_Range;
    Matrix4x4f projection;
    // The near plane scales with range but has a floor of 0.0001: range 50 gives 0.0005, while
    // range 5 would give 0.00005 and is raised to 0.0001.
    projection.SetPerspectiveCotan(data.m_CotanHalfSpotAngle, std::max(range * 0.00001f, 0.0001f), range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f projectionFlip, lightSpace, full;
    MultiplyMatrices4x4(&projection, &flip, &projectionFlip);
    MultiplyMatrices4x4(&projectionFlip, &data.m_WorldToLocalMatrix, &lightSpace);
    MultiplyMatrices4x4(&lightSpace, &node.transformInfo.worldMatrix, &full);
    Plane planes[6];
    ExtractProjectionPlanes(full, planes);
    return IntersectAABBFrustumFull(node.transformInfo.localAABB, planes);
}

bool PointTouchesNode(const ActiveLight& light, const VisibleNode& node)
{
    const Sphere sphere(light.worldPosition, light.range);
    if (!IntersectAABBSphere(node.transformInfo.worldAABB, sphere))
        return false;
    return IntersectTransformedAABBSphere(node.transformInfo.localAABB, node.transformInfo.worldMatrix,
                                          (TransformType)node.transformInfo.transformType, sphere);
}

void PerObjectLightsJob(void* userData, unsigned jobIndex)
{
    PerObjectLightsJobData& data = *static_cast<PerObjectLightsJobData*>(userData);
    const BlockRange& range = data.ranges[jobIndex];
    dynamic_array<CulledLight>& out = *data.jobLights[jobIndex];
    uint32_t* offsets = data.jobOffsets[jobIndex];
    const ActiveLights& active = *data.lights;
    // Exclusive end index of each light group, which relies on the lights being stored in this
    // order. With 1 directional, 2 spot, 3 point, 1 offscreen spot and no offscreen point lights
    // the ends are 1, 3, 6, 7, 7, so light 6 is in group 3.
    const size_t groupEnds[5] = {
        active.numDirLights, active.numDirLights + active.numSpotLights,
        active.numDirLights + active.numSpotLights + active.numPointLights,
        active.numDirLights + active.numSpotLights + active.numPointLights + active.numOffscreenSpotLights,
        active.numDirLights + active.numSpotLights + active.numPointLights + active.numOffscreenSpotLights +
            active.numOffscreenPointLights };
    const size_t lightCount = std::min(groupEnds[4], active.lights.size());

    for (size_t i = 0; i < range.rangeSize; ++i)
    {
        const size_t n = range.startIndex + i;
        VisibleNode& node = const_cast<VisibleNode&>((*data.nodes)[n]);
        // Written before the node can be skipped, so a skipped node still gets a valid offset and
        // an empty run. The value counts from the start of this job's list until the combine job
        // adds the base.
        offsets[i] = (uint32_t)out.size();
        if (((data.needsLights[n >> 5] >> (n & 31)) & 1) == 0 || node.renderer == nullptr)
        {
            node.hasOffscreenLights = false;
            continue;
        }
        const BaseRenderer& renderer = *node.renderer;
        const uint32_t layerBit = 1u << ((uint32_t)renderer.GetLayer() & 31);
        // Lights with lightmapState 1 are left out for a renderer that has a baked lightmap index.
        // Light probes have the same effect, except in path 0, where such a renderer keeps these
        // lights.
        const bool skipBaked =
            renderer.m_LightmapIndex < kFirstNoStaticLightmap ||
            (data.renderingPath != 0 &&
             IsUsingLightProbesForRendering(&renderer, data.hasProbeTetrahedra, data.lightProbesBaked));
        const Vector3f center = node.transformInfo.worldAABB.GetCenter();
        const float c[3] = { center.x, center.y, center.z };
        const size_t first = out.size();
        bool offscreen = false;
        for (size_t l = 0; l < lightCount; ++l)
        {
            const ActiveLight& light = active.lights[l];
            if ((skipBaked && light.lightmapState == 1) || (light.cullingMask & layerBit) == 0)
                continue;
            // Directional lights, group 0, have no shape test: the state and layer checks above
            // decide alone.
            const int group = l < groupEnds[0] ? 0 : l < groupEnds[1] ? 1 : l < groupEnds[2] ? 2 : l < groupEnds[3] ? 3 : 4;
            if ((group == 1 || group == 3) && !SpotTouchesNode(light, node))
                continue;
            if ((group == 2 || group == 4) && !PointTouchesNode(light, node))
                continue;
            out.push_back(CulledLight{ (uint32_t)l, CalculatePerObjectLightSortKey(light, c) });
            offscreen = offscreen || group >= 3;
        }
        // Sorts only the entries this node added; earlier nodes' runs in the same list must keep
        // their places because their offsets are already stored.
        if (out.size() > first)
            std::sort(out.begin() + (ptrdiff_t)first, out.end(),
                      [](const CulledLight& a, const CulledLight& b) { return a.sortKey > b.sortKey; });
        node.hasOffscreenLights = offscreen;
    }
}

void PerObjectLightsCombineJob(void* userData)
{
    PerObjectLightsJobData* data = static_cast<PerObjectLightsJobData*>(userData);
    dynamic_array<CulledLight>& lights = *data->outLights;
    dynamic_array<uint32_t>& offsets = *data->outOffsets;
    const size_t nodeCount = data->nodes->size();
    size_t total = 0;
    for (int j = 0; j < data->jobCount; ++j)
        total += data->jobLights[j]->size();
    lights.clear();
    lights.reserve(total);
    // One entry more than there are nodes, so node n's lights are always offsets[n] up to but
    // excluding offsets[n + 1], the last node included.
    offsets.resize_uninitialized(nodeCount + 1);
    for (int j = 0; j < data->jobCount; ++j)
    {
        const BlockRange& range = data->ranges[j];
        // Number of lights from earlier jobs. If job 0 found 7 lights, a node at local offset 3 in
        // job 1 ends up at 10.
        const uint32_t base = (uint32_t)lights.size();
        for (size_t i = 0; i < range.rangeSize; ++i)
            offsets[range.startIndex + i] = data->jobOffsets[j][i] + base;
        const dynamic_array<CulledLight>& jobLights = *data->jobLights[j];
        lights.insert(lights.end(), jobLights.begin(), jobLights.end());
    }
    offsets[nodeCount] = (uint32_t)lights.size();

    ORVEL_FREE(kMemTempJobAlloc, data->offsetBuffer);
    for (int j = 0; j < data->jobCount; ++j)
        ORVEL_DELETE(data->jobLights[j], kMemTempJobAlloc);
    // Must come last, since the loop above still reads the job count and list pointers from data.
    ORVEL_DELETE(data, kMemTempJobAlloc);
}
}

// Aims at about 500 node-light pairs per job. 1000 nodes and 10 lights make 10000 pairs, hence 20
// jobs of 50 nodes. With 10 nodes and 1000 lights the division gives 0, which is raised to 1.
int CalculatePerObjectLightMinNodesPerJob(size_t nodeCount, size_t lightCount)
{
    const size_t pairs = lightCount * nodeCount;
    const size_t jobs = (pairs + kNodeLightPairsPerJob - 1) / kNodeLightPairsPerJob;
    const size_t perJob = jobs != 0 ? nodeCount / jobs : nodeCount;
    return (int)std::max<size_t>(1, perJob);
}

// A shadowed directional light counts 16 times its luminance, so 0.5 becomes 8. Other lights fade
// with the squared distance from the node's centre. The render mode bias is added last, so neither
// factor scales it.
float CalculatePerObjectLightSortKey(const ActiveLight& light, const float center[3])
{
    const SharedLightData* data = light.lightData;
    float importance = light.luminance;
    if (light.lightType == kLightDirectional)
    {
        if (data != nullptr && data->m_Shadows.m_Type != 0)
            importance *= 16.0f;
    }
    else
    {
        const float dx = center[0] - light.worldPosition.x;
        const float dy = center[1] - light.worldPosition.y;
        const float dz = center[2] - light.worldPosition.z;
        importance *= LightAttenuateApprox(dx * dx + dy * dy + dz * dz, light.range);
    }
    return importance + GetRenderModeSortBias((LightRenderMode)light.renderMode);
}

void CullAllPerObjectLights(JobFence& fence, int renderingPath, const dynamic_array<VisibleNode>& visibleNodes,
                            const ActiveLights& activeLights, dynamic_array<CulledLight>& lights,
                            dynamic_array<uint32_t>& offsets)
{
    const size_t nodeCount = visibleNodes.size();
    const size_t lightCount = activeLights.lights.size();
    // Nothing is scheduled here, and lights and offsets keep whatever they held before.
    if (nodeCount == 0 || lightCount == 0)
        return;

    PerObjectLightsJobData* data = ORVEL_NEW_ALIGNED(PerObjectLightsJobData, kMemTempJobAlloc, 16)();
    data->nodes = &visibleNodes;
    data->lights = &activeLights;
    data->renderingPath = renderingPath;
    // Read once before scheduling, so the jobs work from two fixed flags; missing settings count
    // as having no probes.
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    data->hasProbeTetrahedra = lightmapSettings != nullptr && lightmapSettings->HasLightProbeTetrahedra();
    data->lightProbesBaked = lightmapSettings != nullptr && lightmapSettings->AreLightProbesBaked();
    data->outLights = &lights;
    data->outOffsets = &offsets;
    const int minPerJob = CalculatePerObjectLightMinNodesPerJob(nodeCount, lightCount);
    data->jobCount = ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, nodeCount, minPerJob);
    data->offsetBuffer =
        static_cast<uint32_t*>(ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, nodeCount * sizeof(uint32_t), 16));
    for (int j = 0; j < data->jobCount; ++j)
    {
        data->jobLights[j] = ORVEL_NEW(dynamic_array<CulledLight>, kMemTempJobAlloc)(kMemTempJobAlloc);
        // Only a starting capacity, 250 entries for 50 nodes; the list grows if more lights pass.
        data->jobLights[j]->reserve(data->ranges[j].rangeSize * kInitialLightsPerNode);
        data->jobOffsets[j] = data->offsetBuffer + data->ranges[j].startIndex;
    }
    // Filled completely before scheduling: up to 32 nodes share a word, so setting bits from
    // parallel jobs could lose updates.
    data->needsLights.resize_initialized((nodeCount + 31) / 32, 0u);
    for (size_t n = 0; n < nodeCount; ++n)
        if (NodeNeedsLights(visibleNodes[n], renderingPath))
            data->needsLights[n >> 5] |= 1u << (n & 31);

    // Without a job queue everything runs here in the same order, so the outputs are complete on
    // return and the fence is not touched.
    if (!JobQueueCreated())
    {
        for (int j = 0; j < data->jobCount; ++j)
            PerObjectLightsJob(data, (unsigned)j);
        PerObjectLightsCombineJob(data);
        return;
    }
    ScheduleJobForEachInternal(fence, &PerObjectLightsJob, data, data->jobCount, &PerObjectLightsCombineJob,
                               kJobPriorityNormal);
}
