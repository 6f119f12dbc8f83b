#pragma once

// A native struct with a field of every value type that the JSON transfers
// know (Runtime/Serialize/Tests/JSONAllValueTypes.h) and of the GUI's
// RectOffset and GUIStyle, alone and in arrays; shared by the round-trip
// property test and the fuzz target of the style forms. Fill and Same of the
// style types are declared beside the types, in the global namespace, where
// the element templates of JSONAllValuesDetail find them.

#include "Runtime/IMGUI/JSONSerializeGUIStyle.h"
#include "Runtime/Serialize/Tests/JSONAllValueTypes.h"

inline void Fill(RectOffset& o, JSONAllValuesDetail::Random& r)
{
    using namespace JSONAllValuesDetail;
    Fill(o.m_Left, r);
    Fill(o.m_Right, r);
    Fill(o.m_Top, r);
    Fill(o.m_Bottom, r);
}

inline void Fill(GUIStyleState& s, JSONAllValuesDetail::Random& r)
{
    using namespace JSONAllValuesDetail;
    Fill(s.m_Background, r);
    Fill(s.m_TextColor, r);
}

inline void Fill(GUIStyle& s, JSONAllValuesDetail::Random& r)
{
    using namespace JSONAllValuesDetail;
    Fill(s.m_Name, r);
    for (GUIStyleState* state : {&s.m_Normal, &s.m_Hover, &s.m_Active, &s.m_Focused, &s.m_OnNormal, &s.m_OnHover,
                                 &s.m_OnActive, &s.m_OnFocused})
        Fill(*state, r);
    for (RectOffset* offset : {&s.m_Border, &s.m_Margin, &s.m_Padding, &s.m_Overflow})
        Fill(*offset, r);
    Fill(s.m_Font, r);
    Fill(s.m_Alignment, r);
    Fill(s.m_WordWrap, r);
    Fill(s.m_RichText, r);
    Fill(s.m_TextClipping, r);
    Fill(s.m_ImagePosition, r);
    Fill(s.m_ContentOffset, r);
    Fill(s.m_FixedWidth, r);
    Fill(s.m_FixedHeight, r);
    Fill(s.m_FontSize, r);
    Fill(s.m_FontStyle, r);
    Fill(s.m_StretchWidth, r);
    Fill(s.m_StretchHeight, r);
}

inline bool Same(const RectOffset& a, const RectOffset& b)
{
    return a.m_Left == b.m_Left && a.m_Right == b.m_Right && a.m_Top == b.m_Top && a.m_Bottom == b.m_Bottom;
}

inline bool Same(const GUIStyleState& a, const GUIStyleState& b)
{
    using namespace JSONAllValuesDetail;
    return a.m_Background == b.m_Background && Same(a.m_TextColor, b.m_TextColor);
}

inline bool Same(const GUIStyle& a, const GUIStyle& b)
{
    using namespace JSONAllValuesDetail;
    return a.m_Name == b.m_Name && Same(a.m_Normal, b.m_Normal) && Same(a.m_Hover, b.m_Hover) &&
           Same(a.m_Active, b.m_Active) && Same(a.m_Focused, b.m_Focused) && Same(a.m_OnNormal, b.m_OnNormal) &&
           Same(a.m_OnHover, b.m_OnHover) && Same(a.m_OnActive, b.m_OnActive) && Same(a.m_OnFocused, b.m_OnFocused) &&
           Same(a.m_Border, b.m_Border) && Same(a.m_Margin, b.m_Margin) && Same(a.m_Padding, b.m_Padding) &&
           Same(a.m_Overflow, b.m_Overflow) && a.m_Font == b.m_Font && a.m_Alignment == b.m_Alignment &&
           a.m_WordWrap == b.m_WordWrap && a.m_RichText == b.m_RichText && a.m_TextClipping == b.m_TextClipping &&
           a.m_ImagePosition == b.m_ImagePosition && Same(a.m_ContentOffset, b.m_ContentOffset) &&
           Same(a.m_FixedWidth, b.m_FixedWidth) && Same(a.m_FixedHeight, b.m_FixedHeight) &&
           a.m_FontSize == b.m_FontSize && a.m_FontStyle == b.m_FontStyle && a.m_StretchWidth == b.m_StretchWidth &&
           a.m_StretchHeight == b.m_StretchHeight;
}

// X(type, name, meta flags)
#define JSON_GUI_STYLE_VALUE_FIELDS(X)                      \
    JSON_ALL_VALUE_FIELDS(X)                                \
    X(RectOffset, m_Offset, kNoTransferFlags)               \
    X(GUIStyle, m_Style, kNoTransferFlags)                  \
    X(std::vector<RectOffset>, m_Offsets, kNoTransferFlags) \
    X(std::vector<GUIStyle>, m_Styles, kNoTransferFlags)

JSON_DEFINE_VALUE_STRUCT(JSONStyleValues, JSON_GUI_STYLE_VALUE_FIELDS)
