#include "Runtime/Lighting/ReflectionSample.h"

#include <cstring>

void GetDefaultReflectionSample(ReflectionSample& sample)
{
    std::memset(&sample, 0, sizeof(sample));
    for (ReflectionProbeSampleData& probe : sample.probe)
        probe.hdrDecode[0] = 1.0f;
}

void GetReflectionSample(const BaseRenderer&, const AABB&, const ReflectionSample& defaultSample,
                         ReflectionSample& sample)
{
    sample = defaultSample;
}
