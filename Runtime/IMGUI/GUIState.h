#pragma once

#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Color.h"

class UTF16String;
struct ObjectGUIState;
namespace IMGUI
{
class NamedKeyControlList;
struct NamedControl;
struct GUIWindow;
struct GUIWindowState;
}

/// What a display's GUI keeps across frames: the keyboard control, the named
/// controls and the windows.
struct MultiFrameGUIState
{
    MultiFrameGUIState() {}
    ~MultiFrameGUIState();
    MultiFrameGUIState(const MultiFrameGUIState&) = delete;
    MultiFrameGUIState& operator=(const MultiFrameGUIState&) = delete;

    /// Frees the window state and the named-control list.
    void Reset();
    /// The named control, or null (also without a list).
    IMGUI::NamedControl* GetControlNamed(const char* name);
    /// Creates the list when needed and names the control, with the window's ID (-1 for none).
    void AddNamedControl(const char* name, int id, IMGUI::GUIWindow* window);
    void ClearNamedControls();

    int m_KeyboardControl = 0;
    IMGUI::NamedKeyControlList* m_NamedKeyControlList = nullptr;
    IMGUI::GUIWindowState* m_Windows = nullptr;
};

/// What every OnGUI call starts afresh (except the show-keyboard-control flag).
struct OnGUIState
{
    OnGUIState() {}
    ~OnGUIState() { EndOnGUI(); }
    OnGUIState(const OnGUIState&) = delete;
    OnGUIState& operator=(const OnGUIState&) = delete;

    /// White colours, enabled, not changed, depth 1.
    void BeginOnGUI();
    /// Frees the pending control name and both tooltips.
    void EndOnGUI();
    void SetNameOfNextKeyboardControl(const char* name);
    void ClearNameOfNextKeyboardControl();
    void SetMouseTooltip(const UTF16String& tooltip);
    void SetKeyTooltip(const UTF16String& tooltip);

    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf m_BackgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf m_ContentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    int m_Enabled = 1;
    int m_Changed = 0;
    int m_Depth = 1;
    int m_ShowKeyboardControl = 1;
    char* m_NameOfNextKeyboardControl = nullptr;
    UTF16String* m_MouseTooltip = nullptr;
    UTF16String* m_KeyTooltip = nullptr;
};

/// The process-wide part of the GUI: the control-ID counter and the hot control.
struct EternalGUIState
{
    int m_NextControlID = 1;
    int m_HotControl = 0;
    int m_AllowHover = 1;
};

/// The GUI state of one display (see the file comment of GUIState.cpp).
struct GUIState
{
    explicit GUIState(int displayIndex = 0);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    void BeginFrame(float pixelsPerPoint) { m_PixelsPerPoint = pixelsPerPoint; }
    void EndFrame() { m_PixelsPerPoint = 1.0f; }
    void BeginOnGUI(ObjectGUIState& objectGUIState);
    void EndOnGUI();
    int GetControlID(int hint, int focusType);
    int GetControlID(int hint, int focusType, const RectT<float>& rect);
    /// Lets the managed side pick its master event, then copies the event into the current one.
    void SetEvent(const InputEvent& event);
    /// Points at an event the managed side owns (the own one is freed).
    void Internal_SetManagedEvent(InputEvent* event);
    /// Moves the lasting and per-call data into target (see GUIState.cpp).
    void MoveAllDataTo(GUIState& target, bool saveEvent);
    /// A fresh state holding what the display's state held.
    static GUIState* GetPushState(int displayIndex);
    /// Moves a pushed state back into its display's state and destroys it.
    static void PopAndDelete(GUIState* pushed);

    // Keyboard focus and named controls.
    void CycleKeyboardFocus(std::vector<IDList*>& lists, bool forward);
    int GetNextKeyboardControlID(std::vector<IDList*>& lists, bool forward);
    int GetIDOfNamedControl(const char* name);
    /// The first name in name order of the keyboard control; empty when it has none.
    std::string GetNameOfFocusedControl();
    /// Focuses the named control and the window it was named in; an unknown
    /// name clears the keyboard focus (and asks to unfocus the windows).
    void FocusKeyboardControl(const char* name);

    MultiFrameGUIState m_MultiFrameGUIState;
    OnGUIState m_OnGUIState;
    ObjectGUIState* m_ObjectGUIState = nullptr;
    GUIClipState m_ClipState;
    int m_MouseUsed = 0;
    EternalGUIState* m_EternalGUIState = nullptr;
    InputEvent* m_CurrentEvent = nullptr;
    bool m_OwnsCurrentEvent = false;
    InputEvent m_BackupEvent;
    int m_OnGUIDepth = 0;
    float m_PixelsPerPoint = 1.0f;
    int m_DisplayIndex = 0;

private:
    /// Gives the pending control name to the ID unless the focus type is passive.
    int NameControl(int id, int focusType);
};

/// The states of the eight displays (null before InitGUIState or the first
/// GetSpecificGUIState of the display).
enum { kMaxGUIDisplays = 8, kGUIDisplayIndexStackSize = 128 };
extern GUIState* gGUIState[kMaxGUIDisplays];
extern EternalGUIState* gEternalGUIState;
extern int gDisplayIndexStack[kGUIDisplayIndexStackSize];
extern int gStackPtr;

void InitGUIState(int displayIndex);
void CleanupGUIState(int displayIndex);
/// With every display state gone (the GUI's clean-up): the managed side frees
/// the master event the states borrowed; the first event after the GUI is set
/// up again makes a new one.
void ReleaseManagedMasterEvent();
void CleanupGlobalGUIState();
/// The display's state (display 0's for an index outside the table), made by
/// InitGUIState when it does not exist yet.
GUIState& GetSpecificGUIState(int displayIndex);
/// A push onto the full stack is logged and ignored.
void GUIStatePushDisplayIndex(int displayIndex);
/// The popped index; 0 (nothing changed) when the stack is empty.
int GUIStatePopDisplayIndex();
/// The top of the display-index stack, 0 when empty.
int GetGUIStateCurrentDisplayIndex();
/// The state of the current display (display 0's when the stack is empty).
GUIState& GetGUIState();
EternalGUIState& GetEternalGUIState();
/// Mouse down, drag, key down, scroll wheel, execute command and drag exited.
bool IsUserActive(int eventType);

/// A display's lasting GUI state between events, held by the GUI manager.
struct GUIKeyboardState
{
    GUIKeyboardState() {}
    ~GUIKeyboardState() { Reset(); }
    GUIKeyboardState(const GUIKeyboardState&) = delete;
    GUIKeyboardState& operator=(const GUIKeyboardState&) = delete;

    /// The state owns the list and the windows until SaveFromGUIState.
    void LoadIntoGUIState(GUIState& state);
    void SaveFromGUIState(GUIState& state);
    /// Releases the managed handles of the windows.
    void EndFrame();
    /// Keyboard control 0; frees the windows and the named-control list.
    void Reset();

    int m_KeyboardControl = 0;
    int m_ShowKeyboardControl = 1;
    IMGUI::GUIWindowState* m_Windows = nullptr;
    IMGUI::NamedKeyControlList* m_NamedKeyControlList = nullptr;
};
