/*
 * Runs the destroy, add, transform and scene root functions on objects made by the fixture and
 * checks the state they leave. Journal components write their callbacks into one shared journal,
 * which the destruction tests clear after set-up so that it holds only what the destroy call
 * caused. The transform and root tests read members directly, since links between parent and child
 * or root and scene have two sides that can change separately.
 */
#include "Runtime/Objects/Tests/GameObjectUtilityTestSupport.h"

TEST_F(GameObjectUtilityTest, DestroyingAGameObjectTakesItsHierarchyChildrenFirst)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewGameObject("Child");
    GameObject& keeper = NewGameObject("Keeper");
    // Attach takes the child first, so the chain is Keeper, Parent, Child, and Keeper stays
    // outside the destroyed part.
    Attach(parent, keeper);
    Attach(child, parent);
    child.TransformParentHasChanged();
    parent.AddComponentInternal(NewJournalComponent("parent"));
    child.AddComponentInternal(NewJournalComponent("child"));
    // The callback captures nothing, so the list it fills is static; being static, it keeps its
    // content when the test is repeated and has to be cleared.
    static std::vector<std::string> destroyed;
    destroyed.clear();
    GameObject::RegisterDestroyedCallback([](GameObject* go) { destroyed.push_back(go->GetName()); });
    // The IDs are read now because the objects can no longer be asked after their destruction.
    const int parentID = parent.GetInstanceID();
    const int childID = child.GetInstanceID();
    Journal().clear();

    DestroyObjectHighLevel(&parent);
    GameObject::RegisterDestroyedCallback(nullptr);

    // Only deactivation goes from child to parent, and it is finished for the whole hierarchy
    // before the first object is destroyed; destruction itself then starts at the parent.
    const std::vector<std::string> expected = {"deactivate child 2", "deactivate parent 2", "will destroy parent",
                                               "will destroy child"};
    EXPECT_EQ(expected, Journal());
    EXPECT_EQ((std::vector<std::string>{"Parent", "Child"}), destroyed);
    EXPECT_EQ(nullptr, Object::IDToPointer(parentID));
    EXPECT_EQ(nullptr, Object::IDToPointer(childID));
    // The surviving parent must not keep a pointer to the destroyed transform.
    EXPECT_TRUE(keeper.GetComponentTransform().m_Children.empty());
    DestroyObjectHighLevel(nullptr);
}

TEST_F(GameObjectUtilityTest, DestroyingAComponentDeactivatesAndRemovesIt)
{
    GameObject& go = NewGameObject("Go");
    JournalComponent* component = NewJournalComponent("c");
    go.AddComponentInternal(component);
    const int id = component->GetInstanceID();
    Journal().clear();

    DestroyObjectHighLevel(component);
    EXPECT_EQ((std::vector<std::string>{"deactivate c 1", "will destroy c"}), Journal());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // The one component left is the transform.
    EXPECT_EQ(1, go.GetComponentCount());

    // A component whose deactivation destroys it ends there.
    JournalComponent* selfDestroying = NewJournalComponent("self");
    go.AddComponentInternal(selfDestroying);
    // The component is already gone when its deactivation returns, so the outer destroy call must
    // neither use the pointer again nor remove it a second time.
    selfDestroying->onDeactivate = [selfDestroying]() {
        GameObject::RemoveComponentFromGameObjectInternal(*selfDestroying);
        DestroySingleObject(selfDestroying);
    };
    LogRecorder log;
    DestroyObjectHighLevel(selfDestroying);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(1, go.GetComponentCount());
}

TEST_F(GameObjectUtilityTest, AddingAComponentOfAClassThatIsNotOneFails)
{
    GameObject& go = NewGameObject("Go");
    std::string error;
    EXPECT_EQ(nullptr, AddComponentUnchecked(go, 21, nullptr, &error));
    EXPECT_EQ(nullptr, AddComponentUnchecked(go, 25, nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(1, go.GetComponentCount());
}

TEST_F(GameObjectUtilityTest, TransformChildListAndMatrices)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewGameObject("Child");
    Attach(child, parent);
    Transform& p = parent.GetComponentTransform();
    Transform& c = child.GetComponentTransform();
    // Find answers with a position in the child list, and with end() for a transform that is not a
    // direct child, here the parent itself.
    EXPECT_EQ(p.begin(), p.Find(&c));
    EXPECT_EQ(p.end(), p.Find(&p));

    p.SetLocalPosition(Vector3f(1, 2, 3));
    p.SetLocalScale(Vector3f(2, 2, 2));
    c.SetLocalPosition(Vector3f(1, 0, 0));
    const Matrix4x4f world = c.GetLocalToWorldMatrix();
    // The child's origin is scaled and moved by the parent: (1, 2, 3) + 2 * (1, 0, 0) = (3, 2, 3).
    EXPECT_EQ(Vector3f(3, 2, 3), world.MultiplyPoint3(Vector3f(0, 0, 0)));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 0), c.GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(3, 2, 3))));

    // ClearChild changes only the parent's list. The child's m_Father stays and is reset by hand
    // below; the second call then meets a child that is no longer listed.
    p.ClearChild(&c);
    EXPECT_TRUE(p.m_Children.empty());
    EXPECT_EQ(&p, c.m_Father);
    c.m_Father = nullptr;
    p.ClearChild(&c);

    struct Case
    {
        Vector3f scale;
        int type;
    };
    // A negative scale counts as odd only when the number of negative axes is odd: (-1, 1, 1) has
    // one, while the two of (-2, -2, 2) cancel out. That last scale is still non-uniform, because
    // the signs differ.
    for (const Case& s : {Case{Vector3f(1, 1, 1), Transform::kNoScaleTransform},
                          Case{Vector3f(2, 2, 2), Transform::kUniformScaleTransform},
                          Case{Vector3f(1, 2, 1), Transform::kNonUniformScaleTransform},
                          Case{Vector3f(-1, 1, 1), Transform::kNonUniformScaleTransform | Transform::kOddNegativeScaleTransform},
                          Case{Vector3f(-2, -2, 2), Transform::kNonUniformScaleTransform}})
    {
        // The scale is written past its setter, so the type has to be recalculated explicitly.
        c.m_LocalScale = s.scale;
        c.RecalculateTransformType();
        EXPECT_EQ(s.type, c.m_LocalTransformType);
    }
}

TEST_F(GameObjectUtilityTest, SceneRootsJoinOnceAndLeaveOnce)
{
    OrvelScene scene;
    Transform& first = NewGameObject("First").GetComponentTransform();
    Transform& second = NewGameObject("Second").GetComponentTransform();
    OrvelScene::AddRootToScene(scene, first);
    OrvelScene::AddRootToScene(scene, second);
    OrvelScene::AddRootToScene(scene, second);
    EXPECT_EQ(2, scene.GetRootCount());
    OrvelScene::RemoveRootFromScene(first, false);
    OrvelScene::RemoveRootFromScene(first, false);
    EXPECT_EQ(1, scene.GetRootCount());
    scene.ClearRoots();
    // The list link is part of the transform, so clearing the scene has to unlink each root too.
    EXPECT_FALSE(second.m_SceneRootLink.IsInList());
}

// Each new root goes in front of the list (its walk meets the newest first, and
// GetRoots lists the oldest first); a root already listed keeps its place, and
// one that left and joins again is the newest.
TEST_F(GameObjectUtilityTest, SceneRootsJoinInFrontAndKeepTheirOrder)
{
    OrvelScene scene;
    const int kRoots = 300;
    std::vector<Transform*> added;
    for (int i = 0; i < kRoots; ++i)
    {
        added.push_back(&NewGameObject("Root").GetComponentTransform());
        OrvelScene::AddRootToScene(scene, *added.back());
        EXPECT_EQ(&scene, added.back()->m_RootScene);
    }
    OrvelScene::AddRootToScene(scene, *added[5]);
    OrvelScene::RemoveRootFromScene(*added[7], false);
    OrvelScene::AddRootToScene(scene, *added[7]);

    // Expected are 0 to 6, 8 to 299 and then 7, still 300 roots; adding 5 again moved nothing.
    std::vector<Transform*> expected;
    for (int i = 0; i < kRoots; ++i)
        if (i != 7)
            expected.push_back(added[i]);
    expected.push_back(added[7]);
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene.GetRoots(roots);
    EXPECT_EQ(expected, std::vector<Transform*>(roots.begin(), roots.end()));
    EXPECT_EQ(kRoots, scene.GetRootCount());

    // Another scene takes a root only once it left this one.
    OrvelScene other;
    OrvelScene::AddRootToScene(other, *added[0]);
    EXPECT_EQ(&scene, added[0]->m_RootScene);
    OrvelScene::RemoveRootFromScene(*added[0], false);
    OrvelScene::AddRootToScene(other, *added[0]);
    EXPECT_EQ(&other, added[0]->m_RootScene);
    EXPECT_EQ(1, other.GetRootCount());
    EXPECT_EQ(kRoots - 1, scene.GetRootCount());
    other.ClearRoots();
    scene.ClearRoots();
}
