/*
 * Checks the pointers through which modules publish their interfaces, and the ray and box helpers
 * of IRaycast. The list in ModuleInterfaces.inc is expanded into a table of getters and setters
 * with their types erased, so one loop can drive every slot. The remaining tests hand small tables
 * of rays, segments and boxes to static functions of IRaycast and need no module installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Tests/Support/FreshProcess.h"

namespace
{
/// A getter and a setter that register and unregister a dummy pointer.
struct RegistrySlot
{
    const char* name;
    std::function<void*()> get;
    std::function<void(void*)> set;
};

// The macro has to be defined before the list is included, as each entry expands to one element
// and its trailing comma. The casts through void* let pointers to unrelated interface types share
// one table; nothing is ever called through them.
#define MODULE_INTERFACE(type, getter, setter) \
    RegistrySlot{#getter, [] { return (void*)getter(); }, [](void* p) { setter(static_cast<type*>(p)); }},
const std::vector<RegistrySlot> kSlots = {
#include "Runtime/Settings/ModuleInterfaces.inc"
};
#undef MODULE_INTERFACE
}

TEST(ModuleInterfaces, EachPointerIsNullUntilSetAndAfterItIsCleared)
{
    // In a process of its own: the modules other tests start install their
    // interfaces for good, and this test clears every slot.
    ExpectInAFreshProcess([]() {
        // The 17 here and in dummies belong together: if the list grows, this assertion leaves the
        // lambda before the loop can index past the array.
        ASSERT_EQ(17u, kSlots.size());
        alignas(16) static char dummies[17][16];
        for (const RegistrySlot& slot : kSlots)
            EXPECT_EQ(nullptr, slot.get()) << slot.name;
        // All slots are filled before any is read back, so two setters that shared a variable
        // would leave the earlier slot holding the later dummy.
        for (size_t i = 0; i < kSlots.size(); ++i)
            kSlots[i].set(dummies[i]);
        // Each setter touches its own pointer only.
        for (size_t i = 0; i < kSlots.size(); ++i)
            EXPECT_EQ((void*)dummies[i], kSlots[i].get()) << kSlots[i].name;
        for (const RegistrySlot& slot : kSlots)
        {
            slot.set(nullptr);
            EXPECT_EQ(nullptr, slot.get()) << slot.name;
        }
    });
}

TEST(ModuleInterfaces, RaySegmentAgainstBoxes)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB far(Vector3f(10, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* what;
        Ray ray;
        float distance;
        std::vector<AABB> boxes;
        bool hit;
    };
    // unit spans -1 to 1 on each axis and far spans 9 to 11 in x. From x = 3 towards +x the face
    // of far is 6 away, so 5 misses and 6, a bare touch, hits. Towards -x the face of unit is 2
    // away, so 1.5 falls short.
    const Case cases[] = {
        {"no boxes", Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 5.0f, {}, false},
        {"distance 0 touching a face", Ray(Vector3f(1, 0, 0), Vector3f(1, 0, 0)), 0.0f, {unit}, true},
        {"distance 0 just outside", Ray(Vector3f(1.01f, 0, 0), Vector3f(1, 0, 0)), 0.0f, {unit}, false},
        {"segment ends before the box", Ray(Vector3f(3, 0, 0), Vector3f(1, 0, 0)), 5.0f, {far, unit}, false},
        {"segment reaches the box face", Ray(Vector3f(3, 0, 0), Vector3f(1, 0, 0)), 6.0f, {unit, far}, true},
        {"negative direction reaches back", Ray(Vector3f(3, 0, 0), Vector3f(-1, 0, 0)), 2.0f, {unit}, true},
        {"negative direction too short", Ray(Vector3f(3, 0, 0), Vector3f(-1, 0, 0)), 1.5f, {unit}, false},
        {"second box of three", Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 10.0f, {far, unit, far}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.hit, IRaycast::IntersectAny(c.ray, c.distance, c.boxes.data(), c.boxes.size())) << c.what;
        BatchedRaycast batched{0, c.ray.GetOrigin(), c.ray.GetPoint(c.distance), 0.0f};
        EXPECT_EQ(c.hit, IRaycast::IntersectAny(batched, c.boxes.data(), c.boxes.size())) << c.what;
    }
}

TEST(ModuleInterfaces, BatchBoxSpansEveryPoint)
{
    const BatchedRaycast one{0, Vector3f(1, -2, 3), Vector3f(-4, 5, 0.5f), 0.0f};
    // Each axis is taken separately over both end points, so a corner can mix them: x = -4 comes
    // from the end, y = -2 from the start.
    const MinMaxAABB single = IRaycast::ComputeBatchAABB(&one, 1);
    EXPECT_EQ(Vector3f(-4, -2, 0.5f), single.m_Min);
    EXPECT_EQ(Vector3f(1, 5, 3), single.m_Max);

    const BatchedRaycast two[] = {one, {1, Vector3f(7, 0, 0), Vector3f(0, 0, -9), 0.0f}};
    const MinMaxAABB both = IRaycast::ComputeBatchAABB(two, 2);
    EXPECT_EQ(Vector3f(-4, -2, -9), both.m_Min);
    EXPECT_EQ(Vector3f(7, 5, 3), both.m_Max);

    // With no segments the box stays inverted, min at plus infinity and max at minus infinity, so
    // callers must not take it for a real volume.
    const MinMaxAABB empty = IRaycast::ComputeBatchAABB(nullptr, 0);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_TRUE(std::isinf(empty.m_Min[axis]) && empty.m_Min[axis] > 0);
        EXPECT_TRUE(std::isinf(empty.m_Max[axis]) && empty.m_Max[axis] < 0);
    }
}
