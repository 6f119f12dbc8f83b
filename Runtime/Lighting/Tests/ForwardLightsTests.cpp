/*
 * Checks the numeric helpers behind forward lighting: attenuation curves, sort bias, light
 * matrices and scissor rectangles. The matrix tests build a light with LightAt, let
 * CalculateLightMatrix fill a matrix and push chosen points through it with Transform4. The
 * scissor test reads the result back from a device that remembers the last rectangle.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/RenderRecords/LightAttenuation.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// Multiplies by a column vector and does not divide by w, so a test can check the w of a
// projecting matrix.
Vector4f Transform4(const Matrix4x4f& m, const Vector4f& v)
{
    Vector4f r;
    for (int row = 0; row < 4; ++row)
        r[row] = m.Get(row, 0) * v.x + m.Get(row, 1) * v.y + m.Get(row, 2) * v.z + m.Get(row, 3) * v.w;
    return r;
}

void ExpectVector(const Vector4f& expected, const Vector4f& actual)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << "component " << i;
}

// Light data with no scene object behind it. Both matrices are set by hand and must stay inverse
// to each other, which for a pure translation means the negated position.
struct LightAt
{
    SharedLightData data;
    LightAt(LightType type, const Vector3f& position, float range)
    {
        data.Reset();
        data.m_Type = type;
        data.m_Range = range;
        Matrix4x4f world;
        world.SetTranslate(position);
        data.m_WorldMatrix = world;
        Matrix4x4f inverse;
        inverse.SetTranslate(-position);
        data.m_WorldToLocalMatrix = inverse;
    }
};
} // namespace

TEST(ForwardLightsTests, AttenuationCurvesAndSortBias)
{
    EXPECT_FLOAT_EQ(0.5f, LightAttenuateApprox(4.0f, 10.0f));
    EXPECT_FLOAT_EQ(1.0f, CalculateLightQuadFac(5.0f));
    // The argument is squared distance over squared range: 0.5 gives 1 / (1 + 25 × 0.5) = 1 /
    // 13.5. At 0.82 the curve gives 1 / 21.5, halved by a fade that brings it to zero at the
    // range. Past 1 the result is exactly 0.
    EXPECT_NEAR(1.0f / 13.5f, LightAttenuateNormalized(0.5f), 1e-7f);
    EXPECT_NEAR(0.5f / 21.5f, LightAttenuateNormalized(0.82f), 1e-6f) << "half way through the fade";
    EXPECT_EQ(0.0f, LightAttenuateNormalized(1.2f));
    EXPECT_FLOAT_EQ(1.0f, LightAttenuateNormalized(0.0f));
    EXPECT_EQ(0.0f, GetRenderModeSortBias(kLightRenderModeAuto));
    EXPECT_EQ(1000.0f, GetRenderModeSortBias(kLightRenderModeImportant));
    EXPECT_EQ(-1000.0f, GetRenderModeSortBias(kLightRenderModeNotImportant));
}

TEST(ForwardLightsTests, LightMatricesPerType)
{
    {
        LightAt spot(kLightSpot, Vector3f(0.0f, 0.0f, 0.0f), 5.0f);
        spot.data.m_SpotAngle = 90.0f;
        // Has to follow the change of angle, as the field is written directly.
        spot.data.UpdateSpotAngleValues();
        Matrix4x4f m;
        CalculateLightMatrix(spot.data, m);
        ExpectVector(Vector4f(0.0f, 0.0f, 1.0f, 2.0f), Transform4(m, Vector4f(0.0f, 0.0f, 5.0f, 1.0f)));
        // The point lies 45 degrees off the axis, on the edge of the 90 degree cone. There x / w
        // is 0.5, so adding 0.5 for the centre lands on the edge of a cookie.
        ExpectVector(Vector4f(1.0f, 0.0f, 1.0f, 2.0f), Transform4(m, Vector4f(5.0f, 0.0f, 5.0f, 1.0f)));
    }
    {
        LightAt point(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f), 4.0f);
        Matrix4x4f m;
        CalculateLightMatrix(point.data, m);
        // The point is 4 units from the light along z, and dividing by the range of 4 gives 1.
        ExpectVector(Vector4f(0.0f, 0.0f, 1.0f, 1.0f), Transform4(m, Vector4f(1.0f, 2.0f, 7.0f, 1.0f)));
    }
    {
        LightAt directional(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), 10.0f);
        Matrix4x4f untouched;
        untouched.SetScale(Vector3f(7.0f, 7.0f, 7.0f));
        Matrix4x4f m = untouched;
        directional.data.m_HasCookie = false;
        CalculateLightMatrix(directional.data, m);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(untouched.m_Data[i], m.m_Data[i]) << "no cookie: the matrix stays";
        directional.data.m_HasCookie = true;
        directional.data.m_CookieSize = 10.0f;
        CalculateLightMatrix(directional.data, m);
        // Cookie coordinates are position / size + 0.5: x is 5 / 10 + 0.5 = 1 and y is -5 / 10 +
        // 0.5 = 0. The depth of 3 has no effect.
        ExpectVector(Vector4f(1.0f, 0.0f, 0.0f, 1.0f), Transform4(m, Vector4f(5.0f, -5.0f, 3.0f, 1.0f)));
    }
}

namespace
{
class ScissorDevice : public RecordingGfxDevice
{
public:
    RectT<int> scissor;
    bool scissorOn = false;
    void SetScissorRect(const RectT<int>& rect) override
    {
        scissor = rect;
        scissorOn = true;
    }
    void DisableScissor() override { scissorOn = false; }
};
} // namespace

TEST(ForwardLightsTests, LightScissorRectangles)
{
    ScissorDevice device;
    const RectT<float> light(0.25f, 0.5f, 0.5f, 0.25f);
    const RectT<float> viewport(10.0f, 20.0f, 200.0f, 100.0f);
    SetLightScissorRect(light, viewport, false, device);
    EXPECT_TRUE(device.scissorOn);
    // x is 10 + 0.25 × 200 = 60 and y is 20 + 0.5 × 100 = 70. The size is 0.5 × 200 by 0.25 × 100.
    EXPECT_EQ(RectT<int>(60, 70, 100, 25), device.scissor);
    SetLightScissorRect(light, viewport, true, device);
    // With true the viewport's offset of (10, 20) is left out, and the size stays the same.
    EXPECT_EQ(RectT<int>(50, 50, 100, 25), device.scissor);

    // True puts back the rectangle passed in, while false turns the scissor off and ignores it.
    ClearScissorRect(true, RectT<int>(1, 2, 3, 4), device);
    EXPECT_TRUE(device.scissorOn);
    EXPECT_EQ(RectT<int>(1, 2, 3, 4), device.scissor);
    ClearScissorRect(false, RectT<int>(1, 2, 3, 4), device);
    EXPECT_FALSE(device.scissorOn);
}
