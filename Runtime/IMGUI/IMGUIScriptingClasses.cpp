#include "Runtime/IMGUI/IMGUIScriptingClasses.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace
{
IMGUIScriptingClasses* s_Classes = nullptr;
bool s_Registered = false;

const char* const kAssembly = "OrvelEngine.dll";
const char* const kNamespace = "OrvelEngine";

// Optional look-ups: an engine assembly without the GUI classes leaves the
// entries null, and the GUI then runs without those managed calls.
void FillIMGUIScriptingClasses()
{
    if (s_Classes == nullptr)
        s_Classes = new (ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(IMGUIScriptingClasses), 16))
            IMGUIScriptingClasses();
    IMGUIScriptingClasses& c = *s_Classes;
    c.event_Internal_MakeMasterEventCurrent = OptionalMethod(kAssembly, kNamespace, "Event", "Internal_MakeMasterEventCurrent");
    c.gui_CallWindowDelegate = OptionalMethod(kAssembly, kNamespace, "GUI", "CallWindowDelegate");
    c.guiSkin = OptionalType(kAssembly, kNamespace, "GUISkin");
    c.guiStyle = OptionalType(kAssembly, kNamespace, "GUIStyle");
    c.guiTargetAttribute_GetGUITargetAttrValue =
        OptionalMethod(kAssembly, kNamespace, "GUITargetAttribute", "GetGUITargetAttrValue");
    c.guiUtility_EndGUIFromException = OptionalMethod(kAssembly, kNamespace, "GUIUtility", "EndGUIFromException");
    c.guiUtility_BeginGUI = OptionalMethod(kAssembly, kNamespace, "GUIUtility", "BeginGUI");
    c.guiUtility_EndGUI = OptionalMethod(kAssembly, kNamespace, "GUIUtility", "EndGUI");
    c.sliderState = OptionalType(kAssembly, kNamespace, "SliderState");
}

void ClearIMGUIScriptingClasses()
{
    if (s_Classes == nullptr)
        return;
    s_Classes->~IMGUIScriptingClasses();
    ORVEL_FREE(kMemScriptManager, s_Classes);
    s_Classes = nullptr;
}
}

IMGUIScriptingClasses& GetIMGUIScriptingClasses()
{
    return *GetIMGUIScriptingClassesPtr();
}

IMGUIScriptingClasses* GetIMGUIScriptingClassesPtr()
{
    if (s_Classes == nullptr)
    {
        FillIMGUIScriptingClasses();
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
    return GetMonoManagerPtr() != nullptr;
}
