#pragma once

// Overlays drawn over a camera's image after its post-render callbacks, by
// modules above rendering (the GI debug overlay). The module installs the
// hook at initialisation; while it is missing nothing is drawn.

class Camera;

typedef void (*CameraOverlayHook)(Camera& camera);
/// Null removes the hook.
void SetCameraOverlayHook(CameraOverlayHook hook);
CameraOverlayHook GetCameraOverlayHook();
