/*
 * Keeps one table of the managed methods the canvas code calls, built on first access.
 * GetUIScriptingClassesPtr fills it and registers the fill and clear functions, which rebuild or
 * free the same global pointer later.
 */
#include "Runtime/UI/UIScriptingClasses.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"

namespace
{
UIScriptingClasses* gUIScriptingClasses = nullptr;
bool gCallbacksRegistered = false;
}

void InitializeUIScriptingClasses()
{
    UIScriptingClasses* table =
        static_cast<UIScriptingClasses*>(ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(UIScriptingClasses), 16));
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    table->sendWillRenderCanvases =
        RequireMethod(kEngineAssemblyName, kEngineNameSpace, "Canvas", "SendWillRenderCanvases");
    table->sendWillRenderCanvasesThunk = scripting_method_get_static_void_thunk(table->sendWillRenderCanvases);
    // The old table is released only after the new one is complete. On the first fill there is
    // none and this does nothing.
    CleanupUIScriptingClasses();
    gUIScriptingClasses = table;
}

void CleanupUIScriptingClasses()
{
    if (gUIScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, gUIScriptingClasses);
    // Null makes a repeated cleanup harmless and lets the next access build a new table.
    gUIScriptingClasses = nullptr;
}

UIScriptingClasses* GetUIScriptingClassesPtr()
{
    if (gUIScriptingClasses == nullptr)
    {
        InitializeUIScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gCallbacksRegistered)
        {
            gCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializeUIScriptingClasses, &CleanupUIScriptingClasses);
        }
    }
    return gUIScriptingClasses;
}

UIScriptingClasses& GetUIScriptingClasses()
{
    return *GetUIScriptingClassesPtr();
}
