#pragma once

// What a render outside the camera loop saves of the device and the render
// manager before it starts, and puts back when it is done.

#include <cstdint>

#include "Runtime/Rendering/Records/RenderStateHooks.h"

struct ShaderPassContext;

void StoreRenderState(CameraRenderOldState& state, ShaderPassContext& context);
void RestoreRenderState(CameraRenderOldState& state, ShaderPassContext& context);

class Behaviour;
class Camera;
/// Draws the lens flares the current camera sees (records "RenderFlares" until flares land).
void RenderFlares();
/// Draws the GUI layer's elements for camera (records "RenderGUILayer" until the GUI layer lands).
void RenderGUILayer(Behaviour& layer, Camera& camera);
