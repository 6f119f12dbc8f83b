/*
 * Checks what UpdateCanvasRectTransform writes into a canvas's RectTransform in the overlay,
 * camera and world-space modes. The tests put values into the canvas and rect fields directly, run
 * the update on a root canvas, then compare size, scale, position and pixel rectangle with numbers
 * worked out from the screen size, the scale factor and the camera. Other tests pin what the
 * update must leave alone: nested canvases, world-space rects, and a canvas whose camera sits
 * below it. The last loop covers repetition: a second update with unchanged input must cause no
 * change flags, no dirty renderers and no messages.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/UI/Tests/UITestSupport.h"

using namespace UI;

namespace
{
// The expected numbers rest on the 1280 x 720 screen given to the base fixture: a root that fills
// it has its centre at (640, 360). Tests that need other proportions resize the screen before they
// update the canvas.
class CanvasSizingTest : public UIScreenTest
{
protected:
    CanvasSizingTest() : UIScreenTest(1280, 720) {}

    // With a parent the camera goes on a UI object below it, otherwise on a plain GameObject of
    // its own. The position is set through SetPosition, and the added component is cast and
    // dereferenced without a check.
    Camera& NewCamera(const Vector3f& position, Orvel::GameObject* parent = nullptr)
    {
        Orvel::GameObject& go = parent != nullptr ? NewUIObject("Camera", parent) : NewGameObject("Camera");
        go.GetComponentTransform().SetPosition(position);
        return *static_cast<Camera*>(AddComponentUnchecked(go, ClassTraits_Camera::kClassID, nullptr, nullptr));
    }


};
}

TEST_F(CanvasSizingTest, OverlayRootFillsTheScreen)
{
    Orvel::GameObject& go = NewCanvasObject("Root");
    Canvas& canvas = CanvasOf(go);
    canvas.m_RenderMode = Canvas::kScreenSpaceOverlay;
    // The rect is sized in canvas units, so it is the screen divided by the scale factor: 1280 /
    // 0.5 = 2560 and 720 / 0.5 = 1440. The local scale of 0.5 brings it back to 1280 x 720 pixels.
    canvas.m_ScaleFactor = 0.5f;
    UI::RectTransform& rect = RectOf(go);
    // Anchor, pivot and rotation start away from their expected values, so the checks below prove
    // that the update resets them.
    rect.m_AnchorMin = Vector2f(0.3f, 0.3f);
    rect.m_Pivot = Vector2f(0, 1);
    go.GetComponentTransform().SetRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Vector2f(2560, 1440), rect.m_SizeDelta);
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), rect.GetLocalScale());
    EXPECT_EQ(Vector2f(640, 360), rect.m_AnchoredPosition);
    EXPECT_EQ(Vector2f(0, 0), rect.m_AnchorMin);
    EXPECT_EQ(Vector2f(0, 0), rect.m_AnchorMax);
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.m_Pivot);
    const Quaternionf rotation = rect.GetRotation();
    EXPECT_EQ(1.0f, rotation.w);
    EXPECT_EQ(0.0f, rotation.y);
    EXPECT_EQ(Rectf(0, 0, 1280, 720), canvas.GetPixelRect());
}

TEST_F(CanvasSizingTest, AnchorsCloseToZeroStay)
{
    Orvel::GameObject& go = NewCanvasObject("Root");
    Canvas& canvas = CanvasOf(go);
    canvas.m_RenderMode = Canvas::kScreenSpaceOverlay;
    UI::RectTransform& rect = RectOf(go);
    rect.m_AnchorMin = Vector2f(5e-5f, 0);
    // The anchors are reset only when they are noticeably off: 0.00005 survives unchanged, while
    // 0.0002 is put back to exactly 0. An exact comparison would fail the first check.
    rect.m_AnchorMax = Vector2f(0.0002f, 0);
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Vector2f(5e-5f, 0), rect.m_AnchorMin);
    EXPECT_EQ(Vector2f(0, 0), rect.m_AnchorMax);
}

TEST_F(CanvasSizingTest, CameraRootStandsInFrontOfItsCamera)
{
    // A screen taller than wide, with a height of 1000. At 90 degrees the view at distance 50 is 2
    // * 50 * tan(45°) = 100 units high, so one pixel is 0.1 units; the scale factor of 2 makes
    // that a local scale of 0.2. The size is 800 / 2 by 1000 / 2.
    GetHeadlessScreenManagerPtr()->SetSize(800, 1000);
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    camera.SetFov(90);
    Transform& cameraTransform = camera.GetGameObjectPtr()->GetComponentTransform();
    const Quaternionf turn(0, 0.6f, 0, 0.8f);
    cameraTransform.SetRotation(turn);
    Orvel::GameObject& go = NewCanvasObject("Root");
    Canvas& canvas = CanvasOf(go);
    canvas.m_RenderMode = Canvas::kScreenSpaceCamera;
    canvas.m_Camera = PPtr<Camera>(&camera);
    canvas.m_PlaneDistance = 50;
    canvas.m_ScaleFactor = 2;
    canvas.UpdateCanvasRectTransform(true);
    UI::RectTransform& rect = RectOf(go);
    EXPECT_NEAR(0.2f, rect.GetLocalScale().x, 1e-6f);
    EXPECT_EQ(Vector2f(400, 500), rect.m_SizeDelta);
    // The plane lies m_PlaneDistance along the camera's turned forward axis. The turn maps (0, 0,
    // 1) to (0.96, 0, 0.28), so the offset is (48, 0, 14) and the canvas ends up at (49, 2, 17).
    Matrix4x4f m;
    m.SetTR(Vector3f(0, 0, 0), turn);
    const Vector3f expected = Vector3f(1, 2, 3) + m.MultiplyVector3(Vector3f(0, 0, 50));
    const Vector3f position = rect.GetPosition();
    EXPECT_NEAR(expected.x, position.x, 1e-4f);
    EXPECT_NEAR(expected.z, position.z, 1e-4f);
    EXPECT_NEAR(turn.y, rect.GetRotation().y, 1e-6f);
    EXPECT_EQ(Rectf(0, 0, 800, 1000), canvas.GetPixelRect());

    // An orthographic camera of size 3 on 600 pixels: 0.01 units per pixel.
    GetHeadlessScreenManagerPtr()->SetSize(800, 600);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3);
    // Back to 1, so that the local scale is the plain units per pixel: 2 * 3 / 600 = 0.01. The
    // plane distance of 50 has no part in it for an orthographic camera.
    canvas.m_ScaleFactor = 1;
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_NEAR(0.01f, rect.GetLocalScale().x, 1e-7f);

    // A nested canvas reports its parent's pixel rectangle and keeps its own transform.
    Orvel::GameObject& nestedGo = NewCanvasObject("Nested", &go);
    Canvas& nested = CanvasOf(nestedGo);
    UI::RectTransform& nestedRect = RectOf(nestedGo);
    // A size that screen sizing would not produce, so an overwritten nested rect would be noticed.
    nestedRect.m_SizeDelta = Vector2f(7, 7);
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Rectf(0, 0, 800, 600), nested.GetPixelRect());
    EXPECT_EQ(Vector2f(7, 7), nestedRect.m_SizeDelta);
}

// Moving the canvas also moves a camera below it, so a canvas that followed such a camera would
// chase its own movement and drift with repeated updates.
TEST_F(CanvasSizingTest, CameraInsideTheCanvasIsNotFollowed)
{
    Orvel::GameObject& go = NewCanvasObject("Root");
    Camera& camera = NewCamera(Vector3f(0, 0, 0), &go);
    Canvas& canvas = CanvasOf(go);
    canvas.m_RenderMode = Canvas::kScreenSpaceCamera;
    canvas.m_Camera = PPtr<Camera>(&camera);
    go.GetComponentTransform().SetPosition(Vector3f(5, 5, 5));
    // Set after the canvas, since moving the parent carries the child along. The camera now stands
    // apart from the canvas, and following it would visibly change (5, 5, 5).
    camera.GetGameObjectPtr()->GetComponentTransform().SetPosition(Vector3f(9, 9, 9));
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Vector3f(5, 5, 5), RectOf(go).GetPosition());
}

TEST_F(CanvasSizingTest, WorldCanvasKeepsItsRectAndMissingCameraActsAsOverlay)
{
    Orvel::GameObject& go = NewCanvasObject("World");
    Canvas& canvas = CanvasOf(go);
    canvas.m_RenderMode = Canvas::kWorldSpace;
    UI::RectTransform& rect = RectOf(go);
    rect.m_SizeDelta = Vector2f(3, 4);
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Vector2f(3, 4), rect.m_SizeDelta);
    EXPECT_EQ(Vector3f(1, 1, 1), rect.GetLocalScale());

    // No camera was ever assigned, so the mode falls back to overlay behaviour and the same rect
    // that kept (3, 4) is now sized to the screen.
    canvas.m_RenderMode = Canvas::kScreenSpaceCamera;
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Vector2f(1280, 720), rect.m_SizeDelta);
    EXPECT_EQ(Vector2f(640, 360), rect.m_AnchoredPosition);
    EXPECT_EQ(Rectf(0, 0, 1280, 720), canvas.GetPixelRect());
}

TEST_F(CanvasSizingTest, ProjectionMapsTheScreenToClipSpace)
{
    Orvel::GameObject& go = NewCanvasObject("Root");
    Canvas& canvas = CanvasOf(go);
    canvas.m_RenderMode = Canvas::kScreenSpaceOverlay;
    canvas.UpdateCanvasRectTransform(true);
    const Matrix4x4f& projection = canvas.GetProjectionMatrix();
    // The canvas centre sits at the screen centre: canvas-space origin maps to clip (0, 0).
    const Vector3f centre = projection.MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_NEAR(0.0f, centre.x, 1e-6f);
    EXPECT_NEAR(0.0f, centre.y, 1e-6f);
    // With a scale factor of 1 the canvas units are pixels, so half the size, (640, 360), is the
    // corner and must land on clip (1, 1).
    const Vector3f corner = projection.MultiplyPoint3(Vector3f(640, 360, 0));
    EXPECT_NEAR(1.0f, corner.x, 1e-6f);
    EXPECT_NEAR(1.0f, corner.y, 1e-6f);
}

TEST_F(CanvasSizingTest, ASecondCallWithNothingChangedSendsNoTransformMessage)
{
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    for (int mode : {Canvas::kScreenSpaceOverlay, Canvas::kScreenSpaceCamera})
    {
        // The two passes use different names, and the message counts below add up both, so the
        // same sum works in either pass.
        Orvel::GameObject& go = NewCanvasObject(mode == Canvas::kScreenSpaceOverlay ? "Overlay" : "CameraRoot");
        Orvel::GameObject& element = NewUIObject("Element", &go, {ClassTraits_CanvasRenderer::kClassID});
        Canvas& canvas = CanvasOf(go);
        canvas.m_RenderMode = mode;
        canvas.m_Camera = PPtr<Camera>(&camera);
        canvas.m_ScaleFactor = 0.5f;
        // The first update and batch rebuild settle the canvas. The assertion makes sure the
        // renderer starts with no dirty flags; otherwise the zero check after the second update
        // would say nothing about that update.
        canvas.UpdateCanvasRectTransform(true);
        canvas.UpdateBatches(false);
        ASSERT_EQ(0, RendererOf(element).GetDirtyFlags()) << mode;
        // The first update may have set these flags, so they are cleared by hand before the call
        // under test.
        RectOf(go).m_HasChanged = false;
        RectOf(element).m_HasChanged = false;
        // The messages already heard are kept as a baseline, because the log is not cleared
        // between the passes.
        const int heard = CountHeard("Overlay", "OnRectTransformDimensionsChange") +
                          CountHeard("CameraRoot", "OnRectTransformDimensionsChange");

        canvas.UpdateCanvasRectTransform(true);
        EXPECT_FALSE(RectOf(go).m_HasChanged) << mode;
        EXPECT_FALSE(RectOf(element).m_HasChanged) << mode;
        EXPECT_EQ(0, RendererOf(element).GetDirtyFlags()) << mode;
        EXPECT_EQ(heard, CountHeard("Overlay", "OnRectTransformDimensionsChange") +
                             CountHeard("CameraRoot", "OnRectTransformDimensionsChange"))
            << mode;
    }
}

TEST_F(CanvasSizingTest, NestedCanvasKeepsItsRect)
{
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& nestedGo = NewCanvasObject("Nested", &root);
    CanvasOf(root).m_RenderMode = Canvas::kScreenSpaceOverlay;
    UI::RectTransform& rect = RectOf(nestedGo);
    rect.m_SizeDelta = Vector2f(3, 4);
    rect.m_AnchoredPosition = Vector2f(7, 8);
    // Only the root is updated. It takes the screen size, while the nested rect keeps its size,
    // anchored position and unit scale.
    CanvasOf(root).UpdateCanvasRectTransform(true);
    EXPECT_EQ(Vector2f(1280, 720), RectOf(root).m_SizeDelta);
    EXPECT_EQ(Vector2f(3, 4), rect.m_SizeDelta);
    EXPECT_EQ(Vector2f(7, 8), rect.m_AnchoredPosition);
    EXPECT_EQ(Vector3f(1, 1, 1), rect.GetLocalScale());
}
