/*
 * Keeps one lazily built table of the managed classes and methods that native GUI code uses. The
 * first access fills it and registers the fill and clear functions as callbacks; clearing frees
 * the table, and the next fill allocates a new one. Callers should therefore fetch the table again
 * rather than hold a reference across a clear.
 */
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"

namespace
{
IMGUIScriptingClasses* s_Classes = nullptr;
bool s_Registered = false;

const char* const kAssembly = "OrvelEngine.dll";
const char* const kNamespace = "OrvelEngine";

// The engine assembly's GUI classes; one that is missing is reported, its
// entry stays null and the GUI runs without that managed call.
void FillIMGUIScriptingClasses()
{
    // A refill without a clear before it reuses the block, so the table's address stays the same.
    if (s_Classes == nullptr)
        s_Classes = new (ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(IMGUIScriptingClasses), 16))
            IMGUIScriptingClasses();
    IMGUIScriptingClasses& c = *s_Classes;
    c.event_Internal_MakeMasterEventCurrent = RequireMethod(kAssembly, kNamespace, "Event", "Internal_MakeMasterEventCurrent");
    c.gui_CallWindowDelegate = RequireMethod(kAssembly, kNamespace, "GUI", "CallWindowDelegate");
    c.guiSkin = RequireType(kAssembly, kNamespace, "GUISkin");
    c.guiStyle = RequireType(kAssembly, kNamespace, "GUIStyle");
    c.guiTargetAttribute_GetGUITargetAttrValue =
        RequireMethod(kAssembly, kNamespace, "GUITargetAttribute", "GetGUITargetAttrValue");
    c.guiUtility_EndGUIFromException = RequireMethod(kAssembly, kNamespace, "GUIUtility", "EndGUIFromException");
    c.guiUtility_BeginGUI = RequireMethod(kAssembly, kNamespace, "GUIUtility", "BeginGUI");
    c.guiUtility_EndGUI = RequireMethod(kAssembly, kNamespace, "GUIUtility", "EndGUI");
    c.sliderState = RequireType(kAssembly, kNamespace, "SliderState");
}

void ClearIMGUIScriptingClasses()
{
    if (s_Classes == nullptr)
        return;
    s_Classes->~IMGUIScriptingClasses();
    ORVEL_FREE(kMemScriptManager, s_Classes);
    // Null is what makes the next access fill the table again.
    s_Classes = nullptr;
}
}

IMGUIScriptingClasses& GetIMGUIScriptingClasses()
{
    // The dereference relies on the pointer getter, which fills the table before returning and so
    // does not yield null.
    return *GetIMGUIScriptingClassesPtr();
}

IMGUIScriptingClasses* GetIMGUIScriptingClassesPtr()
{
    if (s_Classes == nullptr)
    {
        FillIMGUIScriptingClasses();
        // The flag outlives a clear, so a later lazy fill does not register the callbacks a second
        // time.
        if (!s_Registered)
        {
            SetupModuleScriptingClasses(FillIMGUIScriptingClasses, ClearIMGUIScriptingClasses);
            s_Registered = true;
        }
    }
    return s_Classes;
}

bool IsIMGUIScriptingAvailable()
{
    // Tests only that the manager exists; individual entries of the table can still be null.
    return GetMonoManagerPtr() != nullptr;
}
