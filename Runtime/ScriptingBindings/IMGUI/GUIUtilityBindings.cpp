// The internal calls of GUIUtility (control IDs, the hot and keyboard
// controls, the skins and the flags of the current GUI state) and of GUIClip
// (the current state's clip stack and GUI matrix).

#include <string>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/IMGUI/GUIUtilityBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

namespace
{
// Both stay null until SetSystemCopyBufferFunctions runs. Each is tested on its own before use, so
// a getter can be installed without a setter.
std::string (*s_GetSystemCopyBuffer)() = nullptr;
void (*s_SetSystemCopyBuffer)(const std::string&) = nullptr;

// Goes through display 0 whichever display is current, so the hot control and the ID counter do
// not depend on what GetGUIState returns. The pointer is followed unchecked: display 0 must have
// its eternal state before a script makes one of these calls.
EternalGUIState& EternalState() { return *GetSpecificGUIState(0).m_EternalGUIState; }

float GUIUtility_CUSTOM_Internal_GetPixelsPerPoint() { return GetGUIState().m_PixelsPerPoint; }
int GUIUtility_CUSTOM_GetControlID(int hint, int focus) { return GetGUIState().GetControlID(hint, focus); }
int GUIUtility_CUSTOM_INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focus, const Rectf* rect)
{
    return GetGUIState().GetControlID(hint, focus, *rect);
}
// Permanent IDs come from the counter the control IDs come from.
int GUIUtility_CUSTOM_GetPermanentControlID() { return EternalState().m_NextControlID++; }
int GUIUtility_CUSTOM_Internal_GetHotControl() { return EternalState().m_HotControl; }
void GUIUtility_CUSTOM_Internal_SetHotControl(int value) { EternalState().m_HotControl = value; }
void GUIUtility_CUSTOM_UpdateUndoName() {}
// Unlike the hot control, the keyboard control is read from the current GUI state, so the answer
// can change with the state that is current.
int GUIUtility_Get_Custom_PropKeyboardControl() { return GetGUIState().m_MultiFrameGUIState.m_KeyboardControl; }
void GUIUtility_Set_Custom_PropKeyboardControl(int value) { GetGUIState().m_MultiFrameGUIState.m_KeyboardControl = value; }
void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(unsigned char value)
{
    // The flag is recorded for one display, the one whose GUI state is current at the time of the
    // call.
    GUIManager::SetDidGUIWindowsEatLastEvent(value != 0, GetGUIStateCurrentDisplayIndex());
}
MonoString* GUIUtility_Get_Custom_PropSystemCopyBuffer()
{
    return MonoStringNew(s_GetSystemCopyBuffer != nullptr ? s_GetSystemCopyBuffer() : std::string());
}
void GUIUtility_Set_Custom_PropSystemCopyBuffer(MonoString* value)
{
    if (s_SetSystemCopyBuffer != nullptr)
        s_SetSystemCopyBuffer(MonoStringToCpp(value));
}
MonoObject* GUIUtility_CUSTOM_Internal_GetDefaultSkin(int skinMode)
{
    DizoDadurized* skin = GetDefaultSkin(skinMode);
    // A skin that is not found reaches the script as null; a wrapper is asked for only when there
    // is a native object to wrap.
    return skin != nullptr ? Scripting::ScriptingWrapperFor(skin) : nullptr;
}
MonoObject* GUIUtility_CUSTOM_Internal_GetBuiltinSkin(int skin)
{
    DizoDadurized* builtin = GetBuiltinSkin(skin);
    return builtin != nullptr ? Scripting::ScriptingWrapperFor(builtin) : nullptr;
}
void GUIUtility_CUSTOM_Internal_ExitGUI() {}
int GUIUtility_CUSTOM_Internal_GetGUIDepth() { return GetGUIState().m_OnGUIDepth; }
bool GUIUtility_Get_Custom_PropMouseUsed() { return GetGUIState().m_MouseUsed != 0; }
// Booleans arrive from managed code as one byte; comparing with zero turns 1, 2 or 255 alike into
// true.
void GUIUtility_Set_Custom_PropMouseUsed(unsigned char value) { GetGUIState().m_MouseUsed = value != 0; }
bool GUIUtility_Get_Custom_PropHasModalWindow()
{
    // The window state can be absent, as it is before a window has been made. That counts as no
    // modal window, so both pointers are tested in this order.
    const IMGUI::GUIWindowState* windows = GetGUIState().m_MultiFrameGUIState.m_Windows;
    return windows != nullptr && windows->m_ModalWindow != nullptr;
}
bool GUIUtility_Get_Custom_PropTextFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    // Without an input manager the property reads false, and the setter below drops the value.
    return input != nullptr && input->GetTextFieldInput();
}
void GUIUtility_Set_Custom_PropTextFieldInput(unsigned char value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value != 0);
}

// The clip calls act on the current state's clip stack and its current event.
GUIClipState& ClipState() { return GetGUIState().m_ClipState; }
// Supplies the event for the clip calls that change the stack or the matrix: Push, Pop, Reapply
// and SetMatrix. The plain queries and conversions do not ask for it, so they work with no current
// event.
InputEvent& ClipEvent()
{
    GUIState& state = GetGUIState();
    // Scripts see this as a NullReferenceException with the message GetRef. The code relies on the
    // raise not returning, since the next statement dereferences the same pointer.
    if (state.m_CurrentEvent == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *state.m_CurrentEvent;
}

void GUIClip_CUSTOM_INTERNAL_CALL_Push(const Rectf* screenRect, const Vector2f* scrollOffset, const Vector2f* renderOffset,
                                       unsigned char resetOffset)
{
    // ClipEvent is evaluated before Push is entered, so a missing event raises while the clip
    // stack is still unchanged. The same holds for Pop, Reapply and SetMatrix.
    ClipState().Push(ClipEvent(), *screenRect, *scrollOffset, *renderOffset, resetOffset != 0);
}
void GUIClip_CUSTOM_Pop() { ClipState().Pop(ClipEvent()); }
void GUIClip_CUSTOM_INTERNAL_CALL_GetTopRect(Rectf* value) { *value = ClipState().GetTopRect(); }
bool GUIClip_Get_Custom_PropEnabled() { return ClipState().GetEnabled(); }
// The pointer is both input and output: the old value is read and passed on, then the converted
// one is written over it. The other three conversions below work the same way.
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2f* pos) { *pos = ClipState().Unclip(*pos); }
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Rect(Rectf* rect) { *rect = ClipState().Unclip(*rect); }
void GUIClip_CUSTOM_INTERNAL_CALL_Clip_Vector2(Vector2f* pos) { *pos = ClipState().Clip(*pos); }
void GUIClip_CUSTOM_INTERNAL_CALL_Internal_Clip_Rect(Rectf* rect) { *rect = ClipState().Clip(*rect); }
// Outside OnGUI the stack is empty: an empty rectangle then.
void GUIClip_CUSTOM_INTERNAL_get_topmostRect(Rectf* value)
{
    const GUIClipState& clips = ClipState();
    *value = clips.GetCount() > 0 ? clips.GetTopMostPhysicalRect() : Rectf();
}
void GUIClip_CUSTOM_Reapply() { ClipState().Reapply(ClipEvent()); }
void GUIClip_CUSTOM_INTERNAL_CALL_GetMatrix(Matrix4x4f* value) { *value = ClipState().GetMatrix(); }
void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(const Matrix4x4f* m) { ClipState().SetMatrix(ClipEvent(), *m); }
void GUIClip_CUSTOM_INTERNAL_get_visibleRect(Rectf* value) { *value = ClipState().GetVisibleRect(); }
void GUIClip_CUSTOM_Internal_GetAbsoluteMousePosition(Vector2f* output)
{
    *output = ClipState().GetAbsoluteMousePosition();
}
}

// Replaces both accessors together. Passing null for either one brings back the behaviour of
// having none installed.
void SetSystemCopyBufferFunctions(std::string (*get)(), void (*set)(const std::string&))
{
    s_GetSystemCopyBuffer = get;
    s_SetSystemCopyBuffer = set;
}

// Both macros must be defined before the include that follows them. The group name becomes part of
// the identifiers used below, such as s_GUIUtility_IcallNames and kGUIUtility_IcallCount.
#define ORVEL_ICALL_GROUP GUIUtility
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/IMGUI/GUIUtilityBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Adding or removing a call in the table means changing this number, and also the total and the
// later positions that the registration test expects.
static_assert(kGUIUtility_IcallCount == 35, "21 GUIUtility and 14 GUIClip internal calls");

void ExportGUIUtilityBindings()
{
    // Names and functions are parallel arrays: entry i of one belongs to entry i of the other, and
    // the one count covers both.
    RegisterInternalCallTable(s_GUIUtility_IcallNames, s_GUIUtility_IcallFuncs, kGUIUtility_IcallCount);
}
