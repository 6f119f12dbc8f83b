#include "Runtime/Lighting/LightProbeQueries.h"

bool IsUsingLightProbesForRendering(const BaseRenderer*, bool, bool)
{
    return false;
}

bool GetLightProbeCoefficients(BaseRenderer*, const AABB&, SphericalHarmonicsL2&)
{
    return false;
}
