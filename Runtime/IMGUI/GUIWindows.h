#pragma once

// The windows of the immediate-mode GUI: floating, draggable panels whose
// contents a script's window function draws. A script declares its windows in
// every OnGUI pass (DoWindow); the window itself lasts across frames in the
// display's window state, which the GUI manager brackets every event's script
// pass with (BeginWindows, EndWindows, RepaintModalWindow).

#include <vector>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

struct GUIState;
class InputEvent;

namespace IMGUI
{
/// One declared window, owned by its window state.
struct GUIWindow
{
    GUIWindow() {}
    ~GUIWindow() { ReleaseScriptingObjects(); }
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    /// Runs the window once for the state's current event.
    void OnGUI(GUIState& state);
    /// Frees and zeroes the three managed handles.
    void ReleaseScriptingObjects();

    int m_ID = 0;
    /// The window's own control IDs, stable whichever script declares it.
    ObjectGUIState m_ObjectGUIState;
    Rectf m_Position = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    /// Smaller is nearer the front; a new window starts at -1, sorting renumbers 0, 1, 2, ...
    int m_Depth = -1;
    GUIContent m_Title;
    /// Declared during the current layout cycle.
    bool m_Used = false;
    /// Dragged or moved by layout: the next declaration keeps the stored position.
    bool m_Moved = false;
    bool m_ForceRect = false;
    ScriptingGCHandle m_Delegate = 0;
    ScriptingGCHandle m_Skin = 0;
    ScriptingGCHandle m_Style = 0;
    ColorRGBAf m_Color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    ColorRGBAf m_BackgroundColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    ColorRGBAf m_ContentColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    Matrix4x4f m_Matrix;
    bool m_Enabled = false;
};

/// The windows of one display, held by the display's keyboard state.
struct GUIWindowState
{
    GUIWindowState() {}
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    /// Frees the managed handles of every window.
    void ReleaseScriptingObjects();
    /// The list window with the ID, else the modal window when it has it, else null.
    GUIWindow* GetWindow(int id);
    /// Sorts the list by depth and renumbers the depths 0, 1, 2, ...
    void SortWindows();
    /// The modal window when the mouse is in it, else the front-most list window
    /// under the mouse (each tested in its own matrix space), else null. Leaves
    /// the clip state's matrix at the last window tried.
    GUIWindow* FindWindowUnderMouse(GUIState& state);

    /// The non-modal windows, index 0 the front-most after a sort.
    std::vector<GUIWindow*> m_WindowList;
    int m_FocusedWindow = -1;
    bool m_LayersChanged = false;
    /// The window whose function is running.
    GUIWindow* m_CurrentWindow = nullptr;
    /// Never in the list.
    GUIWindow* m_ModalWindow = nullptr;
};

/// The GUI matrix, colours and enabled flag, kept around a window pass.
struct GUIStatePropertiesCache
{
    Matrix4x4f m_Matrix;
    ColorRGBAf m_Color;
    ColorRGBAf m_ContentColor;
    ColorRGBAf m_BackgroundColor;
    bool m_Enabled;
};
void CacheGUIStateProperties(GUIState& state, GUIStatePropertiesCache& cache);
/// The matrix goes back through the clip state, which re-applies the clip to the event.
void RestoreGUIStateProperties(GUIState& state, const GUIStatePropertiesCache& cache);

/// Where a window drag started, for the whole process (one drag at a time).
extern Vector2f s_DragStartPos;
extern Vector2f s_DragStartSize;

/// Declares (or creates) a window and returns its position.
Rectf DoWindow(GUIState& state, int id, const Rectf& clientRect, MonoObject* function, GUIContent& title,
               MonoObject* style, MonoObject* skin, bool forceRectOnLayout, bool modal);
void BeginWindows(GUIState& state, bool setupClipping, bool ignoreModalWindow);
void EndWindows(GUIState& state, bool ignoreModalWindow);
void RepaintModalWindow(GUIState& state);
/// Lets the running window be dragged by the area (window coordinates).
void DragWindow(GUIState& state, const Rectf& area);
/// -1 unfocuses; refused while another window is modal.
void FocusWindow(GUIState& state, int id);
void BringWindowToFront(GUIState& state, int id);
void BringWindowToBack(GUIState& state, int id);
/// The focused window, or null.
GUIWindow* GetFocusedWindow(GUIState& state);
void MoveWindowFromLayout(GUIState& state, int id, const Rectf& rect);
/// All zero without such a window.
Rectf GetWindowRect(GUIState& state, int id);
Rectf GetWindowsBounds(GUIState& state);
}
