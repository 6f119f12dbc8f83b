#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/ScriptingGCHandle.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/Tests/CountingAllocator.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
std::vector<std::string> gJournal;

/// Writes what destruction does to it into gJournal.
class JournalObject : public EditorExtension
{
public:
    JournalObject() : EditorExtension(kMemBaseObject, kCreateObjectDefault) {}
    ~JournalObject() override
    {
        gJournal.push_back("destructor id=" + std::to_string(GetInstanceID()) +
                           (GetCachedScriptingObject() == nullptr ? " no wrapper" : " wrapper"));
    }
    void MainThreadCleanup() override
    {
        gJournal.push_back(std::string("MainThreadCleanup id=") + std::to_string(GetInstanceID()) +
                           (Object::IDToPointer(GetInstanceID()) == nullptr ? " unregistered" : " registered"));
    }
};

JournalObject* NewJournalObject()
{
    return static_cast<JournalObject*>(Object::AllocateAndAssignInstanceID(ORVEL_NEW(JournalObject, kMemBaseObject)()));
}

void JournalEvent(void* userData, void* sender, int eventCode)
{
    gJournal.push_back(std::string("event ") + static_cast<const char*>(userData) + " code=" +
                       std::to_string(eventCode) + (sender != nullptr ? " with sender" : ""));
}

void JournalDestroyed(int instanceID)
{
    gJournal.push_back("destroyed callback id=" + std::to_string(instanceID));
}

class ObjectDestructionTest : public ObjectModelTest
{
protected:
    void SetUp() override { gJournal.clear(); }
    void TearDown() override
    {
        Object::RegisterDestroyedCallback(nullptr);
        ObjectModelTest::TearDown();
    }
};

char kFirst[] = "first";
char kSecond[] = "second";

TEST_F(ObjectDestructionTest, StepOneRunsEventsUnregistersCleansUpAndDetachesTheWrapper)
{
    JournalObject* object = NewJournalObject();
    const int id = object->GetInstanceID();
    const int handlesBefore = scripting_gchandle_stub_count();
    ScriptingWrapperStub wrapper;
    wrapper.instanceID = id;
    wrapper.cachedPtr = object;
    object->SetCachedScriptingObject(AsScriptingObject(wrapper));
    object->AddEvent(&JournalEvent, kFirst);
    object->AddEvent(&JournalEvent, kSecond);
    Object::RegisterDestroyedCallback(&JournalDestroyed);

    DestroySingleObject(object);

    const std::vector<std::string> expected = {
        "event second code=2 with sender",
        "event first code=2 with sender",
        "destroyed callback id=" + std::to_string(id),
        "MainThreadCleanup id=" + std::to_string(id) + " unregistered",
        "destructor id=0 no wrapper",
    };
    EXPECT_EQ(expected, gJournal);
    EXPECT_EQ(0, wrapper.instanceID);
    EXPECT_EQ(nullptr, wrapper.cachedPtr);
    EXPECT_EQ(handlesBefore, scripting_gchandle_stub_count());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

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

TEST_F(ObjectDestructionTest, WeakHandleLetsTheWrapperGoAndComesBackWhileItLives)
{
    JournalObject* object = Track(NewJournalObject());
    EXPECT_FALSE(object->RevertWeakHandle()); // no handle at all

    ScriptingWrapperStub wrapper;
    wrapper.cachedPtr = object;
    object->SetCachedScriptingObject(AsScriptingObject(wrapper));
    EXPECT_EQ(AsScriptingObject(wrapper), object->GetCachedScriptingObject());
    EXPECT_NE(0u, object->GetScriptingGCHandle());

    object->SetupWeakHandle();
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    EXPECT_EQ(nullptr, wrapper.cachedPtr);
    EXPECT_NE(0u, object->GetScriptingGCHandle());

    EXPECT_TRUE(object->RevertWeakHandle());
    EXPECT_EQ(AsScriptingObject(wrapper), object->GetCachedScriptingObject());

    object->SetupWeakHandle();
    scripting_gchandle_stub_collect(AsScriptingObject(wrapper));
    EXPECT_FALSE(object->RevertWeakHandle());
    EXPECT_EQ(0u, object->GetScriptingGCHandle());
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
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
