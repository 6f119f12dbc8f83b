#include "Runtime/GfxDevice/RenderTargetBinding.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"

namespace GraphicsHelper
{
void SetRenderTargets(GfxDevice& device, int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                      int mipLevel, CubemapFace face, unsigned flags)
{
    GfxRenderTargetSetup setup = {};
    setup.colorCount = count < 8 ? count : 8;
    for (int i = 0; i < setup.colorCount; ++i)
    {
        setup.color[i] = colors[i];
        if (RenderSurfaceBase* surface = colors[i].object)
        {
            setup.colorLoadAction[i] = surface->loadAction;
            setup.colorStoreAction[i] = surface->storeAction;
            surface->loadAction = surface->storeAction = 0;
        }
    }
    setup.depth = depth;
    if (RenderSurfaceBase* surface = depth.object)
    {
        setup.depthLoadAction = surface->loadAction;
        setup.depthStoreAction = surface->storeAction;
        surface->loadAction = surface->storeAction = 0;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = (int32_t)face;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}
}
