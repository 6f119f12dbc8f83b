/*
 * Keeps the installed script hook and camera callbacks in globals. The callbacks are stored as a
 * copy, so the caller's struct may go away, and the getter returns a reference to that copy.
 */
#include "Runtime/Rendering/RenderingScriptHooks.h"

namespace
{
RenderObjectScriptsHook gRenderObjectScripts = nullptr;
ManagedCameraCallbacks gCameraCallbacks;
}

void SetRenderObjectScriptsHook(RenderObjectScriptsHook hook)
{
    gRenderObjectScripts = hook;
}

RenderObjectScriptsHook GetRenderObjectScriptsHook()
{
    return gRenderObjectScripts;
}

void SetManagedCameraCallbacks(const ManagedCameraCallbacks& callbacks)
{
    gCameraCallbacks = callbacks;
}

const ManagedCameraCallbacks& GetManagedCameraCallbacks()
{
    return gCameraCallbacks;
}
