// The GUI manager: the list of OnGUI scripts, the delivery of queued input
// events and per-display repaints to them, the cursor-flash times, and the
// call of one script's OnGUI.

#include "Runtime/IMGUI/GUIManager.h"

#include <new>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
// Null before InitGUIManager and after CleanupGUIManager. The player-loop callbacks stay
// registered after cleanup, so they test it on each call.
GUIManager* s_GUIManager = nullptr;
// When this query returns a behaviour, DoGUIEvent runs that one alone and leaves the registered
// scripts out.
GUIManager::AuthorizationDialogQuery gAuthorizationDialogQuery = nullptr;

float RealTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? (float)time->GetRealtime() : 0.0f;
}

// Guards the arrays kept per display; an index outside 0 to kMaxGUIDisplays - 1 would read past
// them.
bool ValidDisplay(int displayIndex)
{
    return displayIndex >= 0 && displayIndex < kMaxGUIDisplays;
}

/// Events of displays the GUI does not keep are logged once each and not dispatched.
bool CheckEventDisplay(const InputEvent& event)
{
    if (ValidDisplay(event.displayIndex))
        return true;
    std::string message = "GUI event for display " + std::to_string(event.displayIndex) +
                          " ignored: displays 0 to 7 are handled";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
    return false;
}

// Casts back the untyped pointer held by a wrapper. WrapBehaviour pairs this function with a
// DizoDadurized, the only type the cast is valid for.
bool BehaviourDoGUI(void* object, int layoutType, int skin, int display)
{
    return static_cast<DizoDadurized*>(object)->DoGUI(layoutType, skin, display);
}

ObjectGUIState& BehaviourGetObjectGUIState(void* object)
{
    return static_cast<DizoDadurized*>(object)->GetObjectGUIState();
}

GUIManager::GUIObjectWrapper WrapBehaviour(DizoDadurized* behaviour)
{
    return GUIManager::GUIObjectWrapper(behaviour, BehaviourDoGUI, BehaviourGetObjectGUIState);
}

/// Runs the window pass inside a root clip of the state's current event.
void EndWindowsInClip(GUIState& state, bool ignoreModalWindow)
{
    // Each OnGUI call removes its own root clip at the end, so the window pass, which runs between
    // such calls, has to push one itself.
    state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
    IMGUI::EndWindows(state, ignoreModalWindow);
    state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);
}

void IMGUIRenderOverlays(int displayIndex)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->Repaint(displayIndex);
}

void IMGUISendQueuedEvents()
{
    GUIManager::SendQueuedEvents();
}
}

GUIManager* GetGUIManagerPtr()
{
    return s_GUIManager;
}

GUIManager::GUIManager() : m_MouseUsed(false)
{
    for (int i = 0; i < kMaxGUIDisplays; ++i)
    {
        m_DidGUIWindowsEatLastEvent[i] = false;
        m_CursorFlashTime[i] = 0.0f;
        // Gives Repaint a usable event to copy for a display that has not had any input yet.
        m_LastInputEvent[i].Init(i);
    }
}

GUIManager::~GUIManager()
{
    // The behaviours own their nodes: leave them unlinked.
    m_GUIScripts.UnlinkAll();
}

void GUIManager::SetAuthorizationDialogQuery(AuthorizationDialogQuery query)
{
    gAuthorizationDialogQuery = query;
}

GUIManager::AuthorizationDialogQuery GUIManager::GetAuthorizationDialogQuery()
{
    return gAuthorizationDialogQuery;
}

void GUIManager::InitGUIManager()
{
    gPlayerLoopCallbacks.IMGUIRenderOverlays = IMGUIRenderOverlays;
    gPlayerLoopCallbacks.IMGUISendQueuedEvents = IMGUISendQueuedEvents;
    // The manager is built with placement new in aligned memory, so CleanupGUIManager must call
    // the destructor by hand and free with the same label.
    void* memory = ORVEL_MALLOC_ALIGNED(kMemEditorGui, sizeof(GUIManager), 16);
    s_GUIManager = new (memory) GUIManager();
    for (int i = 0; i < kMaxGUIDisplays; ++i)
        InitGUIState(i);
}

void GUIManager::CleanupGUIManager()
{
    for (int i = 0; i < kMaxGUIDisplays; ++i)
        CleanupGUIState(i);
    ReleaseManagedMasterEvent();
    if (s_GUIManager != nullptr)
    {
        // The destructor unlinks the script nodes, so it has to run before the memory that holds
        // the list head is freed.
        s_GUIManager->~GUIManager();
        ORVEL_FREE(kMemEditorGui, s_GUIManager);
        s_GUIManager = nullptr;
    }
    CleanupGlobalGUIState();
}

void GUIManager::AddGUIScript(GUIScriptNode& node)
{
    m_GUIScripts.push_back(node);
}

void GUIManager::Repaint(int displayIndex)
{
    if (!ValidDisplay(displayIndex))
        return;
    // Cleared before each repaint, so that a value set in an earlier frame does not linger.
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    InputEvent event;
    // The repaint borrows the mouse position and modifiers of the display's last input. It works
    // on a copy, so the type written back by DoGUIEvent does not alter the record.
    event = m_LastInputEvent[displayIndex];
    event.type = InputEvent::kRepaint;
    event.displayIndex = displayIndex;
    DoGUIEvent(event, false);
}

void GUIManager::SendQueuedEvents()
{
    GUIManager* manager = GetGUIManagerPtr();
    if (manager == nullptr)
        return;
    GUIEventManager& queue = GetGUIEventManager();
    // Most frames queue no event: no display has a last one and nothing is sent.
    if (queue.GetEventCount() == 0)
        return;
    // Recorded before any dispatch and without regard to type. The mouse moves skipped below
    // therefore still update the position that the next repaint uses.
    for (int display = 0; display < kMaxGUIDisplays; ++display)
        if (const InputEvent* last = queue.GetLastEventForDisplay(display))
            manager->m_LastInputEvent[display] = *last;

    dynamic_array<int> used(kMemDynamicArray);
    for (int index = 0; index < queue.GetEventCount(); ++index)
    {
        InputEvent event = queue.GetEventAtIndex(index);
        // Moves are not sent to scripts, and they stay in the queue.
        if (event.type == InputEvent::kMouseMove)
            continue;
        if (!CheckEventDisplay(event))
            continue;
        ProcessEventForCursorFlash(event);
        manager->DoGUIEvent(event, true);
        if (event.type == InputEvent::kUsed)
            used.push_back(index);
    }
    // Removal waits until the loop is done and goes from the highest index down, so the remaining
    // indices stay right. With 1 and 3 used, removing 1 first would shift the event at 3 to 2, and
    // index 3 would then hit the wrong one.
    for (int i = (int)used.size() - 1; i >= 0; --i)
        queue.RemoveEventAtIndex(used[i]);
}

// Runs one event in up to two passes. A layout pass calls each wrapped script and records its
// depth; a second pass delivers the event itself in depth order, front to back for input and back
// to front for a repaint.
void GUIManager::DoGUIEvent(InputEvent& callerEvent, bool frontToBack)
{
    const int display = callerEvent.displayIndex;
    if (!CheckEventDisplay(callerEvent))
        return;
    GUIState& state = GetSpecificGUIState(display);
    state.SetEvent(callerEvent);
    InputEvent& event = *state.m_CurrentEvent;
    // Each way out after this push needs the matching pop, including the early return below.
    GUIStatePushDisplayIndex(display);

    GUIKeyboardState& keyboard = m_MasterGUIState[display];
    // The display's keyboard state is lent to the GUI state for this event and saved back at both
    // exits; a change made after the save would be lost.
    keyboard.LoadIntoGUIState(state);
    state.BeginFrame(1.0f);

    DizoDadurized* dialog = gAuthorizationDialogQuery != nullptr ? gAuthorizationDialogQuery() : nullptr;
    if (dialog == nullptr && m_GUIScripts.empty())
    {
        keyboard.SaveFromGUIState(state);
        keyboard.EndFrame();
        m_MouseUsed = false;
        GUIStatePopDisplayIndex();
        return;
    }

    ScreenManager* screen = GetScreenManagerPtr();
    // A locked cursor is moved far off every normal control rectangle, so nothing is hovered or
    // clicked.
    if (screen != nullptr && screen->GetLockCursor() == 1)
        event.mousePosition = Vector2f(-10000.0f, -10000.0f);

    // Kept because event.type is overwritten by the layout pass and may be changed by scripts.
    const uint64_t entryType = event.type;
    int tabDirection = 0;
    // Character 9 is tab and 25 is back-tab, but the direction comes from Shift alone: with Shift
    // it is -1, without it 1.
    if (entryType == InputEvent::kKeyDown && (event.character == 9 || event.character == 25))
        tabDirection = (event.modifiers & InputEvent::kShift) ? -1 : 1;

    // The objects of the layout pass; scripts without GUI layout run at once.
    std::vector<GUIObjectWrapper> wrappers;
    bool used = false;
    if (dialog != nullptr)
        wrappers.push_back(WrapBehaviour(dialog));
    else
    {
        // Walk from a temporary head so that scripts may add or remove
        // themselves (or others) while their OnGUI runs.
        List<GUIScriptNode> pending;
        // The whole list moves to the temporary head. A script added during the walk lands in
        // m_GUIScripts and is first called on the next event; one removed before its turn is not
        // reached.
        pending.append(m_GUIScripts);
        while (!pending.empty())
        {
            GUIScriptNode& node = *pending.begin();
            // Linking the node back also takes it out of pending, which is what ends the loop. It
            // comes before the tests below so that skipped scripts stay registered.
            m_GUIScripts.push_back(node);
            DizoDadurized* behaviour = node.GetData();
            // The target is a bit mask: display 2 is tested with 1 << 2 = 4, so one script can
            // draw on several displays.
            if (behaviour == nullptr || (behaviour->GetGUIDisplayTarget() & (1 << display)) == 0)
                continue;
            // Scripts with layout are only collected here, as their order is unknown until the
            // layout pass gives their depths. The others run now in list order, ahead of all
            // sorted scripts, until one uses the event.
            if (behaviour->GetUseGUILayout())
                wrappers.push_back(WrapBehaviour(behaviour));
            else if (!used)
                used = behaviour->DoGUI(0, 0, display);
        }
    }

    // Read once before the layout pass, so a modal window opened or closed by a script during this
    // event does not change how the windows are handled until the next one.
    const bool hasModal =
        state.m_MultiFrameGUIState.m_Windows != nullptr && state.m_MultiFrameGUIState.m_Windows->m_ModalWindow != nullptr;

    m_SortedScripts.clear();
    if (!wrappers.empty())
    {
        event.type = InputEvent::kLayout;
        IMGUI::BeginWindows(state, true, !hasModal);
        for (const GUIObjectWrapper& wrapper : wrappers)
        {
            if (wrapper.m_Object == nullptr)
                continue;
            wrapper.DoGUI(1, 0, display);
            // The depth is read right after the call, while the state still holds what this script
            // set.
            m_SortedScripts.push_back(SortedScript(wrapper, state.m_OnGUIState.m_Depth));
        }
        EndWindowsInClip(state, !hasModal);
        // Ascending order puts the lowest depth, the frontmost script, first.
        m_SortedScripts.sort([](const SortedScript& a, const SortedScript& b) { return a.depth < b.depth; });
        // The second pass must see the real type again, not layout.
        event.type = entryType;
    }

    if (!frontToBack)
    {
        state.m_MouseUsed = 0;
        m_MouseUsed = false;
        IMGUI::BeginWindows(state, true, !hasModal);
        bool windowsDrawn = false;
        // Walks from the highest depth down, so the frontmost script is drawn last and ends up on
        // top.
        for (auto it = m_SortedScripts.rbegin(); it != m_SortedScripts.rend(); ++it)
        {
            it->DoGUI(1, 0, display);
            auto next = std::next(it);
            // Windows are drawn once, just before the first script of depth below 1. Depths 0, 1
            // and 5 draw as 5, 1, windows, 0. If no depth reaches 1, the windows follow the
            // backmost script.
            if (!windowsDrawn && (next == m_SortedScripts.rend() || next->depth < 1))
            {
                EndWindowsInClip(state, !hasModal);
                windowsDrawn = true;
            }
        }
        // Drawn after all scripts, so the modal window covers them whatever their depth.
        if (hasModal)
        {
            state.m_ClipState.BeginOnGUI(event);
            IMGUI::RepaintModalWindow(state);
            state.m_ClipState.EndOnGUI(event);
        }
    }
    else
    {
        // Carries the flag over from earlier events: once a press is taken, it stays set until a
        // repaint clears it.
        state.m_MouseUsed = m_MouseUsed;
        // The one script the windows are bracketed around.
        auto windowScript = m_SortedScripts.end();
        // With a modal window, the window handling goes to the frontmost script, ahead of the
        // rest.
        if (hasModal)
            windowScript = m_SortedScripts.begin();
        else
        {
            // Mirrors the repaint order: depths 0, 1 and 5 give the event to 0 first, then to 1
            // with the windows around it. If no depth is above 0, the backmost script is taken.
            for (auto it = m_SortedScripts.begin(); it != m_SortedScripts.end(); ++it)
            {
                if (it->depth > 0)
                {
                    windowScript = it;
                    break;
                }
            }
            if (windowScript == m_SortedScripts.end() && !m_SortedScripts.empty())
                windowScript = std::prev(m_SortedScripts.end());
        }
        // Stops at the first script that uses the event, so those behind it do not see it. A
        // script without layout that used it already skips this loop entirely.
        for (auto it = m_SortedScripts.begin(); it != m_SortedScripts.end() && !used; ++it)
        {
            const bool bracket = it == windowScript;
            if (bracket)
                IMGUI::BeginWindows(state, true, !hasModal);
            used = it->DoGUI(1, 0, display);
            if (bracket)
                IMGUI::EndWindows(state, !hasModal);
        }
        // A press that no script took removes the keyboard focus.
        if (entryType == InputEvent::kMouseDown && !used)
            state.m_MultiFrameGUIState.m_KeyboardControl = 0;
        // Only a press or release can set the flag here, and an earlier true is kept.
        if (entryType == InputEvent::kMouseDown || entryType == InputEvent::kMouseUp)
            state.m_MouseUsed = state.m_MouseUsed || used;
    }

    if (tabDirection != 0 && !used && !m_SortedScripts.empty())
    {
        std::vector<IDList*> lists;
        // Tab stays within the focused window's controls. Without one it runs through all sorted
        // scripts, front to back.
        if (IMGUI::GUIWindow* focused = IMGUI::GetFocusedWindow(state))
            lists.push_back(&focused->m_ObjectGUIState);
        else
            for (const SortedScript& script : m_SortedScripts)
                lists.push_back(&script.GetObjectGUIState());
        state.CycleKeyboardFocus(lists, tabDirection == 1);
    }

    // Saved only now, so that focus cleared by a click or moved by tab reaches the display's
    // stored keyboard state.
    keyboard.SaveFromGUIState(state);
    keyboard.EndFrame();

    m_MouseUsed = state.m_MouseUsed != 0;
    // Tells the managed mouse-event code that the GUI has the mouse. The method is looked up
    // beforehand and may be absent, hence the null test.
    if (m_MouseUsed && IsIMGUIScriptingAvailable() && !GetCoreScriptingClasses().sendMouseEvents_SetMouseMoved.IsNull())
    {
        ScriptingInvocation invocation(GetCoreScriptingClasses().sendMouseEvents_SetMouseMoved);
        invocation.Invoke();
    }

    // SendQueuedEvents reads this type to decide whether the event leaves the queue.
    callerEvent.type = event.type;
    GUIStatePopDisplayIndex();
}

// Cursor flash and the per-display records.

void GUIManager::ProcessEventForCursorFlash(const InputEvent& event)
{
    if (s_GUIManager == nullptr || !ValidDisplay(event.displayIndex))
        return;
    // Clicks and key presses restart the cursor's flash period; moves, drags and scrolling leave
    // it running.
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp ||
        event.type == InputEvent::kKeyDown)
        s_GUIManager->m_CursorFlashTime[event.displayIndex] = RealTime();
}

void GUIManager::ResetCursorFlash(int displayIndex)
{
    if (s_GUIManager != nullptr && ValidDisplay(displayIndex))
        s_GUIManager->m_CursorFlashTime[displayIndex] = RealTime();
}

float GUIManager::GetCursorFlashTime(int displayIndex)
{
    if (s_GUIManager == nullptr || !ValidDisplay(displayIndex))
        return 0.0f;
    return s_GUIManager->m_CursorFlashTime[displayIndex];
}

bool GUIManager::GetDidGUIWindowsEatLastEvent(int displayIndex)
{
    if (s_GUIManager == nullptr || !ValidDisplay(displayIndex))
        return false;
    return s_GUIManager->m_DidGUIWindowsEatLastEvent[displayIndex];
}

void GUIManager::SetDidGUIWindowsEatLastEvent(bool value, int displayIndex)
{
    if (s_GUIManager != nullptr && ValidDisplay(displayIndex))
        s_GUIManager->m_DidGUIWindowsEatLastEvent[displayIndex] = value;
}

GUIKeyboardState& GUIManager::GetMasterGUIState(int displayIndex)
{
    // A reference has to be returned, so a bad index falls back to display 0. The manager must
    // exist when this is called.
    if (!ValidDisplay(displayIndex))
        displayIndex = 0;
    return s_GUIManager->m_MasterGUIState[displayIndex];
}

// One OnGUI call.

bool DizoDadurizedDoGUI(int displayIndex, ObjectGUIState& objectGUIState, int layoutType, int skin,
                        const ScriptingMethodMono& onGUI, const PPtr<DizoDadurized>& behaviourReference)
{
    DizoDadurized* behaviour = behaviourReference;
    if (behaviour == nullptr || !ValidDisplay(displayIndex))
        return false;
    // Instance and ID are fetched up front, because OnGUI may destroy its own behaviour; no line
    // after the call uses the pointer again.
    MonoObject* instance = behaviour->GetInstance();
    const int instanceID = behaviour->GetInstanceID();

    GUIState& state = GetSpecificGUIState(displayIndex);
    // The clip stack is set up before the GUI state, and the normal end below undoes the two in
    // reverse.
    state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
    state.BeginOnGUI(objectGUIState);

    IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    if (!classes.guiUtility_BeginGUI.IsNull())
    {
        ScriptingInvocation begin(classes.guiUtility_BeginGUI);
        begin.arguments.AddInt(skin);
        begin.arguments.AddInt(instanceID);
        begin.arguments.AddInt(layoutType);
        begin.logException = false;
        MonoObject* ignored = nullptr;
        // An exception from BeginGUI is not logged here, and OnGUI runs regardless.
        begin.Invoke(&ignored);
    }

    ScriptingInvocation call(instance, onGUI);
    // Logging is held back because some exceptions are an accepted way to leave OnGUI; which ones
    // is decided below by EndGUIFromException.
    call.logException = false;
    call.objectInstanceIDContextForException = instanceID;
    MonoObject* exception = nullptr;
    call.Invoke(&exception);

    if (exception != nullptr)
    {
        bool accepted = false;
        const ScriptingMethodMono endFromException =
            OptionalMethod("OrvelEngine.dll", "OrvelEngine", "GUIUtility", "EndGUIFromException");
        // If the managed method is not found, accepted stays false and the exception is logged as
        // an ordinary error.
        if (!endFromException.IsNull())
        {
            ScriptingInvocation end(endFromException);
            end.arguments.AddObject(exception);
            end.logException = false;
            MonoObject* endException = nullptr;
            accepted = end.Invoke<bool>(&endException, false);
        }
        // The exception may have skipped any number of pops, so the stack is emptied instead of
        // going through the balance check of EndOnGUI.
        state.m_ClipState.EndThroughException();
        state.EndOnGUI();
        if (!accepted)
        {
            Scripting::LogException(reinterpret_cast<MonoException*>(exception), instanceID, std::string());
            // A failed script reports the event as not used, so DoGUIEvent goes on to the next
            // script.
            return false;
        }
    }
    else
    {
        if (!classes.guiUtility_EndGUI.IsNull())
        {
            // The managed end comes first, while the native state and root clip are still in
            // place.
            ScriptingInvocation end(classes.guiUtility_EndGUI);
            end.arguments.AddInt(layoutType);
            end.Invoke();
        }
        state.EndOnGUI();
        state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);
    }
    // Also reached after an accepted exception, so a script that leaves OnGUI early after a click
    // still reports the event as used.
    return state.m_CurrentEvent->type == InputEvent::kUsed;
}
