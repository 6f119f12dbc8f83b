#pragma once

// What a script component with OnRenderImage asks of the camera on its game
// object: to run the script's image filter over the camera's rendered image.
// Cameras are defined by the rendering area, above the scripting runtime; the
// scripting bindings install the table when the engine's internal calls are
// set up (InitializeScriptingBindings) and keep it for the process's life.
// Without it no script's image filter reaches a camera.

class Object;
namespace Orvel
{
class Component;
}

struct ScriptImageFilterHooks
{
    /// The function the camera calls with the source and destination render
    /// textures (null: the back buffer).
    typedef void Render(Object* behaviour, void* source, void* destination);

    /// Adds behaviour's filter to camera's lists, ordered by the component's
    /// place on the game object; afterOpaque runs it after the opaque queues,
    /// transformsToLDR says its output is low dynamic range.
    void (*addImageFilter)(Orvel::Component& camera, Object& behaviour, Render* render, bool afterOpaque,
                           bool transformsToLDR) = nullptr;
    /// Removes every entry of that behaviour and render function from camera's lists.
    void (*removeImageFilter)(Orvel::Component& camera, Object& behaviour, Render* render) = nullptr;
};

/// Replaces the whole table; a default-constructed one takes every hook away.
void SetScriptImageFilterHooks(const ScriptImageFilterHooks& hooks);
const ScriptImageFilterHooks& GetScriptImageFilterHooks();
