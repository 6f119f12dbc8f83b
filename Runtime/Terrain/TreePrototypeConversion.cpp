// Tree prototypes between the asset and scripts.

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Types/ScriptingWrapper.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Terrain/TreeDatabase.h"

void TreePrototypeToMono(const TreePrototype& source, MonoTreePrototype& target)
{
    // The PPtr is resolved to an object pointer first, as the wrapper lookup takes an object and
    // not a reference.
    Orvel::GameObject* prefab = source.prefab;
    target.prefab = Scripting::ScriptingWrapperFor(static_cast<Object*>(prefab));
    target.bendFactor = source.bendFactor;
}

void TreePrototypeToCpp(const MonoTreePrototype& source, TreePrototype& target)
{
    Object* prefab =
        source.prefab != nullptr ? static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(source.prefab)) : nullptr;
    // Instance ID 0 stands for no prefab, so a null script reference and a wrapper without a
    // native object both clear it.
    target.prefab.SetInstanceID(prefab != nullptr ? prefab->GetInstanceID() : 0);
    target.bendFactor = source.bendFactor;
}
