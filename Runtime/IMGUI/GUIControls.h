#pragma once

// The built-in controls of the immediate-mode GUI (label, button, toggle) and
// the filtering of event types by the hot control, the keyboard control,
// GUI.enabled and the clip area.

#include "Runtime/Math/Rect.h"

struct GUIState;
struct GUIContent;
class GUIStyle;
class InputEvent;

namespace IMGUI
{
/// Control-ID hints of the button and the toggle.
enum
{
    kButtonHint = 2001146706,
    kToggleHint = (int)0x95a3a774
};

/// The event's type as GUI code should see it: mouse events outside the top
/// clip read as ignore; a disabled GUI sees only repaint, layout and used.
int GetEventType(const GUIState& state, const InputEvent& event);
/// The event's type as one control should see it while another control may be hot.
int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID);

/// Draws the label on repaint and sets the mouse tooltip while the mouse is over it.
void GUILabel(GUIState& state, const RectT<float>& rect, GUIContent& content, GUIStyle& style);
/// True on the event that clicks the button.
bool GUIButton(GUIState& state, const RectT<float>& rect, GUIContent& content, GUIStyle& style);
bool GUIButton(GUIState& state, const RectT<float>& rect, GUIContent& content, GUIStyle& style, int controlID);
/// The toggle's new value.
bool GUIToggle(GUIState& state, const RectT<float>& rect, bool value, GUIContent& content, GUIStyle& style);
bool GUIToggle(GUIState& state, const RectT<float>& rect, bool value, GUIContent& content, GUIStyle& style,
               int controlID);
}
