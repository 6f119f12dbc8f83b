// The internal calls of GUI: the colours, flags, tooltips and depth of the
// current GUI state, the label, button and toggle controls, the named
// controls, the GUI materials and the windows.

#include "Platform/CoreFoundation/CFPreferences.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Fetched afresh on each call and not kept, since the current GUI state can change between calls.
// The getters and setters below therefore act on whichever state is current at that moment.
OnGUIState& CurrentOnGUIState() { return GetGUIState().m_OnGUIState; }

void GUI_CUSTOM_INTERNAL_get_color(ColorRGBAf* value) { *value = CurrentOnGUIState().m_Color; }
void GUI_CUSTOM_INTERNAL_set_color(const ColorRGBAf* value) { CurrentOnGUIState().m_Color = *value; }
void GUI_CUSTOM_INTERNAL_get_backgroundColor(ColorRGBAf* value) { *value = CurrentOnGUIState().m_BackgroundColor; }
void GUI_CUSTOM_INTERNAL_set_backgroundColor(const ColorRGBAf* value)
{
    CurrentOnGUIState().m_BackgroundColor = *value;
}
void GUI_CUSTOM_INTERNAL_get_contentColor(ColorRGBAf* value) { *value = CurrentOnGUIState().m_ContentColor; }
void GUI_CUSTOM_INTERNAL_set_contentColor(const ColorRGBAf* value) { CurrentOnGUIState().m_ContentColor = *value; }
bool GUI_Get_Custom_PropChanged() { return CurrentOnGUIState().m_Changed != 0; }
// Managed booleans arrive as a byte; comparing with zero turns any set value, such as 2, into
// plain true before it is stored.
void GUI_Set_Custom_PropChanged(unsigned char value) { CurrentOnGUIState().m_Changed = value != 0; }
bool GUI_Get_Custom_PropEnabled() { return CurrentOnGUIState().m_Enabled != 0; }
void GUI_Set_Custom_PropEnabled(unsigned char value) { CurrentOnGUIState().m_Enabled = value != 0; }

// A tooltip that was never set comes back as a null managed string, not as an empty one.
MonoString* TooltipString(const UTF16String* tooltip)
{
    return tooltip != nullptr ? tooltip->GetScriptingString() : nullptr;
}
// The mouse tooltip wins over the key tooltip.
MonoString* GUI_CUSTOM_Internal_GetTooltip()
{
    const OnGUIState& state = CurrentOnGUIState();
    // The test is for a missing tooltip, not for missing text: a mouse tooltip that is present but
    // empty still hides the key tooltip.
    if (state.m_MouseTooltip != nullptr)
        return TooltipString(state.m_MouseTooltip);
    return TooltipString(state.m_KeyTooltip);
}
void GUI_CUSTOM_Internal_SetTooltip(MonoString* value)
{
    // Converted once and given to both slots, so after a set the combined getter and the mouse
    // getter return the same text, whichever slot was filled before.
    const UTF16String tooltip(value);
    OnGUIState& state = CurrentOnGUIState();
    state.SetMouseTooltip(tooltip);
    state.SetKeyTooltip(tooltip);
}
// Has no fallback: with just a key tooltip set this returns null, while Internal_GetTooltip
// returns the key text.
MonoString* GUI_CUSTOM_Internal_GetMouseTooltip() { return TooltipString(CurrentOnGUIState().m_MouseTooltip); }
int GUI_Get_Custom_PropDepth() { return CurrentOnGUIState().m_Depth; }
void GUI_Set_Custom_PropDepth(int value) { CurrentOnGUIState().m_Depth = value; }

// The style pointers come from the managed style classes, which hand out only
// the native styles they own.
void GUI_CUSTOM_INTERNAL_CALL_DoLabel(const Rectf* position, MonoObject* content, GUIStyle* style)
{
    // The content is converted into a temporary shared by the controls, so it holds good only
    // until the next conversion. Code that needs two contents at once must keep one of them
    // elsewhere, as the prefix label of GUIStyle does.
    IMGUI::GUILabel(GetGUIState(), *position, MonoGUIContentToTempNative(content), *style);
}
void GUI_CUSTOM_InitializeGUIClipTexture() { InitializeGUIClipTexture(); }
MonoObject* GUI_Get_Custom_PropBlendMaterial() { return Scripting::ScriptingWrapperFor(GetGUIBlendMaterial()); }
MonoObject* GUI_Get_Custom_PropBlitMaterial() { return Scripting::ScriptingWrapperFor(GetGUIBlitMaterial()); }
bool GUI_CUSTOM_INTERNAL_CALL_DoButton(const Rectf* position, MonoObject* content, GUIStyle* style)
{
    return IMGUI::GUIButton(GetGUIState(), *position, MonoGUIContentToTempNative(content), *style);
}
void GUI_CUSTOM_SetNextControlName(MonoString* name)
{
    // The name is stored in the OnGUI part of the state for the control that comes next, so
    // scripts must call this before drawing that control. The two focus calls below go to the
    // whole GUI state instead.
    CurrentOnGUIState().SetNameOfNextKeyboardControl(MonoStringToCpp(name).c_str());
}
MonoString* GUI_CUSTOM_GetNameOfFocusedControl() { return MonoStringNew(GetGUIState().GetNameOfFocusedControl()); }
void GUI_CUSTOM_FocusControl(MonoString* name) { GetGUIState().FocusKeyboardControl(MonoStringToCpp(name).c_str()); }
bool GUI_CUSTOM_INTERNAL_CALL_DoToggle(const Rectf* position, int id, unsigned char value, MonoObject* content,
                                       GUIStyle* style)
{
    // The native call takes the id last, while the managed call passes it second; value is the
    // toggle's present state and the result is what the native toggle returns.
    return IMGUI::GUIToggle(GetGUIState(), *position, value != 0, MonoGUIContentToTempNative(content), *style, id);
}
// Page scrolling unless the system asks scroll bars to jump to the click.
bool GUI_Get_Custom_PropUsePageScrollbars()
{
    // Both strings come from a Create function, so this function owns them and has to release them
    // itself, which it does once the preference has been read.
    CFStringRef key = CFStringCreateWithCString(nullptr, "AppleScrollerPagingBehavior", kCFStringEncodingUTF8);
    CFStringRef domain = CFStringCreateWithCString(nullptr, "Apple Global Domain", kCFStringEncodingUTF8);
    // A missing preference reads as false, so a system where it was never set gets page scrolling.
    // The last argument would tell missing from false, a difference that does not matter here,
    // hence null.
    const bool jump = CFPreferencesGetAppBooleanValue(key, domain, nullptr) != 0;
    CFRelease(key);
    CFRelease(domain);
    return !jump;
}
// Deliberately callable with no effect: the empty body still counts among the 35 calls checked
// below, so removing it means changing the table and the count as well.
void GUI_CUSTOM_InternalRepaintEditorWindow() {}

// Shares IMGUI::DoWindow with the ordinary window. The two trailing flags are forceRectOnLayout,
// fixed to true here and left to the caller in DoWindow, and the modal flag, which is true here
// and false there. Style and skin stay managed objects, unlike the native style pointers of the
// label, button and toggle.
void GUI_CUSTOM_INTERNAL_CALL_DoModalWindow(int id, const Rectf* clientRect, MonoObject* func, MonoObject* content,
                                            MonoObject* style, MonoObject* skin, Rectf* value)
{
    *value = IMGUI::DoWindow(GetGUIState(), id, *clientRect, func, MonoGUIContentToTempNative(content), style, skin,
                             true, true);
}
void GUI_CUSTOM_INTERNAL_CALL_DoWindow(int id, const Rectf* clientRect, MonoObject* func, MonoObject* title,
                                       MonoObject* style, MonoObject* skin, unsigned char forceRectOnLayout, Rectf* value)
{
    *value = IMGUI::DoWindow(GetGUIState(), id, *clientRect, func, MonoGUIContentToTempNative(title), style, skin,
                             forceRectOnLayout != 0, false);
}
void GUI_CUSTOM_INTERNAL_CALL_DragWindow(const Rectf* position) { IMGUI::DragWindow(GetGUIState(), *position); }
void GUI_CUSTOM_BringWindowToFront(int windowID) { IMGUI::BringWindowToFront(GetGUIState(), windowID); }
void GUI_CUSTOM_BringWindowToBack(int windowID) { IMGUI::BringWindowToBack(GetGUIState(), windowID); }
void GUI_CUSTOM_FocusWindow(int windowID) { IMGUI::FocusWindow(GetGUIState(), windowID); }
// No window is expressed as id -1, so FocusWindow called with -1 from a script has the same
// effect.
void GUI_CUSTOM_UnfocusWindow() { IMGUI::FocusWindow(GetGUIState(), -1); }
// Opens the window pass that Internal_EndWindows closes; both work on the current GUI state, so
// that state must be the same at both calls.
void GUI_CUSTOM_Internal_BeginWindows() { IMGUI::BeginWindows(GetGUIState(), false, true); }
void GUI_CUSTOM_Internal_EndWindows() { IMGUI::EndWindows(GetGUIState(), true); }
}

// The group name becomes part of the identifiers used below, s_GUI_IcallNames, s_GUI_IcallFuncs
// and kGUI_IcallCount, so both macros must be defined before the include.
#define ORVEL_ICALL_GROUP GUI
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/IMGUI/GUIBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
static_assert(kGUI_IcallCount == 35, "35 internal calls");

void ExportGUIBindings() { RegisterInternalCallTable(s_GUI_IcallNames, s_GUI_IcallFuncs, kGUI_IcallCount); }
