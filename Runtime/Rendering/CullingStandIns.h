#pragma once

// Services of later issues that camera culling calls, in their least form
// under their final names: the renderer scene with its scene nodes, dynamic
// culling, culling groups, shadow culling (with SetupShadowCullData and
// IsObjectWithinShadowRange of ShadowCullData.h) and the per-object light
// lists. Each does only what is said here; its owner replaces it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Rendering/CullingTypes.h"
#include "Runtime/Rendering/ShadowCullData.h"

class BaseRenderer;
class Camera;
class IntermediateRenderers;
class Shader;
struct CullResults;
struct SceneCullingParameters;
struct ShaderReplaceData;
struct ShadowedLight;
struct ActiveLights;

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
    /// The scene's own intermediate renderers (none here).
    dynamic_array<SceneNode> intermediateNodes;
    dynamic_array<AABB> intermediateBounds;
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

/// Whether shadows are rendered at all: the quality level's "shadows" is not 0.
bool ShouldUseShadows(bool checkQuality);
void CullDirectionalShadowCasters(size_t shadowedLightCount, const SceneCullingParameters& parameters,
                                  CullResults& results);
void CullLocalLightShadowCasters(size_t begin, size_t end, bool forwardPath, CullResults& results);

/// Schedules the per-object light lists (nothing without lights).
void CullAllPerObjectLights(JobFence& fence, int renderingPath, const dynamic_array<VisibleNode>& visibleNodes,
                            const ActiveLights& activeLights, dynamic_array<CulledLight>& lights,
                            dynamic_array<uint32_t>& offsets);
