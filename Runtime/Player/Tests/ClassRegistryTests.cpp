/*
 * Compares the running class registry with the class list it is built from. The list is expanded
 * here a second time into plain rows, and each row is checked against the record, the callback
 * table, the name lookup and the derivation bitmap. Other tests register spare IDs, produce
 * objects in the different creation modes, search for live objects and destroy one of each
 * concrete class on another thread. The registry is shared by the process, so a test that alters a
 * listed class's record must restore it.
 */
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <string>
#include <thread>

#include "Runtime/Objects/BaseObjectManager.h"
#include "Runtime/Objects/ClassCallbackTable.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
// One line of the class list. The fields are filled by position from the ORVEL_CLASS arguments, so
// their order follows that macro.
struct ClassListRow
{
    int classID;
    const char* name;
    int baseClassID;
    int flags;
};

// The list file is a run of macro calls. ORVEL_CLASS becomes an initialiser here, with the name
// turned into a string, and the grouping macros expand to nothing. They are undefined afterwards
// so that the list can be included again with other meanings.
const ClassListRow kClassList[] = {
#define ORVEL_CORE_CLASSES_BEGIN
#define ORVEL_CORE_CLASSES_END
#define ORVEL_MODULE_BEGIN(module)
#define ORVEL_MODULE_END(module)
#define ORVEL_CLASS(id, name, baseID, flags) {id, #name, baseID, flags},
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN
};

class ClassRegistryTest : public ObjectModelTest
{
};

TEST_F(ClassRegistryTest, EveryListedClassIsRegisteredAsListed)
{
    // Adding or removing a class in the list means changing this number too.
    EXPECT_EQ(183u, sizeof(kClassList) / sizeof(kClassList[0]));
    for (const ClassListRow& row : kClassList)
    {
        SCOPED_TRACE(row.name);
        const Object::RTTI* record = Object::ClassIDToRTTI(row.classID);
        ASSERT_NE(nullptr, record);
        EXPECT_STREQ(row.name, record->className);
        // Every listed class has a base. The root, class 0, has none and is not in the list, so it
        // is checked on its own after the loop.
        ASSERT_NE(nullptr, record->base);
        EXPECT_EQ(row.baseClassID, record->base->classID);
        EXPECT_EQ((row.flags & kClassAbstract) != 0, record->isAbstract);
        EXPECT_EQ((row.flags & kClassSealed) != 0, record->isSealed);
        // The network view marks itself deprecated as its class starts, which
        // an earlier test of the same process may have run.
        if (row.classID != 148)
        {
            EXPECT_FALSE(record->isDeprecated);
        }
        // The factory pointer is called for abstract classes too: theirs exists and returns null,
        // while the root's pointer is itself null.
        Object* produced = record->factory(kMemBaseObject, kCreateObjectDefault);
        EXPECT_EQ((row.flags & kClassAbstract) != 0, produced == nullptr);
        if (produced != nullptr)
        {
            EXPECT_EQ(row.classID, produced->GetClassIDVirtualInternal());
            // The factory was called directly, without the instance ID that Object::Produce takes,
            // and step 2 alone deletes the result.
            delete_object_internal_step2(produced);
        }
        EXPECT_EQ(row.classID, Object::StringToClassID(row.name));
    }
    const Object::RTTI* object = Object::ClassIDToRTTI(0);
    ASSERT_NE(nullptr, object);
    EXPECT_STREQ("Object", object->className);
    EXPECT_EQ(nullptr, object->base);
    EXPECT_EQ(nullptr, object->factory);
    EXPECT_TRUE(object->isAbstract);
}

TEST_F(ClassRegistryTest, CallbackTableHoldsTheListedCallbacks)
{
    const ClassCallbackTable* table = GetClassCallbackTable();
    ASSERT_NE(nullptr, table);
    for (const ClassListRow& row : kClassList)
    {
        SCOPED_TRACE(row.name);
        // Asserted before the table is indexed, since an ID at or past Size has no entry.
        ASSERT_LT((size_t)row.classID, table->Size());
        const RegisterClassCallbackStruct& entry = (*table)[(size_t)row.classID];
        EXPECT_NE(nullptr, entry.registerClass);
        // Compares both ways: a flag without a callback fails, and so does a callback the list
        // does not mention.
        EXPECT_EQ((row.flags & kClassHasInitialize) != 0, entry.initializeClass != nullptr);
        EXPECT_EQ((row.flags & kClassHasPostInitialize) != 0, entry.postInitializeClass != nullptr);
        EXPECT_EQ((row.flags & kClassHasCleanup) != 0, entry.cleanupClass != nullptr);
    }
}

TEST_F(ClassRegistryTest, NameLookups)
{
    EXPECT_EQ(4, Object::StringToClassID("Transform"));
    EXPECT_EQ(4, Object::StringToClassID(std::string("Transform")));
    // The plain lookup is case-sensitive, and -1 is the answer for a name that is not found.
    EXPECT_EQ(-1, Object::StringToClassID("transform"));
    EXPECT_EQ(4, Object::StringToClassIDCaseInsensitive("transform"));
    EXPECT_EQ(224, Object::StringToClassIDCaseInsensitive("RECTTRANSFORM"));
    EXPECT_EQ(-1, Object::StringToClassID("NoSuchClass"));
    EXPECT_EQ(-1, Object::StringToClassIDCaseInsensitive("NoSuchClass"));
    // A name cut short by one letter must not match.
    EXPECT_EQ(-1, Object::StringToClassIDCaseInsensitive("Transfor"));
    EXPECT_EQ(-1, Object::StringToClassID(static_cast<const char*>(nullptr)));

    // An unregistered, negative or far too large ID gives an empty string, not null, so the result
    // can be printed without a check; ClassIDToRTTI does give null.
    EXPECT_STREQ("", Object::ClassIDToString(17));
    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(17));
    EXPECT_STREQ("GameObject", Object::ClassIDToString(1));
    EXPECT_STREQ("RectTransform", Object::ClassIDToString(224));
    EXPECT_STREQ("", Object::ClassIDToString(-3));
    EXPECT_STREQ("", Object::ClassIDToString(100000));
}

TEST_F(ClassRegistryTest, DerivationBitmap)
{
    EXPECT_EQ(327, Object::ms_MaxClassID);
    // Sizes are in 32-bit words. The derivation map has one bit for each pair of IDs: 327 x 327 =
    // 106929 bits, which round up to 3342 words. The registered map has one bit per ID: 327 bits
    // round up to 11 words.
    EXPECT_EQ(3342u, BaseObjectManager::ms_DerivedFromBitMap->size());
    EXPECT_EQ(11u, BaseObjectManager::ms_RegisteredClasses->size());
    EXPECT_TRUE(Object::IsDerivedFromClassID(224, 2));
    EXPECT_FALSE(Object::IsDerivedFromClassID(2, 224));
    EXPECT_TRUE(Object::IsDerivedFromClassID(89, 130)); // Cubemap < Texture2D < Texture < NamedObject
    // A registered class derives from itself, but an ID without a class does not, even when
    // compared with itself.
    EXPECT_FALSE(Object::IsDerivedFromClassID(17, 17)); // not registered
    EXPECT_FALSE(Object::IsDerivedFromClassID(-1, 0));
    // Valid IDs end at 326, so 327 is the first one outside the map.
    EXPECT_FALSE(Object::IsDerivedFromClassID(1, 327));
    EXPECT_TRUE(Object::IsDerivedFromClassID(0, 0));
    for (const ClassListRow& row : kClassList)
    {
        EXPECT_TRUE(Object::IsDerivedFromClassID(row.classID, row.classID)) << row.name;
        EXPECT_TRUE(Object::IsDerivedFromClassID(row.classID, 0)) << row.name;
        EXPECT_TRUE(Object::IsDerivedFromClassID(row.classID, row.baseClassID)) << row.name;
    }
}

TEST_F(ClassRegistryTest, FindAllDerivedClassesInAscendingOrder)
{
    dynamic_array<ClassIDType> concrete;
    // The last argument leaves out abstract classes. Class 56 is abstract, so it is missing here
    // and heads the second list, which shows that the search includes the starting class.
    Object::FindAllDerivedClasses(56, concrete, true);
    EXPECT_EQ((std::vector<ClassIDType>{64, 65, 135, 136, 143, 146, 154}),
              std::vector<ClassIDType>(concrete.begin(), concrete.end()));

    dynamic_array<ClassIDType> all;
    Object::FindAllDerivedClasses(56, all, false);
    EXPECT_EQ((std::vector<ClassIDType>{56, 64, 65, 135, 136, 143, 146, 154}),
              std::vector<ClassIDType>(all.begin(), all.end()));
}

TEST_F(ClassRegistryTest, RecordQueries)
{
    EXPECT_EQ(4, Object::GetSuperClassID(224));
    EXPECT_EQ(0, Object::GetSuperClassID(18));
    // The root answers with its own ID, 0, so a walk up the bases has to stop at 0 and cannot wait
    // for an invalid ID.
    EXPECT_EQ(0, Object::GetSuperClassID(0));
    EXPECT_TRUE(Object::IsClassIDSealed(224));
    EXPECT_FALSE(Object::IsClassIDSealed(4));
    EXPECT_FALSE(Object::IsClassIDSealed(17));

    // Marking and reading back, on a class whose start leaves it as it is; the
    // record is put back as it was found.
    const bool wasDeprecated = Object::IsClassIDDeprecated(149);
    Object::MarkDeprecated(149);
    EXPECT_TRUE(Object::IsClassIDDeprecated(149));
    // Put back before the last check on this class, so that the other tests find the record
    // unmarked. The lookup gives a const record, hence the cast.
    const_cast<Object::RTTI*>(Object::ClassIDToRTTI(149))->isDeprecated = wasDeprecated;
    EXPECT_FALSE(wasDeprecated);
    // Marking an ID without a class is ignored and must not create a record for it.
    Object::MarkDeprecated(17);
    EXPECT_FALSE(Object::IsClassIDDeprecated(17));
    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(17));
}

TEST(BitsRequired, CountsTheBitsOfTheValue)
{
    // The count is the position of the highest set bit: 255 fits in 8 bits, 256 needs 9, and 326,
    // the largest valid class ID, lies between 256 and 511 and needs 9 as well. Zero needs none.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {255, 8}, {256, 9}, {326, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], bitsRequired(c[0])) << c[0];
}

TEST_F(ClassRegistryTest, RegisterClassKeepsAnIDAndMovesANameToTheLaterID)
{
    // IDs 14 and 16 are free in the class list.
    Object::RegisterClass(14, 18, "RegistryTestName", 8, nullptr, false, false);
    // The second registration of ID 14 is dropped whole: its name cannot be looked up, and the
    // base stays 18 instead of becoming 2.
    Object::RegisterClass(14, 2, "RegistryTestOther", 8, nullptr, true, true);
    ASSERT_NE(nullptr, Object::ClassIDToRTTI(14));
    EXPECT_STREQ("RegistryTestName", Object::ClassIDToString(14));
    EXPECT_EQ(18, Object::GetSuperClassID(14));
    EXPECT_EQ(-1, Object::StringToClassID("RegistryTestOther"));

    // The name now leads to 16, while the record of 14 keeps its text. Name to ID and ID to name
    // can therefore disagree after a repeated name.
    Object::RegisterClass(16, 18, "RegistryTestName", 8, nullptr, false, false);
    EXPECT_EQ(16, Object::StringToClassID("RegistryTestName"));
    EXPECT_STREQ("RegistryTestName", Object::ClassIDToString(14));
}

TEST_F(ClassRegistryTest, ClassIDsOutsideTheBitmapAreRefused)
{
    // Taken beforehand, because accepting ID 400 would need a larger table; the size must be
    // unchanged at the end.
    const size_t tableSize = GetClassCallbackTable()->Size();
    LogCapture log;
    // 327 is the smallest ID that is too large. The refusal leaves neither a record nor a name
    // behind, only a log message.
    Object::RegisterClass(327, 18, "RegistryTestTooLarge", 8, nullptr, false, false);
    Object::RegisterClass(-4, 18, "RegistryTestNegative", 8, nullptr, false, false);
    RegisterInitializeClassCallback(400, &Object::RegisterClass, nullptr, nullptr, nullptr);

    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(327));
    EXPECT_EQ(-1, Object::StringToClassID("RegistryTestTooLarge"));
    EXPECT_EQ(-1, Object::StringToClassID("RegistryTestNegative"));
    EXPECT_EQ(tableSize, GetClassCallbackTable()->Size());
    EXPECT_EQ(1, log.Count("ClassID: 327 is out of range"));
    EXPECT_EQ(1, log.Count("ClassID: -4 is out of range"));
    EXPECT_EQ(1, log.Count("ClassID: 400 is out of range"));
}

void FirstRegister() {}
void SecondRegister() {}
void SecondInitialize() {}

TEST(ClassCallbackTable, ADuplicateIsReportedOnceAndTheSecondCallbacksWin)
{
    // A table of the test's own, so the duplicate does not disturb the process's registered
    // callbacks.
    ClassCallbackTable table;
    LogCapture log;
    // Registering ID 5 in an empty table grows it to six entries, 0 to 5. Entries 0 to 4 exist but
    // are empty, which is why Holds(4) is false and table[4] can still be read below.
    table.Register(5, &FirstRegister, nullptr, nullptr, nullptr);
    EXPECT_TRUE(table.Holds(5));
    EXPECT_FALSE(table.Holds(4));
    EXPECT_FALSE(table.Holds(6));
    EXPECT_EQ(0u, table.RepeatedRegistrations());
    table.Register(5, &SecondRegister, &SecondInitialize, nullptr, nullptr);
    // Counted, so that a test program can refuse a registration of its classes that repeats one.
    EXPECT_EQ(1u, table.RepeatedRegistrations());
    // Together with the next line this shows that there was one report and that it named ID 5.
    EXPECT_EQ(1, log.Count("is already registered"));
    EXPECT_EQ(1, log.Count("ClassID: 5 is already registered. ClassID's have to be unique"));
    EXPECT_TRUE(log.AllModesAre(0x8011));
    ASSERT_EQ(6u, table.Size());
    EXPECT_EQ(&SecondRegister, table[5].registerClass);
    EXPECT_EQ(&SecondInitialize, table[5].initializeClass);
    EXPECT_EQ(nullptr, table[4].registerClass);
}

TEST_F(ClassRegistryTest, ProduceEntersNewObjectsByMode)
{
    Object* runtime = Produce(1, 0, kCreateObjectDefault);
    ASSERT_NE(nullptr, runtime);
    // An instance ID of 0 asks for a new one, and those made at run time are negative.
    EXPECT_LT(runtime->GetInstanceID(), 0);
    EXPECT_EQ(runtime, Object::IDToPointer(runtime->GetInstanceID()));
    EXPECT_EQ(1, runtime->GetClassID());
    EXPECT_STREQ("GameObject", runtime->GetClassName());

    // In this mode the object has its ID but cannot be found by it until RegisterInstanceID is
    // called, which is the step left for the main thread.
    Object* threaded = Produce(1, 5000, kCreateObjectFromNonMainThread);
    ASSERT_NE(nullptr, threaded);
    EXPECT_EQ(5000, threaded->GetInstanceID());
    EXPECT_EQ(1, threaded->GetClassID());
    EXPECT_EQ(nullptr, Object::IDToPointer(5000));
    Object::RegisterInstanceID(threaded);
    EXPECT_EQ(threaded, Object::IDToPointer(5000));

    // The NoLock mode is used with the creation lock already held by the caller. It enters the
    // object at once, both for a given ID and for a newly made one.
    LockObjectCreation();
    Object* noLock = Produce(4, 5004, kCreateObjectDefaultNoLock);
    Object* noLockNew = Produce(4, 0, kCreateObjectDefaultNoLock);
    UnlockObjectCreation();
    EXPECT_EQ(noLock, Object::IDToPointer(5004));
    EXPECT_EQ(noLockNew, Object::IDToPointer(noLockNew->GetInstanceID()));
}

TEST_F(ClassRegistryTest, ProduceGivesNullForAbstractAndUnknownClasses)
{
    // Each abstract class is tried with a new ID and with a given one. The check after the loop
    // shows that no failed attempt left an entry under 6000.
    for (int classID : {0, 8, 27, 56, 130})
    {
        EXPECT_EQ(nullptr, Produce(classID, 0)) << classID;
        EXPECT_EQ(nullptr, Produce(classID, 6000)) << classID;
    }
    EXPECT_EQ(nullptr, Produce(17, 0));
    EXPECT_EQ(nullptr, Object::IDToPointer(6000));
}

TEST_F(ClassRegistryTest, ProducedObjectsReportTheirClassAndDeriveFromTheirBase)
{
    Object* meshFilter = Produce(33);
    ASSERT_NE(nullptr, meshFilter);
    EXPECT_EQ(33, meshFilter->GetClassID());
    EXPECT_EQ(33, meshFilter->GetClassIDVirtualInternal());
    // Tests the C++ type behind the reported ID: class 33 really is a Component, while the class
    // 89 object below is not, although both are made through the same call.
    EXPECT_NE(nullptr, dynamic_cast<Orvel::Component*>(meshFilter));

    Object* cubemap = Produce(89);
    ASSERT_NE(nullptr, cubemap);
    EXPECT_EQ(89, cubemap->GetClassID());
    EXPECT_TRUE(cubemap->IsDerivedFrom(27));
    EXPECT_EQ(nullptr, dynamic_cast<Orvel::Component*>(cubemap));
}

TEST_F(ClassRegistryTest, FindObjectsOfTypeSortedByInstanceID)
{
    // Class 41 (OcclusionPortal) has no other live objects in these tests. The
    // negative IDs lie far below those the run-time counter hands out (the
    // first ones belong to objects the class start-up made).
    const int low = -2000000020, lower = -2000000014;
    // Made out of order on purpose. By value, low (-2000000020) comes before lower (-2000000014),
    // so the sorted result is low, lower, 3, 17.
    for (int id : {17, lower, 3, low})
        Produce(41, id);
    Produce(33, 21);

    dynamic_array<Object*> sorted;
    Object::FindObjectsOfType(41, sorted, true);
    std::vector<int> ids;
    for (Object* object : sorted)
        ids.push_back(object->GetInstanceID());
    EXPECT_EQ((std::vector<int>{low, lower, 3, 17}), ids);

    dynamic_array<int> sortedIDs;
    Object::FindInstanceIDsOfType(41, sortedIDs, true);
    EXPECT_EQ(ids, std::vector<int>(sortedIDs.begin(), sortedIDs.end()));

    dynamic_array<int> unsorted;
    Object::FindInstanceIDsOfType(41, unsorted, false);
    std::vector<int> unsortedIDs(unsorted.begin(), unsorted.end());
    // The unsorted search promises no order, so the IDs are sorted before they are compared.
    std::sort(unsortedIDs.begin(), unsortedIDs.end());
    EXPECT_EQ(ids, unsortedIDs);

    // Both classes derive from Component: each object is listed once.
    dynamic_array<int> either;
    // The class list ends at -1. Class 2 is the base of both others, so each object matches two of
    // the three entries.
    Object::FindInstanceIDsOfTypes(either, 41, 33, 2, -1);
    std::vector<int> eitherIDs(either.begin(), either.end());
    // Counts just the five IDs made here, because other live Components may be in the result. An
    // object listed twice would raise the count above 5.
    EXPECT_EQ(5u, std::count_if(eitherIDs.begin(), eitherIDs.end(), [&](int id) {
                  return id == 17 || id == lower || id == 3 || id == low || id == 21;
              }));
    dynamic_array<Object*> eitherObjects;
    Object::FindObjectsOfTypes(eitherObjects, 41, 33, -1);
    // Here the whole result is counted, so it holds only while the object with ID 21 is the sole
    // live one of class 33.
    EXPECT_EQ(5u, eitherObjects.size());

    EXPECT_TRUE(Object::FindAnyObjectOfType(41));
    EXPECT_FALSE(Object::FindAnyObjectOfType(192)); // OcclusionArea: none alive
}

TEST_F(ClassRegistryTest, EveryClassIsDestroyedOffTheMainThreadAfterItsMainThreadCleanup)
{
    // As the unused-asset unload does it: the clean-up on the main thread
    // under the creation lock, the destructor on the batch-delete thread.
    for (const ClassListRow& row : kClassList)
    {
        SCOPED_TRACE(row.name);
        Object* produced = Object::Produce(row.classID, 0, kMemBaseObject, kCreateObjectDefault);
        // Abstract classes give no object to destroy.
        if (produced == nullptr)
            continue;
        LockObjectCreation();
        // Step 1 has to finish before the other thread starts, because step 2 frees the object.
        delete_object_internal_step1(produced);
        UnlockObjectCreation();
        std::thread deleting([produced] { delete_object_internal_step2(produced); });
        // Joined inside the loop, so one object is fully destroyed before the next is produced,
        // and a failure falls under the class name traced above.
        deleting.join();
    }
}
}
