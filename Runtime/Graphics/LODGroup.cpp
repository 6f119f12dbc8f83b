#include "Runtime/Graphics/LODGroup.h"

#include "Runtime/Objects/Renderer.h"

void LODGroup::GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t* outIndex, uint32_t* outMask) const
{
    const int instanceID = renderer.GetInstanceID();
    uint32_t mask = 0;
    for (size_t i = 0; i < m_LODs.size() && i < 32; ++i)
    {
        for (int id : m_LODs[i].rendererInstanceIDs)
        {
            if (id == instanceID)
                mask |= 1u << i;
        }
    }
    *outIndex = (uint32_t)m_LODGroupManagerIndex;
    *outMask = mask;
}

void LODGroup::RemoveFromCachedRenderers(Renderer* renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
    {
        if (m_CachedRenderers[i] != renderer)
            continue;
        m_CachedRenderers[i] = m_CachedRenderers.back();
        m_CachedRenderers.pop_back();
        return;
    }
}
