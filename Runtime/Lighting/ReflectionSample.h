#pragma once

// What the render loops read of the reflection probes for one object: the two
// best probes (or the best one and the default reflection) and the weight of
// the first, chosen by the reflection probe manager from the object's bounds,
// its probe anchor and its reflection probe usage.

#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class AABB;
class BaseRenderer;
class ReflectionProbe;
class RenderNodeQueue;
class Transform;

/// A renderer's m_ReflectionProbeUsage.
enum ReflectionProbeUsage
{
    kUsageOff = 0,
    kUsageBlendProbes = 1,
    kUsageBlendProbesAndDefault = 2,
    kUsageSingleProbe = 3
};

/// One probe of a sample: its box (grown for box projection), cubemap, decode values and
/// position, with the box projection flag (1 or 0) as the position's fourth value.
struct ReflectionProbeSampleData
{
    float boxCenter[3];
    float boxExtents[3];
    TextureID cubemap;
    float hdrDecode[4];
    float probePosition[4];
};

/// Two probes and the blend value (the weight of the first): 124 bytes, compared byte by byte.
struct ReflectionSample
{
    ReflectionProbeSampleData probe[2];
    float blend;

    ReflectionSample() { Invalidate(); }
    /// Zeroes everything.
    void Invalidate() { std::memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(ReflectionSample) == 124, "a reflection sample is 124 bytes");

/// The sample of objects that no probe reaches: the manager's default sample (without a
/// manager, zero with decode values (1, 0, 0, 0)).
void GetDefaultReflectionSample(ReflectionSample& sample);
/// The sample of renderer at bounds: the default sample when its usage is off (or below),
/// else the manager's choice around its bounds and probe anchor.
void GetReflectionSample(const BaseRenderer& renderer, const AABB& bounds, const ReflectionSample& defaultSample,
                         ReflectionSample& sample);
/// The sample of a render node: the default sample when the node's usage is off (or below);
/// with an anchor probe (its slot and importance stored in the node) that probe alone;
/// otherwise the manager's choice around bounds moved by the node's renderer's anchor.
void GetReflectionSample(const RenderNodeQueue& queue, uint32_t nodeIndex, const AABB& bounds,
                         const ReflectionSample& defaultSample, ReflectionSample& sample);
/// What a render node keeps of a renderer's probe anchor: true with the slot and importance
/// of the registered cube probe on the anchor's game object; false for none.
bool FindProbeFromAnchor(Transform* anchor, const AABB& bounds, uint64_t& probeSlot, int32_t& probeImportance);
/// The registered cube probe on anchor's game object (box unchanged); otherwise null, and the
/// box's centre moves to the anchor's position. Null anchor: null, box unchanged.
ReflectionProbe* FindProbeFromAnchor(Transform* anchor, AABB& box);
