// The area table: default names and costs, lookups by name, the bounds
// checks and the push of a cost into the crowd, and the stored "areas" list
// of any length in the three read forms.
#include <gtest/gtest.h>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"

namespace
{
// Two kinds of table are in play: one of the test's own from NewAreas, tied to no agent in these
// tests, and the inherited `areas`, whose cost changes reach the agents in the crowd of `manager`.
class NavMeshAreasTest : public NavComponentTest
{
protected:
    // Each call produces another table and resets it, so a test can hold a source and a target at
    // once, both starting from the default names and costs.
    NavMeshAreas& NewAreas()
    {
        NavMeshAreas& table = *static_cast<NavMeshAreas*>(Produce(NavMeshAreas::GetClassIDStatic()));
        table.Reset();
        return table;
    }
};

/// The stored layout: the manager base has no fields of its own, then "areas".
struct StoredAreas
{
    std::vector<NavMeshAreas::NavMeshAreaData> areas;

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(areas, "areas");
    }
};

TEST_F(NavMeshAreasTest, ResetNamesThreeAreasAndLookupsMatchWholeNamesExactly)
{
    NavMeshAreas& table = NewAreas();
    LogCapture log;
    EXPECT_EQ(1, table.GetAreaFromName("Not Walkable"));
    EXPECT_EQ(-1, table.GetAreaFromName("not walkable"));
    EXPECT_EQ(3, table.GetAreaFromName(""));
    // Counted before and after the "Default" lookup, so the one message can only come from that
    // lookup.
    EXPECT_EQ(0, log.Count("obsolete"));
    EXPECT_EQ(0, table.GetAreaFromName("Default"));
    EXPECT_EQ(1, log.Count("The area name 'Default' is obsolete, please use 'Walkable' instead."));
    // Two areas may share a name; the lookup gives the lowest index, here 5 and not 9.
    table.SetAreaName(5, "Lava");
    table.SetAreaName(9, "Lava");
    EXPECT_EQ(5, table.GetAreaFromName("Lava"));
    table.SetAreaName(5, "");
    table.SetAreaName(9, "");
    const std::vector<OrvelStr> names = table.GetAreaNames();
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ("Walkable", names[0]);
    EXPECT_EQ("Not Walkable", names[1]);
    EXPECT_EQ("Jump", names[2]);
    // Jump is the one area that starts at cost 2; the others, named or not, start at 1.
    EXPECT_EQ(2.0f, table.GetAreaCost(2));
    EXPECT_EQ(1.0f, table.GetAreaCost(17));
    // Reset keeps the names of the areas beyond the three defaults.
    table.SetAreaName(7, "Mud");
    // Moved off the default so that Reset has something to undo: the cost falls back to 1 while
    // the name stays.
    table.SetAreaCost(7, 4.0f);
    table.Reset();
    EXPECT_EQ(7, table.GetAreaFromName("Mud"));
    EXPECT_EQ(1.0f, table.GetAreaCost(7));
}

TEST_F(NavMeshAreasTest, OutOfBoundsIndicesLogAndReachNothingWhileCostsReachEveryCrowdAgent)
{
    LoadMap(kNavOpenRoom);
    NavMeshAgent& a = Add<NavMeshAgent>(NewObject("A", Vector3f(1.5f, 0, 1.5f)));
    NavMeshAgent& b = Add<NavMeshAgent>(NewObject("B", Vector3f(5.5f, 0, 5.5f)));
    ASSERT_TRUE(a.InCrowdSystem() && b.InCrowdSystem());
    dtCrowd* crowd = manager->GetCrowdSystem();
    {
        LogCapture log;
        // 32 is the first index past the table. The write and the read below each log once, and
        // the read answers 0.
        areas->SetAreaCost(32, 4.0f);
        EXPECT_EQ(0.0f, areas->GetAreaCost(40));
        EXPECT_EQ(2, log.Count("Index out of bounds"));
        // The filter still holds the defaults for every area, so the rejected write did not land
        // in a neighbouring one.
        for (int area = 0; area < 32; ++area)
            EXPECT_EQ(area == 2 ? 2.0f : 1.0f, crowd->getAgentFilter(a.m_AgentHandle)->getAreaCost(area)) << area;
    }
    // Both agents joined before this change, so the new cost has to be pushed into filters that
    // already exist.
    areas->SetAreaCost(7, 3.5f);
    EXPECT_EQ(3.5f, areas->GetAreaCost(7));
    EXPECT_EQ(3.5f, crowd->getAgentFilter(a.m_AgentHandle)->getAreaCost(7));
    EXPECT_EQ(3.5f, crowd->getAgentFilter(b.m_AgentHandle)->getAreaCost(7));
    // Without a manager the table still stores.
    manager.reset();
    areas->SetAreaCost(8, 6.0f);
    EXPECT_EQ(6.0f, areas->GetAreaCost(8));
    // The fixture gets a manager again before the test ends.
    manager.reset(new NavMeshManager());
}

TEST_F(NavMeshAreasTest, StoredListsOfAnyLengthAndTheObsoleteDefaultName)
{
    struct Case
    {
        size_t stored;
        int lastChanged; ///< The highest area the read sets.
    };
    // 3 entries set areas 0 to 2 and leave the rest; of 40 entries the last eight are dropped; an
    // empty list changes nothing, hence -1.
    for (const Case& c : { Case{ 3, 2 }, Case{ 40, 31 }, Case{ 0, -1 } })
    {
        StoredAreas layout;
        for (size_t i = 0; i < c.stored; ++i)
            layout.areas.push_back(NavMeshAreas::NavMeshAreaData{ OrvelStr(i == 0 ? "Default" : "Stored"), 7.0f });
        const TypeTree tree = GenerateStoredTypeTree(layout, "NavMeshAreas", 2);
        NavMeshAreas& table = NewAreas();
        table.SetAreaName(20, "Kept");
        ReadObjectSafe(tree, WriteStruct(layout), table);
        for (int area = 0; area < 32; ++area)
        {
            // With 3 stored, area 2 reads 7 and area 3 keeps its 1; with none stored, area 2 keeps
            // its 2.
            const bool changed = area <= c.lastChanged;
            EXPECT_EQ(changed ? 7.0f : (area == 2 ? 2.0f : 1.0f), table.GetAreaCost(area)) << c.stored << " " << area;
        }
        // The list of 40 also renames area 20 to "Stored", so "Kept" can be looked up only after
        // the shorter lists.
        if (c.lastChanged < 20)
        {
            EXPECT_EQ(20, table.GetAreaFromName("Kept")) << c.stored;
        }
        if (c.stored > 0)
        {
            EXPECT_EQ("Walkable", table.GetArea(0).name) << c.stored;
        }
    }
    // The streamed forms, both byte orders: 32 entries are written; "Default" reads back as "Walkable".
    NavMeshAreas& source = NewAreas();
    source.SetAreaName(0, "Default");
    // Area 31 is the last entry, so finding its cost after the read shows that the list came
    // through to its end.
    source.SetAreaCost(31, 9.0f);
    const std::vector<uint8_t> bytes = WriteObject(source);
    NavMeshAreas& native = NewAreas();
    EXPECT_EQ(bytes.size(), ReadObject(bytes, native));
    EXPECT_EQ("Walkable", native.GetArea(0).name);
    EXPECT_EQ(9.0f, native.GetAreaCost(31));
    StoredAreas swappedLayout;
    swappedLayout.areas.push_back(NavMeshAreas::NavMeshAreaData{ OrvelStr("Default"), 5.0f });
    NavMeshAreas& swapped = NewAreas();
    ReadObject<true>(WriteStruct<true>(swappedLayout), swapped);
    EXPECT_EQ("Walkable", swapped.GetArea(0).name);
    EXPECT_EQ(5.0f, swapped.GetAreaCost(0));
}

TEST_F(NavMeshAreasTest, AgentsWithoutAnAreaTableJoinWithCostOneEverywhere)
{
    // Must come before the agent is added, as it takes its costs on joining. Area 2 then reads 1
    // and not the table's 2.
    SetManagerPtrInContext(ManagerContext::kNavMeshAreas, nullptr);
    LoadMap(kNavOpenRoom);
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("A", Vector3f(1.5f, 0, 1.5f)));
    ASSERT_TRUE(agent.InCrowdSystem());
    for (int area = 0; area < 32; ++area)
        EXPECT_EQ(1.0f, manager->GetCrowdSystem()->getAgentFilter(agent.m_AgentHandle)->getAreaCost(area));
}
} // namespace
