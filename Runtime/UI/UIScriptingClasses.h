#pragma once

// The managed methods the canvas module calls, looked up in the engine
// assembly once per scripting domain.

#include "Runtime/MonoTypes/ScriptingMethod.h"

struct UIScriptingClasses
{
    /// The static OrvelEngine.Canvas.SendWillRenderCanvases.
    ScriptingMethodMono sendWillRenderCanvases;
    /// Its direct entry (null when the runtime gives none): called every frame.
    ScriptingStaticVoidMethodThunk sendWillRenderCanvasesThunk;
};

/// The table, filled (and its fill and clear registered) on first use.
UIScriptingClasses& GetUIScriptingClasses();
UIScriptingClasses* GetUIScriptingClassesPtr();
void InitializeUIScriptingClasses();
void CleanupUIScriptingClasses();
