#include "Runtime/IMGUI/GUIStyleScriptTransfers.h"

#include "Runtime/IMGUI/GUIStyleTransfer.h"
#include "Runtime/IMGUI/JSONSerializeGUIStyle.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Serialization/SerializationTemplates.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
/// A style filled from stored data is told through its "InternalOnAfterDeserialize".
void InvokeStyleAfterDeserialize(MonoObject* style)
{
    IIMGUI* imgui = GetIIMGUI();
    if (style == nullptr || imgui == nullptr)
        return;
    const ScriptingMethodMono method = Scripting::GetMethodWithSearchOptions(
        imgui->GetGUIStyleScriptingClass(), "InternalOnAfterDeserialize", ScriptingMethodFiltering::kInstanceMethodsOnly);
    if (method.IsNull())
        return;
    ScriptingInvocationNoArgs invocation(style, method);
    invocation.Invoke();
}
}

template<>
struct ClassSpecificAfterDeserializeCallback<Converter_SimpleNativeClass<GUIStyle> >
{
    static void Invoke(MonoObject* wrapper) { InvokeStyleAfterDeserialize(wrapper); }
};

namespace
{
/// RectOffset is a class of the engine assembly's core table; the style class
/// is the one the GUI module names, so styles get no command without it.
SerializationCommandFunction GUIStyleCommandFor(MonoClass* klass, const CoreScriptingClasses& core,
                                                TransferRequestKind kind, bool isArray, bool* canReferenceObjects)
{
    if (klass == core.rectOffset)
        return SimpleNativeClassCommandFor<RectOffset>(kind, isArray);
    IIMGUI* imgui = GetIIMGUI();
    if (imgui != nullptr && klass == imgui->GetGUIStyleScriptingClass())
    {
        *canReferenceObjects = true;
        return SimpleNativeClassCommandFor<GUIStyle>(kind, isArray);
    }
    return nullptr;
}
}

void InstallGUIStyleScriptTransfers()
{
    gNativeValueClassHooks.commandFor = &GUIStyleCommandFor;
}

void RemoveGUIStyleScriptTransfers()
{
    if (gNativeValueClassHooks.commandFor == &GUIStyleCommandFor)
        gNativeValueClassHooks.commandFor = nullptr;
}
