/*
 * Fills gLineCameraHooks so that line building can obtain the current camera, its two view
 * matrices and its instance ID through callbacks; install them before they are used.
 */
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"

void InstallLineCameraHooks()
{
    gLineCameraHooks.currentCamera = []() -> Camera* { return GetRenderManager().GetCurrentCameraPtr(); };
    gLineCameraHooks.worldToCamera = [](const Camera& camera) { return camera.GetWorldToCameraMatrix(); };
    gLineCameraHooks.cameraToWorld = [](const Camera& camera) { return camera.GetCameraToWorldMatrix(); };
    gLineCameraHooks.instanceID = [](const Camera& camera) { return camera.GetInstanceID(); };
}
