#pragma once

// The culling of a camera's five renderer lists into visible lists (one job
// set, up to 16 jobs per list, each filtering a block of nodes through a fixed
// chain of tests and a combine that compacts), the node visibility tests that
// other culling reuses, and the shadow-caster tests of each light type.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/RenderRecords/CullingTypes.h"

struct ShadowCullData;

enum
{
    kMinCullingIndicesPerJob = 256,
    kMaxCullingJobsPerList = 16
};

bool IsNodeVisibleFast(const SceneNode& node, const SceneCullingParameters& parameters);
bool IsNodeVisibleSlow(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters);
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters);

/// Writes every index in [start, end) whose node passes the fast test, in order, and sets the size.
void ProcessIndexListIsNodeVisibleStep1(const SceneCullingParameters& parameters, const SceneNode* nodes,
                                        size_t start, size_t end, IndexList& out);
/// Keeps the indices that pass the slow (layer distance) test.
void ProcessIndexListIsNodeVisibleStep2(const SceneCullingParameters& parameters, const SceneNode* nodes,
                                        const AABB* bounds, IndexList& list);
/// Keeps the indices that pass both tests.
void ProcessIndexListIsNodeVisibleInOut(const SceneCullingParameters& parameters, const SceneNode* nodes,
                                        const AABB* bounds, IndexList& list);
/// Keeps the indices whose bounds pass the culling planes.
void CullObjectsWithoutUmbra(const CullingParameters& parameters, const AABB* bounds, IndexList& list);

/// The occlusion query of the static list on up to 6 jobs (output's own
/// visibility object for job 0); a failed query clears useUmbraOcclusion.
void CullStaticSceneWithUmbra(JobFence& fence, const SceneCullingParameters& parameters, CullingOutput& output);
/// Keeps the indices whose bounds the occlusion buffer sees (the occlusion module's).
void CullDynamicObjectsUmbra(const AABB* bounds, const void* occlusionBuffer, IndexList& list);

/// The block split of one list of n indices: one block for the occlusion-culled
/// static list, else at least 256 indices per job (at most 16 and 2 x workers + 2
/// jobs; one without workers). workerCount < 0 uses the job queue's.
int ConfigureCullingBlockRanges(BlockRange* ranges, size_t n, bool singleBlock, int workerCount = -1);

/// Culls the five renderer lists into output on jobs behind dependency (the
/// occlusion query); fence names the job set. Empty lists schedule nothing.
void CullDynamicScene(JobFence& fence, const JobFence& dependency, const SceneCullingParameters& parameters,
                      CullingOutput& output);
/// The number of the five lists whose renderer count is not 0.
int CountListsWithValidRendererCount(const RendererCullData* lists);

/// Culling groups: for each sphere i in [start, end) visible through the planes,
/// sets mask in results[i]; else clears it when clearWhenInvisible.
void CullBoundingSpheresWithoutUmbra(const CullingParameters& parameters, const Vector4f* spheres, int start, int end,
                                     uint8_t* results, uint8_t mask, bool clearWhenInvisible);

/// What the caster tests of one light read.
struct ShadowCullContext
{
    const ShadowCullData* shadowCullData;
    bool excludeLightmapped;
    uint32_t cullingMask;
};
struct DirectionalCullContext : ShadowCullContext
{
};
struct PointCullContext : ShadowCullContext
{
    Sphere lightSphere;
};
struct SpotCullContext : ShadowCullContext
{
    Matrix4x4f worldToLightMatrix;
    Matrix4x4f projectionMatrix;
    Plane frustumPlanes[6];
};

/// Writes every index in [start, end) whose bounds pass the planes and sets the size.
void CullShadowCastersWithoutUmbra(IndexList& out, const SceneCullingParameters& parameters, const AABB* bounds,
                                   size_t start, size_t end);
/// Shadow mode, lightmapped exclusion, layer, then the layer's shadow distance.
bool CullCastersCommon(const ShadowCullContext& context, const SceneNode& node, const AABB& bounds);
void CullDirectionalShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                            DirectionalCullContext& context);
void CullPointShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, PointCullContext& context);
/// Also tests each caster's local bounds against the light frustum in the renderer's own space.
void CullSpotShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, SpotCullContext& context);
