#include "Runtime/RenderRecords/LightAttenuation.h"

float LightAttenuateNormalized(float distance)
{
    // Both constants in single precision, as the lookup texture has always been built.
    const float fadeStart = 0.8f * 0.8f;
    const float fadeLength = 1.0f - fadeStart;
    const float atten = 1.0f / (1.0f + 25.0f * distance);
    if (distance < fadeStart)
        return atten;
    if (distance > 1.0f)
        return 0.0f;
    return atten * (1.0f - (distance - fadeStart) / fadeLength);
}
