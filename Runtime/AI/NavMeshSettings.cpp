/*
 * Connects scene loading, scene unloading and unused-asset collection to the navigation manager
 * through three global callbacks. A load finds the settings object either among the managers
 * queued with the scene or in the manager context, then passes its data reference on with the
 * scene handle; an unload passes just the handle. Class initialisation has to come first, since it
 * creates the manager and registers the callbacks.
 */
#include "Runtime/AI/NavMeshSettings.h"

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
/// The loading modes in which a load keeps the scene's level managers out of the manager context.
bool NavMeshSettingsStayOutOfContext(int loadingMode)
{
    return loadingMode == 1 || loadingMode == 5;
}

Object* NavMeshSettingsResolve(int instanceID)
{
    // ID 0 names no object, so it reaches neither the lookup nor the load.
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}
} // namespace

NavMeshSettings::NavMeshSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_NavMeshData()
{
}

void NavMeshSettings::InitializeClass()
{
    InitializeNavMeshManager();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.didUnloadScene.Register(&NavMeshUnloadScene);
    callbacks.sceneLoadedBeforeAwake.Register(&NavMeshLoadScene);
    callbacks.garbageCollectSharedAssets.Register(&NavMeshGarbageCollect);
}

void NavMeshSettings::CleanupClass()
{
    // This list must match the one in InitializeClass: an entry left registered would still be
    // called after the manager is destroyed.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.didUnloadScene.Unregister(&NavMeshUnloadScene);
    callbacks.sceneLoadedBeforeAwake.Unregister(&NavMeshLoadScene);
    callbacks.garbageCollectSharedAssets.Unregister(&NavMeshGarbageCollect);
    CleanupNavMeshManager();
}

bool NavMeshSettings::ShouldWriteForBuild() const
{
    // Resolves the reference instead of testing its ID, so a non-zero ID whose object cannot be
    // found gives false.
    return NavMeshSettingsResolve(m_NavMeshData.GetInstanceID()) != nullptr;
}

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshData, "m_NavMeshData");
}

NavMeshSettings* GetNavMeshSettings()
{
    return dynamic_cast<NavMeshSettings*>(GetManagerFromContext(ManagerContext::kNavMeshSettings));
}

void NavMeshLoadScene(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode)
{
    NavMeshSettings* settings = nullptr;
    if (NavMeshSettingsStayOutOfContext(loadingMode))
    {
        // In these modes the context does not hold the loading scene's settings, so they are
        // picked out of the load queue by class. The first match wins; without one, settings stays
        // null and nothing is loaded.
        const AwakeFromLoadQueue::ItemArray& managers = queue.GetQueue(AwakeFromLoadQueue::kManagersQueue);
        for (const AwakeFromLoadQueue::Item& item : managers)
        {
            Object* object = NavMeshSettingsResolve(item.instanceID);
            if (object != nullptr && object->IsDerivedFrom(NavMeshSettings::GetClassIDStatic()))
            {
                settings = static_cast<NavMeshSettings*>(object);
                break;
            }
        }
    }
    else
        settings = GetNavMeshSettings();
    if (settings == nullptr)
        return;
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    manager->LoadNavMeshData(sceneHandle, settings->GetNavMeshData());
}

void NavMeshUnloadScene(int sceneHandle)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnloadNavMeshData(sceneHandle);
}

void NavMeshGarbageCollect(GarbageCollectorThreadState& state)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    // The roots come from the manager's list and not from settings objects, so a loaded data set
    // stays alive even when no settings object refers to it any more.
    for (int i = 0; i < manager->GetLoadedLayerCount(); ++i)
        MarkInstanceIDAsRoot(manager->GetNavMeshDataInstanceID(i), state);
}

IMPLEMENT_OBJECT_CLASS(NavMeshSettings, NavMeshSettings)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)
