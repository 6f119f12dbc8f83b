// The navigation manager under refused allocations and its path buffers:
// loads that run out of memory at every step fail with their message and
// leave nothing behind, and repeated path searches reuse one buffer.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/Tests/NavAllocCounting.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/Objects/Tests/CountingAllocator.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
const std::vector<std::string> kAllocRoom = { "........", "........", "........", "........" };

class NavMeshManagerAllocationTest : public NavComponentTest
{
};

TEST_F(NavMeshManagerAllocationTest, EveryRefusedAllocationFailsTheLoadWithoutLeaks)
{
    const char* const messages[] = {
        "Creating NavMesh failed: 'Out of memory'",
        "Creating NavMesh failed: 'Initialization'",
        "Creating NavMesh failed: 'Query allocation'",
        "Creating NavMesh failed: 'Crowd initialization'",
        "Loading NavMesh failed - out of memory.",
    };
    NavMeshData& data = MakeData(kAllocRoom, 4);
    std::set<std::string> seen;
    bool loaded = false;
    for (int k = 1; k < 1000 && !loaded; ++k)
    {
        // A fresh manager each round, so that its crowd is made (or refused) under the counting hooks.
        manager.reset();
        manager.reset(new NavMeshManager());
        NavAllocCounting counting;
        NavAllocCounting::FailAfter(k - 1);
        {
            LogCapture log;
            const int id = manager->LoadData(&data);
            loaded = id != 0;
            if (loaded)
            {
                EXPECT_EQ(0, log.Count("")) << k;
            }
            else
            {
                int matched = 0;
                for (const char* message : messages)
                    if (log.Count(message) == 1)
                    {
                        ++matched;
                        seen.insert(message);
                    }
                EXPECT_EQ(1, matched) << k;
                EXPECT_EQ(1, log.Count("")) << k;
                // Cleaned up: no mesh, and nothing allocated but a crowd that started.
                EXPECT_EQ(nullptr, manager->GetInternalNavMesh()) << k;
                EXPECT_EQ(nullptr, manager->GetNavMeshQuery()) << k;
                EXPECT_EQ(0, manager->GetLoadedLayerCount()) << k;
                if (manager->GetCrowdSystem() == nullptr)
                {
                    EXPECT_EQ(0, NavAllocCounting::LiveBlocks()) << k;
                }
            }
        }
        if (!loaded)
        {
            // With working hooks the next load succeeds, the crowd retried if it failed.
            NavAllocCounting::FailAfter(-1);
            LogCapture log;
            EXPECT_EQ(1, manager->LoadData(&data)) << k;
            EXPECT_NE(nullptr, manager->GetCrowdSystem()) << k;
            EXPECT_EQ(0, log.Count("")) << k;
        }
        manager.reset();
        EXPECT_EQ(0, NavAllocCounting::LiveBlocks()) << k;
    }
    EXPECT_TRUE(loaded);
    for (const char* message : messages)
        EXPECT_EQ(1u, seen.count(message)) << message;
    manager.reset(new NavMeshManager());
}

TEST_F(NavMeshManagerAllocationTest, PolygonBuffersGrowInStepsOf32AndAreReused)
{
    struct Case
    {
        size_t reserve;
        size_t capacity;
    };
    const Case cases[] = { { 0, 0 }, { 1, 32 }, { 32, 32 }, { 65, 96 } };
    for (const Case& c : cases)
    {
        NavMeshPath path;
        path.ReservePolygons(c.reserve);
        EXPECT_EQ(c.capacity, path.m_Polygons.capacity()) << c.reserve;
        EXPECT_EQ(0, path.GetPolygonCount()) << c.reserve;
    }
    // Reserving less keeps what is there.
    NavMeshPath kept;
    kept.ReservePolygons(65);
    kept.ReservePolygons(3);
    EXPECT_EQ(96u, kept.m_Polygons.capacity());

    LoadMap({ "........", "#######.", "........", ".#######", "........" });
    CountingAllocator counting;
    NavMeshPath path;
    path.m_Polygons.set_memory_label(counting.label);
    dtQueryFilter filter;
    const int first = manager->CalculatePolygonPath(&path, Vector3f(0.5f, 0, 0.5f), Vector3f(0.5f, 0, 4.5f), filter);
    ASSERT_GT(first, 1);
    const int afterFirst = counting.allocations;
    EXPECT_GE(afterFirst, 1);
    for (int i = 0; i < 10000; ++i)
    {
        const Vector3f target = (i & 1) != 0 ? Vector3f(0.5f, 0, 4.5f) : Vector3f(7.5f, 0, 2.5f);
        ASSERT_GT(manager->CalculatePolygonPath(&path, Vector3f(0.5f, 0, 0.5f), target, filter), 0) << i;
    }
    EXPECT_EQ(afterFirst, counting.allocations);
    path.m_Polygons.clear_dealloc();
    EXPECT_EQ(0, counting.LiveBlocks());
}
} // namespace
