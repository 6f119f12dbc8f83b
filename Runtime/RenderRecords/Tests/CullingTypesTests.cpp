// The culling records' storage: the index lists a cull fills (temporary,
// 16-byte aligned memory, sized by their renderer lists) and the planes a cull
// is given.

#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/RenderRecords/CullingTypes.h"

TEST(CullingTypes, AnIndexListHoldsItsCapacityAlignedAndIsEmptiedWhenDestroyed)
{
    const struct
    {
        int capacity;
        int reserved;
        bool storage;
    } cases[] = {{1, 1, true}, {7, 7, true}, {1000, 1000, true}, {0, 0, false}, {-3, 0, false}};
    for (const auto& c : cases)
    {
        IndexList list;
        InitIndexList(list, c.capacity);
        EXPECT_EQ(0, list.size) << c.capacity;
        EXPECT_EQ(c.reserved, list.reservedSize) << c.capacity;
        ASSERT_EQ(c.storage, list.indices != nullptr) << c.capacity;
        if (c.storage)
        {
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(list.indices) % 16) << c.capacity;
            for (int i = 0; i < c.capacity; ++i)
                list[i] = i; // every reserved slot is writable
            EXPECT_EQ(c.capacity - 1, list[c.capacity - 1]);
        }
        list.size = c.reserved;
        DestroyIndexList(list);
        EXPECT_EQ(nullptr, list.indices);
        EXPECT_EQ(0, list.size);
        EXPECT_EQ(0, list.reservedSize);
        DestroyIndexList(list); // a second destroy finds nothing to free
    }
}

TEST(CullingTypes, ACullingOutputGivesEachVisibleListItsRendererListsCount)
{
    RendererCullData data[kVisibleListCount];
    const uint64_t counts[kVisibleListCount] = {3, 0, 12, 1, 5};
    for (int i = 0; i < kVisibleListCount; ++i)
        data[i].rendererCount = counts[i];
    CullingOutput output;
    CreateCullingOutput(data, output);
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        EXPECT_EQ((int)counts[i], output.visible[i].reservedSize) << "list " << i;
        EXPECT_EQ(0, output.visible[i].size) << "list " << i;
        EXPECT_EQ(counts[i] != 0, output.visible[i].indices != nullptr) << "list " << i;
    }
    DestroyCullingOutput(output);
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        EXPECT_EQ(nullptr, output.visible[i].indices) << "list " << i;
        EXPECT_EQ(0, output.visible[i].reservedSize) << "list " << i;
    }
}

TEST(CullingTypes, CullingPlanesAreClampedToTenAndPreparedForTheFourAtATimeTests)
{
    // Planes x > -k facing +x: a box at x = 0 is inside all of them.
    Plane planes[12];
    for (int i = 0; i < 12; ++i)
        planes[i] = Plane(Vector3f(1.0f, 0.0f, 0.0f), 1.0f + i);
    const struct
    {
        int given;
        int kept;
    } cases[] = {{0, 0}, {-1, 0}, {4, 4}, {10, 10}, {12, 10}};
    for (const auto& c : cases)
    {
        CullingParameters parameters;
        SetCullingPlanes(parameters, planes, c.given);
        EXPECT_EQ(c.kept, parameters.cullingPlaneCount) << c.given;
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(planes[i].distance, parameters.cullingPlanes[i].distance) << c.given << " plane " << i;
        if (c.kept == 0)
            continue;
        const AABB inside(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        EXPECT_TRUE(IntersectAABBPlaneBoundsOptimized(inside, parameters.optimizedPlanes, c.kept)) << c.given;
        // Beyond the first plane (x < -1), and so beyond the prepared set as a whole.
        const AABB outside(Vector3f(-3.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        EXPECT_FALSE(IntersectAABBPlaneBoundsOptimized(outside, parameters.optimizedPlanes, c.kept)) << c.given;
    }
}
