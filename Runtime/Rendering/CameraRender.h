#pragma once

// What a render outside the camera loop saves of the device and the render
// manager before it starts, and puts back when it is done.

#include <cstdint>

#include "Runtime/RenderRecords/RenderStateHooks.h"

struct ShaderPassContext;

void StoreRenderState(CameraRenderOldState& state, ShaderPassContext& context);
void RestoreRenderState(CameraRenderOldState& state, ShaderPassContext& context);

class Behaviour;
class Camera;
/// Draws the lens flares the current camera sees.
void RenderFlares();
/// Lets the flare and halo passes read cameras (installed before main).
bool InstallLightingCameraHooks();
/// Draws an enabled GUI layer (class 92) of the camera's game object. The GUI
/// area installs it at its class initialisation; while none is installed the
/// camera draws no GUI layer.
typedef void (*RenderGUILayerHook)(Behaviour& layer);
void SetRenderGUILayerHook(RenderGUILayerHook hook);
RenderGUILayerHook GetRenderGUILayerHook();
