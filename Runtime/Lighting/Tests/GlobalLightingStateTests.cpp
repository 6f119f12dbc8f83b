/*
 * Checks the colour-space conversions and the ambient, fog, halo, cookie and reflection state that
 * RenderSettings derives. The fixture tests change settings through setters, then read the outcome
 * from built-in shader vectors, from the shared pass context's keywords and textures, or from
 * getters. Ambient vectors are read after an explicit SetupAmbient, whereas fog values are read
 * straight after the setters. Much of this state is global and carries over within a test, so the
 * order of the blocks matters. The expected vectors also depend on the colour space chosen by
 * ScopedColorSpace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Shaders/GlobalFogMode.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"

using namespace lightingtests;

namespace
{
class GlobalLightingStateTest : public LightingTest
{
protected:
    bool IsKeywordOn(const char* name) { return g_SharedPassContext->keywords.IsEnabled(keywords::Create(name)); }
    std::vector<std::string> FogKeywords()
    {
        std::vector<std::string> on;
        // The names are tested in a fixed order and only the enabled ones are returned. Comparing
        // the whole vector therefore also proves that the other fog keywords are off.
        for (const char* name : {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"})
        {
            if (IsKeywordOn(name))
                on.push_back(name);
        }
        return on;
    }
    /// The texture ID a global texture property of the shared pass context holds (0 for none).
    TextureID GlobalTexture(const char* name)
    {
        const ShaderPropertySheet& sheet = g_SharedPassContext->properties;
        // The property is looked up by name in the sheet on each call, so a test sees the texture
        // bound at that moment.
        const int offset =
            sheet.FindPropertyOffset(Lumora::GetFastPropertyIndexByName(name), ShaderPropertySheet::kTexture);
        return offset < 0 ? (TextureID)-1 : sheet.GetTextureAt(offset)->textureID;
    }
    /// The probe of AddAmbientLight of colour alone.
    static SphericalHarmonicsL2 AmbientOnly(const ColorRGBAf& color)
    {
        SphericalHarmonicsL2 probe;
        // Cleared first, so that the probe holds nothing but the given colour.
        probe.SetZero();
        probe.AddAmbientLight(color);
        return probe;
    }
    static void ExpectProbesNear(const SphericalHarmonicsL2& expected, const SphericalHarmonicsL2& actual)
    {
        // Nine coefficients for each of three colour channels make 27 values; the index is printed
        // on failure.
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(expected.sh[i], actual.sh[i], 1e-6f) << i;
    }
};

TEST(ColorSpaceConversions, GammaAndLinear)
{
    // The inputs cover each branch of both curves. 0.002 is on the straight part both ways (0.002
    // * 12.92 = 0.02584); 0.04 is straight towards linear but on the power curve towards gamma.
    // Below zero, GammaToLinearSpace continues the straight line while LinearToGammaSpace gives 0.
    // Above one, plain powers apply.
    const struct
    {
        float in, toLinear, toGamma;
    } cases[] = {
        {-0.5f, -0.5f / 12.92f, 0.0f},
        {0.0f, 0.0f, 0.0f},
        {0.002f, 0.002f / 12.92f, 0.02584f},
        {0.04f, 0.04f / 12.92f, 1.055f * std::pow(0.04f, 0.41666669f) - 0.055f},
        {0.5f, 0.21404114f, 0.7353569f},
        {1.0f, 1.0f, 1.0f},
        {2.0f, std::pow(2.0f, 2.2f), std::pow(2.0f, 0.45454547f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(c.toLinear, GammaToLinearSpace(c.in), 1e-6f);
        EXPECT_NEAR(c.toGamma, LinearToGammaSpace(c.in), 1e-5f);
    }
    // One must map to exactly one, which the tolerance above would not prove.
    EXPECT_EQ(1.0f, GammaToLinearSpace(1.0f));
    EXPECT_EQ(1.0f, LinearToGammaSpace(1.0f));
}

TEST_F(GlobalLightingStateTest, AmbientVectors)
{
    RenderSettings& s = NewRenderSettings();
    {
        // In gamma space the colours reach the shader unconverted.
        ScopedColorSpace gamma(kGammaColorSpace);
        s.SetupAmbient();
        ExpectVectorNear(Vector4f(0.212f, 0.227f, 0.259f, 1.0f), BuiltinVector("orvel_AmbientSky"));
        // This vector is half the sky colour, alpha included: 0.212 becomes 0.106 and 1 becomes
        // 0.5.
        ExpectVectorNear(Vector4f(0.106f, 0.1135f, 0.1295f, 0.5f), BuiltinVector("glstate_lightmodel_ambient"));
        ExpectVectorNear(Vector4f(0.114f, 0.125f, 0.133f, 1.0f), BuiltinVector("orvel_AmbientEquator"));
        ExpectVectorNear(Vector4f(0.047f, 0.043f, 0.035f, 1.0f), BuiltinVector("orvel_AmbientGround"));
        // The comparison is exact, so the expected values are written as products that round the
        // same way instead of as shortened decimals.
        EXPECT_EQ(ColorRGBAf(0.212f * 0.5f, 0.227f * 0.5f, 0.259f * 0.5f, 0.5f), s.GetFFAmbientDeviceColor());
    }
    ScopedColorSpace linear(kLinearColorSpace);
    // The intensity is applied before the conversion to linear: 0.25 * 2 = 0.5 gives 0.21404, 0.02
    // * 2 = 0.04 gives 0.04 / 12.92 = 0.003096, and 1 * 2 gives 2 to the power 2.2. Alpha is
    // scaled to 2 but not converted.
    s.SetAmbientIntensity(2.0f);
    s.SetAmbientSkyColor(ColorRGBAf(0.25f, 0.02f, 1.0f, 1.0f));
    s.SetupAmbient();
    const Vector4f sky(0.21404114f, 0.0030960f, 4.5947938f, 2.0f);
    ExpectVectorNear(sky, BuiltinVector("orvel_AmbientSky"), 1e-4f);
    ExpectVectorNear(Vector4f(sky.x * 0.5f, sky.y * 0.5f, sky.z * 0.5f, 1.0f),
                     BuiltinVector("glstate_lightmodel_ambient"), 1e-4f);
    // The flat colour includes the intensity but stays unconverted, even in linear space.
    EXPECT_EQ(ColorRGBAf(0.5f, 0.04f, 2.0f, 2.0f), s.GetFlatAmbientColor());
}

TEST_F(GlobalLightingStateTest, FogParametersModesAndKeywords)
{
    RenderSettings& s = NewRenderSettings();
    ScopedColorSpace linear(kLinearColorSpace);
    s.SetFogMode(kFogModeLinear);
    s.SetLinearFogStart(20.0f);
    s.SetLinearFogEnd(70.0f);
    s.SetFogDensity(0.1f);
    s.SetUseFog(true);
    // With density 0.1, x is 0.1 / sqrt(ln 2) and y is 0.1 / ln 2. For the range 20 to 70, z is -1
    // / 50 = -0.02 and w is 70 / 50 = 1.4.
    ExpectVectorNear(Vector4f(0.12011224f, 0.14426951f, -0.02f, 1.4f), BuiltinVector("orvel_FogParams"));
    ExpectVectorNear(Vector4f(20.0f, 20.0f, 20.0f, 20.0f), BuiltinVector("orvel_FogStart"));
    EXPECT_EQ(std::vector<std::string>{"FOG_LINEAR"}, FogKeywords());
    EXPECT_EQ(1, Lumora::g_GlobalFogMode);

    s.SetFogMode(kFogModeExp);
    EXPECT_EQ(std::vector<std::string>{"FOG_EXP"}, FogKeywords());
    // The linear terms must go back to zero on leaving linear mode, although start and end are
    // still set.
    EXPECT_EQ(0.0f, BuiltinVector("orvel_FogParams").z);
    EXPECT_EQ(0.0f, BuiltinVector("orvel_FogParams").w);

    s.SetFogDensity(0.5f);
    s.SetFogColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    s.SetUseFog(false);
    EXPECT_EQ(0, Lumora::g_GlobalFogMode);
    // With fog off, start and end move far away and the density is published as 0, although 0.5
    // was set just before.
    ExpectVectorNear(Vector4f(10000, 10000, 10000, 10000), BuiltinVector("orvel_FogStart"));
    ExpectVectorNear(Vector4f(20000, 20000, 20000, 20000), BuiltinVector("orvel_FogEnd"));
    ExpectVectorNear(Vector4f(0, 0, 0, 0), BuiltinVector("orvel_FogDensity"));
    ExpectVectorNear(Vector4f(0, 0, 0, 0), BuiltinVector("orvel_FogParams"));
    EXPECT_TRUE(FogKeywords().empty());
    // The colour is still published while fog is off, converted to linear: 0.5 becomes 0.21404.
    ExpectVectorNear(Vector4f(1.0f, 0.21404114f, 0.0f, 1.0f), BuiltinVector("orvel_FogColor"));

    // Mode 0 with fog switched on has to behave like fog switched off.
    s.SetFogMode((FogMode)0);
    s.SetUseFog(true);
    EXPECT_EQ(0, Lumora::g_GlobalFogMode);
    ExpectVectorNear(Vector4f(10000, 10000, 10000, 10000), BuiltinVector("orvel_FogStart"));

    // A mode beyond the three named ones is passed on as it is. It enables no keyword but still
    // gets the density terms, 0.5 / sqrt(ln 2) and 0.5 / ln 2.
    s.SetFogMode((FogMode)4);
    EXPECT_EQ(4, Lumora::g_GlobalFogMode);
    ExpectVectorNear(Vector4f(0.6005612f, 0.7213475f, 0.0f, 0.0f), BuiltinVector("orvel_FogParams"));
    EXPECT_TRUE(FogKeywords().empty());

    s.SetFogMode(kFogModeLinear);
    s.SetLinearFogStart(10.0f);
    // The range is about 0.00005, and dividing by it would give terms near 20000. Such a tiny
    // range must yield zeros instead.
    s.SetLinearFogEnd(10.00005f);
    EXPECT_EQ(0.0f, BuiltinVector("orvel_FogParams").z);
    EXPECT_EQ(0.0f, BuiltinVector("orvel_FogParams").w);
}

TEST_F(GlobalLightingStateTest, FogFactorIgnoresTheMode)
{
    RenderSettings& s = NewRenderSettings();
    s.SetFogDensity(0.02f);
    // Fog has not been switched on yet, so the factor is 0 despite the density.
    EXPECT_EQ(0.0f, s.CalcFogFactor(25.0f));
    s.SetUseFog(true);
    for (FogMode mode : {kFogModeLinear, kFogModeExp, kFogModeExp2})
    {
        s.SetFogMode(mode);
        // Each mode gives the squared exponential: 0.02 * 25 = 0.5, and 1 - exp(-0.25) = 0.221199.
        EXPECT_NEAR(0.221199f, s.CalcFogFactor(25.0f), 1e-6f) << mode;
    }
}

TEST_F(GlobalLightingStateTest, FinalAmbientProbeByMode)
{
    RenderSettings& s = NewRenderSettings();
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 1.0f);
    s.SetAmbientSkyColor(grey);
    s.SetAmbientEquatorColor(ColorRGBAf(0.9f, 0.1f, 0.3f, 1.0f));
    s.SetAmbientGroundColor(ColorRGBAf(0.2f, 0.7f, 0.4f, 1.0f));
    s.SetAmbientMode(RenderSettings::kAmbientModeFlat);
    // The probe is built from the linear value of the colour, so grey 0.5 is expected as 0.21404.
    const SphericalHarmonicsL2 flat = AmbientOnly(ColorRGBAf(0.21404114f, 0.21404114f, 0.21404114f, 1.0f));
    ExpectProbesNear(flat, s.GetFinalAmbientProbe());
    s.SetAmbientMode(RenderSettings::kAmbientModeSkybox); // no skybox material: as flat
    ExpectProbesNear(flat, s.GetFinalAmbientProbe());

    // Afterwards the trilight probe equals the flat grey one, so this setter must also replace the
    // differing equator and ground colours set above.
    s.SetAmbientLightOld(grey);
    s.SetAmbientMode(RenderSettings::kAmbientModeTrilight);
    ExpectProbesNear(flat, s.GetFinalAmbientProbe());

    // Makes the trilight probe differ from the flat one again; otherwise the loop below could not
    // tell which of the two a mode falls back to.
    s.SetAmbientGroundColor(ColorRGBAf(0.2f, 0.7f, 0.4f, 1.0f));
    const SphericalHarmonicsL2 trilight = s.GetFinalAmbientProbe();
    for (int mode : {2, 7})
    {
        s.SetAmbientMode((RenderSettings::AmbientMode)mode);
        ExpectProbesNear(trilight, s.GetFinalAmbientProbe());
    }

    SphericalHarmonicsL2 custom;
    // Every coefficient gets its own value, so swapped or dropped entries show up.
    for (int i = 0; i < 27; ++i)
        custom.sh[i] = 0.5f + (float)i;
    s.SetAmbientProbe(custom);
    // The custom probe must come back unscaled although the intensity is 3.
    s.SetAmbientIntensity(3.0f);
    s.SetAmbientMode(RenderSettings::kAmbientModeCustom);
    ExpectProbesNear(custom, s.GetFinalAmbientProbe());

    s.SetAmbientMode(RenderSettings::kAmbientModeTrilight);
    const SphericalHarmonicsL2 before = s.GetFinalAmbientProbe();
    s.CalculateAmbientProbeFromSkybox(); // not skybox mode: only rebuilds
    ExpectProbesNear(before, s.GetFinalAmbientProbe());
    // The rebuild must not overwrite the custom probe that was stored earlier.
    ExpectProbesNear(custom, s.GetAmbientProbe());
}

TEST_F(GlobalLightingStateTest, UpdateGlobalStateAppliesEverythingInOrder)
{
    // The built-in textures must exist before UpdateGlobalState, which is expected to bind the
    // attenuation and halo textures.
    builtintex::GenerateBuiltinTextures();
    ASSERT_NE(nullptr, builtintex::GetHaloTexture());
    const int soft = RegisterSoftCookie();
    RenderSettings& s = NewRenderSettings();
    // With no cookie set, UpdateGlobalState has to fill in the soft cookie registered above.
    s.SetSpotCookieInstanceID(0);
    Light& a = NewLight(kLightPoint, "A");
    Light& b = NewLight(kLightPoint, "B");
    // The lights are changed in the order B, A, so the handles 1 for A and 2 for B can only come
    // from the list order.
    for (Light* light : {&b, &a})
    {
        // Unsharing comes before the write, so the halo flag is set on this light's own data.
        light->UnshareLightData();
        light->GetWritableLightData().m_DrawHalo = true;
    }
    Texture* custom = NewObject<Texture>(89);
    s.SetCustomReflection(custom);
    s.SetDefaultReflectionMode(RenderSettings::kDefaultReflectionModeCustom);
    ReflectionProbes& probes = *GetReflectionProbes();
    // Starts from no texture and intensity 0, so the values checked later must come from the
    // update.
    probes.SetDefaultTexture(nullptr, 0.0f);

    s.UpdateGlobalState();
    EXPECT_EQ(soft, s.GetSpotCookieInstanceID());
    EXPECT_EQ(builtintex::GetAttenuationTexture()->GetTextureID(), GlobalTexture("_LightTextureB0"));
    EXPECT_EQ(builtintex::GetHaloTexture()->GetTextureID(), GlobalTexture("_HaloFalloff"));
    EXPECT_EQ(1, a.GetHaloHandle()) << "halos are set up in list order";
    EXPECT_EQ(2, b.GetHaloHandle());
    EXPECT_EQ(custom->GetInstanceID(), probes.GetDefaultTexture());
    EXPECT_EQ(1.0f, probes.GetDefaultIntensity());

    Texture2D& halo = NewTexture(16, 16);
    // After the ID is set, ApplyHaloTexture is called to bind the new texture in place of the
    // built-in one.
    s.SetHaloTextureInstanceID(halo.GetInstanceID());
    s.ApplyHaloTexture();
    EXPECT_EQ(halo.GetTextureID(), GlobalTexture("_HaloFalloff"));
}
}
