/*
 * Checks the sorted hash containers and CompareHashes, which turns two of them into what to add
 * and what to remove. The helpers build hashes from plain integers and reduce results to their
 * first words, so cases are short number lists. Arrays are mostly filled out of order, and
 * iterating them is expected to give ascending order without duplicates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/GI/SortedHashArray.h"

namespace
{
Hash128 SetsHash(uint64_t low, uint64_t high = 0)
{
    Hash128 h;
    h.hashData.u64[0] = low;
    h.hashData.u64[1] = high;
    return h;
}

std::vector<uint64_t> SetsFirstWords(const HashArray& array)
{
    std::vector<uint64_t> words;
    for (const Hash128& h : array)
        words.push_back(h.hashData.u64[0]);
    return words;
}

// Going through DefaultHashFunctor lets one helper read bare hashes and records that carry a hash
// beside other data. Stored order is kept, so comparing the result also checks the order of the
// changes.
template <typename T>
std::vector<uint64_t> SetsWordsOf(const dynamic_array<T>& records)
{
    std::vector<uint64_t> words;
    for (const T& r : records)
        words.push_back(DefaultHashFunctor<T>()(r).hashData.u64[0]);
    return words;
}

HashArray SetsOf(std::initializer_list<uint64_t> words)
{
    HashArray array(kMemTempAlloc);
    for (uint64_t w : words)
        array.push_back(SetsHash(w));
    return array;
}

// Word 3 with base 100 gives hash 3 and guid 103, so a guid in a result tells which record it came
// from.
LoadedSystemArray LoadedOf(std::initializer_list<uint64_t> words, uint64_t guidBase)
{
    LoadedSystemArray array(kMemTempAlloc);
    for (uint64_t w : words)
        array.push_back(LoadedSystemData{ SetsHash(w), SetsHash(guidBase + w) });
    return array;
}
} // namespace

TEST(SortedHashArray, ReadsSortedWithoutDuplicates)
{
    struct Case
    {
        const char* name;
        std::vector<uint64_t> appended;
        std::vector<uint64_t> removed;
        std::vector<uint64_t> expected;
    };
    const Case cases[] = {
        { "one hash twice", { 7, 7 }, {}, { 7 } },
        { "unordered", { 9, 2, 5, 2, 1 }, {}, { 1, 2, 5, 9 } },
        { "remove then read", { 4, 1, 8, 3, 6 }, { 1 }, { 3, 4, 6, 8 } },
        { "remove the last", { 4, 1, 8 }, { 8 }, { 1, 4 } },
        { "remove everything", { 4 }, { 4 }, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HashArray array(kMemTempAlloc);
        for (uint64_t w : c.appended)
            array.push_back(SetsHash(w));
        // No read comes between the appends and the removals, so remove has to cope with
        // out-of-order input such as 4, 1, 8, 3, 6.
        for (uint64_t w : c.removed)
            array.remove(SetsHash(w));
        EXPECT_EQ(c.expected, SetsFirstWords(array));
        EXPECT_FALSE(array.NeedsSort());
    }
}

TEST(SortedHashArray, SecondWordBreaksTies)
{
    HashArray array(kMemTempAlloc);
    // The first word decides, so (0, 50) leads and (1, 2) then comes before (1, 9). Equal first
    // words alone do not make duplicates: all three stay.
    array.push_back(SetsHash(1, 9));
    array.push_back(SetsHash(1, 2));
    array.push_back(SetsHash(0, 50));
    ASSERT_EQ(3u, array.size());
    EXPECT_EQ(50u, array[0].hashData.u64[1]);
    EXPECT_EQ(2u, array[1].hashData.u64[1]);
    EXPECT_EQ(9u, array[2].hashData.u64[1]);
}

TEST(SortedHashArray, RemovingAnAbsentHashChangesNothing)
{
    HashArray array = SetsOf({ 3, 1 });
    // The size and the combined hash are read first, so that work left over from the appends is
    // not blamed on remove when the flags and the data pointer are compared.
    ASSERT_EQ(2u, array.size());
    (void)array.GetCombinedHash();
    const bool needsSort = array.NeedsSort();
    const bool dirty = array.CombinedHashDirty();
    const Hash128* before = array.GetData().data();
    array.remove(SetsHash(2));
    EXPECT_EQ(needsSort, array.NeedsSort());
    EXPECT_EQ(dirty, array.CombinedHashDirty());
    EXPECT_EQ(before, array.GetData().data());
    EXPECT_EQ((std::vector<uint64_t>{ 1, 3 }), SetsFirstWords(array));
}

TEST(SortedHashArray, RemoveKeepsMemoryAndMarksBothFlags)
{
    HashArray array = SetsOf({ 3, 1, 2 });
    (void)array.GetCombinedHash();
    const size_t capacity = array.GetData().capacity();
    array.remove(SetsHash(1));
    EXPECT_TRUE(array.NeedsSort());
    EXPECT_TRUE(array.CombinedHashDirty());
    EXPECT_EQ(capacity, array.GetData().capacity());
}

TEST(SortedHashArray, CombinedHash)
{
    HashArray empty(kMemTempAlloc);
    EXPECT_EQ(0u, empty.GetCombinedHash().hashData.u64[0]);
    EXPECT_EQ(0u, empty.GetCombinedHash().hashData.u64[1]);

    HashArray a = SetsOf({ 5, 1, 9 });
    // Another append order and a second 5 must not matter, since the combined hash covers the
    // sorted set and not the appended list.
    HashArray b = SetsOf({ 9, 5, 1, 5 });
    EXPECT_TRUE(Hash128Equal(a.GetCombinedHash(), b.GetCombinedHash()));

    // SpookyHash over each hash's 16 bytes in ascending order, seeds running from 0.
    uint64_t w[2] = { 0, 0 };
    // SpookyHash takes w as the seed and writes the result back into it, so every step depends on
    // the one before and the loop must visit 1, 5, 9 in that order.
    for (uint64_t word : { 1, 5, 9 })
    {
        const Hash128 h = SetsHash(word);
        SpookyHash::Hash128(h.hashData.bytes, 16, &w[0], &w[1]);
    }
    EXPECT_EQ(w[0], a.GetCombinedHash().hashData.u64[0]);
    EXPECT_EQ(w[1], a.GetCombinedHash().hashData.u64[1]);

    HashArray c = SetsOf({ 5, 1 });
    // Besides the comparison, this computes c's combined hash once before the push below, so a
    // kept old value would show up in the last check.
    EXPECT_FALSE(Hash128Equal(a.GetCombinedHash(), c.GetCombinedHash()));
    // A change after a read is seen by the next combined hash.
    c.push_back(SetsHash(9));
    EXPECT_TRUE(Hash128Equal(a.GetCombinedHash(), c.GetCombinedHash()));
}

TEST(CompareHashes, AddsAndRemovesInHashOrder)
{
    struct Case
    {
        const char* name;
        std::initializer_list<uint64_t> present;
        std::initializer_list<uint64_t> wanted;
        std::vector<uint64_t> adds;
        std::vector<uint64_t> removes;
    };
    // In the mixed case 3 is on both sides and drops out, 2 and 6 are only wanted, 1 and 5 only
    // present, so the count is 4. The equal case differs in append order alone.
    const Case cases[] = {
        { "empty present", {}, { 5, 4, 3, 2, 1 }, { 1, 2, 3, 4, 5 }, {} },
        { "empty wanted", { 5, 4, 3, 2, 1 }, {}, {}, { 1, 2, 3, 4, 5 } },
        { "mixed", { 1, 3, 5 }, { 2, 3, 6 }, { 2, 6 }, { 1, 5 } },
        { "both empty", {}, {}, {}, {} },
        { "equal", { 8, 2 }, { 2, 8 }, {}, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HashArray present = SetsOf(c.present);
        HashArray wanted = SetsOf(c.wanted);
        HashChanges changes(kMemTempAlloc);
        const int count = CompareHashes(present, wanted, changes);
        EXPECT_EQ((int)(c.adds.size() + c.removes.size()), count);
        EXPECT_EQ(c.adds, SetsWordsOf(changes.m_Add));
        EXPECT_EQ(c.removes, SetsWordsOf(changes.m_Remove));
    }
}

TEST(CompareHashes, OnlyHashesAreCompared)
{
    // Loaded systems against wanted hashes: the guid does not matter.
    LoadedSystemArray present = LoadedOf({ 1, 3, 5 }, 100);
    HashArray wanted = SetsOf({ 2, 3, 6 });
    SystemChanges changes(kMemTempAlloc);
    EXPECT_EQ(4, CompareHashes(present, wanted, changes));
    EXPECT_EQ((std::vector<uint64_t>{ 2, 6 }), SetsWordsOf(changes.m_Add));
    ASSERT_EQ(2u, changes.m_Remove.size());
    // Guids 101 and 105 are 100 + 1 and 100 + 5: a removal hands back the whole present record,
    // while an addition here is just the wanted hash.
    EXPECT_EQ(101u, changes.m_Remove[0].guid.hashData.u64[0]);
    EXPECT_EQ(105u, changes.m_Remove[1].guid.hashData.u64[0]);

    // Equal light sets whose instance IDs differ: no change, the output untouched.
    LightDataArray lightsA(kMemTempAlloc), lightsB(kMemTempAlloc);
    lightsA.push_back(LightData{ SetsHash(4), 10 });
    lightsB.push_back(LightData{ SetsHash(4), 20 });
    LightChanges lightChanges(kMemTempAlloc);
    lightChanges.m_Add.push_back(LightData{ SetsHash(77), 1 });
    EXPECT_EQ(0, CompareHashes(lightsA, lightsB, lightChanges));
    ASSERT_EQ(1u, lightChanges.m_Add.size());
    EXPECT_EQ(77u, lightChanges.m_Add[0].hash.hashData.u64[0]);
    EXPECT_TRUE(lightChanges.m_Remove.empty());

    // Loaded systems whose guids differ from the wanted set's hashes are still equal.
    LoadedSystemArray same = LoadedOf({ 2, 3, 6 }, 1000);
    SystemChanges none(kMemTempAlloc);
    EXPECT_EQ(0, CompareHashes(same, wanted, none));
    EXPECT_TRUE(none.m_Add.empty() && none.m_Remove.empty());

    // Wanted cube maps against loaded ones keep their ids.
    CubeMapHashArray cubes(kMemTempAlloc);
    cubes.push_back(CubeMapHash{ SetsHash(3), 33 });
    cubes.push_back(CubeMapHash{ SetsHash(1), 11 });
    CubeMapHashChanges cubeChanges(kMemTempAlloc);
    // 3 is on both sides; 1 is removed with its id 11 and 4 is added as a bare hash, which makes 2
    // changes.
    EXPECT_EQ(2, CompareHashes(cubes, SetsOf({ 3, 4 }), cubeChanges));
    ASSERT_EQ(1u, cubeChanges.m_Remove.size());
    EXPECT_EQ(11, cubeChanges.m_Remove[0].id);
    EXPECT_EQ(4u, cubeChanges.m_Add[0].hashData.u64[0]);
}
