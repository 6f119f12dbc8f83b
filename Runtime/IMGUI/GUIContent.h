#pragma once

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

/// What a GUI element shows: text, tooltip and an image (a texture by instance ID, 0 for none).
/// A content converted from a managed object borrows the managed strings, so it
/// is valid only while that object lives (in practice one internal call).
struct GUIContent
{
    UTF16String m_Text;
    UTF16String m_Tooltip;
    int m_Image = 0;
};

/// Fills the native content from a managed GUIContent (text, image and tooltip
/// fields); null is logged as a warning and gives an empty content.
void MonoGUIContentToNative(MonoObject* managed, GUIContent& content);
/// The same into one shared content, overwritten by every call.
GUIContent& MonoGUIContentToTempNative(MonoObject* managed);
