#pragma once

// What rendering asks of the scripts that the scripting runtime runs. The
// runtime sits below rendering, so the scripting bindings, which see both,
// install each hook when the engine's internal calls are set up
// (InitializeScriptingBindings); while one is missing no script hears of it.

class Camera;

/// Calls OnRenderObject of every registered script once, oldest first.
typedef void (*RenderObjectScriptsHook)();
/// Null removes the hook.
void SetRenderObjectScriptsHook(RenderObjectScriptsHook hook);
RenderObjectScriptsHook GetRenderObjectScriptsHook();

/// Tells the managed camera class that a camera is about to render (pre) or
/// has rendered (post). Each call does nothing while the MonoManager or the
/// managed method is missing.
struct ManagedCameraCallbacks
{
    void (*onPreRender)(Camera& camera) = nullptr;
    void (*onPostRender)(Camera& camera) = nullptr;
};
/// Replaces both; a default-constructed value removes them.
void SetManagedCameraCallbacks(const ManagedCameraCallbacks& callbacks);
const ManagedCameraCallbacks& GetManagedCameraCallbacks();
