#pragma once

// The windows of the immediate-mode GUI. Only what the GUI state and the GUI
// manager need of them is here so far: a window's ID and the window state
// that a display's GUI keeps across frames.

#include <vector>

#include "Runtime/IMGUI/IDList.h"

struct GUIState;
class InputEvent;

namespace IMGUI
{
/// One declared window.
struct GUIWindow
{
    int m_ID = 0;
    ObjectGUIState m_ObjectGUIState;
    int m_Depth = -1;
};

/// The windows of one display.
struct GUIWindowState
{
    GUIWindowState() {}
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    /// Frees the managed handles the windows hold (none are held yet).
    void ReleaseScriptingObjects() {}

    std::vector<GUIWindow*> m_WindowList;
    int m_FocusedWindow = -1;
    bool m_LayersChanged = false;
    GUIWindow* m_CurrentWindow = nullptr;
    GUIWindow* m_ModalWindow = nullptr;
};

/// The window passes around one event's script pass (the GUI manager brackets
/// every pass with them); they do nothing while the window layer is not built.
void BeginWindows(GUIState& state, bool setupClipping, bool ignoreModalWindow);
void EndWindows(GUIState& state, bool ignoreModalWindow);
void RepaintModalWindow(GUIState& state);
/// The focused window, or null.
GUIWindow* GetFocusedWindow(GUIState& state);
}
