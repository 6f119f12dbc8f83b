/*
 * Checks how a game object's own flag, its parents' flags and persistence combine into its
 * activity, and how a change reaches components, children and the manager's lists. Several tests
 * build a hierarchy with Attach, which notifies nobody, add journal components, clear the journal
 * and then compare what a single call writes to it. Clearing comes last in the set-up because a
 * component added to an active game object awakes at once and would leave an entry of its own. The
 * number that ends a journal entry is the awake mode or deactivate operation the component
 * received.
 */
#include "Runtime/Objects/Tests/GameObjectActivityTestSupport.h"

TEST_F(GameObjectActivityTest, SelfActiveRootIsActiveAndCachesItWhilePersistentOneIsNot)
{
    GameObject& go = NewBareGameObject("Root");
    // Links the Transform without awakening anything, so the cached state is still 255, meaning
    // not yet known, when IsActive is first asked.
    GameObject::AddComponentInternal(go, *NewObject<Transform>(ClassTraits_Transform::kClassID));
    go.MarkActiveRecursively(true);
    ASSERT_EQ(255, go.GetIsActiveCached());

    // IsActive works the state out from the flags and stores it: the cache goes from 255 to 1
    // here, and to 0 for the persistent object below.
    EXPECT_TRUE(go.IsActive());
    EXPECT_EQ(1, go.GetIsActiveCached());

    GameObject& asset = NewGameObject("Prefab", false);
    asset.MarkActiveRecursively(true);
    asset.SetIsPersistent(true);
    EXPECT_FALSE(asset.IsActive());
    EXPECT_EQ(0, asset.GetIsActiveCached());
    EXPECT_TRUE(asset.IsActiveIgnoreImplicitPrefab());
    asset.SetIsPersistent(false);
}

TEST_F(GameObjectActivityTest, ActivityFollowsTheParentsOwnFlags)
{
    GameObject& parent = NewGameObject("Parent", false);
    GameObject& child = NewGameObject("Child", false);
    // Only the two Transforms are linked here. The child has its own flag off at this point, so it
    // has no activity to update.
    Attach(child, parent);

    child.SetSelfActive(true);
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_FALSE(child.IsActive());
    EXPECT_FALSE(child.IsActiveIgnoreImplicitPrefab());
    // The child's own flag is on, but the inactive parent keeps it out of the active list.
    // Membership follows the combined state, not the flag.
    EXPECT_FALSE(child.GetActiveGONode().IsInList());

    // Nothing is called on the child: activating the parent recomputes the child's state and links
    // its node too.
    parent.Activate();
    EXPECT_TRUE(child.IsActive());
    EXPECT_TRUE(child.GetActiveGONode().IsInList());
    EXPECT_TRUE(child.IsActiveIgnoreImplicitPrefab());

    // A persistent parent is inactive, but only for IsActive.
    parent.SetIsPersistent(true);
    GameObject& other = NewGameObject("Other", false);
    Attach(other, parent);
    other.MarkActiveRecursively(true);
    EXPECT_FALSE(other.IsActive());
    EXPECT_TRUE(other.IsActiveIgnoreImplicitPrefab());
    parent.SetIsPersistent(false);
}

TEST_F(GameObjectActivityTest, ActivatingAParentAwakesTheChildrensComponentsFirst)
{
    GameObject& parent = NewGameObject("Parent", false);
    GameObject& first = NewGameObject("First", false);
    GameObject& second = NewGameObject("Second", false);
    Attach(first, parent);
    Attach(second, parent);
    // Marking sets the flags without awakening anything. The children are thus ready to become
    // active but wait for their parent.
    first.MarkActiveRecursively(true);
    second.MarkActiveRecursively(true);
    parent.AddComponentInternal(NewJournalComponent("parent"));
    first.AddComponentInternal(NewJournalComponent("first"));
    second.AddComponentInternal(NewJournalComponent("second"));
    Journal().clear();

    parent.Activate();

    // The children come in the order of the parent's child list, and the parent's own component
    // comes after both. An activation passes mode 8, whereas a component added to an active game
    // object awakes with 0.
    const std::vector<std::string> expected = {"awake first 8", "awake second 8", "awake parent 8"};
    EXPECT_EQ(expected, Journal());
    EXPECT_TRUE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
}

TEST_F(GameObjectActivityTest, DeactivatingDeactivatesComponentsAtOnceChildrenFirstAndUnlinks)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewGameObject("Child");
    Attach(child, parent);
    // Attach sent no notification, so the child is told about its new parent explicitly. Both are
    // active, so its state stays the same.
    child.TransformParentHasChanged();
    parent.AddComponentInternal(NewJournalComponent("parent"));
    child.AddComponentInternal(NewJournalComponent("child"));
    Journal().clear();

    // The operation is handed down the hierarchy unchanged, which is why both entries end in 2. It
    // also leaves the parent marked as being destroyed, a state for which the fixture's TearDown
    // has a branch of its own.
    parent.Deactivate(Orvel::kWillDestroyGameObjectDeactivate);

    const std::vector<std::string> expected = {"deactivate child 2", "deactivate parent 2"};
    EXPECT_EQ(expected, Journal());
    EXPECT_FALSE(parent.GetActiveGONode().IsInList());
    EXPECT_FALSE(child.GetActiveGONode().IsInList());
    // The child went inactive through its parent only, so its own flag survives.
    EXPECT_TRUE(child.IsSelfActive());

    // Deactivating an inactive game object only clears its flag.
    Journal().clear();
    child.Deactivate(Orvel::kNormalDeactivate);
    EXPECT_FALSE(child.IsSelfActive());
    EXPECT_TRUE(Journal().empty());
}

TEST_F(GameObjectActivityTest, AComponentAddedDuringDeactivationIsDeactivatedToo)
{
    GameObject& go = NewGameObject("Go");
    JournalComponent* existing = NewJournalComponent("existing");
    JournalComponent* late = NewJournalComponent("late");
    go.AddComponentInternal(existing);
    // The component joins while the pass is still going through the components, so the list grows
    // under the loop that reads it.
    existing->onDeactivate = [&go, late]() { go.AddComponentInternal(late); };
    Journal().clear();

    go.SetSelfActive(false);

    // The late component awakes as it is added and is then reached by the same pass. A pass that
    // fixed the number of components beforehand would leave it awake on an inactive game object.
    const std::vector<std::string> expected = {"deactivate existing 0", "awake late 0", "deactivate late 0"};
    EXPECT_EQ(expected, Journal());
}

TEST_F(GameObjectActivityTest, ReenteringTheActivationPassIsRefused)
{
    GameObject& go = NewGameObject("Go");
    JournalComponent* component = NewJournalComponent("c");
    go.AddComponentInternal(component);
    // The callback runs inside the deactivation pass, so this call meets a pass already under way
    // on the same game object.
    component->onDeactivate = [&go]() { go.ActivateAwakeRecursively(); };

    LogRecorder log;
    go.SetSelfActive(false);

    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("GameObject is already being activated or deactivated.", log.entries()[0].text);
    EXPECT_EQ(go.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_FALSE(go.IsActive());
    // The mark for a running pass has to be gone once the outer pass ends, or later activations
    // would be refused as well.
    EXPECT_FALSE(go.IsActivating());
}

TEST_F(GameObjectActivityTest, ActiveListsFollowActivityAndTag)
{
    Orvel::GameObjectManager& manager = Orvel::GetGameObjectManager();
    GameObject& first = NewGameObject("First");
    GameObject& second = NewGameObject("Second");
    GameObject& tagged = NewGameObject("Tagged");
    tagged.SetTag(5);

    std::vector<GameObject*> untagged = ListContents(manager.m_ActiveNodes);
    // Other active objects may already be in the list, so only its tail is compared. The size
    // check keeps the index size() - 2 valid.
    ASSERT_GE(untagged.size(), 2u);
    EXPECT_EQ(&second, untagged.back());
    EXPECT_EQ(&first, untagged[untagged.size() - 2]);
    EXPECT_EQ(&tagged, ListContents(manager.m_TaggedNodes).back());

    // Retagging an active game object moves it to the end of the tagged list.
    first.SetTag(5);
    std::vector<GameObject*> taggedList = ListContents(manager.m_TaggedNodes);
    EXPECT_EQ(&first, taggedList.back());
    EXPECT_EQ(&tagged, taggedList[taggedList.size() - 2]);
    // ListContents returns a copy, so the list is read again to see the effect of the retagging.
    untagged = ListContents(manager.m_ActiveNodes);
    EXPECT_EQ(std::find(untagged.begin(), untagged.end(), &first), untagged.end());

    // An inactive game object joins no list when tagged.
    GameObject& inactive = NewGameObject("Inactive", false);
    inactive.SetTag(5);
    EXPECT_EQ(5, inactive.GetTag());
    EXPECT_FALSE(inactive.GetActiveGONode().IsInList());
}

TEST_F(GameObjectActivityTest, LayersOutsideTheRangeAreRefusedWithoutObjectContext)
{
    GameObject& go = NewGameObject("Go");
    // Gives the layer a known value, so the loop can show that a refused call leaves it alone.
    go.SetLayer(7);
    // The two values sit directly outside the range, one past each end; the last step then shows
    // that the upper bound 31 is accepted.
    for (int layer : {32, -1})
    {
        // Each value gets a new recorder, so the expected count of one entry applies to it alone.
        LogRecorder log;
        go.SetLayer(layer);
        ASSERT_EQ(1u, log.entries().size()) << layer;
        EXPECT_EQ("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                  log.entries()[0].text);
        EXPECT_EQ(0, log.entries()[0].instanceID);
        EXPECT_EQ(kLogModeError, log.entries()[0].mode);
        EXPECT_EQ(7, go.GetLayer());
    }
    go.SetLayer(31);
    EXPECT_EQ(31, go.GetLayer());
}

TEST_F(GameObjectActivityTest, ReparentingUnderAnInactiveParentDeactivates)
{
    GameObject& parent = NewGameObject("Parent", false);
    GameObject& child = NewGameObject("Child");
    child.AddComponentInternal(NewJournalComponent("child"));
    ASSERT_TRUE(child.IsActive());
    Journal().clear();

    Attach(child, parent);
    // The child was active until here, since Attach only rewires the Transforms. This call
    // compares the state with the new parent and deactivates the components with operation 0.
    child.TransformParentHasChanged();

    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(std::vector<std::string>{"deactivate child 0"}, Journal());

    // With the state unknown nothing runs.
    GameObject& unknown = NewBareGameObject("Unknown");
    unknown.TransformParentHasChanged();
    EXPECT_EQ(255, unknown.GetIsActiveCached());
}

TEST_F(GameObjectActivityTest, RecursiveFlagsAndTheDeprecatedActivation)
{
    GameObject& parent = NewGameObject("Parent", false);
    GameObject& child = NewGameObject("Child", false);
    Attach(child, parent);
    child.AddComponentInternal(NewJournalComponent("child"));
    Journal().clear();

    parent.MarkActiveRecursively(true);
    EXPECT_TRUE(parent.IsSelfActive());
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_TRUE(Journal().empty());

    // Clears the flags again, so the next call has to both set them throughout the hierarchy and
    // run the activation. The child awakes exactly once, with the activation mode 8.
    parent.MarkActiveRecursively(false);
    parent.SetActiveRecursivelyDeprecated(true);
    EXPECT_TRUE(child.IsActive());
    EXPECT_EQ(std::vector<std::string>{"awake child 8"}, Journal());
}
