/*
 * Declares the asset that holds a terrain's data by value and the list of game objects using it.
 * Callers edit through the database and heightmap accessors, and changes reach the users through
 * the notify methods. The databases are built with a pointer or reference back to this object, so
 * they live exactly as long as it does.
 */
#pragma once

#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace Orvel
{
class GameObject;
}

/// The terrain asset (class 156): heightmap, splat maps, detail layers and
/// trees, and the game objects that use it, which it tells of every change.
class TerrainData : public NamedObject
{
    DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// What changed; delivered to each user's Terrain and as "OnTerrainChanged".
    enum ChangedFlags
    {
        // Each value is its own bit, so one call can report several changes: heightmap and details
        // together are 1 + 16 = 17.
        kChangedHeightmap = 1,
        kChangedTreeInstances = 2,
        kChangedHeightmapDelayed = 4,
        kChangedFlushEverything = 8,
        kChangedDetails = 16,
        kChangedWillBeDestroyed = 256
    };

    TerrainData(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TerrainData() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void CheckConsistency() override;

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

    bool HasUser(Orvel::GameObject* user) const;
    void AddUser(Orvel::GameObject* user);
    void RemoveUser(Orvel::GameObject* user);
    typedef std::vector<PPtr<Orvel::GameObject>, stl_allocator<PPtr<Orvel::GameObject>, kMemTerrain, 16> > Users;
    // Sorted by instance ID, without duplicates. Adding or removing a user can invalidate
    // iterators into it.
    const Users& GetUsers() const { return m_Users; }

    void NotifyUsers(int flags);
    void NotifyUsersOnTreeUpdated(int treeIndex);
    void SetLightmapIndexOnUsers(int lightmapIndex);

private:
    template<class Visit>
    void ForEachResolvedUser(Visit visit);

    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    // Must stay declared after m_TreeDatabase, whose address it is given: members are built in
    // this order and destroyed in reverse, so the tree database outlives it.
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    Users m_Users;
};
