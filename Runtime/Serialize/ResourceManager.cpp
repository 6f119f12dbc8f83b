/*
 * Answers which objects sit under a resource path and which other objects each of them needs, and
 * loads those needs ahead of use. Reading sorts the dependency table by instance ID, and the
 * binary search behind both dependency walks relies on that order. The walks recurse through the
 * table with a list of visited IDs, which is what ends them on cycles.
 */
#include "Runtime/Serialize/ResourceManager.h"

#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>

ResourceManager::ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

ResourceManager::~ResourceManager()
{
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::IsReading())
        SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const Dependency& a, const Dependency& b) {
        return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
    });
}

ResourceManager::range ResourceManager::GetPathRange(const std::string& path)
{
    // The key is a lower-cased copy, so "UI/Icon" finds "ui/icon"; bytes outside A-Z stay as they
    // are. A path without entries gives an empty range.
    OrvelStr key(path.c_str(), path.size());
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return m_Container.equal_range(key);
}

const ResourceManager::Dependency* ResourceManager::FindDependency(int instanceID) const
{
    std::vector<Dependency>::const_iterator it =
        std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                         [](const Dependency& d, int id) { return d.m_Object.GetInstanceID() < id; });
    // An absent ID lands on the next larger entry: with 10, 20 and 30 stored, 15 stops at 20 and
    // is refused here.
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*it;
}

void ResourceManager::FindDependencies(int instanceID, dynamic_array<int>& out)
{
    // The output doubles as the visited list, so an ID the caller already put there is skipped
    // together with its dependencies.
    if (std::find(out.begin(), out.end(), instanceID) != out.end())
        return;
    out.push_back(instanceID);
    const Dependency* dependency = FindDependency(instanceID);
    if (dependency == nullptr)
        return;
    for (size_t i = 0; i < dependency->m_Dependencies.size(); ++i)
        FindDependencies(dependency->m_Dependencies[i].GetInstanceID(), out);
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    std::vector<int> visited;
    PreloadDependenciesWalk(instanceID, visited, true);
    // The second walk has to pass through the same IDs again, so the marks of the script walk must
    // go.
    visited.clear();
    PreloadDependenciesWalk(instanceID, visited, false);
}

void ResourceManager::PreloadDependenciesWalk(int instanceID, std::vector<int>& visited, bool scriptsOnly)
{
    if (std::find(visited.begin(), visited.end(), instanceID) != visited.end())
        return;
    const Dependency* dependency = FindDependency(instanceID);
    if (dependency == nullptr)
        return;
    // Marked before its children are walked, so a cycle A, B, A stops at the second A.
    visited.push_back(instanceID);
    for (size_t i = 0; i < dependency->m_Dependencies.size(); ++i)
    {
        const int id = dependency->m_Dependencies[i].GetInstanceID();
        Object* loaded = Object::IDToPointer(id);
        if (scriptsOnly)
        {
            int classID = loaded != nullptr ? loaded->GetClassID() : -1;
            if (loaded == nullptr && GetPersistentManagerPtr() != nullptr)
                classID = GetPersistentManager().GetSerializedClassID(id);
            if (loaded == nullptr && classID == ClassTraits_MonoScript::kClassID)
                ReadObjectFromPersistentManager(id);
        }
        else if (loaded == nullptr)
        {
            ReadObjectFromPersistentManager(id);
        }
        // Recurses even when the object was already loaded, since its own dependencies may still
        // be missing.
        PreloadDependenciesWalk(id, visited, scriptsOnly);
    }
}

ResourceManager* GetResourceManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kResourceManager);
    // The slot yields a plain Object, so its class is checked before the static downcast.
    if (manager == nullptr || !manager->IsDerivedFrom(ResourceManager::GetClassIDStatic()))
        return nullptr;
    return static_cast<ResourceManager*>(manager);
}

IMPLEMENT_OBJECT_CLASS(ResourceManager, ResourceManager)
IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)
