#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/Color.h"

class ChannelAssigns;
class GfxDevice;
class ShaderPropertySheet;
struct ShaderPassContext;

// Device helpers shared by the render loops, image filters and device back
// ends: clearing the current target, the full-screen quad, binding surfaces
// without render-texture bookkeeping and gathering program parameters.
namespace GraphicsHelper
{
/// The device's clear, or the clear quad where the device cannot clear part of a target.
void Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil, ShaderPassContext& context);
/// Draws the pass clearFlags & 7 of the screen-clear shader over the viewport.
void ClearByDrawingQuad(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil,
                        ShaderPassContext& context);
/// The unit quad with texture coordinates up to (u, v).
void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool invertY, float u, float v);
/// Gathers the parameter values of the six stages' sub-programs into buffer;
/// programs, params and data get each stage's entries (null for a stage without one).
void PrepareShaderParameterBuffer(dynamic_array<uint8_t>& buffer, GpuProgram** programs,
                                  const GpuProgramParameters** params, const uint8_t** data,
                                  Lumora::SubProgram* const* subPrograms, const ShaderPropertySheet* localProperties,
                                  const ShaderPropertySheet* globalProperties);
}
