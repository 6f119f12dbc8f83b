/*
 * Turns the current event into a result for one control. The event type is first filtered by the
 * hot control, the enabled flag and the clip; a repaint then draws, and other types go to one
 * click handler shared by button and toggle. A click spans two events: the press stores the
 * control's ID as hot, and the release compares against it, so a control must get the same ID for
 * both. An event that a control takes has its type set to used, which later controls then see.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleHelpers.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace IMGUI
{
namespace
{
// Move and drag are not in this list, so GetEventType passes them on even outside the clip.
bool IsMouseType(int type)
{
    switch (type)
    {
        case InputEvent::kMouseDown:
        case InputEvent::kMouseUp:
        case InputEvent::kDragUpdated:
        case InputEvent::kDragPerform:
        case InputEvent::kDragExited:
            return true;
        default:
            return false;
    }
}


void Use(GUIState& state)
{
    state.m_CurrentEvent->type = InputEvent::kUsed;
}

/// The click handling both controls share: true on the event that clicks the control.
bool HandleClick(GUIState& state, const RectT<float>& rect, int controlID, int type)
{
    InputEvent& event = *state.m_CurrentEvent;
    int& hot = state.m_EternalGUIState->m_HotControl;
    switch (type)
    {
        case InputEvent::kMouseDown:
            if (RectContains(rect, event.mousePosition))
            {
                // Being hot lets this control receive the release even when the mouse has left the
                // clip by then.
                hot = controlID;
                Use(state);
            }
            return false;
        case InputEvent::kMouseUp:
            if (hot != controlID)
                return false;
            // Cleared before the rectangle test: letting go outside the control cancels the click,
            // but still frees the hot control and uses the event.
            hot = 0;
            Use(state);
            if (!RectContains(rect, event.mousePosition))
                return false;
            state.m_OnGUIState.m_Changed = 1;
            return true;
        case InputEvent::kMouseDrag:
            if (hot == controlID)
                Use(state);
            return false;
        case InputEvent::kKeyDown:
            // Character 32 is the space bar, which clicks the control that holds the keyboard
            // focus without making it hot.
            if (event.character != 32 || state.m_MultiFrameGUIState.m_KeyboardControl != controlID)
                return false;
            Use(state);
            state.m_OnGUIState.m_Changed = 1;
            return true;
        default:
            return false;
    }
}
}

int GetEventType(const GUIState& state, const InputEvent& event)
{
    const int type = (int)event.type;
    if (state.m_OnGUIState.m_Enabled != 0)
        return !state.m_ClipState.GetEnabled() && IsMouseType(type) ? (int)InputEvent::kIgnore : type;
    switch (type)
    {
        case InputEvent::kRepaint:
        case InputEvent::kLayout:
        case InputEvent::kUsed:
            return type;
        default:
            return InputEvent::kIgnore;
    }
}

int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID)
{
    const int hot = state.m_EternalGUIState->m_HotControl;
    if (hot == 0)
        return GetEventType(state, event);
    const int type = (int)event.type;
    const bool enabled = state.m_OnGUIState.m_Enabled != 0;
    const bool inside = state.m_ClipState.GetEnabled();
    // Some control is hot. Types without a case here, such as repaint and layout, pass unfiltered.
    switch (type)
    {
        case InputEvent::kKeyDown:
        case InputEvent::kKeyUp:
        case InputEvent::kScrollWheel:
            if (!enabled)
                return InputEvent::kIgnore;
            // The hot control and the keyboard control still get keys and scrolling when the mouse
            // is outside the clip.
            if (inside || controlID == hot || controlID == state.m_MultiFrameGUIState.m_KeyboardControl)
                return type;
            return InputEvent::kIgnore;
        case InputEvent::kMouseDown:
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            if (!enabled)
                return InputEvent::kIgnore;
            // With control 7 hot and the mouse outside the clip, 7 reads a mouse-up and 8 reads
            // ignore. Inside the clip both read mouse-up, and HandleClick turns 8 away because it
            // is not hot.
            return inside || controlID == hot ? type : (int)InputEvent::kIgnore;
        default:
            return type;
    }
}

void GUILabel(GUIState& state, const RectT<float>& rect, GUIContent& content, GUIStyle& style)
{
    if (state.m_CurrentEvent->type != InputEvent::kRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    if (content.m_Tooltip.length == 0)
        return;
    const Vector2f& mouse = state.m_CurrentEvent->mousePosition;
    // The second test keeps a label partly scrolled out of view from showing its tooltip over the
    // hidden part.
    if (RectContains(rect, mouse) && RectContains(state.m_ClipState.GetVisibleRect(), mouse))
        GUIStyle::SetMouseTooltip(state, content.m_Tooltip, rect);
}

bool GUIButton(GUIState& state, const RectT<float>& rect, GUIContent& content, GUIStyle& style)
{
    return GUIButton(state, rect, content, style, state.GetControlID(kButtonHint, 0, rect));
}

bool GUIButton(GUIState& state, const RectT<float>& rect, GUIContent& content, GUIStyle& style, int controlID)
{
    const int type = GetEventTypeForControl(state, *state.m_CurrentEvent, controlID);
    if (type == InputEvent::kRepaint)
    {
        style.Draw(state, rect, content, controlID, false);
        return false;
    }
    return HandleClick(state, rect, controlID, type);
}

bool GUIToggle(GUIState& state, const RectT<float>& rect, bool value, GUIContent& content, GUIStyle& style)
{
    return GUIToggle(state, rect, value, content, style, state.GetControlID(kToggleHint, 0, rect));
}

bool GUIToggle(GUIState& state, const RectT<float>& rect, bool value, GUIContent& content, GUIStyle& style,
               int controlID)
{
    const int type = GetEventTypeForControl(state, *state.m_CurrentEvent, controlID);
    if (type == InputEvent::kRepaint)
    {
        style.Draw(state, rect, content, controlID, value);
        return value;
    }
    // The flipped value is only returned, not stored; the caller has to pass it in again on the
    // next event.
    return HandleClick(state, rect, controlID, type) ? !value : value;
}
}
