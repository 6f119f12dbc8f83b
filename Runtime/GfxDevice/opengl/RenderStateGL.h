#pragma once

// The render-state part of the legacy GL device's cached state: what GL was last
// told, so that setters issue a GL call only for a change. "Unset" values force
// the next setter to issue its call.

#include <cstdint>

#include "Runtime/GfxDevice/opengl/DeviceStateObjectsGL.h"
#include "Runtime/Math/Rect.h"

struct GraphicsCaps;

struct RenderStateGL
{
    int32_t depthFunc = -1;
    int32_t depthWrite = -1;
    int32_t blending = -1;
    uint32_t srcColor = ~0u, dstColor = ~0u, srcAlpha = ~0u, dstAlpha = ~0u;
    uint32_t colorEquation = ~0u, alphaEquation = ~0u;
    int32_t cullMode = -1;
    float polygonOffsetFactor = -1000.0f, polygonOffsetUnits = -1000.0f;
    uint32_t colorMask = ~0u;
    int32_t stencilReference = -1;
    bool srgbWriteRequested = false;
    uint32_t srgbWriteApplied = ~0u;
    /// Non-zero while only linear colour targets (not the back buffer) are bound.
    uint32_t linearTargetActive = ~0u;
    bool wireframe = false;
    int32_t scissor = -1;
    RectT<int> viewport, scissorRect;

    const DeviceBlendStateGL* currentBlend = nullptr;
    const DeviceDepthStateGL* currentDepth = nullptr;
    const DeviceStencilStateGL* currentStencil = nullptr;
    const DeviceRasterState* currentRaster = nullptr;
};

/// The biases and the forced cull mode (-1 = none) the raster state is combined with.
struct RasterOverridesGL
{
    float globalDepthBias = 0.0f;
    float globalSlopeDepthBias = 0.0f;
    int32_t forcedCullMode = -1;
};

namespace legacyGL
{
/// Forgets what GL was told (the current blend, stencil and raster objects are kept).
void InvalidateRenderState(RenderStateGL& state);
/// targetHasColor: whether the active render target has a colour buffer
/// (without one the colour writes are masked off).
void ApplyBlendState(RenderStateGL& state, const DeviceBlendStateGL* blend, bool targetHasColor, const GraphicsCaps& caps);
void ApplyDepthState(RenderStateGL& state, const DeviceDepthStateGL* depth);
void ApplyStencilState(RenderStateGL& state, const DeviceStencilStateGL* stencil, int reference);
void ApplyRasterState(RenderStateGL& state, const DeviceRasterState* raster, const RasterOverridesGL& overrides);

/// sRGB writes, where the caps report sRGB framebuffers: the request, turned
/// off while only linear targets are bound when the caps ask for it.
void SetSRGBWrite(RenderStateGL& state, bool on, const GraphicsCaps& caps);
void UpdateSRGBWrite(RenderStateGL& state, const GraphicsCaps& caps);
bool GetSRGBWrite(const RenderStateGL& state, const GraphicsCaps& caps);

void SetWireframe(RenderStateGL& state, bool on);

/// The viewport is given to GL every time; the scissor test is switched on
/// and off only on change.
void SetViewport(RenderStateGL& state, const RectT<int>& rect);
void SetScissorRect(RenderStateGL& state, const RectT<int>& rect);
void DisableScissor(RenderStateGL& state);
inline bool IsScissorEnabled(const RenderStateGL& state) { return state.scissor == 1; }

/// Clear flags: 1 colour, 2 depth, 4 stencil.
void ClearBuffers(RenderStateGL& state, uint32_t flags, const float color[4], float depth, int stencil, bool targetHasColor);
} // namespace legacyGL
