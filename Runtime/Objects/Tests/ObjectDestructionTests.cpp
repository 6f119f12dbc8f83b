/*
 * Tests the events attached to an object and the operations that destroy or unload it. An event
 * entry is identified by its callback and user data together, and entries are called newest first;
 * the journal shows which of them ran. For objects that come from a file, PersistentManagerDouble
 * records the reads and the unpersist calls, and these records tell the destroy operations apart.
 */
#include "Runtime/Objects/Tests/ObjectDestructionJournal.h"

#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/Tests/CountingAllocator.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
// Arrays and not literals, because user data is a plain void pointer, to which a const literal
// does not convert. Entries are matched by these addresses, not by the text.
char kFirst[] = "first";
char kSecond[] = "second";

TEST_F(ObjectDestructionTest, RemoveEventNeedsBothCallbackAndUserData)
{
    JournalObject* object = Track(NewJournalObject());
    object->AddEvent(&JournalEvent, kFirst);
    object->AddEvent(&JournalEvent, kSecond);

    char other[] = "other";
    // The callback matches both entries but the user data neither, so nothing may be removed.
    object->RemoveEvent(&JournalEvent, other);
    EXPECT_TRUE(object->HasEvent(&JournalEvent, kFirst));
    EXPECT_TRUE(object->HasEvent(&JournalEvent, kSecond));
    object->InvokeEvent(7);
    EXPECT_EQ((std::vector<std::string>{"event second code=7 with sender", "event first code=7 with sender"}), gJournal);

    object->RemoveEvent(&JournalEvent, kSecond);
    EXPECT_FALSE(object->HasEvent(&JournalEvent, kSecond));
    EXPECT_TRUE(object->HasEvent(&JournalEvent, kFirst));
    EXPECT_FALSE(object->HasEvent(nullptr, kFirst));
}

void RemoveItself(void* userData, void* sender, int eventCode)
{
    // The entry goes while InvokeEvent is still busy with it, so the walk has to reach the next
    // one without relying on this entry.
    static_cast<Object*>(sender)->RemoveEvent(&RemoveItself, userData);
    JournalEvent(userData, sender, eventCode);
}

TEST_F(ObjectDestructionTest, ACallbackMayRemoveItsOwnEntry)
{
    JournalObject* object = Track(NewJournalObject());
    object->AddEvent(&JournalEvent, kFirst);
    object->AddEvent(&RemoveItself, kSecond);
    object->InvokeEvent(3);
    EXPECT_EQ((std::vector<std::string>{"event second code=3 with sender", "event first code=3 with sender"}), gJournal);
    EXPECT_FALSE(object->HasEvent(&RemoveItself, kSecond));
    EXPECT_TRUE(object->HasEvent(&JournalEvent, kFirst));
}

// An entry whose callback changes the sender's event list while the walk runs.
struct ScriptedEvent
{
    enum Action { kNothing, kRemoveNext, kRemoveSelf, kRemoveAll, kAddOne };
    const char* name;
    Action action;
    std::vector<ScriptedEvent>* all;
};

void ScriptedCallback(void* userData, void* sender, int eventCode)
{
    ScriptedEvent* self = static_cast<ScriptedEvent*>(userData);
    Object* object = static_cast<Object*>(sender);
    JournalEvent(const_cast<char*>(self->name), sender, eventCode);
    std::vector<ScriptedEvent>& all = *self->all;
    // Static, because the new entry keeps the pointer after this call returns: it is first called
    // in the second walk and is never removed by the test.
    static char added[] = "added";
    switch (self->action)
    {
    case ScriptedEvent::kNothing: break;
    // The entries are registered so that the next one in the vector is also the next one called.
    // The last entry of a case has nothing after it and must not use this action.
    case ScriptedEvent::kRemoveNext: object->RemoveEvent(&ScriptedCallback, self + 1); break;
    case ScriptedEvent::kRemoveSelf: object->RemoveEvent(&ScriptedCallback, self); break;
    case ScriptedEvent::kRemoveAll:
        // Takes out the entry being called as well as those before and after it.
        for (ScriptedEvent& event : all)
            object->RemoveEvent(&ScriptedCallback, &event);
        break;
    case ScriptedEvent::kAddOne: object->AddEvent(&JournalEvent, added); break;
    }
}

// Whatever a callback adds or removes, the walk steps on safely: removed entries
// are not called, the others are, each once; additions wait for the next walk.
TEST_F(ObjectDestructionTest, CallbacksMayChangeTheListTheyAreCalledFrom)
{
    typedef ScriptedEvent E;
    struct Case
    {
        std::vector<E::Action> actions;
        std::vector<std::string> called;
        std::vector<bool> remaining;
    };
    // In the fourth case a removes itself and b removes c before the walk gets there: a and b are
    // called, and b alone remains. In the last case a adds an entry and b removes itself; a, b and
    // c are called, and the new entry is not.
    const Case cases[] = {
        {{E::kRemoveNext, E::kNothing, E::kNothing}, {"a", "c"}, {true, false, true}},
        {{E::kNothing, E::kRemoveNext, E::kNothing}, {"a", "b"}, {true, true, false}},
        {{E::kRemoveSelf, E::kRemoveSelf, E::kNothing}, {"a", "b", "c"}, {false, false, true}},
        {{E::kRemoveSelf, E::kRemoveNext, E::kNothing}, {"a", "b"}, {false, true, false}},
        {{E::kNothing, E::kRemoveAll, E::kNothing}, {"a", "b"}, {false, false, false}},
        {{E::kRemoveAll, E::kNothing, E::kNothing}, {"a"}, {false, false, false}},
        {{E::kAddOne, E::kRemoveSelf, E::kNothing}, {"a", "b", "c"}, {true, false, true}},
    };
    const char* names[] = {"a", "b", "c"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.called));
        gJournal.clear();
        JournalObject* object = Track(NewJournalObject());
        std::vector<E> events;
        for (size_t i = 0; i < c.actions.size(); ++i)
            events.push_back({names[i], c.actions[i], &events});
        // Starts only when the vector is full, because the addresses of its elements are the user
        // data and growth would move them. Registering from the back makes up for the newest-first
        // order, so the calls come as a, b, c.
        for (size_t i = events.size(); i-- > 0;)
            object->AddEvent(&ScriptedCallback, &events[i]);

        object->InvokeEvent(4);
        std::vector<std::string> expected;
        for (const std::string& name : c.called)
            expected.push_back("event " + name + " code=4 with sender");
        EXPECT_EQ(expected, gJournal);
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(c.remaining[i], object->HasEvent(&ScriptedCallback, &events[i])) << names[i];

        // A second walk sees the list as the first one left it.
        const bool added = c.actions[0] == E::kAddOne;
        gJournal.clear();
        // With the actions switched off in place, the addresses stay valid and the second walk
        // merely shows what is left.
        for (E& event : events)
            event.action = E::kNothing;
        object->InvokeEvent(5);
        // In the last case this gives 1 for the added entry plus a and c, so 3 calls.
        size_t calls = added ? 1 : 0;
        for (bool remains : c.remaining)
            calls += remains ? 1 : 0;
        EXPECT_EQ(calls, gJournal.size());
        if (added)
        {
            // It was added last, so it is called first.
            EXPECT_EQ("event added code=5 with sender", gJournal.front());
        }
        // The entries die with this pass; the object lives until the fixture ends.
        for (E& event : events)
            object->RemoveEvent(&ScriptedCallback, &event);
    }
}

TEST_F(ObjectDestructionTest, DestroyOperationsIgnoreNull)
{
    // delete_object_internal is called with object creation locked around it, the other three
    // without. There is nothing to compare afterwards: the test passes if every call returns.
    LockObjectCreation();
    delete_object_internal(nullptr);
    UnlockObjectCreation();
    UnloadObject(nullptr);
    DestroySingleObject(nullptr);
    DestroyWithoutLoadingButDontDestroyFromFile(0);
    SUCCEED();
}

TEST_F(ObjectDestructionTest, DestroySingleObjectForgetsPersistentObjectsInTheirFile)
{
    PersistentManagerDouble manager;
    manager.AddLoadableObject(101, 18);
    Object* persistent = ReadObjectFromPersistentManager(101);
    ASSERT_NE(nullptr, persistent);
    Object* runtime = NewJournalObject();

    DestroySingleObject(runtime);
    // An object made at run time has no record in a file, so destroying it must not reach the
    // manager.
    EXPECT_TRUE(manager.unpersistCalls.empty());
    DestroySingleObject(persistent);
    EXPECT_EQ((std::vector<std::pair<int, int> >{{101, 1}}), manager.unpersistCalls);
    EXPECT_EQ(nullptr, Object::IDToPointer(101));
}

TEST_F(ObjectDestructionTest, UnloadObjectKeepsTheFileRecord)
{
    PersistentManagerDouble manager;
    manager.AddLoadableObject(111, 18);
    UnloadObject(ReadObjectFromPersistentManager(111));
    EXPECT_TRUE(manager.unpersistCalls.empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(111));
    // The manager still knows the ID, so the object can be read a second time after its first
    // instance is gone.
    Object* again = ReadObjectFromPersistentManager(111);
    EXPECT_NE(nullptr, again);
    // This instance was not given to Track, so the test unloads it itself, while the manager still
    // exists.
    UnloadObject(again);
}

TEST_F(ObjectDestructionTest, DestroyWithoutLoadingNeverLoads)
{
    PersistentManagerDouble manager;
    manager.AddLoadableObject(121, 18);
    manager.AddLoadableObject(123, 18);
    Object* loaded = ReadObjectFromPersistentManager(121);
    ASSERT_NE(nullptr, loaded);
    // Loading 121 was a read as well. Clearing it here makes the empty list at the end speak for
    // the destroy calls alone.
    manager.readObjectCalls.clear();

    // 121 is in memory, while 123 is known to the manager alone. Both have to be unpersisted, and
    // 123 must not be loaded just to be destroyed.
    DestroyWithoutLoadingButDontDestroyFromFile(121);
    DestroyWithoutLoadingButDontDestroyFromFile(123);
    EXPECT_EQ((std::vector<std::pair<int, int> >{{121, 0}, {123, 0}}), manager.unpersistCalls);
    EXPECT_EQ(nullptr, Object::IDToPointer(121));
    EXPECT_EQ(nullptr, Object::IDToPointer(123));
    EXPECT_TRUE(manager.readObjectCalls.empty());
}

TEST_F(ObjectDestructionTest, AnObjectIsFreedUnderTheLabelItWasMadeWith)
{
    // Declared before the object is made, since its label has to remain usable until the object is
    // freed. The object takes one allocation, which one free under the same label has to balance.
    CountingAllocator allocator;
    Object* object = Object::Produce(18, 0, allocator.label, kCreateObjectDefault);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(allocator.label, object->GetMemoryLabel());
    EXPECT_EQ(1, allocator.allocations);
    DestroySingleObject(object);
    EXPECT_EQ(1, allocator.freesUnderLabel);
    EXPECT_EQ(0, allocator.LiveBlocks());
}
}
