/*
 * Finds the Camera behind a generic component and adds, removes or lists the image filters of that
 * camera. A component that is not a Camera is ignored, and listing its filters gives an empty
 * vector.
 */
#include "Runtime/Rendering/CameraImageFilters.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderLoop.h"

namespace
{
Camera* AsCamera(Orvel::Component& camera)
{
    return dynamic_cast<Camera*>(&camera);
}
}

void AddImageFilter(Orvel::Component& camera, const ImageFilter& filter)
{
    if (Camera* target = AsCamera(camera))
        target->AddImageFilter(filter);
}

void RemoveImageFilter(Orvel::Component& camera, const ImageFilter& filter)
{
    if (Camera* target = AsCamera(camera))
        target->RemoveImageFilter(filter);
}

std::vector<ImageFilter> GetImageFilters(Orvel::Component& camera)
{
    std::vector<ImageFilter> result;
    if (Camera* target = AsCamera(camera))
    {
        const ImageFilters& filters = GetRenderLoopImageFilters(target->GetRenderLoop());
        // The result is a copy, so later changes to the camera's lists do not reach it.
        result = filters.GetOpaqueFilters();
        result.insert(result.end(), filters.GetAfterEverythingFilters().begin(),
                      filters.GetAfterEverythingFilters().end());
    }
    return result;
}
