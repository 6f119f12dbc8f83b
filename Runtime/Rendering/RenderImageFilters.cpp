// How a camera's render loop runs one of its image-filter lists: the command
// buffers around it, the copy of the screen into the chain's source when the
// camera composites through the screen, the chain itself and, after the opaque
// list, the texture the transparent queues render into.

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
enum
{
    kEventBeforeOpaqueImageFilters = 12,
    kEventAfterOpaqueImageFilters = 13,
    kEventBeforeImageFilters = 18,
    kEventAfterImageFilters = 19
};
}

void RenderImageFilters(RenderLoop& loop, RenderTexture* finalTarget, bool opaque)
{
    if (loop.m_Camera == nullptr)
        return;
    Camera& camera = *loop.m_Camera;
    ShaderPassContext& context = *g_SharedPassContext;
    RenderEventsContext& events = camera.GetRenderEventsContext();
    events.ExecuteCommandBuffers(opaque ? kEventBeforeOpaqueImageFilters : kEventBeforeImageFilters, context, nullptr,
                                 camera.GetInstanceID());

    const bool needsTexture = camera.CalculateNeedsToRenderIntoRT();
    ImageFilters& filters = GetRenderLoopImageFilters(loop);
    const bool anyFilters = !filters.IsEmpty();
    const bool compositesThroughScreen = anyFilters && camera.GetUsesScreenForCompositing(needsTexture);
    if (compositesThroughScreen)
    {
        RenderTexture* source = opaque ? (filters.GetOpaqueFilters().empty() ? nullptr : filters.GetTargetBeforeOpaque())
                                       : filters.GetTargetAfterOpaque(needsTexture, true);
        if (source != nullptr)
        {
            GfxDevice& device = GetGfxDevice();
            device.IgnoreNextUnresolveOnCurrentRenderTarget();
            RectT<int> rect = RectfToRectInt(camera.GetCameraRect());
            ApplyViewportOffsetIfNeeded(device, rect);
            rect.width = std::min(rect.width, source->GetGLWidth());
            rect.height = std::min(rect.height, source->GetGLHeight());
            source->GrabPixels(rect.x, rect.y, rect.width, rect.height);
            source->CorrectVerticalTexelSize(false);
        }
    }

    const bool usesScreen = compositesThroughScreen;
    filters.DoRender(finalTarget, needsTexture, opaque, usesScreen, camera.GetUsingHDR());
    if (opaque && !usesScreen)
    {
        // Without prepared targets (no filters, no texture needed) the camera keeps its target.
        if (RenderTexture* afterOpaque = filters.GetTargetAfterOpaque(needsTexture, false))
            camera.SetCurrentTargetTexture(afterOpaque);
    }

    events.ExecuteCommandBuffers(opaque ? kEventAfterOpaqueImageFilters : kEventAfterImageFilters, context, nullptr,
                                 camera.GetInstanceID());
}
