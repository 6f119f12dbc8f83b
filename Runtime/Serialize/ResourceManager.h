#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <map>
#include <utility>
#include <vector>

/// The game's Resources (class 147, manager-context slot 12): lower-case
/// paths to objects, and for each such object the objects it needs.
class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::multimap<OrvelStr, PPtr<Object> > container;
    typedef container::iterator iterator;
    typedef std::pair<iterator, iterator> range;

    struct Dependency
    {
        PPtr<Object> m_Object;
        std::vector<PPtr<Object> > m_Dependencies;

        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Object, "m_Object");
            transfer.Transfer(m_Dependencies, "m_Dependencies");
        }
    };

    ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ResourceManager() override;

    /// The container does not keep its objects alive in the unused-asset collection.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    range GetAll() { return range(m_Container.begin(), m_Container.end()); }
    /// The entries stored under path with its letters A-Z lower-cased.
    range GetPathRange(const std::string& path);
    /// Appends instanceID and, depth first, everything it needs, each once.
    void FindDependencies(int instanceID, dynamic_array<int>& out);
    /// Loads the scripts instanceID needs, then everything else it needs.
    void PreloadDependencies(int instanceID);
    void ClearDependencyInfo() { m_DependentAssets.clear(); }

    container m_Container;
    std::vector<Dependency> m_DependentAssets;

private:
    const Dependency* FindDependency(int instanceID) const;
    void PreloadDependenciesWalk(int instanceID, std::vector<int>& visited, bool scriptsOnly);
    void SortDependentAssets();
};

/// The manager in slot 12, or null.
ResourceManager* GetResourceManagerPtr();
