/*
 * Resolves a resource path and a requested script type to instance IDs. The single lookup walks
 * the entries the resource manager files under one path and stops at the first match, while the
 * bulk lookup scans the whole table and filters it by path prefix. Both normalize the path first,
 * let one shared helper decide whether an entry answers the type, and wait for procedural textures
 * before returning. An ID of 0 means no match throughout.
 */
#include "Runtime/ScriptingBindings/ResourcesLookup.h"

#include <algorithm>

#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Mono/ScriptingGetComponents.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Procedural/SubstanceSystem.h"

namespace
{
/// The object of one table entry as the type asks for it: its own instance
/// ID, the ID of its first component of the type, or 0 when it does not answer.
int AcceptedResource(const PPtr<Object>& entry, MonoClass* requested, MonoObject* systemTypeInstance,
                     ResourceManager& resources)
{
    const int instanceID = entry.GetInstanceID();
    if (instanceID == 0)
        return 0;
    Object* object = entry;
    if (object == nullptr)
        return 0;
    // Runs before the type is tested, so an entry that is rejected further down has had its
    // dependencies preloaded too.
    resources.PreloadDependencies(instanceID);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
    if (wrapper == nullptr)
        return 0;
    // The entry's own class is tried first. With a null requested class this test is skipped, and
    // only a game object can still match, through the component search below.
    if (requested != nullptr && scripting_class_is_subclass_of(scripting_object_get_class(wrapper), requested))
        return instanceID;
    Orvel::GameObject* gameObject = dynamic_cast<Orvel::GameObject*>(object);
    if (gameObject == nullptr)
        return 0;
    ScriptingGetComponentsArgs search;
    search.gameObject = gameObject;
    search.systemTypeInstance = systemTypeInstance;
    // The result is used below as one component wrapper, not as a collection.
    search.getOnlyOne = true;
    MonoObject* component = ScriptingGetComponentsOfTypeFromGameObject(search);
    return component != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(component) : 0;
}

/// Loaded procedural materials finish generating their textures before a
/// script sees them: runs the procedural system until it is idle.
void WaitForProceduralTextures()
{
    SubstanceSystem* substance = GetSubstanceSystemPtr();
    if (substance != nullptr)
        substance->WaitFinished(static_cast<LoadProgress*>(nullptr));
}
}

std::string NormalizedResourcePath(const std::string& path)
{
    std::string normalized(path);
    // Only separators change: a\b becomes a/b, while case and doubled or trailing slashes stay as
    // given.
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    return normalized;
}

int LoadResourceForScripting(const std::string& path, MonoObject* systemTypeInstance)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return 0;
    MonoClass* requested = scripting_class_from_systemtypeinstance(systemTypeInstance);
    ResourceManager::range range = resources->GetPathRange(NormalizedResourcePath(path));
    int accepted = 0;
    // Testing accepted in the condition keeps a later entry from overwriting a match: results of
    // 0, 42, 17 would return 42 without examining the third entry.
    for (ResourceManager::iterator it = range.first; it != range.second && accepted == 0; ++it)
        accepted = AcceptedResource(it->second, requested, systemTypeInstance, *resources);
    WaitForProceduralTextures();
    return accepted;
}

// Matches are appended in table order; found is neither cleared nor checked for duplicates.
void LoadAllResourcesForScripting(const std::string& path, MonoObject* systemTypeInstance, dynamic_array<int>& found)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return;
    MonoClass* requested = scripting_class_from_systemtypeinstance(systemTypeInstance);
    const std::string folder = NormalizedResourcePath(path);
    ResourceManager::range all = resources->GetAll();
    for (ResourceManager::iterator it = all.first; it != all.second; ++it)
    {
        const std::string entryPath(it->first.c_str(), it->first.size());
        // Filtering by path first keeps entries outside the folder from being preloaded.
        if (!StartsWithPath(entryPath, folder))
            continue;
        const int accepted = AcceptedResource(it->second, requested, systemTypeInstance, *resources);
        if (accepted != 0)
            found.push_back(accepted);
    }
    WaitForProceduralTextures();
}
