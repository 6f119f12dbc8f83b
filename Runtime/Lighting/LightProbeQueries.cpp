/*
 * Decides whether probes light a renderer and fetches the spherical harmonics for it.
 * GetAmbientAndLightProbeSHConstants tries GetLightProbeCoefficients first and falls back to the
 * ambient value when that returns false.
 */
#include "Runtime/Lighting/LightProbeQueries.h"

#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Renderers/BaseRenderer.h"

// A lightmap index below 0xFFFE names a lightmap, so an index of 3 in either field rules probes
// out.
bool IsUsingLightProbesForRendering(const BaseRenderer* renderer, bool hasTetrahedra, bool hasProbes)
{
    const int usage = renderer->m_UseLightProbes;
    if (!((usage == 1 && hasTetrahedra) || (usage == 2 && hasProbes)))
        return false;
    // A lightmapped renderer is never lit by probes.
    return renderer->m_LightmapIndex >= 0xFFFE && renderer->m_LightmapIndexDynamic >= 0xFFFE;
}

bool GetLightProbeCoefficients(BaseRenderer* renderer, const AABB& worldBounds, SphericalHarmonicsL2& out)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return false;
    switch (renderer->m_UseLightProbes)
    {
        case 2:
            return settings->GetNonInterpolatedLightProbe(renderer->m_LightProbeIndex, out);
        case 1:
        {
            // The anchor's position, when it names a transform, replaces the bounds centre.
            Vector3f position = worldBounds.GetCenter();
            if (Transform* anchor = renderer->m_ProbeAnchor)
                position = anchor->GetPosition();
            // The renderer's probe index is passed by reference, so the cell found is kept in the
            // renderer. True is returned whatever the interpolation yields, so the ambient value
            // does not replace it.
            settings->GetInterpolatedLightProbe(position, renderer->m_LightProbeIndex, out);
            return true;
        }
        default:
            return false;
    }
}

void GetAmbientAndLightProbeSHConstants(const VisibleNode& node, const SphericalHarmonicsL2& ambientSH, bool useProbes,
                                        SphericalHarmonicsL2& out)
{
    // With useProbes false the call is skipped, and the renderer's probe index stays unchanged.
    if (useProbes && GetLightProbeCoefficients(node.renderer, node.transformInfo.worldAABB, out))
        return;
    out = ambientSH;
}
