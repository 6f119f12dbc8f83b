// Script arguments are outside data: every float a Physics2D call takes gets
// NaN, the infinities and +-3e38, every int -1 and 1 << 30, one argument at a
// time. No call crashes or raises, the queries answer within their arrays,
// and after a step every body's pose is finite.

#include "Runtime/ScriptingBindings/Physics2D/Tests/Physics2DCalls/Physics2DCallTestSupport.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
/// A call with its float (or int) arguments in one array, in order; the
/// defaults are sane values for every argument.
struct FloatArgumentCall2D
{
    const char* name;
    // The length of this list sets how many positions the float test walks, and the lambda indexes
    // the same array without a bound check. A call that reads f[7] therefore needs at least eight
    // defaults, in the order it reads them.
    std::vector<float> defaults;
    std::function<void(const float*)> call;
};

struct IntArgumentCall2D
{
    const char* name;
    // How many leading elements the lambda reads. The int test passes a buffer of two ints, so
    // this must stay at 1 or 2 unless that buffer grows.
    int arguments;
    std::function<void(const int*)> call;
};

/// What the query results must respect: NonAlloc counts within the array,
/// All arrays never null.
struct QueryChecks2D
{
    // Both counters run on for as long as the object lives, and a test uses one object for its
    // whole table. After a first failure the later entries report it too, so the first name
    // printed is the one to look at.
    int badCounts = 0;
    int nullArrays = 0;

    void Count(int written, MonoArray* array)
    {
        // The comparison adds 0 or 1. With an array of length 3, a result of 0 to 3 adds nothing,
        // while -1 or 4 adds one. The length is cast to int so that a negative count is not
        // compared as unsigned.
        badCounts += written < 0 || written > (int)mono_array_length_safe(array);
    }
    void All(MonoArray* array) { nullArrays += array == nullptr; }
};

// Reads two consecutive floats, so V2(f + 2) takes the third and fourth arguments. The caller must
// have both elements in the array.
Vector2f V2(const float* f)
{
    return Vector2f(f[0], f[1]);
}

// Builds the table that the float test walks. The lambdas keep the raw pointers passed in here, so
// the checks, the hit record and both arrays must outlive the returned vector. Layer masks stay at
// -1 in this table, since integer arguments are varied by the other one.
std::vector<FloatArgumentCall2D> FloatArgumentCalls2D(QueryChecks2D& checks, ScriptingRaycastHit2D* hit,
                                                      MonoArray* hits, MonoArray* colliders)
{
    // The lambdas capture by value. Naming the reference inside them would copy the whole
    // QueryChecks2D into each closure, and the test would never see the counts. Copying a pointer
    // keeps all of them on the caller's object.
    QueryChecks2D* q = &checks;
    return {
        {"set_velocityThreshold", {1}, [](const float* f) { Physics2D_Set_Custom_PropVelocityThreshold(f[0]); }},
        {"set_maxLinearCorrection", {0.2f}, [](const float* f) { Physics2D_Set_Custom_PropMaxLinearCorrection(f[0]); }},
        {"set_maxAngularCorrection", {8}, [](const float* f) { Physics2D_Set_Custom_PropMaxAngularCorrection(f[0]); }},
        {"set_maxTranslationSpeed", {100}, [](const float* f) { Physics2D_Set_Custom_PropMaxTranslationSpeed(f[0]); }},
        {"set_maxRotationSpeed", {360}, [](const float* f) { Physics2D_Set_Custom_PropMaxRotationSpeed(f[0]); }},
        {"set_minPenetrationForPenalty", {0.01f},
         [](const float* f) { Physics2D_Set_Custom_PropMinPenetrationForPenalty(f[0]); }},
        {"set_baumgarteScale", {0.2f}, [](const float* f) { Physics2D_Set_Custom_PropBaumgarteScale(f[0]); }},
        {"set_baumgarteTOIScale", {0.75f}, [](const float* f) { Physics2D_Set_Custom_PropBaumgarteTOIScale(f[0]); }},
        {"set_timeToSleep", {0.5f}, [](const float* f) { Physics2D_Set_Custom_PropTimeToSleep(f[0]); }},
        {"set_linearSleepTolerance", {0.01f}, [](const float* f) { Physics2D_Set_Custom_PropLinearSleepTolerance(f[0]); }},
        {"set_angularSleepTolerance", {2}, [](const float* f) { Physics2D_Set_Custom_PropAngularSleepTolerance(f[0]); }},
        {"INTERNAL_set_gravity", {0, -9.81f}, [](const float* f) { Physics2D_CUSTOM_INTERNAL_set_gravity(V2(f)); }},
        // Casts: origin, [radius | size, angle], direction, distance, min and max depth.
        {"Internal_Linecast", {-5, 0, 5, 0, -100, 100}, [=](const float* f) {
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_Linecast(V2(f), V2(f + 2), -1, f[4], f[5], hit);
         }},
        {"LinecastAll", {-5, 0, 5, 0, -100, 100}, [=](const float* f) {
             q->All(Physics2D_CUSTOM_INTERNAL_CALL_LinecastAll(V2(f), V2(f + 2), -1, f[4], f[5]));
         }},
        {"LinecastNonAlloc", {-5, 0, 5, 0, -100, 100}, [=](const float* f) {
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_LinecastNonAlloc(V2(f), V2(f + 2), hits, -1, f[4], f[5]), hits);
         }},
        {"Internal_Raycast", {-5, 0, 1, 0, 10, -100, 100}, [=](const float* f) {
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(V2(f), V2(f + 2), f[4], -1, f[5], f[6], hit);
         }},
        {"RaycastAll", {-5, 0, 1, 0, 10, -100, 100}, [=](const float* f) {
             q->All(Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll(V2(f), V2(f + 2), f[4], -1, f[5], f[6]));
         }},
        {"RaycastNonAlloc", {-5, 0, 1, 0, 10, -100, 100}, [=](const float* f) {
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(V2(f), V2(f + 2), hits, f[4], -1, f[5], f[6]), hits);
         }},
        {"Internal_CircleCast", {-5, 0, 0.3f, 1, 0, 10, -100, 100}, [=](const float* f) {
             // The radius at f[2] moves everything after it up by one compared with the ray cast:
             // direction at f[3] and f[4], distance at f[5], depths at f[6] and f[7]. A new
             // argument in the defaults means renumbering all the later indices.
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_CircleCast(V2(f), f[2], V2(f + 3), f[5], -1, f[6], f[7], hit);
         }},
        {"CircleCastAll", {-5, 0, 0.3f, 1, 0, 10, -100, 100}, [=](const float* f) {
             q->All(Physics2D_CUSTOM_INTERNAL_CALL_CircleCastAll(V2(f), f[2], V2(f + 3), f[5], -1, f[6], f[7]));
         }},
        {"CircleCastNonAlloc", {-5, 0, 0.3f, 1, 0, 10, -100, 100}, [=](const float* f) {
             q->Count(
                 Physics2D_CUSTOM_INTERNAL_CALL_CircleCastNonAlloc(V2(f), f[2], V2(f + 3), hits, f[5], -1, f[6], f[7]),
                 hits);
         }},
        {"Internal_BoxCast", {-5, 0, 0.5f, 0.5f, 30, 1, 0, 10, -100, 100}, [=](const float* f) {
             // Ten floats: origin 0-1, size 2-3, angle 4, direction 5-6, distance 7 and depths
             // 8-9. With five bad values for each position, this one entry makes 50 calls, each
             // followed by a step.
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_BoxCast(V2(f), V2(f + 2), f[4], V2(f + 5), f[7], -1, f[8], f[9],
                                                             hit);
         }},
        {"BoxCastAll", {-5, 0, 0.5f, 0.5f, 30, 1, 0, 10, -100, 100}, [=](const float* f) {
             q->All(Physics2D_CUSTOM_INTERNAL_CALL_BoxCastAll(V2(f), V2(f + 2), f[4], V2(f + 5), f[7], -1, f[8], f[9]));
         }},
        {"BoxCastNonAlloc", {-5, 0, 0.5f, 0.5f, 30, 1, 0, 10, -100, 100}, [=](const float* f) {
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(V2(f), V2(f + 2), f[4], V2(f + 5), hits, f[7], -1,
                                                                     f[8], f[9]),
                      hits);
         }},
        // The 3D ray: origin, direction, distance.
        {"Internal_GetRayIntersection", {0, 0, -10, 0, 0, 1, 100}, [=](const float* f) {
             // The ray is built inside the lambda, so a bad component passes through the Ray
             // constructor as well as the query. This call takes no depth range, which leaves
             // seven floats.
             Physics2D_CUSTOM_INTERNAL_CALL_Internal_GetRayIntersection(
                 Ray(Vector3f(f[0], f[1], f[2]), Vector3f(f[3], f[4], f[5])), f[6], -1, hit);
         }},
        {"GetRayIntersectionAll", {0, 0, -10, 0, 0, 1, 100}, [=](const float* f) {
             q->All(Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(
                 Ray(Vector3f(f[0], f[1], f[2]), Vector3f(f[3], f[4], f[5])), f[6], -1));
         }},
        {"GetRayIntersectionNonAlloc", {0, 0, -10, 0, 0, 1, 100}, [=](const float* f) {
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionNonAlloc(
                          Ray(Vector3f(f[0], f[1], f[2]), Vector3f(f[3], f[4], f[5])), hits, f[6], -1),
                      hits);
         }},
        // Overlaps: point (or corners), [radius], min and max depth.
        {"OverlapPoint", {0, 0, -100, 100},
         [=](const float* f) { Physics2D_CUSTOM_INTERNAL_CALL_OverlapPoint(V2(f), -1, f[2], f[3]); }},
        {"OverlapPointAll", {0, 0, -100, 100},
         [=](const float* f) { q->All(Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointAll(V2(f), -1, f[2], f[3])); }},
        {"OverlapPointNonAlloc", {0, 0, -100, 100}, [=](const float* f) {
             // Overlaps fill an array of collider references, not hit records, so they get the
             // collider array for both the call and the length check.
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointNonAlloc(V2(f), colliders, -1, f[2], f[3]), colliders);
         }},
        {"OverlapCircle", {0, 0, 1, -100, 100},
         [=](const float* f) { Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircle(V2(f), f[2], -1, f[3], f[4]); }},
        {"OverlapCircleAll", {0, 0, 1, -100, 100}, [=](const float* f) {
             q->All(Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleAll(V2(f), f[2], -1, f[3], f[4]));
         }},
        {"OverlapCircleNonAlloc", {0, 0, 1, -100, 100}, [=](const float* f) {
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleNonAlloc(V2(f), f[2], colliders, -1, f[3], f[4]),
                      colliders);
         }},
        {"OverlapArea", {-1, -1, 1, 1, -100, 100},
         [=](const float* f) { Physics2D_CUSTOM_INTERNAL_CALL_OverlapArea(V2(f), V2(f + 2), -1, f[4], f[5]); }},
        {"OverlapAreaAll", {-1, -1, 1, 1, -100, 100}, [=](const float* f) {
             q->All(Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaAll(V2(f), V2(f + 2), -1, f[4], f[5]));
         }},
        {"OverlapAreaNonAlloc", {-1, -1, 1, 1, -100, 100}, [=](const float* f) {
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaNonAlloc(V2(f), V2(f + 2), colliders, -1, f[4], f[5]),
                      colliders);
         }},
    };
}

// Varies only the integers and holds the other arguments at ordinary values. For the queries that
// integer is the layer mask, and one form of each query shape is listed. IsTouchingLayers needs a
// live collider wrapper, which is why one is passed in.
std::vector<IntArgumentCall2D> IntArgumentCalls2D(QueryChecks2D& checks, MonoArray* hits, MonoArray* colliders,
                                                  MonoObject* collider)
{
    QueryChecks2D* q = &checks;
    // These locals are gone by the time the table is used. The lambdas work because they capture
    // by value; capturing by reference here would leave them dangling.
    const Vector2f a(-5, 0), b(5, 0), x(1, 0);
    const float lo = -100, hi = 100;
    const Ray ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1));
    return {
        {"set_velocityIterations", 1, [](const int* i) { Physics2D_Set_Custom_PropVelocityIterations(i[0]); }},
        {"set_positionIterations", 1, [](const int* i) { Physics2D_Set_Custom_PropPositionIterations(i[0]); }},
        {"IgnoreLayerCollision", 2, [](const int* i) { Physics2D_CUSTOM_IgnoreLayerCollision(i[0], i[1], 1); }},
        {"GetIgnoreLayerCollision", 2, [](const int* i) { Physics2D_CUSTOM_GetIgnoreLayerCollision(i[0], i[1]); }},
        {"IsTouchingLayers", 1, [=](const int* i) { Physics2D_CUSTOM_IsTouchingLayers(collider, i[0]); }},
        {"LinecastAll", 1,
         [=](const int* i) { q->All(Physics2D_CUSTOM_INTERNAL_CALL_LinecastAll(a, b, i[0], lo, hi)); }},
        {"RaycastNonAlloc", 1, [=](const int* i) {
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(a, x, hits, 10, i[0], lo, hi), hits);
         }},
        {"CircleCastAll", 1,
         [=](const int* i) { q->All(Physics2D_CUSTOM_INTERNAL_CALL_CircleCastAll(a, 0.3f, x, 10, i[0], lo, hi)); }},
        {"BoxCastNonAlloc", 1, [=](const int* i) {
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(a, Vector2f(1, 1), 0, x, hits, 10, i[0], lo, hi),
                      hits);
         }},
        {"GetRayIntersectionAll", 1,
         [=](const int* i) { q->All(Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(ray, 100, i[0])); }},
        {"OverlapPointAll", 1,
         [=](const int* i) { q->All(Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointAll(Vector2f(0, 0), i[0], lo, hi)); }},
        {"OverlapCircleNonAlloc", 1, [=](const int* i) {
             q->Count(Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleNonAlloc(Vector2f(0, 0), 1, colliders, i[0], lo, hi),
                      colliders);
         }},
        {"OverlapArea", 1,
         [=](const int* i) { Physics2D_CUSTOM_INTERNAL_CALL_OverlapArea(Vector2f(-1, -1), Vector2f(1, 1), i[0], lo, hi); }},
    };
}

class Physics2DBadInputCallTest : public Physics2DCallTest
{
protected:
    void SetUp() override
    {
        Physics2DCallTest::SetUp();
        // The ground's top face is at -1 + 0.5 = -0.5, and the unit box centred at 0.2 has its
        // bottom at -0.3. The box therefore starts just above the ground and can come to rest on
        // it, which gives the solver a contact to work on.
        AddBox2D("Ground", Vector3f(0, -1, 0), Vector2f(20, 1));
        Rigidbody2D& box = AddBody2D("Box", Vector3f(0, 0.2f, 0));
        boxWrapper = Scripting::ScriptingWrapperFor(box.GetGameObject().QueryComponent<BoxCollider2D>());
        Rigidbody2D& ball = AddBody2D("Ball", Vector3f(3, 2, 0));
        // A spinning body gives the rotation settings something to act on during the steps.
        // Despite its name, it has the same unit box collider as the other body.
        ball.SetAngularVelocity(90);
        Step(3);
        // This scene adds three colliders, so a length of 3 leaves room for one result from each.
        // The same length is the upper limit that Count checks against.
        hits = NewHitArray2D(3);
        colliders = NewColliderArray2D(3);
        // The arrays are otherwise referenced only from native memory: fixture fields and
        // closures. The handles keep the collector from reclaiming them during the many calls of a
        // test. Passing false asks for a handle that does not pin the object.
        hitsHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(hits), false);
        collidersHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(colliders), false);
    }

    void TearDown() override
    {
        mono_gchandle_free(hitsHandle);
        mono_gchandle_free(collidersHandle);
        Physics2DCallTest::TearDown();
    }

    /// Every clamped setting within its range (NaN is in none).
    bool TunablesInRange() const
    {
        const Physics2DSettings& s = *settings;
        for (float value : {s.m_VelocityThreshold, s.m_MaxLinearCorrection, s.m_MaxAngularCorrection,
                            s.m_MaxTranslationSpeed, s.m_MaxRotationSpeed, s.m_BaumgarteScale,
                            s.m_BaumgarteTimeOfImpactScale, s.m_TimeToSleep, s.m_LinearSleepTolerance,
                            s.m_AngularSleepTolerance})
        {
            // The test is written as a negated "inside" check because comparisons with NaN are
            // false. For NaN the inner condition is false and the function returns false, whereas
            // "value < low || value > high" would let NaN pass.
            if (!(value >= 0.0001f && value <= 1000000.0f))
                return false;
        }
        // Checked apart from the loop because its upper bound is 1, not 1000000. NaN fails here
        // too, since both comparisons are false.
        return s.m_MinPenetrationForPenalty >= 0.0001f && s.m_MinPenetrationForPenalty <= 1.0f;
    }

    MonoObject* boxWrapper = nullptr;
    // Target for the single-hit calls. It is reused by all of them and its contents are not
    // checked.
    ScriptingRaycastHit2D hitRecord = {};
    MonoArray* hits = nullptr;
    MonoArray* colliders = nullptr;
    uint32_t hitsHandle = 0;
    uint32_t collidersHandle = 0;
};

// 3e38 is finite, so a plain finiteness check accepts it, yet it lies close to the float maximum
// of about 3.4e38. Doubling or squaring it overflows to infinity, which tests the arithmetic
// behind the calls and not just their argument checks.
const float kBadFloats2D[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3e38f, -3e38f};
// As a layer index both values lie outside 0 to 31. As a mask, -1 has every bit set and 1 << 30
// has a single high one. As an iteration count, 1 << 30 would mean over a billion solver passes if
// it were used unchanged.
const int kBadInts2D[] = {-1, 1 << 30};
}

TEST_F(Physics2DBadInputCallTest, EveryFloatArgumentTakesNonFiniteAndHugeValues)
{
    QueryChecks2D checks;
    for (const FloatArgumentCall2D& call : FloatArgumentCalls2D(checks, &hitRecord, hits, colliders))
    {
        for (size_t position = 0; position < call.defaults.size(); ++position)
        {
            for (float bad : kBadFloats2D)
            {
                // A fresh copy for each value keeps exactly one argument bad, so a failure message
                // points at a single cause.
                std::vector<float> arguments = call.defaults;
                arguments[position] = bad;
                call.call(arguments.data());
                EXPECT_TRUE(TunablesInRange()) << call.name << " argument " << position << " = " << bad;
                // The step comes after the call and before the reset, so the solver runs with
                // whatever setting the call left behind. The bodies are not rebuilt between runs:
                // a pose that became non-finite would carry over into the following checks.
                Step();
                EXPECT_TRUE(EveryPoseFinite2D()) << call.name << " argument " << position << " = " << bad;
                settings->Reset();
            }
        }
        EXPECT_EQ(0, checks.badCounts) << call.name;
        EXPECT_EQ(0, checks.nullArrays) << call.name;
    }
}

TEST_F(Physics2DBadInputCallTest, EveryIntArgumentTakesMinusOneAndHugeValues)
{
    QueryChecks2D checks;
    for (const IntArgumentCall2D& call : IntArgumentCalls2D(checks, hits, colliders, boxWrapper))
    {
        for (int position = 0; position < call.arguments; ++position)
        {
            for (int bad : kBadInts2D)
            {
                // One-argument calls have their only element overwritten, so 3 and 4 matter just
                // for the two layer calls, which see (bad, 4) and then (3, bad).
                int arguments[2] = {3, 4};
                arguments[position] = bad;
                call.call(arguments);
                Step();
                EXPECT_TRUE(EveryPoseFinite2D()) << call.name << " argument " << position << " = " << bad;
                // Undoes the setters' effect, so that the next call starts from the default
                // settings.
                settings->Reset();
            }
        }
        EXPECT_EQ(0, checks.badCounts) << call.name;
        EXPECT_EQ(0, checks.nullArrays) << call.name;
    }
}
