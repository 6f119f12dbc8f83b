/*
 * Feeds lights to the shader setup functions and reads back the builtin parameters, keywords and
 * textures they leave in the global pass context and the graphics device. The tests cover vertex
 * light slots, additive lights and the base pass. Where a real Light is used, expected colours
 * start from its own precalculated record, so the checks are about fades and slots, not colour
 * maths. State carries over from one setup call to the next, and several checks depend on that
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/GfxVertexLight.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"

using namespace lightingtests;

namespace
{
// Looks results up by shader name in the one shared context, so a query shows the state after the
// latest setup call.
class LightShaderSetupTest : public LightingTest
{
protected:
    bool IsKeywordOn(const char* name) { return g_SharedPassContext->keywords.IsEnabled(keywords::Create(name)); }
    // Returns the light keywords that are on, in the order of the list below. Comparing the whole
    // vector with one name therefore also proves that the other four are off.
    std::vector<std::string> LightKeywords()
    {
        std::vector<std::string> on;
        for (const char* name : {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE"})
        {
            if (IsKeywordOn(name))
                on.push_back(name);
        }
        return on;
    }
    // Gives ID -1 when the sheet has no texture property of that name, so nothing is read at a
    // negative offset.
    TextureID GlobalTexture(const char* name)
    {
        const ShaderPropertySheet& sheet = g_SharedPassContext->properties;
        const int offset =
            sheet.FindPropertyOffset(Lumora::GetFastPropertyIndexByName(name), ShaderPropertySheet::kTexture);
        return offset < 0 ? (TextureID)-1 : sheet.GetTextureAt(offset)->textureID;
    }
    Matrix4x4f BuiltinMatrix(const char* name)
    {
        int slot = -1;
        EXPECT_TRUE(IsMatrixBuiltinParam(name, &slot));
        return GetGfxDevice().GetBuiltinParamValues().GetMatrixParam(slot);
    }
    // Builds a vertex light without a Light object. Range 5 gives a quadAtten of 25 / 25 = 1,
    // range 10 gives 0.25. The position's w is 0 for a direction and 1 for a point; callers pass
    // spot angle -1 for types without a cone.
    static GfxVertexLight VertexLight(LightType type, float spotAngle, float range)
    {
        GfxVertexLight light;
        light.type = type;
        light.spotAngle = spotAngle;
        light.range = range;
        light.quadAtten = 25.0f / (range * range);
        light.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        light.position = type == kLightDirectional ? Vector4f(0.0f, 0.0f, 1.0f, 0.0f) : Vector4f(1.0f, 2.0f, 3.0f, 1.0f);
        light.spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
        return light;
    }
};
} // namespace

TEST_F(LightShaderSetupTest, VertexLightParamsPerSlotAndKeywords)
{
    const GfxVertexLight lights[2] = {VertexLight(kLightSpot, 90.0f, 5.0f), VertexLight(kLightPoint, -1.0f, 5.0f)};
    SetupVertexLightShaderParams(2, lights, *g_SharedPassContext);
    // For the 90 degree spot, x is cos(45°) = 0.7071 and y is 1 / (cos(22.5°) - cos(45°)) =
    // 4.6131, the reciprocal of the cosine span between quarter and half angle. z is quadAtten and
    // w the squared range.
    ExpectVectorNear(Vector4f(0.7071068f, 4.613126f, 1.0f, 25.0f), BuiltinVector("orvel_LightAtten0"), 1e-4f);
    // A light without a cone gets -1 and 1: no cosine is below -1, so a cone test with these
    // values cuts nothing off.
    ExpectVectorNear(Vector4f(-1.0f, 1.0f, 1.0f, 25.0f), BuiltinVector("orvel_LightAtten1"));
    ExpectVectorNear(Vector4f(0.0f, 0.0f, 1.0f, 0.0f), BuiltinVector("orvel_SpotDirection1"));
    ExpectVectorNear(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), BuiltinVector("orvel_LightPosition0"));
    ExpectVectorNear(Vector4f(1.0f, 0.5f, 0.25f, 1.0f), BuiltinVector("orvel_LightColor1"));
    // Slots past the two lights must be filled with black and a unit direction, or a shader that
    // reads all eight would pick up lights of an earlier call.
    for (int k = 2; k < 8; ++k)
    {
        const std::string index = std::to_string(k);
        ExpectVectorNear(Vector4f(0, 0, 0, 0), BuiltinVector(("orvel_LightColor" + index).c_str()));
        ExpectVectorNear(Vector4f(0, 0, 1, 0), BuiltinVector(("orvel_LightPosition" + index).c_str()));
    }
    ExpectVectorNear(Vector4f(2.0f, 0.0f, 1.0f, 0.0f), BuiltinVector("orvel_VertexLightParams"));
    EXPECT_EQ(std::vector<std::string>{"SPOT"}, LightKeywords());

    // Without a spot the point light decides the keyword, although the directional light comes
    // first.
    const GfxVertexLight pointAndSun[2] = {VertexLight(kLightDirectional, -1.0f, 10.0f),
                                           VertexLight(kLightPoint, -1.0f, 5.0f)};
    SetupVertexLightShaderParams(2, pointAndSun, *g_SharedPassContext);
    EXPECT_EQ(std::vector<std::string>{"POINT"}, LightKeywords());
    // The directional light's (0, 0, 1) comes back negated, as the direction towards the light,
    // while the point position above came back unchanged.
    ExpectVectorNear(Vector4f(0.0f, 0.0f, -1.0f, 0.0f), BuiltinVector("orvel_LightPosition0"));
    // A count of 1 leaves just the directional light, which selects no keyword here, so POINT from
    // the previous call must be cleared.
    SetupVertexLightShaderParams(1, pointAndSun, *g_SharedPassContext);
    EXPECT_TRUE(LightKeywords().empty());
}

TEST_F(LightShaderSetupTest, VertexLightsOfActiveLightsAndOfLights)
{
    Light& light = NewLight(kLightPoint, "Vertex");
    light.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    light.SetIntensity(1.0f);
    light.Precalc();
    ActiveLight record = {};
    record.lightData = light.GetSharedLightData();
    record.visibilityFade = 0.5f;
    const ActiveLight* records[1] = {&record};
    SetupVertexLights(1, records, *g_SharedPassContext);
    const ColorRGBAf& c = light.GetLightData().m_VertexLight.color;
    // The fade scales r, g and b but leaves alpha at 1; the additive setup in the next test fades
    // alpha too.
    ExpectVectorNear(Vector4f(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, 1.0f), BuiltinVector("orvel_LightColor0"));
    ExpectVectorNear(Vector4f(1.0f, 0.0f, 1.0f, 0.0f), BuiltinVector("orvel_VertexLightParams"));

    RenderSettings& settings = NewRenderSettings();
    // Ten entries with one null leave nine lights, one more than the eight slots, so x of the
    // parameters below must read 8.
    std::vector<Light*> lights(10, &light);
    lights[0] = nullptr;
    SetupVertexLights(lights, *g_SharedPassContext);
    ExpectVectorNear(Vector4f(8.0f, 0.0f, 1.0f, 0.0f), BuiltinVector("orvel_VertexLightParams"));
    const ColorRGBAf ambient = settings.GetFFAmbientDeviceColor();
    ExpectVectorNear(Vector4f(ambient.r, ambient.g, ambient.b, ambient.a), BuiltinVector("glstate_lightmodel_ambient"));
}

TEST_F(LightShaderSetupTest, AdditiveLightPropertiesTexturesAndKeywords)
{
    builtintex::GenerateBuiltinTextures();
    const int soft = RegisterSoftCookie();
    // Set before the point and directional lights are tried, to show that neither of them takes
    // the spot cookie.
    NewRenderSettings().SetSpotCookieInstanceID(soft);
    Light& point = NewLight(kLightPoint, "Point");
    point.Precalc();
    SetupForwardAddLight(point.GetLightData(), 0.5f, *g_SharedPassContext);
    EXPECT_EQ(std::vector<std::string>{"POINT"}, LightKeywords());
    ASSERT_NE(nullptr, builtintex::GetAttenuationTexture());
    EXPECT_EQ(builtintex::GetAttenuationTexture()->GetTextureID(), GlobalTexture("_LightTexture0"));
    const ColorRGBAf& c = point.GetLightData().m_VertexLight.color;
    ExpectVectorNear(Vector4f(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f), BuiltinVector("_LightColor0"));
    const Vector4f position = BuiltinVector("_WorldSpaceLightPos0");
    EXPECT_EQ(1.0f, position.w);

    // A directional light without a cookie leaves the matrix and the texture alone.
    Light& sun = NewLight(kLightDirectional, "Sun");
    sun.Precalc();
    // Read after the point light's setup, so a stray write by the directional light would replace
    // that light's values and show.
    const Matrix4x4f matrixBefore = BuiltinMatrix("_LightMatrix0");
    SetupForwardAddLight(sun.GetLightData(), 1.0f, *g_SharedPassContext);
    EXPECT_EQ(std::vector<std::string>{"DIRECTIONAL"}, LightKeywords());
    EXPECT_EQ(builtintex::GetAttenuationTexture()->GetTextureID(), GlobalTexture("_LightTexture0"));
    const Matrix4x4f matrixAfter = BuiltinMatrix("_LightMatrix0");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrixBefore.m_Data[i], matrixAfter.m_Data[i]);
    EXPECT_EQ(0.0f, BuiltinVector("_WorldSpaceLightPos0").w);

    // A spot light without a cookie takes the default spot cookie when there is one.
    Light& spot = NewLight(kLightSpot, "Spot");
    spot.Precalc();
    SetupForwardAddLight(spot.GetLightData(), 1.0f, *g_SharedPassContext);
    EXPECT_EQ(std::vector<std::string>{"SPOT"}, LightKeywords());
    Texture2D* cookie = GetRenderSettings().GetDefaultSpotCookie();
    ASSERT_NE(nullptr, cookie);
    EXPECT_EQ(soft, cookie->GetInstanceID());
    EXPECT_EQ(cookie->GetTextureID(), GlobalTexture("_LightTexture0"));
}

namespace
{
/// A block with its light pointers after it, as the render loop's buffer holds it.
struct BlockWithLights
{
    ForwardLightsBlock block;
    // The constructor leaves these unset; a test fills as many entries as its two counts name.
    const ActiveLight* lights[8];

    BlockWithLights()
    {
        block.sh.SetZero();
        block.mainLight = nullptr;
        block.addLightCount = 0;
        block.vertexLightCount = 0;
        block.lastAddLightFade = 1.0f;
        block.lastVertexLightFade = 1.0f;
    }
};
// Setup receives just the header and finds the pointers right behind it, so padding between the
// two members would make it read wrong addresses.
static_assert(offsetof(BlockWithLights, lights) == sizeof(ForwardLightsBlock), "pointers follow the header");
} // namespace

TEST_F(LightShaderSetupTest, BaseLightsFadeTheVertexSlotsAndSetTheMainLight)
{
    NewRenderSettings();
    Light& point = NewLight(kLightPoint, "Point");
    point.Precalc();
    Light& sun = NewLight(kLightDirectional, "Sun");
    sun.Precalc();
    ActiveLight pointRecord = {};
    pointRecord.lightData = point.GetSharedLightData();
    ActiveLight sunRecord = {};
    sunRecord.lightData = sun.GetSharedLightData();

    BlockWithLights data;
    data.block.addLightCount = 1;
    data.block.vertexLightCount = 1;
    data.block.lastAddLightFade = 0.25f;
    // Both entries are the same record, so the light is split between the two paths: the additive
    // share is 0.25, which leaves 1 - 0.25 = 0.75 for vertex slot 0.
    data.lights[0] = &pointRecord;
    data.lights[1] = &pointRecord;
    SetupForwardBaseLights(data.block, *g_SharedPassContext);
    const ColorRGBAf& c = point.GetLightData().m_VertexLight.color;
    ExpectVectorNear(Vector4f(c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, c.a * 0.75f), BuiltinVector("orvel_LightColor0"));
    ExpectVectorNear(Vector4f(0, 0, 0, 0), BuiltinVector("orvel_LightColor1"));
    const float quad = 25.0f / (point.GetRange() * point.GetRange());
    // The first lane is 25 / range²; the three lanes without a light hold 1.
    ExpectVectorNear(Vector4f(quad, 1, 1, 1), BuiltinVector("orvel_4LightAtten0"));
    EXPECT_TRUE(IsKeywordOn("VERTEXLIGHT_ON"));
    ExpectVectorNear(Vector4f(0, 0, 0, 0), BuiltinVector("_LightColor0")); // no main light

    // With the vertex light gone, the second call has to switch VERTEXLIGHT_ON off again, as the
    // first one left it on.
    data.block.vertexLightCount = 0;
    data.block.mainLight = &sunRecord;
    SetupForwardBaseLights(data.block, *g_SharedPassContext);
    EXPECT_FALSE(IsKeywordOn("VERTEXLIGHT_ON"));
    EXPECT_EQ(std::vector<std::string>{"DIRECTIONAL"}, LightKeywords());
    const ColorRGBAf& s = sun.GetLightData().m_VertexLight.color;
    ExpectVectorNear(Vector4f(s.r, s.g, s.b, s.a), BuiltinVector("_LightColor0"));
    ExpectVectorNear(Vector4f(0.0f, 0.0f, -1.0f, 0.0f), BuiltinVector("_WorldSpaceLightPos0"));
}
