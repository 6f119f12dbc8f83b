// The physics manager's scene queries: what each hands to the physics layer,
// how the filter treats triggers, layers and bodies, the hit forms and buffer
// capacities (on the fake back end), and hits on real shapes (on Bullet).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

using namespace physx;

namespace
{
// The two are used side by side to show where an infinite distance is replaced by the largest
// float and where it is passed on.
const float kInf = std::numeric_limits<float>::infinity();
const float kMaxFloat = std::numeric_limits<float>::max();

/// A collider with any sphere, capsule or box geometry.
class TestShapeCollider : public TestBoxCollider
{
public:
    // The sizes choose the geometry: radius and half height above zero make a capsule, a radius
    // alone makes a sphere, and a zero radius makes a box from the half extents. The old shape is
    // removed first, so a second call does not leave two.
    void Create(const Rigidbody* ignoreRigidbody) override
    {
        ++creates;
        Cleanup();
        if (radius > 0.0f && halfHeight > 0.0f)
            FinalizeCreate(PxCapsuleGeometry(radius, halfHeight), ignoreRigidbody);
        else if (radius > 0.0f)
            FinalizeCreate(PxSphereGeometry(radius), ignoreRigidbody);
        else
            FinalizeCreate(PxBoxGeometry(halfExtents), ignoreRigidbody);
    }
    float radius = 0.0f, halfHeight = 0.0f;
};

// Helpers for scripting what the fake back end finds and reading back what it was asked.
class QueryTestMixin
{
protected:
    // The collider must already have its shape. The position is derived from the distance, so a
    // candidate at distance 4 is expected to be reported at the point (4, 1, 2).
    static fake::QueryCandidate Candidate(Collider& collider, float distance)
    {
        fake::QueryCandidate c;
        c.shape = collider.m_Shape;
        c.distance = distance;
        c.position = PxVec3(distance, 1, 2);
        c.normal = PxVec3(0, 1, 0);
        return c;
    }
    // Clears the recorded queries as well, so whatever a test reads afterwards was asked after
    // this script.
    static void Script(const std::vector<fake::QueryCandidate>& candidates)
    {
        fake::ScriptQueryCandidates(*GetDynamicsScene(), candidates);
        fake::ClearQueries();
    }
    // Returns an empty query when nothing was recorded, so a missing query fails the comparison
    // and does not read past the list.
    static const fake::Query& Last()
    {
        static fake::Query none;
        return fake::Queries().empty() ? none : fake::Queries().back();
    }
};

// Fixture for queries on the fake back end. The recorded queries are global, so they are cleared
// before the base fixture is torn down.
class PhysicsQueryTest : public PhysicsTest, public QueryTestMixin
{
protected:
    void TearDown() override
    {
        fake::ClearQueries();
        PhysicsTest::TearDown();
    }
    /// A static box collider on its own game object.
    TestBoxCollider& StaticBox(const char* name, int layer = 0, bool trigger = false)
    {
        Orvel::GameObject& go = NewGameObject(name);
        // The layer is set before the box is added and is then applied through SetupLayer, so the
        // shape's filter data carries it before any query runs.
        go.SetLayer(layer);
        TestBoxCollider& box = AddBox(go);
        box.SetupLayer();
        if (trigger)
            box.SetIsTrigger(true);
        return box;
    }
};

// Runs every query form once with distinct values for each argument, so two swapped arguments
// cannot cancel out. The fake back end answers from the script whatever the geometry, which leaves
// the recorded query and the filter as the only things under test.
TEST_F(PhysicsQueryTest, EachForwardHandsItsArgumentsToTheLayerUnchanged)
{
    TestBoxCollider& a = StaticBox("A");
    TestBoxCollider& b = StaticBox("B", 7, true);
    TestBoxCollider& d = StaticBox("D", 4);
    Orvel::GameObject& bodyGo = NewGameObject("C");
    bodyGo.GetComponentTransform().SetPosition(Vector3f(10, 20, 30));
    bodyGo.SetLayer(4);
    Rigidbody& body = AddBody(bodyGo);
    TestBoxCollider& own = AddBox(bodyGo);
    own.SetupLayer();
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(nullptr, own.m_Shape);
    // A is not the nearest candidate: the body's own box at 3 and D at 4 come before it. A
    // single-hit form that answers A has therefore applied the mask.
    Script({Candidate(a, 5), Candidate(b, 6), Candidate(d, 4), Candidate(own, 3)});

    // Layers 0 and 7 with triggers: A and B answer. D and the body's own box
    // (layer 4) would answer if the mask did not arrive, and B would be
    // missing if the trigger choice did not.
    const int mask = 0x81;
    const QueryTriggerInteraction qti = kQueryTriggersHit;
    // The directions are unit vectors (0.36 + 0.64 = 1), so the recorded direction can be compared
    // exactly, with no change from normalizing.
    const Ray ray(Vector3f(1, 2, 3), Vector3f(0, 0.6f, 0.8f));
    const Vector3f p1(1, 2, 3), p2(1, 2, 7), sweepDir(0, 0.6f, 0.8f), centre(4, 5, 6), extents(0.5f, 1.5f, 2.5f);
    const Vector3f boxDir(0.6f, 0, 0.8f), sphereCentre(7, 8, 9);
    const Quaternionf turn(0, 0.6f, 0, 0.8f);
    RaycastHit hit;
    RaycastHit hits[4];
    Collider* colliders[4] = {};

    enum Shape { kRay, kCapsule, kBox, kSphere, kBody };
    // One query form: the call to make, and the query the layer should have received from it.
    struct Case
    {
        const char* what;
        Shape shape;
        const char* kind;
        PxQueryFlags flags;
        PxHitFlags hitFlags;
        float distance;
        std::function<int()> run;  // the number of colliders answered, or 1/0 for a yes/no
        int expected;
    };
    auto hitCount = [](const std::vector<RaycastHit>& list) { return (int)list.size(); };
    // A hit on any other collider gives -1, so a wrong answer is not mistaken for a correct yes.
    auto single = [&](bool found) { return found && hit.collider == &a ? 1 : (found ? -1 : 0); };
    // The count stored, or -1 when the first entry is not A's.
    auto stored = [&](int n) { return n > 0 && hits[0].collider != &a ? -1 : n; };
    auto storedCollider = [&](int n) { return n > 0 && colliders[0] != &a ? -1 : n; };
    // The yes/no forms carry more query flags than the forms that return hits: 0x1F against 0xF
    // for rays, 0x37 against 7 for overlaps. The capsule and box casts that gather several hits
    // use 7 and ask for hit flags 0x8F, whereas the ray and body forms that gather several keep
    // 0xF for both. With room for one, a buffer form answers 1 where the list form answers 2.
    const Case cases[] = {
        {"RaycastTest", kRay, "raycast", 0x1F, 0, 17.5f, [&] { return (int)manager->RaycastTest(ray, 17.5f, mask, qti); }, 1},
        {"Raycast", kRay, "raycast", 0xF, 0xF, 17.5f, [&] { return single(manager->Raycast(ray, 17.5f, hit, mask, qti)); }, 1},
        {"RaycastAll", kRay, "raycast", 0xF, 0xF, 17.5f, [&] { return hitCount(manager->RaycastAll(ray, 17.5f, mask, qti)); }, 2},
        // The buffer forms with room for one: the capacity arrives too.
        {"RaycastNonAlloc", kRay, "raycast", 0xF, 0xF, 17.5f,
         [&] { return stored(manager->RaycastNonAlloc(ray, hits, 1, 17.5f, mask, qti)); }, 1},
        {"CapsuleCast", kCapsule, "sweep", 0xF, 0xF, 19,
         [&] { return single(manager->CapsuleCast(p1, p2, 0.75f, sweepDir, 19, hit, mask, qti)); }, 1},
        {"CapsuleCastAll", kCapsule, "sweep", 7, 0x8F, 19,
         [&] { return hitCount(manager->CapsuleCastAll(p1, p2, 0.75f, sweepDir, 19, mask, qti)); }, 2},
        {"CapsuleCastNonAlloc", kCapsule, "sweep", 7, 0x8F, 19,
         [&] { return stored(manager->CapsuleCastNonAlloc(p1, p2, 0.75f, sweepDir, hits, 1, 19, mask, qti)); }, 1},
        {"CapsuleTest", kCapsule, "overlap", 0x37, 0, 0, [&] { return (int)manager->CapsuleTest(p1, p2, 0.75f, mask, qti); }, 1},
        {"BoxCast", kBox, "sweep", 0xF, 0xF, 23,
         [&] { return single(manager->BoxCast(centre, extents, boxDir, turn, 23, hit, mask, qti)); }, 1},
        {"BoxCastAll", kBox, "sweep", 7, 0x8F, 23,
         [&] { return hitCount(manager->BoxCastAll(centre, extents, boxDir, turn, 23, mask, qti)); }, 2},
        {"BoxCastNonAlloc", kBox, "sweep", 7, 0x8F, 23,
         [&] { return stored(manager->BoxCastNonAlloc(centre, extents, boxDir, hits, 1, turn, 23, mask, qti)); }, 1},
        {"BoxTest", kBox, "overlap", 0x37, 0, 0, [&] { return (int)manager->BoxTest(centre, extents, turn, mask, qti); }, 1},
        {"OverlapBox", kBox, "overlap", 7, 0, 0,
         [&] { return (int)manager->OverlapBox(centre, extents, turn, mask, qti).size(); }, 2},
        {"OverlapBoxNonAlloc", kBox, "overlap", 7, 0, 0,
         [&] { return storedCollider(manager->OverlapBoxNonAlloc(centre, extents, turn, colliders, 1, mask, qti)); }, 1},
        {"SphereTest", kSphere, "overlap", 0x37, 0, 0, [&] { return (int)manager->SphereTest(sphereCentre, 1.25f, mask, qti); }, 1},
        {"OverlapSphere", kSphere, "overlap", 7, 0, 0,
         [&] { return (int)manager->OverlapSphere(sphereCentre, 1.25f, mask, qti).size(); }, 2},
        {"OverlapSphereNonAlloc", kSphere, "overlap", 7, 0, 0,
         [&] { return storedCollider(manager->OverlapSphereNonAlloc(sphereCentre, 1.25f, colliders, 1, mask, qti)); }, 1},
        {"SweepRigidbodyTest", kBody, "sweep", 0xF, 0xF, 29,
         [&] { return single(manager->SweepRigidbodyTest(*body.GetActor(), boxDir, 29, hit, mask, qti)); }, 1},
        {"SweepRigidbodyTestAll", kBody, "sweep", 0xF, 0xF, 29,
         [&] { return hitCount(manager->SweepRigidbodyTestAll(*body.GetActor(), boxDir, 29, mask, qti)); }, 2},
    };
    for (const Case& c : cases)
    {
        fake::ClearQueries();
        EXPECT_EQ(c.expected, c.run()) << c.what;
        // Each form must cost exactly one query; a retry or a separate count would show here.
        ASSERT_EQ(1u, fake::Queries().size()) << c.what;
        const fake::Query& q = fake::Queries()[0];
        EXPECT_EQ(c.kind, q.kind) << c.what;
        EXPECT_EQ(c.flags, q.filterData.flags) << c.what;
        // The filter data stays empty, so the layer's built-in test rejects nothing and the whole
        // decision falls to the callback.
        EXPECT_EQ(PxFilterData(), q.filterData.data) << c.what;
        EXPECT_TRUE(q.hasFilterCallback) << c.what;
        // An overlap has neither a length nor hit details, so these fields mean nothing for it.
        if (q.kind != "overlap")
        {
            EXPECT_EQ(c.hitFlags, q.hitFlags) << c.what;
            EXPECT_EQ(c.distance, q.distance) << c.what;
        }
        if (q.kind == "sweep")
        {
            EXPECT_EQ(0.0f, q.inflation) << c.what;
        }
        switch (c.shape)
        {
            case kRay:
                EXPECT_EQ(PxVec3(1, 2, 3), q.origin) << c.what;
                EXPECT_EQ(PxVec3(0, 0.6f, 0.8f), q.direction) << c.what;
                break;
            case kCapsule:
                EXPECT_EQ(PxGeometryType::eCAPSULE, q.geometry) << c.what;
                EXPECT_EQ(0.75f, q.radius) << c.what;
                // The end points are 4 apart along z, so half the distance is 2, without the
                // radius, and the centre is (1, 2, 5). Adding the radius here would make the
                // capsule too long.
                EXPECT_EQ(2.0f, q.halfHeight) << c.what;
                EXPECT_EQ(PxVec3(1, 2, 5), q.pose.p) << c.what;
                // x turned onto +z: (0, -sin 45, 0, cos 45).
                EXPECT_NEAR(-0.70710678f, q.pose.q.y, 1e-6f) << c.what;
                EXPECT_NEAR(0.70710678f, q.pose.q.w, 1e-6f) << c.what;
                if (q.kind == "sweep")
                {
                    EXPECT_EQ(PxVec3(0, 0.6f, 0.8f), q.direction) << c.what;
                }
                break;
            case kBox:
                EXPECT_EQ(PxGeometryType::eBOX, q.geometry) << c.what;
                EXPECT_EQ(PxVec3(0.5f, 1.5f, 2.5f), q.halfExtents) << c.what;
                EXPECT_EQ(PxVec3(4, 5, 6), q.pose.p) << c.what;
                EXPECT_EQ(PxQuat(0, 0.6f, 0, 0.8f), q.pose.q) << c.what;
                if (q.kind == "sweep")
                {
                    EXPECT_EQ(PxVec3(0.6f, 0, 0.8f), q.direction) << c.what;
                }
                break;
            case kSphere:
                EXPECT_EQ(PxGeometryType::eSPHERE, q.geometry) << c.what;
                EXPECT_EQ(1.25f, q.radius) << c.what;
                EXPECT_EQ(PxVec3(7, 8, 9), q.pose.p) << c.what;
                break;
            case kBody:
                // The geometry and pose come from the body's own box, not from an argument: half
                // extents of 0.5 at the body's position.
                EXPECT_EQ(PxGeometryType::eBOX, q.geometry) << c.what;
                EXPECT_EQ(PxVec3(0.5f, 0.5f, 0.5f), q.halfExtents) << c.what;
                EXPECT_EQ(PxVec3(10, 20, 30), q.pose.p) << c.what;
                EXPECT_EQ(PxVec3(0.6f, 0, 0.8f), q.direction) << c.what;
                break;
        }
    }
}

// Covers the three reasons the filter drops a candidate. The trigger cases show that an explicit
// choice in the call wins over the global setting in both directions.
TEST_F(PhysicsQueryTest, TriggersLayersAndBodiesThatDetectNoCollisionsAreFiltered)
{
    TestBoxCollider& trigger = StaticBox("Trigger", 0, true);
    const Ray ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    Script({Candidate(trigger, 2)});
    struct Case
    {
        bool globalSetting;
        int qti;
        bool reported;
    };
    const Case cases[] = {
        {false, kQueryTriggersGlobalSetting, false}, {false, kQueryTriggersHit, true}, {false, kQueryTriggersIgnore, false},
        {true, kQueryTriggersGlobalSetting, true},   {true, kQueryTriggersIgnore, false},
        // Values outside 0-2 follow the global setting.
        {true, 7, true},                              {false, -3, false},
    };
    for (const Case& c : cases)
    {
        // The global setting is changed for each case, and one raycast and one overlap are made,
        // because both kinds of query have to follow the same rule.
        manager->SetQueriesHitTriggers(c.globalSetting);
        EXPECT_EQ(c.reported, manager->RaycastTest(ray, 10, -1, (QueryTriggerInteraction)c.qti))
            << c.globalSetting << " " << c.qti;
        EXPECT_EQ(c.reported ? 1u : 0u, manager->OverlapSphere(Vector3f(), 1, -1, (QueryTriggerInteraction)c.qti).size());
    }
    manager->SetQueriesHitTriggers(false);

    // A shape on layer 5 under a mask without bit 5.
    TestBoxCollider& layer5 = StaticBox("Layer5", 5);
    Script({Candidate(layer5, 2)});
    // 0xFFFFFFDF is every bit except bit 5, so the only candidate is dropped. The mask 1 << 5 then
    // lets it through, which shows that the shape itself can be found.
    EXPECT_FALSE(manager->RaycastTest(ray, 10, (int)0xFFFFFFDFu, kQueryTriggersHit));
    EXPECT_TRUE(manager->RaycastAll(ray, 10, (int)0xFFFFFFDFu, kQueryTriggersHit).empty());
    EXPECT_TRUE(manager->RaycastTest(ray, 10, 1 << 5, kQueryTriggersHit));

    // A body whose detect-collisions switch is off.
    Orvel::GameObject& go = NewGameObject("Quiet");
    Rigidbody& body = AddBody(go);
    TestBoxCollider& box = AddBox(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    Script({Candidate(box, 2)});
    // Found first with the switch on, so that the misses below can only come from switching it
    // off. It hides the box from raycasts and overlaps alike.
    EXPECT_TRUE(manager->RaycastTest(ray, 10, -1, kQueryTriggersHit));
    body.SetDetectCollisions(false);
    EXPECT_FALSE(manager->RaycastTest(ray, 10, -1, kQueryTriggersHit));
    EXPECT_TRUE(manager->OverlapBox(Vector3f(), Vector3f(1, 1, 1), Quaternionf(), -1, kQueryTriggersHit).empty());
}

TEST_F(PhysicsQueryTest, BufferFormsStopAtTheirCapacityInTheLayersOrder)
{
    std::vector<fake::QueryCandidate> five;
    std::vector<TestBoxCollider*> boxes;
    for (int i = 0; i < 5; ++i)
    {
        boxes.push_back(&StaticBox("Box"));
        // The distances fall from 9 to 5, so the script order is the reverse of the sorted order
        // and any sorting would show.
        five.push_back(Candidate(*boxes.back(), 9.0f - i));
    }
    Script(five);
    const Ray ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    RaycastHit hits[2];
    // With room for two, the first two candidates are stored, at 9 and 8, although nearer ones
    // follow. A buffer form returns what it meets first, not the closest hits, and a full buffer
    // ends the query early.
    EXPECT_EQ(2, manager->RaycastNonAlloc(ray, hits, 2, 20, -1, kQueryTriggersGlobalSetting));
    EXPECT_EQ(boxes[0], hits[0].collider);
    EXPECT_EQ(boxes[1], hits[1].collider);
    EXPECT_EQ(9.0f, hits[0].distance);
    EXPECT_TRUE(Last().aborted);
    // Room for all five: the query runs to its end; the list is not sorted.
    RaycastHit room[5];
    EXPECT_EQ(5, manager->RaycastNonAlloc(ray, room, 5, 20, -1, kQueryTriggersGlobalSetting));
    EXPECT_FALSE(Last().aborted);
    // The list form does not sort either; callers that need the nearest hit first have to order
    // the results themselves.
    const PhysicsManager::HitResults& all = manager->RaycastAll(ray, 20, -1, kQueryTriggersGlobalSetting);
    ASSERT_EQ(5u, all.size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(9.0f - i, all[(size_t)i].distance);

    fake::ClearQueries();
    // A capacity of 0 returns before the layer is asked, for rays and for both casts.
    EXPECT_EQ(0, manager->RaycastNonAlloc(ray, hits, 0, 20, -1, kQueryTriggersGlobalSetting));
    EXPECT_EQ(0, manager->CapsuleCastNonAlloc(Vector3f(), Vector3f(), 1, Vector3f(1, 0, 0), hits, 0, 20, -1,
                                              kQueryTriggersGlobalSetting));
    EXPECT_EQ(0, manager->BoxCastNonAlloc(Vector3f(), Vector3f(1, 1, 1), Vector3f(1, 0, 0), hits, 0, Quaternionf(), 20, -1,
                                          kQueryTriggersGlobalSetting));
    EXPECT_TRUE(fake::Queries().empty());  // no query at capacity 0
    Collider* none[1] = {nullptr};
    // For overlaps only the result is checked at capacity 0: nothing is counted and the array is
    // not written.
    EXPECT_EQ(0, manager->OverlapSphereNonAlloc(Vector3f(), 1, none, 0, -1, kQueryTriggersGlobalSetting));
    EXPECT_EQ(nullptr, none[0]);
    Collider* one[1] = {nullptr};
    EXPECT_EQ(1, manager->OverlapBoxNonAlloc(Vector3f(), Vector3f(1, 1, 1), Quaternionf(), one, 1, -1,
                                             kQueryTriggersGlobalSetting));
    EXPECT_EQ(boxes[0], one[0]);
}

TEST_F(PhysicsQueryTest, CastsShapeTheirCapsuleAndConvertTheirHits)
{
    TestBoxCollider& box = StaticBox("Box");
    // A distance of 0 means the shapes overlap at the start. The position and u are given non-zero
    // values so that clearing them can be seen.
    fake::QueryCandidate start = Candidate(box, 0.0f);
    start.position = PxVec3(3, 3, 3);
    start.normal = PxVec3(0, 0, 1);
    start.u = 0.25f;
    Script({start});
    // End points that coincide: a sphere, turned by the constant quaternion.
    const PhysicsManager::HitResults& hits =
        manager->CapsuleCastAll(Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0.5f, Vector3f(0, 1, 0), 10, -1, kQueryTriggersGlobalSetting);
    EXPECT_EQ(0.0f, Last().halfHeight);
    // With no axis to follow, the rotation is a half turn about z. It maps +x to -x, so it is also
    // the right one for a capsule that points along -x, where a shortest-arc rotation has no
    // unique axis.
    EXPECT_EQ(PxQuat(0, 0, 1, 0), Last().pose.q);
    EXPECT_EQ(PxVec3(1, 1, 1), Last().pose.p);
    // A touch at distance 0 (overlap at the start): no point, no uv, normal kept.
    ASSERT_EQ(1u, hits.size());
    // The layer's position (3, 3, 3) must not get through, since a touch at the start has no
    // single contact point.
    EXPECT_EQ(Vector3f(0, 0, 0), hits[0].point);
    EXPECT_EQ(Vector3f(0, 0, 1), hits[0].normal);
    EXPECT_EQ(Vector2f(0, 0), hits[0].barycentricUV);
    EXPECT_EQ(0xFFFFFFFFu, hits[0].faceID);
    EXPECT_EQ(&box, hits[0].collider);
    // A capsule along -x also takes the constant quaternion; +y turns about z.
    manager->CapsuleTest(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f, -1, kQueryTriggersGlobalSetting);
    EXPECT_EQ(PxQuat(0, 0, 1, 0), Last().pose.q);
    // From +x to +y is a quarter turn about z, so z and w are sin 45 and cos 45.
    manager->CapsuleTest(Vector3f(0, 0, 0), Vector3f(0, 2, 0), 0.5f, -1, kQueryTriggersGlobalSetting);
    EXPECT_NEAR(0.70710678f, Last().pose.q.z, 1e-6f);
    EXPECT_NEAR(0.70710678f, Last().pose.q.w, 1e-6f);

    // Raycast hits keep the layer's barycentric coordinates; +infinity is
    // the largest float for rays and body sweeps, unchanged for casts.
    fake::QueryCandidate ahead = Candidate(box, 4.0f);
    ahead.u = 0.25f;
    ahead.v = 0.5f;
    Script({ahead});
    RaycastHit hit;
    // Infinity is replaced by the largest float before the layer sees it. The hit keeps u and v,
    // and its point is the candidate's (4, 1, 2).
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(), Vector3f(1, 0, 0)), kInf, hit, -1, kQueryTriggersGlobalSetting));
    EXPECT_EQ(kMaxFloat, Last().distance);
    EXPECT_EQ(Vector2f(0.25f, 0.5f), hit.barycentricUV);
    EXPECT_EQ(Vector3f(4, 1, 2), hit.point);
    EXPECT_EQ(4.0f, hit.distance);
    // The same candidate through a box cast: the infinite distance is passed on as it is, and u
    // and v are cleared because a sweep has no barycentric coordinates to offer.
    ASSERT_TRUE(manager->BoxCast(Vector3f(), Vector3f(1, 1, 1), Vector3f(1, 0, 0), Quaternionf(), kInf, hit, -1,
                                 kQueryTriggersGlobalSetting));
    EXPECT_EQ(kInf, Last().distance);
    EXPECT_EQ(Vector2f(0, 0), hit.barycentricUV);
    // A NaN distance reaches the layer as it is, which refuses it through the error stream.
    LogRecorder log;
    EXPECT_FALSE(manager->CapsuleCast(Vector3f(), Vector3f(), 1, Vector3f(1, 0, 0), std::nanf(""), hit, -1,
                                      kQueryTriggersGlobalSetting));
    EXPECT_TRUE(std::isnan(Last().distance));
    const std::vector<std::string> errors = Errors(log);
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("PxScene::sweep"));
}

// A body sweep takes no mask from the caller; the matrix row of the body's layer serves as the
// mask. The three candidates are ordered so that each nearer one has its own reason to be skipped.
TEST_F(PhysicsQueryTest, RigidbodySweepsUseTheLayerRowOfTheBodyAndNeverHitItself)
{
    manager->IgnoreCollision(3, 6, true);
    TestBoxCollider& onLayer6 = StaticBox("Six", 6);
    TestBoxCollider& onLayer0 = StaticBox("Zero", 0);
    Orvel::GameObject& go = NewGameObject("Body");
    go.SetLayer(3);
    Rigidbody& body = AddBody(go);
    TestBoxCollider& own = AddBox(go);
    own.SetupLayer();
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    Script({Candidate(own, 0.5f), Candidate(onLayer6, 1), Candidate(onLayer0, 2)});
    RaycastHit hit;
    // The own box at 0.5 is skipped because it belongs to the body, and the box at 1 because row 3
    // lacks bit 6. That leaves the box on layer 0 at distance 2.
    ASSERT_TRUE(body.SweepTest(Vector3f(0, -1, 0), kInf, kQueryTriggersGlobalSetting, hit));
    EXPECT_EQ(&onLayer0, hit.collider);
    EXPECT_EQ(kMaxFloat, Last().distance);
    const std::vector<RaycastHit>& all = body.SweepTestAll(Vector3f(0, -1, 0), 10, kQueryTriggersGlobalSetting);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(&onLayer0, all[0].collider);
    // Layers 3 and 6 collide again: the sweep sees both.
    manager->IgnoreCollision(3, 6, false);
    // Two hits and not three: lifting the ignore brings back layer 6, but the body's own box stays
    // out.
    EXPECT_EQ(2u, body.SweepTestAll(Vector3f(0, -1, 0), 10, kQueryTriggersGlobalSetting).size());
}

// ---- on Bullet -------------------------------------------------------------------------
class PhysicsBulletQueryTest : public PhysicsBulletTest
{
protected:
    // Builds a real collider for Bullet. The sizes are set before the component is attached, so
    // they are in place when Create picks the geometry. With a radius of 0 the half extents count,
    // and by default they give a unit box.
    TestShapeCollider& Shape(const char* name, const Vector3f& at, float radius, float halfHeight = 0.0f,
                             const Vector3f& halfExtents = Vector3f(0.5f, 0.5f, 0.5f))
    {
        Orvel::GameObject& go = NewGameObject(name);
        go.GetComponentTransform().SetPosition(at);
        TestShapeCollider* collider = static_cast<TestShapeCollider*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(TestShapeCollider, kMemBaseObject)()));
        collider->radius = radius;
        collider->halfHeight = halfHeight;
        collider->halfExtents = PxVec3(halfExtents.x, halfExtents.y, halfExtents.z);
        go.AddComponentInternal(collider);
        return *collider;
    }
};

// The expected distances follow from the shapes: the sphere is met at 10 - 1.5 = 8.5, or one unit
// off its axis at 10 - sqrt(2.25 - 1), about 8.88. The box is met at 10 - 3 = 7 and the capsule,
// lying across the ray, at 10 - 0.5 = 9.5.
TEST_F(PhysicsBulletQueryTest, RaycastDistancesMatchTheColliders)
{
    TestShapeCollider& sphere = Shape("Sphere", Vector3f(0, 0, 10), 1.5f);
    TestShapeCollider& box = Shape("Box", Vector3f(5, 0, 10), 0, 0, Vector3f(1, 2, 3));
    TestShapeCollider& capsule = Shape("Capsule", Vector3f(10, 0, 10), 0.5f, 1.0f);  // along x
    struct Case
    {
        Collider* collider;
        Ray ray;
        float expected;
    };
    const Case cases[] = {
        {&sphere, Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 8.5f},
        {&sphere, Ray(Vector3f(0, 1, 0), Vector3f(0, 0, 1)), 10.0f - std::sqrt(1.5f * 1.5f - 1.0f)},
        {&box, Ray(Vector3f(5, 0, 0), Vector3f(0, 0, 1)), 7.0f},
        {&capsule, Ray(Vector3f(10, 0, 0), Vector3f(0, 0, 1)), 9.5f},
        // Starting inside the sphere, which raycasts never report: the box.
        {&box, Ray(Vector3f(0, 0, 10), Vector3f(1, 0, 0)), 4.0f},
    };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        const bool found = manager->Raycast(c.ray, 100, hit, -1, kQueryTriggersGlobalSetting);
        ASSERT_TRUE(found) << c.expected;
        EXPECT_EQ(c.collider, hit.collider) << c.expected;
        EXPECT_NEAR(c.expected, hit.distance, 1e-3f);
        // None of these shapes is a mesh, so there is no face to name and the ID keeps its value
        // for none.
        EXPECT_EQ(0xFFFFFFFFu, hit.faceID);
        RaycastHit infinite;
        ASSERT_TRUE(manager->Raycast(c.ray, kInf, infinite, -1, kQueryTriggersGlobalSetting));
        RaycastHit largest;
        ASSERT_TRUE(manager->Raycast(c.ray, kMaxFloat, largest, -1, kQueryTriggersGlobalSetting));
        // An infinite ray and one of the largest float length must give the same hit byte for
        // byte, which holds only if infinity is replaced before the query.
        EXPECT_EQ(0, memcmp(&infinite, &largest, sizeof(RaycastHit)));
    }
    // Only a mesh has texture coordinates to blend. Any other collider, and a null one, gives
    // zero.
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexcoord(&sphere, Vector2f(0.5f, 0.5f), Vector3f(), 0, 0));
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexcoord(nullptr, Vector2f(0.5f, 0.5f), Vector3f(), 0, 0));
}

TEST_F(PhysicsBulletQueryTest, QueriesStartingInsideABoxFollowTheirForms)
{
    TestShapeCollider& box = Shape("Box", Vector3f(0, 0, 0), 0, 0, Vector3f(1, 1, 1));
    // Starts inside the box and leaves through the +x face. Rays do not report a shape they start
    // in, neither in the single form nor in the list.
    const Ray ray(Vector3f(0.2f, 0, 0), Vector3f(1, 0, 0));
    RaycastHit hit;
    EXPECT_FALSE(manager->Raycast(ray, 10, hit, -1, kQueryTriggersGlobalSetting));
    EXPECT_TRUE(manager->RaycastAll(ray, 10, -1, kQueryTriggersGlobalSetting).empty());
    const Vector3f p1(0, -0.2f, 0), p2(0, 0.2f, 0), dir(1, 0, 0);
    // The forms part here for a start inside a shape: the single-hit cast skips the box, while the
    // list form reports it at distance 0 with no point. Code that moves from one to the other has
    // to handle that extra hit.
    EXPECT_FALSE(manager->CapsuleCast(p1, p2, 0.3f, dir, 10, hit, -1, kQueryTriggersGlobalSetting));
    const PhysicsManager::HitResults& all = manager->CapsuleCastAll(p1, p2, 0.3f, dir, 10, -1, kQueryTriggersGlobalSetting);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(&box, all[0].collider);
    EXPECT_EQ(0.0f, all[0].distance);
    EXPECT_EQ(Vector3f(0, 0, 0), all[0].point);
    EXPECT_EQ(Vector2f(0, 0), all[0].barycentricUV);
    EXPECT_TRUE(manager->CapsuleTest(p1, p2, 0.3f, -1, kQueryTriggersGlobalSetting));
    // The sphere at 1.2 with radius 0.3 reaches down to 0.9, inside the face at 1. At 1.4 it
    // reaches only 1.1 and misses.
    EXPECT_TRUE(manager->SphereTest(Vector3f(1.2f, 0, 0), 0.3f, -1, kQueryTriggersGlobalSetting));
    EXPECT_FALSE(manager->SphereTest(Vector3f(1.4f, 0, 0), 0.3f, -1, kQueryTriggersGlobalSetting));
    EXPECT_EQ(1u, manager->OverlapSphere(Vector3f(1.2f, 0, 0), 0.3f, -1, kQueryTriggersGlobalSetting).size());
    // From outside, the single-hit cast meets the face.
    ASSERT_TRUE(manager->BoxCast(Vector3f(-5, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), dir, Quaternionf(), 10, hit, -1,
                                 kQueryTriggersGlobalSetting));
    // The front of the moving box starts at -4.5 and the face is at -1, so it travels 3.5. The
    // normal points back against the sweep.
    EXPECT_NEAR(3.5f, hit.distance, 2e-3f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 1e-3f);
}

// The body has a second collider on a child object, placed below its own box and so directly in
// the path of the sweep. A filter that knew only the body's own game object would report the child
// first.
TEST_F(PhysicsBulletQueryTest, RigidbodySweepsNeverReportTheBodysOwnColliders)
{
    Shape("Floor", Vector3f(0, -1, 0), 0, 0, Vector3f(5, 0.5f, 5));
    Orvel::GameObject& go = NewGameObject("Body");
    go.GetComponentTransform().SetPosition(Vector3f(0, 2, 0));
    Rigidbody& body = AddBody(go);
    AddBox(go);
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&go.GetComponentTransform(), Transform::kKeepWorldPose);
    child.GetComponentTransform().SetLocalPosition(Vector3f(0, -1, 0));
    AddBox(child);
    // Waking the body gathers both boxes on its actor; the shape count is checked next because the
    // sweep goes over each of them.
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(2u, body.GetActor()->getNbShapes());
    RaycastHit hit;
    ASSERT_TRUE(body.SweepTest(Vector3f(0, -1, 0), 10, kQueryTriggersGlobalSetting, hit));
    // The child's box (bottom at 0.5) meets the floor's top (-0.5) after 1.
    EXPECT_NEAR(1.0f, hit.distance, 2e-3f);
    EXPECT_NE(&go, hit.collider->GetGameObjectPtr());
    EXPECT_NE(&child, hit.collider->GetGameObjectPtr());
    const std::vector<RaycastHit>& all = body.SweepTestAll(Vector3f(0, -1, 0), 10, kQueryTriggersGlobalSetting);
    // One hit for each box of the body, so the floor appears twice: after 1 from the child's box
    // and after 2 from the body's own. Callers may see the same collider more than once.
    ASSERT_EQ(2u, all.size());  // each of the body's boxes meets the floor
    for (const RaycastHit& h : all)
        EXPECT_EQ("Floor", std::string(h.collider->GetGameObject().GetName()));
}

// ---- engine raycast interface -----------------------------------------------------------
BatchedRaycast Segment(uint32_t index, const Vector3f& from, const Vector3f& to)
{
    // The index given here is only the caller's label; the results name a ray by its position in
    // the array instead.
    return BatchedRaycast{index, from, to, 0.1f};
}

// Cleaning up the class takes the interface away and setting it up again brings a new one, so a
// pointer kept across the two must not be used. The class is left set up for the fixture's own
// tear-down.
TEST_F(PhysicsBulletQueryTest, TheRaycastInterfaceLivesFromClassSetUpToCleanUp)
{
    ASSERT_NE(nullptr, dynamic_cast<PhysXRaycast*>(GetRaycastInterface()));
    PhysicsManager::CleanupClass();
    EXPECT_EQ(nullptr, GetRaycastInterface());
    PhysicsManager::InitializeClass();
    EXPECT_NE(nullptr, GetRaycastInterface());
}

TEST_F(PhysicsBulletQueryTest, BatchedRaycastsHitTheNearestNonTriggerShape)
{
    // The wall's near face is at 9.5. The screen stands in front of it as a trigger, so it would
    // be the nearest hit if triggers counted.
    TestShapeCollider& wall = Shape("Wall", Vector3f(10, 0, 0), 0, 0, Vector3f(0.5f, 2, 2));
    TestShapeCollider& screen = Shape("Screen", Vector3f(5, 0, 0), 0, 0, Vector3f(0.5f, 2, 2));
    screen.SetIsTrigger(true);
    Orvel::GameObject& bodyGo = NewGameObject("Body");
    bodyGo.GetComponentTransform().SetPosition(Vector3f(0, 10, 0));
    Rigidbody& body = AddBody(bodyGo);
    TestBoxCollider& bodyBox = AddBox(bodyGo);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    // A kinematic body is not moved by gravity, so its box stays where the third ray expects it.
    body.SetIsKinematic(true);
    IRaycast& raycast = *GetRaycastInterface();

    dynamic_array<BatchedRaycast, 4> rays;
    rays.push_back(Segment(7, Vector3f(0, 0, 0), Vector3f(20, 0, 0)));      // through the trigger to the wall
    rays.push_back(Segment(8, Vector3f(0, 50, 50), Vector3f(1, 50, 50)));   // far from everything
    rays.push_back(Segment(9, Vector3f(0, 10, -5), Vector3f(0, 10, 5)));    // into the body's box
    rays.push_back(Segment(10, Vector3f(10, 0, 0), Vector3f(10, 0, 0)));    // too short
    dynamic_array<BatchedRaycastResult, 4> results(rays.size(), BatchedRaycastResult());
    // Triggers are asked for, yet the first ray still passes through the screen. Rays without a
    // hit leave no entry, so the results are packed: four rays give two.
    const int count = raycast.BatchIntersect(rays, results, 0xFFFFFFFFu, true, 16, kQueryTriggersHit, false);
    ASSERT_EQ(2, count);
    // The first ray was labelled 7 and the third 9, but the results say 0 and 2, their positions
    // in the array.
    EXPECT_EQ(0u, results[0].rayIndex);
    EXPECT_EQ(wall.GetInstanceID(), results[0].colliderInstanceID);
    // Without a body, the collider's own ID stands in the body field, so that field always names
    // an object for a hit.
    EXPECT_EQ(wall.GetInstanceID(), results[0].bodyInstanceID);
    EXPECT_NEAR(9.5f, results[0].point.x, 1e-3f);
    EXPECT_NEAR(-1.0f, results[0].normal.x, 1e-3f);
    EXPECT_EQ(2u, results[1].rayIndex);
    EXPECT_EQ(bodyBox.GetInstanceID(), results[1].colliderInstanceID);
    EXPECT_EQ(body.GetInstanceID(), results[1].bodyInstanceID);
    EXPECT_NEAR(-0.5f, results[1].point.z, 1e-3f);
    // Dynamic shapes left out, or none allowed at all.
    EXPECT_EQ(1, raycast.BatchIntersect(rays, results, 0xFFFFFFFFu, false, 16, kQueryTriggersHit, false));
    EXPECT_EQ(0, raycast.BatchIntersect(rays, results, 0xFFFFFFFFu, true, 0, kQueryTriggersHit, false));
    dynamic_array<BatchedRaycast, 4> far;
    far.push_back(Segment(0, Vector3f(100, 100, 100), Vector3f(101, 100, 100)));
    EXPECT_EQ(0, raycast.BatchIntersect(far, results, 0xFFFFFFFFu, true, 16, kQueryTriggersHit, false));
}

TEST_F(PhysicsBulletQueryTest, BatchedRaycastsFromInsideHitOnlyWithInteriorCollisions)
{
    TestShapeCollider& box = Shape("Box", Vector3f(0, 0, 0), 0, 0, Vector3f(1, 1, 1));
    IRaycast& raycast = *GetRaycastInterface();
    dynamic_array<BatchedRaycast, 4> rays;
    // Starts inside the box at x = 0.5 and leaves through its +z face.
    rays.push_back(Segment(0, Vector3f(0.5f, 0, 0), Vector3f(0.5f, 0, 5)));
    dynamic_array<BatchedRaycastResult, 4> results(1, BatchedRaycastResult());
    EXPECT_EQ(0, raycast.BatchIntersect(rays, results, 0xFFFFFFFFu, true, 4, kQueryTriggersGlobalSetting, false));
    // With the last argument true the ray hits the box it starts in, and the point reported is the
    // start itself, not the place where it leaves.
    ASSERT_EQ(1, raycast.BatchIntersect(rays, results, 0xFFFFFFFFu, true, 4, kQueryTriggersGlobalSetting, true));
    EXPECT_EQ(box.GetInstanceID(), results[0].colliderInstanceID);
    EXPECT_EQ(Vector3f(0.5f, 0, 0), results[0].point);
}

TEST_F(PhysicsBulletQueryTest, RaycastAllAppendsAndHitsNameTheBodysGameObject)
{
    Shape("Near", Vector3f(0, 0, 3), 0.5f);
    Orvel::GameObject& bodyGo = NewGameObject("Body");
    bodyGo.GetComponentTransform().SetPosition(Vector3f(0, 0, 8));
    Rigidbody& body = AddBody(bodyGo);
    Orvel::GameObject& child = NewGameObject("Child");
    // The child's box sits at the body's position but on another game object, so the test can tell
    // whether a hit names the collider's object or the body's.
    child.GetComponentTransform().SetParent(&bodyGo.GetComponentTransform(), Transform::kKeepWorldPose);
    child.GetComponentTransform().SetLocalPosition(Vector3f(0, 0, 0));
    TestBoxCollider& childBox = AddBox(child);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    body.SetIsKinematic(true);
    ASSERT_EQ(&body, childBox.GetRigidbody());
    IRaycast& raycast = *GetRaycastInterface();

    dynamic_array<RaycastHit, 8> hits;
    // An empty hit is already in the list. It has to survive as the first entry, which gives 3 in
    // all with the sphere and the child's box.
    hits.push_back(RaycastHit());
    raycast.RaycastAll(Ray(Vector3f(), Vector3f(0, 0, 1)), 20, -1, kQueryTriggersGlobalSetting, hits);
    ASSERT_EQ(3u, hits.size());
    EXPECT_EQ(nullptr, hits[0].collider);
    // A hit without a collider names no game object, so callers have to expect null.
    EXPECT_EQ(nullptr, raycast.GetGameObjectForRaycastHit(hits[0]));
    RaycastHit nearest;
    // Starts at z = 5, beyond the sphere that ends at 3.5, so only the child's box lies ahead. The
    // hit keeps the child's collider but the game object given for it is the body's.
    ASSERT_TRUE(raycast.Raycast(Ray(Vector3f(0, 0, 5), Vector3f(0, 0, 1)), 20, -1, kQueryTriggersGlobalSetting, nearest));
    EXPECT_EQ(&childBox, nearest.collider);
    EXPECT_EQ(&bodyGo, raycast.GetGameObjectForRaycastHit(nearest));
    ASSERT_TRUE(raycast.Raycast(Ray(Vector3f(), Vector3f(0, 0, 1)), 20, -1, kQueryTriggersGlobalSetting, nearest));
    // This collider has no body, so its own game object is returned.
    EXPECT_EQ("Near", std::string(raycast.GetGameObjectForRaycastHit(nearest)->GetName()));
}

TEST_F(PhysicsQueryTest, BroadPhaseKeepsHeightFieldsAtTheEndWhateverTheCut)
{
    TestBoxCollider& a = StaticBox("A");
    TestBoxCollider& b = StaticBox("B");
    TestBoxCollider& hidden = StaticBox("Hidden", 9);  // off the mask
    TestBoxCollider& field = StaticBox("Field", 9);    // off the mask too: height fields are always taken
    // Only the type that the fake shape reports is changed; it is still a box collider and can be
    // compared as one.
    fake::SetReportedGeometryType(*field.m_Shape, PxGeometryType::eHEIGHTFIELD);
    // The height field comes second, ahead of B. Finding it last in the output therefore shows
    // that it was moved.
    Script({Candidate(a, 0), Candidate(field, 0), Candidate(hidden, 0), Candidate(b, 0)});
    const AABB box(Vector3f(), Vector3f(10, 10, 10));
    struct Case
    {
        int maxCount;
        std::vector<Collider*> expected;
    };
    // A height field takes a place at the end even when that pushes an ordinary shape out: with
    // room for one, A has to give way. With room for five there are still three, since the hidden
    // box is off the mask.
    const Case cases[] = {
        {1, {&field}},
        {2, {&a, &field}},
        {3, {&a, &b, &field}},
        {5, {&a, &b, &field}},
    };
    for (const Case& c : cases)
    {
        PxOverlapHit out[5];
        // 0xFFFFFDFF is every bit except bit 9, the layer of both the hidden box and the height
        // field. Only the box is dropped by it.
        const int n = PhysXRaycast::GetShapes(box, c.maxCount, out, 0xFFFFFDFFu, true, kQueryTriggersGlobalSetting);
        ASSERT_EQ((int)c.expected.size(), n) << c.maxCount;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c.expected[(size_t)i], static_cast<Collider*>(out[i].shape->userData)) << c.maxCount << " " << i;
    }
    // The boxes around the shapes are their world bounds, a little grown.
    dynamic_array<PxOverlapHit> shapes(2, PxOverlapHit());
    dynamic_array<AABB> boxes(2, AABB());
    // The mask of -1 admits the hidden box too, but the limit is 2, so A and the height field fill
    // the output. The arrays are sized to that limit beforehand.
    ASSERT_EQ(2, PhysXRaycast::BroadPhaseCulling(shapes, boxes, MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), -1, true, 2,
                                                 kQueryTriggersGlobalSetting));
    EXPECT_EQ(Vector3f(0, 0, 0), boxes[0].m_Center);
    // Half the box's size is 0.5 and the bounds are grown by 0.00001, so a ray that runs along a
    // face is not lost to rounding.
    EXPECT_NEAR(0.50001f, boxes[0].m_Extent.x, 1e-7f);
    EXPECT_EQ(&field, static_cast<Collider*>(shapes[1].shape->userData));
}

TEST_F(PhysicsQueryTest, TexcoordsOfAMeshHitBlendTheTrianglesCoordinates)
{
    Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    // A unit square made of two triangles, with texture coordinates equal to x and y. A blended
    // coordinate can be read as a point on the square.
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 4);
    const Vector2f first[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->SetUv(0, first, 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    // Triangle 1 is (0, 2, 3): t0 (1 - u - v) + t2 u + t3 v.
    EXPECT_EQ(Vector2f(0.25f, 0.75f), InterpolateTriangleTexcoord(*mesh, 1, Vector2f(0.25f, 0.5f), 0));
    // No second channel: channel 1 reads the first.
    EXPECT_EQ(Vector2f(0.25f, 0.75f), InterpolateTriangleTexcoord(*mesh, 1, Vector2f(0.25f, 0.5f), 1));
    const Vector2f second[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    mesh->SetUv(1, second, 4);
    // Triangle 0 is (0, 1, 2). In the second channel, (2, 0) times 0.5 plus (2, 2) times 0.25
    // gives (1.5, 0.5). The first channel gives half of that in the next line, so the channels are
    // not mixed up.
    EXPECT_EQ(Vector2f(1.5f, 0.5f), InterpolateTriangleTexcoord(*mesh, 0, Vector2f(0.5f, 0.25f), 1));
    EXPECT_EQ(Vector2f(0.75f, 0.25f), InterpolateTriangleTexcoord(*mesh, 0, Vector2f(0.5f, 0.25f), 0));
    // A triangle the mesh does not have.
    EXPECT_EQ(Vector2f(0, 0), InterpolateTriangleTexcoord(*mesh, 2, Vector2f(0.5f, 0.25f), 0));
}

TEST_F(PhysicsBulletQueryTest, CommonQueriesAllocateNothing)
{
    // A grid of eight by five boxes, 2 apart. The ray at z = 0.1 runs through the first row and
    // meets its eight boxes.
    for (int i = 0; i < 40; ++i)
        Shape("Box", Vector3f((float)(i % 8) * 2.0f, 0, (float)(i / 8) * 2.0f), 0, 0, Vector3f(0.5f, 0.5f, 0.5f));
    Orvel::GameObject& go = NewGameObject("Body");
    go.GetComponentTransform().SetPosition(Vector3f(0, 5, 0));
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    const Ray ray(Vector3f(-1, 0, 0.1f), Vector3f(1, 0, 0));
    const Vector3f down(0, -1, 0);
    RaycastHit hit;
    RaycastHit hits[4];
    Collider* colliders[4];
    // A mix of single, list, buffer, yes/no and body forms, so each kind of result storage is
    // used. It returns the last sweep's count: the body falls onto the one box below it.
    auto queries = [&] {
        manager->RaycastTest(ray, 100, -1, kQueryTriggersGlobalSetting);
        manager->Raycast(ray, 100, hit, -1, kQueryTriggersGlobalSetting);
        manager->RaycastAll(ray, 100, -1, kQueryTriggersGlobalSetting);
        manager->RaycastNonAlloc(ray, hits, 4, 100, -1, kQueryTriggersGlobalSetting);
        manager->CapsuleCast(Vector3f(0, 3, 0), Vector3f(2, 3, 0), 0.3f, down, 10, hit, -1, kQueryTriggersGlobalSetting);
        manager->CapsuleCastAll(Vector3f(0, 3, 0), Vector3f(4, 3, 0), 0.3f, down, 10, -1, kQueryTriggersGlobalSetting);
        manager->BoxCastNonAlloc(Vector3f(0, 3, 0), Vector3f(3, 0.2f, 3), down, hits, 4, Quaternionf(), 10, -1,
                                 kQueryTriggersGlobalSetting);
        manager->SphereTest(Vector3f(2, 0, 2), 1, -1, kQueryTriggersGlobalSetting);
        manager->OverlapSphere(Vector3f(2, 0, 2), 3, -1, kQueryTriggersGlobalSetting);
        manager->OverlapBoxNonAlloc(Vector3f(2, 0, 2), Vector3f(2, 2, 2), Quaternionf(), colliders, 4, -1,
                                    kQueryTriggersGlobalSetting);
        manager->SweepRigidbodyTest(*body.GetActor(), down, 10, hit, -1, kQueryTriggersGlobalSetting);
        return manager->SweepRigidbodyTestAll(*body.GetActor(), down, 10, -1, kQueryTriggersGlobalSetting).size();
    };
    // Buffers may grow during this first run, and a count of 1 confirms that the queries really
    // find something. Measuring without it would count that growth.
    ASSERT_EQ(1u, queries());  // once to settle every buffer
    ASSERT_EQ(8u, manager->RaycastAll(ray, 100, -1, kQueryTriggersGlobalSetting).size());
    // The counter belongs to this thread and counts requests, so even memory freed again straight
    // away would raise it.
    const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
    queries();
    EXPECT_EQ(before, MemoryManager::GetThreadAllocationRequestCount());
}

TEST_F(PhysicsBulletQueryTest, NonFiniteQueryArgumentsAreRefusedByTheLayerWithoutHits)
{
    Shape("Box", Vector3f(0, 0, 0), 0, 0, Vector3f(1, 1, 1));
    const float nan = std::nanf("");
    const Vector3f bad(nan, 0, 0), far(kInf, 0, 0), down(0, -1, 0), above(0, 5, 0);
    RaycastHit hit;
    RaycastHit hits[2];
    Collider* colliders[2];
    // Each entry puts one NaN or infinity into a different argument: origin, direction, distance,
    // radius, end point, centre or extents. Bools and sizes are cast to int so that one comparison
    // with 0 serves them all.
    const std::function<int()> queries[] = {
        [&] { return (int)manager->Raycast(Ray(bad, down), 10, hit, -1, kQueryTriggersGlobalSetting); },
        [&] { return (int)manager->Raycast(Ray(above, far), 10, hit, -1, kQueryTriggersGlobalSetting); },
        [&] { return (int)manager->RaycastAll(Ray(above, down), nan, -1, kQueryTriggersGlobalSetting).size(); },
        [&] { return manager->RaycastNonAlloc(Ray(far, down), hits, 2, 10, -1, kQueryTriggersGlobalSetting); },
        [&] { return (int)manager->CapsuleCast(above, above, nan, down, 10, hit, -1, kQueryTriggersGlobalSetting); },
        [&] { return (int)manager->CapsuleCastAll(above, far, 0.5f, down, 10, -1, kQueryTriggersGlobalSetting).size(); },
        [&] { return (int)manager->BoxCast(above, far, down, Quaternionf(), 10, hit, -1, kQueryTriggersGlobalSetting); },
        [&] { return (int)manager->BoxCast(above, Vector3f(1, 1, 1), bad, Quaternionf(), 10, hit, -1, kQueryTriggersGlobalSetting); },
        [&] { return (int)manager->BoxTest(Vector3f(), Vector3f(1, nan, 1), Quaternionf(), -1, kQueryTriggersGlobalSetting); },
        [&] { return (int)manager->SphereTest(bad, 1, -1, kQueryTriggersGlobalSetting); },
        [&] { return (int)manager->OverlapSphere(Vector3f(), kInf, -1, kQueryTriggersGlobalSetting).size(); },
        [&] { return manager->OverlapBoxNonAlloc(Vector3f(), Vector3f(kInf, 1, 1), Quaternionf(), colliders, 2, -1,
                                                 kQueryTriggersGlobalSetting); },
        [&] { return (int)manager->CapsuleTest(above, Vector3f(0, nan, 0), 1, -1, kQueryTriggersGlobalSetting); },
    };
    int index = 0;
    for (const auto& query : queries)
    {
        // A new recorder for each query. Exactly one error is expected, so a bad value must be
        // neither passed over in silence nor reported twice. The index in the messages tells which
        // entry failed.
        LogRecorder log;
        EXPECT_EQ(0, query()) << index;
        EXPECT_EQ(1u, Errors(log).size()) << index;
        ++index;
    }
}
}
