// Pixel snapping of points and rectangles to a canvas's pixel grid and the
// screen-point tests against a rect transform's rectangle.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Runtime/UI/Tests/UITestSupport.h"

using namespace UI;

namespace
{
// Fixes the screen at 1920 x 1080. The literal coordinates in the tests depend on it, as an
// overlay root at scale 1 has its centre at (960, 540) in world space.
class RectTransformUtilityTest : public UIScreenTest
{
protected:
    RectTransformUtilityTest() : UIScreenTest(1920, 1080) {}

    /// An overlay root at scale 1 sized to the 1920 x 1080 screen: its
    /// rectangle starts at (-960, -540).
    Canvas& NewOverlayCanvas()
    {
        Orvel::GameObject& go = NewCanvasObject("Canvas");
        Canvas& canvas = CanvasOf(go);
        canvas.m_RenderMode = Canvas::kScreenSpaceOverlay;
        canvas.m_ScaleFactor = 1.0f;
        // The mode and scale are set before this call so that the rectangle it computes is the one
        // of an overlay at scale 1, where one canvas unit is one pixel.
        canvas.UpdateCanvasRectTransform(true);
        EXPECT_EQ(Rectf(-960, -540, 1920, 1080), RectOf(go).GetRect());
        return canvas;
    }

    /// An element under parent placed with its centre anchors at offset from
    /// the parent's centre.
    Orvel::GameObject& NewElement(const char* name, Orvel::GameObject& parent, const Vector2f& offset,
                                  const Vector2f& size = Vector2f(100, 100))
    {
        Orvel::GameObject& go = NewUIObject(name, &parent, {ClassTraits_CanvasRenderer::kClassID});
        UI::RectTransform& rect = RectOf(go);
        // With both anchors on one point the size delta is the full size, and with the pivot in
        // the middle the anchored position is the distance between the two centres.
        rect.SetAnchorMin(Vector2f(0.5f, 0.5f));
        rect.SetAnchorMax(Vector2f(0.5f, 0.5f));
        rect.SetPivot(Vector2f(0.5f, 0.5f));
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(offset);
        return go;
    }

};

const float kPixelTestNaN = std::numeric_limits<float>::quiet_NaN();
const float kPixelTestInfinity = std::numeric_limits<float>::infinity();
}

TEST_F(RectTransformUtilityTest, PointsSnapToTheCanvasPixelGrid)
{
    Canvas& canvas = NewOverlayCanvas();
    Orvel::GameObject& element = NewElement("Element", canvas.GetGameObject(), Vector2f(0, 0));
    Transform& transform = element.GetComponentTransform();
    struct Case
    {
        float scale;
        Vector2f point;
        Vector2f expected;
    };
    // At scale 2 the pixel value (20.6) is rounded against the corner in
    // canvas units: (floor(20.6 + 960 + 0.5) - 960) / 2 = 10.5.
    const Case cases[] = {
        {1, Vector2f(10.3f, 20.6f), Vector2f(10, 21)},
        {1, Vector2f(10.5f, 0), Vector2f(11, 0)},
        {1, Vector2f(-10.5f, -0.49f), Vector2f(-10, 0)},
        {2, Vector2f(10.3f, 10.3f), Vector2f(10.5f, 10.5f)},
        {2, Vector2f(10.2f, 0.1f), Vector2f(10, 0)},
    };
    // At scale 1 the corner (-960, -540) is whole, so the rounding is floor(x + 0.5): 10.5 gives
    // 11, -10.5 gives -10 and -0.49 gives 0. At scale 2, 10.2 is 20.4 pixels, which rounds to 20
    // and comes back as 10.
    for (const Case& c : cases)
    {
        // Only the factor changes. The canvas rectangle is not recomputed, so its corner stays at
        // (-960, -540) for the cases at scale 2.
        canvas.m_ScaleFactor = c.scale;
        const Vector2f snapped = PixelAdjustPoint(c.point, &transform, &canvas);
        EXPECT_FLOAT_EQ(c.expected.x, snapped.x) << c.scale << " " << c.point.x;
        EXPECT_FLOAT_EQ(c.expected.y, snapped.y) << c.scale << " " << c.point.y;
    }
}

TEST_F(RectTransformUtilityTest, AncestorsContributeTheirRoundingAtJustUnderHalf)
{
    Canvas& canvas = NewOverlayCanvas();
    Orvel::GameObject& canvasObject = canvas.GetGameObject();
    struct Case
    {
        float parentX;
        float scale;
        float expected;
    };
    // floor(0.9999) is 0: a parent half a pixel off contributes -0.5, where
    // rounding half up would give +0.5.
    const Case cases[] = {{0.3f, 1, -0.3f}, {0.5f, 1, -0.5f}, {0.7f, 1, 0.3f}, {0.3f, 2, 0.2f}, {0.25f, 2, -0.25f}};
    // With p the parent's offset and s the scale, the expected value is (floor(p * s + 0.4999) - p
    // * s) / s. For 0.3 at scale 2, 0.6 pixels rounds to 1, which is 0.4 pixels or 0.2 units more.
    // For 0.25 at scale 2, 0.5 pixels rounds to 0, which gives -0.25 units.
    for (const Case& c : cases)
    {
        Orvel::GameObject& parent = NewElement("Parent", canvasObject, Vector2f(0, 0));
        parent.GetComponentTransform().SetLocalPosition(Vector3f(c.parentX, 0, 0));
        Orvel::GameObject& element = NewElement("Element", parent, Vector2f(0, 0));
        // The expected values hold only for this parent offset, so the test stops here if adding
        // the child has moved the parent.
        ASSERT_NEAR(c.parentX, parent.GetComponentTransform().GetLocalPosition().x, 1e-5f);
        // Only transforms strictly between the start and the stop count. From the element that is
        // the parent; from the parent itself, in the second call, there is none, so the result is
        // zero although the parent sits off the grid.
        const Vector3f a = GetInheritedPixelAdjustment(&element.GetComponentTransform(), &RectOf(canvasObject), c.scale);
        EXPECT_NEAR(c.expected, a.x, 1e-5f) << c.parentX << " at " << c.scale;
        EXPECT_EQ(0.0f, a.y);
        EXPECT_EQ(0.0f, a.z);
        // The stop transform itself is not counted: the canvas root sits at (960, 540).
        EXPECT_EQ(Vector3f(0, 0, 0), GetInheritedPixelAdjustment(&parent.GetComponentTransform(),
                                                                 &RectOf(canvasObject), c.scale));
        // An element below the parent snaps to where the parent's rounding puts it.
        canvas.m_ScaleFactor = c.scale;
        const Vector2f snapped = PixelAdjustPoint(Vector2f(0, 0), &element.GetComponentTransform(), &canvas);
        const float canvasX = std::floor(c.parentX * c.scale + 0.4999f) / c.scale;
        // The parent's rounded place is rounded again as a point, and subtracting the parent's
        // offset turns the result back into the element's local space. For 0.7 at scale 1:
        // floor(1.1999) = 1, floor(1.5) = 1, and 1 - 0.7 = 0.3.
        EXPECT_NEAR(std::floor(canvasX * c.scale + 0.5f) / c.scale - c.parentX, snapped.x, 1e-4f) << c.parentX;
        // The canvas is shared by all cases, so the scale is put back before the next one places
        // its elements.
        canvas.m_ScaleFactor = 1.0f;
        DestroyObjectHighLevel(&parent);
    }
}

TEST_F(RectTransformUtilityTest, RectanglesGetWholePixelEdges)
{
    Canvas& canvas = NewOverlayCanvas();
    Orvel::GameObject& element = NewElement("Element", canvas.GetGameObject(), Vector2f(0, 0));
    UI::RectTransform& rect = RectOf(element);
    rect.SetSizeDelta(Vector2f(100.4f, 41.1f));
    // A rectangle starts at minus pivot times size, so these fractions put the lower corner at
    // (-50.3, -20.7) and the upper one at (50.1, 20.4).
    rect.SetPivot(Vector2f(50.3f / 100.4f, 20.7f / 41.1f));
    rect.SetAnchoredPosition(Vector2f(0, 0));
    const Rectf area = rect.GetRect();
    ASSERT_NEAR(-50.3f, area.x, 1e-4f);
    ASSERT_NEAR(-20.7f, area.y, 1e-4f);
    // In x the edges -50.3 and 50.1 go to -50 and 50, a width of 100. In y the edges -20.7 and
    // 20.4 go to -21 and 20, a height of 41.
    const Rectf snapped = PixelAdjustRect(&rect, &canvas);
    EXPECT_NEAR(-50, snapped.x, 1e-4f);
    EXPECT_NEAR(100, snapped.width, 1e-4f);
    EXPECT_NEAR(-21, snapped.y, 1e-4f);
    EXPECT_NEAR(41, snapped.height, 1e-4f);
}

TEST_F(RectTransformUtilityTest, CanvasesThatDoNotSnapGiveTheInputBack)
{
    Canvas& canvas = NewOverlayCanvas();
    Orvel::GameObject& element = NewElement("Element", canvas.GetGameObject(), Vector2f(0.25f, 0.75f));
    Transform& transform = element.GetComponentTransform();
    UI::RectTransform& rect = RectOf(element);
    rect.SetSizeDelta(Vector2f(10.3f, 20.7f));
    // The point, the element's offset and its size all lie off the pixel grid, so snapping that
    // still took place would show as a changed result.
    const Vector2f point(10.3f, 20.6f);
    const Rectf unchanged = rect.GetRect();

    // Null element or canvas.
    EXPECT_EQ(point, PixelAdjustPoint(point, nullptr, &canvas));
    EXPECT_EQ(point, PixelAdjustPoint(point, &transform, nullptr));
    // Without a rect transform there is no input rectangle to give back, so the answer is an empty
    // one. A null canvas still returns the element's own rectangle.
    EXPECT_EQ(Rectf(0, 0, 0, 0), PixelAdjustRect(nullptr, &canvas));
    EXPECT_EQ(unchanged, PixelAdjustRect(&rect, nullptr));
    // Scale 0.
    canvas.m_ScaleFactor = 0.0f;
    EXPECT_EQ(point, PixelAdjustPoint(point, &transform, &canvas));
    EXPECT_EQ(unchanged, PixelAdjustRect(&rect, &canvas));
    // Back to a usable scale, so that the world-space mode is the only reason left not to snap.
    canvas.m_ScaleFactor = 1.0f;
    // World space.
    canvas.m_RenderMode = Canvas::kWorldSpace;
    EXPECT_EQ(point, PixelAdjustPoint(point, &transform, &canvas));
    EXPECT_EQ(unchanged, PixelAdjustRect(&rect, &canvas));
    // A canvas whose game object has a plain transform.
    Orvel::GameObject& plain = NewGameObject("Plain");
    Canvas& plainCanvas = *static_cast<Canvas*>(AddComponentUnchecked(plain, ClassTraits_Canvas::kClassID, nullptr, nullptr));
    // Overlay mode would snap, which leaves the missing rect transform as the only cause of the
    // unchanged results below.
    plainCanvas.m_RenderMode = Canvas::kScreenSpaceOverlay;
    ASSERT_EQ(nullptr, plainCanvas.GetCanvasRectTransform());
    EXPECT_EQ(point, PixelAdjustPoint(point, &transform, &plainCanvas));
    EXPECT_EQ(unchanged, PixelAdjustRect(&rect, &plainCanvas));
}

// A NaN scale passes the scale test. A non-finite scale or point makes the
// projected w NaN, which the degenerate-matrix rule answers with 0
// coordinates: the results are finite, never a crash.
TEST_F(RectTransformUtilityTest, NonFiniteScalesAndPointsGiveZeroCoordinates)
{
    Canvas& canvas = NewOverlayCanvas();
    Orvel::GameObject& element = NewElement("Element", canvas.GetGameObject(), Vector2f(0, 0));
    Transform& transform = element.GetComponentTransform();
    for (float scale : {kPixelTestNaN, kPixelTestInfinity, -kPixelTestInfinity})
    {
        canvas.m_ScaleFactor = scale;
        EXPECT_EQ(Vector2f(0, 0), PixelAdjustPoint(Vector2f(1, 2), &transform, &canvas)) << scale;
        EXPECT_EQ(Rectf(0, 0, 0, 0), PixelAdjustRect(&RectOf(element), &canvas)) << scale;
    }
    canvas.m_ScaleFactor = 1.0f;
    for (float value : {kPixelTestNaN, kPixelTestInfinity, -kPixelTestInfinity})
    {
        // The finite 3.2 comes back as 0 as well: w depends on both coordinates, so one non-finite
        // component spoils the pair.
        EXPECT_EQ(Vector2f(0, 0), PixelAdjustPoint(Vector2f(value, 3.2f), &transform, &canvas)) << value;
        EXPECT_EQ(Vector2f(0, 0), PixelAdjustPoint(Vector2f(3.2f, value), &transform, &canvas)) << value;
    }
}

TEST_F(RectTransformUtilityTest, ScreenPointsWithoutACameraCompareWithWorldPositions)
{
    Canvas& canvas = NewOverlayCanvas();
    // Centred at (960 + 100, 540 + 50) on the screen, 200 x 100.
    Orvel::GameObject& element = NewElement("Element", canvas.GetGameObject(), Vector2f(100, 50), Vector2f(200, 100));
    UI::RectTransform& rect = RectOf(element);
    const float left = 960 + 100 - 100;
    struct Case
    {
        Vector2f point;
        bool inside;
        float distance;
    };
    // The rectangle spans x 960 to 1160 and y 540 to 640. The point (957, 644) is 3 off in x and 4
    // off in y, hence 5 from the corner. Inside, the distance is 0 and not the way to the nearest
    // edge, as the point one pixel in from the left shows.
    const Case cases[] = {
        {Vector2f(left - 3, 590), false, 3},
        {Vector2f(left + 1, 590), true, 0},
        {Vector2f(1060, 590), true, 0},
        {Vector2f(1060, 640 + 4), false, 4},
        {Vector2f(left - 3, 640 + 4), false, 5},
    };
    // Local corners around the centre pivot, listed around the outline so that neighbours in the
    // array share an edge. They are moved to world space below, which for this overlay canvas
    // matches screen pixels.
    Vector3f corners[4] = {Vector3f(-100, -50, 0), Vector3f(-100, 50, 0), Vector3f(100, 50, 0), Vector3f(100, -50, 0)};
    for (Vector3f& corner : corners)
        corner = rect.TransformPoint(corner);
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.inside, PointInRectangle(c.point, &rect, nullptr)) << c.point.x << ", " << c.point.y;
        EXPECT_NEAR(c.distance, DistanceToRectangle(corners, c.point), 1e-4f) << c.point.x << ", " << c.point.y;
    }
    // The point is the rectangle's centre, so only the null rect transform can make the answer
    // false.
    EXPECT_FALSE(PointInRectangle(Vector2f(1060, 590), nullptr, nullptr));
}

TEST_F(RectTransformUtilityTest, ARotatedRectangleIsTestedByItsTurnedEdges)
{
    Canvas& canvas = NewOverlayCanvas();
    Orvel::GameObject& element = NewElement("Element", canvas.GetGameObject(), Vector2f(0, 0), Vector2f(100, 100));
    Transform& transform = element.GetComponentTransform();
    // A turn of 45 degrees about z. A quaternion holds the sine and cosine of half the angle,
    // hence the division by 2.
    transform.SetLocalRotation(Quaternionf(0, 0, std::sin(0.25f * 3.14159265f / 2), std::cos(0.25f * 3.14159265f / 2)));
    UI::RectTransform& rect = RectOf(element);
    // The turned square's corners are 70.7 from the centre (960, 540) along
    // the axes; the axis box's corner at (+49, +49) lies outside it.
    EXPECT_TRUE(PointInRectangle(Vector2f(960 + 65, 540), &rect, nullptr));
    EXPECT_TRUE(PointInRectangle(Vector2f(960, 540 - 65), &rect, nullptr));
    // In the turned square the two offsets may add up to at most 70.7. Here they add up to 98,
    // although the unturned square, which reaches 50 along each axis, would contain the point.
    EXPECT_FALSE(PointInRectangle(Vector2f(960 + 49, 540 + 49), &rect, nullptr));
    EXPECT_FALSE(PointInRectangle(Vector2f(960 + 75, 540), &rect, nullptr));
}

TEST_F(RectTransformUtilityTest, APerspectiveCameraTestsTheRayThroughTheScreenPoint)
{
    Orvel::GameObject& canvasObject = NewCanvasObject("World");
    Canvas& canvas = CanvasOf(canvasObject);
    canvas.m_RenderMode = Canvas::kWorldSpace;
    UI::RectTransform& canvasRect = RectOf(canvasObject);
    canvasRect.SetSizeDelta(Vector2f(4, 2));
    canvasRect.SetPosition(Vector3f(0, 0, 10));
    Orvel::GameObject& cameraObject = NewGameObject("Camera");
    Camera& camera = *static_cast<Camera*>(AddComponentUnchecked(cameraObject, ClassTraits_Camera::kClassID, nullptr, nullptr));
    camera.SetOrthographic(false);
    const Vector3f centre = canvasRect.TransformPoint(Vector3f(0, 0, 0));
    // Half of the 4 x 2 size is (2, 1), so this point lies half a unit past the edge on both axes,
    // still in the canvas plane.
    const Vector3f beyond = canvasRect.TransformPoint(Vector3f(2.5f, 1.5f, 0));
    // The screen points come from the camera's own projection, so the test needs no assumption
    // about its field of view or the screen size.
    const Vector3f centreOnScreen = camera.WorldToScreenPoint(centre);
    const Vector3f beyondOnScreen = camera.WorldToScreenPoint(beyond);
    EXPECT_TRUE(PointInRectangle(Vector2f(centreOnScreen.x, centreOnScreen.y), &canvasRect, &camera));
    EXPECT_FALSE(PointInRectangle(Vector2f(beyondOnScreen.x, beyondOnScreen.y), &canvasRect, &camera));
}

TEST(RectTransformUtilityDistance, PointToSegmentMeasuresToTheNearestPointOfTheSegment)
{
    struct Case
    {
        Vector3f p, a, b;
        float expected;
    };
    // With t the position of p's projection along a to b, (5, 4) has t = 0.5 and is 4 from (5, 0),
    // while (13, 4) has t = 1.3, is held at b and is 5 away. When a equals b the segment has no
    // length to divide by, and the distance is the one to that point.
    const Case cases[] = {
        {Vector3f(3, 4, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 5},    // a = b
        {Vector3f(-3, 4, 0), Vector3f(0, 0, 0), Vector3f(10, 0, 0), 5},  // t < 0: to a
        {Vector3f(13, 4, 0), Vector3f(0, 0, 0), Vector3f(10, 0, 0), 5},  // t > 1: to b
        {Vector3f(5, 4, 0), Vector3f(0, 0, 0), Vector3f(10, 0, 0), 4},   // between
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(10, 0, 0), 0},   // on a
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, DistancePointToLineSegment(c.p, c.a, c.b)) << c.p.x << ", " << c.p.y;
}
