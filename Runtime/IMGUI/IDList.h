#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Rect.h"

struct GUIState;

/// One control of an IDList: the hint it asked with and the ID it got.
struct IDListEntry
{
    int hint;
    int id;
    /// The control can take keyboard focus.
    bool isKeyboard;
    /// The control's rectangle; (-1, -1, -1, -1) until one is stored.
    RectT<float> rect;
};

/// The control IDs of one OnGUI object. Controls ask in call order with a
/// hint; the same sequence of hints gets the same IDs in every pass, and a
/// control skipped in one pass does not shift the IDs of those after it.
/// Constructed and destroyed inline so that owners outside the GUI module
/// need not link it.
class IDList
{
public:
    IDList() : m_Controls(kMemDynamicArray) {}

    /// Start of an OnGUI pass: resets the tab search and the search index; the entries stay.
    void BeginOnGUI();
    /// The ID for the next control; -1 during a used event (the list is untouched then).
    int GetNext(GUIState& state, int hint, int focusType);
    /// As above; also stores the rectangle of a keyboard-focusable control outside layout.
    int GetNext(GUIState& state, int hint, int focusType, const RectT<float>& rect);
    /// The ID of the next entry with the hint from the search index on, or a new one appended.
    int CalculateNextFromHintList(GUIState& state, int hint, bool isKeyboard);
    /// Focus type 1 or any of 3 and above (compared unsigned) can take keyboard focus.
    static bool ShouldBeKeyboardControl(int focusType) { return focusType == 1 || (unsigned)focusType >= 3u; }
    /// The stored rectangle of the first entry with the ID that has one; false when none.
    bool GetRectOfControl(int id, RectT<float>& out) const;
    /// The keyboard flag of the first entry with the ID; false when none.
    bool CanHaveKeyboardFocus(int id) const;
    /// Taken only when 0 <= index < the entry count.
    void SetSearchIndex(int index)
    {
        if (index >= 0 && index < (int)m_Controls.size())
            m_SearchIndex = index;
    }
    int GetSearchIndex() const { return m_SearchIndex; }
    int Count() const { return (int)m_Controls.size(); }
    const IDListEntry& GetEntry(int index) const { return m_Controls[index]; }

    /// 1 while the keyboard control was not seen in this pass, 2 right after, 3 once the next was recorded.
    int m_TabSearchState = 1;
    int m_FirstKeyControl = -1;
    int m_LastKeyControl = -1;
    int m_PreviousKeyControl = -1;
    int m_NextKeyControl = -1;
    bool m_HasKeyboardControl = false;

private:
    dynamic_array<IDListEntry> m_Controls;
    int m_SearchIndex = 0;
};

/// The control-ID list of one OnGUI object (a script or a GUI window).
struct ObjectGUIState : public IDList
{
};
