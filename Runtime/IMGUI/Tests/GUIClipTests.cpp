/*
 * Drives the GUI's clip stack through whole event passes and checks the mouse mapping, the cutting
 * of rectangles, the log messages and the matrices sent to the device. A balanced pass runs Begin,
 * then Push and Pop in pairs, then EndOnGUI, and one event object carries the mouse position
 * through these calls, rewritten on the way. GUIClipTest works on the stack alone, while
 * GUIClipRepaintTest adds a recording device and a 200 by 100 screen, because a repaint also loads
 * a projection, a view and a viewport.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUITestSupport.h"
#include "Runtime/RenderRecords/CameraUtil.h"

namespace
{
/// Keeps the projection, view and viewport it is given.
class MatrixRecordingDevice : public RecordingGfxDevice
{
public:
    // The getters return what was last set, so code that reads the projection or viewport back
    // sees the same values as the test.
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { projection = matrix; }
    const Matrix4x4f& GetProjectionMatrix() const override { return projection; }
    void SetViewMatrix(const Matrix4x4f& matrix) override { view = matrix; }
    void SetViewport(const RectT<int>& rect) override { viewport = rect; }
    RectT<int> GetViewport() const override { return viewport; }

    Matrix4x4f projection;
    Matrix4x4f view;
    RectT<int> viewport;
};

class GUIClipTest : public GUIStateTest
{
protected:
    GUIClipState& clip() { return state->m_ClipState; }
    void Begin(InputEvent::Type type, Vector2f mouse, Vector2f delta = Vector2f())
    {
        // Filled in before BeginOnGUI, which opens the pass from this event; the mouse position
        // set here is the one that the tests expect back once the clips are gone.
        event().type = type;
        event().mousePosition = mouse;
        event().delta = delta;
        clip().BeginOnGUI(event());
    }
};

TEST_F(GUIClipTest, PushMapsTheMouseIntoTheClipAndPopRestoresIt)
{
    Begin(InputEvent::kMouseDown, Vector2f(15, 20), Vector2f(1, 2));
    EXPECT_EQ(Vector2f(15, 20), event().mousePosition);
    EXPECT_TRUE(clip().GetEnabled());
    clip().Push(event(), RectT<float>(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    // The mouse becomes relative to the clip's corner: 15 - 10 = 5 and 20 - 10 = 10. The delta is
    // a distance, so moving the origin leaves it alone.
    EXPECT_EQ(Vector2f(5, 10), event().mousePosition);
    EXPECT_EQ(Vector2f(1, 2), event().delta);
    EXPECT_EQ(Vector2f(0, 0), clip().GetOffset());
    EXPECT_EQ(RectT<float>(10, 10, 100, 100), clip().GetTopRect());
    EXPECT_EQ(RectT<float>(0, 0, 100, 100), clip().GetVisibleRect());
    clip().Pop(event());
    EXPECT_EQ(Vector2f(15, 20), event().mousePosition);
    LogCapture log;
    // With the push popped, ending the pass logs nothing and also takes the root off the stack,
    // which leaves a count of 0.
    clip().EndOnGUI(event());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(0, clip().GetCount());
}

TEST_F(GUIClipTest, PushesAreCutToTheirParent)
{
    Begin(InputEvent::kMouseDown, Vector2f(0, 0));
    clip().Push(event(), RectT<float>(100, 100, 200, 200), Vector2f(0, 0), Vector2f(0, 0), false);

    // 20 left of the parent: cut, and the scroll shifts so local coordinates stay put.
    clip().Push(event(), RectT<float>(-20, 10, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // A copy, so the Pop below does not affect it. The child spans x from 100 - 20 = 80 to 130;
    // the cut at the parent's left edge of 100 leaves a width of 30 and puts the lost 20 into the
    // scroll.
    GUIClip top = clip().m_GUIClips.back();
    EXPECT_EQ(RectT<float>(100, 110, 30, 50), top.physicalRect);
    EXPECT_EQ(Vector2f(-20, 0), top.scrollOffset);
    EXPECT_EQ(Vector2f(-20, 0), top.globalScrollOffset);
    EXPECT_EQ(Vector2f(20, 0), clip().Clip(Vector2f(100, 110))); // the uncut rectangle started at 80
    EXPECT_EQ(Vector2f(0, 10), clip().GetOffset());
    clip().Pop(event());

    // Larger than the parent: cut to its far corner.
    clip().Push(event(), RectT<float>(50, 60, 500, 500), Vector2f(0, 0), Vector2f(0, 0), false);
    // The child starts at 100 + 50 = 150 and 100 + 60 = 160, and the parent ends at 300 on both
    // axes, which leaves 150 by 140.
    EXPECT_EQ(RectT<float>(150, 160, 150, 140), clip().m_GUIClips.back().physicalRect);
    clip().Pop(event());

    // Wholly outside: size 0.
    clip().Push(event(), RectT<float>(300, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    // The child would start at x 400, past the parent's end at 300, so its width is held at 0
    // instead of going negative. A clip of no width contains no mouse position.
    EXPECT_EQ(0.0f, clip().m_GUIClips.back().physicalRect.width);
    EXPECT_FALSE(clip().GetEnabled());
}

TEST_F(GUIClipTest, EnabledOnlyInsideTheTopClipEdgesExclusive)
{
    // The clip runs from 10 to 10 + 100 = 110. The near edge at 10 counts as inside, the far edge
    // at 110 does not.
    const struct
    {
        Vector2f mouse;
        bool enabled;
    } cases[] = {{{10, 10}, true}, {{109.5f, 109.5f}, true}, {{110, 50}, false}, {{50, 110}, false}, {{9, 50}, false}};
    for (const auto& c : cases)
    {
        Begin(InputEvent::kMouseMove, c.mouse);
        clip().Push(event(), RectT<float>(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_EQ(c.enabled, clip().GetEnabled()) << c.mouse.x << "," << c.mouse.y;
        clip().Pop(event());
        clip().EndOnGUI(event());
    }
}

TEST_F(GUIClipTest, ScrollWheelKeepsItsDelta)
{
    Begin(InputEvent::kScrollWheel, Vector2f(50, 50), Vector2f(0, 3));
    clip().Push(event(), RectT<float>(10, 10, 100, 100), Vector2f(5, 5), Vector2f(0, 0), false);
    EXPECT_EQ(Vector2f(0, 3), event().delta);
    // The scroll is taken off as well as the clip's position: 50 - 10 - 5 = 35.
    EXPECT_EQ(Vector2f(35, 35), event().mousePosition);
}

TEST_F(GUIClipTest, UnbalancedPushesAndPops)
{
    LogCapture log;
    Begin(InputEvent::kMouseDrag, Vector2f(40, 50), Vector2f(4, 5));
    clip().Push(event(), RectT<float>(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    clip().Push(event(), RectT<float>(10, 10, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    clip().Pop(event());
    // One clip is still pushed here. The pass logs the imbalance but must still hand back the
    // starting mouse position and delta, or the event would stay in the coordinates of the
    // forgotten clip.
    clip().EndOnGUI(event());
    EXPECT_EQ(1, log.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"));
    EXPECT_EQ(Vector2f(40, 50), event().mousePosition);
    EXPECT_EQ(Vector2f(4, 5), event().delta);

    // Popping the root, and ending on an empty stack.
    clip().EndThroughException();
    // The stack is empty by now, so not even the root is there to take off, and this counts as
    // popping too much.
    clip().EndOnGUI(event());
    EXPECT_EQ(1, log.Count("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"));
    Begin(InputEvent::kMouseDown, Vector2f(1, 1));
    clip().Pop(event());
    // The root stays when it is popped by hand: the call is logged and the count remains 1.
    EXPECT_EQ(1, log.Count("Invalid GUIClip stack popping"));
    EXPECT_EQ(1, clip().GetCount());

    // Used and ignored events skip the balance check.
    clip().Push(event(), RectT<float>(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    event().type = InputEvent::kUsed;
    clip().EndOnGUI(event());
    // The log runs over the whole test, so this 1 is still the message from the first imbalance.
    EXPECT_EQ(1, log.Count("GUI Error: You are pushing more"));

    clip().EndThroughException();
    // Push needs the root that BeginOnGUI puts down; without it the call is logged and nothing is
    // added.
    clip().Push(event(), RectT<float>(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(1, log.Count("GUIClip pushing empty stack not allowed."));
    EXPECT_EQ(0, clip().GetCount());
    EXPECT_TRUE(log.AllModesAre(1));
}

TEST_F(GUIClipTest, SingularMatrixIsRefused)
{
    Begin(InputEvent::kMouseDown, Vector2f(20, 20));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    // The mouse goes through the inverse of the matrix, so under a scale of 2 the position 20
    // reads 10. This is why a matrix without an inverse cannot be accepted.
    clip().SetMatrix(event(), scale);
    EXPECT_EQ(Vector2f(10, 10), event().mousePosition);

    LogCapture log;
    // One matrix flattens x and the other z. GUI points have no depth, but a z scale of 0 makes
    // the matrix just as impossible to invert.
    const Matrix4x4f flat[] = {Matrix4x4f().SetScale(Vector3f(0, 1, 1)), Matrix4x4f().SetScale(Vector3f(1, 1, 0))};
    for (const Matrix4x4f& matrix : flat)
    {
        clip().SetMatrix(event(), matrix);
        // The refused matrix changes nothing: the earlier scale of 2 stays in force, and so does
        // the mouse position derived from it.
        EXPECT_EQ(2.0f, clip().GetMatrix().Get(0, 0));
    }
    EXPECT_EQ(2, log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did "
                           "you scale by 0 on Z-axis?"));
    EXPECT_EQ(Vector2f(10, 10), event().mousePosition);
}

TEST(GUIClipProjectionTest, ZeroWGivesTheOrigin)
{
    Matrix4x4f m;
    // With the rest of the bottom row at 0, this element alone is the w that the point is divided
    // by. A w of 0 gives the origin instead of a division by zero; a w of 2 halves the point to
    // (2.5, 3).
    m[15] = 0.0f;
    EXPECT_EQ(Vector2f(0, 0), ProjectGUIPoint(m, Vector2f(5, 6)));
    m[15] = 2.0f;
    EXPECT_EQ(Vector2f(2.5f, 3.0f), ProjectGUIPoint(m, Vector2f(5, 6)));
}

TEST_F(GUIClipTest, RectangleClipAndUnclipAreNotInverses)
{
    Begin(InputEvent::kMouseDown, Vector2f(0, 0));
    clip().Push(event(), RectT<float>(10, 10, 200, 200), Vector2f(5, 5), Vector2f(0, 0), false);
    clip().Push(event(), RectT<float>(10, 10, 100, 100), Vector2f(3, 3), Vector2f(0, 0), false);
    const RectT<float> local(1, 2, 3, 4);
    const RectT<float> absolute = clip().Unclip(local);
    // The inner clip sits at 10 + 5 + 10 = 25, the outer scroll included. Unclip adds that and the
    // inner scroll: 1 + 3 + 25 = 29.
    EXPECT_EQ(RectT<float>(1 + 3 + 25, 2 + 3 + 25, 3, 4), absolute);
    // Clipping a rectangle takes off the scroll of both levels, 5 + 3 = 8, where Unclip added just
    // the inner 3: 29 - 25 - 8 = -4, short of 1 by the outer scroll of 5. Points do make the round
    // trip, as the next line shows.
    EXPECT_EQ(RectT<float>(1 - 5, 2 - 5, 3, 4), clip().Clip(absolute));
    EXPECT_EQ(Vector2f(1, 2), clip().Clip(clip().Unclip(Vector2f(1, 2))));
}

class GUIClipRepaintTest : public GUIClipTest
{
protected:
    void SetUp() override
    {
        GUIClipTest::SetUp();
        InitializeBuiltinShaderParamNames();
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        // A screen manager that already exists is used as it is; ownScreen keeps TearDown from
        // releasing one that this fixture did not make.
        if (GetScreenManagerPtr() == nullptr)
        {
            InitScreenManager();
            ownScreen = true;
        }
        GetHeadlessScreenManagerPtr()->SetSize(200, 100);
    }
    void TearDown() override
    {
        if (ownScreen)
            ReleaseScreenManager();
        // The device is a member of the fixture, so the global pointer to it has to go before the
        // fixture is destroyed.
        SetGfxDevice(nullptr);
        GUIClipTest::TearDown();
    }
    MatrixRecordingDevice device;
    bool ownScreen = false;
};

TEST_F(GUIClipRepaintTest, RepaintLoadsTheClipProjection)
{
    int slot = -1;
    // The slot is the index for GetMatrixParam below, so a failed lookup must stop the test here.
    ASSERT_TRUE(IsMatrixBuiltinParam("_GUIClipTextureMatrix", &slot));
    const float ppps[] = {1.0f, 2.0f};
    for (float ppp : ppps)
    {
        state->m_PixelsPerPoint = ppp;
        Begin(InputEvent::kRepaint, Vector2f(0, 0));
        clip().Push(event(), RectT<float>(20, 10, 100, 50), Vector2f(4, 6), Vector2f(0, 0), false);
        // Refers into the stack, so it has to be read before the Pop at the end of the loop body.
        const GUIClip& top = clip().m_GUIClips.back();
        EXPECT_EQ(RectT<int>(0, 0, 200, 100), device.viewport);
        EXPECT_TRUE(device.view.IsIdentity());

        // A clip point g lands at pixel ppp * (g + scroll + physical position - render offset), y down.
        const Vector2f points[] = {{0, 0}, {10, 5}, {-3, 7}};
        for (const Vector2f& g : points)
        {
            // For g = (0, 0) at one pixel per point this is (0 + 4 + 20, 0 + 6 + 10) = (24, 16),
            // so the device x is 24 / 200 * 2 - 1 = -0.76 and the device y is 1 - 16 / 100 * 2 =
            // 0.68.
            const Vector2f pixel = (g + top.scrollOffset + Vector2f(top.physicalRect.x, top.physicalRect.y)) * ppp;
            const Vector3f ndc = device.projection.MultiplyPoint3(Vector3f(g.x, g.y, 0));
            EXPECT_NEAR((pixel.x / 200.0f) * 2 - 1, ndc.x, 1e-4f) << ppp;
            EXPECT_NEAR(1 - (pixel.y / 100.0f) * 2, ndc.y, 1e-4f) << ppp;
        }
        // The clip rectangle is the visible part in clip coordinates.
        EXPECT_EQ(RectT<float>(-4, -6, 100, 50), GUIStyle::GetGUIClipRect());
        const Matrix4x4f& clipMatrix = device.GetBuiltinParamValues().GetMatrixParam(slot);
        EXPECT_FLOAT_EQ(0.875f / 100, clipMatrix.Get(0, 0));
        clip().Pop(event());
        clip().EndOnGUI(event());
    }
}

TEST_F(GUIClipRepaintTest, ClipRectMatrix)
{
    int slot = -1;
    ASSERT_TRUE(IsMatrixBuiltinParam("_GUIClipTextureMatrix", &slot));
    GUIStyle::SetGUIClipRect(RectT<float>(8, 2, 7, 28));
    const Matrix4x4f& m = device.GetBuiltinParamValues().GetMatrixParam(slot);
    // The rectangle is mapped to 0.0625 to 0.9375 of the clip texture, a span of 0.875. In x the
    // scale is 0.875 / 7 = 0.125 and the offset 0.0625 - 8 * 0.125 = -0.9375; in y they are 0.875
    // / 28 = 0.03125 and 0.0625 - 2 * 0.03125 = 0.
    EXPECT_FLOAT_EQ(0.125f, m.Get(0, 0));
    EXPECT_FLOAT_EQ(-0.9375f, m.Get(0, 3));
    EXPECT_FLOAT_EQ(0.03125f, m.Get(1, 1));
    EXPECT_FLOAT_EQ(0.0f, m.Get(1, 3));
    EXPECT_EQ(1.0f, m.Get(2, 2));
    EXPECT_EQ(1.0f, m.Get(3, 3));
}

TEST_F(GUIClipRepaintTest, AClipRectOfNoSizeMapsEveryPointOutsideWithFiniteValues)
{
    int slot = -1;
    ASSERT_TRUE(IsMatrixBuiltinParam("_GUIClipTextureMatrix", &slot));
    // Dividing 0.875 by a width or height of 0 would give an infinite scale, so these sizes need a
    // mapping of their own.
    const RectT<float> rects[] = {RectT<float>(8, 2, 7, 0), RectT<float>(0, 0, 0, 5), RectT<float>(0, 0, 0, 0),
                                  RectT<float>(3, 0, 7, 0)};
    for (const RectT<float>& rect : rects)
    {
        GUIStyle::SetGUIClipRect(rect);
        const Matrix4x4f& m = device.GetBuiltinParamValues().GetMatrixParam(slot);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(m.m_Data[i])) << "element " << i << " of " << rect.x << "," << rect.y;
        for (float p : {0.0f, rect.x, rect.y, 4.0f, 100.0f})
        {
            const Vector3f uv = m.MultiplyPoint3(Vector3f(p, p, 0));
            // The bounds count as inside. A scale of 0 with the usual offset of 0.0625 would
            // therefore put every point on the bound and fail, so the offset has to move out of
            // the range too.
            const bool insideX = uv.x >= 0.0625f && uv.x <= 0.9375f;
            const bool insideY = uv.y >= 0.0625f && uv.y <= 0.9375f;
            EXPECT_FALSE(insideX && insideY) << "point " << p << " shows through a clip of no size";
        }
    }
}
}
