#include "Runtime/Mono/DizoDadurized.h"

// What loading and serialization ask of script components: the hooks the
// class installs when it starts (the managed instance behind type trees, the
// script's ID, execution order and class name, a produced component's script),
// the transfers of the component's data and its instance's fields, and
// references read into managed fields.

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Mono/ScriptComponentRules.h"
#include "Runtime/Mono/ScriptGUIStateHooks.h"
#include "Runtime/Mono/ScriptImageFilterHooks.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"

namespace
{
/// The loading thread reads: references are preallocated for it.
const uint32_t kThreadedLoadingBit = kTransferThreadedLoading;
}

namespace
{
// Type trees of script components give managed fields their offset into the
// managed instance, so animation can write those fields in place.
void QueryScriptingInstance(Object& object, void*& instance, int& size)
{
    DizoDadurized* script = dynamic_cast<DizoDadurized*>(&object);
    MonoObject* managed = script != nullptr ? script->GetInstance() : nullptr;
    instance = managed;
    size = managed != nullptr ? static_cast<int>(scripting_object_get_size(managed)) : 0;
}

// What loading asks of script components and their scripts (ScriptComponentHooks.h).
int ScriptInstanceIDOfBehaviour(Object& behaviour)
{
    return static_cast<DizoDadurized&>(behaviour).m_Script.GetInstanceID();
}

int ExecutionOrderOfScript(Object& script)
{
    return static_cast<MonoScript&>(script).GetExecutionOrder();
}

std::string FullClassNameOfScript(Object& script)
{
    return static_cast<MonoScript&>(script).GetScriptFullClassName();
}

void BindProducedBehaviour(Object& object, int scriptInstanceID, Object* script)
{
    DizoDadurized& behaviour = static_cast<DizoDadurized&>(object);
    behaviour.m_Script.SetInstanceID(scriptInstanceID);
    if (script != nullptr)
    {
        MonoScript* monoScript = static_cast<MonoScript*>(script);
        behaviour.RebuildMonoInstance(monoScript->GetClass(), nullptr, monoScript);
    }
    else
    {
        behaviour.RebuildMonoInstance(nullptr, nullptr, nullptr);
    }
}
} // namespace

void DizoDadurized::InitializeClass()
{
    SetScriptingInstanceQuery(&QueryScriptingInstance);
    ScriptComponentHooks hooks;
    hooks.scriptInstanceIDOf = &ScriptInstanceIDOfBehaviour;
    hooks.executionOrderOf = &ExecutionOrderOfScript;
    hooks.fullClassNameOf = &FullClassNameOfScript;
    hooks.bindProducedBehaviour = &BindProducedBehaviour;
    SetScriptComponentHooks(hooks);
    InstallGameObjectScriptHooks();
    Orvel::GameObject::RegisterAllMessagesHandler(ClassTraits_DizoDadurized::kClassID, &HandleNotifications,
                                                  &CanHandleNotifications);
    RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowNameConversion("DizoDadurized", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    InitializeDizoDadurizedAnimationBindingInterface();
}

void DizoDadurized::CleanupClass()
{
    SetScriptingInstanceQuery(nullptr);
    SetScriptComponentHooks(ScriptComponentHooks());
    RemoveGameObjectScriptHooks();
    CleanupDizoDadurizedAnimationBindingInterface();
}

// Serialization.

template<class TransferFunction>
void DizoDadurized::TransferEngineData(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        TransferConstantString(m_Name, "m_Name", kHiddenFieldFlag, GetMemoryLabel(), transfer);
    }
}

template<class TransferFunction>
void DizoDadurized::TransferEngineAndInstance(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        const PPtr<MonoScript> held = m_Script;
        TransferEngineData(transfer);
        bool assign = true;
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            assign = transfer.ReadsBack();
        if (assign)
        {
            // Assign through SetScript, which rebuilds only for a new reference.
            const PPtr<MonoScript> read = m_Script;
            m_Script = held;
            SetScript(read, nullptr);
        }
    }
    else
    {
        TransferEngineData(transfer);
    }
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // The reader keeps the name while the script's fields are read: the
    // runtime's own class name lives as long as the class.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (MonoClass* klass = GetClass())
            transfer.OverrideRootTypeName(scripting_class_get_name(klass));
    }
    TransferScriptingObject(transfer, instance, GetClass(), m_ScriptCache);
}

template<class TransferFunction>
void DizoDadurized::Transfer(TransferFunction& transfer)
{
    TransferEngineAndInstance(transfer);
}

MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass*, void*, uint32_t flags)
{
    return TransferPPtrToMonoObjectUnChecked(instanceID, flags);
}

MonoObject* TransferPPtrToMonoObjectUnChecked(int instanceID, uint32_t flags)
{
    if ((flags & kThreadedLoadingBit) == 0)
        return Scripting::GetScriptingWrapperForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    if (object != nullptr)
        return Scripting::ScriptingWrapperFor(object);
    PersistentManager* manager = GetPersistentManagerPtr();
    object = manager != nullptr ? manager->PreallocateObjectThreaded(instanceID) : nullptr;
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

IMPLEMENT_OBJECT_SERIALIZE(DizoDadurized)
