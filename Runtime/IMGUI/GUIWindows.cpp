#include "Runtime/IMGUI/GUIWindows.h"

// The window passes do nothing until the window layer is built; they are weak
// so that the GUI manager's tests can watch when they are called.

namespace IMGUI
{
GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* window : m_WindowList)
        delete window;
    delete m_ModalWindow;
}

__attribute__((weak)) void BeginWindows(GUIState&, bool, bool)
{
}

__attribute__((weak)) void EndWindows(GUIState&, bool)
{
}

__attribute__((weak)) void RepaintModalWindow(GUIState&)
{
}

__attribute__((weak)) GUIWindow* GetFocusedWindow(GUIState&)
{
    return nullptr;
}
}
