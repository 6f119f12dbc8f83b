#include "Runtime/IMGUI/GUIWindows.h"

namespace IMGUI
{
GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* window : m_WindowList)
        delete window;
    delete m_ModalWindow;
}

void BeginWindows(GUIState&, bool, bool)
{
}

void EndWindows(GUIState&, bool)
{
}

void RepaintModalWindow(GUIState&)
{
}

GUIWindow* GetFocusedWindow(GUIState&)
{
    return nullptr;
}
}
