#include "Runtime/Graphics/LODGroupManager.h"

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

namespace
{
LODGroupManager* gLODGroupManager = nullptr;

void InitializeLODGroupManager(void*)
{
    if (gLODGroupManager == nullptr)
        gLODGroupManager = new LODGroupManager();
}

void CleanupLODGroupManager(void*)
{
    delete gLODGroupManager;
    gLODGroupManager = nullptr;
}

RegisterRuntimeInitializeAndCleanup gLODGroupManagerRegistration(&InitializeLODGroupManager, &CleanupLODGroupManager, 0);
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return gLODGroupManager;
}

LODGroupManager& GetLODGroupManager()
{
    return *gLODGroupManager;
}

void LODGroupManager::CollectAllLODGroupManagers(std::vector<LODGroupManager*>& managers)
{
    managers.clear();
    if (LODGroupManager* manager = GetLODGroupManagerPtr())
        managers.push_back(manager);
}
