// The internal calls of GUILayoutUtility (the window rectangles the layout
// reads and moves) and of GUISettings.

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

namespace
{
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect(int windowID, Rectf* value)
{
    *value = IMGUI::GetWindowRect(GetGUIState(), windowID);
}
// The layout moves windows by id through this call, passing the rectangle it has worked out;
// GetWindowRect is the reading side for the same id and GUI state.
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int windowID, const Rectf* rect)
{
    IMGUI::MoveWindowFromLayout(GetGUIState(), windowID, *rect);
}
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_GetWindowsBounds(Rectf* value)
{
    *value = IMGUI::GetWindowsBounds(GetGUIState());
}

// The text cursor blinks twice a second.
float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed() { return 2.0f; }
}

void ExportGUILayoutUtilityBindings()
{
// The registration header is included inside the function body, so it expands to statements that
// run when the function is called. No arrays or counts are made here, unlike in the sibling
// bindings.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/IMGUI/GUILayoutUtilityBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportGUISkinBindings()
{
// Defines the same macro with another table, which requires the header to have released the
// earlier definition.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/IMGUI/GUISkinBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
