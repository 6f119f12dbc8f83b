#include "Runtime/Lighting/ForwardLights.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Rendering/CameraUtil.h"

const float kRenderModeSortBias[3] = {0.0f, 1000.0f, -1000.0f};

float GetRenderModeSortBias(LightRenderMode mode)
{
    return kRenderModeSortBias[mode];
}

float CalculateLightQuadFac(float range)
{
    return 25.0f / (range * range);
}

float LightAttenuateApprox(float sqrDistance, float range)
{
    return 1.0f / (1.0f + CalculateLightQuadFac(range) * sqrDistance);
}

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

void CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    const Matrix4x4f& worldToLight = light.m_WorldToLocalMatrix;
    const float invRange = 1.0f / light.m_Range;
    switch (light.m_Type)
    {
    case kLightPoint:
        out.SetScale(Vector3f(invRange, invRange, invRange));
        out *= worldToLight;
        break;
    case kLightDirectional:
    {
        if (!light.m_HasCookie)
            return;
        const float scale = 1.0f / light.m_CookieSize;
        out.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        out.Scale(Vector3f(scale, scale, 0.0f));
        out *= worldToLight;
        break;
    }
    case kLightSpot:
        out.SetIdentity();
        out.Get(3, 2) = 2.0f / light.m_CotanHalfSpotAngle;
        out.Get(3, 3) = 0.0f;
        out.Scale(Vector3f(invRange, invRange, invRange));
        out *= worldToLight;
        break;
    default:
        break;
    }
}

void SetLightScissorRect(const RectT<float>& lightRect, const RectT<float>& viewRect, bool viewportRelative,
                         GfxDevice& device)
{
    RectT<float> rect(lightRect.x * viewRect.width, lightRect.y * viewRect.height, lightRect.width * viewRect.width,
                      lightRect.height * viewRect.height);
    if (!viewportRelative)
    {
        rect.x += viewRect.x;
        rect.y += viewRect.y;
    }
    RectT<int> pixels = RectfToRectInt(rect);
    ApplyViewportOffsetIfNeeded(device, pixels);
    device.SetScissorRect(pixels);
}

void ClearScissorRect(bool scissorWasEnabled, const RectT<int>& previous, GfxDevice& device)
{
    if (scissorWasEnabled)
        device.SetScissorRect(previous);
    else
        device.DisableScissor();
}
