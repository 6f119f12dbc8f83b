// The object model's rect transform cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/RectTransformTestSupport.h"

// With no parent rect the anchors meet at the origin, and the rect starts at minus pivot times
// size: -0.5 * 100 = -50 on both axes.
TEST_F(RectTransformTest, AFreshRectTransformIsAHundredSquareAroundItsPivot)
{
    RectTransform& root = NewRect("Root");
    ExpectVector(Vector2f(0.5f, 0.5f), root.GetAnchorMin());
    ExpectVector(Vector2f(0.5f, 0.5f), root.GetAnchorMax());
    ExpectVector(Vector2f(100, 100), root.GetSizeDelta());
    ExpectVector(Vector2f(0.5f, 0.5f), root.GetPivot());
    ExpectRect(Rectf(-50, -50, 100, 100), root.CalculateRectInParentSpace());
    ExpectRect(Rectf(-50, -50, 100, 100), root.GetRect());

    // Under a plain transform the parent rect counts as empty too.
    Transform& plain = NewPlain("Plain");
    RectTransform& child = NewRect("Child", &plain);
    // Written straight into the fields, past the setters, so that position and rect disagree with
    // the layout until something computes them.
    child.m_LocalPosition = Vector3f(3, 4, 7);
    child.m_Rect = Rectf();
    ExpectRect(Rectf(-50, -50, 100, 100), child.CalculateRectInParentSpace());
    // x and y come from the layout and replace the 3 and 4; z has no part in it and keeps its 7.
    EXPECT_EQ(Vector3f(0, 0, 7), child.CalculateLocalPosition());
    {
        SCOPED_TRACE("an all-zero rect is computed on first use");
        ExpectRect(Rectf(-50, -50, 100, 100), child.GetRect());
    }
    // Asking for the rect also wrote the computed position back, where it had been (3, 4, 7).
    EXPECT_EQ(Vector3f(0, 0, 7), child.m_LocalPosition);

    // Rect transforms always hear kTransformChanged.
    EXPECT_EQ(1, child.m_WantsTransformChanged);
    // Says that no message is supported, which must not clear the flag: the layout depends on this
    // message even without a component that takes it.
    child.SupportedMessagesDidChange(0);
    EXPECT_EQ(1, child.m_WantsTransformChanged);
    EXPECT_EQ(0, child.GetDrivenProperties());
    EXPECT_EQ(0, child.GetDrivenByObject().GetInstanceID());
}

// The parent covers (-400, -300) to (400, 300) around its pivot. One child stretches over it and
// one hangs from its lower left corner, so that anchors, pivot and anchored position can each be
// followed in the numbers.
TEST_F(RectTransformTest, ChildrenAreLaidOutInTheParentRect)
{
    RectTransform& parent = NewRect("Parent");
    parent.SetSizeDelta(Vector2f(800, 600));
    ExpectRect(Rectf(-400, -300, 800, 600), parent.GetRect());

    RectTransform& stretched = NewRect("Stretched", &parent);
    stretched.SetAnchorMin(Vector2f(0, 0));
    stretched.SetAnchorMax(Vector2f(1, 1));
    // Between the anchors lie the parent's full 800 by 600, and the size delta is added to that.
    // Zero therefore means exactly the parent's size.
    stretched.SetSizeDelta(Vector2f(0, 0));
    ExpectRect(Rectf(-400, -300, 800, 600), stretched.GetRect());
    EXPECT_EQ(Vector3f(0, 0, 0), stretched.m_LocalPosition);
    // The area covered stays, but the pivot moves to its lower left corner. The local position
    // follows the pivot to (-400, -300), and the own rect, measured from the pivot, now starts at
    // 0.
    stretched.SetPivot(Vector2f(0, 0));
    EXPECT_EQ(Vector3f(-400, -300, 0), stretched.m_LocalPosition);
    ExpectRect(Rectf(0, 0, 800, 600), stretched.GetRect());

    RectTransform& corner = NewRect("Corner", &parent);
    corner.SetAnchorMin(Vector2f(0, 0));
    corner.SetAnchorMax(Vector2f(0, 0));
    corner.SetAnchoredPosition(Vector2f(10, 20));
    corner.SetSizeDelta(Vector2f(100, 50));
    corner.SetPivot(Vector2f(0, 1));
    // The anchor corner (-400, -300) plus (10, 20) puts the pivot at (-390, -280). A pivot of (0,
    // 1) lies on the top edge, so the rect begins 50 lower, at y = -330.
    ExpectRect(Rectf(-390, -330, 100, 50), corner.CalculateRectInParentSpace());
    EXPECT_EQ(Vector3f(-390, -280, 0), corner.m_LocalPosition);
    ExpectRect(Rectf(0, -50, 100, 50), corner.GetRect());

    Vector3f corners[4];
    // The order is lower left, upper left, upper right, lower right, relative to the pivot.
    corner.GetLocalCorners(corners);
    EXPECT_EQ(Vector3f(0, -50, 0), corners[0]);
    EXPECT_EQ(Vector3f(0, 0, 0), corners[1]);
    EXPECT_EQ(Vector3f(100, 0, 0), corners[2]);
    EXPECT_EQ(Vector3f(100, -50, 0), corners[3]);
    parent.SetPosition(Vector3f(1000, 0, 5));
    corner.GetWorldCorners(corners);
    // The parent's position is added to the corner's place in it: 1000 - 390 = 610 for the left
    // edge, and 100 more, 710, for the right. z comes from the parent.
    ExpectNear(Vector3f(610, -330, 5), corners[0]);
    ExpectNear(Vector3f(710, -280, 5), corners[2]);
}

// The tree holds two stretched levels, which follow the parent's size, and two branches that must
// stay silent: a child with a fixed size and one below a plain transform.
TEST_F(RectTransformTest, ADimensionChangeReachesChangedDescendantsDeepestFirst)
{
    RectTransform& parent = NewRect("Parent");
    parent.SetSizeDelta(Vector2f(800, 600));
    RectTransform& child = NewRect("Child", &parent);
    // The size delta stays at its default of 100, so the child is always 100 larger than its
    // parent. At 400 by 300 it measures 500 by 400 and starts at -0.5 times that, (-250, -200).
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    RectTransform& grandchild = NewRect("Grandchild", &child);
    grandchild.SetAnchorMin(Vector2f(0, 0));
    grandchild.SetAnchorMax(Vector2f(1, 1));
    RectTransform& fixed = NewRect("Fixed", &parent);
    Transform& plain = NewPlain("Plain", &parent);
    RectTransform& belowPlain = NewRect("BelowPlain", &plain);
    belowPlain.SetAnchorMin(Vector2f(0, 0));
    belowPlain.SetAnchorMax(Vector2f(1, 1));
    const Rectf belowPlainRect = belowPlain.GetRect();
    ExpectRect(Rectf(-50, -50, 100, 100), fixed.GetRect());
    // Building the tree may have sent messages of its own; they are dropped so that only the
    // resize below is compared.
    Heard().clear();

    parent.SetSizeDelta(Vector2f(400, 300));
    EXPECT_EQ((std::vector<std::string>{"Grandchild:OnRectTransformDimensionsChange",
                                        "Child:OnRectTransformDimensionsChange",
                                        "Parent:OnRectTransformDimensionsChange"}),
              Heard());
    ExpectRect(Rectf(-250, -200, 500, 400), child.GetRect());
    {
        SCOPED_TRACE("a plain transform stops the walk");
        ExpectRect(belowPlainRect, belowPlain.GetRect());
    }

    // An unchanged value sends nothing.
    Heard().clear();
    // Floats near 300 lie about 3e-5 apart, so 300.00001f rounds to exactly 300 and the setter
    // gets the value it already holds.
    parent.SetSizeDelta(Vector2f(400, 300.00001f));
    EXPECT_TRUE(Heard().empty());
}

TEST_F(RectTransformTest, ExtremeFiniteValuesLayOutToFinitePositionsAndRects)
{
    // Finite, but close to the largest float of about 3.4e38: adding or multiplying two such
    // values in single precision gives infinity, and the difference of two infinities is NaN.
    const float big = 3e38f;
    const float max = std::numeric_limits<float>::max();
    struct Case
    {
        const char* what;
        Vector2f anchorMin, anchorMax, anchored, sizeDelta, pivot;
    };
    const Case cases[] = {
        {"all 3e38", {big, big}, {big, big}, {big, big}, {big, big}, {big, big}},
        {"all -3e38", {-big, -big}, {-big, -big}, {-big, -big}, {-big, -big}, {-big, -big}},
        {"mixed signs", {-big, big}, {big, -big}, {big, -big}, {-big, big}, {big, big}},
        {"the largest float", {0, -max}, {max, 1}, {-max, max}, {max, max}, {-max, 1}},
        {"a huge size with a plain pivot", {0, 0}, {1, 1}, {0, 0}, {max, -max}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RectTransform& parent = NewRect("Parent");
        RectTransform& child = NewRect("Child", &parent);
        for (RectTransform* rect : {&parent, &child})
        {
            // The fields are set directly, so no layout runs on a half-filled set of values. The
            // empty rect marks the layout as not yet computed.
            rect->m_AnchorMin = c.anchorMin;
            rect->m_AnchorMax = c.anchorMax;
            rect->m_AnchoredPosition = c.anchored;
            rect->m_SizeDelta = c.sizeDelta;
            rect->m_Pivot = c.pivot;
            rect->m_Rect = Rectf();
        }
        // Awoken as loaded: the parent first, as the loader's queue sorts them.
        parent.AwakeFromLoad(kDidLoadFromDisk);
        child.AwakeFromLoad(kDidLoadFromDisk);
        for (RectTransform* rect : {&parent, &child})
        {
            SCOPED_TRACE(rect->GetGameObject().GetName());
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(std::isfinite(rect->m_LocalPosition[i])) << i << ": " << rect->m_LocalPosition[i];
            const Rectf& r = rect->m_Rect;
            EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height))
                << r.x << " " << r.y << " " << r.width << " " << r.height;
            // The stored values are laid out as they are, not changed.
            ExpectVector(c.anchored, rect->m_AnchoredPosition);
            // Keeping the results finite must not be done by clamping the inputs, so these are
            // compared with the case again.
            ExpectVector(c.sizeDelta, rect->m_SizeDelta);
        }
        // Moving it derives a finite anchored position again.
        child.SetLocalPosition(child.m_LocalPosition + Vector3f(1, 0, 0));
        const Vector2f& anchored = child.GetAnchoredPosition();
        EXPECT_TRUE(std::isfinite(anchored.x) && std::isfinite(anchored.y)) << anchored.x << " " << anchored.y;
        EXPECT_TRUE(std::isfinite(child.m_LocalPosition.x) && std::isfinite(child.m_LocalPosition.y));
    }
}

// The parent's rect is centred on its pivot and the child's anchors are in the middle, so local
// and anchored position have equal numbers here and can be compared directly.
TEST_F(RectTransformTest, MovingTheLocalPositionMovesTheAnchoredPosition)
{
    RectTransform& parent = NewRect("Parent");
    RectTransform& rect = NewRect("Rect", &parent);
    rect.SetLocalPosition(rect.m_LocalPosition + Vector3f(10, 0, 0));
    ExpectVector(Vector2f(10, 0), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector3f(10, 0, 0), rect.m_LocalPosition);

    rect.SetAnchoredPosition(Vector2f(100, 0));
    // Floats near 100 are about 7.6e-6 apart, so the sum rounds to exactly 100 and the anchored
    // position must not drift.
    rect.SetLocalPosition(Vector3f(100.0f + 1e-6f, 0, 0));
    EXPECT_EQ(100.0f, rect.GetAnchoredPosition().x);

    struct Case
    {
        float move;
        bool changes;
    };
    // The two cases bracket the smallest move that counts: 5e-5 is dropped and 1e-4 is taken over
    // in full. Each starts from zero, where floats can still hold such small steps.
    for (const Case& c : {Case{5e-5f, false}, Case{1e-4f, true}})
    {
        rect.SetAnchoredPosition(Vector2f(0, 0));
        rect.SetLocalPosition(Vector3f(c.move, 0, 0));
        EXPECT_EQ(c.changes ? c.move : 0.0f, rect.GetAnchoredPosition().x) << c.move;
    }

    // Moving through the world position goes the same way.
    parent.SetPosition(Vector3f(5, 5, 0));
    rect.SetAnchoredPosition(Vector2f(0, 0));
    rect.SetPosition(Vector3f(8, 9, 0));
    // The world target (8, 9) less the parent's (5, 5) leaves (3, 4).
    ExpectVector(Vector2f(3, 4), rect.GetAnchoredPosition());
}

TEST_F(RectTransformTest, SetWorldSpaceTakesTheRectSizeAndThePosition)
{
    RectTransform& rect = NewRect("Rect");
    // Only width and height of the rect are used; its corner at (0, 0) is not taken as an offset,
    // as the anchored position below shows.
    rect.SetWorldSpace(Vector3f(5, 7, 0), Rectf(0, 0, 200, 50));
    ExpectVector(Vector2f(200, 50), rect.GetSizeDelta());
    ExpectVector(Vector2f(5, 7), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector3f(5, 7, 0), rect.m_LocalPosition);

    Vector3f position;
    Rectf worldRect;
    rect.GetWorldSpace(position, worldRect);
    EXPECT_EQ(Vector3f(5, 7, 0), position);
    // The rect read back is relative to the pivot: -0.5 * 200 = -100 and -0.5 * 50 = -25.
    ExpectRect(Rectf(-100, -25, 200, 50), worldRect);

    // Re-parenting keeps the world position and the size.
    RectTransform& parent = NewRect("Parent");
    parent.SetSizeDelta(Vector2f(800, 600));
    parent.SetPosition(Vector3f(100, 0, 0));
    // The anchors coincide, so the new parent's 800 by 600 adds nothing to the size. Only the
    // anchored position has to change to hold the world position.
    ASSERT_TRUE(rect.SetParent(&parent, Transform::kKeepWorldPose));
    ExpectNear(Vector3f(5, 7, 0), rect.GetPosition());
    ExpectRect(Rectf(-100, -25, 200, 50), rect.GetRect());
}

TEST_F(RectTransformTest, SetWorldSpaceFromOverflowedWorldPositionsGivesNoNaN)
{
    // Under a parent scaled by 1e38 a child at x = 10 has no finite world
    // position: handing that position back (as re-parenting does) is no move.
    RectTransform& parent = NewRect("Parent");
    // 10 * 1e38 is 1e39, beyond the largest float, so the child's world position becomes infinite
    // while its local one stays finite.
    parent.SetLocalScale(Vector3f(1e38f, 1e38f, 1.0f));
    RectTransform& rect = NewRect("Rect", &parent);
    rect.SetLocalPosition(Vector3f(10, 20, 0));
    // Taken before the round trip, as the value that has to come back unchanged.
    const Vector2f anchored = rect.GetAnchoredPosition();
    Vector3f position;
    Rectf worldRect;
    rect.GetWorldSpace(position, worldRect);
    ASSERT_FALSE(std::isfinite(position.x)); // the world matrix overflowed
    rect.SetWorldSpace(position, worldRect);
    EXPECT_TRUE(std::isfinite(rect.GetAnchoredPosition().x));
    EXPECT_TRUE(std::isfinite(rect.GetAnchoredPosition().y));
    ExpectVector(anchored, rect.GetAnchoredPosition());

    // A finite move that overflows single precision is made in double precision.
    RectTransform& far = NewRect("Far");
    far.SetAnchoredPosition(Vector2f(-3e38f, 0));
    // Read again for this rect, so that the call below hands back its own size and changes only
    // the position.
    far.GetWorldSpace(position, worldRect);
    // The way from -3e38 to 3e38 is 6e38, too much for a float although both ends fit. The result
    // is again within range.
    far.SetWorldSpace(Vector3f(3e38f, 0, 0), worldRect);
    EXPECT_FLOAT_EQ(3e38f, far.GetAnchoredPosition().x);
}

TEST_F(RectTransformTest, DeactivatingForRemovalTellsTheHierarchy)
{
    RectTransform& rect = NewRect("Rect");
    NewRect("Child", &rect);
    NewPlain("Plain", &rect);
    // An ordinary deactivation is not a removal, so nothing may be heard yet.
    rect.Deactivate(Orvel::kNormalDeactivate);
    EXPECT_TRUE(Heard().empty());
    rect.Deactivate(Orvel::kWillDestroySingleComponentDeactivate);
    // The order runs from the parent down, the reverse of the dimension change, and the plain
    // transform is told as well.
    EXPECT_EQ((std::vector<std::string>{"Rect:OnRectTransformRemoved", "Child:OnRectTransformRemoved",
                                        "Plain:OnRectTransformRemoved"}),
              Heard());
}

TEST_F(RectTransformTest, WithoutASpriteFitSourceSmartResetChangesNothing)
{
    // The source is global, so the one in place is saved here and restored at the end of the test.
    const UI::SpriteFitSource saved = UI::GetSpriteFitSource();
    UI::SetSpriteFitSource(nullptr);
    RectTransform& rect = NewRect("Rect");
    rect.SetSizeDelta(Vector2f(3, 4));
    Heard().clear();
    rect.SmartReset();
    ExpectVector(Vector2f(3, 4), rect.GetSizeDelta());
    EXPECT_TRUE(Heard().empty());

    // A source that reports a sprite is what the smart reset fits.
    UI::SetSpriteFitSource([](Orvel::GameObject&, UI::SpriteFit& fit) {
        fit.hasSprite = true;
        fit.size = Vector2f(2, 1);
        // Centre (0.5, 0.25) and extents (1, 0.5) span (-0.5, -0.25) to (1.5, 0.75). The origin
        // lies 0.5 of 2 across and 0.25 of 1 up, which makes the pivot (0.25, 0.25), and the rect
        // starts at that lower corner.
        fit.bounds = AABB(Vector3f(0.5f, 0.25f, 0), Vector3f(1, 0.5f, 0));
        return true;
    });
    rect.SmartReset();
    ExpectVector(Vector2f(2, 1), rect.GetSizeDelta());
    ExpectVector(Vector2f(0.25f, 0.25f), rect.GetPivot());
    ExpectRect(Rectf(-0.5f, -0.25f, 2, 1), rect.GetRect());
    UI::SetSpriteFitSource(saved);
}

// Moves the five layout values away from their defaults first, so that a value forgotten by Reset
// shows up.
TEST_F(RectTransformTest, ResetRestoresTheDefaults)
{
    RectTransform& rect = NewRect("Rect");
    rect.SetAnchorMin(Vector2f(0, 0));
    rect.SetAnchorMax(Vector2f(1, 1));
    rect.SetSizeDelta(Vector2f(3, 3));
    rect.SetPivot(Vector2f(0, 0));
    rect.SetAnchoredPosition(Vector2f(9, 9));
    rect.Reset();
    ExpectVector(Vector2f(0.5f, 0.5f), rect.GetAnchorMin());
    ExpectVector(Vector2f(0.5f, 0.5f), rect.GetAnchorMax());
    ExpectVector(Vector2f(0, 0), rect.GetAnchoredPosition());
    ExpectVector(Vector2f(100, 100), rect.GetSizeDelta());
    ExpectVector(Vector2f(0.5f, 0.5f), rect.GetPivot());
}
