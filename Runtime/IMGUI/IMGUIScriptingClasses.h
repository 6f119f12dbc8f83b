#pragma once

#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

/// The managed classes and methods the native GUI code calls back, looked up
/// in "OrvelEngine.dll", namespace "OrvelEngine"; null where the assembly lacks them.
struct IMGUIScriptingClasses
{
    ScriptingMethodMono event_Internal_MakeMasterEventCurrent;
    ScriptingMethodMono gui_CallWindowDelegate;
    MonoClass* guiSkin;
    MonoClass* guiStyle;
    ScriptingMethodMono guiTargetAttribute_GetGUITargetAttrValue;
    ScriptingMethodMono guiUtility_EndGUIFromException;
    ScriptingMethodMono guiUtility_BeginGUI;
    ScriptingMethodMono guiUtility_EndGUI;
    MonoClass* sliderState;
};

/// The table, filled on first use (and refilled when the domain reloads).
IMGUIScriptingClasses& GetIMGUIScriptingClasses();
IMGUIScriptingClasses* GetIMGUIScriptingClassesPtr();
/// Whether managed code can be called at all (a scripting runtime is running).
bool IsIMGUIScriptingAvailable();
