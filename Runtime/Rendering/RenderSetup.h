#pragma once

// Per-object services of every render loop: the object's world matrix, the
// quality-dependent pass filter, the sub-shader under a replacement shader and
// the conversion of renderer arrays into render nodes.

#include <cstdint>

#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/ObjectMatrix.h"

class LightmapSettings;
class Matrix4x4f;
class RenderNodeQueue;
class Shader;
struct ShaderPassContext;
namespace Orvel
{
class Material;
}

/// Bits of the render options mask.
constexpr uint32_t kRenderOptionSoftVegetation = 1;

/// The current quality level's soft vegetation (bit 0) as the options mask.
uint32_t GetCurrentRenderOptions();
/// Whether the options pass `pass` of the material shader's active sub-shader
/// requires are all present in GetCurrentRenderOptions().
bool CheckShouldRenderPass(int pass, Orvel::Material& material);
/// The sub-shader an object with shader draws with under replacement (-1: not drawn).
int CalculateSubShaderIndexToUse(Shader* shader, Shader* replacementShader, int replacementTagID, int tagValue);
/// Converts renderers [begin, end) into nodes; the three optional arrays give
/// the caller values and the tag of each (-1 where absent).
void BatchConvertRenderers(RenderNodeQueue& queue, RendererType type, unsigned begin, unsigned end,
                           BaseRenderer** renderers, int* callerValues1, int* callerValues2, int* tags);

/// The lightmap keywords of one object and its lightmap textures bound to the device's
/// built-in textures. lightmapIndices: the static index in the low 16 bits, the dynamic
/// index in the high 16 bits.
void SetupObjectLightmaps(const LightmapSettings& settings, uint32_t lightmapIndices, ShaderPassContext& context);
/// The baked and realtime lightmap decode values of a render pass.
void SetupLightmaps(const LightmapSettings& settings, ShaderPassContext& context);
