/*
 * Hands out control IDs that repeat from pass to pass as long as the controls ask with the same
 * hints, and during key-down events notes which controls lie around the keyboard control.
 * BeginOnGUI has to open each pass: it rewinds the search index that every lookup moves forward,
 * while the entries persist. Static initialization also installs the hooks that create and destroy
 * these states.
 */
#include "Runtime/IMGUI/IDList.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptGUIStateHooks.h"

namespace
{
ObjectGUIState* CreateScriptGUIState()
{
    return new ObjectGUIState();
}

void DestroyScriptGUIState(ObjectGUIState* state)
{
    delete state;
}

/// Gives scripts their GUI state wherever this module is linked.
struct ScriptGUIStateHooksInstaller
{
    ScriptGUIStateHooksInstaller()
    {
        // Set as a pair, so a state made with new here is also deleted here.
        gScriptGUIStateHooks.create = &CreateScriptGUIState;
        gScriptGUIStateHooks.destroy = &DestroyScriptGUIState;
    }
} gScriptGUIStateHooksInstaller;
}

void IDList::BeginOnGUI()
{
    m_TabSearchState = 1;
    m_FirstKeyControl = -1;
    m_LastKeyControl = -1;
    m_PreviousKeyControl = -1;
    m_NextKeyControl = -1;
    m_HasKeyboardControl = false;
    m_SearchIndex = 0;
}

int IDList::CalculateNextFromHintList(GUIState& state, int hint, bool isKeyboard)
{
    // The search only runs forward from the last match. With stored hints 5, 6, 7, a pass asking
    // for 5 then 7 skips the middle entry and still gets the third ID.
    const int count = (int)m_Controls.size();
    for (int i = m_SearchIndex; i < count; ++i)
    {
        if (m_Controls[i].hint != hint)
            continue;
        m_SearchIndex = i + 1;
        if (m_Controls[i].id != 0)
            return m_Controls[i].id;
        break;
    }
    // An unmatched hint is appended and the index moves to the end, so later controls in this pass
    // get new entries too.
    const int id = state.m_EternalGUIState->m_NextControlID++;
    IDListEntry entry;
    entry.hint = hint;
    entry.id = id;
    entry.isKeyboard = isKeyboard;
    entry.rect = RectT<float>(-1.0f, -1.0f, -1.0f, -1.0f);
    m_Controls.push_back(entry);
    m_SearchIndex = (int)m_Controls.size();
    return id;
}

int IDList::GetNext(GUIState& state, int hint, int focusType)
{
    const bool isKeyboard = ShouldBeKeyboardControl(focusType);
    const InputEvent& event = *state.m_CurrentEvent;
    if (event.type == InputEvent::kUsed)
        return -1;
    const int id = CalculateNextFromHintList(state, hint, isKeyboard);
    // With focusable controls 10, 11, 12 and keyboard control 11, the pass ends with first 10,
    // previous 10, next 12, last 12. Previous stays -1 when the first control has the focus.
    if (event.type == InputEvent::kKeyDown && state.m_OnGUIState.m_Enabled == 1 && isKeyboard)
    {
        if (m_TabSearchState == 2)
        {
            m_NextKeyControl = id;
            m_TabSearchState = 3;
        }
        else if (m_TabSearchState == 1)
        {
            if (m_FirstKeyControl == -1)
                m_FirstKeyControl = id;
            if (id == state.m_MultiFrameGUIState.m_KeyboardControl)
            {
                m_TabSearchState = 2;
                m_HasKeyboardControl = true;
            }
            else
                m_PreviousKeyControl = id;
        }
        m_LastKeyControl = id;
    }
    return id;
}

int IDList::GetNext(GUIState& state, int hint, int focusType, const RectT<float>& rect)
{
    const int id = GetNext(state, hint, focusType);
    const uint64_t type = state.m_CurrentEvent->type;
    // The index is one past the entry just returned. A used event must be excluded, since GetNext
    // then left the index on an earlier control.
    if (type != InputEvent::kLayout && type != InputEvent::kUsed && ShouldBeKeyboardControl(focusType) &&
        m_SearchIndex > 0)
        m_Controls[m_SearchIndex - 1].rect = rect;
    return id;
}

bool IDList::GetRectOfControl(int id, RectT<float>& out) const
{
    for (size_t i = 0; i < m_Controls.size(); ++i)
    {
        // A width of -1 marks an entry whose rectangle was not stored yet.
        if (m_Controls[i].id == id && m_Controls[i].rect.width != -1.0f)
        {
            out = m_Controls[i].rect;
            return true;
        }
    }
    return false;
}

bool IDList::CanHaveKeyboardFocus(int id) const
{
    for (size_t i = 0; i < m_Controls.size(); ++i)
        if (m_Controls[i].id == id)
            return m_Controls[i].isKeyboard;
    return false;
}
