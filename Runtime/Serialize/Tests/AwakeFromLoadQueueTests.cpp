/*
 * Checks how loaded objects are sorted into ten queues by class and awakened queue by queue, from
 * index 0 to 9. Recording objects write their checks and awakes into a shared journal, and the
 * tests compare that journal with the expected order. Other tests cover the order of scripts,
 * which comes from hooks, and objects that vanish or are unloaded between being added and being
 * awakened. The last one walks through registration, extraction and clearing.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
/// An object of Base that reports classID as its class and writes its
/// consistency checks and awakes into the journal under its tag.
template<class Base>
class Recorder : public Base
{
public:
    Recorder(int classID, const std::string& journalTag)
        : Base(kMemBaseObject, kCreateObjectDefault), m_ClassID(classID), tag(journalTag)
    {
    }
    // The reported ID decides the queue, so a plain component can stand in for a transform (4) or
    // a rigidbody (54).
    int GetClassIDVirtualInternal() const override { return m_ClassID; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The mode is logged as its number: 0 for the default, 8 for activation, and 3 on the
        // persistent manager's path.
        Journal().push_back("awake " + tag + " " + std::to_string((int)mode));
    }
    void CheckConsistency() override { Journal().push_back("check " + tag); }

    int m_ClassID;
    std::string tag;
};

/// A script component whose awakes go into the journal.
class RecordingScript : public DizoDadurized
{
public:
    explicit RecordingScript(const std::string& journalTag)
        : DizoDadurized(kMemBaseObject, kCreateObjectDefault), tag(journalTag)
    {
    }
    // Leaves out the mode, so script entries read the same on both awake paths.
    void AwakeFromLoad(AwakeFromLoadMode) override { Journal().push_back("awake " + tag); }
    std::string tag;
};

class AwakeFromLoadQueueTest : public GameObjectTest
{
protected:
    template<class Base>
    Recorder<Base>* NewRecorder(int classID, const std::string& tag)
    {
        Recorder<Base>* object = static_cast<Recorder<Base>*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(Recorder<Base>, kMemBaseObject)(classID, tag)));
        Track(object);
        return object;
    }

    /// A script component running a script of executionOrder.
    RecordingScript* NewScript(const std::string& tag, int executionOrder)
    {
        // Each component gets a script asset of its own, so giving one an execution order does not
        // move another.
        MonoScript* script = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
        script->m_ExecutionOrder = executionOrder;
        RecordingScript* behaviour = static_cast<RecordingScript*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(RecordingScript, kMemBaseObject)(tag)));
        Track(behaviour);
        // The order is kept in the script asset, and the component reaches it through this
        // reference; clearing the reference loses the order.
        behaviour->m_Script = PPtr<MonoScript>(script);
        return behaviour;
    }
};

TEST_F(AwakeFromLoadQueueTest, ObjectsAreSortedIntoQueuesByClass)
{
    struct Case
    {
        int classID;
        int queue;
    };
    // Each pair is a class ID and its queue. A lower queue awakes earlier: managers (5, 157) are
    // in 0, assets such as 21 in 2, and script components (114) in 9.
    const Case cases[] = {
        {95, 8},  {114, 9}, {156, 1}, {50, 5},  {54, 5}, {61, 6},  {53, 6}, {1, 7},  {223, 3},
        {224, 4}, {33, 7},  {4, 7},   {218, 7}, {5, 0},  {157, 0}, {21, 2}, {49, 2}, {115, 2},
    };
    // The same class 21 object is passed for every case, so the results follow the class ID
    // argument: 114 gives 9 although the object itself would go to 2.
    Object& any = *NewObject(21);
    for (const Case& c : cases)
        EXPECT_EQ(c.queue, AwakeFromLoadQueue::DetermineQueueIndex(c.classID, any)) << c.classID;
}

TEST_F(AwakeFromLoadQueueTest, AGroupAwakesManagersAssetsPhysicsComponentsAndScriptsInThatOrder)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Listed almost backwards: the script goes in first and the manager last, so awakening in
    // order of addition would fail. Braced initialisers are evaluated from left to right, so the
    // transform is made before the game object and gets the higher instance ID.
    Object* objects[] = {
        NewScript("behaviour", 0),
        NewRecorder<Orvel::Component>(4, "transform"),
        NewRecorder<Orvel::Component>(1, "gameobject"),
        NewRecorder<Orvel::Component>(54, "rigidbody"),
        NewRecorder<Orvel::Component>(61, "collider2d"),
        NewRecorder<NamedObject>(21, "material"),
        NewRecorder<GlobalGameManager>(5, "manager"),
    };
    for (Object* object : objects)
        queue.Add(*object);

    // The transform and the game object share queue 7 and awake here in the order they were added.
    // False leaves out the consistency checks.
    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
    const std::vector<std::string> expected = {"awake manager 8",   "awake material 8",   "awake rigidbody 8",
                                               "awake collider2d 8", "awake transform 8", "awake gameobject 8",
                                               "awake behaviour"};
    EXPECT_EQ(expected, Journal());

    // The persistent manager's path takes each queue in instance-ID order instead:
    // the game object, made later, has the lower ID.
    Journal().clear();
    // The same queue is awakened a second time without adding anything, so the first pass must
    // have left its contents in place.
    queue.PersistentManagerAwakeFromLoad();
    const std::vector<std::string> loaded = {"awake manager 3",   "awake material 3",   "awake rigidbody 3",
                                             "awake collider2d 3", "awake gameobject 3", "awake transform 3",
                                             "awake behaviour"};
    EXPECT_EQ(loaded, Journal());
}

TEST_F(AwakeFromLoadQueueTest, ScriptsAwakeByExecutionOrderThenLargerInstanceIDFirst)
{
    RecordingScript* firstMade = NewScript("first made", 0);
    RecordingScript* secondMade = NewScript("second made", 0);
    RecordingScript* early = NewScript("early", -100);
    RecordingScript* noScript = NewScript("no script", 5);
    // Without its script the component counts as order 0, not 5. It was made last and would come
    // last either way, so the order check further down is what tells the two apart.
    noScript->m_Script = PPtr<MonoScript>();

    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Added in neither the order of creation nor the expected order, so the result has to come
    // from sorting.
    for (Object* object : {static_cast<Object*>(secondMade), static_cast<Object*>(noScript),
                           static_cast<Object*>(firstMade), static_cast<Object*>(early)})
        queue.Add(*object);
    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);

    // The expected list relies on this: instance IDs fall as objects are made, so of two scripts
    // with order 0 the one made first has the larger ID and awakes first.
    ASSERT_GT(firstMade->GetInstanceID(), secondMade->GetInstanceID());
    const std::vector<std::string> expected = {"awake early", "awake first made", "awake second made", "awake no script"};
    EXPECT_EQ(expected, Journal());
    EXPECT_EQ(-100, GetScriptExecutionOrder(early->GetInstanceID()));
    EXPECT_EQ(0, GetScriptExecutionOrder(noScript->GetInstanceID()));
    // Instance ID 0 names no object and also gives order 0.
    EXPECT_EQ(0, GetScriptExecutionOrder(0));
}

TEST_F(AwakeFromLoadQueueTest, TheExecutionOrderComesFromTheScriptComponentHooks)
{
    RecordingScript* late = NewScript("late", 50);
    RecordingScript* early = NewScript("early", -50);
    const ScriptComponentHooks installed = GetScriptComponentHooks();

    // Without the scripting runtime's hooks every script has order 0.
    SetScriptComponentHooks(ScriptComponentHooks());
    EXPECT_EQ(0, GetScriptExecutionOrder(late->GetInstanceID()));
    EXPECT_EQ(0, GetScriptExecutionOrder(early->GetInstanceID()));
    // With both orders 0 the larger instance ID goes first. The script called early was made
    // second and has the smaller ID, so it no longer sorts before the other.
    EXPECT_FALSE(SortBehaviourByExecutionOrder(early->GetInstanceID(), late->GetInstanceID()));

    // Whatever the hook says is the order.
    ScriptComponentHooks standIn = installed;
    // Starts from a copy of the installed hooks and replaces just the order, leaving the others as
    // they were.
    standIn.executionOrderOf = [](Object&) { return 12; };
    SetScriptComponentHooks(standIn);
    EXPECT_EQ(12, GetScriptExecutionOrder(late->GetInstanceID()));
    EXPECT_EQ(12, GetScriptExecutionOrder(early->GetInstanceID()));

    // The installed hooks read the script's own order.
    SetScriptComponentHooks(installed);
    EXPECT_EQ(50, GetScriptExecutionOrder(late->GetInstanceID()));
    EXPECT_EQ(-50, GetScriptExecutionOrder(early->GetInstanceID()));
    EXPECT_TRUE(SortBehaviourByExecutionOrder(early->GetInstanceID(), late->GetInstanceID()));
}

TEST_F(AwakeFromLoadQueueTest, ConsistencyChecksOfAQueueComeBeforeItsAwakes)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The asset is added between two objects of queue 7, to show that the passes are made per
    // queue and not over the whole group.
    queue.Add(*NewRecorder<Orvel::Component>(33, "a"));
    queue.Add(*NewRecorder<NamedObject>(21, "asset"));
    queue.Add(*NewRecorder<Orvel::Component>(33, "b"));

    queue.AwakeFromLoad(kDefaultAwakeFromLoad, true);
    // Queue 2 is checked and awakened completely before queue 7 starts. There both checks come
    // before either awake, so an awake may rely on its neighbours having been checked.
    const std::vector<std::string> expected = {"check asset", "awake asset 0", "check a", "check b", "awake a 0",
                                               "awake b 0"};
    EXPECT_EQ(expected, Journal());
}

TEST_F(AwakeFromLoadQueueTest, GoneObjectsAreSkippedAndUnloadedOnesLoadedFirst)
{
    PersistentManagerDouble files;
    files.AddLoadableObject(4242, 21);
    Object* unloaded = Object::Produce(21, 4242, kMemBaseObject, kCreateObjectFromNonMainThread);
    Object* gone = NewRecorder<Orvel::Component>(33, "gone");
    Object* kept = NewRecorder<Orvel::Component>(33, "kept");

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*unloaded);
    queue.Add(*gone);
    queue.Add(*kept);
    // Both objects go away after being added, so the queue cannot hold bare pointers. One is
    // destroyed for good, while the other can be brought back through its ID.
    DestroySingleObject(gone);
    delete_object_internal_step2(unloaded);

    LogRecorder log;
    queue.AwakeFromLoad(kDefaultAwakeFromLoad, false);
    // The reloaded object is of its ordinary class and writes no journal entry; the read call
    // checked below is its trace.
    EXPECT_EQ(std::vector<std::string>{"awake kept 0"}, Journal());
    EXPECT_TRUE(log.entries().empty());
    ASSERT_EQ(1u, files.readObjectCalls.size());
    EXPECT_EQ(4242, files.readObjectCalls[0].first);
    // The reloaded object was never given to Track, so the test destroys it itself.
    DestroySingleObject(Object::IDToPointer(4242));
}

TEST_F(AwakeFromLoadQueueTest, RegistrationMembershipExtractionAndClearing)
{
    // Made as if on the loading thread: the ID 5151 does not lead to the object until the queue
    // registers it below.
    Object* loaded = Object::Produce(21, 5151, kMemBaseObject, kCreateObjectFromNonMainThread);
    Object* component = NewRecorder<Orvel::Component>(33, "c");
    Object* manager = NewRecorder<GlobalGameManager>(5, "m");
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(4);
    // Reserving makes room in the script queue (9) but leaves the manager queue (0) without
    // storage.
    EXPECT_EQ(0u, queue.GetQueue(0).capacity());
    EXPECT_EQ(4u, queue.GetQueue(9).capacity());
    queue.Add(*component);
    queue.Add(*loaded);
    queue.Add(*manager);
    EXPECT_TRUE(queue.IsInQueue(*component));
    // The queue already holds another class 21 object, so membership goes by the object and not by
    // its class.
    EXPECT_FALSE(queue.IsInQueue(*NewObject(21)));

    ASSERT_EQ(nullptr, Object::IDToPointer(5151));
    queue.RegisterObjectInstanceIDs();
    EXPECT_EQ(loaded, Object::IDToPointer(5151));
    // Tracked only now, once its ID can be resolved.
    Track(loaded);

    dynamic_array<PPtr<Object> > all(kMemTempAlloc);
    queue.ExtractAllObjects(all);
    ASSERT_EQ(3u, all.size());
    // Extraction goes by queue, 0 then 2 then 7, although the component was added first and the
    // manager last.
    EXPECT_EQ(manager->GetInstanceID(), all[0].GetInstanceID());
    EXPECT_EQ(5151, all[1].GetInstanceID());
    EXPECT_EQ(component->GetInstanceID(), all[2].GetInstanceID());

    queue.ClearQueue(2);
    EXPECT_EQ(0u, queue.GetQueue(2).size());
    EXPECT_EQ(1u, queue.GetQueue(7).size());
    queue.Clear();
    // Clear gives the storage back as well, where the checks on ClearQueue look at size alone.
    EXPECT_EQ(0u, queue.GetQueue(7).capacity());
}
}
