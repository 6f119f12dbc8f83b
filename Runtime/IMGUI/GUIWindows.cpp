/*
 * Keeps the windows that scripts declare alive between events and runs their functions later,
 * outside the call that declared them. DoWindow finds or creates a window by ID and records its
 * position, title, colours, matrix and handles to its managed objects; the passes then replay that
 * record through GUIWindow::OnGUI. The state shared by these functions hangs off the GUIState and
 * owns the windows, with the list sorted front to back by depth. Functions that change depths
 * mostly just mark the layers as changed, and a later pass sorts. A window can run only between
 * its declaration and the release of its handles.
 */
#include "Runtime/IMGUI/GUIWindows.h"

// Events reach the windows in two places: BeginWindows runs the one window an
// input event is meant for before the scripts see the event, and EndWindows
// draws every window back to front after the scripts on repaint, and drops the
// windows a layout pass no longer declared. The modal window, when there is
// one, takes all mouse input and is drawn last by RepaintModalWindow.
//
// The three window passes and GetFocusedWindow are weak so that the GUI
// manager's tests can record when the manager calls them.

#include <algorithm>
#include <cfloat>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleHelpers.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace IMGUI
{
// Where the window was grabbed: the offset from its corner to the mouse, in absolute coordinates.
// DragWindow sets it on mouse down and reads it on each drag event.
Vector2f s_DragStartPos;
// The size at mouse down, which the window keeps for the whole drag.
Vector2f s_DragStartSize;

namespace
{
const char* const kWindowsFile = "Runtime/IMGUI/GUIWindows";
// The native style behind a managed GUIStyle sits right after the object header.
const int kManagedStylePtrOffset = 16;

void LogWindowError(const char* message, int line)
{
    DebugStringToFile(message, 0, kWindowsFile, line, 1);
}


// Null maps to handle 0, and Target maps 0 back to null, so an absent style or skin passes through
// both unharmed. A handle made here keeps its object from being collected until
// ReleaseScriptingObjects frees it.
ScriptingGCHandle PinnedHandle(MonoObject* object)
{
    return object != nullptr ? scripting_gchandle_new(object) : 0;
}

MonoObject* Target(ScriptingGCHandle handle)
{
    return handle != 0 ? scripting_gchandle_get_target(handle) : nullptr;
}

/// The native style behind a managed GUIStyle; null for anything else.
const GUIStyle* NativeStyle(MonoObject* managed)
{
    if (managed == nullptr || !IsIMGUIScriptingAvailable())
        return nullptr;
    MonoClass* styleClass = GetIMGUIScriptingClasses().guiStyle;
    MonoClass* klass = scripting_object_get_class(managed);
    // The class has to be checked before the raw read below, because an object of another class
    // holds something else at that offset.
    if (styleClass == nullptr || (klass != styleClass && !scripting_class_is_subclass_of(klass, styleClass)))
        return nullptr;
    return *reinterpret_cast<GUIStyle**>(reinterpret_cast<char*>(managed) + kManagedStylePtrOffset);
}

GUIWindowState* GetWindowState(GUIState& state)
{
    return state.m_MultiFrameGUIState.m_Windows;
}

// Only DoWindow creates the state; until a script declares its first window the passes find null
// and return at once.
GUIWindowState& GetOrCreateWindowState(GUIState& state)
{
    GUIWindowState*& windows = state.m_MultiFrameGUIState.m_Windows;
    if (windows == nullptr)
        windows = new (ORVEL_MALLOC_ALIGNED(kMemEditorGui, sizeof(GUIWindowState), 16)) GUIWindowState();
    return *windows;
}

/// The list window with the ID (not the modal window), or null.
GUIWindow* FindListWindow(GUIWindowState& windows, int id)
{
    for (GUIWindow* window : windows.m_WindowList)
        if (window->m_ID == id)
            return window;
    return nullptr;
}

/// Runs the window function through the managed GUI class; an exception goes
/// to the GUI's own exception handler and is logged only when that declines it.
void CallWindowDelegate(GUIWindow& window)
{
    if (!IsIMGUIScriptingAvailable())
        return;
    IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    if (classes.gui_CallWindowDelegate.IsNull())
        return;
    // The arguments are positional and have to match the managed method: delegate, ID, skin, force
    // flag, width, height, style.
    ScriptingInvocation call(classes.gui_CallWindowDelegate);
    call.arguments.AddObject(Target(window.m_Delegate));
    call.arguments.AddInt(window.m_ID);
    call.arguments.AddObject(Target(window.m_Skin));
    call.arguments.AddInt(window.m_ForceRect ? 1 : 0);
    call.arguments.AddFloat(window.m_Position.width);
    call.arguments.AddFloat(window.m_Position.height);
    call.arguments.AddObject(Target(window.m_Style));
    // Logging is turned off so that the exception comes back here, where the GUI's handler gets
    // the first say.
    call.logException = false;
    MonoObject* exception = nullptr;
    call.Invoke(&exception);
    if (exception == nullptr)
        return;
    // Stays false when there is no handler, so the exception is then logged and not lost.
    bool accepted = false;
    if (!classes.guiUtility_EndGUIFromException.IsNull())
    {
        ScriptingInvocation end(classes.guiUtility_EndGUIFromException);
        end.arguments.AddObject(exception);
        end.logException = false;
        MonoObject* endException = nullptr;
        accepted = end.Invoke<bool>(&endException, false);
    }
    if (!accepted)
        Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0, std::string());
}

// Mouse up counts as motion here: these are the events that belong to a control already holding
// the mouse.
bool IsMouseMotion(uint64_t type)
{
    return type == InputEvent::kMouseUp || type == InputEvent::kMouseMove || type == InputEvent::kMouseDrag;
}
}

// One window.

void GUIWindow::ReleaseScriptingObjects()
{
    scripting_gchandle_free(m_Delegate);
    scripting_gchandle_free(m_Skin);
    scripting_gchandle_free(m_Style);
    // Zeroed handles mark the window as not runnable: BeginWindows skips a target whose m_Delegate
    // is 0.
    m_Delegate = m_Skin = m_Style = 0;
}

// Runs the window once for the current event with the GUI properties recorded by DoWindow.
// Colours, enabled flag and matrix are left changed afterwards; the passes cache them before and
// restore them after. The window state must exist.
void GUIWindow::OnGUI(GUIState& state)
{
    InputEvent& event = *state.m_CurrentEvent;
    GUIWindowState& windows = *state.m_MultiFrameGUIState.m_Windows;

    state.m_OnGUIState.m_Color = m_Color;
    state.m_OnGUIState.m_BackgroundColor = m_BackgroundColor;
    state.m_OnGUIState.m_ContentColor = m_ContentColor;
    state.m_OnGUIState.m_Enabled = m_Enabled ? 1 : 0;
    // Must come before the hover test, since setting the matrix also brings the event's mouse
    // position into the window's space.
    state.m_ClipState.SetMatrix(event, m_Matrix);
    // Marks that a window function is running: DoWindow refuses to nest while this is set, and
    // DragWindow takes its window from it.
    windows.m_CurrentWindow = this;

    const bool hover = event.type == InputEvent::kRepaint && RectContains(m_Position, event.mousePosition);
    if (hover)
        state.m_MouseUsed = 1;

    const bool focused = windows.m_FocusedWindow == m_ID;
    const int savedShowKeyboardControl = state.m_OnGUIState.m_ShowKeyboardControl;
    ObjectGUIState* savedObjectGUIState = state.m_ObjectGUIState;
    // For the frame, keyboard focus shows only if the caller allowed it and this window is
    // focused. Before the window function runs, the flag is set again from the focus alone.
    state.m_OnGUIState.m_ShowKeyboardControl = savedShowKeyboardControl != 0 && focused ? 1 : 0;

    // Switches to the window's own per-object GUI state, which is why the outer pointer was saved
    // above.
    state.BeginOnGUI(m_ObjectGUIState);

    // The frame is drawn before the clip is pushed, because m_Position is in the surrounding
    // coordinates.
    if (const GUIStyle* style = event.type == InputEvent::kRepaint ? NativeStyle(Target(m_Style)) : nullptr)
        style->Draw(state, m_Position, m_Title, hover, false, focused, false);

    // From here the contents see the window's corner as (0, 0) and are clipped to the window.
    state.m_ClipState.Push(event, m_Position, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    state.m_OnGUIState.m_ShowKeyboardControl = focused ? 1 : 0;
    CallWindowDelegate(*this);

    // Undone in the reverse order of setup: the window's GUI state is ended while it is still the
    // current one, then the outer one is put back and the clip popped.
    state.EndOnGUI();
    state.m_ObjectGUIState = savedObjectGUIState;
    state.m_ClipState.Pop(event);
    windows.m_CurrentWindow = nullptr;
    state.m_OnGUIState.m_ShowKeyboardControl = savedShowKeyboardControl;
}

// The window state.

GUIWindowState::~GUIWindowState()
{
    // A window is held either by the list or by the modal pointer, not by both, so each is deleted
    // once.
    for (GUIWindow* window : m_WindowList)
        delete window;
    delete m_ModalWindow;
}

void GUIWindowState::ReleaseScriptingObjects()
{
    for (GUIWindow* window : m_WindowList)
        window->ReleaseScriptingObjects();
    if (m_ModalWindow != nullptr)
        m_ModalWindow->ReleaseScriptingObjects();
}

// Covers the modal window too, unlike FindListWindow.
GUIWindow* GUIWindowState::GetWindow(int id)
{
    if (GUIWindow* window = FindListWindow(*this, id))
        return window;
    return m_ModalWindow != nullptr && m_ModalWindow->m_ID == id ? m_ModalWindow : nullptr;
}

void GUIWindowState::SortWindows()
{
    // A smaller depth is nearer the front. The sort is stable, so several new windows, which all
    // start at -1, keep the order of their declaration.
    std::stable_sort(m_WindowList.begin(), m_WindowList.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->m_Depth < b->m_Depth; });
    // Renumbering from 0 keeps -1 free as "in front of all": depths 0, 1, 2 with the last set to
    // -1 sort to that window first and become 0, 1, 2 again.
    for (size_t i = 0; i < m_WindowList.size(); ++i)
        m_WindowList[i]->m_Depth = (int)i;
    m_LayersChanged = false;
}

// Returns the frontmost hit, because the list is sorted front to back and the first match wins.
// The clip state is left with the matrix of the last window tested, so callers that go on must
// restore it.
GUIWindow* GUIWindowState::FindWindowUnderMouse(GUIState& state)
{
    // SetMatrix rewrites the mouse position of the event it is given; working on a copy keeps the
    // real event as it was.
    InputEvent copy = *state.m_CurrentEvent;
    if (m_ModalWindow != nullptr && RectContains(m_ModalWindow->m_Position, copy.mousePosition))
        return m_ModalWindow;
    for (GUIWindow* window : m_WindowList)
    {
        state.m_ClipState.SetMatrix(copy, window->m_Matrix);
        if (RectContains(window->m_Position, copy.mousePosition))
            return window;
    }
    return nullptr;
}

// Properties kept around a window pass.

void CacheGUIStateProperties(GUIState& state, GUIStatePropertiesCache& cache)
{
    cache.m_Matrix = state.m_ClipState.GetMatrix();
    cache.m_Color = state.m_OnGUIState.m_Color;
    cache.m_ContentColor = state.m_OnGUIState.m_ContentColor;
    cache.m_BackgroundColor = state.m_OnGUIState.m_BackgroundColor;
    cache.m_Enabled = state.m_OnGUIState.m_Enabled != 0;
}

void RestoreGUIStateProperties(GUIState& state, const GUIStatePropertiesCache& cache)
{
    state.m_OnGUIState.m_Color = cache.m_Color;
    state.m_OnGUIState.m_ContentColor = cache.m_ContentColor;
    state.m_OnGUIState.m_BackgroundColor = cache.m_BackgroundColor;
    state.m_OnGUIState.m_Enabled = cache.m_Enabled ? 1 : 0;
    // Setting the matrix also recomputes the mouse position of the current event, so the event is
    // back in the caller's space.
    state.m_ClipState.SetMatrix(*state.m_CurrentEvent, cache.m_Matrix);
}

// Declaring windows.

Rectf DoWindow(GUIState& state, int id, const Rectf& clientRect, MonoObject* function, GUIContent& title,
               MonoObject* style, MonoObject* skin, bool forceRectOnLayout, bool modal)
{
    GUIWindowState& windows = GetOrCreateWindowState(state);
    // Declaring a window from inside a window function is refused, with an empty rectangle as the
    // answer.
    if (windows.m_CurrentWindow != nullptr)
    {
        LogWindowError("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a "
                       "OnGUI code path.",
                       __LINE__);
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }

    GUIWindow* window = windows.GetWindow(id);
    if (window == nullptr)
    {
        // A second modal window under a new ID is not created at all; the caller gets its own
        // rectangle back.
        if (modal && windows.m_ModalWindow != nullptr)
        {
            LogWindowError("You cannot show two modal windows at once", __LINE__);
            return clientRect;
        }
        window = new GUIWindow();
        window->m_ID = id;
        // In front of the sorted windows, which are numbered from 0, once the next sort has run.
        window->m_Depth = -1;
        if (modal)
            windows.m_ModalWindow = window;
        else
        {
            windows.m_WindowList.push_back(window);
            windows.m_LayersChanged = true;
        }
    }
    else if (modal && window != windows.m_ModalWindow)
    {
        if (windows.m_ModalWindow == nullptr)
        {
            // A list window turning modal leaves the list first, otherwise it would have two
            // owners and be run and deleted twice.
            auto it = std::find(windows.m_WindowList.begin(), windows.m_WindowList.end(), window);
            if (it != windows.m_WindowList.end())
            {
                windows.m_WindowList.erase(it);
                windows.m_LayersChanged = true;
            }
            windows.m_ModalWindow = window;
        }
        else
            LogWindowError("Attempting to show modal windows at once; the newer windows will not be modal", __LINE__);
    }

    // A window moved since its last declaration keeps its new place once, because the script still
    // passes the old rectangle. Dragged from x = 10 to 30, it is declared with 10 and returns 30;
    // a script that stores the result passes 30 next time.
    if (window->m_Moved)
        window->m_Moved = false;
    else
        window->m_Position = clientRect;
    // The texts are copied because the title is drawn in a later pass, after this call has
    // returned.
    window->m_Title.m_Text.CopyString(title.m_Text);
    window->m_Title.m_Tooltip.CopyString(title.m_Tooltip);
    window->m_Title.m_Image = title.m_Image;
    // The handles of an earlier declaration are freed before they are overwritten, or they would
    // leak.
    window->ReleaseScriptingObjects();
    window->m_Style = PinnedHandle(style);
    window->m_Delegate = PinnedHandle(function);
    window->m_Skin = PinnedHandle(skin);
    // Saves the window from removal at the end of a layout event, for which BeginWindows cleared
    // the flag.
    window->m_Used = true;
    // By the time the window runs, scripts may have changed these properties, so the values at the
    // declaration are kept for OnGUI.
    window->m_Enabled = state.m_OnGUIState.m_Enabled != 0;
    window->m_Color = state.m_OnGUIState.m_Color;
    window->m_BackgroundColor = state.m_OnGUIState.m_BackgroundColor;
    window->m_ContentColor = state.m_OnGUIState.m_ContentColor;
    window->m_Matrix = state.m_ClipState.GetMatrix();
    window->m_ForceRect = forceRectOnLayout;
    return window->m_Position;
}

// The passes around the scripts.

__attribute__((weak)) void BeginWindows(GUIState& state, bool setupClipping, bool ignoreModalWindow)
{
    GUIWindowState* windows = GetWindowState(state);
    if (windows == nullptr)
        return;
    InputEvent& event = *state.m_CurrentEvent;
    GUIStatePropertiesCache cache;
    CacheGUIStateProperties(state, cache);
    if (setupClipping)
        state.m_ClipState.BeginOnGUI(event);
    // The search for the window under the mouse relies on list order, so pending depth changes are
    // applied first.
    if (windows->m_LayersChanged)
        windows->SortWindows();

    GUIWindow* modal = !ignoreModalWindow ? windows->m_ModalWindow : nullptr;
    const bool hotControl = state.m_EternalGUIState->m_HotControl != 0;
    GUIWindow* target = nullptr;
    switch (event.type)
    {
        case InputEvent::kMouseDown:
            // Each press drops the focus first, so a click beside the windows leaves none focused.
            windows->m_FocusedWindow = -1;
            target = modal != nullptr ? modal : windows->FindWindowUnderMouse(state);
            if (target != nullptr)
            {
                // The pressed window comes to the front, and is sorted there at once so that its
                // new order already counts for this event.
                target->m_Depth = -1;
                windows->m_FocusedWindow = target->m_ID;
                windows->SortWindows();
            }
            break;
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            // The modal window comes first; then, while a control holds the mouse, the focused
            // window keeps getting the events even if the cursor has left it. Otherwise the window
            // under the mouse gets them.
            if (modal != nullptr)
                target = modal;
            else if (hotControl)
                target = windows->GetWindow(windows->m_FocusedWindow);
            else
                target = windows->FindWindowUnderMouse(state);
            break;
        case InputEvent::kScrollWheel:
        case InputEvent::kDragUpdated:
        case InputEvent::kDragPerform:
        case InputEvent::kContextClick:
            target = modal != nullptr ? modal : windows->FindWindowUnderMouse(state);
            break;
        case InputEvent::kRepaint:
            // No window runs here, and the properties stay as the search left
            // them: the manager begins the clip state afresh for every script.
            state.m_EternalGUIState->m_AllowHover =
                modal != nullptr ? 0 : (windows->FindWindowUnderMouse(state) == nullptr ? 1 : 0);
            return;
        case InputEvent::kLayout:
            // Clears the marks that DoWindow sets again while the scripts run; EndWindows deletes
            // the windows still unmarked.
            for (GUIWindow* window : windows->m_WindowList)
                window->m_Used = false;
            if (modal != nullptr)
                modal->m_Used = false;
            break;
        default:
            // Events without a mouse target, such as keys, go to the focused window. With the
            // focus at -1 there is normally no such window and nothing runs.
            target = modal != nullptr ? modal : windows->GetWindow(windows->m_FocusedWindow);
            break;
    }

    // The handles may have been released since the last declaration, and such a window cannot run.
    if (target != nullptr && target->m_Delegate != 0)
    {
        target->OnGUI(state);
        if (modal != nullptr)
        {
            // Nothing behind the modal window reacts to the mouse.
            const uint64_t type = event.type;
            // The type is read after the window ran, so an event it used stays used. Mouse up,
            // move and drag still pass through while a control is hot, so that a control outside
            // the window that holds the mouse can finish.
            if ((IsMouseMotion(type) && state.m_EternalGUIState->m_HotControl == 0) ||
                type == InputEvent::kMouseDown || type == InputEvent::kScrollWheel)
                event.type = InputEvent::kIgnore;
        }
    }

    // The matrix is restored before the clipping set up above is ended.
    RestoreGUIStateProperties(state, cache);
    if (setupClipping)
        state.m_ClipState.EndOnGUI(event);
}

__attribute__((weak)) void EndWindows(GUIState& state, bool ignoreModalWindow)
{
    GUIWindowState* windows = GetWindowState(state);
    if (windows == nullptr)
        return;
    InputEvent& event = *state.m_CurrentEvent;
    GUIStatePropertiesCache cache;
    CacheGUIStateProperties(state, cache);
    // Whether RepaintModalWindow still has work to do after this pass, which also decides who
    // releases the handles.
    const bool modalApplies = !ignoreModalWindow && windows->m_ModalWindow != nullptr;

    if (event.type == InputEvent::kRepaint)
    {
        // Found before the loop, because each OnGUI below changes the matrix.
        GUIWindow* hoverTarget =
            windows->m_ModalWindow != nullptr ? windows->m_ModalWindow : windows->FindWindowUnderMouse(state);
        // Counts down through an unsigned index: the test comes before the decrement, so the loop
        // ends at 0 and an empty list is skipped. The last entry is the rearmost, so the front
        // window is drawn last, over the others.
        for (size_t i = windows->m_WindowList.size(); i-- > 0;)
        {
            GUIWindow* window = windows->m_WindowList[i];
            // Only the window under the mouse may show hover effects, and none in the list may
            // while a modal window exists.
            state.m_EternalGUIState->m_AllowHover = window == hoverTarget && windows->m_ModalWindow == nullptr;
            window->OnGUI(state);
        }
        state.m_EternalGUIState->m_AllowHover = modalApplies ? 0 : 1;
    }
    else if (event.type == InputEvent::kLayout)
    {
        std::vector<GUIWindow*>& list = windows->m_WindowList;
        // Walking backwards lets an entry be erased without shifting those still to be checked.
        for (size_t i = list.size(); i-- > 0;)
        {
            if (list[i]->m_Used)
                continue;
            delete list[i];
            list.erase(list.begin() + i);
            windows->m_LayersChanged = true;
        }
        // The focused window may be among those just deleted, and a stale ID could later match a
        // new window.
        if (FindListWindow(*windows, windows->m_FocusedWindow) == nullptr)
            windows->m_FocusedWindow = -1;
        if (!ignoreModalWindow && windows->m_ModalWindow != nullptr && !windows->m_ModalWindow->m_Used)
        {
            delete windows->m_ModalWindow;
            windows->m_ModalWindow = nullptr;
        }
        // Closes the gaps in the depths left by deletions and places new windows before any of
        // them runs.
        if (windows->m_LayersChanged)
            windows->SortWindows();
        // In a layout event the modal window runs first, followed by the list from front to back.
        if (!ignoreModalWindow && windows->m_ModalWindow != nullptr)
            windows->m_ModalWindow->OnGUI(state);
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->OnGUI(state);
    }

    RestoreGUIStateProperties(state, cache);
    // After a layout event the handles stay, because BeginWindows needs them for the next event.
    // With a modal window in play they stay as well, since RepaintModalWindow has yet to use them
    // and then frees them.
    if (event.type != InputEvent::kLayout && !modalApplies)
        windows->ReleaseScriptingObjects();
}

__attribute__((weak)) void RepaintModalWindow(GUIState& state)
{
    GUIWindowState* windows = GetWindowState(state);
    if (windows == nullptr)
        return;
    InputEvent& event = *state.m_CurrentEvent;
    if (event.type == InputEvent::kRepaint)
    {
        // EndWindows turned hover off for what lies behind; the modal window itself may react to
        // the mouse.
        state.m_EternalGUIState->m_AllowHover = 1;
        if (windows->m_ModalWindow == nullptr)
        {
            windows->ReleaseScriptingObjects();
            return;
        }
        windows->m_ModalWindow->OnGUI(state);
    }
    // Ends the life of the handles for this event; the next declaration makes new ones.
    if (event.type != InputEvent::kLayout)
        windows->ReleaseScriptingObjects();
}

// Operations from window functions and scripts.

void DragWindow(GUIState& state, const Rectf& area)
{
    GUIWindowState* windows = GetWindowState(state);
    if (windows == nullptr || windows->m_CurrentWindow == nullptr)
    {
        LogWindowError("Dragwindow can only be called within a window callback", __LINE__);
        return;
    }
    // The window whose function is running now, set by OnGUI.
    GUIWindow& window = *windows->m_CurrentWindow;
    InputEvent& event = *state.m_CurrentEvent;
    // Taken for every event type, before the switch, so that the ID stays the same from press to
    // release.
    const int id = state.GetControlID(0, 2);
    int& hot = state.m_EternalGUIState->m_HotControl;
    const Vector2f& absolute = state.m_ClipState.GetAbsoluteMousePosition();
    switch (GetEventTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            // Both are in the window's own coordinates, with (0, 0) at its corner.
            if (RectContains(area, event.mousePosition))
            {
                hot = id;
                event.type = InputEvent::kUsed;
                // The corner is brought through the window's matrix so that it can be compared
                // with the absolute mouse position.
                const Vector3f corner =
                    window.m_Matrix.MultiplyPoint3(Vector3f(window.m_Position.x, window.m_Position.y, 0.0f));
                // With the corner at (100, 50) and the mouse at (110, 55) this is (10, 5). When
                // the mouse reaches (150, 75), the corner goes to (140, 70).
                s_DragStartPos = absolute - Vector2f(corner.x, corner.y);
                s_DragStartSize = Vector2f(window.m_Position.width, window.m_Position.height);
            }
            break;
        case InputEvent::kMouseDrag:
            if (hot == id)
            {
                // The new corner is in absolute coordinates, while m_Position is in the space
                // before the matrix, so it is taken back through the inverse.
                Matrix4x4f inverse;
                InvertMatrix4x4_Full(window.m_Matrix.GetPtr(), inverse.GetPtr());
                const Vector2f moved = absolute - s_DragStartPos;
                const Vector3f p = inverse.MultiplyPoint3(Vector3f(moved.x, moved.y, 0.0f));
                window.m_Position = Rectf(p.x, p.y, s_DragStartSize.x, s_DragStartSize.y);
                // Makes the next DoWindow keep this position over the one the script passes.
                window.m_Moved = true;
                event.type = InputEvent::kUsed;
            }
            break;
        case InputEvent::kMouseUp:
            // Only the control that took the mouse gives it back, so another control's drag is
            // left alone.
            if (hot == id)
            {
                hot = 0;
                event.type = InputEvent::kUsed;
            }
            break;
        default:
            break;
    }
}

void FocusWindow(GUIState& state, int id)
{
    GUIWindowState* windows = GetWindowState(state);
    if (windows == nullptr)
        return;
    // While a modal window is up, focus can go to it and to no other window.
    if (windows->m_ModalWindow != nullptr && windows->m_ModalWindow->m_ID != id)
        return;
    // The ID is stored unchecked. If no list window has it, EndWindows sets the focus to -1 at the
    // next layout event.
    windows->m_FocusedWindow = id;
}

void BringWindowToFront(GUIState& state, int id)
{
    GUIWindowState* windows = GetWindowState(state);
    if (windows == nullptr || (windows->m_ModalWindow != nullptr && windows->m_ModalWindow->m_ID == id))
        return;
    GUIWindow* window = FindListWindow(*windows, id);
    if (window == nullptr)
        return;
    int smallest = 0;
    for (const GUIWindow* other : windows->m_WindowList)
        smallest = std::min(smallest, other->m_Depth);
    // With depths 0, 1, 2 the window gets -1. A second call for another window before the sort
    // gives -2, so the latest call ends up in front.
    window->m_Depth = smallest - 1;
    // Sorting waits for a later pass, because this may be called from a window function while a
    // pass is walking the list.
    windows->m_LayersChanged = true;
}

void BringWindowToBack(GUIState& state, int id)
{
    GUIWindowState* windows = GetWindowState(state);
    if (windows == nullptr || (windows->m_ModalWindow != nullptr && windows->m_ModalWindow->m_ID == id))
        return;
    GUIWindow* window = FindListWindow(*windows, id);
    if (window == nullptr)
        return;
    int largest = 0;
    for (const GUIWindow* other : windows->m_WindowList)
        largest = std::max(largest, other->m_Depth);
    // The mirror of BringWindowToFront: with depths 0, 1, 2 the window gets 3, and the next sort
    // puts it last.
    window->m_Depth = largest + 1;
    windows->m_LayersChanged = true;
}

__attribute__((weak)) GUIWindow* GetFocusedWindow(GUIState& state)
{
    GUIWindowState* windows = GetWindowState(state);
    // Looks through the modal window as well, and gives null when the focus is -1 or names no
    // window.
    return windows != nullptr ? windows->GetWindow(windows->m_FocusedWindow) : nullptr;
}

void MoveWindowFromLayout(GUIState& state, int id, const Rectf& rect)
{
    GUIWindowState* windows = GetWindowState(state);
    GUIWindow* window = windows != nullptr ? windows->GetWindow(id) : nullptr;
    if (window == nullptr)
        return;
    const Rectf& p = window->m_Position;
    // An unchanged rectangle must not set m_Moved, or the next DoWindow would ignore the position
    // its script passes.
    if (p.x != rect.x || p.y != rect.y || p.width != rect.width || p.height != rect.height)
    {
        window->m_Position = rect;
        window->m_Moved = true;
    }
}

Rectf GetWindowRect(GUIState& state, int id)
{
    GUIWindowState* windows = GetWindowState(state);
    GUIWindow* window = windows != nullptr ? windows->GetWindow(id) : nullptr;
    // An unknown ID gives an empty rectangle, the same as a window of no size at the origin.
    return window != nullptr ? window->m_Position : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

Rectf GetWindowsBounds(GUIState& state)
{
    GUIWindowState* windows = GetWindowState(state);
    if (windows == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // The start's far corner (x + width, y + height) is the origin.
    Rectf bounds(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    // Widens the bounds by corners and converts back to a size. Windows (10, 20, 100, 50) and (50,
    // 0, 200, 30) give corners (10, 0) and (250, 70), so the result is (10, 0, 240, 70).
    auto grow = [&bounds](const Rectf& r) {
        const float x0 = std::min(bounds.x, r.x), y0 = std::min(bounds.y, r.y);
        const float x1 = std::max(bounds.x + bounds.width, r.x + r.width);
        const float y1 = std::max(bounds.y + bounds.height, r.y + r.height);
        bounds = Rectf(x0, y0, x1 - x0, y1 - y0);
    };
    for (const GUIWindow* window : windows->m_WindowList)
        grow(window->m_Position);
    // The modal window is not in the list and has to be added separately.
    if (windows->m_ModalWindow != nullptr)
        grow(windows->m_ModalWindow->m_Position);
    return bounds;
}
}
