#pragma once

// Services of later issues that the renderer base and the camera call, in
// their least form under their final names: the scene settings' occlusion data,
// the camera's calls of the depth and replacement passes. Each does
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
#include "Runtime/Rendering/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Trees/Shading/BillboardBatchManager.h"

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

/// The calls that the stand-ins above and below (and the path loops and passes
/// declared in RenderLoop.h) record, in order, as "Name(arguments)" texts; tests
/// read and clear it.
std::vector<std::string>& GetRenderStandInCalls();

struct CullResults;
struct ShaderReplaceData;
struct VisibleNode;
/// The camera's depth texture: the depth pass over the visible nodes (also records "RenderSceneDepthPass").
void RenderSceneDepthPass(CullResults& results, ShaderPassContext& context);
/// The camera's depth-normals texture: the replacement pass over the visible nodes with shader chosen by tag
/// (also records "RenderSceneShaderReplacement").
void RenderSceneShaderReplacement(CullResults& results, Shader* shader, const char* tag,
                                  ShaderPassContext& context);

