#pragma once

// The render state a render outside the camera loop saves before it starts and
// puts back when it is done (the device's viewport, matrices and sRGB write, the
// active render texture, the current camera and the camera depth textures), and
// the hooks through which areas below the rendering area save and restore it.

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

struct ShaderPassContext;

struct CameraRenderOldState
{
    RectT<int> viewport;
    int camera = 0;
    int activeRenderTexture = 0;
    bool sRGBWrite = false;
    Matrix4x4f worldMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;
    ShaderPropertySheet::TextureProperty depthTexture = { 0, 0, 5, -1, -1, -1, -1 };
    ShaderPropertySheet::TextureProperty depthNormalsTexture = { 0, 0, 5, -1, -1, -1, -1 };
};

/// The rendering area's StoreRenderState and RestoreRenderState, for the areas
/// below it that render outside the camera loop (the ambient probe bake).
/// Installed before main by Runtime/Rendering/CameraRender.cpp; without them
/// nothing is stored and nothing is put back.
struct RenderStateHooks
{
    void (*store)(CameraRenderOldState& state, ShaderPassContext& context);
    void (*restore)(CameraRenderOldState& state, ShaderPassContext& context);
};
void SetRenderStateHooks(const RenderStateHooks& hooks);
const RenderStateHooks& GetRenderStateHooks();
