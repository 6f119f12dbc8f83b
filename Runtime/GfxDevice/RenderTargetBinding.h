#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"

class GfxDevice;

namespace GraphicsHelper
{
/// Binds surfaces directly, consuming their pending load and store actions; count is at most 8.
void SetRenderTargets(GfxDevice& device, int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                      int mipLevel, CubemapFace face, unsigned flags);
}
