#include "Runtime/Lighting/ReflectionProbes.h"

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

ReflectionProbes* GetReflectionProbes()
{
    return s_ReflectionProbes;
}
