#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
using Orvel::Component;
using Orvel::GameObject;
using UI::RectTransform;


class GameObjectConsistencyTest : public GameObjectTest
{
protected:
    /// A transform of classID with a recognisable position, not on any game object.
    Transform* NewTransform(int classID, float x)
    {
        Transform* transform = NewObject<Transform>(classID);
        transform->Reset();
        transform->m_LocalPosition = Vector3f(x, x + 1.0f, x + 2.0f);
        transform->m_LocalScale = Vector3f(x, x, x);
        transform->m_PendingChangeMask = 0;
        return transform;
    }

    /// A game object whose list is exactly components, linked without awakening anything.
    GameObject& GameObjectWith(std::initializer_list<Component*> components)
    {
        GameObject& go = NewBareGameObject("Go");
        for (Component* component : components)
            GameObject::AddComponentInternal(go, *component);
        return go;
    }
};

TEST_F(GameObjectConsistencyTest, ARectTransformFirstAbsorbsALaterTransform)
{
    RectTransform* rect = static_cast<RectTransform*>(NewTransform(kRectTransform, 0.0f));
    Component* filter = NewObject<Component>(kMeshFilter);
    Transform* transform = NewTransform(kTransform, 5.0f);
    const int transformID = transform->GetInstanceID();
    GameObject& go = GameObjectWith({rect, filter, transform});

    GameObject& child = NewGameObject("Child");
    Transform& childTransform = child.GetComponentTransform();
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

TEST_F(GameObjectConsistencyTest, WhichOfTwoTransformsIsKept)
{
    struct Case
    {
        int firstClass;
        int secondClass;
        bool laterWins;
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
        EXPECT_TRUE(go.EnsureUniqueTransform(c.laterWins, false));
    }
}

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
    const Case cases[] = {
        {kTransform, 0, kRectTransform, 1}, {kTransform, Orvel::kSupportsTransformChanged, kRectTransform, 1},
        {kRectTransform, 1, kTransform, 1}, {kTransform, Orvel::kSupportsTransformChanged, kTransform, 8},
        {kTransform, 0, kTransform, 0},
    };
    for (const Case& c : cases)
    {
        for (bool copyValues : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << c.srcClass << " into " << c.dstClass
                                              << (copyValues ? " copying" : ""));
            Transform* src = NewTransform(c.srcClass, 1.0f);
            Transform* dst = NewTransform(c.dstClass, 2.0f);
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
    go.SetIsPersistent(true);

    LogRecorder log;
    go.CheckConsistency();
    go.SetIsPersistent(false);

    EXPECT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(std::vector<std::string>{"Prefab has multiple Transform components! Removing them automatically would not be safe."},
              log.texts());
    EXPECT_TRUE(go.EnsureUniqueTransform(false, true) == false);
    EXPECT_EQ(1, go.GetComponentCount());
}

TEST_F(GameObjectConsistencyTest, AMissingTransformIsAddedInFront)
{
    Component* filter = NewObject<Component>(kMeshFilter);
    GameObject& go = GameObjectWith({filter});

    LogRecorder log;
    go.CheckConsistency();

    EXPECT_EQ(std::vector<std::string>{"Transform component could not be found on game object. Adding one!"}, log.texts());
    EXPECT_EQ(go.GetInstanceID(), log.entries()[0].instanceID);
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(kTransform, go.GetComponentClassIDAtIndex(0));
    EXPECT_EQ(filter, go.GetComponentPtrAtIndex(1));
}

TEST_F(GameObjectConsistencyTest, DuplicateEntriesAreRemoved)
{
    Component* filter = NewObject<Component>(kMeshFilter);
    GameObject& go = GameObjectWith({NewTransform(kTransform, 0.0f), filter});
    go.SetName("Dup");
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
    go.GetComponentContainerInternal().push_back(GameObject::ComponentPair(kMeshFilter, nullptr));
    GameObject& unregistered = GameObjectWith({NewTransform(kTransform, 0.0f)});
    unregistered.GetComponentContainerInternal().push_back(GameObject::ComponentPair(17, nullptr));

    LogRecorder log;
    go.CheckConsistency();
    unregistered.CheckConsistency();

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
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(kTransform, go.GetComponentClassIDAtIndex(0));
}

TEST_F(GameObjectConsistencyTest, MergingMovesTheHierarchyToTheDestination)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& sibling = NewGameObject("Sibling");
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
    src->m_Children.push_back(&sharedTransform);
    src->m_Children.push_back(&ownTransform);
    src->m_Children.push_back(nullptr);
    dst->m_Children.push_back(&sharedTransform);

    OrvelScene scene;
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
    EXPECT_EQ(Vector3f(2.0f, 3.0f, 4.0f), dst->m_LocalPosition);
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
    dst->m_Father = &other.GetComponentTransform();

    GameObject::MergeTransformComponents(*src, *dst, true);

    EXPECT_TRUE(parentTransform.m_Children.empty());
    EXPECT_EQ(&other.GetComponentTransform(), dst->m_Father);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), dst->m_LocalPosition);
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), dst->m_LocalScale);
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
        dst->SetAnchoredPositionWithoutNotification(Vector2f(c.anchored, c.anchored));
        src->m_LocalPosition = Vector3f(c.position, c.anchored, 0.0f);

        GameObject::MergeTransformComponents(*src, *dst, true);

        // A changed anchored position dirtied the rect, which computed it.
        EXPECT_EQ(c.changes, dst->m_Rect != Rectf()) << c.anchored << " " << c.position;
        EXPECT_EQ(c.changes ? c.position : c.anchored, dst->GetAnchoredPosition().x);
        EXPECT_EQ(c.anchored, dst->GetAnchoredPosition().y);
    }
}
}
