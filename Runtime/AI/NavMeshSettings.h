#pragma once

// The scene's navigation settings (class 196, a level manager in manager-context
// slot 26): names the scene's baked navigation data. Loading it does nothing by
// itself; the class's three engine callbacks hand the data to the navigation
// manager when a scene loads, take it back when the scene unloads, and keep
// loaded data alive across unused-asset collection. Initialising the class
// also creates the navigation manager.

#include "Runtime/AI/NavMeshData.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class AwakeFromLoadQueue;
class GarbageCollectorThreadState;

class NavMeshSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    NavMeshSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    /// Creates the navigation manager, then registers the scene-unloaded, scene-loaded and
    /// garbage-collection callbacks.
    static void InitializeClass();
    /// Removes the three callbacks, then destroys the navigation manager.
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void Reset() override {}
    /// True when the data reference names an object that is in memory or can be loaded.
    bool ShouldWriteForBuild() const override;

    const PPtr<NavMeshData>& GetNavMeshData() const { return m_NavMeshData; }
    void SetNavMeshData(const PPtr<NavMeshData>& data) { m_NavMeshData = data; }

private:
    PPtr<NavMeshData> m_NavMeshData;
};

/// The active scene's settings in slot 26, or null.
NavMeshSettings* GetNavMeshSettings();

/// Scene loaded (before its objects awake): its data goes to the manager.
void NavMeshLoadScene(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);
/// Scene unloaded: data no other scene lists leaves the mesh.
void NavMeshUnloadScene(int sceneHandle);
/// Unused-asset collection: every loaded data set is a root.
void NavMeshGarbageCollect(GarbageCollectorThreadState& state);
