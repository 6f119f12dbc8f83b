#include "Runtime/Lighting/ReflectionSample.h"

#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Rendering/BaseRenderer.h"

void GetDefaultReflectionSample(ReflectionSample& sample)
{
    if (const ReflectionProbes* probes = GetReflectionProbes())
    {
        sample = probes->GetDefaultSample();
        return;
    }
    sample.Invalidate();
    for (ReflectionProbeSampleData& probe : sample.probe)
        probe.hdrDecode[0] = 1.0f;
}

void GetReflectionSample(const BaseRenderer& renderer, const AABB& bounds, const ReflectionSample& defaultSample,
                         ReflectionSample& sample)
{
    const ReflectionProbes* probes = GetReflectionProbes();
    if (renderer.m_ReflectionProbeUsage <= 0 || probes == nullptr)
    {
        sample = defaultSample;
        return;
    }
    probes->GetSample(bounds, renderer.m_ProbeAnchor, renderer.m_ReflectionProbeUsage, sample);
}
