// The module functions of the immediate-mode GUI and its module interface.

#include "Runtime/IMGUI/IMGUIModule.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyleScriptTransfers.h"
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

bool IMGUIModule::DizoDadurizedDoGUI(int displayIndex, ObjectGUIState& state, int layoutType, int skin,
                                     const ScriptingMethodMono& onGUI, const PPtr<DizoDadurized>& behaviour)
{
    // The leading :: selects the free function; without it the name would find this member, which
    // would call itself.
    return ::DizoDadurizedDoGUI(displayIndex, state, layoutType, skin, onGUI, behaviour);
}

void IMGUIModule::AddGUIScript(void* guiNode)
{
    // Without a manager the node is silently not added. The untyped pointer must really point to a
    // GUIScriptNode, as the cast checks nothing.
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->AddGUIScript(*static_cast<GUIManager::GUIScriptNode*>(guiNode));
}

MonoClass* IMGUIModule::GetGUIStyleScriptingClass()
{
    // Asked before the class table is touched, because the first access to the table looks up
    // managed classes.
    if (!IsIMGUIScriptingAvailable())
        return nullptr;
    return GetIMGUIScriptingClasses().guiStyle;
}

// Invokes the managed attribute query for the class's "OnGUI" method. A null class, no scripting
// runtime, a missing method, an exception or a result of -1 all give 1.
int IMGUIModule::QueryGUIDisplayTarget(MonoClass* klass)
{
    if (klass == nullptr || !IsIMGUIScriptingAvailable())
        return 1;
    const ScriptingMethodMono& method = GetIMGUIScriptingClasses().guiTargetAttribute_GetGUITargetAttrValue;
    if (method.IsNull())
        return 1;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(reinterpret_cast<MonoObject*>(scripting_class_get_object(klass)));
    invocation.arguments.AddString("OnGUI");
    // The exception is caught in the local below and turned into the default mask instead of being
    // logged.
    invocation.logException = false;
    MonoObject* exception = nullptr;
    const int result = invocation.Invoke<int>(&exception, false);
    if (exception != nullptr || result == -1)
        return 1;
    return result;
}

void InitializeModule_IMGUI()
{
    // Placement new into labelled memory, so the cleanup must call the destructor itself and free
    // under the same label.
    void* memory = ORVEL_MALLOC_ALIGNED(kMemEditorGui, sizeof(IMGUIModule), 16);
    SetIIMGUI(new (memory) IMGUIModule());
    InstallGUIStyleScriptTransfers();
    GUIManager::InitGUIManager();
}

void CleanupModule_IMGUI()
{
    // Teardown runs in the exact reverse of the initialization: manager, style transfers, then the
    // module object.
    GUIManager::CleanupGUIManager();
    RemoveGUIStyleScriptTransfers();
    if (IIMGUI* module = GetIIMGUI())
    {
        module->~IIMGUI();
        ORVEL_FREE(kMemEditorGui, module);
    }
    // Cleared last, so the interface pointer does not keep pointing at freed memory.
    SetIIMGUI(nullptr);
}
