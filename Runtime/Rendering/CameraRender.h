#pragma once

// What a render outside the camera loop saves of the device and the render
// manager before it starts, and puts back when it is done.

#include <cstdint>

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

void StoreRenderState(CameraRenderOldState& state, ShaderPassContext& context);
void RestoreRenderState(CameraRenderOldState& state, ShaderPassContext& context);

class Behaviour;
class Camera;
/// Draws the lens flares the current camera sees (records "RenderFlares" until flares land).
void RenderFlares();
/// Draws the GUI layer's elements for camera (records "RenderGUILayer" until the GUI layer lands).
void RenderGUILayer(Behaviour& layer, Camera& camera);
