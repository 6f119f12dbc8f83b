#include "Runtime/Objects/Tests/ObjectDestructionJournal.h"

#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/Tests/CountingAllocator.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
char kFirst[] = "first";
char kSecond[] = "second";

TEST_F(ObjectDestructionTest, RemoveEventNeedsBothCallbackAndUserData)
{
    JournalObject* object = Track(NewJournalObject());
    object->AddEvent(&JournalEvent, kFirst);
    object->AddEvent(&JournalEvent, kSecond);

    char other[] = "other";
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

TEST_F(ObjectDestructionTest, DestroyOperationsIgnoreNull)
{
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
    Object* again = ReadObjectFromPersistentManager(111);
    EXPECT_NE(nullptr, again);
    UnloadObject(again);
}

TEST_F(ObjectDestructionTest, DestroyWithoutLoadingNeverLoads)
{
    PersistentManagerDouble manager;
    manager.AddLoadableObject(121, 18);
    manager.AddLoadableObject(123, 18);
    Object* loaded = ReadObjectFromPersistentManager(121);
    ASSERT_NE(nullptr, loaded);
    manager.readObjectCalls.clear();

    DestroyWithoutLoadingButDontDestroyFromFile(121);
    DestroyWithoutLoadingButDontDestroyFromFile(123);
    EXPECT_EQ((std::vector<std::pair<int, int> >{{121, 0}, {123, 0}}), manager.unpersistCalls);
    EXPECT_EQ(nullptr, Object::IDToPointer(121));
    EXPECT_EQ(nullptr, Object::IDToPointer(123));
    EXPECT_TRUE(manager.readObjectCalls.empty());
}

TEST_F(ObjectDestructionTest, AnObjectIsFreedUnderTheLabelItWasMadeWith)
{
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
