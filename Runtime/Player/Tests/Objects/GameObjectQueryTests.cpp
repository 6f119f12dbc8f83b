#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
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
    GameObject& inactive = NewGameObject("Inactive", false);
    inactive.SetTag(kMainCameraTag);
    AddComponentUnchecked(inactive, kCamera, nullptr, nullptr);
    Behaviour* off = static_cast<Behaviour*>(AddComponentUnchecked(disabledCamera, kCamera, nullptr, nullptr));
    Behaviour* on = static_cast<Behaviour*>(AddComponentUnchecked(enabledCamera, kCamera, nullptr, nullptr));
    off->SetEnabled(false);
    disabledCamera.SetTag(kMainCameraTag);
    enabledCamera.SetTag(kMainCameraTag);

    EXPECT_EQ(nullptr, FindGameObjectWithTag(0));
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(0, found);
    EXPECT_TRUE(found.empty());
    EXPECT_NE(nullptr, &untagged);

    EXPECT_EQ(&disabledCamera, FindGameObjectWithTag(kMainCameraTag));
    FindGameObjectsWithTag(kMainCameraTag, found);
    EXPECT_EQ(2u, found.size());
    EXPECT_EQ(on, FindMainCamera());
    on->SetEnabled(false);
    EXPECT_EQ(nullptr, FindMainCamera());
}

TEST_F(GameObjectQueryTest, ComponentsDownAndUpTheHierarchy)
{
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
    GetComponentsInChildrenImpl<false>(root, ClassTraits_Behaviour::kClassID, result);
    EXPECT_EQ(2u, result.size());
    result.clear();
    GetComponentsInChildrenImpl<true>(root, ClassTraits_Behaviour::kClassID, result);
    EXPECT_TRUE(result.empty());
    GetComponentsInChildrenImpl<true>(root, ClassTraits_Transform::kClassID, result);
    EXPECT_EQ(3u, result.size());

    EXPECT_EQ(grandLight, FindAncestorComponentImpl(grandChild, kLight));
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
    hand.SetName("Sun");
    EXPECT_EQ("Sun (OrvelEngine.Light)", OrvelObjectToString(sun));
    EXPECT_EQ("null", OrvelObjectToString(nullptr));
    hand.SetName("Hand");

    EXPECT_EQ("Body/Arm/Hand", GetSceneHierarchyPath(&hand));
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
    EXPECT_NE(received.end(), std::find(received.begin(), received.end(), a));
    EXPECT_EQ(received.end(), std::find(received.begin(), received.end(), b));

    Journal().clear();
    SmartResetObject(*a);
    EXPECT_EQ(std::vector<std::string>{"awake a 0"}, Journal());
}
}
