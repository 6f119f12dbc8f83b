/*
 * Checks a four-slot cache of shader passes keyed by keyword set: fill order, eviction of the
 * least recently used entry, and release. Entry builds a cache entry from a keyword bit and a
 * marker pointer, and the tests then look entries up by the same bit and compare markers.
 * Ownership is checked through a count of living display lists, which every test reads first and
 * compares against later.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/Shaders/Material.h"

namespace
{
using Orvel::Material;

// A display list that counts the lists alive.
struct CountedList : GfxDisplayList
{
    static int& Alive()
    {
        static int alive = 0;
        return alive;
    }
    CountedList() { ++Alive(); }
    void Call(const ShaderPropertySheet&) override {}

protected:
    // Protected, so a test can't delete a list directly or put one on the stack; the count falls
    // only when the list is released.
    ~CountedList() override { --Alive(); }
};

// A negative bit gives the empty set, which is a valid key of its own.
ShaderKeywordSet Keywords(int bit)
{
    ShaderKeywordSet set;
    if (bit >= 0)
        set.Enable(bit);
    return set;
}

Material::CachedShaderEntry Entry(int bit, ChannelAssigns* result)
{
    Material::CachedShaderEntry entry;
    entry.m_DisplayList = ORVEL_NEW(CountedList, kMemGfxThread)();
    entry.m_ChannelAssigns = result;
    entry.m_KeywordSet = Keywords(bit);
    return entry;
}

ChannelAssigns* Result(int i)
{
    // Distinct addresses for comparison only, such as 0x1020 for i = 2. No object lies behind
    // them, so they must not be dereferenced.
    return reinterpret_cast<ChannelAssigns*>((uintptr_t)(0x1000 + 0x10 * i));
}
}

TEST(MaterialPassCache, StartsEmptyAndFillsSlotsInOrder)
{
    const int alive = CountedList::Alive();
    {
        Material::CachedShaderPass cache;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(3 - i, cache.GetMRUIndex(i)) << "positions name slots 3, 2, 1, 0, unused";
        // Unused slots must not match, even when the key is the empty set.
        EXPECT_EQ(nullptr, cache.FindEntry(Keywords(-1)));
        for (int i = 0; i < 4; ++i)
            cache.InsertEntry(Entry(i, Result(i)));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(Result(i), cache.GetSlot(i).m_ChannelAssigns) << "slot " << i;
            // After four inserts, position 0 holds kInUse | 3: the newest entry comes first.
            EXPECT_EQ(Material::CachedShaderPass::kInUse | (3 - i), cache.GetMRUIndex(i)) << "position " << i;
        }
        EXPECT_EQ(alive + 4, CountedList::Alive());
    }
    EXPECT_EQ(alive, CountedList::Alive()) << "the cache releases its lists";
}

TEST(MaterialPassCache, FifthSetEvictsTheLeastRecentlyUsedAndAHitProtectsItsEntry)
{
    const int alive = CountedList::Alive();
    Material::CachedShaderPass cache;
    for (int i = 0; i < 4; ++i)
        cache.InsertEntry(Entry(i, Result(i)));
    // Set 0 is the oldest; a hit makes it the most recent, so set 1 goes next.
    Material::CachedShaderEntry* hit = cache.FindEntry(Keywords(0));
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(Result(0), hit->m_ChannelAssigns);
    cache.InsertEntry(Entry(4, Result(4)));
    EXPECT_EQ(alive + 4, CountedList::Alive()) << "the evicted list was released";
    EXPECT_EQ(nullptr, cache.FindEntry(Keywords(1)));
    for (int i : { 0, 2, 3, 4 })
    {
        Material::CachedShaderEntry* entry = cache.FindEntry(Keywords(i));
        ASSERT_NE(nullptr, entry) << i;
        EXPECT_EQ(Result(i), entry->m_ChannelAssigns);
    }
    EXPECT_EQ(nullptr, cache.FindEntry(Keywords(5))) << "all 128 bits must match";
}

TEST(MaterialPassCache, ReleaseAllEmptiesEverySlot)
{
    const int alive = CountedList::Alive();
    Material::CachedShaderPass cache;
    cache.InsertEntry(Entry(-1, Result(0)));
    cache.InsertEntry(Entry(7, Result(1)));
    cache.ReleaseAll();
    EXPECT_EQ(alive, CountedList::Alive());
    EXPECT_EQ(nullptr, cache.FindEntry(Keywords(-1)));
    EXPECT_EQ(nullptr, cache.FindEntry(Keywords(7)));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(nullptr, cache.GetSlot(i).m_DisplayList);
        EXPECT_EQ(nullptr, cache.GetSlot(i).m_ChannelAssigns);
        // The order is back to 3, 2, 1, 0 without kInUse, as in a new cache.
        EXPECT_EQ(3 - i, cache.GetMRUIndex(i));
    }
    cache.InsertEntry(Entry(3, Result(3)));
    EXPECT_EQ(Result(3), cache.GetSlot(0).m_ChannelAssigns) << "filling starts at slot 0 again";
}
