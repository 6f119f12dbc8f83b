// The flare and halo passes (Runtime/Lighting) read cameras through these: the camera of
// a flare layer's game object, the camera being rendered and its viewport
// projection.

#include "Runtime/Lighting/LightingCameraHooks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRender.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
Camera* LightingHookExactCamera(Orvel::GameObject& gameObject)
{
    // The lookup goes by the exact class ID of Camera, which is what lets an unchecked static_cast
    // take the place of a dynamic_cast.
    return static_cast<Camera*>(gameObject.QueryComponentExactTypeImplementation(ClassTraits_Camera::kClassID));
}

// On false the view is left untouched, so a caller has to test the result before reading any
// field.
bool LightingHookCurrentCamera(LightingCameraView& view)
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr)
        return false;
    view.camera = camera;
    const Orvel::GameObject* gameObject = camera->GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    // A camera without a game object or transform is placed at the world origin rather than
    // rejected.
    view.position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    view.nearClip = camera->GetNear();
    view.farClip = camera->GetFar();
    view.cullingMask = camera->GetCullingMask();
    view.worldToCamera = camera->GetWorldToCameraMatrix();
    return true;
}

Vector3f LightingHookWorldToViewport(const Camera& camera, const Vector3f& point)
{
    return camera.WorldToViewportPoint(point);
}
} // namespace

bool InstallLightingCameraHooks()
{
    // The order of the three functions has to match the order of the hook members. The constant
    // true result lets a namespace-level constant run this during static initialisation.
    gLightingCameraHooks = {&LightingHookExactCamera, &LightingHookCurrentCamera, &LightingHookWorldToViewport};
    return true;
}
