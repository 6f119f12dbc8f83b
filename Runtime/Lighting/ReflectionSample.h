#pragma once

// What the render loops read of the reflection probes for one object: the two
// blended probes and their weight. Least form until reflection probes are
// built: every object gets the default sample (no cubemap, zero boxes).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class AABB;
class BaseRenderer;

struct ReflectionProbeSampleData
{
    float boxCenter[3];
    float boxExtents[3];
    TextureID cubemap;
    float hdrDecode[4];
    float probePosition[4];
};

/// Two probes and the blend value: 124 bytes, compared byte by byte.
struct ReflectionSample
{
    ReflectionProbeSampleData probe[2];
    float blend;
};
static_assert(sizeof(ReflectionSample) == 124, "a reflection sample is 124 bytes");

/// The sample of objects that no probe reaches.
void GetDefaultReflectionSample(ReflectionSample& sample);
/// The sample of renderer at bounds; the default sample here.
void GetReflectionSample(const BaseRenderer& renderer, const AABB& bounds, const ReflectionSample& defaultSample,
                         ReflectionSample& sample);
