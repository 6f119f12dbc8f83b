/*
 * Copies a managed GUIContent into the native struct by reading its fields straight from object
 * memory at fixed byte offsets; the image is kept as an instance ID only.
 */
#include "Runtime/IMGUI/GUIContent.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"

namespace
{
// Byte offsets of the managed GUIContent's fields: text, image, tooltip.
enum { kTextOffset = 16, kImageOffset = 24, kTooltipOffset = 32 };

template<class T>
T* Field(MonoObject* object, int offset)
{
    // The slot at the offset holds a pointer, hence the cast to T**; object must not be null.
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(object) + offset);
}

GUIContent s_TempGUIContent;
}

void MonoGUIContentToNative(MonoObject* managed, GUIContent& content)
{
    if (managed == nullptr)
    {
        DebugStringToFile("GUIContent is null. Use GUIContent.none.", 0, __FILE__, __LINE__, 512);
        // All three fields are reset, since the shared content may still hold the previous call's
        // values.
        content.m_Text.BorrowString(nullptr);
        content.m_Tooltip.BorrowString(nullptr);
        content.m_Image = 0;
        return;
    }
    content.m_Text.BorrowString(Field<MonoString>(managed, kTextOffset));
    content.m_Tooltip.BorrowString(Field<MonoString>(managed, kTooltipOffset));
    content.m_Image = Scripting::GetInstanceIDFromScriptingWrapper(Field<MonoObject>(managed, kImageOffset));
}

GUIContent& MonoGUIContentToTempNative(MonoObject* managed)
{
    MonoGUIContentToNative(managed, s_TempGUIContent);
    return s_TempGUIContent;
}
