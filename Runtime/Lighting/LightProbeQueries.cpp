#include "Runtime/Lighting/LightProbeQueries.h"

#include "Runtime/Rendering/BaseRenderer.h"

bool IsUsingLightProbesForRendering(const BaseRenderer* renderer, bool hasTetrahedra, bool hasProbes)
{
    const int usage = renderer->m_UseLightProbes;
    if (!((usage == 1 && hasTetrahedra) || (usage == 2 && hasProbes)))
        return false;
    // A lightmapped renderer is never lit by probes.
    return renderer->m_LightmapIndex >= 0xFFFE && renderer->m_LightmapIndexDynamic >= 0xFFFE;
}

bool GetLightProbeCoefficients(BaseRenderer*, const AABB&, SphericalHarmonicsL2&)
{
    // No scene carries a light probe asset yet, so there is nothing to interpolate.
    return false;
}
