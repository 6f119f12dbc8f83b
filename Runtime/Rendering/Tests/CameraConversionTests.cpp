/*
 * Checks how a Camera converts between world, screen and viewport space, casts rays, and hands its
 * projection, viewport and stereo state to the graphics device. A test makes a camera through the
 * fixture, changes settings on it or on the device, and compares results with numbers worked out
 * by hand, with a second camera, or with what the device recorded. Many expected values rest on
 * defaults: a 1024 by 768 screen, a near plane of 0.3, a far plane of 1000 and a vertical field of
 * view of 60 degrees. Player, quality, screen and VR settings live outside the camera, so their
 * order against the camera calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/RenderRecords/BuiltinSlots.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/Tests/MatrixExpectations.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

using rendertests::ExpectMatrixNear;
using rendertests::ExpectNear;

namespace
{
class CameraConversionTest : public CameraTest
{
protected:
    // Looks a built-in vector up by its shader name, so a test sees the value the device holds
    // after SetCameraShaderProps and not one computed again by the camera.
    Vector4f Vector(const char* name) { return device.GetBuiltinParamValues().GetVectorParam(GetBuiltinVectorSlot(name)); }
};

// Screen z is the distance along the camera's axis in world units, not a 0 to 1 depth, so it turns
// negative behind the camera.
TEST_F(CameraConversionTest, WorldToScreenProjectsInFrontAndBehind)
{
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    // Starts as true so that the false expected below must have been written by the call.
    bool ok = true;
    // The camera's own position has depth 0, which leaves nothing to divide by. The call then
    // reports failure and returns exact zeros, hence the tolerance of 0.
    ExpectNear(Vector3f(0, 0, 0), camera.WorldToScreenPoint(Vector3f(1, 2, 3), &ok), 0.0f, "own position");
    EXPECT_FALSE(ok);

    // The camera looks along +Z from z 3, so z 13 is 10 ahead, and a point on the axis lands in
    // the middle of the screen at (512, 384).
    const Vector3f front = camera.WorldToScreenPoint(Vector3f(1, 2, 13), &ok);
    EXPECT_TRUE(ok);
    ExpectNear(Vector3f(512, 384, 10), front, 0.001f, "on the axis");
    // The depth is -2 - 3 = -5. Since ok stays true here, a caller that wants only points in view
    // has to test the sign of z as well.
    const Vector3f behind = camera.WorldToScreenPoint(Vector3f(2, 2, -2), &ok);
    EXPECT_TRUE(ok) << "a point behind the camera still projects";
    EXPECT_NEAR(-5.0f, behind.z, 0.0001f);

    // Viewport x and y are fractions of the view, while z stays in world units: 50 - 3 = 47.
    const Vector3f viewport = camera.WorldToViewportPoint(Vector3f(1, 2, 50));
    EXPECT_NEAR(0.5f, viewport.x, 0.00001f);
    EXPECT_NEAR(0.5f, viewport.y, 0.00001f);
    EXPECT_NEAR(47.0f, viewport.z, 0.0001f);
}

TEST_F(CameraConversionTest, ScreenToWorldInvertsTheProjection)
{
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    // At depth 0 the perspective pyramid has shrunk to its tip, so unprojecting gives the camera
    // position.
    ExpectNear(Vector3f(1, 2, 3), camera.ScreenToWorldPoint(Vector3f(512, 384, 0)), 0.0001f, "z 0 is the camera");
    // Two points lie off the axis on opposite sides and the third lies on it at a depth of 497,
    // which covers both signs of x and y and a long distance.
    const Vector3f points[] = { Vector3f(4, -1, 20), Vector3f(-3, 5, 9), Vector3f(1, 2, 500) };
    for (const Vector3f& p : points)
    {
        const Vector3f screen = camera.WorldToScreenPoint(p);
        ExpectNear(p, camera.ScreenToWorldPoint(screen), 0.01f, "round trip");
        // This path turns pixels into viewport fractions first, so it also fails if
        // ScreenToViewportPoint does not carry the depth through.
        ExpectNear(p, camera.ViewportToWorldPoint(camera.ScreenToViewportPoint(screen)), 0.01f, "via the viewport");
    }
    const Ray ray = camera.ScreenPointToRay(Vector2f(512, 384));
    ExpectNear(Vector3f(0, 0, 1), ray.GetDirection(), 0.0001f, "the centre ray looks ahead");
    // Rays start on the near plane and not at the eye: 3 + 0.3 = 3.3.
    ExpectNear(Vector3f(1, 2, 3.3f), ray.GetOrigin(), 0.0001f, "on the near plane");
}

// Nothing a camera keeps from one cast may survive a change to its position, near plane,
// projection, rectangle or mode. The first half compares with a twin camera, the second with
// points that the camera unprojects itself.
TEST_F(CameraConversionTest, RaysFollowTheCameraFromCallToCall)
{
    // Each ray equals that of a camera set up the same way that casts it first.
    auto expectSame = [](const Ray& expected, const Ray& actual, const char* what) {
        // Equality is exact because equal inputs go through the same arithmetic; a tolerance could
        // hide a slightly stale value.
        EXPECT_EQ(expected.GetOrigin(), actual.GetOrigin()) << what;
        EXPECT_EQ(expected.GetDirection(), actual.GetDirection()) << what;
    };
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    const Vector2f point(300, 200);
    const Ray first = camera.ScreenPointToRay(point);
    expectSame(first, camera.ScreenPointToRay(point), "cast again");
    expectSame(first, NewCamera(Vector3f(1, 2, 3)).ScreenPointToRay(point), "a second camera");

    // The move goes through the transform and not through a setter of the camera, so the camera
    // has to notice it by the next cast.
    camera.GetGameObject().GetComponentTransform().SetPosition(Vector3f(-4, 0, 8));
    Camera& moved = NewCamera(Vector3f(-4, 0, 8));
    expectSame(moved.ScreenPointToRay(point), camera.ScreenPointToRay(point), "moved");
    // Without this check the test would also pass if both cameras kept returning the first ray.
    EXPECT_NE(first.GetOrigin(), camera.ScreenPointToRay(point).GetOrigin());

    camera.SetNear(2.0f);
    moved.SetNear(2.0f);
    expectSame(moved.ScreenPointToRay(point), camera.ScreenPointToRay(point), "another near plane");

    // A projection that cannot be inverted gives the camera's fallback ray, and
    // one that can gives rays again.
    Matrix4x4f flat;
    // With all sixteen elements at zero the determinant is 0, so there is no inverse to unproject
    // the point with.
    for (int i = 0; i < 16; ++i)
        flat[i] = 0.0f;
    camera.SetProjectionMatrix(flat);
    moved.SetProjectionMatrix(flat);
    expectSame(moved.ScreenPointToRay(point), camera.ScreenPointToRay(point), "a flat projection");
    camera.ResetProjectionMatrix();
    moved.ResetProjectionMatrix();
    expectSame(moved.ScreenPointToRay(point), camera.ScreenPointToRay(point), "the projection back");

    // Each input of the ray changed between two casts of the same point, and
    // two cameras asked in turn: every ray matches the points the camera
    // unprojects on the near plane and 1,000 beyond it.
    auto expectFromPoints = [](const Camera& from, const Vector2f& at, const char* what) {
        const Ray ray = from.ScreenPointToRay(at);
        // Read from the camera on each call, so the helper keeps up with the SetNear calls between
        // its uses.
        const float nearClip = from.GetNear();
        const Vector3f origin = from.ScreenToWorldPoint(Vector3f(at.x, at.y, nearClip));
        // For an orthographic camera the ray's own direction serves as the expected one, so the
        // helper then tests the origin alone. The direction is compared with +Z separately after
        // the switch to orthographic.
        const Vector3f direction =
            from.GetOrthographic() ? ray.GetDirection()
                                   : Normalize(from.ScreenToWorldPoint(Vector3f(at.x, at.y, nearClip + 1000.0f)) - origin);
        ExpectNear(origin, ray.GetOrigin(), 1e-4f, what);
        ExpectNear(direction, ray.GetDirection(), 1e-5f, what);
    };
    const Vector2f other(700, 90);
    expectFromPoints(camera, point, "the point");
    expectFromPoints(camera, other, "another point");
    expectFromPoints(camera, point, "the point again");
    // The view now covers pixels 256 to 768 by 0 to 384. The point (300, 200) is still inside, but
    // its horizontal place in the view goes from 300 / 1024 = 0.29 to (300 - 256) / 512 = 0.09, so
    // its ray must change.
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 0.5f));
    expectFromPoints(camera, point, "a smaller rectangle");
    camera.SetNear(0.5f);
    expectFromPoints(camera, point, "a nearer near plane");
    camera.GetGameObject().GetComponentTransform().SetPosition(Vector3f(3, 1, -2));
    expectFromPoints(camera, point, "moved again");
    Camera& third = NewCamera(Vector3f(5, 5, 5));
    // Asking two cameras in turn about one pixel catches state shared between them: a result
    // remembered by the point alone would hand one camera the other's ray. The second turn repeats
    // this once both have cast before.
    for (int turn = 0; turn < 2; ++turn)
    {
        expectFromPoints(third, point, "cameras in turn: the other");
        expectFromPoints(camera, point, "cameras in turn: the first");
    }
    // Kept from before the switch, to show below that the direction really changed with the mode.
    const Ray perspective = camera.ScreenPointToRay(point);
    camera.SetOrthographic(true);
    expectFromPoints(camera, point, "orthographic");
    ExpectNear(Vector3f(0, 0, 1), camera.ScreenPointToRay(point).GetDirection(), 1e-6f, "along the camera's axis");
    EXPECT_GT(Magnitude(perspective.GetDirection() - camera.ScreenPointToRay(point).GetDirection()), 0.01f);
    const Ray small = camera.ScreenPointToRay(point);
    // The size sets how far apart the pixels lie in the world, so for a pixel off the centre the
    // ray's origin shifts while its direction stays the same.
    camera.SetOrthographicSize(7.0f);
    expectFromPoints(camera, point, "another orthographic size");
    EXPECT_GT(Magnitude(small.GetOrigin() - camera.ScreenPointToRay(point).GetOrigin()), 0.01f);

    // Matrices set by hand leave the transform out of them: the fallback ray
    // still starts wherever the camera's transform is now.
    Matrix4x4f view;
    view.SetIdentity();
    // The identity view no longer follows the transform and the zero projection forces the
    // fallback, so the expected (5, 5, 5) can only come from the transform.
    third.SetWorldToCameraMatrix(view);
    third.SetProjectionMatrix(flat);
    EXPECT_EQ(Vector3f(5, 5, 5), third.ScreenPointToRay(point).GetOrigin());
    third.GetGameObject().GetComponentTransform().SetPosition(Vector3f(-1, 6, 2));
    EXPECT_EQ(Vector3f(-1, 6, 2), third.ScreenPointToRay(point).GetOrigin()) << "the fallback after a move";
}

TEST_F(CameraConversionTest, OrthographicRaysAreParallelFromTheNearPlane)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(2.0f);
    // Two pixels far apart: under an orthographic projection their rays share a direction and
    // differ in their origins.
    const Ray a = camera.ScreenPointToRay(Vector2f(10, 20));
    const Ray b = camera.ScreenPointToRay(Vector2f(900, 700));
    ExpectNear(Vector3f(0, 0, 1), a.GetDirection(), 0.00001f, "a");
    ExpectNear(Vector3f(0, 0, 1), b.GetDirection(), 0.00001f, "b");
    // The near plane lies at -10 + 0.3 = -9.7 for both rays, whichever pixel they pass through.
    EXPECT_NEAR(-9.7f, a.GetOrigin().z, 0.0001f);
    EXPECT_NEAR(-9.7f, b.GetOrigin().z, 0.0001f);
    EXPECT_GT(Magnitude(a.GetOrigin() - b.GetOrigin()), 1.0f);
    const Vector3f p(1.5f, -0.5f, 4.0f);
    ExpectNear(p, camera.ScreenToWorldPoint(camera.WorldToScreenPoint(p)), 0.001f, "orthographic round trip");
}

TEST_F(CameraConversionTest, ViewportToCameraKeepsTheDistance)
{
    Camera& camera = NewCamera();
    // The middle of the viewport lies on the axis, so x and y come out as 0, and z must be exactly
    // the distance passed in.
    const Vector3f point = camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 7.0f));
    EXPECT_EQ(7.0f, point.z);
    EXPECT_NEAR(0.0f, point.x, 0.0001f);
    EXPECT_NEAR(0.0f, point.y, 0.0001f);
    // Scaling the point by a far plane of 0 would lose the distance or give no finite number; the
    // 3 must come back as it went in.
    camera.SetFar(0.0f);
    EXPECT_EQ(3.0f, camera.ViewportToCameraPoint(Vector3f(1, 1, 3)).z) << "a zero far plane divides nothing";
}

TEST_F(CameraConversionTest, PlaneLengthsAndAspect)
{
    Camera& camera = NewCamera();
    EXPECT_NEAR(1024.0f / 768.0f, camera.GetAspect(), 0.00001f);
    // The width of the far plane is twice its distance times the tangent of half the field of view
    // times the aspect: 2 * 1000 * 0.577 * 1.333, about 1540. The near plane at 0.3 is 0.0003 of
    // that distance, so its width is about 0.46.
    const float expected = 2.0f * 1000.0f * std::tan(30.0f * 3.14159265f / 180.0f) * (1024.0f / 768.0f);
    EXPECT_NEAR(expected, camera.CalculateFarPlaneWorldSpaceLength(), expected * 0.001f);
    EXPECT_NEAR(expected * 0.0003f, camera.CalculateNearPlaneWorldSpaceLength(), expected * 0.000001f);
    // Setting an aspect clears the implicit flag, and that is what keeps the window resize below
    // from replacing the 2.
    camera.SetAspect(2.0f);
    EXPECT_FALSE(camera.GetImplicitAspect());
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());
    GetHeadlessScreenManagerPtr()->SetSize(400, 100);
    camera.WindowSizeHasChanged();
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect()) << "an explicit aspect stays";
    // The resize to 400 by 100 shows only now, when the aspect is taken from the screen again: 400
    // / 100 = 4.
    camera.ResetAspect();
    EXPECT_FLOAT_EQ(4.0f, camera.GetAspect());
}

TEST_F(CameraConversionTest, ShaderValuesOfTheCamera)
{
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    camera.SetNear(0.1f);
    camera.SetFar(100.0f);
    // The device's flip appears as the sign of _ProjectionParams.x, -1 while it is on and 1 after
    // it is turned off below.
    device.SetInvertProjectionMatrix(true);
    ShaderPassContext context;
    // The device holds the values as of this call, so each group of changes below is followed by
    // another call with newly extracted parameters.
    camera.SetCameraShaderProps(context, camera.ExtractCameraRenderingParams());
    // Far over near is 100 / 0.1 = 1000. The four values are 1 - 1000 = -999, then 1000, then each
    // of these divided by far: -9.99 and 10.
    ExpectNear(Vector4f(-999.0f, 1000.0f, -9.99f, 10.0f), Vector("_ZBufferParams"), 0.0001f, "_ZBufferParams");
    // In order: the flip sign, the near plane, the far plane and 1 / far.
    ExpectNear(Vector4f(-1.0f, 0.1f, 100.0f, 0.01f), Vector("_ProjectionParams"), 0.000001f, "_ProjectionParams");
    ExpectNear(Vector4f(1, 2, 3, 0), Vector("_WorldSpaceCameraPos"), 0.0f, "_WorldSpaceCameraPos");
    // The last two values are 1 + 1 / width and 1 + 1 / height, so a shader gets the size of a
    // pixel by subtracting 1.
    ExpectNear(Vector4f(1024, 768, 1.0f + 1.0f / 1024, 1.0f + 1.0f / 768), Vector("_ScreenParams"), 0.00001f,
               "_ScreenParams");
    // This component tells shaders the kind of projection: 0 for perspective, 1 for orthographic
    // as checked further down.
    EXPECT_EQ(0.0f, Vector("orvel_OrthoParams").w);

    device.SetInvertProjectionMatrix(false);
    camera.SetFar(0.0f);
    camera.SetCameraShaderProps(context, camera.ExtractCameraRenderingParams());
    EXPECT_EQ(1.0f, Vector("_ProjectionParams").x);
    EXPECT_EQ(1.0f, Vector("_ProjectionParams").w) << "1/far is taken as 1 for a zero far plane";

    camera.SetFar(100.0f);
    camera.SetOrthographic(true);
    camera.SetCameraShaderProps(context, camera.ExtractCameraRenderingParams());
    // The first two values are the orthographic size times the aspect and the size itself: 5 *
    // 1.333 = 6.67 and 5.
    ExpectNear(Vector4f(5.0f * 1024 / 768, 5.0f, 0.0f, 1.0f), Vector("orvel_OrthoParams"), 0.0001f,
               "orvel_OrthoParams");
    const Matrix4x4f& stored =
        device.GetBuiltinParamValues().GetMatrixParam(GetBuiltinMatrixSlot("orvel_CameraProjection"));
    ExpectMatrixNear(camera.GetProjectionMatrix(), stored, 0.0f);
}

TEST_F(CameraConversionTest, ExplicitProjectionsReportTheirPlanes)
{
    Camera& camera = NewCamera();
    Matrix4x4f perspective;
    // The camera's own planes are 0.3 and 1000, so a reported 2 and 50 must have been recovered
    // from the matrix.
    perspective.SetPerspective(50.0f, 1.5f, 2.0f, 50.0f);
    camera.SetProjectionMatrix(perspective);
    EXPECT_NEAR(2.0f, camera.GetProjectionNear(), 0.0001f);
    EXPECT_NEAR(50.0f, camera.GetProjectionFar(), 0.01f);

    Matrix4x4f offAxis;
    // This frustum reaches further to the right than to the left. For it the camera reports its
    // own clip planes, 0.3 and 1000, and not the 2 and 50 the matrix was built from.
    offAxis.SetFrustum(-1.0f, 2.0f, -1.0f, 1.0f, 2.0f, 50.0f);
    camera.SetProjectionMatrix(offAxis);
    EXPECT_FLOAT_EQ(0.3f, camera.GetProjectionNear());
    EXPECT_FLOAT_EQ(1000.0f, camera.GetProjectionFar());

    Matrix4x4f degenerate;
    for (int i = 0; i < 16; ++i)
        degenerate[i] = 0.0f;
    camera.SetProjectionMatrix(degenerate);
    EXPECT_FLOAT_EQ(0.3f, camera.GetProjectionNear()) << "a zero-length plane normal falls back to the clip plane";
    EXPECT_FLOAT_EQ(1000.0f, camera.GetProjectionFar());
    camera.ResetProjectionMatrix();
    EXPECT_FLOAT_EQ(0.3f, camera.GetProjectionNear());
}

TEST_F(CameraConversionTest, SetupRenderBindsSetsTheViewportAndMatricesInOrder)
{
    Camera& camera = NewCamera();
    // The rectangle hangs below the screen: it spans y -0.5 to 0.5 and is cut off at 0. In pixels
    // that leaves x 256, y 0, width 512 and height 384.
    camera.SetNormalizedViewportRect(Rectf(0.25f, -0.5f, 0.5f, 1.0f));
    GetGraphicsCaps().supportsRenderTextureFormat[device.GetDefaultHDRRTFormat()] = true;
    QualitySettings::QualitySetting& quality = Quality();
    const int savedAntiAliasing = quality.antiAliasing;
    quality.antiAliasing = 0;
    GetGraphicsCaps().hasSRGBReadWrite = true;
    GetPlayerSettings().SetDesiredColorSpace(kLinearColorSpace);
    const int hdr = keywords::Create("ORVEL_HDR_ON");
    const int gamma = keywords::Create("ORVEL_COLORSPACE_GAMMA");

    ShaderPassContext context;
    // Switched on beforehand, so finding it off later shows that SetupRender cleared it.
    context.keywords.Enable(gamma);
    device.calls.clear();
    camera.SetupRender(context, kRenderFlagSetRenderTarget);
    EXPECT_EQ(RectT<int>(256, 0, 512, 384), device.viewport);
    EXPECT_FALSE(context.keywords.IsEnabled(hdr)) << "no HDR without the flag";
    EXPECT_FALSE(context.keywords.IsEnabled(gamma)) << "linear space clears the gamma keyword";
    std::vector<std::string> order;
    // Other device calls may come in between, so the record is filtered down to these three names
    // before their order is compared. Only the first three entries count, which leaves room for
    // later repeats.
    for (const std::string& call : device.calls)
        if (call == "SetViewport" || call == "SetProjectionMatrix" || call == "SetViewMatrix")
            order.push_back(call);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{ "SetViewport", "SetProjectionMatrix", "SetViewMatrix" }),
              std::vector<std::string>(order.begin(), order.begin() + 3));
    ExpectMatrixNear(camera.GetProjectionMatrix(), device.projection, 0.0f);

    camera.SetHDR(true);
    camera.SetRenderingPath(1);
    // The same context is used again, so both keywords are seen to change: HDR goes on with the
    // camera's flag, and gamma comes back with the colour space.
    GetPlayerSettings().SetDesiredColorSpace(kGammaColorSpace);
    camera.SetupRender(context, 0);
    EXPECT_TRUE(context.keywords.IsEnabled(hdr));
    EXPECT_TRUE(camera.GetUsingHDR());
    EXPECT_TRUE(context.keywords.IsEnabled(gamma));
    quality.antiAliasing = savedAntiAliasing;
}

TEST_F(CameraConversionTest, SkyboxFollowsOnlyNonObliqueProjections)
{
    Camera& camera = NewCamera();
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    Matrix4x4f result, expected;
    // With no projection set by hand, the skybox gets the camera's implicit projection built with
    // the near plane passed in, 0.1 here and not the camera's 0.5.
    camera.GetSkyboxProjectionMatrix(0.1f, result);
    camera.GetImplicitProjectionMatrix(0.1f, expected);
    ExpectMatrixNear(expected, result, 0.0f);

    Matrix4x4f offCentre;
    offCentre.SetFrustum(-1.0f, 2.0f, -1.0f, 1.0f, 0.5f, 100.0f);
    camera.SetProjectionMatrix(offCentre);
    camera.GetSkyboxProjectionMatrix(1.0f, result);
    // Moving the near plane from 0.5 to 1 doubles it, so the extents double as well to keep the
    // same angles: -1 and 2 become -2 and 4. The far plane stays at 100.
    expected.SetFrustum(-2.0f, 4.0f, -2.0f, 2.0f, 1.0f, 100.0f);
    ExpectMatrixNear(expected, result, 0.0001f);

    Matrix4x4f oblique = offCentre;
    // The extra term makes the projection oblique and must not reach the skybox matrix, which is
    // expected to equal the one for the plain off-centre frustum.
    oblique[2] = 0.25f;
    camera.SetProjectionMatrix(oblique);
    camera.GetSkyboxProjectionMatrix(1.0f, result);
    ExpectMatrixNear(expected, result, 0.0001f);
}

TEST_F(CameraConversionTest, StereoFollowsTheDeviceTheEyeMaskAndTheTarget)
{
    // The camera is given no copy of this device's state: the test edits the fields of vr in place
    // below and expects the next query to reflect them.
    SetIVRDevice(&vr);
    Camera& camera = NewCamera();
    EXPECT_TRUE(camera.GetStereoEnabled());
    // With an eye mask of 0 the camera draws for neither eye, so stereo is off although the device
    // is active.
    camera.SetTargetEye(0);
    EXPECT_FALSE(camera.GetStereoEnabled());
    camera.SetTargetEye(3);
    camera.SetTargetTextureID(424242);
    EXPECT_TRUE(camera.GetStereoEnabled()) << "an unresolved target texture counts as none";
    camera.SetTargetTextureID(0);
    vr.active = false;
    EXPECT_FALSE(camera.GetStereoEnabled());

    // The device is inactive at this point, so the override flag alone decides between its
    // separation of 0.1 and the camera's own 0.022.
    vr.overrideSeparation = true;
    EXPECT_FLOAT_EQ(0.1f, camera.GetStereoSeparation());
    vr.overrideSeparation = false;
    EXPECT_FLOAT_EQ(0.022f, camera.GetStereoSeparation());

    vr.active = true;
    // The eye position comes from the inverse of the view, so a view that translates by (-0.5, -1,
    // -2) belongs to an eye at (0.5, 1, 2).
    vr.views[1].SetTranslate(Vector3f(-0.5f, -1.0f, -2.0f));
    vr.projections[1].SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    // This call is more than a read: it also puts the eye's view and projection into the camera,
    // as the next two checks show. Index 1 of the device's arrays is the right eye.
    const CameraRenderingParams params = camera.ExtractStereoCameraRenderingParams(kStereoscopicEyeRight);
    ExpectMatrixNear(vr.views[1], camera.GetWorldToCameraMatrix(), 0.0f);
    ExpectMatrixNear(vr.projections[1], camera.GetProjectionMatrix(), 0.0f);
    ExpectNear(Vector3f(0.5f, 1.0f, 2.0f), params.worldPosition, 0.00001f, "inverse view translation");
    camera.TransformChanged();
    ExpectMatrixNear(vr.views[1], camera.GetWorldToCameraMatrix(), 0.0f); // an explicit view stays
}

TEST_F(CameraConversionTest, TheVRFieldOfViewAndAspectApplyToPlayingGameCameras)
{
    vr.overrideFieldOfView = true;
    vr.overrideAspect = true;
    SetIVRDevice(&vr);
    const bool wasPlaying = IsWorldPlaying();
    // The device's field of view and aspect are meant for a playing world, so the state is
    // switched on here and the old one put back at the end.
    SetIsWorldPlaying(true);
    Camera& camera = NewCamera();
    EXPECT_FLOAT_EQ(90.0f, camera.GetFov());
    EXPECT_FLOAT_EQ(90.0f, camera.GetFieldOfView()) << "the device's value is stored";
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());
    // A camera of this type ignores the device's aspect of 2 even while playing and returns to the
    // screen's 1024 / 768.
    camera.SetCameraType(2);
    EXPECT_NEAR(1024.0f / 768.0f, camera.GetAspect(), 0.00001f);
    SetIsWorldPlaying(wasPlaying);
}
}

namespace
{
TEST_F(CameraConversionTest, SetupRenderPreparesFiltersAndDrawsIntoAnIntermediateTexture)
{
    Camera& camera = NewCamera();
    ImageFilters& filters = GetRenderLoopImageFilters(camera.GetRenderLoop());
    ShaderPassContext context;
    camera.SetupRender(context, kRenderFlagPrepareImageFilters);
    EXPECT_EQ(1, filters.prepareCalls);
    // Without the flag the count stays at 1, so preparing the filters is asked for anew with each
    // call.
    camera.SetupRender(context, 0);
    EXPECT_EQ(1, filters.prepareCalls);

    // An intermediate texture of the filters gives the render rectangle its own size.
    RenderTexture* intermediate = NewObject<RenderTexture>(RenderTexture::GetClassIDStatic());
    intermediate->SetWidth(64);
    intermediate->SetHeight(32);
    intermediate->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    camera.SetCurrentTargetTexture(intermediate);
    EXPECT_EQ(Rectf(0, 0, 64, 32), camera.GetRenderRectangle());
    // Compared as a difference, since the SetupRender calls above may have bound targets too.
    const int binds = device.CountCalls("SetRenderTargets");
    // The result tells whether the back buffer was bound, not whether the call worked, so false is
    // the right answer for a texture.
    EXPECT_FALSE(camera.ApplyRenderTexture()) << "a texture's surface is no back buffer";
    EXPECT_EQ(binds + 1, device.CountCalls("SetRenderTargets"));
    EXPECT_EQ(1, device.lastSetup.colorCount);
    // With the intermediate texture detached, the rectangle comes from the camera again and no
    // longer from the 64 by 32 texture.
    camera.SetCurrentTargetTexture(nullptr);
    EXPECT_EQ(camera.GetCameraRect(), camera.GetRenderRectangle());
}
}
