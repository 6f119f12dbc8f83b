#include "Runtime/Objects/GameObjectScriptRules.h"

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"

bool CollectScriptRequirements(Orvel::GameObject&, MonoClass*, dynamic_array<AddComponentData>&,
                               dynamic_array<AddComponentData>&, std::string*)
{
    return true;
}

MonoScript* FindRuntimeScriptOfClass(MonoClass*)
{
    return nullptr;
}

MonoClass* FindRuntimeScriptClassByName(const char*)
{
    return nullptr;
}

MonoClass* GetClassOfScript(MonoScript*)
{
    return nullptr;
}

void SetBehaviourScript(DizoDadurized& behaviour, MonoClass*, MonoScript* script)
{
    if (script != nullptr)
        behaviour.m_Script = script;
}

MonoClass* GetComponentManagedClass(Orvel::Component&)
{
    return nullptr;
}

bool IsManagedSubclassOf(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr && klass == base;
}

std::string GetScriptClassNameOf(MonoClass*)
{
    return std::string();
}

void GetRequiredClassesOfScript(MonoClass*, dynamic_array<MonoClass*>&)
{
}

bool CanAddScript(Orvel::GameObject&, MonoClass*, MonoClass** disallowingClass, MonoClass** existingClass)
{
    *disallowingClass = nullptr;
    *existingClass = nullptr;
    return true;
}

MonoClass* GetParentTypeDisallowingMultipleInclusion(MonoClass*)
{
    return nullptr;
}

bool IsComponentSubclassOfMonoClass(Orvel::Component& component, MonoClass* klass)
{
    return IsManagedSubclassOf(GetComponentManagedClass(component), klass);
}

MonoClass* GetManagedClassOfClassID(int)
{
    return nullptr;
}
