// The OrvelEngine.Physics calls as scripts make them: settings that pass
// through and the three that are kept at 0, unit directions before every
// query, the three result forms of the queries, collider arrays, and null
// colliders.

#include "Runtime/Physics/Tests/Managed/PhysicsCallTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Physics/RaycastHit.h"

namespace
{
/// A script's RaycastHit record as the calls see it.
struct QueryCallHit
{
    // The order and sizes of these members must match the managed record, because the calls write
    // straight into this struct and array elements are copied over it byte for byte.
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    Vector2f barycentricUV;
    // Holds the managed object's own pointer, so it can be compared directly with the result of
    // Wrap.
    MonoObject* collider;
};
// Two vectors of 12 bytes, two members of 4 and a Vector2f of 8 make 40; the pointer adds 8 on a
// 64-bit build. There is no padding, which lets whole hits be compared with memcmp.
static_assert(sizeof(QueryCallHit) == 48, "a managed hit is 48 bytes");

// Returns a copy, so later writes to the array don't alter it. The element size given here also
// sets the stride, so it must equal the managed one.
QueryCallHit QueryCallElement(MonoArray* array, int index)
{
    QueryCallHit hit;
    std::memcpy(&hit, scripting_array_element_ptr(array, index, sizeof(QueryCallHit)), sizeof(hit));
    return hit;
}

// A Collider array holds object pointers, not records, so the slot is read as a pointer; a slot
// that was never filled gives null.
MonoObject* ColliderElement(MonoArray* array, int index)
{
    return *static_cast<MonoObject**>(scripting_array_element_ptr(array, index, sizeof(MonoObject*)));
}

// Engine returns a plain object pointer although some calls produce arrays. The cast changes only
// the type, and null stays null for the caller to test.
MonoArray* AsArray(MonoObject* object)
{
    return reinterpret_cast<MonoArray*>(object);
}

const float kQueryCallFar = 100.0f;
// -1 has all 32 bits set, so the mask includes each layer from 0 to 31.
const int kQueryCallAllLayers = -1;
// The integer a script passes to follow the global trigger setting; the overlap test uses
// kQueryTriggersGlobalSetting when it asks the manager directly.
const int kQueryCallGlobal = 0;
}

// Reading a setting gives what the manager holds; writing goes through the
// manager's setter. The penalty settings and the angular-velocity limit read
// 0 whatever was written.
TEST_F(PhysicsCallFakeTest, SettingsPassThroughAndTheObsoleteOnesStayZero)
{
    // Three different components, one of them negative, would show an exchanged axis or a lost
    // sign.
    Vector3f gravity(1, -2, 3);
    Engine("Physics", "INTERNAL_set_gravity", {&gravity});
    EXPECT_EQ(gravity, manager->GetGravity());
    Vector3f read(0, 0, 0);
    Engine("Physics", "INTERNAL_get_gravity", {&read});
    EXPECT_EQ(gravity, read);

    // stored is a function and not a value because it has to read the manager after the setter has
    // run.
    struct FloatSetting
    {
        const char* property;
        float written;
        std::function<float()> stored;
    };
    const FloatSetting settings[] = {
        {"defaultContactOffset", 0.05f, [&] { return manager->GetDefaultContactOffset(); }},
        {"bounceThreshold", 3.5f, [&] { return manager->GetBounceThreshold(); }},
        {"sleepThreshold", 0.25f, [&] { return manager->GetSleepThreshold(); }},
        {"sleepVelocity", 0.0f, [&] { return manager->GetSleepVelocity(); }},
        {"sleepAngularVelocity", 0.0f, [&] { return manager->GetSleepAngularVelocity(); }},
    };
    for (const FloatSetting& setting : settings)
    {
        // The value is copied to a local because Engine needs a non-const address. The manager is
        // checked before the getter, so an error shared by both accessors can't hide.
        float value = setting.written;
        Engine("Physics", (std::string("set_") + setting.property).c_str(), {&value});
        EXPECT_EQ(setting.written, setting.stored()) << setting.property;
        EXPECT_EQ(setting.written, Unbox<float>(Engine("Physics", (std::string("get_") + setting.property).c_str())))
            << setting.property;
    }
    for (const char* property : {"maxAngularVelocity", "minPenetrationForPenalty", "penetrationPenaltyForce"})
    {
        // Ten is written so that the 0 read back can't simply be the value just stored. The
        // setters still have to accept the call.
        float ten = 10.0f;
        Engine("Physics", (std::string("set_") + property).c_str(), {&ten});
        EXPECT_EQ(0.0f, Unbox<float>(Engine("Physics", (std::string("get_") + property).c_str()))) << property;
    }

    int iterations = 9;
    Engine("Physics", "set_solverIterationCount", {&iterations});
    EXPECT_EQ(9, manager->m_SolverIterationCount);
    EXPECT_EQ(9, Unbox<int>(Engine("Physics", "get_solverIterationCount")));
    // The order 1, 0, 2 flips the flag at each step after the first, so a setter that ignored its
    // argument would fail. 2 must count as true just like 1.
    for (uint8_t byte : {(uint8_t)1, (uint8_t)0, (uint8_t)2})
    {
        Engine("Physics", "set_queriesHitTriggers", {&byte});
        EXPECT_EQ(byte != 0, manager->m_QueriesHitTriggers) << (int)byte;
        EXPECT_EQ(byte != 0, Unbox<bool>(Engine("Physics", "get_queriesHitTriggers"))) << (int)byte;
    }
}

// Every call that takes a direction answers a direction of length 0.00001 or
// less (NaN included) with its empty result, before any query.
TEST_F(PhysicsCallFakeTest, DegenerateDirectionsGiveTheEmptyResultWithoutAQuery)
{
    BoxCollider& box = PlacedBox("Box", Vector3f(0, 0, 5));
    // Gives the hit record a non-null collider to start with, so that clearing it can be seen.
    MonoObject* boxObject = Wrap(&box);
    MonoArray* hits = EngineArray("RaycastHit", 4);
    Vector3f origin(0, 0, 0), point2(0, 1, 0), halfExtents(0.5f, 0.5f, 0.5f);
    Quaternionf orientation = Quaternionf::identity();
    float far = kQueryCallFar, radius = 0.5f;
    int layers = kQueryCallAllLayers, qti = kQueryCallGlobal;
    // Each call with the direction: "array <length>", "count <n>" or "bool <b>".
    struct DirectionCall
    {
        // The name labels failures and also tells the form without a hit record from the others
        // when the expected result is chosen.
        const char* method;
        std::function<std::string(Vector3f&)> call;
    };
    // Shared by the single-hit rows, which capture it by reference; hitRecord fills it afresh
    // before each call.
    QueryCallHit record;
    auto hitRecord = [&]() {
        record = QueryCallHit();
        // 42 is a marker: if it is still there after the call, the rest of the record was left
        // alone.
        record.distance = 42.0f;
        record.collider = boxObject;
        return &record;
    };
    // Results are turned into text so that calls with different return types fit one table. A null
    // array becomes "null", which matches none of the expected texts, so a script must receive an
    // empty array instead.
    auto array = [](MonoObject* result) {
        return result == nullptr ? std::string("null") : "array " + std::to_string(scripting_array_length(AsArray(result)));
    };
    auto count = [](MonoObject* result) { return "count " + std::to_string(Unbox<int>(result)); };
    auto flag = [](MonoObject* result) { return std::string("bool ") + (Unbox<bool>(result) ? "true" : "false"); };
    // The arguments go over as untyped pointers, so the compiler can't check their order. It
    // differs between calls: BoxCastNonAlloc takes the buffer before the orientation, while
    // Internal_BoxCast takes the orientation before the direction.
    const DirectionCall calls[] = {
        {"INTERNAL_CALL_RaycastAll",
         [&](Vector3f& d) { return array(Engine("Physics", "INTERNAL_CALL_RaycastAll", {&origin, &d, &far, &layers, &qti})); }},
        {"INTERNAL_CALL_RaycastNonAlloc",
         [&](Vector3f& d) {
             // The buffer is a managed object and is passed as it is; the vectors and numbers
             // around it are passed by address.
             return count(Engine("Physics", "INTERNAL_CALL_RaycastNonAlloc", {&origin, &d, hits, &far, &layers, &qti}));
         }},
        {"INTERNAL_CALL_CapsuleCastAll",
         [&](Vector3f& d) {
             return array(
                 Engine("Physics", "INTERNAL_CALL_CapsuleCastAll", {&origin, &point2, &radius, &d, &far, &layers, &qti}));
         }},
        {"INTERNAL_CALL_CapsuleCastNonAlloc",
         [&](Vector3f& d) {
             return count(Engine("Physics", "INTERNAL_CALL_CapsuleCastNonAlloc",
                                 {&origin, &point2, &radius, &d, hits, &far, &layers, &qti}));
         }},
        {"INTERNAL_CALL_BoxCastAll",
         [&](Vector3f& d) {
             return array(Engine("Physics", "INTERNAL_CALL_BoxCastAll",
                                 {&origin, &halfExtents, &d, &orientation, &far, &layers, &qti}));
         }},
        {"INTERNAL_CALL_BoxCastNonAlloc",
         [&](Vector3f& d) {
             return count(Engine("Physics", "INTERNAL_CALL_BoxCastNonAlloc",
                                 {&origin, &halfExtents, &d, hits, &orientation, &far, &layers, &qti}));
         }},
        {"INTERNAL_CALL_Internal_BoxCast",
         [&](Vector3f& d) {
             QueryCallHit* record = hitRecord();
             std::string result = flag(Engine("Physics", "INTERNAL_CALL_Internal_BoxCast",
                                              {&origin, &halfExtents, &orientation, &d, record, &far, &layers, &qti}));
             // "cleared" needs both halves: the collider set to null and the distance still 42. A
             // call that wiped the whole record would be reported as "kept".
             return result + (record->collider == nullptr && record->distance == 42.0f ? " cleared" : " kept");
         }},
        {"INTERNAL_CALL_Internal_Raycast",
         [&](Vector3f& d) {
             QueryCallHit* record = hitRecord();
             std::string result =
                 flag(Engine("Physics", "INTERNAL_CALL_Internal_Raycast", {&origin, &d, record, &far, &layers, &qti}));
             return result + (record->collider == nullptr && record->distance == 42.0f ? " cleared" : " kept");
         }},
        {"INTERNAL_CALL_Internal_CapsuleCast",
         [&](Vector3f& d) {
             QueryCallHit* record = hitRecord();
             std::string result = flag(Engine("Physics", "INTERNAL_CALL_Internal_CapsuleCast",
                                              {&origin, &point2, &radius, &d, record, &far, &layers, &qti}));
             return result + (record->collider == nullptr && record->distance == 42.0f ? " cleared" : " kept");
         }},
        {"INTERNAL_CALL_Internal_RaycastTest",
         [&](Vector3f& d) {
             // This form has no record to clear, so its text ends after the flag.
             return flag(Engine("Physics", "INTERNAL_CALL_Internal_RaycastTest", {&origin, &d, &far, &layers, &qti}));
         }},
    };
    // A NaN component makes the length NaN, and any ordered comparison with NaN is false. A guard
    // written as "length <= limit" would let it through, whereas one that demands "length > limit"
    // stops it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In turn: no length at all, 0.000009 just under the limit of 0.00001, and a NaN beside an
    // ordinary component.
    const Vector3f degenerate[] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0.000009f), Vector3f(nan, 0, 1)};
    for (const DirectionCall& c : calls)
    {
        // The direction is copied for each round because the call receives its address; the table
        // stays unchanged for the next method.
        for (Vector3f direction : degenerate)
        {
            // Cleared for each case, so a recorded query can be blamed on this very call.
            physx::fake::ClearQueries();
            const std::string result = c.call(direction);
            // The expected text follows the kind of the result. Among the flag forms, only
            // Internal_RaycastTest has "Test" in its name and expects "bool false"; the three with
            // a record expect "bool false cleared".
            const std::string empty = result.rfind("array", 0) == 0 ? "array 0"
                                      : result.rfind("count", 0) == 0 ? "count 0"
                                      : std::string(c.method).find("Test") != std::string::npos ? "bool false"
                                                                                                 : "bool false cleared";
            EXPECT_EQ(empty, result) << c.method << " " << direction.z;
            EXPECT_TRUE(physx::fake::Queries().empty()) << c.method << " queried with " << direction.z;
        }
        // A direction just above the limit is queried.
        Vector3f small(0, 0, 0.00002f);
        // The length of 0.00002 is twice the limit, so here a query has to be made. This shows
        // that the empty results above come from the guard and not from a call that never queries.
        physx::fake::ClearQueries();
        c.call(small);
        // Stops the test unless there is exactly one query, since the next line indexes the first.
        ASSERT_EQ(1u, physx::fake::Queries().size()) << c.method;
        // Dividing 0.00002 by its own length gives 1. Passed on unscaled, z would stay at 0.00002
        // and miss the tolerance by far.
        EXPECT_NEAR(1.0f, physx::fake::Queries()[0].direction.z, 1e-5f) << c.method << ": the direction made unit";
    }
}

// The all-hits form: the hits in a managed RaycastHit array with the
// colliders' objects; a longer direction finds what the unit one does.
TEST_F(PhysicsCallBulletTest, RaycastAllGivesTheHitsOfTheUnitDirection)
{
    BoxCollider& box = PlacedBox("Box", Vector3f(0, 0, 10));
    Vector3f origin(0, 0, 0);
    float far = kQueryCallFar;
    int layers = kQueryCallAllLayers, qti = kQueryCallGlobal;
    // The same direction at lengths 1 and 5, so any difference in the results would come from the
    // length alone.
    Vector3f unit(0, 0, 1), longer(0, 0, 5);
    MonoArray* unitHits = AsArray(Engine("Physics", "INTERNAL_CALL_RaycastAll", {&origin, &unit, &far, &layers, &qti}));
    MonoArray* longerHits =
        AsArray(Engine("Physics", "INTERNAL_CALL_RaycastAll", {&origin, &longer, &far, &layers, &qti}));
    ASSERT_NE(nullptr, unitHits);
    ASSERT_NE(nullptr, longerHits);
    // The element class matters to the script, which receives the result as a RaycastHit array.
    EXPECT_STREQ("RaycastHit", mono_class_get_name(mono_class_get_element_class(mono_object_get_class((MonoObject*)longerHits))));
    ASSERT_EQ(1, scripting_array_length(unitHits));
    ASSERT_EQ(1, scripting_array_length(longerHits));
    const QueryCallHit a = QueryCallElement(unitHits, 0), b = QueryCallElement(longerHits, 0);
    EXPECT_EQ(Wrap(&box), b.collider);
    // The box is centred at 10 and its near face is at 9.5. Had the ray kept its length of 5, the
    // distance could have come out in those units, as 9.5 / 5 = 1.9.
    EXPECT_NEAR(9.5f, b.distance, 1e-3f);
    // Covers the whole record, including the point, the normal and the barycentric pair that have
    // no check of their own.
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
}

// The buffer form stores into the script's array: null or empty holds
// nothing; the stored elements carry the colliders' objects, the others are
// left as they were.
TEST_F(PhysicsCallBulletTest, RaycastNonAllocFillsTheScriptsArray)
{
    // The near faces lie at 4.5 and 9.5, so the distance of a hit tells which box it belongs to.
    BoxCollider& near = PlacedBox("Near", Vector3f(0, 0, 5));
    BoxCollider& far = PlacedBox("Far", Vector3f(0, 0, 10));
    Vector3f origin(0, 0, 0), direction(0, 0, 2);
    float distance = kQueryCallFar;
    int layers = kQueryCallAllLayers, qti = kQueryCallGlobal;
    // An array without room and a null array both give a count of 0, and neither raises.
    MonoArray* empty = EngineArray("RaycastHit", 0);
    EXPECT_EQ(0, Unbox<int>(Engine("Physics", "INTERNAL_CALL_RaycastNonAlloc",
                                   {&origin, &direction, empty, &distance, &layers, &qti})));
    EXPECT_EQ(0, Unbox<int>(Engine("Physics", "INTERNAL_CALL_RaycastNonAlloc",
                                   {&origin, &direction, nullptr, &distance, &layers, &qti})));

    // One slot more than there are boxes, so the last one shows whether the call writes past its
    // own count.
    MonoArray* buffer = EngineArray("RaycastHit", 3);
    const int count = Unbox<int>(
        Engine("Physics", "INTERNAL_CALL_RaycastNonAlloc", {&origin, &direction, buffer, &distance, &layers, &qti}));
    ASSERT_EQ(2, count);
    // A set, because the test doesn't rely on the order in which the hits are stored.
    std::set<MonoObject*> colliders;
    for (int i = 0; i < 2; ++i)
    {
        const QueryCallHit hit = QueryCallElement(buffer, i);
        colliders.insert(hit.collider);
        // The expected distance depends on which collider was hit. An unknown collider would be
        // held against 9.5 here and then fail the comparison of the sets.
        EXPECT_NEAR(hit.collider == Wrap(&near) ? 4.5f : 9.5f, hit.distance, 1e-3f) << i;
    }
    EXPECT_EQ((std::set<MonoObject*>{Wrap(&near), Wrap(&far)}), colliders);
    // Mono zeroes a new array, so an element the call didn't touch still has a null collider and a
    // distance of 0.
    const QueryCallHit untouched = QueryCallElement(buffer, 2);
    EXPECT_EQ(nullptr, untouched.collider);
    EXPECT_EQ(0.0f, untouched.distance);
}

// The single-hit forms clear the record's collider first; a miss leaves the
// other fields as they were, a hit fills them and names the collider's object.
TEST_F(PhysicsCallBulletTest, SingleHitCallsClearTheColliderAndWriteOnlyAHit)
{
    BoxCollider& box = PlacedBox("Box", Vector3f(0, 0, 10));
    // The box lies towards positive z, so the second direction is sure to miss it. The first has
    // length 3, while the distances are still expected in world units.
    Vector3f origin(0, 0, 0), toBox(0, 0, 3), away(0, 0, -1);
    float distance = kQueryCallFar;
    int layers = kQueryCallAllLayers, qti = kQueryCallGlobal;
    // The record is filled with recognisable values to show which of them a miss leaves in place.
    QueryCallHit record = QueryCallHit();
    record.point = Vector3f(1, 2, 3);
    record.distance = 42.0f;
    record.faceID = 7;
    // Starts with the very collider that a hit would name, so the null after the miss can only
    // come from the clearing.
    record.collider = Wrap(&box);
    EXPECT_FALSE(Unbox<bool>(
        Engine("Physics", "INTERNAL_CALL_Internal_Raycast", {&origin, &away, &record, &distance, &layers, &qti})));
    EXPECT_EQ(nullptr, record.collider);
    EXPECT_EQ(Vector3f(1, 2, 3), record.point);
    EXPECT_EQ(42.0f, record.distance);
    EXPECT_EQ(7u, record.faceID);

    // Uses the record left by the miss, with a null collider and distance 42, so the values
    // checked next must have been written by this hit.
    EXPECT_TRUE(Unbox<bool>(
        Engine("Physics", "INTERNAL_CALL_Internal_Raycast", {&origin, &toBox, &record, &distance, &layers, &qti})));
    EXPECT_EQ(Wrap(&box), record.collider);
    EXPECT_NEAR(9.5f, record.distance, 1e-3f);
    EXPECT_NEAR(9.5f, record.point.z, 1e-3f);
    // The hit on the box gives a face ID with all bits set. It replaces the 7 from before, which
    // shows that this member is written as well.
    EXPECT_EQ(0xFFFFFFFFu, record.faceID);

    // The casts and the any-hit test, the same way.
    Vector3f point2(0, 0.2f, 0), halfExtents(0.25f, 0.25f, 0.25f);
    Quaternionf orientation = Quaternionf::identity();
    float radius = 0.25f;
    QueryCallHit capsule = QueryCallHit();
    EXPECT_TRUE(Unbox<bool>(Engine("Physics", "INTERNAL_CALL_Internal_CapsuleCast",
                                   {&origin, &point2, &radius, &toBox, &capsule, &distance, &layers, &qti})));
    EXPECT_EQ(Wrap(&box), capsule.collider);
    // The capsule reaches 0.25 ahead of its axis, so it meets the face at 9.5 after travelling
    // 9.25. The tolerance is wider than for the ray.
    EXPECT_NEAR(9.25f, capsule.distance, 1e-2f);
    QueryCallHit boxHit = QueryCallHit();
    EXPECT_TRUE(Unbox<bool>(Engine("Physics", "INTERNAL_CALL_Internal_BoxCast",
                                   {&origin, &halfExtents, &orientation, &toBox, &boxHit, &distance, &layers, &qti})));
    EXPECT_EQ(Wrap(&box), boxHit.collider);
    // The half extent of 0.25 along z shortens the way just as the capsule's radius does: 9.5 -
    // 0.25 = 9.25.
    EXPECT_NEAR(9.25f, boxHit.distance, 1e-2f);
    // This form answers only whether anything is hit and takes no record, so both a hit and a miss
    // are tried.
    EXPECT_TRUE(Unbox<bool>(
        Engine("Physics", "INTERNAL_CALL_Internal_RaycastTest", {&origin, &toBox, &distance, &layers, &qti})));
    EXPECT_FALSE(Unbox<bool>(
        Engine("Physics", "INTERNAL_CALL_Internal_RaycastTest", {&origin, &away, &distance, &layers, &qti})));
}

// The cast forms that gather: all hits as an array, into a buffer.
TEST_F(PhysicsCallBulletTest, CastsGatherIntoArraysAndBuffers)
{
    BoxCollider& box = PlacedBox("Box", Vector3f(0, 0, 10));
    // The direction has length 4 and is shared by all the casts, so each of them has to make it
    // unit before measuring.
    Vector3f origin(0, 0, 0), point2(0, 0.2f, 0), direction(0, 0, 4), halfExtents(0.25f, 0.25f, 0.25f);
    Quaternionf orientation = Quaternionf::identity();
    float distance = kQueryCallFar, radius = 0.25f;
    int layers = kQueryCallAllLayers, qti = kQueryCallGlobal;
    MonoArray* capsules = AsArray(Engine("Physics", "INTERNAL_CALL_CapsuleCastAll",
                                         {&origin, &point2, &radius, &direction, &distance, &layers, &qti}));
    ASSERT_EQ(1, scripting_array_length(capsules));
    EXPECT_EQ(Wrap(&box), QueryCallElement(capsules, 0).collider);
    MonoArray* boxes = AsArray(Engine("Physics", "INTERNAL_CALL_BoxCastAll",
                                      {&origin, &halfExtents, &direction, &orientation, &distance, &layers, &qti}));
    ASSERT_EQ(1, scripting_array_length(boxes));
    // The same 9.25 as for a single box cast; a distance in units of the raw direction would be
    // about 2.3.
    EXPECT_NEAR(9.25f, QueryCallElement(boxes, 0).distance, 1e-2f);

    MonoArray* buffer = EngineArray("RaycastHit", 2);
    EXPECT_EQ(1, Unbox<int>(Engine("Physics", "INTERNAL_CALL_CapsuleCastNonAlloc",
                                   {&origin, &point2, &radius, &direction, buffer, &distance, &layers, &qti})));
    EXPECT_EQ(Wrap(&box), QueryCallElement(buffer, 0).collider);
    // A fresh buffer, so the collider checked afterwards can't be one left by the capsule cast.
    MonoArray* boxBuffer = EngineArray("RaycastHit", 2);
    EXPECT_EQ(1, Unbox<int>(Engine("Physics", "INTERNAL_CALL_BoxCastNonAlloc",
                                   {&origin, &halfExtents, &direction, boxBuffer, &orientation, &distance, &layers, &qti})));
    EXPECT_EQ(Wrap(&box), QueryCallElement(boxBuffer, 0).collider);
    // A cast into a null buffer counts 0 hits although the box lies in its way.
    EXPECT_EQ(0, Unbox<int>(Engine("Physics", "INTERNAL_CALL_BoxCastNonAlloc",
                                   {&origin, &halfExtents, &direction, nullptr, &orientation, &distance, &layers, &qti})));
}

// Overlaps give Collider arrays in result order; the buffer forms store the
// colliders' objects into the first elements.
TEST_F(PhysicsCallBulletTest, OverlapsGiveColliderArraysInResultOrder)
{
    // The first box covers x from -0.5 to 0.5, the second from 1 to 2. A sphere of radius 1 at
    // 0.75 covers -0.25 to 1.75, as does the box with half extent 1, so both shapes touch the two
    // boxes and miss the one at 20.
    BoxCollider& a = PlacedBox("A", Vector3f(0, 0, 0));
    BoxCollider& b = PlacedBox("B", Vector3f(1.5f, 0, 0));
    PlacedBox("Outside", Vector3f(20, 0, 0));
    Vector3f center(0.75f, 0, 0), halfExtents(1, 0.25f, 0.25f);
    Quaternionf orientation = Quaternionf::identity();
    float radius = 1.0f;
    int layers = kQueryCallAllLayers, qti = kQueryCallGlobal;

    MonoArray* spheres = AsArray(Engine("Physics", "INTERNAL_CALL_OverlapSphere", {&center, &radius, &layers, &qti}));
    ASSERT_NE(nullptr, spheres);
    // The elements are typed as the base class Collider, even though the colliders found here are
    // boxes.
    EXPECT_EQ(Scripting::ClassIDToScriptingType(ClassTraits_Collider::kClassID),
              mono_class_get_element_class(mono_object_get_class((MonoObject*)spheres)));
    // The same query made directly on the manager gives the order to compare with. The test relies
    // on an unchanged scene answering in the same order twice.
    const PhysicsManager::ColliderResults order = manager->OverlapSphere(center, radius, layers, kQueryTriggersGlobalSetting);
    ASSERT_EQ(2u, order.size());
    ASSERT_EQ(2, scripting_array_length(spheres));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Wrap(order[(size_t)i]), ColliderElement(spheres, i)) << i;

    MonoArray* boxes =
        AsArray(Engine("Physics", "INTERNAL_CALL_OverlapBox", {&center, &halfExtents, &orientation, &layers, &qti}));
    ASSERT_EQ(2, scripting_array_length(boxes));
    // For the box only membership is checked, so the two sets are equal whatever order the results
    // came in.
    EXPECT_EQ((std::set<MonoObject*>{Wrap(&a), Wrap(&b)}),
              (std::set<MonoObject*>{ColliderElement(boxes, 0), ColliderElement(boxes, 1)}));

    // Three slots for two results: the first two must follow the manager's order and the third
    // must stay null.
    MonoArray* three = EngineArray("Collider", 3);
    EXPECT_EQ(2, Unbox<int>(Engine("Physics", "INTERNAL_CALL_OverlapSphereNonAlloc",
                                   {&center, &radius, three, &layers, &qti})));
    EXPECT_EQ(Wrap(order[0]), ColliderElement(three, 0));
    EXPECT_EQ(Wrap(order[1]), ColliderElement(three, 1));
    EXPECT_EQ(nullptr, ColliderElement(three, 2));
    MonoArray* boxThree = EngineArray("Collider", 3);
    EXPECT_EQ(2, Unbox<int>(Engine("Physics", "INTERNAL_CALL_OverlapBoxNonAlloc",
                                   {&center, &halfExtents, boxThree, &orientation, &layers, &qti})));
    // With two results reported, the second slot must be filled as well, not just the first.
    EXPECT_NE(nullptr, ColliderElement(boxThree, 1));
    EXPECT_EQ(0, Unbox<int>(Engine("Physics", "INTERNAL_CALL_OverlapSphereNonAlloc",
                                   {&center, &radius, nullptr, &layers, &qti})));
}

// The tests: a sphere, a capsule between two points and a box, each against
// one box, touching or not.
TEST_F(PhysicsCallBulletTest, ChecksAnswerWhetherAShapeOverlapsAnything)
{
    PlacedBox("Box", Vector3f(0, 0, 0));
    int layers = kQueryCallAllLayers, qti = kQueryCallGlobal;
    struct CheckCase
    {
        // The sphere and the box are placed at a alone; b matters only to the capsule, as its
        // other end.
        Vector3f a, b;
        float radius;
        bool sphere, capsule, box;
    };
    // The box reaches x = 0.5. At 0.8 a radius of 0.4 reaches back to 0.4 and touches it; at 2 it
    // stops at 1.6. In the second row only the capsule touches, through its end at 0.8.
    const CheckCase cases[] = {
        {Vector3f(0.8f, 0, 0), Vector3f(3, 0, 0), 0.4f, true, true, true},
        {Vector3f(2, 0, 0), Vector3f(0.8f, 0, 0), 0.4f, false, true, false},
        {Vector3f(2, 0, 0), Vector3f(3, 0, 0), 0.4f, false, false, false},
    };
    for (const CheckCase& c : cases)
    {
        // Local copies, since the calls get their addresses; the rows stay as the reference to
        // compare with afterwards. Half extents equal to the radius give the box the same reach
        // along x as the sphere.
        Vector3f a = c.a, b = c.b, halfExtents(c.radius, c.radius, c.radius);
        float radius = c.radius;
        Quaternionf orientation = Quaternionf::identity();
        EXPECT_EQ(c.sphere, Unbox<bool>(Engine("Physics", "INTERNAL_CALL_CheckSphere", {&a, &radius, &layers, &qti})))
            << c.a.x;
        EXPECT_EQ(c.capsule,
                  Unbox<bool>(Engine("Physics", "INTERNAL_CALL_CheckCapsule", {&a, &b, &radius, &layers, &qti})))
            << c.a.x << " " << c.b.x;
        EXPECT_EQ(c.a, a) << "the points are copied, not changed";
        EXPECT_EQ(c.b, b);
        EXPECT_EQ(c.box, Unbox<bool>(Engine("Physics", "INTERNAL_CALL_CheckBox",
                                            {&a, &halfExtents, &orientation, &layers, &qti})))
            << c.a.x;
    }
}

// A null or destroyed collider raises, the first argument tested first, and
// no pair is ignored; layers go to the manager's matrix.
TEST_F(PhysicsCallFakeTest, IgnoreCollisionChecksBothCollidersAndLayersReachTheMatrix)
{
    BoxCollider& a = PlacedBox("A", Vector3f(0, 0, 0));
    BoxCollider& b = PlacedBox("B", Vector3f(3, 0, 0));
    BoxCollider& gone = PlacedBox("Gone", Vector3f(6, 0, 0));
    // Wrapped before the destruction, because a wrapper needs a living collider. The managed
    // object then remains as a non-null reference with nothing behind it.
    MonoObject* goneObject = Wrap(&gone);
    DestroyObjectHighLevel(&gone.GetGameObject());
    uint8_t yes = 1;
    struct NullCase
    {
        MonoObject* first;
        MonoObject* second;
    };
    // Null and destroyed are each tried in both positions, always beside a valid collider, so
    // neither argument can go unchecked.
    const NullCase cases[] = {{nullptr, Wrap(&b)}, {Wrap(&a), nullptr}, {goneObject, Wrap(&b)}, {Wrap(&a), goneObject}};
    for (const NullCase& c : cases)
    {
        MonoObject* exception = nullptr;
        Engine("Physics", "IgnoreCollision", {c.first, c.second, &yes}, &exception);
        EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
        // The valid pair is looked at after each refusal, to show that the raising call changed
        // nothing between them.
        EXPECT_FALSE(a.ShouldIgnoreCollision(b));
    }
    // Any byte other than zero turns ignoring on, as with the other flags.
    uint8_t two = 2;
    Engine("Physics", "IgnoreCollision", {Wrap(&a), Wrap(&b), &two});
    EXPECT_TRUE(a.ShouldIgnoreCollision(b));
    uint8_t no = 0;
    // The colliders are given in the opposite order to the call that set the pair, so switching it
    // off must work regardless of order.
    Engine("Physics", "IgnoreCollision", {Wrap(&b), Wrap(&a), &no});
    EXPECT_FALSE(a.ShouldIgnoreCollision(b));

    int layer1 = 3, layer2 = 5;
    Engine("Physics", "IgnoreLayerCollision", {&layer1, &layer2, &yes});
    // Set as (3, 5) and read as (5, 3), here and through the script call, so the matrix must treat
    // both orders as one pair.
    EXPECT_TRUE(manager->GetIgnoreCollision(5, 3));
    EXPECT_TRUE(Unbox<bool>(Engine("Physics", "GetIgnoreLayerCollision", {&layer2, &layer1})));
    Engine("Physics", "IgnoreLayerCollision", {&layer1, &layer2, &no});
    EXPECT_FALSE(Unbox<bool>(Engine("Physics", "GetIgnoreLayerCollision", {&layer1, &layer2})));
    // Created after the valid layer calls, so the single error counted below belongs to the call
    // with the bad layer.
    LogRecorder log;
    // 32 is the first number past the last layer, 31. The call logs an error and raises no
    // exception.
    int outside = 32;
    Engine("Physics", "IgnoreLayerCollision", {&outside, &layer2, &yes});
    // Requires exactly one error before the first is indexed; the text is searched rather than
    // compared whole, so words around it may change.
    ASSERT_EQ(1u, Errors(log).size());
    EXPECT_NE(std::string::npos, Errors(log)[0].find("layer numbers must be between 0 and 31"));
}
