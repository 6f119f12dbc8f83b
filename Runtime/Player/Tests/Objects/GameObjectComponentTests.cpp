/*
 * Checks how a game object keeps its component list, its message mask and the links between both
 * sides consistent as components are added, removed, swapped or destroyed. Two records make the
 * effects visible: a journal of awakes, updates and destruction notices, and a list of messages
 * delivered through handlers that the fixture registers. Both are shared by the tests, so they are
 * cleared before the step under test. The tests for internal calls mark the border between plain
 * linking and the full operation, which also notifies components and recomputes the mask. The last
 * test follows garbage collector marks between a game object and its components.
 */
#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GarbageCollector.h"

namespace
{
using Orvel::Component;
using Orvel::GameObject;


/// (receiver, message name, data type, data pointer) of each delivered message.
struct Delivery
{
    Object* receiver;
    std::string message;
    int type;
    // Compared as an address only; for a removal it is the removed component.
    void* data;
};
// Global because the message handler is a plain function with no place for a test object.
std::vector<Delivery> gDeliveries;

void RecordMessage(void* receiver, int messageID, MessageData& data)
{
    gDeliveries.push_back(Delivery{static_cast<Object*>(receiver),
                                   Orvel::GameObject::GetMessageHandler().MessageIDToName(messageID), data.type,
                                   data.GetData<void>()});
}

// Registers recording handlers for mesh filters and lights alone, so components of other classes
// leave no delivery.
class GameObjectComponentTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Pointers left by an earlier test must not be taken for deliveries of this one.
        gDeliveries.clear();
        RebuildMessageTables([]() {
            for (int classID : {kMeshFilter, kLight})
            {
                // The last argument is the data type the handler expects: 2 for a removal, which
                // carries the component, and 0 for a layer change, which carries no data.
                GameObject::RegisterMessageHandler(classID, kDidRemoveComponent, &RecordMessage, 2);
                GameObject::RegisterMessageHandler(classID, kLayerChanged, &RecordMessage, 0);
            }
        });
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        // The message tables belong to the whole process, so they are rebuilt without the
        // recording handlers for other tests.
        RebuildMessageTables(nullptr);
    }
};

TEST_F(GameObjectComponentTest, DetachedComponentsAreNamedAfterTheirClassAndIgnoreNames)
{
    Component* filter = NewObject<Component>(kMeshFilter);
    EXPECT_STREQ("MeshFilter", filter->GetName());
    // Without a game object there is nothing to hold the name, so the call has no effect.
    filter->SetName("Renamed");
    EXPECT_STREQ("MeshFilter", filter->GetName());

    GameObject& go = NewGameObject("Holder");
    go.AddComponentInternal(filter);
    EXPECT_STREQ("Holder", filter->GetName());
    // Once attached, the component passes the name on, and it is the game object that gets
    // renamed.
    filter->SetName("Renamed");
    EXPECT_STREQ("Renamed", go.GetName());
}

TEST_F(GameObjectComponentTest, AddingAComponentAttachesHidesAwakesAndRecomputesTheMask)
{
    GameObject& active = NewGameObject("Active");
    active.SetHideFlags(3);
    JournalComponent* first = NewJournalComponent("first");
    active.AddComponentInternal(first);
    EXPECT_EQ(&active, first->GetGameObjectPtr());
    // The new component takes over the hide flags its game object already had.
    EXPECT_EQ(3, first->GetHideFlags());
    // A distance of 1 from the count means the component was appended at the end.
    EXPECT_EQ(1, active.GetComponentCount() - active.GetComponentIndex(first));

    // A component that asks for transform changes: the mask changes and every component is told.
    JournalComponent* wanting = NewJournalComponent("wanting");
    // Set before the add, because the add is when the mask is recomputed from the components.
    wanting->supportedMessages = Orvel::kSupportsTransformChanged;
    active.AddComponentInternal(wanting);
    EXPECT_EQ(Orvel::kSupportsTransformChanged, active.GetSupportedMessages());
    // The component that was there before is told the new mask, and so is the transform, which
    // keeps its own copy.
    EXPECT_EQ(Orvel::kSupportsTransformChanged, first->lastMask);
    EXPECT_EQ(Orvel::kSupportsTransformChanged, active.GetComponentTransform().m_WantsTransformChanged);

    GameObject& inactive = NewGameObject("Inactive", false);
    inactive.AddComponentInternal(NewJournalComponent("sleeping"));
    // The number is the awake mode: 8 in the active object and 0 in the inactive one.
    const std::vector<std::string> expected = {"awake first 8", "awake wanting 8", "awake sleeping 0"};
    EXPECT_EQ(expected, Journal());

    // The plain form only links.
    JournalComponent* linked = NewJournalComponent("linked");
    Journal().clear();
    GameObject::AddComponentInternal(inactive, *linked);
    EXPECT_EQ(&inactive, linked->GetGameObjectPtr());
    // No awake entry: the static form sets the links and leaves the rest to its caller.
    EXPECT_TRUE(Journal().empty());
}

TEST_F(GameObjectComponentTest, RemovingAtAnIndexNotifiesOnlyTheRemainingComponents)
{
    GameObject& go = NewGameObject("Go");
    Component* first = NewObject<Component>(kMeshFilter);
    Component* removed = NewObject<Component>(kLight);
    Component* last = NewObject<Component>(kMeshFilter);
    JournalComponent* wanting = NewJournalComponent("wanting");
    wanting->supportedMessages = Orvel::kSupportsAnimatorIK;
    // The cast gives the list one element type; the order here is the order of the indices, behind
    // the transform.
    for (Component* component : {first, removed, last, static_cast<Component*>(wanting)})
        go.AddComponentInternal(component);
    ASSERT_EQ(Orvel::kSupportsAnimatorIK, go.GetSupportedMessages());

    go.RemoveComponentAtIndex(go.GetComponentIndex(removed));

    EXPECT_EQ(nullptr, removed->GetGameObjectPtr());
    EXPECT_EQ(-1, go.GetComponentIndex(removed));
    // Four components were added but two are told. The removed light has a handler and still gets
    // nothing, and the journal component has none.
    ASSERT_EQ(2u, gDeliveries.size());
    EXPECT_EQ(first, gDeliveries[0].receiver);
    EXPECT_EQ(last, gDeliveries[1].receiver);
    for (const Delivery& delivery : gDeliveries)
    {
        EXPECT_EQ("OnDidRemoveComponent", delivery.message);
        EXPECT_EQ(2, delivery.type);
        // The message carries the removed component, which is detached by now but still alive.
        EXPECT_EQ(static_cast<void*>(removed), delivery.data);
    }

    go.RemoveComponentAtIndex(go.GetComponentIndex(wanting));
    // The only component that asked for messages is gone, so the mask must fall back to 0.
    EXPECT_EQ(0, go.GetSupportedMessages());
    // Out-of-range indices change nothing.
    const int count = go.GetComponentCount();
    go.RemoveComponentAtIndex(-1);
    go.RemoveComponentAtIndex(count);
    EXPECT_EQ(count, go.GetComponentCount());
}

TEST_F(GameObjectComponentTest, RemovingFromTheGameObjectInternallySendsNothing)
{
    GameObject& go = NewGameObject("Go");
    Component* filter = NewObject<Component>(kMeshFilter);
    Component* light = NewObject<Component>(kLight);
    go.AddComponentInternal(filter);
    go.AddComponentInternal(light);

    // The static form cuts the link on both sides without telling the remaining mesh filter,
    // although that has a handler for removals.
    GameObject::RemoveComponentFromGameObjectInternal(*light);
    EXPECT_EQ(nullptr, light->GetGameObjectPtr());
    EXPECT_EQ(-1, go.GetComponentIndex(light));
    EXPECT_TRUE(gDeliveries.empty());
    // A detached component is left alone.
    GameObject::RemoveComponentFromGameObjectInternal(*light);
}

TEST_F(GameObjectComponentTest, LayerAndTagChangesAreSentToHandlingComponents)
{
    GameObject& go = NewGameObject("Go");
    Component* filter = NewObject<Component>(kMeshFilter);
    go.AddComponentInternal(filter);
    // A tag change is sent under the same message as a layer change, so two equal deliveries are
    // expected.
    go.SetLayer(4);
    go.SetTag(3);
    ASSERT_EQ(2u, gDeliveries.size());
    EXPECT_EQ("OnLayersChanged", gDeliveries[0].message);
    EXPECT_EQ("OnLayersChanged", gDeliveries[1].message);
    EXPECT_EQ(0, gDeliveries[0].type);
}

TEST_F(GameObjectComponentTest, QueriesByExactClassDerivationAndTransform)
{
    GameObject& go = NewGameObject("Go");
    Component* meshRenderer = NewObject<Component>(kMeshRenderer);
    Component* filter = NewObject<Component>(kMeshFilter);
    go.AddComponentInternal(meshRenderer);
    go.AddComponentInternal(filter);

    EXPECT_EQ(meshRenderer, go.QueryComponentExactTypeImplementation(kMeshRenderer));
    // Class 25 is the base Renderer: the exact query does not find the mesh renderer under it, the
    // derived query in the next lines does.
    EXPECT_EQ(nullptr, go.QueryComponentExactTypeImplementation(25));
    EXPECT_EQ(meshRenderer, go.QueryComponentImplementation(25));
    // Every component derives from Component, so this query returns the first in the list, the
    // transform.
    EXPECT_EQ(go.GetComponentPtrAtIndex(0), go.QueryComponentImplementation(ClassTraits_Component::kClassID));
    EXPECT_EQ(go.GetComponentPtrAtIndex(0), static_cast<Component*>(go.QueryComponentTransform()));
    // The transform, the mesh renderer and the mesh filter.
    EXPECT_EQ(3, go.CountDerivedComponents(ClassTraits_Component::kClassID));
    EXPECT_EQ(1, go.CountDerivedComponents(25));
    EXPECT_EQ(2, go.GetComponentIndex(filter));
    // The index of null is -1, as for a component that is not on the object.
    EXPECT_EQ(-1, go.GetComponentIndex(nullptr));
}

TEST_F(GameObjectComponentTest, ConflictingComponentsAreFoundByDerivation)
{
    GameObject& go = NewGameObject("Go");
    Component* filter = NewObject<Component>(kMeshFilter);
    go.AddComponentInternal(filter);

    // Returns the component already present that would stand in the way, not just whether there is
    // one.
    EXPECT_EQ(filter, go.FindConflictingComponentPtr(kSpriteRenderer));
    EXPECT_EQ(filter, go.FindConflictingComponentPtr(102));
    // A mesh renderer and a light can live beside a mesh filter, so null means free to add.
    EXPECT_EQ(nullptr, go.FindConflictingComponentPtr(kMeshRenderer));
    EXPECT_EQ(nullptr, go.FindConflictingComponentPtr(kLight));

    // Conflicts hold for derived classes: a box collider conflicts with a 2D rigid body.
    Component* rigidbody2D = NewObject<Component>(50);
    go.AddComponentInternal(rigidbody2D);
    // The box collider, class 65, has no mesh filter conflict that would be met first; the 2D body
    // is found through its base class.
    EXPECT_EQ(rigidbody2D, go.FindConflictingComponentPtr(65));
}

TEST_F(GameObjectComponentTest, SettingAComponentAtAnIndexTakesItsClass)
{
    GameObject& go = NewGameObject("Go");
    go.AddComponentInternal(NewObject<Component>(kMeshFilter));
    Component* light = NewObject<Component>(kLight);
    // Index 1 held a mesh filter. The class ID stored beside the pointer has to change with it, or
    // queries by class would still see the old one.
    go.SetComponentAtIndexInternal(PPtr<Component>(light), 1);
    EXPECT_EQ(light, go.GetComponentPtrAtIndex(1));
    EXPECT_EQ(kLight, go.GetComponentClassIDAtIndex(1));
}

/// A behaviour in the update manager that writes its ticks into the journal.
class TickingBehaviour : public Behaviour
{
public:
    explicit TickingBehaviour(const std::string& journalTag)
        : Behaviour(kMemBaseObject, kCreateObjectDefault), tag(journalTag), node(this)
    {
    }
    // The node is a member, so it has to leave the manager's list before its memory goes.
    ~TickingBehaviour() override { node.RemoveFromList(); }
    void Update() override { Journal().push_back("update " + tag); }
    // Both behaviours are added with 0, so the order of their updates can follow only from the
    // order in which they enter the manager.
    void AddToManager() override { GetBehaviourManager().AddBehaviour(node, 0); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(node); }

    std::string tag;
    // Built with this, which is how the manager gets from the list node back to the behaviour.
    BehaviourListNode node;
};

TEST_F(GameObjectComponentTest, SwappingComponentsReordersEnabledBehaviours)
{
    GameObject& go = NewGameObject("Go");
    TickingBehaviour* a = static_cast<TickingBehaviour*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(TickingBehaviour, kMemBaseObject)("a")));
    TickingBehaviour* b = static_cast<TickingBehaviour*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(TickingBehaviour, kMemBaseObject)("b")));
    Track(a);
    Track(b);
    go.AddComponentInternal(a);
    go.AddComponentInternal(b);
    GetBehaviourManager().Update();
    // Removes what adding and the first update wrote, so the journal below shows the order after
    // the swap alone.
    Journal().clear();

    // Index 0 is the transform, so 1 and 2 are a and b. The swap must also reach the update
    // manager, where b now runs before a.
    go.SwapComponents(1, 2);
    EXPECT_EQ(b, go.GetComponentPtrAtIndex(1));
    EXPECT_EQ(a, go.GetComponentPtrAtIndex(2));
    GetBehaviourManager().Update();
    const std::vector<std::string> expected = {"update b", "update a"};
    EXPECT_EQ(expected, Journal());
}

TEST_F(GameObjectComponentTest, HideFlagsPropertiesAndCallbacks)
{
    GameObject& go = NewGameObject("Source");
    Component* filter = NewObject<Component>(kMeshFilter);
    go.AddComponentInternal(filter);
    go.SetHideFlags(5);
    // Flags set later are handed down as well, not just those present when the component was
    // added.
    EXPECT_EQ(5, filter->GetHideFlags());

    // Static, since a lambda without captures can use it. It keeps its content between runs, so it
    // is cleared first.
    static std::vector<GameObject*> named;
    named.clear();
    GameObject::RegisterSetGONameCallback([](GameObject* gameObject) { named.push_back(gameObject); });
    go.SetName("Renamed");
    // The callback belongs to the class, not to this object, and would otherwise record the names
    // set below.
    GameObject::RegisterSetGONameCallback(nullptr);
    EXPECT_EQ(std::vector<GameObject*>{&go}, named);

    go.SetLayer(9);
    go.SetTag(4);
    GameObject& copy = NewGameObject("Copy");
    // Layer, tag and name arrive at the copy; its mesh filter is not part of the check.
    go.CopyProperties(copy);
    EXPECT_EQ(9, copy.GetLayer());
    EXPECT_EQ(4, copy.GetTag());
    EXPECT_STREQ("Renamed", copy.GetName());
    EXPECT_TRUE(copy.IsSelfActive());
    // The cached activity is expected to hold 255, neither 0 nor 1, while the object's own active
    // flag is true.
    EXPECT_EQ(255, copy.GetIsActiveCached());
    EXPECT_FALSE(copy.GetIsStaticDeprecated());
    EXPECT_FALSE(copy.IsStaticBatchable());

    static GameObject* destroyed = nullptr;
    GameObject::RegisterDestroyedCallback([](GameObject* gameObject) { destroyed = gameObject; });
    GameObject::InvokeDestroyedCallback(&copy);
    GameObject::RegisterDestroyedCallback(nullptr);
    EXPECT_EQ(&copy, destroyed);
    // With no callback registered, the call must simply return.
    GameObject::InvokeDestroyedCallback(&copy);
}

TEST_F(GameObjectComponentTest, WillDestroyTellsEveryComponentAndStopsTheMask)
{
    GameObject& go = NewGameObject("Go");
    JournalComponent* a = NewJournalComponent("a");
    JournalComponent* b = NewJournalComponent("b");
    // Gives the object a mask other than 0, so that the 0 below is an effect of the destruction.
    b->supportedMessages = Orvel::kSupportsTriggerStay;
    go.AddComponentInternal(a);
    go.AddComponentInternal(b);
    Journal().clear();

    go.WillDestroyGameObject();
    EXPECT_TRUE(go.IsDestroying());
    const std::vector<std::string> expected = {"will destroy a", "will destroy b"};
    // Both are told, in list order, before any component is removed.
    EXPECT_EQ(expected, Journal());
    // Even a forced recalculation yields 0 now, though b is still attached and still asks for its
    // message.
    EXPECT_EQ(0, go.GetSupportedMessagesRecalculate());
}

TEST_F(GameObjectComponentTest, ComponentConsistencyReaddsAComponentItsGameObjectLacks)
{
    GameObject& go = NewGameObject("Go");
    Component* filter = NewObject<Component>(kMeshFilter);
    // Sets the component's side of the link alone, which leaves the mismatch that the check has to
    // repair.
    filter->SetGameObjectInternal(&go);

    LogRecorder log;
    filter->CheckConsistency();
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("CheckConsistency: GameObject does not reference component MeshFilter. Fixing.", log.entries()[0].text);
    // The entry is tied to the game object, the side that gets changed.
    EXPECT_EQ(go.GetInstanceID(), log.entries()[0].instanceID);
    // The repair appends the component at the end of the list.
    EXPECT_EQ(go.GetComponentCount() - 1, go.GetComponentIndex(filter));

    log.clear();
    // The link is whole now, so a second check finds nothing; a detached component has no link to
    // compare.
    filter->CheckConsistency();
    Component* detached = NewObject<Component>(kMeshFilter);
    detached->CheckConsistency();
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(GameObjectComponentTest, DependencyMarksEnterComponentsAndGameObjects)
{
    GameObject& go = NewGameObject("Go");
    Component* filter = NewObject<Component>(kMeshFilter);
    go.AddComponentInternal(filter);
    Component* detached = NewObject<Component>(kMeshFilter);

    // Every object a candidate of a collection; the marks go to the thread's stack.
    GarbageCollectorState collector(false);
    Object* candidates[] = {&go, go.GetComponentPtrAtIndex(0), filter, detached};
    for (Object* candidate : candidates)
        collector.AddCandidate(candidate);
    // Called once all four candidates are in and before the thread state is made from the
    // collector.
    collector.CreateObjectMapping();
    GarbageCollectorThreadState state(collector);
    go.MarkGameObjectAndComponentDependencies(state);
    // The stack holds indices into the collector's candidates, not pointers. The game object marks
    // its transform and its filter but does not mark itself.
    ASSERT_EQ(2u, state.localStack.size());
    EXPECT_EQ(go.GetComponentPtrAtIndex(0), collector.candidates[state.localStack[0]].object);
    EXPECT_EQ(filter, collector.candidates[state.localStack[1]].object);

    // Empties the stack only; the marks on the candidates remain.
    state.localStack.clear();
    filter->MarkGameObjectAndComponentDependencies(state);
    detached->MarkGameObjectAndComponentDependencies(state);
    // The filter marks its game object, and the detached component has none to mark, so two calls
    // give one entry.
    ASSERT_EQ(1u, state.localStack.size());
    EXPECT_EQ(&go, collector.candidates[state.localStack[0]].object);
    EXPECT_NE(0u, collector.candidates[state.localStack[0]].word & kGarbageCollectorMarkedBit);

    // Marked once: a second mark adds nothing.
    filter->MarkGameObjectAndComponentDependencies(state);
    EXPECT_EQ(1u, state.localStack.size());
}
}
