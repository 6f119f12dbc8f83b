#pragma once

// Services of later issues that camera culling calls, in their least form
// under their final names: the renderer scene with its scene nodes, dynamic
// culling, level-of-detail groups, culling groups, shadow culling and the
// active-light gathering. Each does only what is said here; its owner
// replaces it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Rendering/CullingTypes.h"

class BaseRenderer;
class Camera;
class IntermediateRenderers;
class Shader;
struct CullResults;
struct SceneCullingParameters;
struct ShaderReplaceData;
struct ShadowedLight;

/// One renderer of a renderer list.
struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    uint32_t layer = 0;
    uint16_t lodGroupManagerIndex = 0;
    uint16_t lodGroupIndex = 0;
    uint32_t lodMask = 0;
    bool needsWillRender = false;
};

namespace Orvel
{
/// The renderers of the scene: static and dynamic lists with their boxes.
class RendererScene
{
public:
    dynamic_array<SceneNode> staticNodes;
    dynamic_array<AABB> staticBounds;
    dynamic_array<SceneNode> dynamicNodes;
    dynamic_array<AABB> dynamicBounds;
    /// The scene's own intermediate renderers, culled and drawn by every camera.
    IntermediateRenderers& GetIntermediateRenderers();
    /// Destroys them all.
    void ClearIntermediateRenderers();
    void* umbraTome = nullptr;
    void* umbraPortalState = nullptr;
    int preventAddRemoveCount = 0;
    int recalculateCalls = 0;

    void RecalculateDirtyBounds() { ++recalculateCalls; }
    void SetPreventAddRemoveRenderer(bool prevent) { preventAddRemoveCount += prevent ? 1 : -1; }
};
RendererScene& GetRendererScene();
}

/// Culls the renderer lists 0 to 4 against the planes and layers of the
/// parameters into output (every list: no occlusion here); fence is set.
void CullDynamicScene(CullResults& results, const SceneCullingParameters& parameters, const JobFence& dependsOn);

namespace CullingGroupManager
{
/// Nothing: there are no culling groups yet.
void CullAndSendEvents(const SceneCullingParameters& parameters, int cameraInstanceID, const IndexList& staticOutput,
                       CullResults& results);
}

/// What shadow culling knows of the culled camera.
struct ShadowCullData
{
    const Camera* camera = nullptr;
    Vector3f eyePos;
    const Shader* replacementShader = nullptr;
    int replacementTag = -1;
};
void SetupShadowCullData(const Camera& camera, const Vector3f& position, const ShaderReplaceData& replacement,
                         const SceneCullingParameters& parameters, ShadowCullData& data);
/// Whether shadows are rendered at all: the quality level's "shadows" is not 0.
bool ShouldUseShadows(bool checkQuality);
void CullDirectionalShadowCasters(size_t shadowedLightCount, const SceneCullingParameters& parameters,
                                  CullResults& results);
void CullLocalLightShadowCasters(size_t begin, size_t end, bool forwardPath, CullResults& results);

/// One active light: a counted reference to its light's data (none here).
struct ActiveLight
{
    void* lightData = nullptr;
    ShadowedLight* shadowedLight = nullptr;
    bool shadowsInRange = false;
    bool isVisible = false;
    int shadowType = 0;
};

/// The active lights of one cull (directional first, then local).
struct ActiveLights
{
    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    bool hasShadowedDirLight = false;
    size_t numDirLights = 0;
    size_t numLocalLights = 0;
    dynamic_array<Vector4f> localLightSpheres;
};

/// The number of lights registered with the light manager (none here).
size_t CountRegisteredLights();
void FindActiveLights(dynamic_array<void*>& dirLights, dynamic_array<void*>& localLights,
                      dynamic_array<Vector4f>& spheres, const ShadowCullData* cullData);
void AddDirectionalLights(void* const* lights, size_t count, ActiveLights& activeLights);
void CullLocalLights(JobFence& fence, const SceneCullingParameters& parameters, const dynamic_array<Vector4f>& spheres,
                     IndexList& visible, IndexList& offscreen);
void AddActiveLocalLights(const dynamic_array<void*>& localLights, IndexList& visible, IndexList& offscreen,
                          ActiveLights& activeLights);
/// Schedules the per-object light lists (nothing without lights).
void CullAllPerObjectLights(JobFence& fence, int renderingPath, const dynamic_array<VisibleNode>& visibleNodes,
                            const ActiveLights& activeLights, dynamic_array<CulledLight>& lights,
                            dynamic_array<uint32_t>& offsets);
