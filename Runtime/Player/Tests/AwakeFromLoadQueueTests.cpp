/*
 * Checks how AwakeFromLoadQueue sorts objects into numbered queues by class and then awakes them
 * queue by queue, lowest number first. The queues hold instance IDs, so an object can be destroyed
 * or unloaded between Add and AwakeFromLoad. Recorder objects write their checks and awakes into
 * the shared journal, whose order is what the tests compare. The remaining tests cover
 * registration by ID, extraction, reserved capacity and clearing.
 */
#include "Runtime/Player/Tests/AwakeFromLoadQueueFixture.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
using awakequeuetest::AwakeFromLoadQueueTest;
using awakequeuetest::Recorder;

TEST_F(AwakeFromLoadQueueTest, ObjectsAreSortedIntoQueuesByClass)
{
    struct Case
    {
        int classID;
        int queue;
    };
    const Case cases[] = {
        {95, 8},  {114, 9}, {156, 1}, {50, 5},  {54, 5}, {61, 6},  {53, 6}, {1, 7},  {223, 3},
        {224, 4}, {33, 7},  {4, 7},   {218, 7}, {5, 0},  {157, 0}, {21, 2}, {49, 2}, {115, 2},
    };
    // The same class 21 object goes with each class ID, so the expected queue can differ only
    // through the ID passed beside it.
    Object& any = *NewObject(21);
    for (const Case& c : cases)
        EXPECT_EQ(c.queue, AwakeFromLoadQueue::DetermineQueueIndex(c.classID, any)) << c.classID;
}

TEST_F(AwakeFromLoadQueueTest, ConsistencyChecksOfAQueueComeBeforeItsAwakes)
{
    // Class 21 goes to queue 2 and class 33 to queue 7, so the asset comes first although it was
    // added between the two components. Within queue 7 both checks run before the first awake, and
    // insertion order is kept.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*NewRecorder<Orvel::Component>(33, "a"));
    queue.Add(*NewRecorder<NamedObject>(21, "asset"));
    queue.Add(*NewRecorder<Orvel::Component>(33, "b"));

    queue.AwakeFromLoad(kDefaultAwakeFromLoad, true);
    const std::vector<std::string> expected = {"check asset", "awake asset 0", "check a", "check b", "awake a 0",
                                               "awake b 0"};
    EXPECT_EQ(expected, Journal());
}

TEST_F(AwakeFromLoadQueueTest, GoneObjectsAreSkippedAndUnloadedOnesLoadedFirst)
{
    PersistentManagerDouble files;
    files.AddLoadableObject(4242, 21);
    // Produced in the non-main-thread mode, the object is not entered in the ID table, so step 2
    // alone can delete it below. Its ID, 4242, stays in the queue.
    Object* unloaded = Object::Produce(21, 4242, kMemBaseObject, kCreateObjectFromNonMainThread);
    Object* gone = NewRecorder<Orvel::Component>(33, "gone");
    Object* kept = NewRecorder<Orvel::Component>(33, "kept");

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*unloaded);
    queue.Add(*gone);
    queue.Add(*kept);
    DestroySingleObject(gone);
    delete_object_internal_step2(unloaded);

    LogRecorder log;
    queue.AwakeFromLoad(kDefaultAwakeFromLoad, false);
    // The reloaded object is not a Recorder and so leaves no journal entry; its load shows in
    // readObjectCalls instead.
    EXPECT_EQ(std::vector<std::string>{"awake kept 0"}, Journal());
    EXPECT_TRUE(log.entries().empty());
    ASSERT_EQ(1u, files.readObjectCalls.size());
    EXPECT_EQ(4242, files.readObjectCalls[0].first);
    // The load made a new live object under 4242 that no Track call covers, so the test destroys
    // it itself.
    DestroySingleObject(Object::IDToPointer(4242));
}

TEST_F(AwakeFromLoadQueueTest, RegistrationMembershipExtractionAndClearing)
{
    Object* loaded = Object::Produce(21, 5151, kMemBaseObject, kCreateObjectFromNonMainThread);
    Object* component = NewRecorder<Orvel::Component>(33, "c");
    Object* manager = NewRecorder<GlobalGameManager>(5, "m");
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(4);
    // Reserve passes over queue 0, while queue 9 gets the room asked for.
    EXPECT_EQ(0u, queue.GetQueue(0).capacity());
    EXPECT_EQ(4u, queue.GetQueue(9).capacity());
    queue.Add(*component);
    queue.Add(*loaded);
    queue.Add(*manager);
    EXPECT_TRUE(queue.IsInQueue(*component));
    EXPECT_FALSE(queue.IsInQueue(*NewObject(21)));

    ASSERT_EQ(nullptr, Object::IDToPointer(5151));
    queue.RegisterObjectInstanceIDs();
    EXPECT_EQ(loaded, Object::IDToPointer(5151));
    // Tracked only now, once the object can be found by its ID.
    Track(loaded);

    dynamic_array<PPtr<Object> > all(kMemTempAlloc);
    queue.ExtractAllObjects(all);
    ASSERT_EQ(3u, all.size());
    // Extraction follows queue numbers, not the order of Add: class 5 lies in queue 0, class 21 in
    // queue 2 and class 33 in queue 7.
    EXPECT_EQ(manager->GetInstanceID(), all[0].GetInstanceID());
    EXPECT_EQ(5151, all[1].GetInstanceID());
    EXPECT_EQ(component->GetInstanceID(), all[2].GetInstanceID());

    queue.ClearQueue(2);
    EXPECT_EQ(0u, queue.GetQueue(2).size());
    EXPECT_EQ(1u, queue.GetQueue(7).size());
    queue.Clear();
    // Clear gives the memory back as well as the items.
    EXPECT_EQ(0u, queue.GetQueue(7).capacity());
}

TEST_F(AwakeFromLoadQueueTest, ReservedRoomHoldsEachQueuesItemsAndAQueuePastItKeepsThemAll)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(2);
    // Starts at 1 because Reserve gives queue 0 no room.
    for (int i = 1; i < AwakeFromLoadQueue::kMaxQueues; ++i)
        EXPECT_EQ(2u, queue.GetQueue(i).capacity()) << i;
    // Three components in a queue with room for two, and two assets beside them.
    std::vector<Object*> components;
    for (int i = 0; i < 3; ++i)
        components.push_back(NewRecorder<Orvel::Component>(33, "c" + std::to_string(i)));
    Object* assets[] = {NewRecorder<NamedObject>(21, "a0"), NewRecorder<NamedObject>(21, "a1")};
    for (Object* component : components)
        queue.Add(*component);
    for (Object* asset : assets)
        queue.Add(*asset);
    ASSERT_EQ(3u, queue.GetQueue(7).size());
    // Only a lower bound: how far the queue grows past its two reserved places is left open.
    EXPECT_LE(3u, queue.GetQueue(7).capacity());
    for (size_t i = 0; i < components.size(); ++i)
        EXPECT_EQ(components[i]->GetInstanceID(), queue.GetQueue(7)[i].instanceID) << i;
    ASSERT_EQ(2u, queue.GetQueue(2).size());
    EXPECT_EQ(assets[1]->GetInstanceID(), queue.GetQueue(2)[1].instanceID);
    // A second reservation keeps what the queues hold.
    queue.Reserve(8);
    EXPECT_EQ(8u, queue.GetQueue(2).capacity());
    EXPECT_EQ(assets[0]->GetInstanceID(), queue.GetQueue(2)[0].instanceID);

    queue.AwakeFromLoad(kDefaultAwakeFromLoad, false);
    const std::vector<std::string> expected = {"awake a0 0", "awake a1 0", "awake c0 0", "awake c1 0", "awake c2 0"};
    EXPECT_EQ(expected, Journal());
    queue.Clear();
    EXPECT_EQ(0u, queue.GetQueue(2).capacity());
    // Room again after clearing.
    queue.Reserve(3);
    EXPECT_EQ(3u, queue.GetQueue(9).capacity());
}
}
