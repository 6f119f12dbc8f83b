/*
 * Checks how game objects and components are found by tag, as the main camera and along the
 * transform hierarchy, how they are described as text, and which of them a message to everyone
 * reaches. The message tests install their own handler through RebuildMessageTables and pass
 * nullptr afterwards to take it out again. Those handlers capture nothing, so they report through
 * static lists that must be cleared before each use. The last test also changes state shared by
 * the whole process, the object registry and the job queue, and has to put both back.
 */
#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
using Orvel::Component;
using Orvel::GameObject;

const unsigned int kMainCameraTag = 5;

class GameObjectQueryTest : public GameObjectTest
{
};

TEST_F(GameObjectQueryTest, TagsAndTheMainCamera)
{
    GameObject& untagged = NewGameObject("Untagged");
    GameObject& disabledCamera = NewGameObject("Off");
    GameObject& enabledCamera = NewGameObject("On");
    // This object has both the tag and a camera, but it is inactive, so none of the queries below
    // may return it.
    GameObject& inactive = NewGameObject("Inactive", false);
    inactive.SetTag(kMainCameraTag);
    AddComponentUnchecked(inactive, kCamera, nullptr, nullptr);
    Behaviour* off = static_cast<Behaviour*>(AddComponentUnchecked(disabledCamera, kCamera, nullptr, nullptr));
    Behaviour* on = static_cast<Behaviour*>(AddComponentUnchecked(enabledCamera, kCamera, nullptr, nullptr));
    off->SetEnabled(false);
    disabledCamera.SetTag(kMainCameraTag);
    enabledCamera.SetTag(kMainCameraTag);

    // Tag 0 matches nothing, even with an untagged game object in the scene.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(0));
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(0, found);
    EXPECT_TRUE(found.empty());
    EXPECT_NE(nullptr, &untagged);

    // A tag search looks at the game object and not at its camera, so the one with the disabled
    // camera counts. FindMainCamera below also needs the camera enabled and therefore passes over
    // it.
    EXPECT_EQ(&disabledCamera, FindGameObjectWithTag(kMainCameraTag));
    FindGameObjectsWithTag(kMainCameraTag, found);
    EXPECT_EQ(2u, found.size());
    EXPECT_EQ(on, FindMainCamera());
    // Both active cameras are now disabled, so there is no main camera, although the tag searches
    // would still have two matches.
    on->SetEnabled(false);
    EXPECT_EQ(nullptr, FindMainCamera());
}

TEST_F(GameObjectQueryTest, ComponentsDownAndUpTheHierarchy)
{
    // An inactive root makes its whole subtree inactive, though the child and grandchild were
    // created active. That is why the first search below finds nothing and the second, which
    // includes inactive objects, finds both lights, the parent's before the grandchild's.
    GameObject& root = NewGameObject("Root", false);
    GameObject& child = NewGameObject("Child");
    GameObject& grandChild = NewGameObject("GrandChild");
    Attach(child, root);
    Attach(grandChild, child);
    child.TransformParentHasChanged();
    grandChild.TransformParentHasChanged();
    Component* rootLight = AddComponentUnchecked(root, kLight, nullptr, nullptr);
    Component* grandLight = AddComponentUnchecked(grandChild, kLight, nullptr, nullptr);

    dynamic_array<Component*> result(kMemTempAlloc);
    GetComponentsInChildren(root, false, kLight, result);
    EXPECT_TRUE(result.empty());
    GetComponentsInChildren(root, true, kLight, result);
    EXPECT_EQ((std::vector<Component*>{rootLight, grandLight}), std::vector<Component*>(result.begin(), result.end()));

    result.clear();
    // The template argument asks for an exact class match. With false, both lights count as
    // behaviours; with true, nothing is exactly a Behaviour, while Transform matches once for each
    // of the three game objects.
    GetComponentsInChildrenImpl<false>(root, ClassTraits_Behaviour::kClassID, result);
    EXPECT_EQ(2u, result.size());
    result.clear();
    GetComponentsInChildrenImpl<true>(root, ClassTraits_Behaviour::kClassID, result);
    EXPECT_TRUE(result.empty());
    GetComponentsInChildrenImpl<true>(root, ClassTraits_Transform::kClassID, result);
    EXPECT_EQ(3u, result.size());

    EXPECT_EQ(grandLight, FindAncestorComponentImpl(grandChild, kLight));
    // The search starts at the game object itself and then climbs: the grandchild finds its own
    // light, the child has none and gets the root's, even though the root is inactive.
    EXPECT_EQ(rootLight, FindAncestorComponentImpl(child, kLight));
    EXPECT_EQ(rootLight, FindAncestorComponentImpl(child, ClassTraits_Behaviour::kClassID));
    EXPECT_EQ(nullptr, FindAncestorComponentExactTypeImpl(child, ClassTraits_Behaviour::kClassID));
    EXPECT_EQ(nullptr, FindAncestorComponentImpl(NewBareGameObject("Bare"), kLight));
}

TEST_F(GameObjectQueryTest, DescriptionsAndPaths)
{
    GameObject& body = NewGameObject("Body");
    GameObject& arm = NewGameObject("Arm");
    GameObject& hand = NewGameObject("Hand");
    Attach(arm, body);
    Attach(hand, arm);
    Component* sun = AddComponentUnchecked(hand, kLight, nullptr, nullptr);
    // A component is described by its game object's name followed by its class, so renaming the
    // game object changes the text. The old name is put back below because the paths are built
    // from it too.
    hand.SetName("Sun");
    EXPECT_EQ("Sun (OrvelEngine.Light)", OrvelObjectToString(sun));
    EXPECT_EQ("null", OrvelObjectToString(nullptr));
    hand.SetName("Hand");

    EXPECT_EQ("Body/Arm/Hand", GetSceneHierarchyPath(&hand));
    // A component has the path of its game object, which lists the names from the root down.
    EXPECT_EQ("Body/Arm/Hand", GetSceneHierarchyPath(sun));
    EXPECT_EQ("Scene hierarchy path \"Body/Arm/Hand\"", GetSceneHierarchyPathDescriptive(sun));
    EXPECT_EQ("Body", GetSceneHierarchyPath(&body));
    Object* asset = NewObject(ClassTraits_TextAsset::kClassID);
    EXPECT_EQ("", GetSceneHierarchyPath(asset));
    EXPECT_EQ("", GetSceneHierarchyPathDescriptive(asset));
    EXPECT_EQ("", GetSceneHierarchyPath(&NewBareGameObject("Bare")));
}

TEST_F(GameObjectQueryTest, MessagesGoToActiveGameObjectsAndSmartResetRunsInOrder)
{
    GameObject& active = NewGameObject("Active");
    GameObject& inactive = NewGameObject("Inactive", false);
    JournalComponent* a = NewJournalComponent("a");
    JournalComponent* b = NewJournalComponent("b");
    active.AddComponentInternal(a);
    inactive.AddComponentInternal(b);
    static std::vector<void*> received;
    received.clear();
    RebuildMessageTables([]() {
        Orvel::GameObject::RegisterMessageHandler(
            ClassTraits_Component::kClassID, kLayerChanged,
            [](void* receiver, int, MessageData&) {
                received.push_back(receiver);
            },
            0);
    });
    MessageData data;
    SendMessageToEveryone(kLayerChanged, data);
    RebuildMessageTables(nullptr);
    // The handler is registered for the base class Component, so other components such as
    // transforms may be in the list as well. The test therefore searches for the two receivers
    // instead of comparing the whole list.
    EXPECT_NE(received.end(), std::find(received.begin(), received.end(), a));
    EXPECT_EQ(received.end(), std::find(received.begin(), received.end(), b));

    // Emptied so that the journal holds only what the reset causes.
    Journal().clear();
    SmartResetObject(*a);
    EXPECT_EQ(std::vector<std::string>{"awake a 0"}, Journal());
}

// A receiver may destroy, deactivate or add to game objects, before or after
// its own place in the message's walk, and within or beyond the few places the
// walk reads ahead: each game object gets the message as it is when its turn
// comes, and those destroyed by then get nothing. In a scene that grew the
// registry the game objects are found in parts by the job queue's workers, and
// the message still takes the map's order.
TEST_F(GameObjectQueryTest, MessagesToEveryoneMeetEachGameObjectAsItIsWhenItsTurnComes)
{
    // The same walk runs over 40 game objects and then over 33040, enough to push the registry
    // beyond its initial bucket count.
    for (int more : {0, 33000})
    {
        SCOPED_TRACE(more);
        // Remembers whether this pass created the queue, so that a queue that was already running
        // is neither replaced here nor destroyed at the end.
        const bool ownQueue = more != 0 && !JobQueueCreated();
        if (ownQueue)
            CreateJobQueueWithWorkerCountForTests(3);
        const int kCount = 40;
        std::vector<GameObject*> made;
        for (int i = 0; i < kCount + more; ++i)
        {
            GameObject& go = NewGameObject("Receiver");
            go.AddComponentInternal(NewJournalComponent(std::to_string(i)));
            made.push_back(&go);
        }
        EXPECT_EQ(more != 0, Object::ms_IDToPointer->bucket_count() > InstanceIdToObjectPtrHashMap::kInitialBucketCount);
        // The walk's order: the game objects as the map holds them.
        std::vector<GameObject*> order;
        dynamic_array<int> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(ClassTraits_GameObject::kClassID, ids, false);
        // Sorted by address for the binary search, which drops game objects that this test did not
        // make. From here on positions refer to order, not to the order of creation.
        std::sort(made.begin(), made.end());
        for (int id : ids)
        {
            GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id));
            if (std::binary_search(made.begin(), made.end(), go))
                order.push_back(go);
        }
        ASSERT_EQ(made.size(), order.size());
        // The transform is at slot 0, so the journal component is at slot 1.
        auto tag = [](GameObject* go) { return static_cast<JournalComponent&>(go->GetComponentAtIndex(1)).tag; };
        // At the 11th receiver: destroyed, the 4th (served already), the 13th
        // (two ahead) and the 31st; deactivated, the 15th; the 17th gains a
        // second receiver.
        static std::function<void(JournalComponent&)> s_OnReceive;
        static std::vector<std::string> s_Received;
        s_Received.clear();
        JournalComponent* added = NewJournalComponent("added");
        const std::string trigger = tag(order[10]);
        // Captures locals by reference, so the static function must be emptied before this pass
        // ends. Comparing the tag makes the changes happen once, at the 11th receiver.
        s_OnReceive = [&](JournalComponent& receiver) {
            if (receiver.tag != trigger)
                return;
            for (int at : {3, 12, 30})
                DestroyObjectHighLevel(order[at]);
            order[14]->Deactivate(Orvel::kNormalDeactivate);
            order[16]->AddComponentInternal(added);
        };
        // Built before sending, because the walk destroys some of the objects whose tags are read
        // here. Index 3 stays in the list, having been served before it is destroyed. Of 40
        // receivers three drop out and one is added, which leaves 38.
        std::vector<std::string> expected;
        for (size_t at = 0; at < order.size(); ++at)
        {
            if (at != 12 && at != 14 && at != 30)
                expected.push_back(tag(order[at]));
            if (at == 16)
                expected.push_back("added");
        }
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(
                ClassTraits_Component::kClassID, kLayerChanged,
                [](void* receiver, int, MessageData&) {
                    // Transforms are components and get the message too; the cast filters them
                    // out.
                    if (JournalComponent* journal = dynamic_cast<JournalComponent*>(static_cast<Object*>(receiver)))
                    {
                        s_Received.push_back(journal->tag);
                        if (s_OnReceive)
                            s_OnReceive(*journal);
                    }
                },
                0);
        });
        MessageData data;
        SendMessageToEveryone(kLayerChanged, data);
        RebuildMessageTables(nullptr);
        s_OnReceive = nullptr;
        EXPECT_EQ(expected, s_Received);
        // The next case, and the next test, find the registry as it was.
        TearDown();
        // Compacting comes after the objects are gone, since only then can the map shrink.
        // GoogleTest calls TearDown again after the test body, so it has to bear a second call.
        Object::CompactIDMap();
        if (ownQueue)
            DestroyJobQueue();
    }
}
}
