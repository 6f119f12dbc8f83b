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
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/TreeShading/BillboardBatchManager.h"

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

/// Where the depth and replacement passes below say that they run ("RenderSceneDepthPass",
/// "RenderSceneShaderReplacement"): a trace only tests install (with the
/// command buffers' event hook, RenderingCommandBuffer.h). Null, the player's
/// state, keeps nothing.
typedef void (*RenderPassTraceFunc)(const char* pass);
extern RenderPassTraceFunc gRenderPassTrace;

struct CullResults;
struct ShaderReplaceData;
struct VisibleNode;
/// The camera's depth texture: the depth pass over the visible nodes (traced as "RenderSceneDepthPass").
void RenderSceneDepthPass(CullResults& results, ShaderPassContext& context);
/// The camera's depth-normals texture: the replacement pass over the visible nodes with shader chosen by tag
/// (traced as "RenderSceneShaderReplacement").
void RenderSceneShaderReplacement(CullResults& results, Shader* shader, const char* tag,
                                  ShaderPassContext& context);

