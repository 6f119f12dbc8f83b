// Projecting world points to a viewport and back: a screen point unprojected at
// the distance its projection reported is the point again, for perspective and
// orthographic cameras, and points that cannot be placed are refused.

#include <gtest/gtest.h>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/RenderRecords/CameraUtil.h"

namespace
{
// The matrices that projecting and unprojecting take; clipToWorld must stay the inverse of
// worldToClip.
struct CameraMatrices
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
};

/// A camera at position looking down -z (the camera's own axes), with the given projection.
CameraMatrices MakeCamera(const Vector3f& position, const Matrix4x4f& projection)
{
    CameraMatrices m;
    m.cameraToWorld.SetTranslate(position);
    Matrix4x4f worldToCamera;
    // The camera is only moved, not rotated, so negating the translation inverts cameraToWorld.
    worldToCamera.SetTranslate(-position);
    // The product applies worldToCamera first and the projection second.
    MultiplyMatrices4x4(&projection, &worldToCamera, &m.worldToClip);
    InvertMatrix4x4_Full(m.worldToClip.GetPtr(), m.clipToWorld.GetPtr());
    return m;
}
}

TEST(CameraProjection, AProjectedPointUnprojectsToItselfAtItsReportedDistance)
{
    Matrix4x4f perspective, orthographic;
    // The aspect of 1.5 matches the 300 by 200 viewport below, whose corner is off the origin so
    // that a dropped x or y offset would show.
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    orthographic.SetOrtho(-8.0f, 8.0f, -4.0f, 4.0f, 0.3f, 1000.0f);
    const RectT<int> viewport(10, 20, 300, 200);
    // Given relative to the camera. The last point lies outside the perspective frustum: at depth
    // 0.5 the half-height is 0.5 * tan(30°), about 0.29, against its y of 0.5. Projection must
    // still succeed for it.
    const Vector3f points[] = {Vector3f(0.0f, 0.0f, -10.0f), Vector3f(1.5f, -0.75f, -4.0f),
                               Vector3f(-3.0f, 2.0f, -250.0f), Vector3f(0.25f, 0.5f, -0.5f)};
    for (const Matrix4x4f* projection : {&perspective, &orthographic})
    {
        const bool ortho = projection == &orthographic;
        const CameraMatrices camera = MakeCamera(Vector3f(2.0f, 1.0f, 5.0f), *projection);
        for (Vector3f point : points)
        {
            // Adding the camera's position turns the camera-relative point into a world point.
            point += Vector3f(2.0f, 1.0f, 5.0f);
            SCOPED_TRACE(testing::Message() << (ortho ? "orthographic " : "perspective ") << point.x << " "
                                            << point.y << " " << point.z);
            Vector3f screen;
            ASSERT_TRUE(CameraProject(point, camera.cameraToWorld, camera.worldToClip, viewport, screen, false));
            // The camera stands at z = 5 and looks down -z, so the first point, at world z = -5,
            // must report 10.
            EXPECT_NEAR(5.0f - point.z, screen.z, 1e-4f) << "the distance in front of the camera";
            Vector3f back;
            // The reported distance goes back in as screen.z, so this fails if the two functions
            // measure depth differently.
            ASSERT_TRUE(CameraUnProject(screen, camera.cameraToWorld, camera.clipToWorld, viewport, back, false));
            EXPECT_NEAR(point.x, back.x, 2e-3f);
            EXPECT_NEAR(point.y, back.y, 2e-3f);
            EXPECT_NEAR(point.z, back.z, 2e-3f);
        }
    }
}

TEST(CameraProjection, TheViewportsCentreAndCornersAreTheAxisAndTheFrustumsEdges)
{
    Matrix4x4f projection;
    // At 90 degrees and aspect 1 the frustum's half-width and half-height equal the depth.
    projection.SetPerspective(90.0f, 1.0f, 0.3f, 1000.0f);
    const CameraMatrices camera = MakeCamera(Vector3f(0.0f, 0.0f, 0.0f), projection);
    const RectT<int> viewport(0, 0, 200, 100);
    Vector3f screen;
    ASSERT_TRUE(CameraProject(Vector3f(0.0f, 0.0f, -7.0f), camera.cameraToWorld, camera.worldToClip, viewport,
                              screen, false));
    EXPECT_NEAR(100.0f, screen.x, 1e-3f);
    EXPECT_NEAR(50.0f, screen.y, 1e-3f);
    // At 90 degrees a point as far up as it is in front lies on the top edge.
    ASSERT_TRUE(CameraProject(Vector3f(3.0f, 3.0f, -3.0f), camera.cameraToWorld, camera.worldToClip, viewport,
                              screen, false));
    // x and y equal the depth of 3, so both clip coordinates are 1 after the divide, which maps to
    // the full width of 200 and height of 100.
    EXPECT_NEAR(200.0f, screen.x, 1e-3f);
    EXPECT_NEAR(100.0f, screen.y, 1e-3f);
}

TEST(CameraProjection, PointsThatCannotBePlacedAreRefusedAsZero)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    const CameraMatrices camera = MakeCamera(Vector3f(0.0f, 0.0f, 0.0f), projection);
    // Starts away from zero, so the zero expected below can only come from the call.
    Vector3f out(9.0f, 9.0f, 9.0f);
    // At z = 0 the perspective w is 0, so there is nothing to divide by.
    EXPECT_FALSE(CameraProject(Vector3f(4.0f, 2.0f, 0.0f), camera.cameraToWorld, camera.worldToClip,
                               RectT<int>(0, 0, 100, 100), out, false))
        << "a point in the camera's plane";
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), out);

    // Each rectangle lacks just one extent, so testing only the width or only the height would not
    // be enough.
    const RectT<int> empty[] = {RectT<int>(0, 0, 0, 100), RectT<int>(0, 0, 100, 0)};
    for (const RectT<int>& viewport : empty)
    {
        // Set again on each pass, because the previous refusal left zero here.
        out = Vector3f(9.0f, 9.0f, 9.0f);
        EXPECT_FALSE(CameraUnProject(Vector3f(1.0f, 1.0f, 5.0f), camera.cameraToWorld, camera.clipToWorld, viewport,
                                     out, false))
            << "an empty viewport " << viewport.width << "x" << viewport.height;
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), out);
    }
}
