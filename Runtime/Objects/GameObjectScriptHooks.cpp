#include "Runtime/Objects/GameObjectScriptHooks.h"

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/Component.h"

GameObjectScriptHooks gGameObjectScriptHooks;

bool CollectScriptRequirements(Orvel::GameObject& go, MonoClass* scriptClass, dynamic_array<AddComponentData>& addList,
                               dynamic_array<AddComponentData>& collected, std::string* error)
{
    const GameObjectScriptHooks& hooks = gGameObjectScriptHooks;
    return hooks.collectScriptRequirements == nullptr ||
           hooks.collectScriptRequirements(go, scriptClass, addList, collected, error);
}

MonoScript* FindRuntimeScriptOfClass(MonoClass* scriptClass)
{
    const GameObjectScriptHooks& hooks = gGameObjectScriptHooks;
    return scriptClass != nullptr && hooks.runtimeScriptOfClass != nullptr ? hooks.runtimeScriptOfClass(scriptClass)
                                                                            : nullptr;
}

MonoClass* FindRuntimeScriptClassByName(const char* className)
{
    const GameObjectScriptHooks& hooks = gGameObjectScriptHooks;
    return hooks.runtimeScriptClassByName != nullptr ? hooks.runtimeScriptClassByName(className) : nullptr;
}

MonoClass* GetClassOfScript(MonoScript* script)
{
    const GameObjectScriptHooks& hooks = gGameObjectScriptHooks;
    return script != nullptr && hooks.classOfScript != nullptr ? hooks.classOfScript(*script) : nullptr;
}

void SetBehaviourScript(Object& behaviour, MonoClass* scriptClass, MonoScript* script)
{
    if (gGameObjectScriptHooks.setBehaviourScript != nullptr)
        gGameObjectScriptHooks.setBehaviourScript(behaviour, scriptClass, script);
}

void GetRequiredClassesOfScript(MonoClass* scriptClass, dynamic_array<MonoClass*>& result)
{
    if (gGameObjectScriptHooks.requiredClassesOfScript != nullptr)
        gGameObjectScriptHooks.requiredClassesOfScript(scriptClass, result);
}

bool IsScriptComponentDestroying(Object& behaviour)
{
    return gGameObjectScriptHooks.isDestroying != nullptr && gGameObjectScriptHooks.isDestroying(behaviour);
}

std::string GetScriptComponentFullClassName(Object& behaviour)
{
    const GameObjectScriptHooks& hooks = gGameObjectScriptHooks;
    return hooks.scriptFullClassNameOf != nullptr ? hooks.scriptFullClassNameOf(behaviour) : std::string();
}

void CopyScriptOfScriptComponent(Object& clone, Object& source)
{
    if (gGameObjectScriptHooks.copyScriptFrom != nullptr)
        gGameObjectScriptHooks.copyScriptFrom(clone, source);
}

void WillUnloadScriptObject(Object& behaviour)
{
    if (gGameObjectScriptHooks.willUnload != nullptr)
        gGameObjectScriptHooks.willUnload(behaviour);
}

void SendReapplyDrivenPropertiesToScripts(Object& rectTransform)
{
    if (gGameObjectScriptHooks.sendReapplyDrivenProperties != nullptr)
        gGameObjectScriptHooks.sendReapplyDrivenProperties(rectTransform);
}

bool ScriptsMayAnswerMessage(int messageID)
{
    if (gGameObjectScriptHooks.scriptsMayAnswerMessage == nullptr)
        return true;
    return gGameObjectScriptHooks.scriptsMayAnswerMessage(messageID);
}

MonoClass* GetComponentManagedClass(Orvel::Component& component)
{
    if (component.IsDerivedFrom(ClassTraits_DizoDadurized::kClassID))
    {
        const GameObjectScriptHooks& hooks = gGameObjectScriptHooks;
        return hooks.scriptClassOf != nullptr ? hooks.scriptClassOf(component) : nullptr;
    }
    return GetManagedClassOfClassID(component.GetClassID());
}

bool IsManagedSubclassOf(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr && scripting_class_is_subclass_of(klass, base);
}

std::string GetScriptClassNameOf(MonoClass* scriptClass)
{
    return scriptClass != nullptr ? scripting_class_get_name(scriptClass) : "";
}

MonoClass* GetManagedClassOfClassID(int classID)
{
    const char* name = Object::ClassIDToString(classID);
    if (name == nullptr || *name == '\0')
        return nullptr;
    return GetBuiltinScriptingClass(name, true);
}
