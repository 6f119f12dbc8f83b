#pragma once

// The results of a camera's culling, and the scene cull that fills them: the
// dynamic culling, the visible-node jobs, the lights, the OnWillRenderObject
// pass and the per-type renderer callbacks.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/RenderRecords/CullingTypes.h"

class BaseRenderer;
class Camera;
struct ShadowCullData;

/// One active light that casts visible shadows.
struct ShadowedLight
{
    int32_t activeLightIndex;
    CullingOutput visibleCasters;
    bool flag;
    JobFence cullFence;
    void* shadowCuller;
    /// This light's copy of the camera's scene culling parameters, with the caster cull planes.
    SceneCullingParameters cullParameters;
};

struct CullResults
{
    JobFence occlusionFence;
    JobFence dynamicCullingFence;
    CullingOutput output;
    bool isUsingOcclusion = false;
    void* umbraVisibility = nullptr;
    JobFence sceneNodesFence;
    dynamic_array<VisibleNode> nodes;
    dynamic_array<BaseRenderer*> needsCullCallback;
    dynamic_array<BaseRenderer*> rendererCullCallbacks[kRendererTypeCount];
    ActiveLights activeLights;
    JobFence perObjectLightFence;
    dynamic_array<CulledLight> perObjectLights;
    dynamic_array<uint32_t> perObjectLightOffsets;
    dynamic_array<ShadowedLight, 16> shadowedLights;
    SceneCullingParameters sceneCullParameters;
    dynamic_array<LODDataEntry> lodDataArray;
    dynamic_array<SceneNode> treeSceneNodes;
    dynamic_array<AABB> treeBoundingBoxes;
    ShadowCullData* shadowCullData = nullptr;
    JobFence shadowCasterFence;
    dynamic_array<int> combinedVisibleCasters[2];
    /// The visible dynamic nodes of lists 1-4 as one index range, and every dynamic node's
    /// box as minimum then maximum (for the occlusion shadow culler).
    dynamic_array<int> combinedDynamicVisibleList;
    dynamic_array<Vector3f> dynamicNodeBounds;
    JobFence shadowCullerInputFence;
    ShaderReplaceData replacement;
    bool isComplete = false;

    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    /// Clears the light counts; with occlusion data sizes list 0 by it.
    void Init(void* umbraTome);
    /// Sizes the culling outputs by the five renderer lists.
    void InitDynamic(const RendererCullData* cullData);
};

/// Appends a zeroed shadowed light; the caller sets its index.
ShadowedLight& AppendShadowedLight(dynamic_array<ShadowedLight, 16>& lights);

void SyncFenceCullResults(CullResults& results);
/// The LOD fade of a scene node under the cull's LOD data (kLODFadeDisabled outside a LOD group).
float NodeLODFade(const SceneNode& node, const CullResults& results);
void CullScene(SceneCullingParameters& parameters, const Camera* camera, CullResults& results);
/// Schedules the visible-node jobs under the scene-node fence; returns at once.
void PrepareSceneNodes(CullResults* results);
void CullLights(SceneCullingParameters& parameters, CullResults& results);
void CullIntermediateRenderersOnly(SceneCullingParameters& parameters, CullResults& results);
void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers);

/// The index ranges the visible nodes of one list of n are split into (at most
/// 16); returns their count. workerCount < 0 uses the job queue's.
int ConfigureVisibleNodeRanges(BlockRange* ranges, size_t n, int workerCount = -1);
/// Marks the active lights [begin, end) whose two shadow flags are set and whose
/// light's shadow type is not none as shadowed; returns how many were appended.
size_t AddShadowedLights(CullResults& results, size_t begin, size_t end);
