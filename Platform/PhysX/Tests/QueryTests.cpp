// Scene queries on Bullet and on the fake back end: raycasts, sweeps,
// overlaps, filtering, hit callbacks, rigid-body sweeps and batched raycasts.
#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Platform/PhysX/PhysXInternal.h"
#include "Platform/PhysX/Tests/PhysXFixture.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace physx_test
{
namespace
{

/// A filter whose answers a test chooses; it records what it was asked.
class ScriptedFilter : public PxQueryFilterCallback
{
public:
    // The shape is recorded before the answer is worked out, so preShapes also lists the shapes
    // that were rejected. With no script set, everything blocks.
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        preShapes.push_back(shape);
        return pre ? pre(shape) : PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        ++postCalls;
        // The cast holds for raycast and sweep hits, which carry a location. An overlap hit has
        // none, so post must not be scripted for overlap queries.
        return post ? post(static_cast<const PxLocationHit&>(hit)) : PxQueryHitType::eBLOCK;
    }
    std::function<PxQueryHitType::Enum(const PxShape*)> pre;
    std::function<PxQueryHitType::Enum(const PxLocationHit&)> post;
    std::vector<const PxShape*> preShapes;
    int postCalls = 0;
};

/// Collects every touch it is handed; stops after `limit` batches.
template<class Hit>
struct Collect : PxHitCallback<Hit>
{
    // The base is built before storage, but it is merely handed the address. capacity must not
    // exceed the 8 elements of storage; a smaller one makes the buffer fill up sooner and forces
    // more batches.
    explicit Collect(PxU32 capacity) : PxHitCallback<Hit>(storage, capacity) {}
    PxAgain processTouches(const Hit* buffer, PxU32 n) override
    {
        ++batches;
        all.insert(all.end(), buffer, buffer + n);
        // Returning false ends the query. With limit = 1 the first batch makes this 1 < 1, so
        // nothing more is delivered.
        return batches < limit;
    }
    Hit storage[8];
    std::vector<Hit> all;
    int batches = 0;
    int limit = 1000;
};

class PhysXQueryTest : public PhysXTest
{
protected:
    // Sets no filter data, so a test that filters by layer has to add it to the shape itself.
    PxRigidStatic* AddStatic(const PxGeometry& g, const PxTransform& pose, PxShapeFlags flags = 3 | 8)
    {
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        actor->createShape(g, *material, flags);
        scene->addActor(*actor);
        return actor;
    }
    // Gives the first shape only, or null for an actor without shapes.
    static PxShape* ShapeOf(PxRigidActor* actor)
    {
        PxShape* s = nullptr;
        actor->getShapes(&s, 1);
        return s;
    }
    // Counts from the start of the test, because each test gets a fixture of its own. Other error
    // codes are left out.
    int InvalidErrors() const
    {
        int n = 0;
        for (int c : errors.codes)
            n += c == PxErrorCode::eINVALID_PARAMETER ? 1 : 0;
        return n;
    }
};

// One shape at a time stands at x = 10 and a ray from the origin along +x must stop at its near
// surface: 10 - 1.5 = 8.5 for the sphere, 10 - 1 = 9 for the box.
TEST_F(PhysXQueryTest, RaycastDistancesMatchTheShapes)
{
    struct Case
    {
        const char* what;
        const PxGeometry* geometry;
        PxTransform pose;
        float expected;
        PxVec3 normal;
    };
    const PxSphereGeometry sphere(1.5f);
    const PxBoxGeometry box(1, 2, 3);
    const PxCapsuleGeometry capsule(0.5f, 2.0f);
    // A capsule lies along x by default and would be met at its cap, at 10 - 2 - 0.5 = 7.5. The
    // quarter turn stands it upright, so the ray meets the side at 10 - 0.5 = 9.5.
    const PxQuat quarterZ(1.5707963f, PxVec3(0, 0, 1));
    const Case cases[] = {
        {"sphere", &sphere, PxTransform(PxVec3(10, 0, 0)), 8.5f, PxVec3(-1, 0, 0)},
        {"box", &box, PxTransform(PxVec3(10, 0, 0)), 9.0f, PxVec3(-1, 0, 0)},
        // A capsule along y (x turned onto y), hit on its side.
        {"capsule", &capsule, PxTransform(PxVec3(10, 0, 0), quarterZ), 9.5f, PxVec3(-1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        PxRigidStatic* actor = AddStatic(*c.geometry, c.pose);
        PxRaycastBuffer hit;
        ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, hit)) << c.what;
        ASSERT_TRUE(hit.hasBlock) << c.what;
        EXPECT_NEAR(hit.block.distance, c.expected, 1e-3f) << c.what;
        // The ray starts at the origin with a unit direction along x, so the x of the hit point
        // equals the distance.
        EXPECT_NEAR(hit.block.position.x, c.expected, 1e-3f) << c.what;
        EXPECT_NEAR(hit.block.normal.x, c.normal.x, 1e-3f) << c.what;
        EXPECT_EQ(hit.block.actor, actor) << c.what;
        EXPECT_EQ(hit.block.shape, ShapeOf(actor)) << c.what;
        // Shapes without triangles report this value in place of a face index.
        EXPECT_EQ(hit.block.faceIndex, 0xFFFFFFFFu) << c.what;
        // Too short, or aimed past it: no hit.
        EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), c.expected - 0.01f, hit)) << c.what;
        EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(-1, 0, 0), 100, hit)) << c.what;
        // The next shape takes the same place, so this one must be gone before the next round or
        // the ray could meet it first.
        actor->release();
    }
}

// Starting at (0.2, 0, 0) inside the box, the ray has no entry surface. The hit then gets distance
// zero and, as its normal, the reversed ray direction: (0, 1, 0) gives (0, -1, 0). Both are
// compared exactly.
TEST_F(PhysXQueryTest, ARayStartingInsideHitsAtDistanceZero)
{
    AddStatic(PxBoxGeometry(1, 1, 1), PxTransform(PxVec3(0, 0, 0)));
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0.2f, 0, 0), PxVec3(0, 1, 0), 10, hit));
    EXPECT_EQ(hit.block.distance, 0.0f);
    EXPECT_EQ(hit.block.normal, PxVec3(0, -1, 0));
}

TEST_F(PhysXQueryTest, BlocksCutOffTheTouchesBehindThemAndFlagsChooseActors)
{
    // Boxes at x = 5 (static), 10 (dynamic), 15 (static).
    PxRigidStatic* near = AddStatic(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(5, 0, 0)));
    PxRigidDynamic* middle = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(10, 0, 0));
    // Kinematic bodies still count as dynamic for queries: the first query finds this one through
    // eDYNAMIC and the static-only query does not.
    middle->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxRigidStatic* far = AddStatic(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(15, 0, 0)));
    ScriptedFilter filter;
    // The answer depends on the shape alone, so the same filter serves all the queries below and
    // the flags make the difference between them.
    filter.pre = [&](const PxShape* s) { return s == ShapeOf(middle) ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH; };
    Collect<PxRaycastHit> hits(8);
    const PxQueryFilterData all(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER);
    // The near faces lie at 4.5, 9.5 and 14.5. The block at 9.5 keeps the touch at 4.5 and
    // discards the one at 14.5.
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, hits, PxHitFlag::eDEFAULT, all, &filter));
    ASSERT_TRUE(hits.hasBlock);
    EXPECT_EQ(hits.block.actor, middle);
    ASSERT_EQ(hits.all.size(), 1u);  // the far touch lies behind the block
    EXPECT_EQ(hits.all[0].actor, near);

    // Static shapes only: both touches, no block.
    Collect<PxRaycastHit> statics(8);
    const PxQueryFilterData staticOnly(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    // The middle box is not a candidate here, so its blocking answer never comes up and the far
    // box is no longer hidden.
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, statics, PxHitFlag::eDEFAULT, staticOnly, &filter));
    EXPECT_FALSE(statics.hasBlock);
    EXPECT_EQ(statics.all.size(), 2u);
    for (const PxRaycastHit& h : statics.all)
        EXPECT_TRUE(h.actor == near || h.actor == far);

    // No block: the block counts as a touch. Any hit: the first hit is the answer.
    Collect<PxRaycastHit> touches(8);
    // The bits 1, 2 and 4 are the static, dynamic and pre-filter flags named above. Without a
    // block nothing shortens the ray, so all three boxes are delivered.
    const PxQueryFilterData noBlock(PxFilterData(), 1 | 2 | 4 | PxQueryFlag::eNO_BLOCK);
    scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, touches, PxHitFlag::eDEFAULT, noBlock, &filter);
    EXPECT_FALSE(touches.hasBlock);
    EXPECT_EQ(touches.all.size(), 3u);
    // This buffer has no room for touches, so the answer arrives as the block. Which box is found
    // first is left open, hence the check of hasBlock alone.
    PxRaycastBuffer any;
    const PxQueryFilterData anyHit(PxFilterData(), 1 | 2 | 4 | PxQueryFlag::eANY_HIT);
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, any, PxHitFlag::eDEFAULT, anyHit, &filter));
    EXPECT_TRUE(any.hasBlock);

    // A post-filter that drops the middle box lets the far touch through.
    filter.post = [&](const PxLocationHit& h) { return h.actor == middle ? PxQueryHitType::eNONE : PxQueryHitType::eTOUCH; };
    Collect<PxRaycastHit> post(8);
    // The added 8 switches the post-filter on. It runs after the pre-filter has accepted a shape
    // and has the last word: the middle box goes from block to none.
    const PxQueryFilterData withPost(PxFilterData(), 1 | 2 | 4 | 8);
    scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, post, PxHitFlag::eDEFAULT, withPost, &filter);
    EXPECT_FALSE(post.hasBlock);
    EXPECT_EQ(post.all.size(), 2u);
    // The earlier queries ran without the post-filter flag, so all three calls stem from this one
    // query, one for each box.
    EXPECT_EQ(filter.postCalls, 3);
}

// Five touching boxes stand in a row at x = 2, 4, 6, 8 and 10. The same query runs with a callback
// that wants more, one that stops, and a buffer that can just keep its storage.
TEST_F(PhysXQueryTest, AFullTouchBufferIsHandedOverAndStopsTheQueryWhenAsked)
{
    for (int i = 0; i < 5; ++i)
        AddStatic(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(2.0f + 2.0f * i, 0, 0)));
    ScriptedFilter filter;
    filter.pre = [](const PxShape*) { return PxQueryHitType::eTOUCH; };
    const PxQueryFilterData data(PxFilterData(), 7);
    // Room for two touches: each time the storage is full, processTouches is called and the
    // storage is used again.
    Collect<PxRaycastHit> goOn(2);
    scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, goOn, PxHitFlag::eDEFAULT, data, &filter);
    EXPECT_EQ(goOn.all.size(), 5u);
    EXPECT_EQ(goOn.batches, 3);  // 2 + 2 + the last one
    Collect<PxRaycastHit> stop(2);
    // The callback refuses after the first full batch, so three of the five boxes are never handed
    // over.
    stop.limit = 1;
    scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, stop, PxHitFlag::eDEFAULT, data, &filter);
    EXPECT_EQ(stop.all.size(), 2u);
    EXPECT_EQ(stop.batches, 1);
    // A plain buffer keeps what fits.
    PxRaycastHit storage[3];
    PxRaycastBuffer buffer(storage, 3);
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, buffer, PxHitFlag::eDEFAULT, data, &filter));
    EXPECT_EQ(buffer.getNbTouches(), 3u);
    // Any-hits are the touches plus the block, so the equal counts also show that there is no
    // block.
    EXPECT_EQ(buffer.getNbAnyHits(), 3u);
}

// Each shape starts at the origin and moves along +x towards a box whose near face is at x = 9.
// The distance is the way the shape's centre travels, while the hit position is the point on the
// box.
TEST_F(PhysXQueryTest, SweepsMeetTheFirstSurfaceAndReportInitialOverlapAtDistanceZero)
{
    AddStatic(PxBoxGeometry(1, 1, 1), PxTransform(PxVec3(10, 0, 0)));
    struct Case
    {
        const char* what;
        const PxGeometry* geometry;
        float expected;  // box face at x = 9 minus the swept shape's reach along x
    };
    const PxSphereGeometry sphere(0.5f);
    // The reach is half height plus radius, 1.0 + 0.25, which gives an expected distance of 9 -
    // 1.25 = 7.75.
    const PxCapsuleGeometry capsule(0.25f, 1.0f);  // along x: reaches 1.25
    const PxBoxGeometry box(0.5f, 0.2f, 0.2f);
    const Case cases[] = {{"sphere", &sphere, 8.5f}, {"capsule", &capsule, 7.75f}, {"box", &box, 8.5f}};
    for (const Case& c : cases)
    {
        PxSweepBuffer hit;
        ASSERT_TRUE(scene->sweep(*c.geometry, PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 0, 0), 100, hit)) << c.what;
        EXPECT_NEAR(hit.block.distance, c.expected, 2e-3f) << c.what;
        EXPECT_NEAR(hit.block.normal.x, -1.0f, 1e-3f) << c.what;
        EXPECT_NEAR(hit.block.position.x, 9.0f, 2e-3f) << c.what;
        // An infinite distance is a sweep without limit.
        EXPECT_TRUE(scene->sweep(*c.geometry, PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 0, 0), kInf, hit)) << c.what;
        // Stops 0.05 short of contact: the sphere, for one, travels 8.45 of the 8.5 it would need.
        EXPECT_FALSE(scene->sweep(*c.geometry, PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 0, 0), c.expected - 0.05f, hit)) << c.what;
        // From inside the box.
        ASSERT_TRUE(scene->sweep(*c.geometry, PxTransform(PxVec3(10, 0.2f, 0)), PxVec3(0, 0, 1), 5, hit)) << c.what;
        EXPECT_EQ(hit.block.distance, 0.0f) << c.what;
        EXPECT_EQ(hit.block.normal, PxVec3(0, 0, -1)) << c.what;
    }
    // Guards the infinite sweeps above: they have to succeed without reporting an error either.
    EXPECT_EQ(InvalidErrors(), 0);
}

// The box ends at x = 1 and the ball begins at x = 5. Each geometry is placed in or across the gap
// between them, and the query must return exactly the actors it reaches.
TEST_F(PhysXQueryTest, OverlapsFindTheShapesTheGeometryTouches)
{
    PxRigidStatic* box = AddStatic(PxBoxGeometry(1, 1, 1), PxTransform(PxVec3(0, 0, 0)));
    PxRigidStatic* ball = AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(6, 0, 0)));
    PxOverlapHit storage[4];
    struct Case
    {
        const char* what;
        const PxGeometry* geometry;
        PxTransform pose;
        std::vector<PxRigidActor*> found;
    };
    // From x = 2.5 the small sphere covers 2.1 to 2.9 and meets nothing; the large one starts at
    // 0.9 and enters the box, but ends at 4.1, short of the ball.
    const PxSphereGeometry small(0.4f), large(1.6f);
    // At x = 1.2 the upright slab spans 1.1 to 1.3 and misses the box. Turned by 45 degrees, its
    // middle plane is x + y = 1.2, which cuts the box's face at (1, 0.2).
    const PxBoxGeometry slab(0.1f, 3, 3);
    // Lies along x from 2.5 - 3.2 = -0.7 to 2.5 + 3.2 = 5.7, so it ends inside both shapes.
    const PxCapsuleGeometry rod(0.2f, 3.0f);
    const Case cases[] = {
        {"sphere between", &small, PxTransform(PxVec3(2.5f, 0, 0)), {}},
        {"sphere reaching the box", &large, PxTransform(PxVec3(2.5f, 0, 0)), {box}},
        {"slab beside the box", &slab, PxTransform(PxVec3(1.2f, 0, 0)), {}},
        {"slab turned into the box", &slab, PxTransform(PxVec3(1.2f, 0, 0), PxQuat(0.785398f, PxVec3(0, 0, 1))), {box}},
        {"rod through both", &rod, PxTransform(PxVec3(2.5f, 0, 0)), {box, ball}},
    };
    for (const Case& c : cases)
    {
        PxOverlapBuffer hits(storage, 4);
        // Without the no-block flag an unfiltered overlap would end up as a single block. With it,
        // each shape found becomes a touch that can be counted.
        const PxQueryFilterData touches(PxFilterData(), 3 | PxQueryFlag::eNO_BLOCK);
        EXPECT_EQ(scene->overlap(*c.geometry, c.pose, hits, touches), !c.found.empty()) << c.what;
        ASSERT_EQ(hits.getNbTouches(), c.found.size()) << c.what;
        // The order of the touches is not part of the contract, so each one is looked up in the
        // expected list.
        for (PxU32 i = 0; i < hits.getNbTouches(); ++i)
            EXPECT_NE(std::find(c.found.begin(), c.found.end(), hits.getTouch(i).actor), c.found.end()) << c.what;
    }
}

TEST_F(PhysXQueryTest, QueriesSeeBodiesWhereTheStepLeftThem)
{
    AddFloor();
    PxRigidDynamic* ball = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 5, 0));
    // Falling 4.5 units takes about 0.96 s, and 60 steps of 0.02 s make 1.2 s, so the ball has
    // reached the floor by now.
    Step(60);
    const float y = ball->getGlobalPose().p.y;
    ASSERT_LT(y, 1.0f);
    PxRaycastBuffer hit;
    // Restricted to dynamic actors, so the floor cannot answer in the ball's place.
    const PxQueryFilterData dynamicOnly(PxFilterData(), PxQueryFlag::eDYNAMIC);
    ASSERT_TRUE(scene->raycast(PxVec3(0, 10, 0), PxVec3(0, -1, 0), 20, hit, PxHitFlag::eDEFAULT, dynamicOnly));
    // The ray comes from above and meets the top of the ball, one radius over its centre. A query
    // still using the starting pose would report 5.5.
    EXPECT_NEAR(hit.block.position.y, y + 0.5f, 1e-3f);
}

// Convex pairs take several perturbed contact points a step, but a sphere's
// pairs one: the perturbed points of a sphere lie off its lowest point and
// pushed a ball dropped straight down sideways as it settled.
TEST_F(PhysXQueryTest, ABallDroppedStraightOntoTheFloorSettlesWhereItFell)
{
    AddFloor();
    PxRigidDynamic* ball = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 5, 0));
    // 2.4 s: roughly one second of falling, the rest to settle. A sideways push from the contacts
    // would add up over that time and show in x or z.
    Step(120);
    const PxVec3 p = ball->getGlobalPose().p;
    EXPECT_LT(p.y, 1.0f);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
}

TEST_F(PhysXQueryTest, NonFiniteArgumentsAreRefusedWithAnInvalidParameterError)
{
    AddStatic(PxBoxGeometry(1, 1, 1), PxTransform(PxVec3(0, 0, 0)));
    PxRaycastBuffer ray;
    PxSweepBuffer sweep;
    PxOverlapBuffer overlap;
    const PxVec3 origin(0, 5, 0), down(0, -1, 0);
    // Wrapped in functions so that the loop can run them one by one and watch the error count
    // after each. A zero direction and a negative distance are in the list too: both are finite,
    // yet refused.
    const std::function<bool()> queries[] = {
        [&] { return scene->raycast(PxVec3(kNaN, 5, 0), down, 10, ray); },
        [&] { return scene->raycast(origin, PxVec3(0, kInf, 0), 10, ray); },
        [&] { return scene->raycast(origin, PxVec3(0, 0, 0), 10, ray); },
        [&] { return scene->raycast(origin, down, kNaN, ray); },
        [&] { return scene->raycast(origin, down, -1, ray); },
        [&] { return scene->sweep(PxSphereGeometry(kNaN), PxTransform(origin), down, 10, sweep); },
        [&] { return scene->sweep(PxBoxGeometry(1, kInf, 1), PxTransform(origin), down, 10, sweep); },
        [&] { return scene->sweep(PxSphereGeometry(1), PxTransform(PxVec3(0, kInf, 0)), down, 10, sweep); },
        [&] { return scene->sweep(PxSphereGeometry(1), PxTransform(origin), down, kNaN, sweep); },
        [&] { return scene->sweep(PxCapsuleGeometry(1, kNaN), PxTransform(origin), down, 10, sweep); },
        [&] { return scene->overlap(PxSphereGeometry(kInf), PxTransform(origin), overlap); },
        [&] { return scene->overlap(PxBoxGeometry(kNaN, 1, 1), PxTransform(origin), overlap); },
    };
    int expected = 0;
    for (const auto& query : queries)
    {
        // The number printed on a failure is the zero-based place of the query in the list.
        EXPECT_FALSE(query()) << expected;
        // Exactly one error for each refused query: none swallowed, and none reported twice.
        EXPECT_EQ(InvalidErrors(), ++expected);
    }
    // An infinite raycast distance is no error.
    EXPECT_TRUE(scene->raycast(origin, down, kInf, ray));
    EXPECT_EQ(InvalidErrors(), expected);
}

/// A buffer of four touches that counts the queries finished through it.
template<class Hit>
struct CountingBuffer : PxHitBuffer<Hit>
{
    CountingBuffer() : PxHitBuffer<Hit>(storage, 4) {}
    // Called once at the end of a query that was carried out, whether it hit anything or not.
    void finalizeQuery() override { ++finalized; }
    Hit storage[4];
    int finalized = 0;
};

// The same three buffers serve the whole test, so an answer left over from an earlier query would
// show. The finalized counts prove that a query on an empty scene still completes instead of
// returning without a word to the buffer.
TEST_F(PhysXQueryTest, AScenesQueriesWithoutActorsAnswerNothingAndStillCheckTheirArguments)
{
    CountingBuffer<PxRaycastHit> ray;
    CountingBuffer<PxSweepHit> sweep;
    CountingBuffer<PxOverlapHit> overlap;
    const PxVec3 origin(0, 5, 0), down(0, -1, 0);
    const PxQueryFilterData touches(PxFilterData(), 3 | PxQueryFlag::eNO_BLOCK);
    // The braces evaluate from left to right, so the results stand in the order raycast, sweep,
    // overlap. Each call finalizes each buffer once.
    const auto queryAll = [&] {
        return std::vector<bool>{scene->raycast(origin, down, 10, ray), scene->sweep(PxSphereGeometry(0.5f), PxTransform(origin), down, 10, sweep),
                                 scene->overlap(PxBoxGeometry(1, 6, 1), PxTransform(origin), overlap, touches)};
    };
    // Runs the queries itself, so the count passed in must already include this call.
    const auto expectNothing = [&](const char* what, int finalized) {
        EXPECT_EQ(queryAll(), std::vector<bool>(3, false)) << what;
        EXPECT_FALSE(ray.hasBlock) << what;
        EXPECT_FALSE(sweep.hasBlock) << what;
        EXPECT_EQ(0u, ray.getNbTouches()) << what;
        EXPECT_EQ(0u, overlap.getNbTouches()) << what;
        EXPECT_EQ(finalized, ray.finalized) << what;
        EXPECT_EQ(finalized, sweep.finalized) << what;
        EXPECT_EQ(finalized, overlap.finalized) << what;
    };
    expectNothing("a new scene", 1);

    // Bad arguments are refused whether or not the scene holds anything.
    EXPECT_FALSE(scene->raycast(PxVec3(kNaN, 5, 0), down, 10, ray));
    // Refused queries do not finalize their buffers: the counts are still 1 after these three.
    EXPECT_FALSE(scene->sweep(PxSphereGeometry(kNaN), PxTransform(origin), down, 10, sweep));
    EXPECT_FALSE(scene->overlap(PxBoxGeometry(kNaN, 1, 1), PxTransform(origin), overlap));
    EXPECT_EQ(3, InvalidErrors());

    // An actor makes the same queries hit; the earlier answers are replaced
    // when it is gone again, removed or released.
    PxRigidStatic* box = AddStatic(PxBoxGeometry(1, 1, 1), PxTransform(PxVec3(0, 0, 0)));
    // The ray falls from y = 5 to the top face at y = 1, a distance of 4. The sphere stops one
    // radius earlier, at 3.5, and the overlap box reaches from y = -1 to 11.
    EXPECT_EQ(queryAll(), std::vector<bool>(3, true));
    EXPECT_TRUE(ray.hasBlock);
    EXPECT_NEAR(ray.block.distance, 4.0f, 1e-4f);
    EXPECT_TRUE(sweep.hasBlock);
    EXPECT_NEAR(sweep.block.distance, 3.5f, 1e-3f);
    ASSERT_EQ(1u, overlap.getNbTouches());
    EXPECT_EQ(box, overlap.getTouch(0).actor);
    scene->removeActor(*box);
    // One for the new scene, one for the queries that hit and one for this call. The refused
    // queries add nothing.
    expectNothing("after the removal", 3);
    scene->addActor(*box);
    EXPECT_EQ(queryAll(), std::vector<bool>(3, true));
    box->release();
    // Two more than before: the queries after the box was added again, and this call. The box was
    // released while still in the scene, which has to take it out as well.
    expectNothing("after the release", 5);
    EXPECT_EQ(3, InvalidErrors());
}

// The body has a sphere at its origin and a box two units ahead, and the wall's face is at x =
// 9.5. The sweep moves both shapes and reports which of them made the hit.
TEST_F(PhysXQueryTest, LinearSweepsMoveEveryShapeOfTheBodyAndLeaveFilteringToTheCaller)
{
    PxRigidStatic* wall = AddStatic(PxBoxGeometry(0.5f, 5, 5), PxTransform(PxVec3(10, 0, 0)));
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    body->createShape(PxSphereGeometry(0.5f), *material);
    PxShape* ahead = body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
    // Its front face is at 2 + 0.5 = 2.5, so this shape reaches the wall after 7 units while the
    // sphere needs 9.
    ahead->setLocalPose(PxTransform(PxVec3(2, 0, 0)));
    scene->addActor(*body);

    class SkipSelf : public PxQueryFilterCallback
    {
    public:
        explicit SkipSelf(PxRigidActor* self) : m_Self(self) {}
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor* actor, PxHitFlags&) override
        {
            // Told apart by the actor, not the shape, so all the shapes of the moving body are
            // ignored together.
            return actor == m_Self ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }
        PxRigidActor* m_Self;
    } skipSelf(body);
    const PxQueryFilterData prefilter(PxFilterData(), 7);
    PxSweepHit hit;
    // Starts at a value no shape of this body has, so a call that leaves the index unwritten is
    // noticed.
    PxU32 index = 99;
    ASSERT_TRUE(PxRigidBodyExt::linearSweepSingle(*body, *scene, PxVec3(1, 0, 0), 100, PxHitFlag::eDEFAULT, hit, index,
                                                  prefilter, &skipSelf));
    EXPECT_EQ(index, 1u);  // the box ahead meets the wall first
    EXPECT_EQ(hit.actor, wall);
    EXPECT_NEAR(hit.distance, 9.5f - 2.5f, 2e-3f);
    // Unfiltered, the body overlaps itself at the start.
    ASSERT_TRUE(PxRigidBodyExt::linearSweepSingle(*body, *scene, PxVec3(1, 0, 0), 100, PxHitFlag::eDEFAULT, hit, index));
    EXPECT_EQ(hit.actor, body);
    EXPECT_EQ(hit.distance, 0.0f);

    class TouchOthers : public SkipSelf
    {
    public:
        using SkipSelf::SkipSelf;
        // Keeps the base's decision about the body itself and turns its block into a touch, so
        // that the wall stops neither shape and both hits are collected.
        PxQueryHitType::Enum preFilter(const PxFilterData& d, const PxShape* s, const PxRigidActor* a, PxHitFlags& f) override
        {
            return SkipSelf::preFilter(d, s, a, f) == PxQueryHitType::eNONE ? PxQueryHitType::eNONE : PxQueryHitType::eTOUCH;
        }
    } touchOthers(body);
    PxSweepHit touches[4];
    PxU32 indices[4];
    PxSweepHit block;
    // The block index and the overflow flag start with the opposite of what is expected, which
    // shows that the call writes both even when there is no block and no overflow.
    PxI32 blockIndex = 7;
    bool overflow = true;
    const PxU32 n = PxRigidBodyExt::linearSweepMultiple(*body, *scene, PxVec3(1, 0, 0), 100, PxHitFlag::eDEFAULT, touches,
                                                        indices, 4, block, blockIndex, overflow, prefilter, &touchOthers);
    // One touch for each shape of the body, both against the same wall. indices[i] tells which
    // shape touches[i] belongs to, and they come in shape order, not by distance: 9 before 7.
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(blockIndex, -1);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 1u);
    EXPECT_NEAR(touches[0].distance, 9.0f, 2e-3f);
    EXPECT_NEAR(touches[1].distance, 7.0f, 2e-3f);
    // With room for one touch the return value is the number stored, not the number found;
    // overflow tells that something was left out.
    EXPECT_EQ(PxRigidBodyExt::linearSweepMultiple(*body, *scene, PxVec3(1, 0, 0), 100, PxHitFlag::eDEFAULT, touches, indices,
                                                  1, block, blockIndex, overflow, prefilter, &touchOthers),
              1u);
    EXPECT_TRUE(overflow);
}

PxQueryHitType::Enum LayerShader(PxFilterData query, PxFilterData object, const void* data, PxU32 size, PxHitFlags&)
{
    // The constant block holds one word: the layers that block.
    const PxU32 blocking = size == sizeof(PxU32) ? *static_cast<const PxU32*>(data) : 0;
    // The query and the object must share a layer. With query 3 and blocking 2, an object on layer
    // 1 is a touch and one on layer 2 a block; with query 1 the latter is not hit at all.
    if ((query.word0 & object.word0) == 0)
        return PxQueryHitType::eNONE;
    return (object.word0 & blocking) ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH;
}

TEST_F(PhysXQueryTest, BatchedRaycastsAnswerEachQueuedRayThroughThePreFilterShader)
{
    // Query filter data is kept apart from the simulation filter data and is what the shader
    // receives as object. The near faces are at 2.5 on layer 1 and 5.5 on layer 2.
    ShapeOf(AddStatic(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(3, 0, 0))))->setQueryFilterData(PxFilterData(1, 0, 0, 0));
    ShapeOf(AddStatic(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(6, 0, 0))))->setQueryFilterData(PxFilterData(2, 0, 0, 0));
    PxRaycastQueryResult results[3];
    // Shared by all the queued rays. The three of them produce two touches in total, so four
    // places are enough.
    PxRaycastHit touchBuffer[4];
    const PxU32 blocking = 2;
    // Room for three raycasts, matching the length of results, which gets one entry for each ray
    // in the order of queueing.
    PxBatchQueryDesc desc(3);
    desc.preFilterShader = LayerShader;
    desc.filterShaderData = const_cast<PxU32*>(&blocking);
    desc.filterShaderDataSize = sizeof(PxU32);
    desc.queryMemory.userRaycastResultBuffer = results;
    desc.queryMemory.userRaycastTouchBuffer = touchBuffer;
    desc.queryMemory.raycastTouchBufferSize = 4;
    PxBatchQuery* batch = scene->createBatchQuery(desc);
    ASSERT_NE(batch, nullptr);
    const PxQueryFilterData flags(PxFilterData(3, 0, 0, 0), 7);
    // Never read: only the addresses matter, as marks that tie a result back to its ray.
    int tags[3];
    batch->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, 4, PxHitFlag::eDEFAULT, flags, &tags[0]);
    // Asks for layer 1 alone, so the blocking box on layer 2 is filtered out and just the touch
    // remains.
    batch->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, 4, PxHitFlag::eDEFAULT, PxQueryFilterData(PxFilterData(1, 0, 0, 0), 7), &tags[1]);
    // Passes five units above both boxes. A miss still has to fill its entry, including the user
    // data.
    batch->raycast(PxVec3(0, 5, 0), PxVec3(1, 0, 0), 100, 4, PxHitFlag::eDEFAULT, flags, &tags[2]);
    // The calls above only queue the rays; the results may be read after this one.
    batch->execute();
    EXPECT_TRUE(results[0].hasBlock);
    EXPECT_NEAR(results[0].block.distance, 5.5f, 1e-3f);
    ASSERT_EQ(results[0].nbTouches, 1u);
    // The first box touches at 2.5, in front of the block at 5.5, so the block does not cut it
    // off.
    EXPECT_NEAR(results[0].touches[0].distance, 2.5f, 1e-3f);
    EXPECT_EQ(results[0].userData, &tags[0]);
    EXPECT_EQ(results[0].queryStatus, PxBatchQueryStatus::eSUCCESS);
    EXPECT_FALSE(results[1].hasBlock);
    EXPECT_EQ(results[1].nbTouches, 1u);
    EXPECT_EQ(results[2].getNbAnyHits(), 0u);
    EXPECT_EQ(results[2].userData, &tags[2]);
    batch->release();
}

// Queries reach other Bullet shapes through Bullet's own tests: a two-triangle
// quad (y = 0, x and z in 0..1, facing +y) stands in for a mesh shape here.
TEST_F(PhysXQueryTest, MeshShapesReportTheirTriangleAndBarycentricCoordinates)
{
    // Static storage, because Bullet's vertex array keeps pointers to these numbers instead of
    // copying them. The order 0, 1, 2 turns from +z to +x, which makes the face normal point along
    // +y.
    static const float vertices[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
    static const int indices[] = {0, 1, 2, 0, 2, 3};
    btTriangleIndexVertexArray mesh(2, const_cast<int*>(indices), 3 * sizeof(int), 4, const_cast<float*>(vertices),
                                    3 * sizeof(float));
    PxRigidStatic* actor = AddStatic(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(0, 0, 0)));
    internal::ShapeImpl* shape = static_cast<internal::ShapeImpl*>(ShapeOf(actor));
    // The type has to change together with the Bullet shape, or the layer would go on treating the
    // shape as a box.
    shape->m_Type = PxGeometryType::eTRIANGLEMESH;
    shape->m_Bt.reset(new btBvhTriangleMeshShape(&mesh, true));
    // The actor's compound was put together with the box; the rebuild makes it take up the mesh
    // before the first query.
    shape->m_Actor->RebuildCompound();

    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0.25f, 5, 0.75f), PxVec3(0, -1, 0), 10, hit, 0xF));
    EXPECT_NEAR(hit.block.distance, 5.0f, 1e-4f);
    EXPECT_EQ(hit.block.faceIndex, 0u);
    // u weighs the second corner and v the third. Here x = v = 0.25 and z = u + v = 0.75, which
    // leaves u = 0.5.
    EXPECT_NEAR(hit.block.u, 0.5f, 1e-4f);
    EXPECT_NEAR(hit.block.v, 0.25f, 1e-4f);
    EXPECT_NEAR(hit.block.normal.y, 1.0f, 1e-4f);
    // On the other side of the diagonal, where x is greater than z, the second triangle is met.
    ASSERT_TRUE(scene->raycast(PxVec3(0.75f, 5, 0.25f), PxVec3(0, -1, 0), 10, hit, 0xF));
    EXPECT_EQ(hit.block.faceIndex, 1u);
    // From behind: one-sided unless both sides are asked for.
    EXPECT_FALSE(scene->raycast(PxVec3(0.25f, -5, 0.75f), PxVec3(0, 1, 0), 10, hit, 0xF));
    // The same ray with the bit 0x80 added, which asks for hits on back faces.
    EXPECT_TRUE(scene->raycast(PxVec3(0.25f, -5, 0.75f), PxVec3(0, 1, 0), 10, hit, 0x8F));
    // Sweeps and overlaps meet the triangles too.
    PxSweepBuffer sweep;
    ASSERT_TRUE(scene->sweep(PxSphereGeometry(0.1f), PxTransform(PxVec3(0.5f, 5, 0.5f)), PxVec3(0, -1, 0), 10, sweep));
    // The centre starts at y = 5 and stops one radius above the plane, at y = 0.1. It comes down
    // on the diagonal that both triangles share.
    EXPECT_NEAR(sweep.block.distance, 4.9f, 2e-3f);
    PxOverlapBuffer overlap;
    // From y = 0.05 the sphere reaches down to -0.05 and crosses the plane; from 0.2 it ends at
    // 0.1 and stays clear.
    EXPECT_TRUE(scene->overlap(PxSphereGeometry(0.1f), PxTransform(PxVec3(0.5f, 0.05f, 0.5f)), overlap));
    EXPECT_FALSE(scene->overlap(PxSphereGeometry(0.1f), PxTransform(PxVec3(0.5f, 0.2f, 0.5f)), overlap));
    // The Bullet shape refers to the local vertex array, so the actor is released here while that
    // array still exists.
    actor->release();
}

// Runs the fixture on the fake back end, where the hits come from a script and not from geometry.
// A test can then check what the layer passes on and how it filters, apart from any collision
// arithmetic.
class PhysXFakeQueryTest : public PhysXQueryTest
{
protected:
    void SetUp() override
    {
        // The switch has to be on while the fixture creates its objects. It is turned off again
        // right after, so that it does not leak into other tests.
        fake::UseFakeBackend(true);
        PhysXTest::SetUp();
        fake::UseFakeBackend(false);
        // The record of queries is shared between tests, so it is emptied both before and after
        // each one.
        fake::ClearQueries();
    }
    void TearDown() override
    {
        fake::ClearQueries();
        PhysXTest::TearDown();
    }
};

TEST_F(PhysXFakeQueryTest, ScriptedCandidatesPassThroughTheFilterInOrderAndQueriesAreRecorded)
{
    PxRigidStatic* a = AddStatic(PxBoxGeometry(1, 1, 1), PxTransform(PxVec3(0, 0, 0)));
    PxRigidDynamic* b = AddBody(PxSphereGeometry(1), PxVec3(50, 0, 0));
    // The script decides the distances, not the scene: the body stands at x = 50, off the ray, and
    // is still reported at 7.
    std::vector<fake::QueryCandidate> candidates(3);
    candidates[0].shape = ShapeOf(b);
    candidates[0].distance = 7;
    candidates[0].faceIndex = 12;
    candidates[1].shape = ShapeOf(a);
    candidates[1].distance = 3;
    candidates[2].shape = ShapeOf(a);
    candidates[2].distance = 30;  // beyond the ray
    fake::ScriptQueryCandidates(*scene, candidates);

    ScriptedFilter filter;
    filter.pre = [](const PxShape*) { return PxQueryHitType::eTOUCH; };
    Collect<PxRaycastHit> hits(8);
    const PxQueryFilterData data(PxFilterData(1, 2, 3, 4), 7);
    EXPECT_TRUE(scene->raycast(PxVec3(1, 2, 3), PxVec3(0, 1, 0), 20, hits, 0x8F, data, &filter));
    // The candidate at 30 lies beyond the ray's 20 and is dropped. The other two keep the script's
    // order, 7 before 3.
    ASSERT_EQ(hits.all.size(), 2u);  // not sorted
    EXPECT_EQ(hits.all[0].distance, 7.0f);
    EXPECT_EQ(hits.all[0].faceIndex, 12u);
    EXPECT_EQ(hits.all[1].distance, 3.0f);
    // The filter is also asked about the candidate that is out of range, so the distance check
    // comes after it.
    EXPECT_EQ(filter.preShapes.size(), 3u);
    ASSERT_EQ(fake::Queries().size(), 1u);
    const fake::Query& q = fake::Queries()[0];
    EXPECT_EQ(q.kind, "raycast");
    EXPECT_EQ(q.origin, PxVec3(1, 2, 3));
    EXPECT_EQ(q.direction, PxVec3(0, 1, 0));
    EXPECT_EQ(q.distance, 20.0f);
    EXPECT_EQ(q.hitFlags, 0x8Fu);
    EXPECT_EQ(q.filterData.data, PxFilterData(1, 2, 3, 4));
    EXPECT_EQ(q.filterData.flags, 7u);
    EXPECT_TRUE(q.hasFilterCallback);
    // Counts what reached the callback, not the three candidates the script offered.
    EXPECT_EQ(q.touchesDelivered, 2);
    EXPECT_FALSE(q.aborted);

    // Static only: the dynamic candidate is not offered. Overlaps take every candidate.
    PxOverlapHit storage[4];
    PxOverlapBuffer overlaps(storage, 4);
    scene->overlap(PxBoxGeometry(1, 2, 3), PxTransform(PxVec3(4, 5, 6)), overlaps, PxQueryFilterData(PxFilterData(), 1 | 4), &filter);
    // Both are candidates of the static box. An overlap has no length, so the one scripted at 30
    // counts here.
    EXPECT_EQ(overlaps.getNbTouches(), 2u);
    const fake::Query& o = fake::Queries().back();
    EXPECT_EQ(o.kind, "overlap");
    EXPECT_EQ(o.geometry, PxGeometryType::eBOX);
    EXPECT_EQ(o.halfExtents, PxVec3(1, 2, 3));
    EXPECT_EQ(o.pose.p, PxVec3(4, 5, 6));

    PxSweepBuffer sweep;
    // The default filter data lets both static and dynamic candidates in. The last argument is the
    // inflation, and the infinite distance must arrive in the record unchanged.
    scene->sweep(PxCapsuleGeometry(0.5f, 2), PxTransform(PxVec3(1, 1, 1)), PxVec3(1, 0, 0), kInf, sweep, 0xF, PxQueryFilterData(), nullptr, nullptr, 0.25f);
    const fake::Query& s = fake::Queries().back();
    EXPECT_EQ(s.kind, "sweep");
    EXPECT_EQ(s.geometry, PxGeometryType::eCAPSULE);
    EXPECT_EQ(s.radius, 0.5f);
    EXPECT_EQ(s.halfHeight, 2.0f);
    EXPECT_EQ(s.distance, kInf);
    EXPECT_EQ(s.inflation, 0.25f);
    EXPECT_FALSE(s.hasFilterCallback);
    EXPECT_TRUE(sweep.hasBlock);  // without a filter every hit blocks: the nearest
    // The smallest of 7, 3 and 30, although it is second in the script.
    EXPECT_EQ(sweep.block.distance, 3.0f);
}

// Compares bit for bit, so even a last-digit difference fails. Three scalars are compared because
// the fourth of a btVector3 is padding. The size check comes first and leaves this function on a
// mismatch, before b is read past its end.
void ExpectSameVectors(const btAlignedObjectArray<btVector3>& a, const btAlignedObjectArray<btVector3>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&a[i], &b[i], 3 * sizeof(btScalar))) << what << " " << i;
}

// Boxes of a size made one after another share their faces and edges; each
// must still have exactly the features Bullet computes for its size, also
// once the boxes it shared them with are gone.
TEST_F(PhysXQueryTest, BoxShapesHaveTheFeaturesOfTheirOwnSize)
{
    auto expectFeaturesOfItsSize = [](PxShape* shape, const PxVec3& size, const char* what) {
        btBoxShape fresh(btVector3(size.x, size.y, size.z));
        // Setting the margin changes the extents a Bullet box stores, so it has to come before the
        // features are computed from them.
        fresh.setMargin(0.0f);
        fresh.initializePolyhedralFeatures();
        const btConvexPolyhedron* want = fresh.getConvexPolyhedron();
        // Valid because the shapes checked here are created from box geometry.
        const btConvexPolyhedron* got =
            static_cast<btBoxShape*>(static_cast<internal::ShapeImpl*>(shape)->m_Bt.get())->getConvexPolyhedron();
        ASSERT_NE(want, nullptr) << what;
        ASSERT_NE(got, nullptr) << what;
        ExpectSameVectors(want->m_vertices, got->m_vertices, what);
        ExpectSameVectors(want->m_uniqueEdges, got->m_uniqueEdges, what);
        ASSERT_EQ(want->m_faces.size(), got->m_faces.size()) << what;
        for (int f = 0; f < want->m_faces.size(); ++f)
        {
            // The corner indices are compared in order, so the winding of each face has to match
            // too, not just its set of corners.
            const btFace &a = want->m_faces[f], &b = got->m_faces[f];
            ASSERT_EQ(a.m_indices.size(), b.m_indices.size()) << what << " face " << f;
            for (int i = 0; i < a.m_indices.size(); ++i)
                EXPECT_EQ(a.m_indices[i], b.m_indices[i]) << what << " face " << f;
            EXPECT_EQ(0, std::memcmp(a.m_plane, b.m_plane, sizeof(a.m_plane))) << what << " face " << f;
        }
        EXPECT_EQ(0, std::memcmp(&want->m_localCenter, &got->m_localCenter, 3 * sizeof(btScalar))) << what;
        EXPECT_EQ(0, std::memcmp(&want->m_extents, &got->m_extents, 3 * sizeof(btScalar))) << what;
        EXPECT_EQ(0, std::memcmp(&want->mC, &got->mC, 3 * sizeof(btScalar))) << what;
        EXPECT_EQ(0, std::memcmp(&want->mE, &got->mE, 3 * sizeof(btScalar))) << what;
        EXPECT_EQ(want->m_radius, got->m_radius) << what;
    };
    // Entries 0, 1 and 3 are equal, with another size in between. Entry 4 differs from them in z
    // by the smallest step a float can make above 0.5, so a lookup that compared sizes with a
    // tolerance would give it the wrong features.
    const PxVec3 sizes[] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.25f, 2.0f, 1.0f}, {0.5f, 0.5f, 0.5f},
                            {0.5f, 0.5f, 0.50000006f}, {3.0f, 0.001f, 7.0f}, {3.0f, 0.001f, 7.0f}};
    // Never added to the scene, so TearDown would not find it; the test releases it itself.
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    std::vector<PxShape*> shapes;
    for (const PxVec3& size : sizes)
    {
        shapes.push_back(actor->createShape(PxBoxGeometry(size), *material, 3));
        ASSERT_NE(shapes.back(), nullptr);
        expectFeaturesOfItsSize(shapes.back(), size, "made");
    }
    // The first of a shared pair goes, then the last size's both.
    actor->detachShape(*shapes[0]);
    expectFeaturesOfItsSize(shapes[1], sizes[1], "after the first box of its size went");
    // After these two no box of that size is left. The check that follows looks at a box of a
    // different size, which must not suffer from it.
    actor->detachShape(*shapes[5]);
    actor->detachShape(*shapes[6]);
    expectFeaturesOfItsSize(shapes[3], sizes[3], "after the last size went");
    // A size whose last box is gone has to get correct features afresh when it comes back.
    expectFeaturesOfItsSize(actor->createShape(PxBoxGeometry(sizes[6]), *material, 3), sizes[6], "made again");
    actor->release();
}

// Shapes added to an actor and moved on it change only their own child of the
// actor's compound: the children, their order and the bounds must be what a
// rebuild from the shapes makes.
TEST_F(PhysXQueryTest, AddedAndMovedShapesLeaveTheCompoundARebuildWouldMake)
{
    // Plain floats without padding, so that two children can be compared with memcmp: nine for the
    // rotation, row by row, then three for the position.
    struct Child
    {
        const btCollisionShape* shape;
        float transform[12];
    };
    auto snapshot = [](const btCompoundShape& compound, std::vector<Child>& children, btVector3& lo, btVector3& hi) {
        children.clear();
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
        {
            Child c;
            c.shape = compound.getChildShape(i);
            const btTransform& t = compound.getChildTransform(i);
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    c.transform[3 * r + k] = t.getBasis()[r][k];
            for (int k = 0; k < 3; ++k)
                c.transform[9 + k] = t.getOrigin()[k];
            children.push_back(c);
        }
        // With the identity transform this gives the bounds in the compound's own space.
        compound.getAabb(btTransform::getIdentity(), lo, hi);
    };
    const struct
    {
        const char* name;
        bool dynamic;
        PxTransform centreOfMass;
    } cases[] = {
        {"static actor", false, PxTransform(PxVec3(0, 0, 0))},
        {"dynamic actor with its centre of mass moved", true, PxTransform(PxVec3(0.5f, -1, 2), PxQuat(0.3f, PxVec3(0, 1, 0)))},
    };
    for (const auto& c : cases)
    {
        PxRigidActor* actor = c.dynamic ? static_cast<PxRigidActor*>(physics->createRigidDynamic(PxTransform(PxVec3(1, 2, 3))))
                                        : physics->createRigidStatic(PxTransform(PxVec3(1, 2, 3)));
        // Moved before the first shape is added, so that each shape added later has to be placed
        // with this offset taken into account.
        if (c.dynamic)
            static_cast<PxRigidDynamic*>(actor)->setCMassLocalPose(c.centreOfMass);
        scene->addActor(*actor);
        std::vector<PxShape*> shapes;
        // Boxes, spheres and capsules take turns. A sphere comes at i = 1, 4, 7 and 10, so its
        // radius 0.25 * i is never zero.
        for (int i = 0; i < 12; ++i)
        {
            PxShape* shape = i % 3 == 0 ? actor->createShape(PxBoxGeometry(0.5f, 0.5f + i, 0.5f), *material, 3)
                             : i % 3 == 1 ? actor->createShape(PxSphereGeometry(0.25f * i), *material, 3)
                                          : actor->createShape(PxCapsuleGeometry(0.5f, 1.0f), *material, 3);
            // Each shape lands further out, the last at (33, -22, 0.5), so the bounds grow with
            // nearly each round and the later moves inwards have something to shrink.
            shape->setLocalPose(PxTransform(PxVec3(3.0f * i, -2.0f * i, 0.5f), PxQuat(0.1f * i, PxVec3(0, 0, 1))));
            shapes.push_back(shape);
        }
        // An earlier shape moved inwards: the bounds shrink.
        shapes[11]->setLocalPose(PxTransform(PxVec3(0, 0, 0)));
        // A shape from the middle of the list, turned as well as moved: its child has to change in
        // place without losing its position in the order.
        shapes[3]->setLocalPose(PxTransform(PxVec3(-4, 1, 1), PxQuat(1.0f, PxVec3(1, 0, 0))));
        // Removing a middle shape shifts those behind it. The box added next must still end up
        // last, at its own pose.
        actor->detachShape(*shapes[5]);
        actor->createShape(PxBoxGeometry(1, 1, 1), *material, 3)->setLocalPose(PxTransform(PxVec3(9, 9, 9)));

        // Any shape still attached would lead to the actor's data; the first one is never detached
        // in this test.
        internal::ActorData& data = *static_cast<internal::ShapeImpl*>(shapes[0])->m_Actor;
        std::vector<Child> got, want;
        btVector3 gotLo, gotHi, wantLo, wantHi;
        // Taken before the rebuild, which overwrites the state under test.
        snapshot(*data.compound, got, gotLo, gotHi);
        data.RebuildCompound();
        snapshot(*data.compound, want, wantLo, wantHi);
        ASSERT_EQ(want.size(), got.size()) << c.name;
        for (size_t i = 0; i < want.size(); ++i)
        {
            // The pointers are compared, so the rebuild must list the very same Bullet shapes in
            // the same order.
            EXPECT_EQ(want[i].shape, got[i].shape) << c.name << " child " << i;
            EXPECT_EQ(0, std::memcmp(want[i].transform, got[i].transform, sizeof(want[i].transform))) << c.name << " child " << i;
        }
        // The bounds must match to the last bit, so a version widened by a tolerance would not
        // pass.
        EXPECT_EQ(0, std::memcmp(&wantLo, &gotLo, 3 * sizeof(btScalar))) << c.name;
        EXPECT_EQ(0, std::memcmp(&wantHi, &gotHi, 3 * sizeof(btScalar))) << c.name;
        actor->release();
    }
}
// After every step of shapes created and then posed one by one (as the
// terrain's tree colliders are), and of earlier or last shapes moved again, the
// compound's bounds are exactly those its children give.
TEST_F(PhysXQueryTest, TheCompoundsBoundsFollowEveryAppendAndMoveExactly)
{
    auto expectExactBounds = [](const internal::ActorCompound& compound, const char* step) {
        // Starts inside out, lowest at the largest value and highest at the smallest, so the first
        // child sets both ends.
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
        for (int j = 0; j < compound.getNumChildShapes(); ++j)
        {
            // The reference is worked out from the children alone, independent of the bounds the
            // compound keeps.
            btVector3 childLo, childHi;
            compound.getChildShape(j)->getAabb(compound.getChildTransform(j), childLo, childHi);
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], childLo[k]);
                hi[k] = std::max(hi[k], childHi[k]);
            }
        }
        EXPECT_EQ(0, std::memcmp(&lo, &compound.LocalBoundsMin(), 3 * sizeof(btScalar))) << step;
        EXPECT_EQ(0, std::memcmp(&hi, &compound.LocalBoundsMax(), 3 * sizeof(btScalar))) << step;
    };
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(1, 2, 3)));
    scene->addActor(*actor);
    std::vector<PxShape*> shapes;
    for (int i = 0; i < 8; ++i)
    {
        shapes.push_back(actor->createShape(PxBoxGeometry(0.5f, 0.5f + i, 0.5f), *material, 3));
        // Reached through the first shape, so it cannot be fetched before the loop has created
        // one.
        const internal::ActorCompound& compound = *static_cast<internal::ShapeImpl*>(shapes[0])->m_Actor->compound;
        expectExactBounds(compound, "appended");
        // Outwards, then back inside the others' bounds: the bounds shrink again.
        shapes.back()->setLocalPose(PxTransform(PxVec3(40.0f - 10.0f * i, 3.0f * i, -2.0f), PxQuat(0.2f * i, PxVec3(0, 1, 0))));
        // The poses run from x = 40 for the first box to x = -30 for the last, so different sides
        // of the bounds are pushed out in turn.
        expectExactBounds(compound, "last moved");
        // Coming back inwards needs more than growing the old bounds: the side that was pushed out
        // has to fall back to what the other children give.
        shapes.back()->setLocalPose(PxTransform(PxVec3(1.0f * i, -0.5f * i, 0.25f * i)));
        expectExactBounds(compound, "last moved again");
        if (i == 4)
        {
            // Box 1 is no longer the last child. Its move takes the lower x bound to -30.5, and
            // the move back has to undo that.
            shapes[1]->setLocalPose(PxTransform(PxVec3(-30, 0, 0)));
            expectExactBounds(compound, "earlier moved");
            shapes[1]->setLocalPose(PxTransform(PxVec3(0, 0, 0)));
            expectExactBounds(compound, "earlier moved back");
            // Moves the last child right after another one has moved. Bounds of the other children
            // remembered from before that would be out of date here and fail the check.
            shapes.back()->setLocalPose(PxTransform(PxVec3(0, 20, 0)));
            expectExactBounds(compound, "last moved after an earlier one");
        }
    }
    actor->release();
}
} // namespace
} // namespace physx_test
