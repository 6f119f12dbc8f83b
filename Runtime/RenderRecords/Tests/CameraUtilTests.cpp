// The camera-matrix helpers: rectangles rounded to pixels and, on a device,
// frustum planes, the scopes that save and restore the device's matrices with
// the clipping-plane values, and the pixel and full-screen matrices with their
// half-texel offsets.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/RenderRecords/BuiltinSlots.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/Tests/MatrixExpectations.h"
#include "Runtime/RenderRecords/Tests/MatrixKeepingGfxDevice.h"

using rendertests::ExpectMatrixNear;
using rendertests::ExpectNear;

namespace
{
// Separate from the device fixture, since rounding rectangles needs neither a screen nor a device.
class CameraTest : public ::testing::Test
{
};

/// A headless screen and a device that keeps its matrices, installed as the current device.
class CameraConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before InitScreenManager, after which a manager exists in either case.
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
        // The capabilities are global and the tests change usesHalfTexelOffset, so a copy is kept
        // for TearDown.
        m_SavedCaps = GetGraphicsCaps();
        device.MakeBackBuffers();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so the global pointer must be cleared before the
        // fixture is destroyed.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        // A screen manager that was there before this test is left for its owner.
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    MatrixKeepingGfxDevice device;

private:
    GraphicsCaps m_SavedCaps;
    bool m_OwnScreen = false;
};
}

TEST_F(CameraConversionTest, FrustumPlanesAndMatrixScopes)
{
    Plane planes[6];
    // Under the identity matrix the clip volume is the cube from -1 to 1. The left plane is then x
    // + 1 >= 0: normal (1, 0, 0) and distance 1.
    ExtractProjectionPlanes(Matrix4x4f(), planes);
    const Vector3f normals[6] = { Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                  Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1) };
    for (int i = 0; i < 6; ++i)
    {
        ExpectNear(normals[i], planes[i].normal, 0.0f, "normal");
        EXPECT_EQ(1.0f, planes[i].distance);
    }
    Plane nearPlane;
    Matrix4x4f scaled;
    // The near plane comes out as 2z + 1 >= 0; normalising divides both terms by 2, which leaves
    // the distance at 1/2.
    scaled.SetScale(Vector3f(2, 2, 2));
    ExtractProjectionNearPlane(scaled, &nearPlane);
    ExpectNear(Vector3f(0, 0, 1), nearPlane.normal, 0.0f, "normalised");
    EXPECT_FLOAT_EQ(1.0f / 2.0f, nearPlane.distance);

    Matrix4x4f view, projection;
    view.SetTranslate(Vector3f(0, 0, -5));
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 10.0f);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(Matrix4x4f());
    {
        // Takes the matrices as they are now and puts them back at the closing brace, so it must
        // be made before the changes below.
        DeviceMVPMatricesState saved(device);
        device.SetViewMatrix(Matrix4x4f());
        device.SetProjectionMatrix(Matrix4x4f());
        Matrix4x4f world;
        world.SetTranslate(Vector3f(9, 9, 9));
        device.SetWorldMatrix(world);
        // Leaves plane values of the temporary matrices on the device. The last check of this test
        // passes only if leaving the scope computes them again.
        SetClippingPlaneShaderProps(device);
    }
    // No tolerance: the saved matrices must come back unchanged.
    ExpectMatrixNear(view, device.GetViewMatrix(), 0.0f);
    ExpectMatrixNear(projection, device.GetProjectionMatrix(), 0.0f);
    ExpectMatrixNear(Matrix4x4f(), device.GetWorldMatrix(), 0.0f);
    Matrix4x4f viewProjection;
    // Projection times view gives the planes in world space, as the shader values hold them.
    MultiplyMatrices4x4(&projection, &view, &viewProjection);
    ExtractProjectionPlanes(viewProjection, planes);
    const Vector4f left = device.GetBuiltinParamValues().GetVectorParam(GetBuiltinVectorSlot("orvel_CameraWorldClipPlanes0"));
    ExpectNear(Vector4f(planes[0].normal, planes[0].distance), left, 0.00001f, "recomputed planes");
}

TEST_F(CameraConversionTest, PixelMatricesTakeHalfTexelOffsetsOnlyWhereAsked)
{
    const RectT<float> rect(10, 20, 200, 100);
    Matrix4x4f expected;
    // The rectangle's edges: 10 to 10 + 200 and 20 to 20 + 100.
    expected.SetOrtho(10, 210, 20, 120, -1, 100);

    GetGraphicsCaps().usesHalfTexelOffset = false;
    // Non-zero at the start, to show that the call writes zeros rather than leaving its arguments
    // alone.
    float x = 9, y = 9;
    GetHalfTexelOffsets(x, y, true);
    EXPECT_EQ(0.0f, x);
    EXPECT_EQ(0.0f, y);
    LoadPixelMatrix(rect, device, true, false);
    ExpectMatrixNear(expected, device.projection, 0.0f);
    ExpectMatrixNear(Matrix4x4f(), device.view, 0.0f);

    GetGraphicsCaps().usesHalfTexelOffset = true;
    GetHalfTexelOffsets(x, y, true);
    EXPECT_EQ(0.5f, x);
    EXPECT_EQ(-0.5f, y);
    // Only the sign of y depends on the flag; x stays at 0.5.
    GetHalfTexelOffsets(x, y, false);
    EXPECT_EQ(0.5f, y);
    Matrix4x4f offset = expected;
    ApplyTexelOffsetsToPixelMatrix(true, offset, true);
    // Half a texel is scaled into clip space: the x scale is 2 / 200 = 0.01, so the translation
    // moves by 0.005. In y it is 2 / 100 = 0.02, so 0.01.
    EXPECT_FLOAT_EQ(expected.Get(0, 3) - 0.5f * expected.Get(0, 0), offset.Get(0, 3));
    EXPECT_FLOAT_EQ(expected.Get(1, 3) - 0.5f * expected.Get(1, 1), offset.Get(1, 3)) << "inverted y";

    device.SetViewport(RectT<int>(0, 0, 100, 50));
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    Matrix4x4f fullScreen;
    // Half a texel of the 100 by 50 viewport is 0.5 / 100 = 0.005 across and 0.5 / 50 = 0.01 down,
    // so the unit window shifts by +0.005 in x and -0.01 in y.
    fullScreen.SetOrtho(0.005f, 1.005f, -0.01f, 0.99f, -1.0f, 100.0f);
    ExpectMatrixNear(fullScreen, device.projection, 0.00001f);
    // With the flag set the plain unit window is expected, although the capability still asks for
    // offsets.
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, true, device);
    fullScreen.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    ExpectMatrixNear(fullScreen, device.projection, 0.0f);
    // Dividing half a texel by this size would not give a finite offset; fullScreen still holds
    // the plain window from above.
    device.SetViewport(RectT<int>(0, 0, 0, 0));
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    ExpectMatrixNear(fullScreen, device.projection, 0.0f); // a zero-sized viewport gives no offset

    GetGraphicsCaps().usesHalfTexelOffset = false;
    // The viewport is still empty here, so the 320 by 200 expected below must come from the
    // screen's size.
    GetHeadlessScreenManagerPtr()->SetSize(320, 200);
    SetupPixelCorrectCoordinates();
    EXPECT_EQ(RectT<int>(0, 0, 320, 200), device.viewport);
    expected.SetOrtho(0, 320, 0, 200, -1, 100);
    ExpectMatrixNear(expected, device.projection, 0.0f);
    // The corner goes to the nearest pixel: 1.6 up to 2 and 2.4 down to 2.
    SetGLViewport(RectT<float>(1.6f, 2.4f, 10.0f, 10.0f));
    EXPECT_EQ(RectT<int>(2, 2, 10, 10), device.viewport);
}

TEST_F(CameraTest, RectanglesRoundToPixels)
{
    struct Case
    {
        Rectf in;
        RectT<int> out;
    };
    // The size follows from the rounded edges, not from the width alone. In the second case 10.5
    // goes to 11 and 13.5 to 14, which leaves 3. With negative edges the result can grow: a width
    // of 2 from -3.8 is expected to cover -4 to -1, so 3 pixels.
    const Case cases[] = { { Rectf(-3.8f, -1.1f, 2.0f, 0.4f), RectT<int>(-4, -1, 3, 1) },
                           { Rectf(10.5f, 0.49f, 3.0f, 2.0f), RectT<int>(11, 0, 3, 2) },
                           { Rectf(-10.7f, 2.4f, 5.0f, 3.0f), RectT<int>(-11, 2, 6, 3) } };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, RectfToRectInt(c.in)) << c.in.x;
    EXPECT_EQ(Rectf(1, 2, 3, 4), RectIntToRectf(RectT<int>(1, 2, 3, 4)));
}
