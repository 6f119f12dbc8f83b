// The internal calls of CanvasGroup: its alpha and its three flags.

#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/UI/CanvasGroup.h"

namespace
{
// Connects the script properties of a canvas group to the native object. Reads take the public
// fields directly, while writes go through the group's setters, so a new property should keep that
// split.
UI::CanvasGroup& GroupOf(MonoObject* self) { return Self<UI::CanvasGroup>(self); }

float CanvasGroup_Get_Custom_PropAlpha(MonoObject* self) { return GroupOf(self).m_Alpha; }
void CanvasGroup_Set_Custom_PropAlpha(MonoObject* self, float value) { GroupOf(self).SetAlpha(value); }
bool CanvasGroup_Get_Custom_PropInteractable(MonoObject* self) { return GroupOf(self).m_Interactable; }
void CanvasGroup_Set_Custom_PropInteractable(MonoObject* self, unsigned char value)
{
    // The flag arrives as a byte, and any non-zero value counts as true: 2 sets it just as 1 does.
    GroupOf(self).SetInteractable(value != 0);
}
bool CanvasGroup_Get_Custom_PropBlocksRaycasts(MonoObject* self) { return GroupOf(self).m_BlocksRaycasts; }
void CanvasGroup_Set_Custom_PropBlocksRaycasts(MonoObject* self, unsigned char value)
{
    GroupOf(self).SetBlocksRaycasts(value != 0);
}
bool CanvasGroup_Get_Custom_PropIgnoreParentGroups(MonoObject* self) { return GroupOf(self).m_IgnoreParentGroups; }
void CanvasGroup_Set_Custom_PropIgnoreParentGroups(MonoObject* self, unsigned char value)
{
    GroupOf(self).SetIgnoreParentGroups(value != 0);
}
}

void ExportCanvasGroupBindings()
{
// Names the table that the included header registers, so it must be defined before the include.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/UI/CanvasGroupBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
