#include "Runtime/ScriptingBindings/Core/ResourcesLookup.h"

#include <algorithm>
#include <utility>

#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Mono/ScriptingGetComponents.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ResourceManager.h"

namespace
{
/// The wrapper of what one table entry gives for the type: the object's own,
/// that of its first component of the type, or null when it does not answer.
MonoObject* AcceptedResourceWrapper(const PPtr<Object>& entry, MonoClass* requested, MonoObject* systemTypeInstance,
                                    ResourceManager& resources)
{
    const int instanceID = entry.GetInstanceID();
    if (instanceID == 0)
        return nullptr;
    Object* object = entry;
    if (object == nullptr)
        return nullptr;
    resources.PreloadDependencies(instanceID);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
    if (wrapper == nullptr)
        return nullptr;
    if (requested != nullptr)
    {
        // Most loads ask for the stored object's own class: that answer needs
        // no walk of the class's parents.
        MonoClass* own = scripting_object_get_class(wrapper);
        if (own == requested || scripting_class_is_subclass_of(own, requested))
            return wrapper;
    }
    Orvel::GameObject* gameObject = dynamic_cast<Orvel::GameObject*>(object);
    if (gameObject == nullptr)
        return nullptr;
    ScriptingGetComponentsArgs search;
    search.gameObject = gameObject;
    search.systemTypeInstance = systemTypeInstance;
    search.getOnlyOne = true;
    return ScriptingGetComponentsOfTypeFromGameObject(search);
}

/// The instance ID of what one table entry gives for the type, 0 when it does not answer.
int AcceptedResource(const PPtr<Object>& entry, MonoClass* requested, MonoObject* systemTypeInstance,
                     ResourceManager& resources)
{
    MonoObject* wrapper = AcceptedResourceWrapper(entry, requested, systemTypeInstance, resources);
    return wrapper != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(wrapper) : 0;
}

/// The managed class a System.Type instance stands for. The runtime keeps one
/// type instance per class alive as long as its domain, and the player's one
/// domain lasts as long as the player: so while an instance is its class's own,
/// its answer cannot change and the last one is kept, per thread. A game's
/// loads ask for the same few types again and again, and the runtime's
/// answer costs about as much as the look-up in the table.
MonoClass* ClassOfSystemType(MonoObject* systemTypeInstance)
{
    struct LastAnswer
    {
        MonoObject* type = nullptr;
        MonoClass* klass = nullptr;
    };
    static thread_local LastAnswer last;
    if (systemTypeInstance != nullptr && systemTypeInstance == last.type)
        return last.klass;
    MonoClass* klass = scripting_class_from_systemtypeinstance(systemTypeInstance);
    if (klass != nullptr && reinterpret_cast<MonoObject*>(scripting_class_get_object(klass)) == systemTypeInstance)
    {
        last.type = systemTypeInstance;
        last.klass = klass;
    }
    return klass;
}

void (*sLoadWait)() = nullptr;

/// Whatever a loaded object still makes (procedural textures) is finished
/// before a script sees it.
void WaitForLoadedResources()
{
    if (sLoadWait != nullptr)
        sLoadWait();
}
}

void SetResourceLoadWaitHook(void (*wait)())
{
    sLoadWait = wait;
}

std::string NormalizedResourcePath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

MonoObject* LoadResourceForScripting(std::string path, MonoObject* systemTypeInstance)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return nullptr;
    MonoClass* requested = ClassOfSystemType(systemTypeInstance);
    // Normalised in the caller's own copy: a path of more than a few letters
    // would cost a second allocation.
    path = NormalizedResourcePath(std::move(path));
    ResourceManager::range range = resources->GetPathRange(path);
    MonoObject* accepted = nullptr;
    for (ResourceManager::iterator it = range.first; it != range.second && accepted == nullptr; ++it)
        accepted = AcceptedResourceWrapper(it->second, requested, systemTypeInstance, *resources);
    WaitForLoadedResources();
    return accepted;
}

void LoadAllResourcesForScripting(const std::string& path, MonoObject* systemTypeInstance, dynamic_array<int>& found)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return;
    MonoClass* requested = ClassOfSystemType(systemTypeInstance);
    const std::string folder = NormalizedResourcePath(path);
    ResourceManager::range all = resources->GetAll();
    for (ResourceManager::iterator it = all.first; it != all.second; ++it)
    {
        const std::string entryPath(it->first.c_str(), it->first.size());
        if (!StartsWithPath(entryPath, folder))
            continue;
        const int accepted = AcceptedResource(it->second, requested, systemTypeInstance, *resources);
        if (accepted != 0)
            found.push_back(accepted);
    }
    WaitForLoadedResources();
}
