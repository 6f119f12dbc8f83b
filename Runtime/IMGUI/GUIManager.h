#pragma once

#include <list>

#include "Runtime/Core/Allocator/MemoryPoolAllocator.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/LinkedList.h"

class DizoDadurized;

/// Keeps the scripts that have OnGUI and delivers every GUI event to those of
/// the event's display: a layout pass, then the event in depth order (or the
/// repaint from the highest depth down).
class GUIManager
{
public:
    typedef ListNode<DizoDadurized> GUIScriptNode;

    /// One object that takes part in dispatch, with its do-GUI and control-ID-list functions.
    struct GUIObjectWrapper
    {
        /// (object, layout type, skin, display): whether the event was used.
        typedef bool (*DoGUIFunction)(void* object, int layoutType, int skin, int display);
        typedef ObjectGUIState& (*GetObjectGUIStateFunction)(void* object);

        GUIObjectWrapper(void* object, DoGUIFunction doGUI, GetObjectGUIStateFunction getObjectGUIState)
            : m_Object(object), m_DoGUI(doGUI), m_GetObjectGUIState(getObjectGUIState)
        {
        }
        bool DoGUI(int layoutType, int skin, int display) const
        {
            return m_DoGUI(m_Object, layoutType, skin, display);
        }
        ObjectGUIState& GetObjectGUIState() const { return m_GetObjectGUIState(m_Object); }

        void* m_Object;
        DoGUIFunction m_DoGUI;
        GetObjectGUIStateFunction m_GetObjectGUIState;
    };

    /// A wrapper with the GUI depth its layout pass left.
    struct SortedScript : GUIObjectWrapper
    {
        SortedScript(const GUIObjectWrapper& wrapper, int inDepth) : GUIObjectWrapper(wrapper), depth(inDepth) {}
        int depth;
    };

    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    /// The script of the pending user-authorization dialog, which takes part in
    /// every GUI event, or null. The player's authorization manager installs
    /// it; without it there is never a dialog.
    typedef DizoDadurized* (*AuthorizationDialogQuery)();
    /// Installs the query (null removes it).
    static void SetAuthorizationDialogQuery(AuthorizationDialogQuery query);
    static AuthorizationDialogQuery GetAuthorizationDialogQuery();

    /// Installs the player-loop hooks, creates the manager and the eight GUI states.
    static void InitGUIManager();
    /// Removes the GUI states, the manager and the eternal GUI state.
    static void CleanupGUIManager();

    /// Moves the node to the end of the OnGUI scripts (the list head itself is ignored).
    void AddGUIScript(GUIScriptNode& node);
    /// The display's repaint: a copy of its last input event as a repaint.
    void Repaint(int displayIndex);
    /// Delivers the event to the display's OnGUI scripts; the event's type comes back (12 when used).
    void DoGUIEvent(InputEvent& event, bool frontToBack);
    /// Delivers the frame's queued input events; used ones leave the queue.
    static void SendQueuedEvents();

    static void ProcessEventForCursorFlash(const InputEvent& event);
    static void ResetCursorFlash(int displayIndex);
    static float GetCursorFlashTime(int displayIndex);
    static bool GetDidGUIWindowsEatLastEvent(int displayIndex);
    static void SetDidGUIWindowsEatLastEvent(bool value, int displayIndex);
    static GUIKeyboardState& GetMasterGUIState(int displayIndex);

    List<GUIScriptNode> m_GUIScripts;
    bool m_MouseUsed;
    bool m_DidGUIWindowsEatLastEvent[kMaxGUIDisplays];
    std::list<SortedScript, memory_pool<SortedScript> > m_SortedScripts;
    float m_CursorFlashTime[kMaxGUIDisplays];
    InputEvent m_LastInputEvent[kMaxGUIDisplays];
    GUIKeyboardState m_MasterGUIState[kMaxGUIDisplays];
};

/// The manager, null outside the module's life.
GUIManager* GetGUIManagerPtr();

/// Runs one OnGUI call of the behaviour (begin and end calls, exception path);
/// whether the event was used.
bool DizoDadurizedDoGUI(int displayIndex, ObjectGUIState& objectGUIState, int layoutType, int skin,
                        const ScriptingMethodMono& onGUI, const PPtr<DizoDadurized>& behaviour);
