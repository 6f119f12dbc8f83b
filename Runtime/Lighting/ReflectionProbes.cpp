#include "Runtime/Lighting/ReflectionProbes.h"

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace
{
ReflectionProbes* s_ReflectionProbes = nullptr;
}

void ReflectionProbes::InitializeClass()
{
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = ORVEL_NEW(ReflectionProbes, kMemRenderer)();
}

void ReflectionProbes::CleanupClass()
{
    ORVEL_DELETE(s_ReflectionProbes, kMemRenderer);
    s_ReflectionProbes = nullptr;
}

void ReflectionProbes::SetDefaultTexture(Texture* texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    ++m_SetDefaultTextureCount;
}

void ReflectionProbes::AddProbe(ReflectionProbe* probe)
{
    if (probe != nullptr && std::find(m_Probes.begin(), m_Probes.end(), probe) == m_Probes.end())
        m_Probes.push_back(probe);
}

void ReflectionProbes::RemoveProbe(ReflectionProbe* probe)
{
    m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), probe), m_Probes.end());
}

ReflectionProbes* GetReflectionProbes()
{
    return s_ReflectionProbes;
}
