// Whether a box is in the camera's shadow range: inside the range sphere when
// the record uses one, else on the inner side of its far shadow plane.

#include <gtest/gtest.h>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/RenderRecords/ShadowCullData.h"

TEST(ShadowCullData, WithSphereCullingABoxCountsWhenItTouchesTheSphere)
{
    ShadowCullData data;
    data.useSphereCulling = true;
    data.shadowCullCenter = Vector3f(10.0f, 0.0f, 0.0f);
    data.shadowCullRadius = 5.0f;
    data.shadowCullSquareRadius = 25.0f;
    // The far plane says nothing while the sphere is used: it would refuse everything.
    data.shadowCullPlanes[5] = Plane(Vector3f(0.0f, 0.0f, 1.0f), -1000.0f);
    const struct
    {
        const char* name;
        AABB box;
        bool within;
    } cases[] = {
        {"centre inside", AABB(Vector3f(12.0f, 0.0f, 0.0f), Vector3f(0.1f, 0.1f, 0.1f)), true},
        {"centre outside, corner inside", AABB(Vector3f(16.0f, 0.0f, 0.0f), Vector3f(1.5f, 1.5f, 1.5f)), true},
        {"a large box around the sphere", AABB(Vector3f(30.0f, 0.0f, 0.0f), Vector3f(25.0f, 25.0f, 25.0f)), true},
        {"just past the radius", AABB(Vector3f(16.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)), false},
        {"past the sphere's diagonal", AABB(Vector3f(14.5f, 4.5f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.within, IsObjectWithinShadowRange(data, c.box)) << c.name;
}

TEST(ShadowCullData, WithoutSphereCullingOnlyTheFarShadowPlaneCounts)
{
    ShadowCullData data;
    data.useSphereCulling = false;
    // The far shadow plane at z = 50, facing the camera at the origin.
    data.shadowCullPlanes[5] = Plane(Vector3f(0.0f, 0.0f, -1.0f), 50.0f);
    // The other planes would refuse every box below: they are not asked.
    for (int i = 0; i < 5; ++i)
        data.shadowCullPlanes[i] = Plane(Vector3f(0.0f, 1.0f, 0.0f), -1000.0f);
    data.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    data.shadowCullRadius = 0.0f;
    data.shadowCullSquareRadius = 0.0f;
    const struct
    {
        const char* name;
        AABB box;
        bool within;
    } cases[] = {
        {"near the camera", AABB(Vector3f(0.0f, 0.0f, 10.0f), Vector3f(1.0f, 1.0f, 1.0f)), true},
        {"far to the side, within the distance", AABB(Vector3f(500.0f, 0.0f, 40.0f), Vector3f(1.0f, 1.0f, 1.0f)), true},
        {"across the plane", AABB(Vector3f(0.0f, 0.0f, 50.5f), Vector3f(1.0f, 1.0f, 1.0f)), true},
        {"beyond the plane", AABB(Vector3f(0.0f, 0.0f, 52.0f), Vector3f(1.0f, 1.0f, 1.0f)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.within, IsObjectWithinShadowRange(data, c.box)) << c.name;
}
