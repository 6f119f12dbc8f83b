#include "Runtime/Lighting/HaloManager.h"

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace
{
HaloManager* s_Manager = nullptr;
}

int HaloManager::AddHalo()
{
    Halo halo;
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size,
                             unsigned int layerMask, Object*)
{
    for (Halo& halo : m_Halos)
    {
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.size = size;
        halo.layerMask = layerMask;
        return;
    }
}

void HaloManager::DeleteHalo(int handle, Object*)
{
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

void InitializeHaloManager()
{
    if (s_Manager == nullptr)
        s_Manager = ORVEL_NEW_ALIGNED(HaloManager, kMemDefault, 16)();
}

void CleanupHaloManager()
{
    ORVEL_DELETE(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

HaloManager* GetHaloManager()
{
    return s_Manager;
}
