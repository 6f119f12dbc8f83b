// The GUI state of each display: what lasts across frames (keyboard control,
// named controls, windows), what every OnGUI call resets (colours, enabled,
// depth, the pending control name, tooltips), the clip stack, the event being
// processed and the process-wide eternal state. A stack of display indexes
// selects the state that GetGUIState returns.

#include "Runtime/IMGUI/GUIState.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/IMGUI/NamedKeyControlList.h"

// Keeps one lazily made state per display and passes its windows and named controls between
// holders by pointer. Around an event, a GUIKeyboardState loads its pointers into the display's
// state, SetEvent fills the current event, BeginOnGUI attaches an object's ID list and
// GetControlID takes IDs from it until EndOnGUI detaches it; the save then takes the pointers
// back. GetPushState and PopAndDelete set a display's data aside for a nested GUI in the same way.
// The pointers are raw, so one holder at a time must be responsible for freeing them, and loads
// and saves, like pushes and pops, belong in pairs.
GUIState* gGUIState[kMaxGUIDisplays] = {};
EternalGUIState* gEternalGUIState = nullptr;
int gDisplayIndexStack[kGUIDisplayIndexStackSize] = {};
// Index of the top entry, so -1 means an empty stack and 127 a full one.
int gStackPtr = -1;

namespace
{
// Counterpart of NewGUI: the object was built by placement new, so its destructor is called by
// hand before the memory goes back. The pointer is taken by reference and nulled, which makes a
// second call on the same member do nothing.
template<class T>
void DeleteGUI(T*& p)
{
    if (p != nullptr)
    {
        p->~T();
        ORVEL_FREE(kMemEditorGui, p);
        p = nullptr;
    }
}

template<class T, class... Args>
T* NewGUI(Args... args)
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemEditorGui, sizeof(T), 16);
    return new (memory) T(args...);
}

// The length + 1 takes the terminator along, so "abc" needs 4 bytes. The text must not be null,
// and the copy has to be released with FreeString because it comes from the same allocator label.
char* CopyString(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(ORVEL_MALLOC_ALIGNED(kMemEditorGui, length + 1, 16));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void FreeString(char*& text)
{
    if (text != nullptr)
    {
        ORVEL_FREE(kMemEditorGui, text);
        text = nullptr;
    }
}

}

// Lasting state.

MultiFrameGUIState::~MultiFrameGUIState()
{
    Reset();
}

// Leaves m_KeyboardControl as it is, unlike GUIKeyboardState::Reset, which also sets it to 0.
void MultiFrameGUIState::Reset()
{
    DeleteGUI(m_Windows);
    DeleteGUI(m_NamedKeyControlList);
}

IMGUI::NamedControl* MultiFrameGUIState::GetControlNamed(const char* name)
{
    if (m_NamedKeyControlList == nullptr)
        return nullptr;
    return m_NamedKeyControlList->GetControlNamed(name);
}

void MultiFrameGUIState::AddNamedControl(const char* name, int id, IMGUI::GUIWindow* window)
{
    if (m_NamedKeyControlList == nullptr)
        m_NamedKeyControlList = NewGUI<IMGUI::NamedKeyControlList>();
    m_NamedKeyControlList->AddNamedControl(name, id, window != nullptr ? window->m_ID : -1);
}

void MultiFrameGUIState::ClearNamedControls()
{
    if (m_NamedKeyControlList != nullptr)
        m_NamedKeyControlList->Clear();
}

// Per-call state.

void OnGUIState::BeginOnGUI()
{
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Enabled = 1;
    m_Changed = 0;
    m_Depth = 1;
}

// Can run several times in a row, since each helper nulls what it frees. The destructor relies on
// that, and so does MoveAllDataTo, which calls this on the target before overwriting its pointers.
void OnGUIState::EndOnGUI()
{
    ClearNameOfNextKeyboardControl();
    DeleteGUI(m_MouseTooltip);
    DeleteGUI(m_KeyTooltip);
}

// A null name still leaves an entry pending, because NameControl takes only a null pointer to mean
// that no name was set. The old copy is freed first, so the argument must not point into it.
void OnGUIState::SetNameOfNextKeyboardControl(const char* name)
{
    FreeString(m_NameOfNextKeyboardControl);
    m_NameOfNextKeyboardControl = CopyString(name != nullptr ? name : "");
}

void OnGUIState::ClearNameOfNextKeyboardControl()
{
    FreeString(m_NameOfNextKeyboardControl);
}

// The last tooltip set before EndOnGUI wins; an earlier one is freed here. The argument must not
// be the stored tooltip itself, which is gone before the copying starts.
void OnGUIState::SetMouseTooltip(const UTF16String& tooltip)
{
    DeleteGUI(m_MouseTooltip);
    m_MouseTooltip = NewGUI<UTF16String>();
    m_MouseTooltip->CopyString(tooltip);
}

void OnGUIState::SetKeyTooltip(const UTF16String& tooltip)
{
    DeleteGUI(m_KeyTooltip);
    m_KeyTooltip = NewGUI<UTF16String>();
    m_KeyTooltip->CopyString(tooltip);
}

// The display's state.

GUIState::GUIState(int displayIndex) : m_DisplayIndex(displayIndex)
{
    m_BackupEvent.Init(displayIndex);
}

GUIState::~GUIState()
{
    // A borrowed event belongs to the managed side and must survive this state, so the flag
    // decides and not the pointer alone.
    if (m_OwnsCurrentEvent && m_CurrentEvent != nullptr)
        DeleteGUI(m_CurrentEvent);
}

// The ID list is only borrowed and has to live until EndOnGUI. The depth counter stays with the
// display's state when MoveAllDataTo moves the rest, so a nested call between a push and a pop
// counts 2 here and returns to 1 at its end.
void GUIState::BeginOnGUI(ObjectGUIState& objectGUIState)
{
    m_ObjectGUIState = &objectGUIState;
    m_OnGUIState.BeginOnGUI();
    objectGUIState.BeginOnGUI();
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    m_OnGUIState.EndOnGUI();
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

// The pending name waits for the first control whose focus type is not 2: after a name is set,
// GetControlID(hint, 2) leaves it pending and a following GetControlID(hint, 1) receives it. It is
// cleared once given, so one name never lands on two controls. The ID passes through unchanged.
int GUIState::NameControl(int id, int focusType)
{
    if (focusType != 2 && m_OnGUIState.m_NameOfNextKeyboardControl != nullptr)
    {
        // The current window is recorded with the name so that FocusKeyboardControl can later
        // bring that window to the front of focus too.
        IMGUI::GUIWindow* window =
            m_MultiFrameGUIState.m_Windows != nullptr ? m_MultiFrameGUIState.m_Windows->m_CurrentWindow : nullptr;
        m_MultiFrameGUIState.AddNamedControl(m_OnGUIState.m_NameOfNextKeyboardControl, id, window);
        m_OnGUIState.ClearNameOfNextKeyboardControl();
    }
    return id;
}

int GUIState::GetControlID(int hint, int focusType)
{
    // Outside BeginOnGUI and EndOnGUI there is no list to match the hint against, so each call
    // takes a fresh number from the shared counter and no name is given. The counter starts at 1,
    // which keeps 0 free to mean "no control".
    if (m_ObjectGUIState == nullptr)
        return m_EternalGUIState->m_NextControlID++;
    return NameControl(m_ObjectGUIState->GetNext(*this, hint, focusType), focusType);
}

int GUIState::GetControlID(int hint, int focusType, const RectT<float>& rect)
{
    if (m_ObjectGUIState == nullptr)
        return m_EternalGUIState->m_NextControlID++;
    return NameControl(m_ObjectGUIState->GetNext(*this, hint, focusType, rect), focusType);
}

void GUIState::SetEvent(const InputEvent& event)
{
    // The managed side may point the state at its own master event (through
    // Internal_SetManagedEvent) before the copy.
    if (IsIMGUIScriptingAvailable() && !GetIMGUIScriptingClasses().event_Internal_MakeMasterEventCurrent.IsNull())
    {
        ScriptingInvocation invocation(GetIMGUIScriptingClasses().event_Internal_MakeMasterEventCurrent);
        invocation.arguments.AddInt(event.displayIndex);
        invocation.Invoke();
    }
    // Copies by value into whichever event the state points at, its own or the managed one. What
    // the GUI then does to the current event does not reach the caller's event by itself.
    if (m_CurrentEvent != nullptr)
        *m_CurrentEvent = event;
}

void ReleaseManagedMasterEvent()
{
    // The managed master event outlives any one display state, so the states
    // only borrow it. Once the last of them is gone the managed side frees it
    // and forgets it; freeing it here instead would leave the managed static
    // pointing at freed memory when the GUI is set up again.
    if (!IsIMGUIScriptingAvailable())
        return;
    ScriptingInvocation invocation("OrvelEngine.dll", "OrvelEngine", "Event", "Internal_ReleaseMasterEvent");
    if (!invocation.method.IsNull())
        invocation.Invoke();
}

void GUIState::Internal_SetManagedEvent(InputEvent* event)
{
    // Without this test, passing the state's own event would free it and then keep a pointer to
    // the freed memory.
    if (event == m_CurrentEvent)
        return;
    if (m_OwnsCurrentEvent)
        DeleteGUI(m_CurrentEvent);
    // From here on neither the destructor nor a later call may free the event.
    m_OwnsCurrentEvent = false;
    m_CurrentEvent = event;
}

// The windows, the named controls, the pending name and the tooltips change owner, while plain
// values are copied and remain in the source too. The target must be a different state, otherwise
// the nulling at the end of each block would lose the data.
void GUIState::MoveAllDataTo(GUIState& target, bool saveEvent)
{
    MultiFrameGUIState& from = m_MultiFrameGUIState;
    MultiFrameGUIState& to = target.m_MultiFrameGUIState;
    to.m_KeyboardControl = from.m_KeyboardControl;
    // Frees what the target held, unless both sides already share the object; deleting it then
    // would destroy what is about to be handed over.
    if (to.m_NamedKeyControlList != from.m_NamedKeyControlList)
        DeleteGUI(to.m_NamedKeyControlList);
    if (to.m_Windows != from.m_Windows)
        DeleteGUI(to.m_Windows);
    to.m_NamedKeyControlList = from.m_NamedKeyControlList;
    to.m_Windows = from.m_Windows;
    from.m_NamedKeyControlList = nullptr;
    from.m_Windows = nullptr;

    OnGUIState& src = m_OnGUIState;
    OnGUIState& dst = target.m_OnGUIState;
    // Releases the target's own pending name and tooltips, which the assignments below would
    // otherwise leak.
    dst.EndOnGUI();
    dst.m_Color = src.m_Color;
    dst.m_BackgroundColor = src.m_BackgroundColor;
    dst.m_ContentColor = src.m_ContentColor;
    dst.m_Enabled = src.m_Enabled;
    dst.m_Changed = src.m_Changed;
    dst.m_Depth = src.m_Depth;
    dst.m_ShowKeyboardControl = src.m_ShowKeyboardControl;
    dst.m_NameOfNextKeyboardControl = src.m_NameOfNextKeyboardControl;
    dst.m_MouseTooltip = src.m_MouseTooltip;
    dst.m_KeyTooltip = src.m_KeyTooltip;
    // The source must forget these, or both destructors would free them.
    src.m_NameOfNextKeyboardControl = nullptr;
    src.m_MouseTooltip = nullptr;
    src.m_KeyTooltip = nullptr;

    target.m_PixelsPerPoint = m_PixelsPerPoint;
    target.m_ObjectGUIState = m_ObjectGUIState;
    target.m_ClipState = m_ClipState;
    target.m_MouseUsed = m_MouseUsed;
    target.m_EternalGUIState = m_EternalGUIState;

    // Event contents are copied but never the event pointer, so each state keeps its own or
    // borrowed event. A push stores the current event in the target's backup; a pop writes the
    // pushed state's backup into the display's current event.
    if (saveEvent)
    {
        if (m_CurrentEvent != nullptr)
        {
            target.m_BackupEvent = *m_CurrentEvent;
            if (target.m_CurrentEvent != nullptr)
                *target.m_CurrentEvent = *m_CurrentEvent;
        }
    }
    else if (target.m_CurrentEvent != nullptr)
        *target.m_CurrentEvent = m_BackupEvent;
}

// The display's state stays in the table, emptied of its windows and names, and serves the nested
// GUI. The result must go to PopAndDelete. An index such as 9 is kept in the pushed state, and
// both calls resolve it to display 0.
GUIState* GUIState::GetPushState(int displayIndex)
{
    GUIState* pushed = NewGUI<GUIState>(displayIndex);
    GetSpecificGUIState(displayIndex).MoveAllDataTo(*pushed, true);
    return pushed;
}

void GUIState::PopAndDelete(GUIState* pushed)
{
    if (pushed == nullptr)
        return;
    // Windows and names that the nested GUI created in the display's state are freed by this move.
    // Nested pushes of one display must therefore be popped in reverse order.
    pushed->MoveAllDataTo(GetSpecificGUIState(pushed->m_DisplayIndex), false);
    DeleteGUI(pushed);
}

void GUIState::CycleKeyboardFocus(std::vector<IDList*>& lists, bool forward)
{
    m_MultiFrameGUIState.m_KeyboardControl = GetNextKeyboardControlID(lists, forward);
}

// In the lists -1 means "no such control", while the result uses 0 for "nothing to focus". Only
// the first list that has keyboard control counts as the current one.
int GUIState::GetNextKeyboardControlID(std::vector<IDList*>& lists, bool forward)
{
    const int count = (int)lists.size();
    if (count == 0)
        return 0;
    int current = -1;
    for (int i = 0; i < count; ++i)
    {
        if (lists[i]->m_HasKeyboardControl)
        {
            current = i;
            break;
        }
    }
    if (forward)
    {
        if (current >= 0 && lists[current]->m_NextKeyControl != -1)
            return lists[current]->m_NextKeyControl;
        // With three lists and the focus in the last, start is (2 + 1) % 3 = 0 and lists 0, 1 and
        // 2 are tried. The current list comes last, so the focus can wrap to its own first
        // control.
        const int start = current >= 0 ? (current + 1) % count : 0;
        for (int step = 0; step < count; ++step)
        {
            const int id = lists[(start + step) % count]->m_FirstKeyControl;
            if (id != -1)
                return id;
        }
        return 0;
    }
    if (current >= 0 && lists[current]->m_PreviousKeyControl != -1)
        return lists[current]->m_PreviousKeyControl;
    // Adding count keeps the remainder from going negative: from list 0 of three, (0 - 1 + 3) % 3
    // = 2, and the steps then visit 2, 1 and 0.
    const int start = current >= 0 ? (current - 1 + count) % count : count - 1;
    for (int step = 0; step < count; ++step)
    {
        const int id = lists[(start - step + count) % count]->m_LastKeyControl;
        if (id != -1)
            return id;
    }
    return 0;
}

int GUIState::GetIDOfNamedControl(const char* name)
{
    IMGUI::NamedControl* control = m_MultiFrameGUIState.GetControlNamed(name);
    return control != nullptr ? control->ID : 0;
}

std::string GUIState::GetNameOfFocusedControl()
{
    IMGUI::NamedKeyControlList* list = m_MultiFrameGUIState.m_NamedKeyControlList;
    if (list == nullptr)
        return std::string();
    return list->GetNameOfControl(m_MultiFrameGUIState.m_KeyboardControl);
}

void GUIState::FocusKeyboardControl(const char* name)
{
    IMGUI::NamedControl* control = m_MultiFrameGUIState.GetControlNamed(name);
    if (control != nullptr)
    {
        // The window ID is -1 for a control named outside windows, which makes the same request to
        // FocusWindow as an unknown name.
        m_MultiFrameGUIState.m_KeyboardControl = control->ID;
        IMGUI::FocusWindow(*this, control->windowID);
    }
    else
    {
        m_MultiFrameGUIState.m_KeyboardControl = 0;
        IMGUI::FocusWindow(*this, -1);
    }
}

// The per-display table and the display-index stack.

void InitGUIState(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kMaxGUIDisplays || gGUIState[displayIndex] != nullptr)
        return;
    GUIState* state = NewGUI<GUIState>(displayIndex);
    state->m_EternalGUIState = &GetEternalGUIState();
    // The state begins with an event of its own, so SetEvent has a place to copy to before the
    // managed side has attached one.
    InputEvent* event = NewGUI<InputEvent>();
    event->Init(displayIndex);
    state->m_CurrentEvent = event;
    state->m_OwnsCurrentEvent = true;
    gGUIState[displayIndex] = state;
}

void CleanupGUIState(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kMaxGUIDisplays)
        return;
    // The entry becomes null, so the next GetSpecificGUIState builds a new state; references
    // handed out earlier are no longer valid.
    DeleteGUI(gGUIState[displayIndex]);
}

void CleanupGlobalGUIState()
{
    // Each display state holds a raw pointer to this object, so it has to go after them. A later
    // GetEternalGUIState starts again with control ID 1.
    DeleteGUI(gEternalGUIState);
}

GUIState& GetSpecificGUIState(int displayIndex)
{
    // The index is corrected before the lookup, so InitGUIState cannot refuse it and the entry is
    // set when it is dereferenced.
    if (displayIndex < 0 || displayIndex >= kMaxGUIDisplays)
        displayIndex = 0;
    // The GUI manager makes every display's state when it starts; a caller that
    // comes before it (a script's event, a tool) gets the state made here, which
    // the manager then keeps and frees as its own.
    if (gGUIState[displayIndex] == nullptr)
        InitGUIState(displayIndex);
    return *gGUIState[displayIndex];
}

void GUIStatePushDisplayIndex(int displayIndex)
{
    if (gStackPtr + 1 >= kGUIDisplayIndexStackSize)
    {
        DebugStringToFile("GUI display index stack overflow: push ignored", 0, __FILE__, __LINE__, 1);
        return;
    }
    gDisplayIndexStack[++gStackPtr] = displayIndex;
}

int GUIStatePopDisplayIndex()
{
    if (gStackPtr < 0)
        return 0;
    return gDisplayIndexStack[gStackPtr--];
}

int GetGUIStateCurrentDisplayIndex()
{
    return gStackPtr < 0 ? 0 : gDisplayIndexStack[gStackPtr];
}

GUIState& GetGUIState()
{
    return GetSpecificGUIState(GetGUIStateCurrentDisplayIndex());
}

EternalGUIState& GetEternalGUIState()
{
    if (gEternalGUIState == nullptr)
        gEternalGUIState = NewGUI<EternalGUIState>();
    return *gEternalGUIState;
}

bool IsUserActive(int eventType)
{
    switch (eventType)
    {
        case 0:
        case 3:
        case 4:
        case 6:
        case 14:
        case 16:
            return true;
        default:
            return false;
    }
}

// The keyboard state between events.

void GUIKeyboardState::LoadIntoGUIState(GUIState& state)
{
    // This object keeps its pointers as well, so until SaveFromGUIState both sides refer to the
    // same windows and names although the state owns them. The comparisons below let a second load
    // pass without freeing those shared objects.
    MultiFrameGUIState& lasting = state.m_MultiFrameGUIState;
    lasting.m_KeyboardControl = m_KeyboardControl;
    if (lasting.m_NamedKeyControlList != m_NamedKeyControlList)
        DeleteGUI(lasting.m_NamedKeyControlList);
    if (lasting.m_Windows != m_Windows)
        DeleteGUI(lasting.m_Windows);
    lasting.m_NamedKeyControlList = m_NamedKeyControlList;
    lasting.m_Windows = m_Windows;
    state.m_OnGUIState.m_ShowKeyboardControl = m_ShowKeyboardControl;
}

void GUIKeyboardState::SaveFromGUIState(GUIState& state)
{
    MultiFrameGUIState& lasting = state.m_MultiFrameGUIState;
    // The old pointers are overwritten without being freed: after a load they are the state's
    // objects, and the GUI may have replaced or freed them since.
    m_KeyboardControl = lasting.m_KeyboardControl;
    m_NamedKeyControlList = lasting.m_NamedKeyControlList;
    m_Windows = lasting.m_Windows;
    m_ShowKeyboardControl = state.m_OnGUIState.m_ShowKeyboardControl;
    lasting.m_NamedKeyControlList = nullptr;
    lasting.m_Windows = nullptr;
}

void GUIKeyboardState::EndFrame()
{
    if (m_Windows != nullptr)
        m_Windows->ReleaseScriptingObjects();
}

// Must not run between a load and its save, when the display's state owns the objects. The
// destructor calls it too, so the same holds for destroying this object.
void GUIKeyboardState::Reset()
{
    m_KeyboardControl = 0;
    DeleteGUI(m_Windows);
    DeleteGUI(m_NamedKeyControlList);
}
