#include "Runtime/Lighting/ActiveLights.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"

bool IsLightValidToRender(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    switch (data.m_Type)
    {
    case kLightSpot:
        return data.m_Range >= 0.001f && data.m_SpotAngle >= 0.001f;
    case kLightPoint:
        return data.m_Range >= 1e-8f;
    default:
        return true;
    }
}

float GetLightLuminance(const SharedLightData& data)
{
    const ColorRGBAf& c = data.m_Color;
    return (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * data.m_Intensity;
}

namespace
{
/// Steps 1 to 5 of gathering the active lights, with the camera's mask test
/// replaced by a non-zero mask.
bool IsRenderableLight(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    if (data.m_Type == kLightArea)
        return false;
    if (data.m_ActuallyLightmapped && data.m_Lightmapping != kLightmappingRealtime)
        return false;
    if (data.m_CullingMask == 0)
        return false;
    if (data.m_Intensity < 0.001f)
        return false;
    return IsLightValidToRender(light);
}

/// The main-light score: luminance, × 16 with shadows.
float MainLightScore(const SharedLightData& data)
{
    const float luminance = GetLightLuminance(data);
    return data.m_Shadows.m_Type != kShadowNone ? luminance * 16.0f : luminance;
}
}

Light* FindBrightestDirectionalLight(bool onlyRenderable)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    Light* best = nullptr;
    float bestScore = -1.0f;
    manager->ForEachLight([&](Light& light) {
        const SharedLightData& data = light.GetLightData();
        if (data.m_Type != kLightDirectional || (onlyRenderable && !IsRenderableLight(light)))
            return;
        const float score = MainLightScore(data);
        if (score > bestScore && data.m_RenderMode != kLightRenderModeNotImportant)
        {
            best = &light;
            bestScore = score;
        }
    });
    return best;
}
