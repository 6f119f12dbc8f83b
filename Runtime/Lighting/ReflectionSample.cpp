/*
 * Picks the reflection probe data for one object, starting from either a renderer or a render
 * node. Both routes return the caller's default sample when the probe usage is off or the probe
 * manager is absent, and otherwise leave the choice to that manager. A separate look-up reduces a
 * probe anchor to the slot and importance that the render node route takes in place of the anchor.
 */
#include "Runtime/Lighting/ReflectionSample.h"

#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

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

void GetReflectionSample(const RenderNodeQueue& queue, uint32_t nodeIndex, const AABB& bounds,
                         const ReflectionSample& defaultSample, ReflectionSample& sample)
{
    const RenderNodeQueue::Node& node = queue.GetNode(nodeIndex);
    const ReflectionProbes* probes = GetReflectionProbes();
    if (node.reflectionProbeUsage <= 0 || probes == nullptr)
    {
        sample = defaultSample;
        return;
    }
    // A stored anchor slot comes first and needs no renderer. The renderer's anchor is consulted
    // only when there is no slot, and with neither the call goes out without an anchor.
    if (node.anchorProbeID != ReflectionProbe::kNoSlot)
        probes->GetSample(bounds, bounds, node.anchorProbeID, node.anchorProbeIndex, node.reflectionProbeUsage, sample);
    else if (node.renderer != nullptr)
        probes->GetSample(bounds, node.renderer->m_ProbeAnchor, node.reflectionProbeUsage, sample);
    else
        probes->GetSample(bounds, bounds, ReflectionProbe::kNoSlot, 1, node.reflectionProbeUsage, sample);
}

bool FindProbeFromAnchor(Transform* anchor, const AABB& bounds, uint64_t& probeSlot, int32_t& probeImportance)
{
    // The other overload may move the centre of the box it is given, so it works on a copy.
    AABB box = bounds;
    const ReflectionProbe* probe = FindProbeFromAnchor(anchor, box);
    if (probe == nullptr)
        return false;
    probeSlot = probe->GetSlotIndex();
    probeImportance = probe->GetImportance();
    return true;
}
