// The render settings' operations that turn the scene's settings into state
// that shaders read: the ambient built-in vectors, the final ambient probe, the
// fog values, mode and keywords, the global halo fall-off and light attenuation
// textures, and UpdateGlobalState, which re-applies all of it.

#include <cmath>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/AmbientProbeBaker.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/GlobalFogMode.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Interned once at class start-up, before any of these operations run.
Lumora::FastPropertyName kSLPropLightTextureB0;
Lumora::FastPropertyName kSLPropHaloFalloff;

// Stand in for the scene's fog start and end while fog is off, when the density and the fog
// parameters are zero.
constexpr float kFogOffStart = 10000.0f;
constexpr float kFogOffEnd = 20000.0f;

ColorRGBAf ScaledColor(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}

// Alpha is not a colour value and passes through unchanged, whereas ScaledColor scales it along
// with the rest.
ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

Vector4f ColorVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

/// Writes a named built-in vector of the device (nothing without a device).
void SetBuiltinVector(const char* name, const Vector4f& value)
{
    int slot;
    // The order matters: the device is touched only once it is known to exist, and slot is read
    // only after the look-up has succeeded. An unknown name is ignored.
    if (IsGfxDevice() && IsVectorBuiltinParam(name, &slot))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(slot, value);
}

bool LinearSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}
}

void RenderSettings::InitializePropertyNames()
{
    // The validity tests let a repeated class start-up keep the names already interned.
    if (!kSLPropLightTextureB0.IsValid())
        kSLPropLightTextureB0.Init("_LightTextureB0");
    if (!kSLPropHaloFalloff.IsValid())
        kSLPropHaloFalloff.Init("_HaloFalloff");
}

// Intensity is applied before the conversion, and the order changes the result because the curve
// is not straight. With the sRGB curve, 0.5 at intensity 2 becomes 1.0 and stays 1.0, while
// converting first would give about 0.43.
void RenderSettings::GetAmbientColors(bool toLinear, ColorRGBAf& sky, ColorRGBAf& equator, ColorRGBAf& ground) const
{
    sky = ScaledColor(m_AmbientSkyColor, m_AmbientIntensity);
    equator = ScaledColor(m_AmbientEquatorColor, m_AmbientIntensity);
    ground = ScaledColor(m_AmbientGroundColor, m_AmbientIntensity);
    if (toLinear)
    {
        sky = ToLinear(sky);
        equator = ToLinear(equator);
        ground = ToLinear(ground);
    }
}

void RenderSettings::SetupAmbient() const
{
    ColorRGBAf sky, equator, ground;
    GetAmbientColors(LinearSpace(), sky, equator, ground);
    // The half factor also appears in GetFFAmbientDeviceColor, which has to return this same
    // value.
    SetBuiltinVector("glstate_lightmodel_ambient", ColorVector(ScaledColor(sky, 0.5f)));
    SetBuiltinVector("orvel_AmbientSky", ColorVector(sky));
    SetBuiltinVector("orvel_AmbientEquator", ColorVector(equator));
    SetBuiltinVector("orvel_AmbientGround", ColorVector(ground));
}

ColorRGBAf RenderSettings::GetFlatAmbientColor() const
{
    return ScaledColor(m_AmbientSkyColor, m_AmbientIntensity);
}

ColorRGBAf RenderSettings::GetFFAmbientDeviceColor() const
{
    ColorRGBAf sky = ScaledColor(m_AmbientSkyColor, m_AmbientIntensity);
    if (LinearSpace())
        sky = ToLinear(sky);
    return ScaledColor(sky, 0.5f);
}

void RenderSettings::UpdateFinalAmbientProbe()
{
    // The stored probe is taken as it is, without the ambient intensity, which
    // CalculateAmbientProbeFromSkybox already passes to the bake. Skybox mode without a usable
    // material falls through and is treated like flat mode.
    if ((m_AmbientMode == kAmbientModeSkybox && SkyboxResolves()) || m_AmbientMode == kAmbientModeCustom)
    {
        m_FinalAmbientProbe = m_AmbientProbe;
        return;
    }
    ColorRGBAf sky, equator, ground;
    // The probe is built from linear colours in either colour space, unlike the vectors in
    // SetupAmbient.
    GetAmbientColors(true, sky, equator, ground);
    ColorRGBAf ambient = equator;
    // One colour for all directions makes both differences below zero, leaving a uniform probe.
    if (m_AmbientMode == kAmbientModeSkybox || m_AmbientMode == kAmbientModeFlat)
    {
        ambient = sky;
        ground = sky;
    }
    // The calls below add to the probe, so the previous result has to be cleared first.
    m_FinalAmbientProbe.SetZero();
    m_FinalAmbientProbe.AddAmbientLight(ambient);
    // The equator colour is the base, and sky and ground enter as differences from above and
    // below. With red values of 0.6 sky, 0.4 equator and 0.1 ground, that is +0.2 from above and
    // -0.3 from below; negative light is expected here.
    m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f),
                                            ColorRGBAf(sky.r - ambient.r, sky.g - ambient.g, sky.b - ambient.b,
                                                       sky.a - ambient.a));
    m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f),
                                            ColorRGBAf(ground.r - ambient.r, ground.g - ambient.g,
                                                       ground.b - ambient.b, ground.a - ambient.a));
}

void RenderSettings::CalculateAmbientProbeFromSkybox()
{
    Object* skybox = m_SkyboxMaterial.Resolve();
    if (m_AmbientMode != kAmbientModeSkybox || skybox == nullptr)
    {
        UpdateFinalAmbientProbe();
        return;
    }
    SphericalHarmonicsL2 baked;
    baked.SetZero();
    AmbientProbeBaker::BakeAmbientProbe(static_cast<Orvel::Material*>(skybox), baked, m_AmbientIntensity);
    // Goes through the setter, so a bake that matches the stored probe within the tolerance
    // changes nothing.
    SetAmbientProbe(baked);
}

void RenderSettings::ApplyFogParams()
{
    const int mode = m_Fog ? m_FogMode : 0;
    Lumora::g_GlobalFogMode = mode;

    float start = kFogOffStart, end = kFogOffEnd, density = 0.0f;
    Vector4f params(0.0f, 0.0f, 0.0f, 0.0f);
    if (mode != 0)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        // The factors are 1/sqrt(ln 2) and 1/ln 2, which let a shader use powers of two: 2^-(x·d)²
        // equals e^-(density·d)², and 2^-(y·d) equals e^-(density·d).
        params.x = density * 1.2011224f;
        params.y = density * 1.442695f;
        if (mode == kFogModeLinear)
        {
            // Makes z·d + w equal (end - d) / (end - start). Start 0 and end 300 give z = -1/300
            // and w = 1, so the result at distance 150 is 0.5. A span of 0.0001 or less leaves
            // both at zero instead of dividing by it.
            const float diff = end - start;
            const float inv = std::fabs(diff) > 0.0001f ? 1.0f / diff : 0.0f;
            params.z = -inv;
            params.w = end * inv;
        }
    }
    SetBuiltinVector("orvel_FogStart", Vector4f(start, start, start, start));
    SetBuiltinVector("orvel_FogEnd", Vector4f(end, end, end, end));
    SetBuiltinVector("orvel_FogDensity", Vector4f(density, density, density, density));
    SetBuiltinVector("orvel_FogParams", params);
    SetBuiltinVector("orvel_FogColor", ColorVector(LinearSpace() ? ToLinear(m_FogColor) : m_FogColor));

    // The order must follow FogMode, because mode - 1 is the index: linear 1 picks entry 0 and
    // squared exponential 3 picks entry 2.
    static const int kFogKeywords[3] = {keywords::Create("FOG_LINEAR"), keywords::Create("FOG_EXP"),
                                        keywords::Create("FOG_EXP2")};
    ShaderKeywordSet& set = g_SharedPassContext->keywords;
    // All three are switched off first, so a change of mode never leaves two enabled. The range
    // test below protects the index, since m_FogMode is also read from stored data.
    for (int keyword : kFogKeywords)
        set.Disable(keyword);
    if (mode >= kFogModeLinear && mode <= kFogModeExp2)
        set.Enable(kFogKeywords[mode - 1]);
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // With density 0.01, distance 100 gives 1 - e^-1, about 0.63.
    return 1.0f - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

void RenderSettings::ApplyHaloTexture()
{
    Texture* halo = ResolveChecked(m_HaloTexture);
    if (halo == nullptr)
        halo = builtintex::GetHaloTexture();
    g_SharedPassContext->properties.SetTexture(kSLPropHaloFalloff.index, halo);
}

void RenderSettings::UpdateGlobalState()
{
    g_SharedPassContext->properties.SetTexture(kSLPropLightTextureB0.index, builtintex::GetAttenuationTexture());
    // Also replaces an ID that is set but no longer resolves. If the built-in cookie cannot be
    // found the ID becomes 0, and the next call tries again.
    if (m_SpotCookie.GetInstanceID() == 0 || ResolveChecked(m_SpotCookie) == nullptr)
    {
        Object* soft = GetBuiltinResourceManager().GetResource(Texture2D::GetClassIDStatic(), "Soft.psd");
        m_SpotCookie.SetInstanceID(soft != nullptr ? soft->GetInstanceID() : 0);
    }
    UpdateFinalAmbientProbe();
    ApplyFogParams();
    ApplyHaloTexture();
    // Comes after the cookie has been settled. The light manager may be absent, in which case the
    // remaining steps still run.
    if (LightManager* lights = GetLightManagerPtr())
    {
        lights->ForEachLight([](Light& light) {
            light.SetupHalo();
            light.SetupFlare();
        });
    }
    UpdateDefaultReflection();
}
