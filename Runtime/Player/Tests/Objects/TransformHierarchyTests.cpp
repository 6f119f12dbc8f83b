/*
 * Exercises Transform's hierarchy and its change notification through the TransformTest fixture. A
 * test builds small trees with NewTransform and NewChild, whose last argument chooses what a game
 * object hears, calls one operation, and compares both the links and the recorded messages.
 * TakeHeard returns the recorded messages and empties the record, so tests call it after the setup
 * and again between steps. Change messages carry a bit mask, and many expectations rest on how
 * that mask combines the bits just sent with bits still pending on a Transform. Tests that leave
 * one-sided links mend them by hand before the fixture cleans up.
 */
#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include <algorithm>
#include <functional>

#include "Runtime/Objects/OrvelScene.h"

namespace
{
// Compared for exact equality with the text SetParent logs, so the two must change together.
const char* const kActivatingMessage = "Cannot change GameObject hierarchy while activating or deactivating the parent.";

// SetParent's result tells whether the requested father is in place afterwards, not whether
// something moved. A request that is already fulfilled returns true, and one that would close a
// loop returns false.
TEST_F(TransformTest, ReparentingThatChangesNothingOrWouldLoopIsAnsweredWithoutMessages)
{
    Transform& root = NewTransform("Root", kListener);
    Transform& child = NewChild("Child", root, kListener);
    Transform& grandchild = NewChild("Grandchild", child, kListener);
    TakeHeard();

    // The rows share one tree and run under both pose options in turn, which works because no row
    // may alter the links. The checks after each row confirm that the next one starts from the
    // same state.
    struct Case
    {
        const char* what;
        Transform* t;
        Transform* father;
        bool result;
    } cases[] = {
        {"the current father", &child, &root, true},
        {"a root to no father", &root, nullptr, true},
        {"under its own grandchild", &root, &grandchild, false},
        {"under its own child", &child, &grandchild, false},
        {"under itself", &child, &child, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (Transform::SetParentOption option : {Transform::kKeepWorldPose, Transform::kKeepLocalPose})
            EXPECT_EQ(c.result, c.t->SetParent(c.father, option));
        EXPECT_EQ(nullptr, root.GetParent());
        EXPECT_EQ(&root, child.GetParent());
        EXPECT_EQ(&child, grandchild.GetParent());
        EXPECT_EQ(std::vector<std::string>{"Child"}, Names(root.m_Children));
        EXPECT_EQ(std::vector<std::string>{"Grandchild"}, Names(child.m_Children));
        EXPECT_TRUE(TakeHeard().empty());
    }
}

// T is a kListener and hears change masks, while the kObserver objects hear only the hierarchy
// messages. That is why "Below" has no Changed entry although it moves together with T.
TEST_F(TransformTest, ReparentingSendsItsMessagesInOrderAndKeepsTheLocalPoseUnlessAsked)
{
    Transform& oldFather = NewTransform("Old", kObserver);
    Transform& newFather = NewTransform("New", kObserver);
    Transform& t = NewChild("T", oldFather, kListener);
    NewChild("Below", t, kObserver);
    t.SetLocalPosition(Vector3f(1, 2, 3));
    TakeHeard();

    EXPECT_TRUE(t.SetParent(&newFather, Transform::kKeepLocalPose));
    // The announcement before the move goes down the subtree first, then come the change, the
    // announcement after the move, and last the two fathers, old before new. With the local pose
    // kept the mask is 0x2b, which is 0x20 | 0x0b. The next test, which keeps the world pose, sees
    // 0x20 alone.
    const std::vector<HeardMessage> expected = {
        Heard("T", "OnBeforeTransformParentChanged"), Heard("Below", "OnBeforeTransformParentChanged"),
        Changed("T", 0x2b),                            Heard("T", "OnTransformParentChanged"),
        Heard("Below", "OnTransformParentChanged"),    Heard("Old", "OnTransformChildrenChanged"),
        Heard("New", "OnTransformChildrenChanged"),
    };
    EXPECT_EQ(expected, TakeHeard());
    EXPECT_EQ(Vector3f(1, 2, 3), t.GetLocalPosition());
    EXPECT_TRUE(oldFather.m_Children.empty());
    EXPECT_EQ(std::vector<std::string>{"T"}, Names(newFather.m_Children));

    // Silently: the lists change, nobody hears of it.
    EXPECT_TRUE(t.SetParent(&oldFather, Transform::kParentSilently));
    EXPECT_TRUE(TakeHeard().empty());
    EXPECT_EQ(&oldFather, t.GetParent());
    // Even a silent move has to drop the cached world matrix, since it was computed under the
    // former father. Without this GetPosition could return a stale result.
    EXPECT_FALSE(t.m_WorldMatrixCacheValid);
}

// Both fathers have uniform scales, so a local scale exists under the new father that reproduces
// the old world scale. T's lossy scale is 2 * (1, 3, 1) = (2, 6, 2), and under a father scaled by
// 0.5 that needs a local scale of (4, 12, 4).
TEST_F(TransformTest, KeepingTheWorldPoseRestoresPositionRotationAndScale)
{
    Transform& from = NewTransform("From");
    from.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.38268343f, 0, 0.9238795f), Vector3f(2, 2, 2));
    Transform& to = NewTransform("To");
    to.SetLocalTRS(Vector3f(-4, 0, 5), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f));
    Transform& t = NewChild("T", from, kListener);
    t.SetLocalTRS(Vector3f(0, 1, 0), Quaternionf(0.70710678f, 0, 0, 0.70710678f), Vector3f(1, 3, 1));
    TakeHeard();

    // The world values must be read before the move, because afterwards they are computed through
    // the new father.
    const Vector3f position = t.GetPosition();
    const Quaternionf rotation = t.GetRotation();
    const Vector3f lossy = t.GetWorldScaleLossy();
    EXPECT_TRUE(t.SetParent(&to, Transform::kKeepWorldPose));
    ExpectNear(position, t.GetPosition());
    ExpectSameRotation(rotation, t.GetRotation());
    ExpectNear(lossy, t.GetWorldScaleLossy());
    // The pending bits were consumed earlier: only the parent bit is reported.
    ASSERT_FALSE(HeardMessages().empty());
    // Index 1 is the change message, because index 0 holds OnBeforeTransformParentChanged.
    EXPECT_EQ(Changed("T", 0x20), TakeHeard()[1]);
}

// The refusal works in both directions: a child may not leave a father in the middle of
// deactivation, and an outside Transform may not enter it. The attempts are made from a component
// callback, which runs while Deactivate is still on the stack.
TEST_F(TransformTest, ReparentingIsRefusedWhileAFatherIsBeingActivated)
{
    Transform& father = NewTransform("Father");
    Transform& other = NewTransform("Other");
    Transform& child = NewChild("Child", father);
    JournalComponent* watcher = NewJournalComponent("watcher");
    father.GetGameObject().AddComponentInternal(watcher);

    LogRecorder log;
    // Both flags start as true, so the test also fails if the callback does not run at all.
    bool moved = true;
    bool movedIn = true;
    // The lambda captures locals by reference, which holds here because Deactivate calls it before
    // this function returns.
    watcher->onDeactivate = [&]() {
        moved = child.SetParent(&other, Transform::kKeepWorldPose);
        movedIn = other.SetParent(&father, Transform::kKeepWorldPose);
    };
    father.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_FALSE(moved);
    EXPECT_FALSE(movedIn);
    EXPECT_EQ(&father, child.GetParent());
    EXPECT_EQ(nullptr, other.GetParent());
    ASSERT_EQ(2u, log.entries().size());
    // The mode is a set of flags, so it is masked before the comparison and further flags may be
    // present.
    for (const LogRecorder::Entry& entry : log.entries())
    {
        EXPECT_EQ(kActivatingMessage, entry.text);
        EXPECT_EQ(kLogModeError, entry.mode & kLogModeError);
    }
    // Each error is attached to the Transform that was asked to move, not to the father being
    // deactivated. The order of entries follows the two calls in the callback.
    EXPECT_EQ(child.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_EQ(other.GetInstanceID(), log.entries()[1].instanceID);
}

// Unlike the refusal during activation, this one logs nothing. It applies whether the doomed
// object is the one to be moved or the new father.
TEST_F(TransformTest, AGameObjectBeingDestroyedIsNotReparented)
{
    Transform& father = NewTransform("Father");
    Transform& doomed = NewTransform("Doomed");
    Transform& t = NewTransform("T");
    doomed.GetGameObject().WillDestroyGameObject();
    LogRecorder log;
    EXPECT_FALSE(doomed.SetParent(&father, Transform::kKeepWorldPose));
    EXPECT_FALSE(t.SetParent(&doomed, Transform::kKeepWorldPose));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(father.m_Children.empty());
    EXPECT_TRUE(doomed.m_Children.empty());

    // A Transform of no game object takes no part in the hierarchy.
    Transform* loose = NewObject<Transform>(ClassTraits_Transform::kClassID);
    loose->Reset();
    EXPECT_FALSE(loose->SetParent(&father, Transform::kKeepWorldPose));
}

// A child finds its scene through its root, so moving a subtree changes the scene of everything
// below it without touching the children's own links. The root counts show which Transforms are
// linked into a scene's list themselves.
TEST_F(TransformTest, RootsJoinTheActiveSceneAndLeaveTheirScene)
{
    OrvelScene sceneA;
    OrvelScene sceneB;
    Transform& father = NewTransform("Father");
    Transform& child = NewChild("Child", father);
    OrvelScene::AddRootToScene(sceneA, father);
    EXPECT_EQ(&sceneA, child.GetScene());
    EXPECT_EQ(&sceneA, father.GetScene());

    // Beginning the integration makes sceneB the active scene, and that is where a Transform goes
    // when it loses its father. Hence child leaves sceneA for sceneB below, although its former
    // father stays in sceneA.
    GetSceneManager().BeginIntegrateMainThread(sceneB);
    EXPECT_EQ(&sceneB, GetSceneManager().GetActiveScene());
    EXPECT_TRUE(child.SetParent(nullptr, Transform::kKeepWorldPose));
    EXPECT_TRUE(child.m_SceneRootLink.IsInList());
    EXPECT_EQ(&sceneB, child.GetScene());
    EXPECT_EQ(1, sceneA.GetRootCount());
    EXPECT_EQ(1, sceneB.GetRootCount());

    // A root that gets a father leaves its scene's list.
    EXPECT_TRUE(father.SetParent(&child, Transform::kKeepWorldPose));
    EXPECT_EQ(0, sceneA.GetRootCount());
    // The scene is now found through child, the new root, so father reports sceneB without being
    // in its list.
    EXPECT_EQ(&sceneB, father.GetScene());

    // A root awoken by code joins the scene being integrated, one with a father does not.
    Transform& fresh = NewTransform("Fresh");
    EXPECT_EQ(&sceneB, fresh.GetScene());
    // The two roots are child and fresh. Father is not counted, as it now hangs below child.
    EXPECT_EQ(2, sceneB.GetRootCount());
    // The end of the integration makes the scene loaded and, with none active, active.
    GetSceneManager().EndIntegrateMainThread();
    EXPECT_EQ(&sceneB, GetSceneManager().GetActiveScene());
    EXPECT_EQ(OrvelScene::kLoaded, sceneB.GetLoadingState());
    // The scene's root list survives this call: the count goes from 2 to 1 only when fresh is
    // destroyed below, which leaves child linked.
    GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
    EXPECT_EQ(nullptr, GetSceneManager().GetActiveScene());

    // Clean-up of a root unlinks it.
    DestroyObjectHighLevel(&fresh.GetGameObject(), true);
    EXPECT_EQ(1, sceneB.GetRootCount());
}

// An index below zero means the last place, and one past the end is clamped to it. A move to the
// place already held sends nothing.
TEST_F(TransformTest, SiblingIndexMovesAndClamps)
{
    Transform& father = NewTransform("Father");
    Transform& a = NewChild("A", father, kListener);
    NewChild("B", father);
    NewChild("C", father);
    TakeHeard();

    // The rows build on each other, so their order matters. For example the last row starts from
    // B, C, A: taking A out leaves B, C, and inserting it at 1 gives B, A, C.
    struct Case
    {
        int index;
        std::vector<std::string> order;
        bool sends;
    } cases[] = {
        {-1, {"B", "C", "A"}, true},
        {2, {"B", "C", "A"}, false},
        {0, {"A", "B", "C"}, true},
        {0x7fffffff, {"B", "C", "A"}, true},
        {1, {"B", "A", "C"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        a.SetSiblingIndexInternal(c.index, true);
        EXPECT_EQ(c.order, Names(father.m_Children));
        const std::vector<HeardMessage> heard = TakeHeard();
        if (c.sends)
        {
            // A move among siblings is reported as change 0x80 followed by
            // OnTransformParentChanged, although the father stays the same.
            ASSERT_EQ(2u, heard.size());
            EXPECT_EQ(Changed("A", 0x80), heard[0]);
            EXPECT_EQ(Heard("A", "OnTransformParentChanged"), heard[1]);
        }
        else
        {
            EXPECT_TRUE(heard.empty());
        }
        EXPECT_EQ(a.GetOrder(), (int)(std::find(c.order.begin(), c.order.end(), "A") - c.order.begin()));
    }
    // Without a father nothing happens.
    father.SetSiblingIndexInternal(0, true);
    EXPECT_TRUE(TakeHeard().empty());
}

// A null argument means the first place. The steps carry the order along: A B C, then A C B, C B A
// and again A C B.
TEST_F(TransformTest, MoveAfterPutsATransformBehindASibling)
{
    Transform& father = NewTransform("Father");
    Transform& a = NewChild("A", father, kListener);
    Transform& b = NewChild("B", father, kListener);
    Transform& c = NewChild("C", father, kListener);
    Transform& below = NewChild("Below", b);
    TakeHeard();

    // Already first: nothing, not even a message.
    a.MoveAfter(nullptr);
    EXPECT_TRUE(TakeHeard().empty());
    // Behind the last while being the last: the order stays but the message goes.
    c.MoveAfter(&b);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Names(father.m_Children));
    // at() throws if no message was heard, where operator[] would read past the end of an empty
    // vector.
    EXPECT_EQ(Changed("C", 0x80), TakeHeard().at(0));
    c.MoveAfter(&a);
    EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), Names(father.m_Children));
    a.MoveAfter(&b);
    EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), Names(father.m_Children));
    a.MoveAfter(nullptr);
    EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), Names(father.m_Children));
    TakeHeard();
    // Behind one of its own descendants, or itself: nothing.
    b.MoveAfter(&below);
    b.MoveAfter(&b);
    EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), Names(father.m_Children));
    EXPECT_TRUE(TakeHeard().empty());
}

// Without a father there are no siblings to consult, so a root has no previous sibling and reports
// order 0. Depth counts the steps up to the root, which gives Grandchild 2.
TEST_F(TransformTest, LookupsUpAndAlongTheHierarchy)
{
    Transform& root = NewTransform("Root");
    Transform& a = NewChild("A", root);
    Transform& b = NewChild("B", root);
    Transform& grandchild = NewChild("Grandchild", b);

    EXPECT_EQ(nullptr, a.FindPreviousSibling());
    EXPECT_EQ(&a, b.FindPreviousSibling());
    EXPECT_EQ(nullptr, root.FindPreviousSibling());
    EXPECT_EQ(0, root.GetOrder());
    EXPECT_EQ(1, b.GetOrder());
    EXPECT_EQ(0, GetTransformDepth(root));
    EXPECT_EQ(2, GetTransformDepth(grandchild));
    EXPECT_EQ(&root, grandchild.GetRoot());
    EXPECT_EQ(&root, root.GetRoot());
    // The first argument is the possible descendant and the second the possible ancestor. Equal
    // arguments count as true, siblings and reversed arguments do not.
    EXPECT_TRUE(IsChildOrSameTransform(grandchild, root));
    EXPECT_TRUE(IsChildOrSameTransform(b, b));
    EXPECT_FALSE(IsChildOrSameTransform(a, b));
    EXPECT_FALSE(IsChildOrSameTransform(root, grandchild));
    EXPECT_TRUE(root.IsSceneRoot());
    EXPECT_FALSE(a.IsSceneRoot());
    // Find looks through the direct children and returns end() for a deeper descendant.
    EXPECT_EQ(root.begin() + 1, root.Find(&b));
    EXPECT_EQ(root.end(), root.Find(&grandchild));

    // The children's fathers go, the list stays.
    root.ClearChildrenParentPointer();
    EXPECT_EQ(nullptr, a.GetParent());
    EXPECT_EQ(2u, root.GetChildrenCount());
    // The list still holds both children, so their father pointers are written back directly to
    // make the two sides agree again.
    a.m_Father = &root;
    b.m_Father = &root;
}

TEST_F(TransformTest, RemovingFromTheFatherTellsOnlyWhenAsked)
{
    Transform& father = NewTransform("Father", kObserver);
    Transform& a = NewChild("A", father, kListener);
    Transform& b = NewChild("B", father, kListener);
    TakeHeard();

    // Only the father's list is changed by this call. The child keeps pointing at its former
    // father, so the caller has to set or clear m_Father itself.
    a.RemoveFromParent(false);
    EXPECT_EQ(std::vector<std::string>{"B"}, Names(father.m_Children));
    EXPECT_EQ(&father, a.GetParent());
    EXPECT_TRUE(TakeHeard().empty());

    b.RemoveFromParent(true);
    EXPECT_TRUE(father.m_Children.empty());
    const std::vector<HeardMessage> expected = {Heard("B", "OnBeforeTransformParentChanged"), Changed("B", 0x20),
                                                Heard("B", "OnTransformParentChanged"),
                                                Heard("Father", "OnTransformChildrenChanged")};
    EXPECT_EQ(expected, TakeHeard());
    // Put the links back into a sound state for the clean-up.
    a.m_Father = nullptr;
    b.m_Father = nullptr;
}

// ---------------------------------------------------------------------------
// Change notification

TEST_F(TransformTest, ChangesReachTheTransformThenItsChildrenWithTheirPendingBits)
{
    // A Transform attached by hand is as new: its first notification adds the pending 0x0b.
    Orvel::GameObject& go = NewBareGameObject("New");
    Transform* fresh = NewObject<Transform>(ClassTraits_Transform::kClassID);
    fresh->Reset();
    Orvel::GameObject::AddComponentInternal(go, *fresh);
    // This component is what makes the game object hear transform changes, so it must be in place
    // before the first notification.
    go.AddComponentInternal(NewObject<Orvel::Component>(kListenerClass));
    Transform& quiet = NewChild("Quiet", *fresh, kListener);
    Transform& scaled = NewChild("Scaled", *fresh, kListener);
    NewChild("BelowScaled", scaled, kListener);
    TakeHeard();
    ASSERT_EQ(0x0b, fresh->m_PendingChangeMask);

    // The sent bits are joined with the pending ones: 0x10 | 0x0b = 0x1b. The children get the
    // same mask with 0x100 added, 0x11b, which marks a change coming from above.
    fresh->SendTransformChanged(0x10);
    std::vector<HeardMessage> expected = {Changed("New", 0x1b), Changed("Quiet", 0x11b), Changed("Scaled", 0x11b),
                                          Changed("BelowScaled", 0x11b)};
    EXPECT_EQ(expected, TakeHeard());
    EXPECT_FALSE(quiet.m_WorldMatrixCacheValid);

    // Records 0x08 on Scaled without sending it, whereas SetLocalScale reports 0x0b at once.
    scaled.SetLocalScaleOnCompareWithoutNotification(Vector3f(2, 2, 2));
    fresh->SendTransformChanged(0x01);
    // Scaled has a pending bit of its own, so it hears 0x01 | 0x08 = 0x09 without the 0x100 mark.
    // Its child then hears that mask with 0x100, which is 0x109. Quiet had nothing pending and
    // gets 0x101.
    expected = {Changed("New", 0x01), Changed("Quiet", 0x101), Changed("Scaled", 0x09), Changed("BelowScaled", 0x109)};
    EXPECT_EQ(expected, TakeHeard());
    // Sending consumes the pending bits, otherwise the next notification would report the same
    // scale change again.
    EXPECT_EQ(0, scaled.m_PendingChangeMask);
}

// Only Level3 listens to transform changes. The parent message must pass through the levels that
// do not, and arrive from the top down.
TEST_F(TransformTest, AReparentingReachesEveryLevelListeningOrNot)
{
    Transform& father = NewTransform("Father");
    Transform& level1 = NewTransform("Level1", kObserver);
    Transform& level2 = NewChild("Level2", level1, kObserver);
    Transform& level3 = NewChild("Level3", level2, kListener);
    NewChild("Level4", level3, kObserver);
    TakeHeard();

    EXPECT_TRUE(level1.SetParent(&father, Transform::kKeepWorldPose));
    std::vector<std::string> parentChanged;
    for (const HeardMessage& heard : TakeHeard())
    {
        if (heard.message == "OnTransformParentChanged")
            parentChanged.push_back(heard.gameObject);
    }
    EXPECT_EQ((std::vector<std::string>{"Level1", "Level2", "Level3", "Level4"}), parentChanged);
}

// The contrast with the reparenting above is intended: after a sibling move,
// OnTransformParentChanged and the activation check depend on the object hearing transform
// changes.
TEST_F(TransformTest, ASiblingMoveReevaluatesActivationOnlyWhereTransformChangesAreHeard)
{
    for (Ears ears : {kObserver, kListener})
    {
        SCOPED_TRACE(ears);
        Transform& father = NewTransform("Father");
        // With First ahead of it, T sits at index 1, so the later move to 0 is a real one. As the
        // sole child T would already be at 0 and nothing would be sent.
        NewChild("First", father);
        Transform& t = NewTransform("T", ears, false);
        EXPECT_TRUE(t.SetParent(&father, Transform::kParentSilently));
        JournalComponent* journal = NewJournalComponent("sleeper");
        t.GetGameObject().AddComponentInternal(journal);
        // Marked active without the activation pass: the cached state still says inactive.
        ASSERT_FALSE(t.GetGameObject().IsActive());
        t.GetGameObject().MarkActiveRecursively(true);
        Journal().clear();
        TakeHeard();

        t.SetSiblingIndexInternal(0, true);
        const bool listening = ears == kListener;
        EXPECT_EQ(listening, t.GetGameObject().IsActive());
        EXPECT_EQ(listening, !Journal().empty());
        bool heardParentChanged = false;
        for (const HeardMessage& heard : TakeHeard())
            heardParentChanged |= heard.message == "OnTransformParentChanged";
        EXPECT_EQ(listening, heardParentChanged);
    }
}

// The OnCompare setters drop differences within a small tolerance: 1.000009 against 1 is ignored,
// 1.00002 is stored. What is stored only sets pending bits, to be sent later.
TEST_F(TransformTest, DeferredWritesRecordChangesBeyondTheTolerance)
{
    Transform& t = NewTransform("T", kListener);
    t.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(1, 1, 1));
    TakeHeard();
    // Both flags are set by hand to the values a notification would overturn, so that the final
    // checks can show the setters left them alone.
    t.m_WorldMatrixCacheValid = true;
    t.m_HasChanged = false;

    t.SetLocalPositionOnCompareWithoutNotification(Vector3f(1.000009f, 2, 3));
    // A quaternion and its negation describe the same rotation, so the comparison must ignore the
    // sign and keep the stored value.
    t.SetLocalRotationOnCompareWithoutNotification(Quaternionf(0, -0.6f, 0, -0.8f));
    t.SetLocalScaleOnCompareWithoutNotification(Vector3f(1, 1, 1.000005f));
    EXPECT_EQ(Vector3f(1, 2, 3), t.GetLocalPosition());
    EXPECT_EQ(Quaternionf(0, 0.6f, 0, 0.8f), t.GetLocalRotation());
    EXPECT_EQ(Vector3f(1, 1, 1), t.GetLocalScale());
    EXPECT_EQ(0, t.m_PendingChangeMask);

    t.SetLocalPositionOnCompareWithoutNotification(Vector3f(1.00002f, 2, 3));
    t.SetLocalRotationOnCompareWithoutNotification(Quaternionf(0.6f, 0, 0, 0.8f));
    t.SetLocalScaleOnCompareWithoutNotification(Vector3f(3, 3, 3));
    EXPECT_EQ(Vector3f(1.00002f, 2, 3), t.GetLocalPosition());
    EXPECT_EQ(Quaternionf(0.6f, 0, 0, 0.8f), t.GetLocalRotation());
    // The scale class is updated with the value itself and does not wait for the notification.
    EXPECT_EQ(Transform::kUniformScaleTransform, t.m_LocalTransformType);
    EXPECT_EQ(0x0b, t.m_PendingChangeMask);
    // Nothing was sent and the caches were left alone.
    EXPECT_TRUE(TakeHeard().empty());
    EXPECT_TRUE(t.m_WorldMatrixCacheValid);
    EXPECT_FALSE(t.m_HasChanged);
}

// The walk starts at Root but sends from where pending bits are found. Root and Other have none
// and stay silent, while Grandchild hears its father's change as 0x100 | 0x01. The bits are
// consumed, so a second walk finds nothing.
TEST_F(TransformTest, ModifiedTransformsSendWhatTheyRecorded)
{
    Transform& root = NewTransform("Root", kListener);
    Transform& child = NewChild("Child", root, kListener);
    NewChild("Grandchild", child, kListener);
    NewChild("Other", root, kListener);
    TakeHeard();

    child.SetLocalPositionOnCompareWithoutNotification(Vector3f(5, 0, 0));
    root.SendTransformChangedToModifiedTransforms();
    const std::vector<HeardMessage> expected = {Changed("Child", 0x01), Changed("Grandchild", 0x101)};
    EXPECT_EQ(expected, TakeHeard());
    root.SendTransformChangedToModifiedTransforms();
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(TransformTest, AwakeNotifiesOnlyInTheDefaultMode)
{
    Transform& t = NewTransform("T", kListener);
    Matrix4x4f world;
    // Computing the matrix fills the cache, which gives the loop a valid flag to watch.
    t.CalculateTransformMatrix(world);
    TakeHeard();

    for (AwakeFromLoadMode mode : {kDidLoadFromDisk, kInstantiateOrCreateFromCodeAwakeFromLoad, kActivateAwakeFromLoad})
    {
        t.AwakeFromLoad(mode);
        EXPECT_TRUE(TakeHeard().empty());
        EXPECT_TRUE(t.m_WorldMatrixCacheValid);
    }
    t.AwakeFromLoad(kDefaultAwakeFromLoad);
    // The mask is 0x4b, which is 0x40 | 0x0b.
    EXPECT_EQ(std::vector<HeardMessage>{Changed("T", 0x4b)}, TakeHeard());
    EXPECT_FALSE(t.m_WorldMatrixCacheValid);
}

// The checked setters compare first and send nothing for an equal value. The two that set position
// and rotation together send 0x03 without comparing.
TEST_F(TransformTest, LocalSettersNotifyOnlyWhatChanged)
{
    Transform& t = NewTransform("T", kListener);
    t.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    TakeHeard();

    // The rows run in order on one Transform, so "same" refers to the value left by an earlier
    // row. In "TRS unchanged" the quaternion (0, 2, 0, 0) normalises to the stored (0, 1, 0, 0). A
    // TRS call with a new position reports 0x03, not 0x01. T has no father, so its world position
    // equals its local one. A mask of 0 means that no message is expected.
    struct Case
    {
        const char* what;
        std::function<void()> set;
        int mask;
    } cases[] = {
        {"same position", [&]() { t.SetLocalPosition(Vector3f(1, 2, 3)); }, 0},
        {"new position", [&]() { t.SetLocalPosition(Vector3f(1, 2, 4)); }, 0x01},
        {"same rotation", [&]() { t.SetLocalRotation(Quaternionf(0, 0, 0, 1)); }, 0},
        {"new rotation", [&]() { t.SetLocalRotation(Quaternionf(0, 1, 0, 0)); }, 0x02},
        {"new scale", [&]() { t.SetLocalScale(Vector3f(1, 1, 2)); }, 0x0b},
        {"same scale", [&]() { t.SetLocalScale(Vector3f(1, 1, 2)); }, 0},
        {"same position and rotation, unchecked", [&]() { t.SetLocalPositionAndRotation(Vector3f(1, 2, 4), Quaternionf(0, 1, 0, 0)); }, 0x03},
        {"TRS with a new position", [&]() { t.SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 1, 0, 0), Vector3f(1, 1, 2)); }, 0x03},
        {"TRS unchanged", [&]() { t.SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 2, 0, 0), Vector3f(1, 1, 2)); }, 0},
        {"TRS with a new scale", [&]() { t.SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 1, 0, 0), Vector3f(1, 1, 1)); }, 0x0b},
        {"new Euler angles", [&]() { t.SetLocalEulerAngles(Vector3f(0, 90, 0), math::kOrderZXY); }, 0x02},
        {"same Euler angles", [&]() { t.SetLocalEulerAngles(Vector3f(0, 90, 0), math::kOrderZXY); }, 0},
        {"world position", [&]() { t.SetPosition(Vector3f(7, 0, 0)); }, 0x01},
        {"same world position", [&]() { t.SetPosition(Vector3f(7, 0, 0)); }, 0},
        {"position and rotation, unchecked", [&]() { t.SetPositionAndRotation(Vector3f(7, 0, 0), Quaternionf(0, 1, 0, 0)); }, 0x03},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set();
        const std::vector<HeardMessage> heard = TakeHeard();
        if (c.mask == 0)
            EXPECT_TRUE(heard.empty());
        else
            EXPECT_EQ(std::vector<HeardMessage>{Changed("T", c.mask)}, heard);
    }
}

TEST_F(TransformTest, ResetWithoutAGameObjectSetsValuesAndSendsNothing)
{
    Transform* t = NewObject<Transform>(ClassTraits_Transform::kClassID);
    // The fields are first given values that Reset must overwrite, so that the checks do not pass
    // merely on what the object was created with.
    t->m_LocalScale = Vector3f(5, 5, 5);
    t->m_WorldMatrixCacheValid = true;
    t->m_HasChanged = false;
    t->Reset();
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t->GetLocalRotation());
    EXPECT_EQ(Vector3f(0, 0, 0), t->GetLocalPosition());
    EXPECT_EQ(Vector3f(1, 1, 1), t->GetLocalScale());
    EXPECT_EQ(Transform::kNoScaleTransform, t->m_LocalTransformType);
    EXPECT_FALSE(t->m_WorldMatrixCacheValid);
    EXPECT_TRUE(t->m_HasChanged);
    // With no game object to tell, the change is kept as pending bits, which join the first
    // notification once the Transform is attached.
    EXPECT_EQ(0x0b, t->m_PendingChangeMask);
}

// The order is depth first with the father ahead of its children, and the starting Transform is
// included. Going level by level would give Root, A, B, A1.
TEST_F(TransformTest, BroadcastReachesTheWholeSubtreeInOrder)
{
    Transform& root = NewTransform("Root", kObserver);
    Transform& a = NewChild("A", root, kObserver);
    NewChild("A1", a, kObserver);
    NewChild("B", root, kObserver);
    TakeHeard();
    MessageData data;
    root.BroadcastMessageAny(kTransformChildrenChanged, data);
    std::vector<std::string> order;
    for (const HeardMessage& heard : TakeHeard())
        order.push_back(heard.gameObject);
    EXPECT_EQ((std::vector<std::string>{"Root", "A", "A1", "B"}), order);
}

// Adding a listening component must refresh the stored mask at once. The stored and the freshly
// calculated value are compared at both points so that they cannot drift apart.
TEST_F(TransformTest, TheSupportedMessageMaskFollowsTheListeners)
{
    Transform& t = NewTransform("T");
    EXPECT_EQ(0, t.m_WantsTransformChanged);
    EXPECT_EQ(0, t.CalculateSupportedMessages());
    t.GetGameObject().AddComponentInternal(NewObject<Orvel::Component>(kListenerClass));
    EXPECT_EQ(Orvel::kSupportsTransformChanged, t.m_WantsTransformChanged);
    EXPECT_EQ(Orvel::kSupportsTransformChanged, t.CalculateSupportedMessages());
}
}
