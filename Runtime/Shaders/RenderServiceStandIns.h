#pragma once

// What grab passes use of the camera, the render manager and the temporary
// render-texture pool: the camera and render manager are the rendering area's,
// the pool the texture area's.

#include "Runtime/GfxDevice/ServiceStandIns.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Records/CameraUtil.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
