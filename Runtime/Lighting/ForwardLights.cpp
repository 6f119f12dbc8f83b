#include "Runtime/Lighting/ForwardLights.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/GfxVertexLight.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Rendering/CameraUtil.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
Lumora::FastPropertyName kSLPropLightTexture0;

/// Built-in slots looked up once by name.
int VectorSlot(const char* name)
{
    int slot = -1;
    IsVectorBuiltinParam(name, &slot);
    return slot;
}

int MatrixSlot(const char* name)
{
    int slot = -1;
    IsMatrixBuiltinParam(name, &slot);
    return slot;
}

struct LightSlots
{
    int worldSpaceLightPos0 = VectorSlot("_WorldSpaceLightPos0");
    int lightColor0 = VectorSlot("_LightColor0");
    int lightMatrix0 = MatrixSlot("_LightMatrix0");
    int vertexLightParams = VectorSlot("orvel_VertexLightParams");
    int fourLightPosX0 = VectorSlot("orvel_4LightPosX0");
    int fourLightPosY0 = VectorSlot("orvel_4LightPosY0");
    int fourLightPosZ0 = VectorSlot("orvel_4LightPosZ0");
    int fourLightAtten0 = VectorSlot("orvel_4LightAtten0");
    int lightModelAmbient = VectorSlot("glstate_lightmodel_ambient");
    int color[8], position[8], spotDirection[8], atten[8];
    LightSlots()
    {
        char name[64];
        for (int i = 0; i < 8; ++i)
        {
            snprintf(name, sizeof(name), "orvel_LightColor%d", i);
            color[i] = VectorSlot(name);
            snprintf(name, sizeof(name), "orvel_LightPosition%d", i);
            position[i] = VectorSlot(name);
            snprintf(name, sizeof(name), "orvel_SpotDirection%d", i);
            spotDirection[i] = VectorSlot(name);
            snprintf(name, sizeof(name), "orvel_LightAtten%d", i);
            atten[i] = VectorSlot(name);
        }
    }
};

const LightSlots& Slots()
{
    static const LightSlots slots;
    return slots;
}

struct LightKeywords
{
    int spot = keywords::Create("SPOT");
    int directional = keywords::Create("DIRECTIONAL");
    int directionalCookie = keywords::Create("DIRECTIONAL_COOKIE");
    int point = keywords::Create("POINT");
    int pointCookie = keywords::Create("POINT_COOKIE");
    int vertexLightOn = keywords::Create("VERTEXLIGHT_ON");

    void ClearAll(ShaderKeywordSet& set) const
    {
        set.Disable(spot);
        set.Disable(directional);
        set.Disable(directionalCookie);
        set.Disable(point);
        set.Disable(pointCookie);
    }
};

const LightKeywords& Keywords()
{
    static const LightKeywords lightKeywords;
    return lightKeywords;
}

void SetVector(int slot, const Vector4f& value)
{
    if (slot >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(slot, value);
}

Vector4f ToVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}
} // namespace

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

void InitializeForwardLightPropertyNames()
{
    if (!kSLPropLightTexture0.IsValid())
        kSLPropLightTexture0.Init("_LightTexture0");
}

void SetupLightShaderKeyword(const SharedLightData& light, ShaderPassContext& context)
{
    const LightKeywords& k = Keywords();
    k.ClearAll(context.keywords);
    switch (light.m_Type)
    {
    case kLightSpot:
        context.keywords.Enable(k.spot);
        break;
    case kLightDirectional:
        context.keywords.Enable(light.m_HasCookie ? k.directionalCookie : k.directional);
        break;
    case kLightPoint:
        context.keywords.Enable(light.m_HasCookie ? k.pointCookie : k.point);
        break;
    default:
        break;
    }
}

void SetupLightShaderProperties(const SharedLightData& light, float fade, ShaderPassContext& context)
{
    const ColorRGBAf& c = light.m_VertexLight.color;
    SetVector(Slots().lightColor0, Vector4f(c.r * fade, c.g * fade, c.b * fade, c.a * fade));

    InitializeForwardLightPropertyNames();
    Texture* texture = nullptr;
    switch (light.m_Type)
    {
    case kLightPoint:
        texture = light.m_HasCookie ? light.GetCookie() : static_cast<Texture*>(builtintex::GetAttenuationTexture());
        break;
    case kLightDirectional:
        if (light.m_HasCookie)
            texture = light.GetCookie();
        break;
    case kLightSpot:
        if (light.m_HasCookie)
            texture = light.GetCookie();
        else if (RenderSettings* settings = GetRenderSettingsPtr())
            texture = settings->GetDefaultSpotCookie();
        break;
    default:
        break;
    }
    if (texture != nullptr)
        context.properties.SetTexture(kSLPropLightTexture0.index, texture);
}

namespace
{
/// The light matrix, keyword and properties of a base or additive light.
void SetupLightMatrixKeywordAndProperties(const SharedLightData& light, float fade, ShaderPassContext& context)
{
    const int matrixSlot = Slots().lightMatrix0;
    if (matrixSlot >= 0)
    {
        BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        Matrix4x4f matrix = values.GetMatrixParam(matrixSlot);
        CalculateLightMatrix(light, matrix);
        values.SetMatrixParam(matrixSlot, matrix);
    }
    SetupLightShaderKeyword(light, context);
    SetupLightShaderProperties(light, fade, context);
}

Vector4f DirectionalLightPosition(const SharedLightData& light)
{
    const Vector3f forward = light.m_WorldMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    return Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
}

Vector3f LightWorldPosition(const SharedLightData& light)
{
    return light.m_WorldMatrix.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
}
} // namespace

void SetupForwardAddLight(const SharedLightData& light, float fade, ShaderPassContext& context)
{
    if (light.m_Type == kLightDirectional)
        SetVector(Slots().worldSpaceLightPos0, DirectionalLightPosition(light));
    else
    {
        const Vector3f position = LightWorldPosition(light);
        SetVector(Slots().worldSpaceLightPos0, Vector4f(position.x, position.y, position.z, 1.0f));
    }
    SetupLightMatrixKeywordAndProperties(light, fade, context);
}

void SetupForwardBaseLights(const ForwardLightsBlock& block, ShaderPassContext& context)
{
    const LightSlots& slots = Slots();
    // A forward-base block never holds more than four vertex lights; more are ignored.
    const int count = block.vertexLightCount < 4 ? block.vertexLightCount : 4;
    const ActiveLight* const* vertexLights = block.GetVertexLights();
    Vector4f colors[4], posX(0, 0, 0, 0), posY(0, 0, 0, 0), posZ(0, 0, 0, 0), atten(1, 1, 1, 1);
    for (int k = 0; k < 4; ++k)
        colors[k] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (int k = 0; k < count; ++k)
    {
        const SharedLightData& light = *vertexLights[k]->lightData;
        float weight = 1.0f;
        if (k == 0 && block.lastAddLightFade != 1.0f)
            weight = 1.0f - block.lastAddLightFade;
        else if (k == count - 1)
            weight = block.lastVertexLightFade;
        const Vector3f position = LightWorldPosition(light);
        posX[k] = position.x;
        posY[k] = position.y;
        posZ[k] = position.z;
        const ColorRGBAf& c = light.m_VertexLight.color;
        colors[k] = Vector4f(c.r * weight, c.g * weight, c.b * weight, c.a * weight);
        atten[k] = CalculateLightQuadFac(light.m_Range);
    }
    const LightKeywords& keys = Keywords();
    if (count > 0)
    {
        for (int k = 0; k < 4; ++k)
            SetVector(slots.color[k], colors[k]);
        SetVector(slots.fourLightPosX0, posX);
        SetVector(slots.fourLightPosY0, posY);
        SetVector(slots.fourLightPosZ0, posZ);
        SetVector(slots.fourLightAtten0, atten);
        context.keywords.Enable(keys.vertexLightOn);
    }
    else
        context.keywords.Disable(keys.vertexLightOn);

    if (block.mainLight == nullptr)
    {
        SetVector(slots.lightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const SharedLightData& main = *block.mainLight->lightData;
    SetVector(slots.worldSpaceLightPos0, DirectionalLightPosition(main));
    SetupLightMatrixKeywordAndProperties(main, 1.0f, context);
}

void SetupVertexLightShaderParams(int count, const GfxVertexLight* lights, ShaderPassContext& context)
{
    const LightSlots& slots = Slots();
    if (count > 8)
        count = 8;
    if (count < 0)
        count = 0;
    const Matrix4x4f& view = GetGfxDevice().GetViewMatrix();
    bool anySpot = false, anyLocal = false;
    for (int k = 0; k < count; ++k)
    {
        const GfxVertexLight& light = lights[k];
        SetVector(slots.color[k], ToVector(light.color));
        const Vector3f p(light.position.x, light.position.y, light.position.z);
        if (light.type == kLightDirectional)
        {
            const Vector3f d = view.MultiplyVector3(p);
            SetVector(slots.position[k], Vector4f(-d.x, -d.y, -d.z, 0.0f));
        }
        else
        {
            const Vector3f v = view.MultiplyPoint3(p);
            SetVector(slots.position[k], Vector4f(v.x, v.y, v.z, 1.0f));
            anyLocal = true;
        }
        if (light.spotAngle <= 0.0f)
        {
            SetVector(slots.spotDirection[k], Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            SetVector(slots.atten[k], Vector4f(-1.0f, 1.0f, light.quadAtten, light.range * light.range));
        }
        else
        {
            const Vector3f d = view.MultiplyVector3(
                Vector3f(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z));
            SetVector(slots.spotDirection[k], Vector4f(-d.x, -d.y, -d.z, 0.0f));
            const float angle = light.spotAngle * (3.14159265358979f / 180.0f);
            const float cosOuter = std::cos(angle * 0.5f);
            const float cosInner = std::cos(angle * 0.25f);
            const float difference = cosInner - cosOuter;
            SetVector(slots.atten[k], Vector4f(cosOuter, difference != 0.0f ? 1.0f / difference : 1.0f,
                                               light.quadAtten, light.range * light.range));
            anySpot = true;
        }
    }
    for (int k = count; k < 8; ++k)
    {
        SetVector(slots.color[k], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetVector(slots.position[k], Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    }
    SetVector(slots.vertexLightParams, Vector4f((float)count, 0.0f, 1.0f, 0.0f));

    const LightKeywords& keys = Keywords();
    keys.ClearAll(context.keywords);
    if (anySpot)
        context.keywords.Enable(keys.spot);
    else if (anyLocal)
        context.keywords.Enable(keys.point);
}

void SetupVertexLights(int count, const ActiveLight* const* lights, ShaderPassContext& context)
{
    GfxVertexLight vertexLights[8];
    const int n = count < 8 ? count : 8;
    for (int i = 0; i < n; ++i)
    {
        vertexLights[i] = lights[i]->lightData->m_VertexLight;
        const float fade = lights[i]->visibilityFade;
        ColorRGBAf& c = vertexLights[i].color;
        c = ColorRGBAf(c.r * fade, c.g * fade, c.b * fade, 1.0f);
    }
    SetupVertexLightShaderParams(n, vertexLights, context);
}

void SetupVertexLights(const std::vector<Light*>& lights, ShaderPassContext& context)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        SetVector(Slots().lightModelAmbient, ToVector(settings->GetFFAmbientDeviceColor()));
    GfxVertexLight vertexLights[8];
    int n = 0;
    for (Light* light : lights)
    {
        if (light == nullptr)
            continue;
        vertexLights[n++] = light->GetLightData().m_VertexLight;
        if (n == 8)
            break;
    }
    SetupVertexLightShaderParams(n, vertexLights, context);
}
