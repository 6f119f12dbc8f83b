#pragma once

// Services of later issues that the renderer base and the camera call, in
// their least form under their final names: the shadow-map cache, the scene
// settings' occlusion data,
// the depth and replacement passes, reflection probes and billboards. Each does
// nothing beyond what is said here; its owner replaces it. The render loop
// (RenderLoop.h), the image filters and the intermediate renderers are
// complete (ImageFilters.h, IntermediateRenderer.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderingCommandBuffer.h"

class AABB;
class Camera;
class Transform;
class RenderTexture;
class Shader;
struct ShaderPassContext;
struct CameraRenderingParams;
class BuiltinShaderParamValues;
class ShaderKeywordSet;
struct SceneNode;

/// A camera's cache of shadow maps.
struct ShadowMapCache
{
    int clears = 0;
};
ShadowMapCache* CreateShadowMapCache();
void DestroyShadowMapCache(ShadowMapCache* cache);
void ClearShadowMapCache(ShadowMapCache* cache);

/// The calls that the stand-ins above and below (and the path loops and passes
/// declared in RenderLoop.h) record, in order, as "Name(arguments)" texts; tests
/// read and clear it.
std::vector<std::string>& GetRenderStandInCalls();

struct CullResults;
struct ShaderReplaceData;
struct VisibleNode;
/// Draws the visible nodes into the bound depth target (records "RenderSceneDepthPass").
void RenderSceneDepthPass(CullResults& results, ShaderPassContext& context);
/// Draws the visible nodes with shader chosen by tag (records "RenderSceneShaderReplacement").
void RenderSceneShaderReplacement(CullResults& results, Shader* shader, const char* tag,
                                  ShaderPassContext& context);

/// The reflection probe chosen for an anchor and bounds; false (none) here.
bool FindProbeFromAnchor(Transform* anchor, const AABB& bounds, uint64_t& probeID, int32_t& probeIndex);

namespace BillboardBatchManager
{
/// Sets the billboard keyword and built-in values for a camera (nothing here).
void SetBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                             const CameraRenderingParams& params, const Vector3f& cameraPosition);
}
