/*
 * Checks how UniqueIDGenerator builds, retires and recycles its 32-bit IDs. The top 8 bits are a
 * version and the low 24 bits a slot number starting at 1. A destroyed slot goes onto a free list
 * and comes back with the next version, so an old ID no longer matches. The PureIndex calls work
 * on the same slots without the version, and each test releases the storage with Cleanup.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/UniqueIDGenerator.h"

#include <set>

TEST(UniqueIDGenerator, HandsOutVersionedIDsAndReusesSlots)
{
    UniqueIDGenerator ids(kMemDefault);
    EXPECT_EQ(0x01000001u, ids.CreateID());
    EXPECT_EQ(0x01000002u, ids.CreateID());
    EXPECT_EQ(0x01000003u, ids.CreateID());

    ids.DestroyID(0x01000002u);
    EXPECT_FALSE(ids.Exists(0x01000002u));
    // Slot 2 returns with version 2; only when no freed slot is left does the next call open slot
    // 4.
    EXPECT_EQ(0x02000002u, ids.CreateID());
    EXPECT_FALSE(ids.Exists(0x01000002u)); // the stale ID stays dead
    EXPECT_TRUE(ids.Exists(0x02000002u));
    EXPECT_TRUE(ids.Exists(0x01000001u));
    EXPECT_EQ(0x01000004u, ids.CreateID());

    EXPECT_FALSE(ids.Exists(0));
    EXPECT_FALSE(ids.Exists(0x00FFFFFFu)); // slot 0's entry is no ID
    EXPECT_FALSE(ids.Exists(0x01000099u)); // beyond the slots
    ids.Cleanup();
}

TEST(UniqueIDGenerator, FreedSlotsAreReusedMostRecentFirst)
{
    UniqueIDGenerator ids(kMemDefault);
    for (int i = 0; i < 5; ++i)
        ids.CreateID();
    // Slots 1 to 5 are in use. 2 is freed first and 4 last, so 4 comes back first, then 2, and
    // then the new slot 6.
    ids.DestroyPureIndex(2);
    ids.DestroyPureIndex(4);
    EXPECT_EQ(4u, ids.CreatePureIndex());
    EXPECT_EQ(2u, ids.CreatePureIndex());
    EXPECT_EQ(6u, ids.CreatePureIndex());
    ids.Cleanup();
}

TEST(UniqueIDGenerator, DestroyAllIndicesFreesTheHighestLast)
{
    UniqueIDGenerator ids(kMemDefault);
    ids.CreateID();
    ids.CreateID();
    ids.CreateID();
    ids.DestroyAllIndices();
    // The slots are freed in the order 1, 2, 3 and handed out in reverse, each with version 2.
    // Slot 4 is new and starts at version 1.
    EXPECT_EQ(0x02000003u, ids.CreateID());
    EXPECT_EQ(0x02000002u, ids.CreateID());
    EXPECT_EQ(0x02000001u, ids.CreateID());
    EXPECT_EQ(0x01000004u, ids.CreateID());
    ids.Cleanup();
}

TEST(UniqueIDGenerator, VersionsWrapAfter256Uses)
{
    UniqueIDGenerator ids(kMemDefault);
    std::set<UniqueSmallID> seen;
    for (int i = 0; i < 256; ++i)
    {
        const UniqueSmallID id = ids.CreateID();
        EXPECT_EQ(1u, id & 0x00FFFFFFu);
        // The versions run from 1 to 255 and then 0, which makes 256 different IDs for one slot.
        // After that an old ID becomes valid again.
        EXPECT_TRUE(seen.insert(id).second);
        ids.DestroyID(id);
    }
    EXPECT_EQ(0x01000001u, ids.CreateID()); // version 255 + 1 wrapped to 0, then 1 again
    ids.Cleanup();
}

TEST(UniqueIDGenerator, DestroyingWhatIsNotLiveLeavesTheFreeListIntact)
{
    UniqueIDGenerator ids(kMemDefault);
    const UniqueSmallID a = ids.CreateID();
    const UniqueSmallID b = ids.CreateID();
    // b is 0x01000002, so from here on slot 2 is the only entry in the free list. The calls that
    // follow must neither add it again nor add another slot.
    ids.DestroyID(b);
    ids.DestroyID(b);          // a double destroy
    ids.DestroyID(0x07000001u); // a wrong version of a live slot
    ids.DestroyID(0);
    ids.DestroyPureIndex(0);    // the reserved slot
    ids.DestroyPureIndex(2);    // free already
    ids.DestroyPureIndex(50);   // beyond the slots
    EXPECT_TRUE(ids.Exists(a));

    // The free list still holds slot 2 once, then new slots.
    EXPECT_EQ(0x02000002u, ids.CreateID());
    // If slot 2 had been listed twice, it would come back here instead of the new slot 3.
    EXPECT_EQ(0x01000003u, ids.CreateID());
    EXPECT_EQ(0x01000004u, ids.CreateID());

    ids.Cleanup();
    ids.DestroyID(a); // after clean-up: refused
    ids.DestroyPureIndex(1);
    EXPECT_FALSE(ids.Exists(a));
    EXPECT_EQ(0u, ids.CreateID()); // a cleaned-up generator hands out nothing
}

TEST(UniqueIDGenerator, GrowsPastManySlots)
{
    UniqueIDGenerator ids(kMemDefault);
    for (uint32_t i = 1; i <= 1000; ++i)
        EXPECT_EQ(0x01000000u | i, ids.CreateID());
    // The second pass shows that the versions of early slots survive the growth of the storage.
    for (uint32_t i = 1; i <= 1000; ++i)
        EXPECT_TRUE(ids.Exists(0x01000000u | i));
    ids.Cleanup();
}
