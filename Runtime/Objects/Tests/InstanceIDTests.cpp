#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <algorithm>
#include <vector>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Tests/Support/FreshProcess.h"

namespace
{
class InstanceIDTest : public ObjectModelTest
{
protected:
    void SetUp() override { m_SavedCounter = gLowestInstanceID; }
    void TearDown() override
    {
        ObjectModelTest::TearDown();
        gLowestInstanceID = m_SavedCounter;
    }

private:
    int m_SavedCounter = 0;
};

TEST_F(InstanceIDTest, RunTimeObjectsCountDownFromMinus12InStepsOfTwo)
{
    // The first IDs below -10 belong to what the object model made at its
    // start-up (the renderers' identity objects) once another test started it:
    // the counter is checked from its start, in a process of its own.
    ExpectInAFreshProcess([this]() {
        gLowestInstanceID = -10;
        Object* first = Produce(18);
        Object* second = Produce(18);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(-12, first->GetInstanceID());
        EXPECT_EQ(-14, second->GetInstanceID());
        EXPECT_EQ(first, Object::IDToPointer(-12));
        EXPECT_EQ(second, Object::IDToPointer(-14));
        EXPECT_EQ(18, first->GetClassID());
    });
}

TEST_F(InstanceIDTest, DoneLoadingManagersJumpsTheCounterOnlyWhenAboveMinus10000)
{
    const struct
    {
        int counter;
        int nextID;
    } cases[] = {{-100, -10002}, {-9999, -10002}, {-10000, -10002}, {-20000, -20002}};
    for (const auto& c : cases)
    {
        gLowestInstanceID = c.counter;
        Object::DoneLoadingManagers();
        EXPECT_EQ(c.nextID, AllocateNextLowestInstanceID()) << "counter " << c.counter;
    }
}

TEST_F(InstanceIDTest, PersistentManagerRaisesItsOwnCounterBeforeTheObjectCounter)
{
    PersistentManagerDouble manager;
    manager.highestInstanceID = 9999;
    gLowestInstanceID = -100;
    GetPersistentManager().DoneLoadingManagers();
    EXPECT_EQ(10000, manager.highestInstanceID);
    EXPECT_EQ(-10002, AllocateNextLowestInstanceID());

    manager.highestInstanceID = 12000;
    GetPersistentManager().DoneLoadingManagers();
    EXPECT_EQ(12000, manager.highestInstanceID);
}

TEST_F(InstanceIDTest, FlagsWordKeepsEachFieldInItsBits)
{
    Object* object = Produce(224);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(kMemBaseObject, object->GetMemoryLabel());
    EXPECT_EQ(224, object->GetClassID());
    EXPECT_EQ(0, object->GetHideFlags());
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(0, object->GetTemporaryFlags());

    object->SetHideFlags(0xFF);
    EXPECT_EQ(63, object->GetHideFlags());
    object->SetIsPersistent(true);
    object->SetTemporaryFlags(2);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(2, object->GetTemporaryFlags());
    EXPECT_EQ(63, object->GetHideFlags());
    EXPECT_EQ(224, object->GetClassID());
    EXPECT_EQ(kMemBaseObject, object->GetMemoryLabel());

    object->SetHideFlags(0x41);
    object->SetIsPersistent(false);
    EXPECT_EQ(1, object->GetHideFlags());
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(2, object->GetTemporaryFlags());
}

TEST_F(InstanceIDTest, RegistrationKeepsTheExistingEntry)
{
    Object* first = Produce(18, 5002);
    Object* second = Object::Produce(18, 5002, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first, Object::IDToPointer(5002));

    // Destroying the object that was not entered leaves the entry of the other.
    LockObjectCreation();
    delete_object_internal(second);
    UnlockObjectCreation();
    EXPECT_EQ(first, Object::IDToPointer(5002));
}

TEST_F(InstanceIDTest, TheMapsReservedKeysNameNoObject)
{
    for (int reserved : {InstanceIdToObjectPtrHashMap::kEmptyKey, InstanceIdToObjectPtrHashMap::kDeletedKey})
    {
        Object* object = Produce(18, reserved);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(nullptr, Object::IDToPointer(reserved));
    }
}

TEST_F(InstanceIDTest, TheRemovalCountMovesWhenAnEntryLeavesAMapAndOnlyThen)
{
    // Destroying an object takes its entry out of the object map.
    Object* object = Object::Produce(18, 6002, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, object);
    uint64_t before = Object::GetIDMapRemovalCount();
    EXPECT_EQ(object, Object::IDToPointer(6002));
    Produce(18, 6004);
    EXPECT_EQ(before, Object::GetIDMapRemovalCount()) << "look-ups and new entries";
    LockObjectCreation();
    delete_object_internal(object);
    UnlockObjectCreation();
    EXPECT_GT(Object::GetIDMapRemovalCount(), before);

    // Each way a map loses entries, on a map of its own (the entry's object
    // is never read: any pointer does).
    Object* kept = Produce(18, 6006);
    InstanceIdToObjectPtrHashMap other;
    const struct
    {
        const char* name;
        void (*takeOut)(InstanceIdToObjectPtrHashMap& map);
    } cases[] = {
        {"erase by ID", [](InstanceIdToObjectPtrHashMap& map) { map.erase(6100); }},
        {"erase at", [](InstanceIdToObjectPtrHashMap& map) { map.erase(map.find(6100)); }},
        {"erase a range", [](InstanceIdToObjectPtrHashMap& map) { map.erase(map.begin(), map.end()); }},
        {"clear", [](InstanceIdToObjectPtrHashMap& map) { map.clear(); }},
        {"clear keeping its size", [](InstanceIdToObjectPtrHashMap& map) { map.clear_no_resize(); }},
        {"swap", [](InstanceIdToObjectPtrHashMap& map) {
             InstanceIdToObjectPtrHashMap empty;
             map.swap(empty);
         }},
    };
    for (const auto& c : cases)
    {
        other.insert(std::make_pair(6100, kept));
        before = Object::GetIDMapRemovalCount();
        c.takeOut(other);
        EXPECT_GT(Object::GetIDMapRemovalCount(), before) << c.name;
        EXPECT_EQ(other.end(), other.find(6100)) << c.name;
    }
}

TEST_F(InstanceIDTest, CheckInstanceIDsLoadedZeroesTheLoadedOnes)
{
    Produce(18, 7);
    int ids[] = {5, 7, 9};
    Object::CheckInstanceIDsLoaded(ids, 3);
    EXPECT_EQ(5, ids[0]);
    EXPECT_EQ(0, ids[1]);
    EXPECT_EQ(9, ids[2]);
}

TEST_F(InstanceIDTest, MapStartsWithRoomFor131072Buckets)
{
    InstanceIdToObjectPtrHashMap map;
    EXPECT_EQ(131072u, map.bucket_count());
}

// Objects leaving the map do not make it smaller at the next insert (the
// table's own habit once a fifth of it is left): a scene that copies many
// objects after its start would otherwise grow the table again step by step.
// Only the compaction makes a grown map smaller.
TEST_F(InstanceIDTest, TheMapKeepsItsRoomWhenObjectsLeaveIt)
{
    InstanceIdToObjectPtrHashMap map;
    Object* object = (Object*)(uintptr_t)16;
    for (int i = 0; i < 1000; ++i)
        map.insert(std::make_pair(-12 - 2 * i, object));
    for (int i = 0; i < 990; ++i)
        map.erase(-12 - 2 * i);
    map.insert(std::make_pair(5000, object));
    EXPECT_EQ(131072u, map.bucket_count());
    EXPECT_EQ(11u, map.size());

    for (int i = 0; i < 70000; ++i)
        map.insert(std::make_pair(10001 + 2 * i, object));
    const size_t grown = map.bucket_count();
    ASSERT_GT(grown, InstanceIdToObjectPtrHashMap::kInitialBucketCount);
    for (int i = 0; i < 70000; ++i)
        map.erase(10001 + 2 * i);
    map.insert(std::make_pair(7000, object));
    EXPECT_EQ(grown, map.bucket_count());
    EXPECT_EQ(object, map.find(7000)->second);
    EXPECT_EQ(object, map.find(-12 - 2 * 995)->second);
    EXPECT_EQ(map.end(), map.find(-12));
}

// The map walks its buckets in the table's own order (the order in which the
// objects of a type are found): growing keeps it the order that the same
// inserts and erases give the plain table, at every size it passes through.
TEST_F(InstanceIDTest, TheMapsOrderAcrossGrowthsIsThePlainTablesOrder)
{
    typedef google::dense_hash_map<int, Object*, InstanceIDHashFunctor> PlainTable;
    InstanceIdToObjectPtrHashMap map;
    PlainTable plain(InstanceIdToObjectPtrHashMap::kInitialBucketCount / 2 - 1);
    // The plain table with the map's resizing: it doubles at half full and does not shrink.
    plain.min_load_factor(InstanceIdToObjectPtrHashMap::kShrinkBelow);
    plain.set_empty_key(InstanceIdToObjectPtrHashMap::kEmptyKey);
    plain.set_deleted_key(InstanceIdToObjectPtrHashMap::kDeletedKey);

    auto expectSameOrder = [&](const char* when)
    {
        ASSERT_EQ(plain.bucket_count(), map.bucket_count()) << when;
        ASSERT_EQ(plain.size(), map.size()) << when;
        PlainTable::const_iterator expected = plain.begin();
        size_t at = 0;
        for (InstanceIdToObjectPtrHashMap::const_iterator it = map.begin(); it != map.end(); ++it, ++expected, ++at)
        {
            ASSERT_EQ(expected->first, it->first) << when << ", entry " << at;
            ASSERT_EQ(expected->second, it->second) << when << ", entry " << at;
        }
    };

    // Run-time IDs count down in steps of two; loaded ones count up.
    size_t lastBuckets = map.bucket_count();
    int grown = 0;
    for (int i = 0; i < 300000; ++i)
    {
        const int id = (i % 3 == 0) ? 1 + 2 * i : -12 - 2 * i;
        Object* object = (Object*)(uintptr_t)(16 * (i + 1));
        map.insert(std::make_pair(id, object));
        plain.insert(std::make_pair(id, object));
        if (i % 7 == 0 && i > 10)
        {
            const int gone = (i % 3 == 1) ? 1 + 2 * (i - 9) : -12 - 2 * (i - 10);
            map.erase(gone);
            plain.erase(gone);
        }
        if (map.bucket_count() != lastBuckets)
        {
            lastBuckets = map.bucket_count();
            ++grown;
            expectSameOrder("after a growth");
        }
    }
    EXPECT_GE(grown, 3);
    expectSameOrder("at the end");
    for (int i = 0; i < 300000; i += 1001)
    {
        const int id = (i % 3 == 0) ? 1 + 2 * i : -12 - 2 * i;
        PlainTable::const_iterator expected = plain.find(id);
        InstanceIdToObjectPtrHashMap::const_iterator found = map.find(id);
        ASSERT_EQ(expected == plain.end(), found == map.end()) << id;
        if (found != map.end())
        {
            EXPECT_EQ(expected->second, found->second) << id;
        }
    }
}

// A walk of a range of buckets visits the entries that hold objects in the
// map's own order (its iterators'), leaves out erased ones and those whose
// object is null, clamps its end to the table and stops where visit says so.
TEST_F(InstanceIDTest, AWalkOfBucketsVisitsTheHeldEntriesInTheMapsOrder)
{
    InstanceIdToObjectPtrHashMap map;
    for (int i = 0; i < 40000; ++i)
        map.insert(std::make_pair(-12 - 2 * i, (Object*)(uintptr_t)(16 * (i + 1))));
    for (int i = 0; i < 40000; i += 3)
        map.erase(-12 - 2 * i);
    map.insert(std::make_pair(777, (Object*)nullptr));
    std::vector<std::pair<int, Object*> > expected;
    for (InstanceIdToObjectPtrHashMap::const_iterator it = map.begin(); it != map.end(); ++it)
    {
        if (it->second != nullptr)
            expected.push_back(*it);
    }

    struct Case
    {
        size_t parts;
        size_t extraAtEnd;
    };
    const Case cases[] = {{1, 0}, {3, 0}, {7, 5}, {1000, 0}, {1, 1000}};
    for (const Case& c : cases)
    {
        std::vector<std::pair<int, Object*> > visited;
        const size_t perPart = (map.bucket_count() + c.parts - 1) / c.parts;
        for (size_t part = 0; part < c.parts; ++part)
        {
            const bool whole = ForEachMappedObjectInBuckets(map, part * perPart, (part + 1) * perPart + c.extraAtEnd,
                                                            [&](int id, Object* object) {
                                                                visited.push_back(std::make_pair(id, object));
                                                                return true;
                                                            });
            EXPECT_TRUE(whole);
            if (c.extraAtEnd != 0)
                break;
        }
        if (c.extraAtEnd != 0 && c.parts != 1)
            continue;
        ASSERT_EQ(expected.size(), visited.size()) << c.parts;
        EXPECT_TRUE(expected == visited) << c.parts;
    }

    for (size_t stopAfter : {1u, 63u, 64u, 65u, 1000u})
    {
        std::vector<int> visited;
        const bool whole = ForEachMappedObjectInBuckets(map, 0, map.bucket_count(), [&](int id, Object*) {
            visited.push_back(id);
            return visited.size() < stopAfter;
        });
        EXPECT_FALSE(whole) << stopAfter;
        ASSERT_EQ(stopAfter, visited.size());
        for (size_t i = 0; i < visited.size(); ++i)
            EXPECT_EQ(expected[i].first, visited[i]) << stopAfter << ", " << i;
    }
    EXPECT_TRUE(ForEachMappedObjectInBuckets(map, map.bucket_count(), map.bucket_count() + 10,
                                             [](int, Object*) { return false; }));
}

// Whichever way the map was changed, a walk visits the entries that hold an
// object in the map's own order: the summary of the groups in use, with which
// a walk passes over the empty parts of the table, describes the table only
// while every entry came in through insert into the same layout, and a walk
// reads every bucket otherwise.
TEST_F(InstanceIDTest, AWalkFindsEveryHeldEntryWhicheverWayTheMapWasChanged)
{
    auto expectWalkIsTheIterators = [](const InstanceIdToObjectPtrHashMap& map, const char* when) {
        std::vector<std::pair<int, Object*> > expected;
        for (InstanceIdToObjectPtrHashMap::const_iterator it = map.begin(); it != map.end(); ++it)
        {
            if (it->second != nullptr)
                expected.push_back(*it);
        }
        std::vector<std::pair<int, Object*> > visited;
        EXPECT_TRUE(ForEachMappedObjectInBuckets(map, 0, map.bucket_count(), [&](int id, Object* object) {
            visited.push_back(std::make_pair(id, object));
            return true;
        })) << when;
        EXPECT_TRUE(expected == visited) << when << ": " << expected.size() << " held, " << visited.size()
                                         << " visited";
    };
    auto object = [](int i) { return (Object*)(uintptr_t)(16 * (i + 1)); };
    auto fill = [&](InstanceIdToObjectPtrHashMap& map, int from, int count) {
        for (int i = from; i < from + count; ++i)
            map.insert(std::make_pair(-12 - 2 * i, object(i)));
    };

    struct Case
    {
        const char* change;
        void (*apply)(InstanceIdToObjectPtrHashMap& map, InstanceIdToObjectPtrHashMap& other);
        bool summarised;
    };
    const Case cases[] = {
        {"a few inserts", [](InstanceIdToObjectPtrHashMap&, InstanceIdToObjectPtrHashMap&) {}, true},
        {"erasures by ID, at and of a range",
         [](InstanceIdToObjectPtrHashMap& map, InstanceIdToObjectPtrHashMap&) {
             for (int i = 0; i < 300; i += 3)
                 map.erase(-12 - 2 * i);
             map.erase(map.find(-12 - 2 * 1));
             InstanceIdToObjectPtrHashMap::iterator from = map.find(-12 - 2 * 299);
             InstanceIdToObjectPtrHashMap::iterator to = from;
             for (int step = 0; step < 5 && to != map.end(); ++step)
                 ++to;
             map.erase(from, to);
             map.erase(123456);
         },
         true},
        {"an entry without an object", [](InstanceIdToObjectPtrHashMap& map,
                                          InstanceIdToObjectPtrHashMap&) { map.insert(std::make_pair(777, nullptr)); },
         true},
        {"an insert of a held ID", [](InstanceIdToObjectPtrHashMap& map,
                                      InstanceIdToObjectPtrHashMap&) { map.insert(std::make_pair(-12, nullptr)); },
         true},
        {"an entry made by the index operator",
         [](InstanceIdToObjectPtrHashMap& map, InstanceIdToObjectPtrHashMap&) {
             map[888] = (Object*)(uintptr_t)64;
             map.insert(std::make_pair(999, (Object*)(uintptr_t)80));
         },
         false},
        {"a growth past the first size",
         [](InstanceIdToObjectPtrHashMap& map, InstanceIdToObjectPtrHashMap&) {
             for (int i = 0; i < 70000; ++i)
                 map.insert(std::make_pair(100001 + 2 * i, (Object*)(uintptr_t)(16 * (i + 1))));
         },
         false},
        {"a rehash at the same size",
         [](InstanceIdToObjectPtrHashMap& map, InstanceIdToObjectPtrHashMap&) { map.rehash(0); }, false},
        {"a clear keeping the size",
         [](InstanceIdToObjectPtrHashMap& map, InstanceIdToObjectPtrHashMap&) {
             map.clear_no_resize();
             for (int i = 0; i < 50; ++i)
                 map.insert(std::make_pair(5 + 2 * i, (Object*)(uintptr_t)(16 * (i + 1))));
         },
         true},
        {"a swap with a map of its own entries",
         [](InstanceIdToObjectPtrHashMap& map, InstanceIdToObjectPtrHashMap& other) {
             for (int i = 0; i < 40; ++i)
                 other.insert(std::make_pair(7 + 2 * i, (Object*)(uintptr_t)(16 * (i + 1))));
             map.swap(other);
         },
         true},
    };
    for (const Case& c : cases)
    {
        InstanceIdToObjectPtrHashMap map;
        InstanceIdToObjectPtrHashMap other;
        fill(map, 0, 300);
        c.apply(map, other);
        EXPECT_EQ(c.summarised, map.OccupiedGroups() != nullptr) << c.change;
        expectWalkIsTheIterators(map, c.change);
        expectWalkIsTheIterators(other, c.change);
        // Later inserts are found whether or not the summary still describes the table.
        fill(map, 1000, 200);
        expectWalkIsTheIterators(map, c.change);
        EXPECT_EQ(c.summarised, map.OccupiedGroups() != nullptr) << c.change;
        // The first match of a find by class stops the walk where the iterators would meet it.
        if (!map.empty())
        {
            const int firstHeld = [&]() {
                for (InstanceIdToObjectPtrHashMap::const_iterator it = map.begin(); it != map.end(); ++it)
                    if (it->second != nullptr)
                        return it->first;
                return 0;
            }();
            int stoppedAt = 0;
            EXPECT_FALSE(ForEachMappedObjectInBuckets(map, 0, map.bucket_count(), [&](int id, Object*) {
                stoppedAt = id;
                return false;
            })) << c.change;
            EXPECT_EQ(firstHeld, stoppedAt) << c.change;
        }
        map.clear();
        expectWalkIsTheIterators(map, c.change);
    }
}

TEST_F(InstanceIDTest, AMapGrownForManyObjectsIsCompactedOnceMostAreGone)
{
    InstanceIdToObjectPtrHashMap& map = *Object::ms_IDToPointer;
    // Grown past its first size by 70,000 objects, of which 100 stay.
    std::vector<Object*> objects;
    for (int i = 0; i < 70000; ++i)
        objects.push_back(Object::Produce(18, 900001 + 2 * i, kMemBaseObject, kCreateObjectDefault));
    ASSERT_GT(map.bucket_count(), InstanceIdToObjectPtrHashMap::kInitialBucketCount);
    const size_t grown = map.bucket_count();
    // While it holds as many, it keeps its size.
    LockObjectCreation();
    Object::CompactIDMap();
    UnlockObjectCreation();
    EXPECT_EQ(grown, map.bucket_count());

    LockObjectCreation();
    for (size_t i = 100; i < objects.size(); ++i)
        delete_object_internal(objects[i]);
    objects.resize(100);
    Object::CompactIDMap();
    UnlockObjectCreation();
    EXPECT_EQ(InstanceIdToObjectPtrHashMap::kInitialBucketCount, map.bucket_count());
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i], Object::IDToPointer(900001 + 2 * (int)i)) << i;
    EXPECT_EQ(nullptr, Object::IDToPointer(900001 + 2 * 100));
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(18, found, false);
    for (Object* object : objects)
        EXPECT_NE(found.end(), std::find(found.begin(), found.end(), object));

    LockObjectCreation();
    for (Object* object : objects)
        delete_object_internal(object);
    UnlockObjectCreation();
}

TEST_F(InstanceIDTest, GetObjectInstanceIDOfNullIsZero)
{
    EXPECT_EQ(0, GetObjectInstanceID(nullptr));
    Object* object = Produce(18, 4242);
    EXPECT_EQ(4242, GetObjectInstanceID(object));
}
}
