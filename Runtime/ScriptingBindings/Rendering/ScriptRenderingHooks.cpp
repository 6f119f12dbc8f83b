/*
 * Fills the hook slots through which rendering and the scripting layer reach each other, using
 * small adapters with the signatures the hooks expect. Camera events travel from native to managed
 * code through one shared dispatcher, while image filters and primitive creation travel from
 * scripts to native code. The adapters keep no state of their own.
 */
#include "Runtime/ScriptingBindings/Rendering/ScriptRenderingHooks.h"

#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/ScriptImageFilterHooks.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraImageFilters.h"
#include "Runtime/Rendering/RenderingScriptHooks.h"
#include "Runtime/ScriptingBindings/Core/ScriptPrimitiveHook.h"

namespace
{
/// Calls the managed camera class's static method of that core entry with camera, when
/// the scripting runtime is up and the method was found.
void FireManagedCameraCallback(ScriptingMethodMono CoreScriptingClasses::*method, Camera& camera)
{
    // The manager is checked before its class table is asked for. Without a scripting runtime the
    // camera event is dropped silently.
    if (!IsManagerContextAvailable(ManagerContext::kMonoManager))
        return;
    CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    if (classes == nullptr || (classes->*method).IsNull())
        return;
    Scripting::CallVoidInstanceMethod(classes->*method, &camera);
}

void FireCameraOnPreRender(Camera& camera)
{
    FireManagedCameraCallback(&CoreScriptingClasses::camera_FireOnPreRender, camera);
}

void FireCameraOnPostRender(Camera& camera)
{
    FireManagedCameraCallback(&CoreScriptingClasses::camera_FireOnPostRender, camera);
}

void AddScriptImageFilter(Orvel::Component& camera, Object& behaviour, ScriptImageFilterHooks::Render* render,
                          bool afterOpaque, bool transformsToLDR)
{
    ImageFilter filter;
    filter.behaviour = &behaviour;
    filter.callback = render;
    filter.afterOpaque = afterOpaque;
    filter.transformsToLDR = transformsToLDR;
    AddImageFilter(camera, filter);
}

Orvel::GameObject* CreatePrimitiveForScript(int type)
{
    return CreatePrimitive(type);
}

void RemoveScriptImageFilter(Orvel::Component& camera, Object& behaviour, ScriptImageFilterHooks::Render* render)
{
    // Only the behaviour and the callback are filled in, because the removal hook is given nothing
    // else. The two flags keep whatever a new ImageFilter starts with.
    ImageFilter filter;
    filter.behaviour = &behaviour;
    filter.callback = render;
    RemoveImageFilter(camera, filter);
}
}

void InstallScriptRenderingHooks()
{
    SetRenderObjectScriptsHook(&InvokeOnRenderObjectOfScripts);

    // Both callbacks go into one struct and are handed over in a single call.
    ManagedCameraCallbacks cameraCallbacks;
    cameraCallbacks.onPreRender = &FireCameraOnPreRender;
    cameraCallbacks.onPostRender = &FireCameraOnPostRender;
    SetManagedCameraCallbacks(cameraCallbacks);

    ScriptImageFilterHooks imageFilters;
    imageFilters.addImageFilter = &AddScriptImageFilter;
    imageFilters.removeImageFilter = &RemoveScriptImageFilter;
    SetScriptImageFilterHooks(imageFilters);

    SetScriptCreatePrimitiveHook(&CreatePrimitiveForScript);
}
