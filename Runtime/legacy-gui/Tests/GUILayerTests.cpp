/*
 * Checks which GUI elements a layer draws, in what order, and which one it reports under a point.
 * Elements enter and leave the shared set GUILayer::ms_GUIElements through delayed requests that
 * RenderGUILayer replays, so a test has to render once before it can expect a hit. Drawing is
 * observed through the capturing buffer, where the left edge of a grid tells which element was
 * drawn. The last test runs the delayed set by itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/legacy-gui/Tests/LegacyGUITestSupport.h"

namespace
{
using guitests::LegacyGUITest;

class GUILayerTest : public LegacyGUITest
{
protected:
    /// The left edge of each GUI texture grid drawn so far, in order.
    std::vector<float> DrawnLeftEdges()
    {
        std::vector<float> edges;
        for (const std::vector<GUIVertex>& chunk : layerDevice.Chunks().chunks)
        {
            // An element's grid has 4 x 4 vertices, so chunks of another size are passed over.
            // Vertex 0 lies in the grid's left column. Chunks pile up over several renders until a
            // test clears them.
            if (chunk.size() == 16)
                edges.push_back(chunk[0].x);
        }
        return edges;
    }
};

TEST_F(GUILayerTest, WithoutElementsNothingTouchesTheDevice)
{
    GUILayer& layer = NewLayerCamera();
    Texture2D* texture = NewImage(4, 4);
    // Disabled before the layer ever saw it: its add and its remove cancel out.
    NewElement(texture, Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 8, 8)).SetEnabled(false);
    // Drops the calls made during set-up, so that what remains comes from the render alone.
    layerDevice.calls.clear();
    layer.RenderGUILayer();
    EXPECT_TRUE(layerDevice.calls.empty());
    EXPECT_EQ(0, layerDevice.Chunks().requests);
    EXPECT_TRUE(GUILayer::ms_GUIElements->empty());
}

TEST_F(GUILayerTest, GreaterDepthIsDrawnLaterAndHit)
{
    GUILayer& layer = NewLayerCamera();
    Texture2D* texture = NewImage(4, 4);
    // Made in this order, the front element has the lower instance ID and comes first in the set.
    GUITexture& back = NewElement(texture, Vector3f(0.5f, 0.5f, 1), Rectf(0, 0, 40, 40));
    GUITexture& front = NewElement(texture, Vector3f(0.5f, 0.5f, 2), Rectf(10, 10, 40, 40));
    // Guards the set-up: with the IDs the other way round, the order of the set alone would give
    // the expected drawing order, and the test would prove nothing about depth.
    ASSERT_LT(front.GetInstanceID(), back.GetInstanceID());
    layer.RenderGUILayer();
    // Half of 640 is 320, plus the inset x of 0 or 10. The point (335, 255) lies in both boxes,
    // which start at (320, 240) and (330, 250).
    EXPECT_EQ((std::vector<float>{320, 330}), DrawnLeftEdges()) << "z 1 first, z 2 over it";
    EXPECT_EQ(&front, layer.HitTest(Vector2f(335, 255))) << "where both overlap";

    // At equal depth the element met first in the set wins the hit.
    GUITexture& level = NewElement(texture, Vector3f(0.5f, 0.5f, 2), Rectf(10, 10, 40, 40));
    layer.RenderGUILayer();
    // The set is sorted by instance ID and not by creation, so the expected winner is worked out
    // from the IDs.
    GUIElement* expected = front.GetInstanceID() < level.GetInstanceID() ? (GUIElement*)&front : &level;
    EXPECT_EQ(expected, layer.HitTest(Vector2f(335, 255)));
}

TEST_F(GUILayerTest, LayerTwoIsDrawnButNeverHit)
{
    GUILayer& layer = NewLayerCamera();
    // With every mask bit set, the mask cannot be the reason why the element on layer 2 is missed,
    // although it has the greater depth.
    CameraOf(layer).SetCullingMask(0xffffffffu);
    Texture2D* texture = NewImage(4, 4);
    GUITexture& back = NewElement(texture, Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 40, 40));
    NewElement(texture, Vector3f(0.5f, 0.5f, 5), Rectf(0, 0, 40, 40), 2);
    layer.RenderGUILayer();
    EXPECT_EQ(2u, DrawnLeftEdges().size()) << "the mask includes layer 2";
    EXPECT_EQ(&back, layer.HitTest(Vector2f(330, 250))) << "the element on layer 2 is passed over";
}

TEST_F(GUILayerTest, ElementsOutsideTheCullingMaskAreNotDrawn)
{
    GUILayer& layer = NewLayerCamera();
    // Clears bit 5 only, so layer 4 stays visible.
    CameraOf(layer).SetCullingMask(~(1u << 5));
    Texture2D* texture = NewImage(4, 4);
    NewElement(texture, Vector3f(0.2f, 0.2f, 0), Rectf(0, 0, 8, 8), 5);
    NewElement(texture, Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 8, 8), 4);
    layer.RenderGUILayer();
    EXPECT_EQ((std::vector<float>{320}), DrawnLeftEdges());
    // The masked element's box starts at (0.2 * 640, 0.2 * 480) = (128, 96) and is 8 pixels wide
    // and high, so the point is inside it.
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(130, 98))) << "nor hit";
}

TEST_F(GUILayerTest, ElementRectanglesAreHalfOpen)
{
    Texture2D* texture = NewImage(4, 4);
    // The box (100, 100, 50, 50) in a 640 x 480 camera.
    GUITexture& element = NewElement(texture, Vector3f(0, 0, 0), Rectf(100, 100, 50, 50));
    const Rectf camera(0, 0, 640, 480);
    const struct
    {
        float x, y;
        // The lower edges at 100 belong to the box and the upper edges at 150 do not, so adjoining
        // boxes never share a point.
        bool hit;
    } cases[] = {{100, 120, true},  {120, 100, true},    {100, 100, true}, {150, 120, false},
                 {120, 150, false}, {149.9f, 149.9f, true}, {99.9f, 120, false}, {120, 99.9f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.hit, element.HitTest(Vector2f(c.x, c.y), camera)) << c.x << ", " << c.y;

    // Through the layer, the same edges in screen pixels.
    GUILayer& layer = NewLayerCamera();
    layer.RenderGUILayer();
    EXPECT_EQ(&element, layer.HitTest(Vector2f(100, 100)));
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(150, 149)));
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(149, 150)));
}

TEST_F(GUILayerTest, PointsOutsideTheViewportHitNothing)
{
    GUILayer& layer = NewLayerCamera();
    // The camera covers the left half of the screen; the element would cover the point's scaled position.
    CameraOf(layer).SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    Texture2D* texture = NewImage(4, 4);
    // The box reaches far past the screen on all sides, so a miss below can come only from the
    // viewport test: x 400 is right of the 320 pixels the camera covers, and y 480 is one past the
    // last row.
    GUITexture& element = NewElement(texture, Vector3f(0.5f, 0.5f, 0), Rectf(-2000, -2000, 4000, 4000));
    layer.RenderGUILayer();
    EXPECT_EQ(&element, layer.HitTest(Vector2f(100, 100)));
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(400, 100)));
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(-1, 100)));
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(100, 480)));
}

TEST_F(GUILayerTest, AnElementEnabledWhileAnotherDrawsWaitsForTheNextFrame)
{
    GUILayer& layer = NewLayerCamera();
    Texture2D* texture = NewImage(4, 4);
    NewElement(texture, Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 8, 8));
    GUITexture& late = NewElement(texture, Vector3f(0.5f, 0.5f, 1), Rectf(100, 0, 8, 8));
    late.SetEnabled(false);
    // The element is enabled while the layer is drawing. The request is only queued, so the set
    // does not change during that pass.
    layerDevice.Chunks().onChunk = [&late] { late.SetEnabled(true); };
    layer.RenderGUILayer();
    layerDevice.Chunks().onChunk = nullptr;
    EXPECT_EQ((std::vector<float>{320}), DrawnLeftEdges());
    layer.RenderGUILayer();
    // The first 320 is from the frame before; the second frame adds 320 and 420.
    EXPECT_EQ((std::vector<float>{320, 320, 420}), DrawnLeftEdges());
}

TEST_F(GUILayerTest, SRGBWritingIsOffWhileDrawingAndRestored)
{
    GUILayer& layer = NewLayerCamera();
    NewElement(NewImage(4, 4), Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 8, 8));
    // Both starting values are tried, because a layer that restored a fixed value would pass with
    // one of them.
    for (bool before : {true, false})
    {
        layerDevice.sRGBWrite = before;
        layer.RenderGUILayer();
        EXPECT_EQ(before, layerDevice.sRGBWrite);
        ASSERT_FALSE(layerDevice.Chunks().sRGBWhileDrawn.empty());
        EXPECT_FALSE(layerDevice.Chunks().sRGBWhileDrawn.back());
    }
}

TEST_F(GUILayerTest, DestroyedElementsAreSkipped)
{
    GUILayer& layer = NewLayerCamera();
    Texture2D* texture = NewImage(4, 4);
    GUITexture& gone = NewElement(texture, Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 40, 40));
    const int goneID = gone.GetInstanceID();
    GUITexture& kept = NewElement(texture, Vector3f(0.5f, 0.5f, 0), Rectf(100, 0, 8, 8));
    layer.RenderGUILayer();
    DestroyObjectHighLevel(&gone.GetGameObject(), true);
    // A reference the set still holds to the destroyed element.
    PPtr<GUIElement> stale;
    stale.SetInstanceID(goneID);
    GUILayer::ms_GUIElements->add_delayed(stale);
    // Forgets the first render, so that the edges below come from the second one only.
    layerDevice.Chunks().chunks.clear();
    layer.RenderGUILayer();
    // The stale reference stays in the set beside the live element: it is skipped on each use, not
    // erased.
    EXPECT_EQ(2u, GUILayer::ms_GUIElements->size());
    EXPECT_EQ((std::vector<float>{420}), DrawnLeftEdges());
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(330, 250)));
    EXPECT_EQ(&kept, layer.HitTest(Vector2f(421, 241)));
}

TEST_F(GUILayerTest, HitTestSeesNoPendingAdd)
{
    GUILayer& layer = NewLayerCamera();
    GUITexture& element = NewElement(NewImage(4, 4), Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 40, 40));
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(330, 250)));
    // The hit test has not replayed the queue; the add still waits for the next render.
    EXPECT_EQ(1u, GUILayer::ms_GUIElements->pending_count());
    layer.RenderGUILayer();
    EXPECT_EQ(&element, layer.HitTest(Vector2f(330, 250)));
}

TEST(DelayedSetTest, RequestsReplayInOrder)
{
    delayed_set<int> set;
    set.add_delayed(3);
    set.add_delayed(1);
    set.remove_delayed(3);
    set.remove_delayed(7);
    set.add_delayed(1);
    EXPECT_TRUE(set.empty()) << "nothing before the replay";
    // Replayed step by step: {3}, {1, 3}, {1}, then removing the absent 7 and adding 1 again
    // change nothing.
    set.apply_delayed();
    EXPECT_EQ((std::vector<int>{1}), std::vector<int>(set.begin(), set.end()));
    EXPECT_EQ(0u, set.pending_count());
    set.add_delayed(-5);
    set.add_delayed(2);
    set.apply_delayed();
    // Compared as unsigned numbers, -5 would come last.
    EXPECT_EQ((std::vector<int>{-5, 1, 2}), std::vector<int>(set.begin(), set.end())) << "signed order";
}
}
