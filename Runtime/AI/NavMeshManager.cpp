#include "Runtime/AI/NavMeshManager.h"

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"

namespace
{
NavMeshManager* s_Manager = nullptr;
}

NavMeshManager::NavMeshManager()
{
    SetNavMeshEngineAllocationHooks();
    s_Manager = this;
}

NavMeshManager::~NavMeshManager()
{
    if (s_Manager == this)
        s_Manager = nullptr;
    ClearNavMeshAllocationHooks();
}

void NavMeshManager::PurgeData(const NavMeshData* data)
{
    m_PurgedData.push_back(data);
}

NavMeshManager* GetNavMeshManager()
{
    return s_Manager;
}
