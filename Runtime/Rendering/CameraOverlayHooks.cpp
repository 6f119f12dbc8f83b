/*
 * Keeps one static overlay callback; setting another replaces it.
 */
#include "Runtime/Rendering/CameraOverlayHooks.h"

static CameraOverlayHook s_CameraOverlayHook = nullptr;

void SetCameraOverlayHook(CameraOverlayHook hook)
{
    s_CameraOverlayHook = hook;
}

CameraOverlayHook GetCameraOverlayHook()
{
    return s_CameraOverlayHook;
}
