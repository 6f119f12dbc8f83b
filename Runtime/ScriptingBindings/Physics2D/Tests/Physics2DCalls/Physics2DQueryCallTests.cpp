// The query calls of OrvelEngine.Physics2D in their three forms against a real
// 2D world, with the scripting runtime started: single hits written only when
// found, All arrays of exactly the hits, NonAlloc arrays filled up to their
// length, and every hit naming its collider by the collider's wrapper.

#include "Runtime/ScriptingBindings/Physics2D/Tests/Physics2DCalls/Physics2DCallTestSupport.h"

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
// Used as the open end of a depth range and as an unlimited cast distance.
const float kInf2D = std::numeric_limits<float>::infinity();

typedef std::function<void(ScriptingRaycastHit2D*)> SingleCast2D;
typedef std::function<MonoArray*()> AllCast2D;
typedef std::function<int(MonoArray*)> BufferCast2D;

/// One cast in its three forms, with the same arguments.
struct CastForms2D
{
    // Not only a label for messages: several tests compare it with "GetRayIntersection",
    // "Linecast" or "Raycast" to choose expectations or skip a form. Renaming an entry changes
    // what those tests cover.
    const char* name;
    SingleCast2D single;
    AllCast2D all;
    BufferCast2D buffer;
};

/// The casts from origin along +x (the 3D ray: down z through origin), with
/// a layer mask and a depth range.
std::vector<CastForms2D> CastsAlongX(Vector2f origin, int layerMask = -1, float minDepth = -kInf2D,
                                     float maxDepth = kInf2D)
{
    const Vector2f along(1, 0);
    // Puts the line's end where a cast of distance 20 along +x stops, so the line cast and the
    // other planar casts cover the same stretch. The farthest box of the row ends at x = 10.5,
    // well inside it.
    const Vector2f end = origin + Vector2f(20, 0);
    const Vector2f size(0.4f, 0.4f);
    // Starts at z = -10 and so meets the plane z = 0 after 10 units. The distance of 100 used
    // below reaches z = 90.
    const Ray ray(Vector3f(origin.x, origin.y, -10), Vector3f(0, 0, 1));
    return {
        {"Linecast",
         [=](ScriptingRaycastHit2D* hit) {
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_Linecast(origin, end, layerMask, minDepth, maxDepth, hit);
         },
         [=]() { return Physics2D_CUSTOM_INTERNAL_CALL_LinecastAll(origin, end, layerMask, minDepth, maxDepth); },
         [=](MonoArray* results) {
             return Physics2D_CUSTOM_INTERNAL_CALL_LinecastNonAlloc(origin, end, results, layerMask, minDepth, maxDepth);
         }},
        {"Raycast",
         [=](ScriptingRaycastHit2D* hit) {
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(origin, along, 20, layerMask, minDepth, maxDepth, hit);
         },
         [=]() { return Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll(origin, along, 20, layerMask, minDepth, maxDepth); },
         [=](MonoArray* results) {
             return Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(origin, along, results, 20, layerMask, minDepth,
                                                                   maxDepth);
         }},
        {"CircleCast",
         [=](ScriptingRaycastHit2D* hit) {
             // The circle has a radius of 0.2, so it touches a face before its centre gets there.
             // Tests that run over all the casts should not expect the ray's exact distance from
             // this one.
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_CircleCast(origin, 0.2f, along, 20, layerMask, minDepth, maxDepth,
                                                                hit);
         },
         [=]() {
             return Physics2D_CUSTOM_INTERNAL_CALL_CircleCastAll(origin, 0.2f, along, 20, layerMask, minDepth, maxDepth);
         },
         [=](MonoArray* results) {
             return Physics2D_CUSTOM_INTERNAL_CALL_CircleCastNonAlloc(origin, 0.2f, along, results, 20, layerMask,
                                                                      minDepth, maxDepth);
         }},
        {"BoxCast",
         [=](ScriptingRaycastHit2D* hit) {
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_BoxCast(origin, size, 30, along, 20, layerMask, minDepth, maxDepth,
                                                             hit);
         },
         [=]() {
             return Physics2D_CUSTOM_INTERNAL_CALL_BoxCastAll(origin, size, 30, along, 20, layerMask, minDepth, maxDepth);
         },
         [=](MonoArray* results) {
             return Physics2D_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(origin, size, 30, along, results, 20, layerMask,
                                                                   minDepth, maxDepth);
         }},
        {"GetRayIntersection",
         [=](ScriptingRaycastHit2D* hit) {
             // The depth range is not passed on, because this call has no such parameters. A test
             // that filters by depth has to leave this entry out.
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_GetRayIntersection(ray, 100, layerMask, hit);
         },
         [=]() { return Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(ray, 100, layerMask); },
         [=](MonoArray* results) {
             return Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionNonAlloc(ray, results, 100, layerMask);
         }},
    };
}

// Unlike a single cast, which writes into a record, the single overlap returns the collider's
// wrapper, or null when nothing overlaps.
typedef std::function<MonoObject*()> FirstOverlap2D;
typedef std::function<MonoArray*()> AllOverlap2D;
typedef std::function<int(MonoArray*)> BufferOverlap2D;

struct OverlapForms2D
{
    const char* name;
    FirstOverlap2D first;
    AllOverlap2D all;
    BufferOverlap2D buffer;
};

/// The overlaps around centre: the point itself, a circle of radius 0.5, the
/// area of the square of side 1 (corners given top-right first).
std::vector<OverlapForms2D> OverlapsAround(Vector2f centre, int layerMask = -1, float minDepth = -kInf2D,
                                           float maxDepth = kInf2D)
{
    // For a centre of (0, 30) the corners are (0.5, 30.5) and (-0.5, 29.5), so the first is larger
    // on both axes. The area query finds something only if it accepts corners in this order.
    const Vector2f cornerA = centre + Vector2f(0.5f, 0.5f);
    const Vector2f cornerB = centre - Vector2f(0.5f, 0.5f);
    return {
        {"OverlapPoint",
         [=]() { return Physics2D_CUSTOM_INTERNAL_CALL_OverlapPoint(centre, layerMask, minDepth, maxDepth); },
         [=]() { return Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointAll(centre, layerMask, minDepth, maxDepth); },
         [=](MonoArray* results) {
             return Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointNonAlloc(centre, results, layerMask, minDepth, maxDepth);
         }},
        {"OverlapCircle",
         [=]() { return Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircle(centre, 0.5f, layerMask, minDepth, maxDepth); },
         [=]() { return Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleAll(centre, 0.5f, layerMask, minDepth, maxDepth); },
         [=](MonoArray* results) {
             return Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleNonAlloc(centre, 0.5f, results, layerMask, minDepth,
                                                                         maxDepth);
         }},
        {"OverlapArea",
         [=]() { return Physics2D_CUSTOM_INTERNAL_CALL_OverlapArea(cornerA, cornerB, layerMask, minDepth, maxDepth); },
         [=]() {
             return Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaAll(cornerA, cornerB, layerMask, minDepth, maxDepth);
         },
         [=](MonoArray* results) {
             return Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaNonAlloc(cornerA, cornerB, results, layerMask, minDepth,
                                                                       maxDepth);
         }},
    };
}

// Adds ready-made scenes to the base fixture and remembers the wrappers of what it placed. Tests
// compare these pointers with those in the results, which relies on a collider having one wrapper
// that both sides obtain. Nothing is placed until a test asks for it, so a test can also start
// from an empty world.
class Physics2DQueryCallTest : public Physics2DCallTest
{
protected:
    /// Five unit boxes on the x axis at x = 2, 4, 6, 8, 10 (nearest first), at depth z.
    void AddRow(float z = 0.0f)
    {
        for (int i = 0; i < 5; ++i)
        {
            // Box i spans 1.5 + 2i to 2.5 + 2i on the x axis, so the near faces lie at 1.5, 3.5,
            // 5.5, 7.5 and 9.5. Both vectors are filled in this order, which lets them serve
            // directly as the expected nearest-first result.
            rowColliders.push_back(&AddBox2D(("Row" + std::to_string(i)).c_str(), Vector3f(2.0f + 2.0f * (float)i, 0, z)));
            row.push_back(Scripting::ScriptingWrapperFor(rowColliders.back()));
        }
    }

    /// Five circles of radius 1 around (0.1 i, 30) that all overlap the
    /// queries around (0, 30).
    void AddCluster()
    {
        // The centres run from x = 0 to 0.4 and the radius is 1, so the point (0, 30) lies inside
        // all five. At y = 30 they are also far from casts along the x axis, so the row and the
        // cluster can share a world.
        for (int i = 0; i < 5; ++i)
            cluster.push_back(Scripting::ScriptingWrapperFor(
                &AddCircle2D(("Cluster" + std::to_string(i)).c_str(), Vector3f(0.1f * (float)i, 30, 0), 1.0f)));
    }

    /// The colliders a hit array names, in order.
    static std::vector<MonoObject*> HitColliders(MonoArray* hits, int count)
    {
        // Reads exactly count elements and does not look at the array's length; the caller must
        // pass a count no greater than it.
        std::vector<MonoObject*> colliders;
        for (int i = 0; i < count; ++i)
            colliders.push_back(HitAt2D(hits, i).collider);
        return colliders;
    }

    // The same for arrays that hold collider references directly, as the overlaps return.
    static std::vector<MonoObject*> Colliders(MonoArray* array, int count)
    {
        std::vector<MonoObject*> colliders;
        for (int i = 0; i < count; ++i)
            colliders.push_back(ColliderAt2D(array, i));
        return colliders;
    }

    // Kept index for index with row, so a wrapper can be checked against the native collider it
    // stands for.
    std::vector<Collider2D*> rowColliders;
    std::vector<MonoObject*> row;
    // In order of creation, which is not necessarily the order in which an overlap reports them.
    std::vector<MonoObject*> cluster;
};
}

TEST_F(Physics2DQueryCallTest, AllFormsOfAnEmptyWorldAreEmptyArraysNeverNull)
{
    for (const CastForms2D& cast : CastsAlongX(Vector2f(0, 0)))
    {
        MonoArray* hits = cast.all();
        ASSERT_NE(nullptr, hits) << cast.name;
        // An empty array still carries an element type, and with no element to look at, the class
        // is the only thing that shows the right kind of array was made.
        EXPECT_EQ(GetPhysics2DScriptingClasses().raycastHit2D, mono_class_get_element_class(mono_object_get_class(
                                                                   reinterpret_cast<MonoObject*>(hits))))
            << cast.name;
        EXPECT_EQ(0u, mono_array_length_safe(hits)) << cast.name;
    }
    for (const OverlapForms2D& overlap : OverlapsAround(Vector2f(0, 0)))
    {
        MonoArray* colliders = overlap.all();
        ASSERT_NE(nullptr, colliders) << overlap.name;
        EXPECT_EQ(0u, mono_array_length_safe(colliders)) << overlap.name;
        EXPECT_EQ(nullptr, overlap.first()) << overlap.name;
    }
}

// Each cast's three forms agree: the single form the nearest hit, the All
// form every hit nearest first, the NonAlloc form the nearest that fit.
TEST_F(Physics2DQueryCallTest, CastFormsReportTheNearestHitsWithTheirCollidersWrappers)
{
    AddRow();
    for (const CastForms2D& cast : CastsAlongX(Vector2f(0, 0)))
    {
        // The 3D ray goes down through the origin, which no box holds.
        const bool planar = std::string(cast.name) != "GetRayIntersection";
        const std::vector<MonoObject*> expected = planar ? row : std::vector<MonoObject*>();

        // Starts zeroed, so a cast that finds nothing leaves the collider null, which is the value
        // expected for the 3D ray.
        ScriptingRaycastHit2D single = {};
        cast.single(&single);
        EXPECT_EQ(planar ? row[0] : nullptr, single.collider) << cast.name;
        if (planar)
        {
            // The casts travel along +x and meet a box on its left face, whose outward normal is
            // (-1, 0).
            EXPECT_NEAR(-1.0f, single.normal.x, 1e-4f) << cast.name;
            // Only the sign is checked because the distance depends on the shape: the line travels
            // 1.5, while the circle and the box touch earlier.
            EXPECT_GT(single.distance, 0.0f) << cast.name;
        }

        MonoArray* all = cast.all();
        ASSERT_NE(nullptr, all) << cast.name;
        // Comparing whole vectors checks the count, the order and the identity of the hits at
        // once. For the 3D ray the expected vector is empty, so any hit fails.
        EXPECT_EQ(expected, HitColliders(all, (int)mono_array_length_safe(all))) << cast.name;

        MonoArray* two = NewHitArray2D(2);
        const int written = cast.buffer(two);
        EXPECT_EQ(planar ? 2 : 0, written) << cast.name;
        // For the 3D ray nothing is written and the loop does not run, so the empty All array is
        // not indexed.
        for (int i = 0; i < written; ++i)
        {
            EXPECT_EQ(row[(size_t)i], HitAt2D(two, i).collider) << cast.name << " " << i;
            EXPECT_FLOAT_EQ(HitAt2D(all, i).distance, HitAt2D(two, i).distance) << cast.name << " " << i;
            EXPECT_EQ(HitAt2D(all, i).point, HitAt2D(two, i).point) << cast.name << " " << i;
        }
        // A null array and one of length 0 both count as no room: the result is 0 even where the
        // planar casts would have five hits.
        EXPECT_EQ(0, cast.buffer(nullptr)) << cast.name;
        EXPECT_EQ(0, cast.buffer(NewHitArray2D(0))) << cast.name;
    }
}

TEST_F(Physics2DQueryCallTest, RaycastNonAllocKeepsTheTwoNearestOfFive)
{
    AddRow();
    MonoArray* results = NewHitArray2D(2);
    EXPECT_EQ(2, Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(Vector2f(0, 0), Vector2f(1, 0), results, kInf2D, -1,
                                                                -kInf2D, kInf2D));
    EXPECT_EQ(row[0], HitAt2D(results, 0).collider);
    EXPECT_EQ(row[1], HitAt2D(results, 1).collider);
    // The near faces are at 2 - 0.5 = 1.5 and 4 - 0.5 = 3.5. The ray starts at x = 0, so the first
    // hit point has the same x as its distance. The infinite distance passed above must not
    // disturb these values.
    EXPECT_FLOAT_EQ(1.5f, HitAt2D(results, 0).distance);
    EXPECT_FLOAT_EQ(3.5f, HitAt2D(results, 1).distance);
    EXPECT_FLOAT_EQ(1.5f, HitAt2D(results, 0).point.x);
}

// A 3D ray down z meets the colliders its point lies in, nearest depth first.
TEST_F(Physics2DQueryCallTest, RayIntersectionFormsMeetTheCollidersUnderTheRay)
{
    // Three boxes at the same x and y, at depths 0, 1 and 2. From z = -10 the ray meets them after
    // 10, 11 and 12 units, so the order of creation is also the order expected from the query.
    std::vector<MonoObject*> stack;
    for (int i = 0; i < 3; ++i)
        stack.push_back(Scripting::ScriptingWrapperFor(
            &AddBox2D(("Stack" + std::to_string(i)).c_str(), Vector3f(40, 0, (float)i))));
    const Ray ray(Vector3f(40, 0, -10), Vector3f(0, 0, 1));
    ScriptingRaycastHit2D single = {};
    Physics2D_CUSTOM_INTERNAL_CALL_Internal_GetRayIntersection(ray, 100, -1, &single);
    EXPECT_EQ(stack[0], single.collider);
    MonoArray* all = Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(ray, 100, -1);
    EXPECT_EQ(stack, HitColliders(all, (int)mono_array_length_safe(all)));
    MonoArray* two = NewHitArray2D(2);
    EXPECT_EQ(2, Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionNonAlloc(ray, two, 100, -1));
    EXPECT_EQ(std::vector<MonoObject*>(stack.begin(), stack.begin() + 2), HitColliders(two, 2));
    // Beyond the distance, and off the layer mask: nothing.
    EXPECT_EQ(0u, mono_array_length_safe(Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(ray, 5, -1)));
    // A mask of 2 has only bit 1 set and so selects layer 1, while the boxes are on layer 0. In
    // the check above, a distance of 5 ends at z = -5, short of the first box at z = 0.
    EXPECT_EQ(0u, mono_array_length_safe(Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(ray, 100, 2)));
}

// A miss leaves the caller's record exactly as passed, collider included.
TEST_F(Physics2DQueryCallTest, SingleFormsLeaveTheRecordAsPassedWithoutAHit)
{
    BoxCollider2D& elsewhere = AddBox2D("Elsewhere", Vector3f(0, 50, 0));
    // A real wrapper from a collider at y = 50, which none of the casts through the origin can
    // reach. If it is still in the record afterwards, it was left there and not found.
    MonoObject* sentinel = Scripting::ScriptingWrapperFor(&elsewhere);
    for (const CastForms2D& cast : CastsAlongX(Vector2f(0, 0)))
    {
        ScriptingRaycastHit2D record = {};
        // Values other than zero, so that a call which clears the record on a miss is caught as
        // well as one that fills it.
        record.point = Vector2f(3, 4);
        record.distance = 7.0f;
        record.fraction = 0.25f;
        record.collider = sentinel;
        cast.single(&record);
        EXPECT_EQ(sentinel, record.collider) << cast.name;
        EXPECT_EQ(Vector2f(3, 4), record.point) << cast.name;
        EXPECT_EQ(7.0f, record.distance) << cast.name;
        EXPECT_EQ(0.25f, record.fraction) << cast.name;
        // A null record must be accepted too; reaching the next cast is the check.
        cast.single(nullptr);
    }
}

// The layer mask and the depth range reach the manager in their places.
TEST_F(Physics2DQueryCallTest, LayerMaskAndDepthRangeFilterEveryForm)
{
    // The row's depth of 5 lies between the limits used below: above the maximum of 4, below the
    // minimum of 6, and exactly on both ends of the 5 to 5 range.
    AddRow(5.0f);
    AddCluster();
    struct FilterCase
    {
        const char* name;
        int layerMask;
        float minDepth, maxDepth;
        // The expectation for the row only; the one for the cluster is worked out from the filter
        // values further down.
        bool hits;
    };
    // ~1 clears only bit 0, the default layer, and keeps all the others, while the mask of 1 in
    // the last case keeps that layer alone. The last case also needs both depth bounds to be
    // inclusive, since its minimum and maximum equal the row's depth.
    const FilterCase cases[] = {
        {"every layer and depth", -1, -kInf2D, kInf2D, true},
        {"not the default layer", ~1, -kInf2D, kInf2D, false},
        {"depths up to 4", -1, -kInf2D, 4, false},
        {"depths from 6", -1, 6, kInf2D, false},
        {"depths 5 to 5", 1, 5, 5, true},
    };
    for (const FilterCase& c : cases)
    {
        for (const CastForms2D& cast : CastsAlongX(Vector2f(0, 0), c.layerMask, c.minDepth, c.maxDepth))
        {
            if (std::string(cast.name) == "GetRayIntersection")
                continue; // no depth range
            EXPECT_EQ(c.hits ? 5u : 0u, mono_array_length_safe(cast.all())) << cast.name << ": " << c.name;
        }
        // The cluster sits at depth 0: only the layer cases apply as they are.
        const bool clusterHits = (c.layerMask & 1) != 0 && c.minDepth <= 0 && c.maxDepth >= 0;
        // The two groups can differ within one case. With depths up to 4 the row is filtered out,
        // but the cluster at depth 0 is found; with 5 to 5 it is the other way round. A depth
        // range that was ignored or swapped would show up in at least one of them.
        for (const OverlapForms2D& overlap : OverlapsAround(Vector2f(0, 30), c.layerMask, c.minDepth, c.maxDepth))
            EXPECT_EQ(clusterHits ? 5u : 0u, mono_array_length_safe(overlap.all())) << overlap.name << ": " << c.name;
    }
}

// Line and ray casts never force the start check: whether a collider holding
// the start is reported follows the setting.
TEST_F(Physics2DQueryCallTest, LineAndRayCastsFollowTheStartInCollidersSetting)
{
    // The holder spans -1 to 1 on both axes and so contains the start at the origin. The other box
    // begins at x = 4.5, which makes it the nearest hit once the holder is left out.
    MonoObject* holder = Scripting::ScriptingWrapperFor(&AddBox2D("Holder", Vector3f(0, 0, 0), Vector2f(2, 2)));
    MonoObject* ahead = Scripting::ScriptingWrapperFor(&AddBox2D("Ahead", Vector3f(5, 0, 0)));
    for (bool startInColliders : {false, true})
    {
        settings->SetQueriesStartInColliders(startInColliders);
        MonoObject* nearest = startInColliders ? holder : ahead;
        for (const CastForms2D& cast : CastsAlongX(Vector2f(0, 0)))
        {
            const std::string name = cast.name;
            // Only these two casts are expected to depend on the setting here, so the remaining
            // entries are passed over.
            if (name != "Linecast" && name != "Raycast")
                continue;
            ScriptingRaycastHit2D single = {};
            cast.single(&single);
            EXPECT_EQ(nearest, single.collider) << name << " " << startInColliders;
            MonoArray* all = cast.all();
            EXPECT_EQ(startInColliders ? 2u : 1u, mono_array_length_safe(all)) << name << " " << startInColliders;
            // With room for one hit, the array shows that a skipped holder does not use up the
            // slot: with the setting off, the single element must be the box ahead.
            MonoArray* one = NewHitArray2D(1);
            EXPECT_EQ(1, cast.buffer(one)) << name;
            EXPECT_EQ(nearest, HitAt2D(one, 0).collider) << name << " " << startInColliders;
        }
    }
}

// The overlaps' NonAlloc forms cut the whole result to the array's length and
// leave the elements past it untouched.
TEST_F(Physics2DQueryCallTest, OverlapFormsFillAtMostTheArrayAndLeaveTheRestUntouched)
{
    AddCluster();
    BoxCollider2D& elsewhere = AddBox2D("Elsewhere", Vector3f(0, -50, 0));
    MonoObject* sentinel = Scripting::ScriptingWrapperFor(&elsewhere);
    for (const OverlapForms2D& overlap : OverlapsAround(Vector2f(0, 30)))
    {
        MonoArray* all = overlap.all();
        // Asserted, not just expected, because the code below reads five elements and takes a
        // range of three from them.
        ASSERT_EQ(5u, mono_array_length_safe(all)) << overlap.name;
        const std::vector<MonoObject*> found = Colliders(all, 5);
        // Compared as sets because an overlap has no nearest-first order to rely on. Once
        // membership is settled, the order in found becomes the reference for the single and
        // NonAlloc forms.
        EXPECT_EQ(std::set<MonoObject*>(cluster.begin(), cluster.end()), std::set<MonoObject*>(found.begin(), found.end()))
            << overlap.name;
        EXPECT_EQ(found[0], overlap.first()) << overlap.name;

        MonoArray* three = NewColliderArray2D(3);
        EXPECT_EQ(3, overlap.buffer(three)) << overlap.name;
        EXPECT_EQ(std::vector<MonoObject*>(found.begin(), found.begin() + 3), Colliders(three, 3)) << overlap.name;

        MonoArray* ten = NewColliderArray2D(10);
        // Filling the array beforehand tells an element that was left alone from one the query
        // overwrote with null. The sentinel's box at y = -50 is out of reach of the overlaps
        // around y = 30.
        for (int i = 0; i < 10; ++i)
            Scripting::SetScriptingArrayObjectElementImpl(ten, i, sentinel);
        EXPECT_EQ(5, overlap.buffer(ten)) << overlap.name;
        EXPECT_EQ(found, Colliders(ten, 5)) << overlap.name;
        for (int i = 5; i < 10; ++i)
            EXPECT_EQ(sentinel, ColliderAt2D(ten, i)) << overlap.name << " " << i;

        EXPECT_EQ(0, overlap.buffer(nullptr)) << overlap.name;
    }
}

// The hits and colliders that arrays hold name live colliders even when the
// collector runs between the query and the read.
TEST_F(Physics2DQueryCallTest, ResultsSurviveACollection)
{
    AddRow();
    AddCluster();
    MonoArray* hits = Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20, -1, -kInf2D, kInf2D);
    MonoArray* colliders = Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleAll(Vector2f(0, 30), 0.5f, -1, -kInf2D, kInf2D);
    // Nothing else is relied on to keep the arrays alive through the collection, as the native
    // vectors are not roots for the collector. Each handle keeps its array, and through it the
    // wrappers the array refers to.
    const uint32_t hitsHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(hits), false);
    const uint32_t collidersHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(colliders), false);
    CollectGarbageThoroughly();
    ASSERT_EQ(5u, mono_array_length_safe(hits));
    // Goes from the stored wrapper back to the native collider, which shows that the wrapper is
    // still connected and not merely non-null. The index works because hits come nearest first, as
    // the row was built.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rowColliders[(size_t)i], Scripting::GetCachedPtrFromScriptingWrapper(HitAt2D(hits, i).collider));
    ASSERT_EQ(5u, mono_array_length_safe(colliders));
    // Overlap order is not fixed, so the check is only that a wrapper still leads to some native
    // collider.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(ColliderAt2D(colliders, i)));
    mono_gchandle_free(hitsHandle);
    mono_gchandle_free(collidersHandle);
}
