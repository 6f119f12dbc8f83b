// The internal calls of GUIStyleState and GUIStyle: a managed state or style
// holds its native object in its pointer field (a state may point into a
// style it belongs to; which managed objects own theirs is the managed
// classes' business). Instance calls but Init and Cleanup raise the
// null-reference exception "GetRef" on a null object or one without a native
// object. The static calls take a native style pointer and check nothing: the
// managed classes hand out only pointers of styles they own and keep alive.

#include <new>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/IMGUI/GUIStyleBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// States and styles are wrapped as separate types, so that a state's pointer field cannot be read
// as a style by mistake.
typedef ScriptingObjectWithIntPtrField<GUIStyleState> StyleStateObject;
typedef ScriptingObjectWithIntPtrField<GUIStyle> StyleObject;

/// Prefix labels are converted here, so that the label stays valid while the
/// control it labels converts its own content into the shared temporary.
GUIContent s_TempPrefixLabelGUIContent;

GUIStyleState& StyleStateOf(MonoObject* self) { return StyleStateObject(self).GetRef(); }
GUIStyle& StyleOf(MonoObject* self) { return StyleObject(self).GetRef(); }

// The drawing argument structures carry their flags as 32-bit integers, while the plain calls pass
// booleans as bytes; here any non-zero value counts as true.
bool GUIStyleFlag(int32_t value) { return value != 0; }

// The states and offsets by the managed index; an index the managed classes
// would never pass is refused before anything is touched.
GUIStyleState& StyleStateAt(GUIStyle& style, int index)
{
    // The order is the managed index and must not change: 0 to 3 are normal, hover, active and
    // focused, and 4 to 7 are the same four for the "on" look. Index 5, for example, is m_OnHover.
    // Building the array just takes addresses, so it may come before the check.
    GUIStyleState* states[] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                               &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    if (index < 0 || index >= 8)
        Scripting::RaiseManagedException("System", "ArgumentOutOfRangeException",
                                         "A style state index is 0 to 7, not %d.", index);
    // Reached with a valid index only because the raise does not return; without that, index 8
    // would read past the array.
    return *states[index];
}
RectOffset& RectOffsetAt(GUIStyle& style, int index)
{
    // The order is again fixed by the managed index: 0 border, 1 margin, 2 padding, 3 overflow. A
    // new offset belongs at the end, together with a higher limit and message below.
    RectOffset* offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    if (index < 0 || index >= 4)
        Scripting::RaiseManagedException("System", "ArgumentOutOfRangeException",
                                         "A style offset index is 0 to 3, not %d.", index);
    return *offsets[index];
}

// GUIStyleState.

void GUIStyleState_CUSTOM_Init(MonoObject* self) { StyleStateObject(self).SetPtr(new GUIStyleState()); }
// Fits a state made by Init. A pointer got from GetStyleStatePtr is a member inside a style and
// must never reach this delete; the managed classes keep the two kinds apart.
void GUIStyleState_CUSTOM_Cleanup(MonoObject* self) { delete StyleStateObject(self).TakePtr(); }
void GUIStyleState_CUSTOM_SetBackgroundInternal(MonoObject* self, MonoObject* value)
{
    // The state keeps the texture's instance ID and not a pointer, so it does not hold on to the
    // native object; the getters turn the ID back into a managed object.
    StyleStateOf(self).m_Background = ReadOnlyScriptingObjectOfType<Texture2D>(value).GetInstanceIDFromNativeObject();
}
// Goes with the getter below: both read the same ID, but this one resolves it with the
// threaded-loading flag, for use while objects are still being deserialized. The managed side has
// to choose the right one.
MonoObject* GUIStyleState_CUSTOM_GetBackgroundInternalFromDeserialization(MonoObject* self)
{
    return TransferPPtrToMonoObjectUnChecked(StyleStateOf(self).m_Background, kTransferThreadedLoading);
}
MonoObject* GUIStyleState_CUSTOM_GetBackgroundInternal(MonoObject* self)
{
    return Scripting::GetScriptingWrapperForInstanceID(StyleStateOf(self).m_Background);
}
void GUIStyleState_CUSTOM_INTERNAL_get_textColor(MonoObject* self, ColorRGBAf* value)
{
    *value = StyleStateOf(self).m_TextColor;
}
void GUIStyleState_CUSTOM_INTERNAL_set_textColor(MonoObject* self, const ColorRGBAf* value)
{
    StyleStateOf(self).m_TextColor = *value;
}

// GUIStyle: creation and fields.

void GUIStyle_CUSTOM_Init(MonoObject* self) { StyleObject(self).SetPtr(new GUIStyle()); }
void GUIStyle_CUSTOM_InitCopy(MonoObject* self, MonoObject* other)
{
    // Resolved before the allocation, so a bad source raises without leaking a new style or
    // touching self.
    const GUIStyle& source = StyleOf(other);
    // The states and offsets are members of the style, so the copy has its own; pointers taken
    // from the source earlier still refer to the source.
    StyleObject(self).SetPtr(new GUIStyle(source));
}
// Deleting a style also ends the life of its states and offsets, so pointers handed out by
// GetStyleStatePtr and GetRectOffsetPtr are dead after this. The managed objects holding them must
// not outlive the style.
void GUIStyle_CUSTOM_Cleanup(MonoObject* self) { delete StyleObject(self).TakePtr(); }
MonoString* GUIStyle_Get_Custom_PropName(MonoObject* self) { return MonoStringNew(StyleOf(self).m_Name.c_str()); }
void GUIStyle_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    GUIStyle& style = StyleOf(self);
    // Assigned through a C string, so a name with an embedded zero character is cut there: "ab",
    // zero, "cd" is stored as "ab".
    style.m_Name = MonoStringToCpp(value).c_str();
}
// Returns an address inside the style, not a copy, so writes through it change the style directly.
// The caller gets no ownership.
GUIStyleState* GUIStyle_CUSTOM_GetStyleStatePtr(MonoObject* self, int index)
{
    return &StyleStateAt(StyleOf(self), index);
}
void GUIStyle_CUSTOM_AssignStyleState(MonoObject* self, int index, const GUIStyleState* source)
{
    // Index and style are checked before source is read; source itself is a raw pointer that must
    // be valid.
    GUIStyleState& state = StyleStateAt(StyleOf(self), index);
    // Copied field by field, the texture as its ID. A field added to GUIStyleState has to be added
    // here as well, or assigning a state would silently leave the old value in place.
    state.m_Background = source->m_Background;
    state.m_TextColor = source->m_TextColor;
}
RectOffset* GUIStyle_CUSTOM_GetRectOffsetPtr(MonoObject* self, int index) { return &RectOffsetAt(StyleOf(self), index); }
void GUIStyle_CUSTOM_AssignRectOffset(MonoObject* self, int index, const RectOffset* source)
{
    RectOffset& offset = RectOffsetAt(StyleOf(self), index);
    // Copies the four numbers into the style's own member, so the source may be changed or freed
    // afterwards without affecting the style.
    offset = *source;
}
int GUIStyle_Get_Custom_PropImagePosition(MonoObject* self) { return StyleOf(self).m_ImagePosition; }
// Enumerations such as image position, alignment, clipping and font style cross as plain integers
// and are stored as given, so the managed and native values must match.
void GUIStyle_Set_Custom_PropImagePosition(MonoObject* self, int value) { StyleOf(self).m_ImagePosition = value; }
int GUIStyle_Get_Custom_PropAlignment(MonoObject* self) { return StyleOf(self).m_Alignment; }
void GUIStyle_Set_Custom_PropAlignment(MonoObject* self, int value) { StyleOf(self).m_Alignment = value; }
bool GUIStyle_Get_Custom_PropWordWrap(MonoObject* self) { return StyleOf(self).m_WordWrap; }
void GUIStyle_Set_Custom_PropWordWrap(MonoObject* self, unsigned char value) { StyleOf(self).m_WordWrap = value != 0; }
int GUIStyle_Get_Custom_PropClipping(MonoObject* self) { return StyleOf(self).m_TextClipping; }
void GUIStyle_Set_Custom_PropClipping(MonoObject* self, int value) { StyleOf(self).m_TextClipping = value; }
void GUIStyle_CUSTOM_INTERNAL_get_contentOffset(MonoObject* self, Vector2f* value)
{
    *value = StyleOf(self).m_ContentOffset;
}
void GUIStyle_CUSTOM_INTERNAL_set_contentOffset(MonoObject* self, const Vector2f* value)
{
    StyleOf(self).m_ContentOffset = *value;
}
void GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset(MonoObject* self, Vector2f* value)
{
    *value = StyleOf(self).m_ClipOffset;
}
void GUIStyle_CUSTOM_INTERNAL_set_Internal_clipOffset(MonoObject* self, const Vector2f* value)
{
    StyleOf(self).m_ClipOffset = *value;
}
float GUIStyle_Get_Custom_PropFixedWidth(MonoObject* self) { return StyleOf(self).m_FixedWidth; }
void GUIStyle_Set_Custom_PropFixedWidth(MonoObject* self, float value) { StyleOf(self).m_FixedWidth = value; }
float GUIStyle_Get_Custom_PropFixedHeight(MonoObject* self) { return StyleOf(self).m_FixedHeight; }
void GUIStyle_Set_Custom_PropFixedHeight(MonoObject* self, float value) { StyleOf(self).m_FixedHeight = value; }
bool GUIStyle_Get_Custom_PropStretchWidth(MonoObject* self) { return StyleOf(self).m_StretchWidth; }
void GUIStyle_Set_Custom_PropStretchWidth(MonoObject* self, unsigned char value)
{
    StyleOf(self).m_StretchWidth = value != 0;
}
bool GUIStyle_Get_Custom_PropStretchHeight(MonoObject* self) { return StyleOf(self).m_StretchHeight; }
void GUIStyle_Set_Custom_PropStretchHeight(MonoObject* self, unsigned char value)
{
    StyleOf(self).m_StretchHeight = value != 0;
}
// The first of the static calls: it takes the native style directly and dereferences it with no
// "GetRef" check, which is why the caller has to keep the managed style alive until it returns.
float GUIStyle_CUSTOM_Internal_GetLineHeight(const GUIStyle* target) { return target->GetLineHeight(); }
void GUIStyle_CUSTOM_SetFontInternal(MonoObject* self, MonoObject* value)
{
    // Like the background, the font is held as an instance ID, here taken straight from the
    // managed wrapper.
    StyleOf(self).m_Font = Scripting::GetInstanceIDFromScriptingWrapper(value);
}
// The font's counterpart of the deserialization getter for backgrounds: same stored ID as
// GetFontInternal, resolved with the threaded-loading flag.
MonoObject* GUIStyle_CUSTOM_GetFontInternalDuringLoadingThread(MonoObject* self)
{
    return TransferPPtrToMonoObjectUnChecked(StyleOf(self).m_Font, kTransferThreadedLoading);
}
MonoObject* GUIStyle_CUSTOM_GetFontInternal(MonoObject* self)
{
    return Scripting::GetScriptingWrapperForInstanceID(StyleOf(self).m_Font);
}
int GUIStyle_Get_Custom_PropFontSize(MonoObject* self) { return StyleOf(self).m_FontSize; }
void GUIStyle_Set_Custom_PropFontSize(MonoObject* self, int value) { StyleOf(self).m_FontSize = value; }
int GUIStyle_Get_Custom_PropFontStyle(MonoObject* self) { return StyleOf(self).m_FontStyle; }
void GUIStyle_Set_Custom_PropFontStyle(MonoObject* self, int value) { StyleOf(self).m_FontStyle = value; }
bool GUIStyle_Get_Custom_PropRichText(MonoObject* self) { return StyleOf(self).m_RichText; }
void GUIStyle_Set_Custom_PropRichText(MonoObject* self, unsigned char value) { StyleOf(self).m_RichText = value != 0; }

// GUIStyle: drawing.

void GUIStyle_CUSTOM_Internal_Draw(MonoObject* content, const MonoInternal_DrawArguments* arguments)
{
    // Style, position and flags arrive packed in one structure, so just the content needs
    // converting. This overload of Draw is told outright whether the control is hovered, active,
    // on or focused.
    arguments->target->Draw(GetGUIState(), arguments->position, MonoGUIContentToTempNative(content),
                            GUIStyleFlag(arguments->isHover), GUIStyleFlag(arguments->isActive),
                            GUIStyleFlag(arguments->on), GUIStyleFlag(arguments->hasKeyboardFocus));
}
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_Draw2(const GUIStyle* style, const Rectf* position, MonoObject* content,
                                                  int controlID, unsigned char on)
{
    // Passes a control id where Internal_Draw passes hover, active and focus flags; only the on
    // flag still comes from the caller.
    style->Draw(GetGUIState(), *position, MonoGUIContentToTempNative(content), controlID, on != 0);
}
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawPrefixLabel(const GUIStyle* style, const Rectf* position,
                                                            MonoObject* content, int controlID, unsigned char on)
{
    // Converted into the separate static and not the shared temporary, so that converting the next
    // control's content leaves the label intact. It lasts until the next prefix label overwrites
    // it, so two labels cannot be pending at once.
    MonoGUIContentToNative(content, s_TempPrefixLabelGUIContent);
    style->Draw(GetGUIState(), *position, s_TempPrefixLabelGUIContent, controlID, on != 0);
}
float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    // The flash time is kept per display, so the current GUI state's display index selects which
    // one is read.
    return GUIManager::GetCursorFlashTime(GetGUIStateCurrentDisplayIndex());
}
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(const GUIStyle* target, const Rectf* position,
                                                       MonoObject* content, int pos, const ColorRGBAf* cursorColor)
{
    target->DrawCursor(GetGUIState(), *position, MonoGUIContentToTempNative(content), pos, *cursorColor);
}
void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(MonoObject* content,
                                                    const MonoInternal_DrawWithTextSelectionArguments* arguments)
{
    // The same flags as in Internal_Draw, followed by the selection: first and last position, then
    // the cursor and selection colours. The positions are passed in the order given, without
    // sorting.
    arguments->target->DrawWithTextSelection(
        GetGUIState(), arguments->position, MonoGUIContentToTempNative(content), GUIStyleFlag(arguments->isHover),
        GUIStyleFlag(arguments->isActive), GUIStyleFlag(arguments->on), GUIStyleFlag(arguments->hasKeyboardFocus),
        GUIStyleFlag(arguments->drawSelectionAsComposition), arguments->firstPos, arguments->lastPos,
        arguments->cursorColor, arguments->selectionColor);
}
// A static setting of GUIStyle, not of one style, so it takes no self. The font goes on as a
// pointer, and a null one is left to SetDefaultFont to handle.
void GUIStyle_CUSTOM_SetDefaultFont(MonoObject* font)
{
    GUIStyle::SetDefaultFont(ReadOnlyScriptingObjectOfType<TextRendering::Font>(font).GetPtr());
}

// GUIStyle: measuring.

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(const GUIStyle* target, const Rectf* position,
                                                                   MonoObject* content, int cursorStringIndex,
                                                                   Vector2f* value)
{
    *value = target->GetCursorPixelPosition(*position, MonoGUIContentToTempNative(content), cursorStringIndex);
}
// The reverse of GetCursorPixelPosition: that call turns a string index into a point, this one a
// point into a string index. For the two to agree they need the same style, rectangle and content.
int GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(const GUIStyle* target, const Rectf* position,
                                                                MonoObject* content, const Vector2f* cursorPixelPosition)
{
    return target->GetCursorStringIndex(*position, MonoGUIContentToTempNative(content), *cursorPixelPosition);
}
int GUIStyle_CUSTOM_Internal_GetNumCharactersThatFitWithinWidth(const GUIStyle* target, MonoString* text, float width)
{
    // Takes plain text and not a GUIContent, so it converts into a local temporary and leaves the
    // shared one untouched.
    return target->GetNumCharactersThatFitWithinWidth(UTF16String(text), width);
}
void GUIStyle_CUSTOM_Internal_CalcSize(const GUIStyle* target, MonoObject* content, Vector2f* value)
{
    *value = target->CalcSize(MonoGUIContentToTempNative(content));
}
// Measures like CalcSize but hands the style a maximum size as well; the result is written to
// value, which must not be null.
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_CalcSizeWithConstraints(const GUIStyle* target, MonoObject* content,
                                                                    const Vector2f* maxSize, Vector2f* value)
{
    *value = target->CalcSizeWithConstraints(MonoGUIContentToTempNative(content), *maxSize);
}
float GUIStyle_CUSTOM_Internal_CalcHeight(const GUIStyle* target, MonoObject* content, float width)
{
    // The height depends on the width given, so a script must settle the width first and ask again
    // when it changes.
    return target->CalcHeight(MonoGUIContentToTempNative(content), width);
}
void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(const GUIStyle* target, MonoObject* content, float* minWidth,
                                              float* maxWidth)
{
    // Both limits come from one call on one conversion of the content, so they describe the same
    // text; both output pointers are passed straight on.
    target->CalcMinMaxWidth(MonoGUIContentToTempNative(content), minWidth, maxWidth);
}
}

#define ORVEL_ICALL_GROUP GUIStyle
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/IMGUI/GUIStyleBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// The states and styles share one table, so a call added to either of them changes this total.
static_assert(kGUIStyle_IcallCount == 60, "7 GUIStyleState and 53 GUIStyle internal calls");

void ExportGUIStyleBindings()
{
    RegisterInternalCallTable(s_GUIStyle_IcallNames, s_GUIStyle_IcallFuncs, kGUIStyle_IcallCount);
}
