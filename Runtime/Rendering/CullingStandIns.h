#pragma once

// Services of later issues that camera culling calls, in their least form
// under their final names (shadow culling is ShadowCulling.h).
// Each does only what is said here; its owner replaces it. The per-object
// light lists are built in Runtime/Lighting/PerObjectLightCulling.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/PerObjectLightCulling.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Rendering/Records/CullingTypes.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/SceneCulling.h"
#include "Runtime/Rendering/Records/ShadowCullData.h"
#include "Runtime/Rendering/ShadowCulling.h"

class BaseRenderer;
class Camera;
class IntermediateRenderers;
class Shader;
struct CullResults;
struct SceneCullingParameters;
struct ShaderReplaceData;
struct ShadowedLight;
struct ActiveLights;
