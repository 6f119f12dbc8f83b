/*
 * Checks how two transforms meant for one game object are merged, and how duplicates on a prefab
 * are treated. MergeTransformComponents hands the source's place in the hierarchy to the
 * destination and copies its pose only on request. The tests write father and child links straight
 * into the fields, which lets them build one-sided or duplicate links. NewTransform derives
 * position and scale from one number, so the surviving values show which transform they came from.
 * Links made by hand are undone at the end of a test, before the fixture destroys the objects.
 */
#include "Runtime/Objects/Tests/GameObjectConsistencyTestSupport.h"

TEST_F(GameObjectConsistencyTest, AMergedIntoRectTransformStillHearsTransformChanges)
{
    // A plain transform takes over whether the merged one's game object
    // handles the message; a rect transform always hears it.
    struct Case
    {
        int srcClass;
        int srcWants;
        int dstClass;
        int dstWants;
    };
    // A rect destination ends at 1 whatever the source wanted. A plain destination takes the
    // source's value as it is: 0 stays 0, a rect source's 1 stays 1, and kSupportsTransformChanged
    // arrives as 8.
    const Case cases[] = {
        {kTransform, 0, kRectTransform, 1}, {kTransform, Orvel::kSupportsTransformChanged, kRectTransform, 1},
        {kRectTransform, 1, kTransform, 1}, {kTransform, Orvel::kSupportsTransformChanged, kTransform, 8},
        {kTransform, 0, kTransform, 0},
    };
    for (const Case& c : cases)
    {
        // The flag has to come out the same whether or not the pose is copied.
        for (bool copyValues : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << c.srcClass << " into " << c.dstClass
                                              << (copyValues ? " copying" : ""));
            Transform* src = NewTransform(c.srcClass, 1.0f);
            Transform* dst = NewTransform(c.dstClass, 2.0f);
            // Set by hand because these transforms sit on no game object from which the value
            // could be worked out.
            src->m_WantsTransformChanged = (uint8_t)c.srcWants;
            GameObject::MergeTransformComponents(*src, *dst, copyValues);
            EXPECT_EQ(c.dstWants, (int)dst->m_WantsTransformChanged);
        }
    }
}

TEST_F(GameObjectConsistencyTest, APrefabWithTwoTransformsIsReportedAndLeftAlone)
{
    Transform* first = NewTransform(kTransform, 1.0f);
    Transform* second = NewTransform(kTransform, 2.0f);
    GameObject& go = GameObjectWith({first, second});
    // Persistence is what makes the game object count as a prefab. It is switched off again before
    // the second half, which needs an ordinary object.
    go.SetIsPersistent(true);

    LogRecorder log;
    go.CheckConsistency();
    go.SetIsPersistent(false);

    EXPECT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(std::vector<std::string>{"Prefab has multiple Transform components! Removing them automatically would not be safe."},
              log.texts());
    // No longer persistent, the same object does lose its surplus transform: the component count
    // drops from 2 to 1, although the call returns false.
    EXPECT_TRUE(go.EnsureUniqueTransform(false, true) == false);
    EXPECT_EQ(1, go.GetComponentCount());
}

TEST_F(GameObjectConsistencyTest, MergingMovesTheHierarchyToTheDestination)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& sibling = NewGameObject("Sibling");
    // The sibling takes index 0 in the parent's list. When the source leaves and the destination
    // is appended, the list still has two entries and the destination is at index 1.
    Attach(sibling, parent);
    Transform* src = NewTransform(kTransform, 1.0f);
    Transform* dst = NewTransform(kTransform, 2.0f);
    Transform& parentTransform = parent.GetComponentTransform();
    src->m_Father = &parentTransform;
    parentTransform.m_Children.push_back(src);
    src->m_WantsTransformChanged = 1;

    GameObject& shared = NewGameObject("Shared");
    GameObject& own = NewGameObject("Own");
    Transform& sharedTransform = shared.GetComponentTransform();
    Transform& ownTransform = own.GetComponentTransform();
    // The three children cover the cases of the move: one the destination already lists, one only
    // the source has, and a null entry. The result holds the shared child once, then the own
    // child, and no null.
    src->m_Children.push_back(&sharedTransform);
    src->m_Children.push_back(&ownTransform);
    src->m_Children.push_back(nullptr);
    dst->m_Children.push_back(&sharedTransform);

    OrvelScene scene;
    // The destination starts as a scene root. Gaining a father must take it off the root list, so
    // the count goes from 1 to 0.
    OrvelScene::AddRootToScene(scene, *dst);
    ASSERT_EQ(1, scene.GetRootCount());

    GameObject::MergeTransformComponents(*src, *dst, false);

    EXPECT_EQ(nullptr, src->m_Father);
    EXPECT_EQ(&parentTransform, dst->m_Father);
    ASSERT_EQ(2u, parentTransform.m_Children.size());
    EXPECT_EQ(dst, parentTransform.m_Children[1]);
    EXPECT_EQ(0, scene.GetRootCount());
    EXPECT_EQ(1, dst->m_WantsTransformChanged);
    ASSERT_EQ(2u, dst->m_Children.size());
    EXPECT_EQ(&ownTransform, dst->m_Children[1]);
    EXPECT_EQ(dst, ownTransform.m_Father);
    EXPECT_TRUE(src->m_Children.empty());
    // The values were not to be copied, so the destination keeps the position NewTransform made
    // from 2.
    EXPECT_EQ(Vector3f(2.0f, 3.0f, 4.0f), dst->m_LocalPosition);
    // TearDown destroys game objects together with their hierarchy, while the destination is a
    // loose object tracked separately. The links between them are therefore cut first.
    dst->m_Father = nullptr;
    parentTransform.ClearChild(dst);
    dst->m_Children.clear();
    sharedTransform.m_Father = nullptr;
    ownTransform.m_Father = nullptr;
}

TEST_F(GameObjectConsistencyTest, MergingIntoAParentedDestinationDropsTheSource)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& other = NewGameObject("OtherParent");
    Transform* src = NewTransform(kTransform, 1.0f);
    Transform* dst = NewTransform(kTransform, 2.0f);
    Transform& parentTransform = parent.GetComponentTransform();
    src->m_Father = &parentTransform;
    parentTransform.m_Children.push_back(src);
    // Only the father is set and the other parent does not list this child, so clearing that one
    // field undoes the link at the end.
    dst->m_Father = &other.GetComponentTransform();

    GameObject::MergeTransformComponents(*src, *dst, true);

    EXPECT_TRUE(parentTransform.m_Children.empty());
    EXPECT_EQ(&other.GetComponentTransform(), dst->m_Father);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), dst->m_LocalPosition);
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), dst->m_LocalScale);
    // NewTransform left the mask at 0, so these bits all come from the merge. Rotation is among
    // them although neither rotation was changed after Reset.
    EXPECT_EQ(Transform::kChangedPosition | Transform::kChangedRotation | Transform::kChangedScale,
              dst->m_PendingChangeMask);
    dst->m_Father = nullptr;
}

TEST_F(GameObjectConsistencyTest, AnchoredPositionFollowsOnlyNoticeableDifferences)
{
    struct Case
    {
        float anchored;
        float position;
        bool changes;
    };
    // The tolerance grows with the size of the values: near 0 a difference of 1e-4 is already
    // noticed, while at 1e6 a difference of 0.5 is not and 2 is. The last case has equal
    // magnitudes with opposite signs and must still count as different.
    const Case cases[] = {
        {0.0f, 5e-5f, false},
        {0.0f, 1e-4f, true},
        {1e6f, 1e6f + 0.5f, false},
        {1e6f, 1e6f + 2.0f, true},
        {-3.0f, 3.0f, true},
    };
    for (const Case& c : cases)
    {
        Transform* src = NewTransform(kTransform, 0.0f);
        RectTransform* dst = static_cast<RectTransform*>(NewTransform(kRectTransform, 0.0f));
        // Setting the value without notification leaves the cached rect at its default, so a rect
        // that differs after the merge shows that the merge itself changed the anchored position.
        dst->SetAnchoredPositionWithoutNotification(Vector2f(c.anchored, c.anchored));
        src->m_LocalPosition = Vector3f(c.position, c.anchored, 0.0f);

        GameObject::MergeTransformComponents(*src, *dst, true);

        // A changed anchored position dirtied the rect, which computed it.
        EXPECT_EQ(c.changes, dst->m_Rect != Rectf()) << c.anchored << " " << c.position;
        // The comparison is exact: an unnoticed difference keeps the old anchored value instead of
        // taking over the nearly equal position. The y values agree from the start, so y is the
        // same in either case.
        EXPECT_EQ(c.changes ? c.position : c.anchored, dst->GetAnchoredPosition().x);
        EXPECT_EQ(c.anchored, dst->GetAnchoredPosition().y);
    }
}
