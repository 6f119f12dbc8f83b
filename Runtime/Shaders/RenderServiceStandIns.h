#pragma once

// What grab passes use of the temporary render-texture pool, in its smallest
// recording form until it exists; the camera and render manager are the
// rendering area's.

#include <vector>

#include "Runtime/GfxDevice/ServiceStandIns.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtil.h"
#include "Runtime/Rendering/RenderManager.h"

class GfxDevice;

/// The pool of temporary render textures.
class RenderBufferManager
{
public:
    /// A temporary texture, or null when the pool is told to fail.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int format, unsigned flags,
                                 int readWriteMode, int antiAliasing);
    void ReleaseTempBuffer(RenderTexture* texture);
    /// Frees every texture still out.
    void Reset();

    bool failRequests = false;
    std::vector<RenderTexture*> taken;
    std::vector<RenderTexture*> released;
};
RenderBufferManager& GetRenderBufferManager();
