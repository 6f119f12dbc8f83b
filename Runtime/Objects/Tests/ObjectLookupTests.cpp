/*
 * Checks how an instance ID becomes an object: first from the objects in memory, then, where the
 * call allows it, from the persistent manager. A double takes that manager's place; it is told
 * which IDs it can load and records the requests it gets, so the tests assert on the requests made
 * as well as on the results. Objects that the double makes are handed to clean-up through Loaded
 * or Track. The last test runs without a double and fixes the answers given when there is no
 * manager.
 */
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
class ObjectLookupTest : public ObjectModelTest
{
protected:
    // The functions under test take no manager argument; they reach this double through the global
    // manager pointer, so it has to live as long as the test body.
    PersistentManagerDouble m_Manager;

    /// An object the double loaded, remembered for clean-up.
    Object* Loaded(int instanceID)
    {
        Object* object = Object::IDToPointer(instanceID);
        return object != nullptr ? Track(object) : nullptr;
    }
};

TEST_F(ObjectLookupTest, ReadObjectFromPersistentManagerNeverAsksForIDsOfZeroOrLess)
{
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(0));
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(-5));
    // A null result could also come from a manager that was asked and found nothing, so the empty
    // call list is what proves the early exit.
    EXPECT_TRUE(m_Manager.readObjectCalls.empty());
}

TEST_F(ObjectLookupTest, ReadObjectFromPersistentManagerLoadsWithTheDefaultMode)
{
    m_Manager.AddLoadableObject(31, 18);
    Object* object = ReadObjectFromPersistentManager(31);
    ASSERT_NE(nullptr, object);
    // Loaded looks in the ID map, so this proves that the object was entered there and also queues
    // it for destruction after the test.
    EXPECT_EQ(object, Loaded(31));
    ASSERT_EQ(1u, m_Manager.readObjectCalls.size());
    // The mode is -1 when the caller names none.
    EXPECT_EQ(std::make_pair(31, -1), m_Manager.readObjectCalls[0]);
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(33)); // not in any file
}

TEST_F(ObjectLookupTest, PreallocateObjectFromPersistentManager)
{
    Object* live = Produce(18);
    // The ID is copied now because live must not be read once it is destroyed below.
    const int liveID = live->GetInstanceID();
    m_Manager.AddLoadableObject(41, 18);

    EXPECT_EQ(nullptr, PreallocateObjectFromPersistentManager(0, false));
    EXPECT_EQ(live, PreallocateObjectFromPersistentManager(liveID, false));
    EXPECT_TRUE(m_Manager.readObjectCalls.empty());

    // A destroyed run-time object is not looked for in files.
    Forget(live);
    DestroySingleObject(live);
    EXPECT_EQ(nullptr, PreallocateObjectFromPersistentManager(liveID, false));
    EXPECT_TRUE(m_Manager.readObjectCalls.empty());

    Object* read = PreallocateObjectFromPersistentManager(41, false);
    EXPECT_EQ(read, Loaded(41));
    EXPECT_EQ(1u, m_Manager.readObjectCalls.size());

    // The loading thread's form asks the manager whatever the ID.
    m_Manager.AddLoadableObject(43, 18);
    // Track is called directly because Loaded(43) would find nothing in the ID map and the object
    // would miss clean-up.
    Object* threaded = Track(PreallocateObjectFromPersistentManager(43, true));
    ASSERT_NE(nullptr, threaded);
    EXPECT_EQ(43, threaded->GetInstanceID());
    EXPECT_EQ(nullptr, Object::IDToPointer(43)); // made for the loading thread, not entered yet
    // The earlier calls that passed false left no entry here: they went through readObjectCalls or
    // stopped before the manager.
    EXPECT_EQ(std::vector<int>{43}, m_Manager.preallocateCalls);
}

TEST_F(ObjectLookupTest, PartiallyLoadedLookupWithAndWithoutTheLock)
{
    Object* live = Produce(18);
    // Created in the loading thread's mode, so ID 51 has to be answered from the manager's
    // partiallyLoaded entry and not from the ID map.
    Object* partial = Produce(18, 51, kCreateObjectFromNonMainThread);
    m_Manager.partiallyLoaded[51] = partial;
    m_Manager.AddLoadableObject(53, 18);

    EXPECT_EQ(live, InstanceIDToObjectPartiallyLoadedThreadSafe(live->GetInstanceID(), true));
    EXPECT_EQ(partial, InstanceIDToObjectPartiallyLoadedThreadSafe(51, true));
    EXPECT_EQ(nullptr, InstanceIDToObjectPartiallyLoadedThreadSafe(-77, true));
    // The ID of live is absent because memory answered it first. -77 is present: this form passes
    // negative IDs on, unlike the loading path.
    EXPECT_EQ((std::vector<int>{51, -77}), m_Manager.partiallyLoadedCalls);
    EXPECT_TRUE(m_Manager.readObjectCalls.empty());

    // With false the lookup may load. Zero and -77 still end without a read, while 53 causes
    // exactly one.
    EXPECT_EQ(nullptr, InstanceIDToObjectPartiallyLoadedThreadSafe(0, false));
    EXPECT_EQ(live, InstanceIDToObjectPartiallyLoadedThreadSafe(live->GetInstanceID(), false));
    EXPECT_EQ(nullptr, InstanceIDToObjectPartiallyLoadedThreadSafe(-77, false));
    EXPECT_TRUE(m_Manager.readObjectCalls.empty());
    Object* read = InstanceIDToObjectPartiallyLoadedThreadSafe(53, false);
    EXPECT_EQ(read, Loaded(53));
    EXPECT_EQ(1u, m_Manager.readObjectCalls.size());
}

TEST_F(ObjectLookupTest, IsObjectAvailableAsksTheFilesOnlyForAbsentObjects)
{
    Object* live = Produce(18);
    m_Manager.AddLoadableObject(61, 18);
    EXPECT_TRUE(IsObjectAvailable(live->GetInstanceID()));
    EXPECT_TRUE(m_Manager.isAvailableCalls.empty());
    // Both 61 and 63 are absent from memory, so each costs one request and the manager's answer is
    // returned as it is.
    EXPECT_TRUE(IsObjectAvailable(61));
    EXPECT_FALSE(IsObjectAvailable(63));
    EXPECT_EQ((std::vector<int>{61, 63}), m_Manager.isAvailableCalls);
    EXPECT_EQ(nullptr, Object::IDToPointer(61)); // nothing was loaded
}

TEST_F(ObjectLookupTest, PPtrResolvesLiveObjectsAndLoadsPositiveIDsOnDemand)
{
    Object* live = Produce(18);
    m_Manager.AddLoadableObject(71, 18);

    PPtr<Object> none;
    EXPECT_EQ(nullptr, (Object*)none);
    PPtr<Object> toLive(live);
    EXPECT_EQ(live, (Object*)toLive);
    EXPECT_EQ(live->GetInstanceID(), toLive->GetInstanceID());

    PPtr<Object> toFile;
    toFile.SetInstanceID(71);
    // The reference holds just the number 71; using it as a pointer is what brings the object in,
    // with a single read.
    Object* loaded = toFile;
    EXPECT_EQ(loaded, Loaded(71));
    EXPECT_EQ(1u, m_Manager.readObjectCalls.size());

    Forget(live);
    DestroySingleObject(live);
    // The reference still holds the old ID and looks it up afresh, so it gives null instead of a
    // dangling pointer.
    EXPECT_EQ(nullptr, (Object*)toLive);
    EXPECT_EQ(1u, m_Manager.readObjectCalls.size());
}

TEST_F(ObjectLookupTest, PPtrGivesNullForAnObjectOfAnotherClass)
{
    // A reference read from a file may name any object; one of an unrelated
    // class must not come back cast to the referenced class.
    Object* gameObject = Produce(Orvel::GameObject::GetClassIDStatic());
    Object* transform = Produce(Transform::GetClassIDStatic());

    PPtr<Transform> toGameObject;
    toGameObject.SetInstanceID(gameObject->GetInstanceID());
    EXPECT_EQ(nullptr, (Transform*)toGameObject);
    EXPECT_EQ(nullptr, toGameObject.operator->());

    // A class derived from the referenced one is the object itself.
    PPtr<Orvel::Component> toTransform;
    toTransform.SetInstanceID(transform->GetInstanceID());
    EXPECT_EQ(transform, (Orvel::Component*)toTransform);
    PPtr<Transform> exact(static_cast<Transform*>(transform));
    EXPECT_EQ(transform, (Transform*)exact);
    PPtr<Object> any;
    any.SetInstanceID(gameObject->GetInstanceID());
    EXPECT_EQ(gameObject, (Object*)any);

    // Loaded on demand, then refused the same way (the object stays loaded).
    m_Manager.AddLoadableObject(91, Orvel::GameObject::GetClassIDStatic());
    PPtr<Transform> toFile;
    toFile.SetInstanceID(91);
    EXPECT_EQ(nullptr, (Transform*)toFile);
    // Besides proving that the object exists, Loaded queues it for clean-up, which the refused
    // reference could not do.
    EXPECT_NE(nullptr, Loaded(91));
}

TEST_F(ObjectLookupTest, LocalIdentifierConversionsGoToThePersistentManager)
{
    LocalSerializedObjectIdentifier identifier;
    // The double turns ID n into file index 1 and identifier n, so 81 gives (1, 81). The index
    // stays 1 for the reverse call below, where 83 gives back 83.
    InstanceIDToLocalSerializedObjectIdentifier(81, identifier);
    EXPECT_EQ(1, identifier.localSerializedFileIndex);
    EXPECT_EQ(81, identifier.localIdentifierInFile);

    int instanceID = 0;
    identifier.localIdentifierInFile = 83;
    LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
    EXPECT_EQ(83, instanceID);
}

// A plain TEST, because the fixture's double would provide a manager. The object model therefore
// has to be started by hand.
TEST(ObjectLookupWithoutPersistentManager, NothingCanBeLoaded)
{
    EnsureObjectModel();
    ASSERT_EQ(nullptr, GetPersistentManagerPtr());
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(12));
    EXPECT_EQ(nullptr, PreallocateObjectFromPersistentManager(12, false));
    EXPECT_EQ(nullptr, PreallocateObjectFromPersistentManager(12, true));
    EXPECT_EQ(nullptr, InstanceIDToObjectPartiallyLoadedThreadSafe(12, true));
    EXPECT_FALSE(IsObjectAvailable(12));

    LocalSerializedObjectIdentifier identifier;
    // The non-zero start values show that the outputs are overwritten when there is no manager:
    // (3, 4) becomes (0, 0), and 5 becomes 0.
    identifier.localSerializedFileIndex = 3;
    identifier.localIdentifierInFile = 4;
    InstanceIDToLocalSerializedObjectIdentifier(12, identifier);
    EXPECT_EQ(0, identifier.localSerializedFileIndex);
    EXPECT_EQ(0, identifier.localIdentifierInFile);
    int instanceID = 5;
    LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
    EXPECT_EQ(0, instanceID);
}
}
