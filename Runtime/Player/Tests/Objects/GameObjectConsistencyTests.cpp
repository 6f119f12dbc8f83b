// The object model's game object consistency cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/GameObjectConsistencyTestSupport.h"

// The rect transform must survive although a plain transform follows it. It takes over the loser's
// children, and its final position, (5, 6, 7), comes from the transform seeded with 5, not from
// its own seed of 0.
TEST_F(GameObjectConsistencyTest, ARectTransformFirstAbsorbsALaterTransform)
{
    RectTransform* rect = static_cast<RectTransform*>(NewTransform(kRectTransform, 0.0f));
    Component* filter = NewObject<Component>(kMeshFilter);
    Transform* transform = NewTransform(kTransform, 5.0f);
    // Taken now because the check destroys this transform; afterwards it can only be looked up by
    // ID, not read through the pointer.
    const int transformID = transform->GetInstanceID();
    GameObject& go = GameObjectWith({rect, filter, transform});

    GameObject& child = NewGameObject("Child");
    Transform& childTransform = child.GetComponentTransform();
    // The link is set by hand at both ends, so the repair has to move both. If m_Father stayed
    // behind, the child would point to a destroyed transform.
    childTransform.m_Father = transform;
    transform->m_Children.push_back(&childTransform);

    LogRecorder log;
    go.CheckConsistency();

    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(rect, go.GetComponentPtrAtIndex(0));
    EXPECT_EQ(filter, go.GetComponentPtrAtIndex(1));
    EXPECT_EQ(nullptr, Object::IDToPointer(transformID));
    ASSERT_EQ(1u, rect->m_Children.size());
    EXPECT_EQ(&childTransform, rect->m_Children[0]);
    EXPECT_EQ(rect, childTransform.m_Father);
    // The rect transform kept its own values: the transform was merged into it without copying.
    EXPECT_EQ(Vector3f(5.0f, 6.0f, 7.0f), rect->m_LocalPosition);

    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("GameObject has multiple Transform components! Merged into single one.", log.entries()[0].text);
    EXPECT_EQ(go.GetInstanceID(), log.entries()[0].instanceID);
}

// With laterWins false, a rect transform beats a plain one wherever it stands, and of two plain
// ones the first stays. With laterWins true, the second stays in both listed cases, even a plain
// one over a rect transform.
TEST_F(GameObjectConsistencyTest, WhichOfTwoTransformsIsKept)
{
    struct Case
    {
        int firstClass;
        int secondClass;
        bool laterWins;
        // Counts the two transforms only, 0 for the first and 1 for the second; it is not a slot
        // in the component list, where the mesh filter comes first.
        int keptIndex;
        bool valuesCopied;
    };
    const Case cases[] = {
        {kTransform, kTransform, false, 0, false},
        {kTransform, kRectTransform, false, 1, true},
        {kRectTransform, kTransform, false, 0, true},
        {kRectTransform, kTransform, true, 1, true},
        {kTransform, kRectTransform, true, 1, true},
    };
    for (const Case& c : cases)
    {
        Transform* first = NewTransform(c.firstClass, 1.0f);
        Transform* second = NewTransform(c.secondClass, 2.0f);
        // The kept transform starts at slot 1 or 2 here and must end at slot 0, so the call has to
        // reorder the list as well as shorten it.
        GameObject& go = GameObjectWith({NewObject<Component>(kMeshFilter), first, second});
        Transform* kept = c.keptIndex == 0 ? first : second;
        Transform* other = c.keptIndex == 0 ? second : first;
        const Vector3f keptPosition = kept->m_LocalPosition;
        const Vector3f otherPosition = other->m_LocalPosition;
        const int otherID = other->GetInstanceID();

        EXPECT_FALSE(go.EnsureUniqueTransform(c.laterWins, false));

        ASSERT_EQ(2, go.GetComponentCount());
        EXPECT_EQ(kept, go.GetComponentPtrAtIndex(0));
        EXPECT_EQ(nullptr, Object::IDToPointer(otherID));
        EXPECT_EQ(c.valuesCopied ? otherPosition : keptPosition, kept->m_LocalPosition);
        EXPECT_EQ(c.valuesCopied ? 11 : 0, kept->m_PendingChangeMask);
        // False above means that a transform had to go; true here means that the second call found
        // the list already in order.
        EXPECT_TRUE(go.EnsureUniqueTransform(c.laterWins, false));
    }
}

TEST_F(GameObjectConsistencyTest, AMissingTransformIsAddedInFront)
{
    Component* filter = NewObject<Component>(kMeshFilter);
    GameObject& go = GameObjectWith({filter});

    LogRecorder log;
    go.CheckConsistency();

    EXPECT_EQ(std::vector<std::string>{"Transform component could not be found on game object. Adding one!"}, log.texts());
    EXPECT_EQ(go.GetInstanceID(), log.entries()[0].instanceID);
    // The filter was at slot 0 and is now at slot 1, since the transform has to come first.
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(kTransform, go.GetComponentClassIDAtIndex(0));
    EXPECT_EQ(filter, go.GetComponentPtrAtIndex(1));
}

TEST_F(GameObjectConsistencyTest, DuplicateEntriesAreRemoved)
{
    Component* filter = NewObject<Component>(kMeshFilter);
    GameObject& go = GameObjectWith({NewTransform(kTransform, 0.0f), filter});
    go.SetName("Dup");
    // Pushing straight into the container lists the same pointer twice. Only the extra entry may
    // go: the transform and one filter entry remain.
    go.GetComponentContainerInternal().push_back(GameObject::ComponentPair(kMeshFilter, filter));

    LogRecorder log;
    go.CheckConsistency();

    EXPECT_EQ(std::vector<std::string>{"Object GameObject (named 'Dup') has multiple entries of the same MeshFilter component. Removing it!"},
              log.texts());
    EXPECT_EQ(2, go.GetComponentCount());
}

TEST_F(GameObjectConsistencyTest, UnloadableEntriesAreCleanedUp)
{
    PersistentManagerDouble files;
    GameObject& go = GameObjectWith({NewTransform(kTransform, 0.0f)});
    // A class ID with a null pointer stands for a component that did not load. Class 17, used
    // below, differs in not being registered, which decides whether the cleanup is logged.
    go.GetComponentContainerInternal().push_back(GameObject::ComponentPair(kMeshFilter, nullptr));
    GameObject& unregistered = GameObjectWith({NewTransform(kTransform, 0.0f)});
    unregistered.GetComponentContainerInternal().push_back(GameObject::ComponentPair(17, nullptr));

    LogRecorder log;
    go.CheckConsistency();
    unregistered.CheckConsistency();

    // Two game objects were checked, yet the whole log is one message, the one for the registered
    // class.
    EXPECT_EQ(std::vector<std::string>{"Component MeshFilter could not be loaded when loading game object. Cleaning up!"},
              log.texts());
    EXPECT_EQ(go.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_EQ(1, go.GetComponentCount());
    // The class the player does not register is dropped without a word and without loading it.
    EXPECT_EQ(1, unregistered.GetComponentCount());
    ASSERT_EQ(1u, files.unpersistCalls.size());
    EXPECT_EQ(0, files.unpersistCalls[0].second);
    EXPECT_TRUE(files.readObjectCalls.empty());
}

TEST_F(GameObjectConsistencyTest, ComponentLinksAreRepaired)
{
    Component* orphan = NewObject<Component>(kMeshFilter);
    Component* foreign = NewObject<Component>(33);
    GameObject& other = NewGameObject("Other");
    foreign->SetGameObjectInternal(&other);
    Transform* transform = NewTransform(kTransform, 0.0f);
    GameObject& go = GameObjectWith({transform});
    go.GetComponentContainerInternal().push_back(GameObject::ComponentPair(kMeshFilter, orphan));
    // This component already belongs to another game object, so it is not repaired like the
    // orphan: its entry is dropped here, while the component lives on and keeps its owner.
    go.GetComponentContainerInternal().push_back(GameObject::ComponentPair(kMeshFilter, foreign));
    // A stale class ID is refreshed from the component.
    go.GetComponentContainerInternal()[0].first = 99;
    orphan->SetGameObjectInternal(nullptr);

    LogRecorder log;
    go.CheckConsistency();

    const std::vector<std::string> expected = {"Component (MeshFilter) has a broken GameObject reference. Fixing!",
                                               "Failed to load component (MeshFilter)! Removing it!"};
    EXPECT_EQ(expected, log.texts());
    EXPECT_EQ(&go, orphan->GetGameObjectPtr());
    EXPECT_EQ(61, foreign->GetHideFlags());
    EXPECT_EQ(&other, foreign->GetGameObjectPtr());
    // The transform and the repaired orphan are left.
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(kTransform, go.GetComponentClassIDAtIndex(0));
}
