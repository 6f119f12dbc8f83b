#pragma once

// Cameras are the rendering area's: the flare and halo passes read the camera
// being rendered, a flare layer's camera and viewport positions through these
// hooks, which the rendering area installs before main (see
// Runtime/Rendering/CameraFlareHooks.cpp); tests install their own. Without
// them no camera is found and nothing is drawn.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Camera;
namespace Orvel { class GameObject; }

/// What the flare and halo passes read of the camera being rendered.
struct LightingCameraView
{
    Camera* camera = nullptr;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Matrix4x4f worldToCamera;
};

struct LightingCameraHooks
{
    /// The game object's camera component (exact type), or null.
    Camera* (*exactCamera)(Orvel::GameObject& gameObject);
    /// Fills view from the render manager's current camera; false when there is none.
    bool (*currentCamera)(LightingCameraView& view);
    /// The camera's viewport position of a world point (x and y 0 to 1 across the view).
    Vector3f (*worldToViewportPoint)(const Camera& camera, const Vector3f& point);
};
extern LightingCameraHooks gLightingCameraHooks;
