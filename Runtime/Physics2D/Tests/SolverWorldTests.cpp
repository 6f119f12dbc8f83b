// Edge cases of the solver world, bodies, fixtures, contacts and joints.
#include <cstring>
#include <new>
#include <string>

#include "Runtime/Physics2D/Tests/SolverWorldTestSupport.h"
#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2Draw.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2Joint.h"

namespace
{
// A joint that holds nothing: anchors at the body origins, no impulses.
class TestJoint : public b2Joint
{
public:
    explicit TestJoint(const b2JointDef* def) : b2Joint(def) {}

    b2Vec2 GetAnchorA() const override { return bodyA->GetPosition(); }
    b2Vec2 GetAnchorB() const override { return bodyB->GetPosition(); }
    b2Vec2 GetReactionForce(float) const override { return b2Vec2(0.0f, 0.0f); }
    float GetReactionTorque(float) const override { return 0.0f; }
    // The count lets a test tell whether the solver included this joint in a step.
    void InitVelocityConstraints(const b2SolverData&) override { ++initCalls; }
    void SolveVelocityConstraints(const b2SolverData&) override {}
    // Returning true reports the position error as within tolerance, so this joint asks for no
    // further position iterations.
    bool SolvePositionConstraints(const b2SolverData&) override { return true; }

    int initCalls = 0;

    // Builds the joint in memory supplied by the caller, which therefore has to be at least as
    // large as the size given in kTestJointClass.
    static b2Joint* Construct(void* memory, const b2JointDef* def) { return new (memory) TestJoint(def); }
};

// The size must be that of TestJoint and not of b2Joint, because initCalls lies beyond the base
// part.
const b2JointClass kTestJointClass = {(int32)sizeof(TestJoint), &TestJoint::Construct};

/// Registers the test joint as kind 1 for the test's lifetime.
class SolverJointScenario : public SolverScenario
{
protected:
    void SetUp() override
    {
        // The base makes the world first; the class is then swapped before a test can create a
        // joint, and the old one is kept for TearDown.
        SolverScenario::SetUp();
        previous = b2Joint::SetJointClass(revoluteJoint, &kTestJointClass);
    }
    void TearDown() override
    {
        // The world goes first, so its joints are released while the class that made them is still
        // registered.
        SolverScenario::TearDown();
        b2Joint::SetJointClass(revoluteJoint, previous);
    }
    // The downcast holds because this fixture maps revoluteJoint to TestJoint. A refused creation
    // comes back as null, so callers assert on the result where it matters.
    TestJoint* Join(b2Body* a, b2Body* b, bool collideConnected)
    {
        b2JointDef def;
        def.type = revoluteJoint;
        def.bodyA = a;
        def.bodyB = b;
        def.collideConnected = collideConnected;
        return static_cast<TestJoint*>(world->CreateJoint(&def));
    }
    const b2JointClass* previous = nullptr;
};

// Searches the contact list of the first body and returns the first match, touching or not. Bodies
// with several fixtures may share more contacts than the one returned.
b2Contact* ContactBetween(b2Body* a, b2Body* b)
{
    for (b2ContactLink* ce = a->GetContactList(); ce; ce = ce->next)
    {
        if (ce->other == b)
            return ce->contact;
    }
    return nullptr;
}

// The first flush keeps text that is already buffered out of the capture, and the second pushes
// the dump's own text into it. A plain function pointer is enough, since lambdas without captures
// convert to it.
std::string CaptureDump(void (*dump)(void*), void* what)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    dump(what);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
}

// The box's core starts 0.51 - 0.5 = 0.01 above the ground, near enough for the polygon skins to
// touch without any fall.
TEST_F(SolverScenario, NewFixtureBeginsItsContactInTheNextStep)
{
    AddGround();
    b2Body* box = AddBox(b2Vec2(0.0f, 0.51f));
    Step(1);
    EXPECT_EQ(1, listener.totalBegin);
    // Reading the first map entry is enough because one contact is expected; its step number 1
    // shows that the pair was found in the very first step.
    EXPECT_EQ(1, listener.counts.begin()->second.beginStep);
    (void)box;
}

namespace
{
// The listener's callbacks are plain function pointers and cannot capture, so the test hands over
// its world and body through these globals.
b2World* s_lockedWorld = nullptr;
b2Body* s_lockedBody = nullptr;
bool s_lockedChecksRan = false;

// Runs inside BeginContact, while the world is locked, and tries one change after another. Calls
// that create something must return null; the others must leave the value read before them as it
// was.
void TryChangesWhileLocked(b2Contact*)
{
    if (s_lockedChecksRan)
        return;
    // Set before the attempts, so a further begin in the same step does not repeat them.
    s_lockedChecksRan = true;
    b2World* world = s_lockedWorld;
    b2BodyDef bd;
    EXPECT_EQ(nullptr, world->CreateBody(&bd));
    b2JointDef jd;
    jd.type = revoluteJoint;
    jd.bodyA = s_lockedBody;
    jd.bodyB = world->GetBodyList();
    EXPECT_EQ(nullptr, world->CreateJoint(&jd));
    b2CircleShape circle = Circle(0.5f);
    EXPECT_EQ(nullptr, s_lockedBody->CreateFixture(&circle, 1.0f));
    int32 bodies = world->GetBodyCount();
    world->DestroyBody(s_lockedBody);
    EXPECT_EQ(bodies, world->GetBodyCount());
    b2Vec2 position = s_lockedBody->GetPosition();
    s_lockedBody->SetTransform(b2Vec2(5.0f, 5.0f), 1.0f);
    EXPECT_EQ(position.x, s_lockedBody->GetPosition().x);
    s_lockedBody->SetType(b2_staticBody);
    EXPECT_EQ(b2_dynamicBody, s_lockedBody->GetType());
    b2MassData md;
    md.mass = 7.0f;
    s_lockedBody->SetMassData(&md);
    // The unit box of density 1 has mass 1, so a mass of 7 could only come from the refused call.
    EXPECT_NE(7.0f, s_lockedBody->GetMass());
    int32 fixtures = s_lockedBody->fixtureCount;
    s_lockedBody->DestroyFixture(s_lockedBody->GetFixtureList(), true);
    EXPECT_EQ(fixtures, s_lockedBody->fixtureCount);
    // If applied, the shift would move x from 0 to -1, so comparing with the position read earlier
    // reveals it.
    world->ShiftOrigin(b2Vec2(1.0f, 1.0f));
    EXPECT_EQ(position.x, s_lockedBody->GetPosition().x);
    // Dump must stay silent under the lock as well. The flushes separate its output from the
    // test's own text.
    fflush(stdout);
    testing::internal::CaptureStdout();
    world->Dump();
    fflush(stdout);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}
}

TEST_F(SolverJointScenario, ChangesFromAListenerAreIgnored)
{
    b2Body* ground = AddGround();
    b2Body* box = AddBox(b2Vec2(0.0f, 0.51f));
    // collideConnected has to be true here: otherwise the joint would suppress the contact between
    // ground and box, and with it the callback that does the checks.
    TestJoint* joint = Join(ground, box, true);
    ASSERT_NE(nullptr, joint);
    s_lockedWorld = world;
    s_lockedBody = box;
    s_lockedChecksRan = false;
    listener.onBegin = TryChangesWhileLocked;
    Step(1);
    // Without this the test could pass with none of the locked checks having run.
    EXPECT_TRUE(s_lockedChecksRan);
    // One joint is the one made above; the attempt in the callback added none.
    EXPECT_EQ(1, world->GetJointCount());
    EXPECT_FALSE(world->IsLocked());
    // Unlocked again: changes apply.
    world->DestroyJoint(joint);
    EXPECT_EQ(0, world->GetJointCount());
}

// With a zero time step nothing may move, yet new pairs are still found and contacts updated, so
// the begin event arrives.
TEST_F(SolverScenario, ZeroTimeStepStillUpdatesContacts)
{
    AddGround();
    // A normal step first gives inv_dt0 a nonzero value, so that overwriting it in the zero step
    // would show.
    Step(1);
    float invDt0 = world->inv_dt0;
    b2Body* box = AddBox(b2Vec2(0.0f, 0.51f));
    Step(1, 0.0f);
    // Exact comparison is intended: without elapsed time neither gravity nor velocity may change a
    // single bit.
    EXPECT_EQ(0.51f, box->GetPosition().y);
    EXPECT_EQ(0.0f, box->GetLinearVelocity().y);
    EXPECT_EQ(invDt0, world->inv_dt0);
    EXPECT_EQ(1, listener.totalBegin);
}

// A world without bodies, or with static ones only, steps without its phases
// (every one of them takes no time) yet leaves the state a full step leaves:
// the time step kept for the next ratio (not for a zero step), a complete
// sub-step state, no lock; a world emptied of its bodies steps the same way,
// then fully again once it has a moving one, whose contacts begin as usual.
TEST_F(SolverScenario, AnEmptyWorldStepLeavesTheStateOfAFullStep)
{
    // Cleared by hand so that the true read after the step proves the short path sets it.
    world->stepComplete = false;
    Step(1, 0.02f);
    EXPECT_EQ(1.0f / 0.02f, world->inv_dt0);
    EXPECT_TRUE(world->stepComplete);
    EXPECT_FALSE(world->IsLocked());
    // Exactly zero, because no phase was timed; this is how the test sees that the short path was
    // taken.
    EXPECT_EQ(0.0f, world->GetProfile().step);
    Step(1, 0.0f);
    EXPECT_EQ(1.0f / 0.02f, world->inv_dt0) << "a zero step keeps the last ratio's time step";

    b2Body* box = AddBox(b2Vec2(0.0f, 5.0f));
    // Gravity gives the box a speed of 10 * 0.05 = 0.5, which moves it down by about 0.025, to
    // 4.975.
    Step(1, 0.05f);
    EXPECT_EQ(1.0f / 0.05f, world->inv_dt0);
    EXPECT_LT(box->GetPosition().y, 5.0f) << "a world with a body steps fully";
    world->DestroyBody(box);
    world->stepComplete = false;
    Step(1, 0.04f);
    EXPECT_EQ(1.0f / 0.04f, world->inv_dt0);
    EXPECT_TRUE(world->stepComplete);

    // A ground alone, then a box dropped onto it: they touch as in a new world.
    AddGround();
    world->stepComplete = false;
    Step(1, 0.03f);
    EXPECT_EQ(1.0f / 0.03f, world->inv_dt0);
    EXPECT_TRUE(world->stepComplete);
    EXPECT_EQ(0.0f, world->GetProfile().step);
    // The core starts 0.1 above the ground, a fall of roughly 0.14 s, so 60 steps leave ample time
    // to land and settle at a centre height near 0.5.
    b2Body* dropped = AddBox(b2Vec2(0.0f, 0.6f));
    Step(60);
    EXPECT_EQ(1, listener.totalBegin);
    EXPECT_NEAR(0.5f, dropped->GetPosition().y, 0.02f);
}

// Uses sub-stepping to halt the world in the middle of a step, then sets the contact's TOI counter
// by hand on either side of the limit.
TEST_F(SolverScenario, AContactPastTheSubStepLimitIsSkipped)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    world->SetSubStepping(true);
    b2Body* wall = CreateBody(b2_staticBody, b2Vec2(12.0f, 0.0f));
    AddShape(wall, Box(0.05f, 5.0f));
    b2Body* bullet = AddCircle(b2Vec2(0.0f, 0.0f), 0.2f);
    bullet->SetBullet(true);
    // At 1200 units per second a step of 1/60 s covers 20 units, which carries the circle past the
    // thin wall at x = 12 unless continuous collision stops it.
    bullet->SetLinearVelocity(b2Vec2(1200.0f, 0.0f));
    Step(1);
    // An incomplete step shows that the solver stopped after a time-of-impact event, the state
    // that the loop below needs.
    ASSERT_FALSE(world->stepComplete);
    ASSERT_EQ(1, world->GetContactCount());
    b2Contact* c = world->GetContactList();

    // While a step is incomplete the TOI state carries over: a contact past
    // the limit is not evaluated, one at the limit is.
    for (int32 count : {9, 8})
    {
        // A complete step would reset the counter at the start of the next TOI pass and wipe out
        // the value set below.
        world->stepComplete = false;
        c->toiCount = count;
        // The flag marks a cached time of impact. With it cleared, finding it set after the step
        // means that the contact was evaluated again: not for 9, but for 8.
        c->flags &= ~b2Contact::toiFlag;
        Step(1);
        EXPECT_EQ(count == 8, (c->flags & b2Contact::toiFlag) != 0) << "toi count " << count;
    }
}

TEST_F(SolverScenario, SleepingSensorMovedOntoAStaticFixtureBeginsWithoutWaking)
{
    b2Body* wall = CreateBody(b2_staticBody, b2Vec2(10.0f, 0.0f));
    AddShape(wall, Box(1.0f, 1.0f));
    // Built by hand because CreateBody has no way to start a body asleep; the double is attached
    // in the same manner.
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.awake = false;
    doubles.emplace_back();
    bd.userData = &doubles.back();
    b2Body* sensorBody = world->CreateBody(&bd);
    ShapeOptions sensor;
    sensor.isSensor = true;
    AddShape(sensorBody, Circle(0.5f), sensor);
    // At a distance of 10 nothing overlaps, so the begin counted later must come from the move.
    Step(1);
    ASSERT_EQ(0, listener.totalBegin);

    // Puts the sensor inside the wall. Neither this move nor the overlap it causes may wake the
    // body.
    sensorBody->SetTransform(b2Vec2(10.0f, 0.0f), 0.0f);
    Step(1);
    EXPECT_EQ(1, listener.totalBegin);
    EXPECT_FALSE(sensorBody->IsAwake());
    // A sensor overlap reports its begin but gets no PreSolve, as there is no collision response
    // to adjust.
    EXPECT_EQ(0, listener.totalPreSolve);
}

namespace
{
class RayRecorder : public b2RayCastCallback
{
public:
    explicit RayRecorder(int mode) : mode(mode) {}
    // The return value steers the cast: -1 passes over the fixture and leaves the ray whole, the
    // hit fraction shortens the ray to this hit, and 0 ends it.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&, float fraction) override
    {
        hits.push_back(fixture);
        lastPoint = point;
        if (mode == 0)
            return -1.0f;
        if (mode == 1)
            return fraction;
        return 0.0f;
    }
    int mode;
    std::vector<b2Fixture*> hits;
    b2Vec2 lastPoint;
};
}

TEST_F(SolverScenario, RayCastCallbackResultsControlTheRay)
{
    std::vector<b2Fixture*> fixtures;
    for (int i = 0; i < 5; ++i)
    {
        // The centres lie at x = 2, 5, 8, 11 and 14, so the ray from 0 to 20 crosses all five
        // boxes.
        b2Body* b = CreateBody(b2_staticBody, b2Vec2(2.0f + 3.0f * i, 0.0f));
        fixtures.push_back(AddShape(b, Box(0.5f, 0.5f)));
    }
    world->Step(1.0f / 60.0f, 8, 3);

    RayRecorder all(0);
    world->RayCast(&all, b2Vec2(0.0f, 0.0f), b2Vec2(20.0f, 0.0f));
    EXPECT_EQ(5u, all.hits.size());

    RayRecorder closest(1);
    world->RayCast(&closest, b2Vec2(0.0f, 0.0f), b2Vec2(20.0f, 0.0f));
    ASSERT_FALSE(closest.hits.empty());
    // The tree may visit boxes in any order, so the number of hits is open. Each accepted hit
    // shortens the ray, which makes the last one the nearest.
    EXPECT_EQ(fixtures[0], closest.hits.back());
    // The near face of the first box is at 2 - 0.5 = 1.5, and the polygon skin brings the hit
    // forward by its radius.
    EXPECT_NEAR(1.5f - b2_polygonRadius, closest.lastPoint.x, 0.02f);

    RayRecorder first(2);
    world->RayCast(&first, b2Vec2(0.0f, 0.0f), b2Vec2(20.0f, 0.0f));
    EXPECT_EQ(1u, first.hits.size());
}

namespace
{
class WorldQueryRecorder : public b2QueryCallback
{
public:
    bool ReportFixture(b2Fixture* fixture) override
    {
        hits.push_back(fixture);
        // The size is compared after the push: with a limit of 1 the first hit gives 1 < 1, which
        // is false and ends the query.
        return hits.size() < limit;
    }
    std::vector<b2Fixture*> hits;
    size_t limit = 100;
};
}

TEST_F(SolverScenario, QueryAABBReportsFatBoxesAndStopsOnFalse)
{
    // The boxes are centred at x = 0, 3, 6 and 9. The query from -1 to 4 covers the first two,
    // while the third starts at 5.5, beyond the fattening margin.
    for (int i = 0; i < 4; ++i)
        AddShape(CreateBody(b2_staticBody, b2Vec2(3.0f * i, 0.0f)), Box(0.5f, 0.5f));
    b2AABB box;
    box.lowerBound.Set(-1.0f, -1.0f);
    box.upperBound.Set(4.0f, 1.0f);
    WorldQueryRecorder two;
    // No step has run yet: the proxies are in the tree as soon as the fixtures exist.
    world->QueryAABB(&two, box);
    EXPECT_EQ(2u, two.hits.size());
    WorldQueryRecorder one;
    one.limit = 1;
    world->QueryAABB(&one, box);
    EXPECT_EQ(1u, one.hits.size());
}

// Covers the ways a dynamic body gets its mass: the fallback of 1, the clamped automatic value and
// the component's own mass. The masses read directly after AddShape show that adding a fixture
// already recomputes them.
TEST_F(SolverScenario, MassFromFixturesAndComponentSettings)
{
    // All sensors, or all zero density: mass 1.
    ShapeOptions sensor;
    sensor.isSensor = true;
    b2Body* sensors = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    AddShape(sensors, Box(1.0f, 1.0f), sensor);
    EXPECT_EQ(1.0f, sensors->GetMass());
    ShapeOptions weightless;
    weightless.density = 0.0f;
    b2Body* zero = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    AddShape(zero, Box(1.0f, 1.0f), weightless);
    zero->ResetMassData();
    EXPECT_EQ(1.0f, zero->GetMass());

    // Automatic mass is clamped and written back.
    struct ClampRow
    {
        float density;
        float expected;
    };
    // Box(1, 1) has area 4, so dividing by 4 makes the raw masses 0.00001 and 5000000. They are
    // clamped to 0.0001 and 1000000.
    for (const ClampRow& row : {ClampRow{0.00001f / 4.0f, 0.0001f}, ClampRow{5000000.0f / 4.0f, 1000000.0f}})
    {
        ShapeOptions options;
        options.density = row.density;
        b2Body* body = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
        AddShape(body, Box(1.0f, 1.0f), options);
        EXPECT_FLOAT_EQ(row.expected, body->GetMass());
        // The double began with mass 1, so this value shows that the clamped result, not the raw
        // one, was passed to SetAutoMassResult.
        EXPECT_FLOAT_EQ(row.expected, DoubleOf(body)->m_Mass);
    }

    // Automatic mass off: the inertia about the centre is scaled to the component's mass.
    b2Body* scaled = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    // The settings must be changed before the fixture is added, because that is when the mass is
    // computed.
    DoubleOf(scaled)->useAutoMass = false;
    DoubleOf(scaled)->m_Mass = 1.0f;
    ShapeOptions sixth;
    sixth.density = 1.0f / 6.0f;
    // The side is 2 * sqrt(3), so the area is 12 and the mass 12 / 6 = 2. The inertia is 2 * (12 +
    // 12) / 12 = 4, and scaling to mass 1 halves it to 2.
    float h = std::sqrt(3.0f);
    AddShape(scaled, Box(h, h), sixth); // mass 2, inertia 4
    EXPECT_FLOAT_EQ(1.0f, scaled->GetMass());
    EXPECT_NEAR(2.0f, scaled->I, 1e-4f);
}

// Checks that the mass centre follows the fixture, that an explicit centre replaces it, and that
// the linear velocity is then restated for the new centre.
TEST_F(SolverScenario, MassCentreOffsetAndExplicitCentre)
{
    b2Body* body = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2CircleShape circle = Circle(0.5f);
    circle.m_p.Set(1.0f, 0.0f);
    AddShape(body, circle);
    float m = b2_pi * 0.25f;
    EXPECT_NEAR(m, body->GetMass(), 1e-5f);
    // This is m * r * r / 2 with r = 0.5. The offset of 1 adds nothing, because the stored inertia
    // is about the mass centre and not the body origin.
    EXPECT_NEAR(0.5f * m * 0.25f, body->I, 1e-5f);
    ExpectVec(b2Vec2(1.0f, 0.0f), body->GetWorldCenter(), 1e-6f);

    // The spin has to be there before the centre moves; without it the two centres would have the
    // same velocity and the correction could not be seen.
    body->SetAngularVelocity(2.0f);
    body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    MassSettingsDouble* d = DoubleOf(body);
    d->hasExplicitCenter = true;
    d->explicitCenter.Set(0.0f, 0.5f);
    // Changing the double has no effect by itself; the body reads the explicit centre during this
    // call.
    body->ResetMassData();
    ExpectVec(b2Vec2(0.0f, 0.5f), body->GetWorldCenter(), 1e-6f);
    // v += w x (c - old) = 2 x (-1, 0.5) = (-1, -2)
    ExpectVec(b2Vec2(-1.0f, -2.0f), body->GetLinearVelocity(), 1e-5f);
}

TEST_F(SolverScenario, FixedRotationBodyNeverRotates)
{
    AddGround();
    // Tilted by 0.3, the box lands on a corner, which would turn it if its rotation were free.
    b2Body* box = AddBox(b2Vec2(0.0f, 3.0f), 0.3f);
    box->SetFixedRotation(true);
    // With a zero inverse inertia, angular impulses, torques and contact impulses all produce no
    // angular velocity.
    EXPECT_EQ(0.0f, box->invI);
    box->ApplyAngularImpulse(5.0f);
    box->ApplyTorque(100.0f);
    Step(120);
    // Compared exactly: the angle must not pick up even a rounding error in 120 steps.
    EXPECT_EQ(0.3f, box->GetAngle());
}

TEST_F(SolverScenario, ResetMassDataTellsOnlyADynamicBodysComponent)
{
    b2Body* body = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    MassSettingsDouble* d = DoubleOf(body);
    body->ResetMassData();
    ASSERT_EQ(1u, d->updateConstraintsCalls.size());
    // The recorded value is the destroyOnly argument, so a mass reset asks for a full update of
    // the constraints.
    EXPECT_FALSE(d->updateConstraintsCalls[0]);

    for (b2BodyType type : {b2_staticBody, b2_kinematicBody})
    {
        MassSettingsDouble other;
        b2BodyDef bd;
        bd.type = type;
        // These bodies also carry a double, so an empty call list is due to the body type and not
        // to missing user data.
        bd.userData = &other;
        b2Body* b = world->CreateBody(&bd);
        b->ResetMassData();
        EXPECT_TRUE(other.updateConstraintsCalls.empty());
        EXPECT_EQ(0.0f, b->GetMass());
    }
}

// Without userData the hook yields no settings. The automatic mass is still clamped, here from 4 *
// 1.0e7 = 4.0e7 down to 1000000, and the body still gets a usable rotational inertia.
TEST_F(SolverScenario, DynamicBodyWithoutAComponentUsesClampedAutomaticMass)
{
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    b2Body* body = world->CreateBody(&bd);
    ShapeOptions heavy;
    heavy.density = 1.0e7f;
    AddShape(body, Box(1.0f, 1.0f), heavy);
    EXPECT_EQ(1000000.0f, body->GetMass());
    EXPECT_GT(body->invI, 0.0f);
}

TEST_F(SolverScenario, BodyAndWorldDumps)
{
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.fixedRotation = true;
    bd.bullet = true;
    b2Body* body = world->CreateBody(&bd);
    std::string text = CaptureDump([](void* b) { static_cast<b2Body*>(b)->Dump(); }, body);
    // The dump prints the masked flag bit as it is, so a set flag appears as its bit value (16, 8
    // or 4) and not as 1.
    EXPECT_NE(std::string::npos, text.find("  bd.fixedRotation = bool(16);\n"));
    EXPECT_NE(std::string::npos, text.find("  bd.bullet = bool(8);\n"));
    EXPECT_NE(std::string::npos, text.find("  bd.allowSleep = bool(4);\n"));
    // Removed so that the world dump below lists one body, numbered 0.
    world->DestroyBody(body);

    world->SetGravity(b2Vec2(0.0f, -10.0f));
    b2BodyDef sd;
    b2Body* holder = world->CreateBody(&sd);
    b2CircleShape circle = Circle(0.5f);
    // This overload takes a shape and a density, so the friction in the dump is the fixture
    // definition's default of 0.2 and not the 0.6 of ShapeOptions.
    holder->CreateFixture(&circle, 0.0f);
    std::string worldText = CaptureDump([](void* w) { static_cast<b2World*>(w)->Dump(); }, world);
    // The whole text is compared, so a change in spacing, order or number format fails the test.
    // Floats are printed with 15 decimals after widening to double, which is why 0.2f appears as
    // 2.000000029802322e-01.
    const char* expected =
        "b2Vec2 g(0.000000000000000e+00f, -1.000000000000000e+01f);\n"
        "m_world->SetGravity(g);\n"
        "b2Body** bodies = (b2Body**)b2Alloc(1 * sizeof(b2Body*));\n"
        "b2Joint** joints = (b2Joint**)b2Alloc(0 * sizeof(b2Joint*));\n"
        "{\n"
        "  b2BodyDef bd;\n"
        "  bd.type = b2BodyType(0);\n"
        "  bd.position.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
        "  bd.angle = 0.000000000000000e+00f;\n"
        "  bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
        "  bd.angularVelocity = 0.000000000000000e+00f;\n"
        "  bd.linearDamping = 0.000000000000000e+00f;\n"
        "  bd.angularDamping = 0.000000000000000e+00f;\n"
        "  bd.allowSleep = bool(4);\n"
        "  bd.awake = bool(2);\n"
        "  bd.fixedRotation = bool(0);\n"
        "  bd.bullet = bool(0);\n"
        "  bd.active = bool(32);\n"
        "  bd.gravityScale = 1.000000000000000e+00f;\n"
        "  bodies[0] = m_world->CreateBody(&bd);\n"
        "\n"
        "  {\n"
        "    b2FixtureDef fd;\n"
        "    fd.friction = 2.000000029802322e-01f;\n"
        "    fd.restitution = 0.000000000000000e+00f;\n"
        "    fd.density = 0.000000000000000e+00f;\n"
        "    fd.isSensor = bool(0);\n"
        "    fd.filter.categoryBits = uint16(1);\n"
        "    fd.filter.maskBits = uint16(65535);\n"
        "    fd.filter.groupIndex = int16(0);\n"
        "    b2CircleShape shape;\n"
        "    shape.m_radius = 5.000000000000000e-01f;\n"
        "    shape.m_p.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
        "\n"
        "    fd.shape = &shape;\n"
        "\n"
        "    bodies[0]->CreateFixture(&fd);\n"
        "  }\n"
        "}\n"
        "b2Free(joints);\n"
        "b2Free(bodies);\n"
        "joints = NULL;\n"
        "bodies = NULL;\n";
    EXPECT_EQ(expected, worldText);
}

// The order inside a contact depends on the shape types and not on which body was made first: the
// polygon is fixture A and the circle fixture B in both rounds.
TEST_F(SolverScenario, CircleAndPolygonMakeAPolygonAndCircleContactEitherWay)
{
    for (bool circleFirst : {true, false})
    {
        // A new world per round gives each creation order a clean start without gravity. The
        // listener is not attached to it, and the test reads the contact directly.
        delete world;
        world = new b2World(b2Vec2(0.0f, 0.0f));
        b2Body* a = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
        b2Body* b = CreateBody(b2_dynamicBody, b2Vec2(0.5f, 0.0f));
        if (circleFirst)
        {
            AddShape(a, Circle(0.5f));
            AddShape(b, Box(0.5f, 0.5f));
        }
        else
        {
            AddShape(a, Box(0.5f, 0.5f));
            AddShape(b, Circle(0.5f));
        }
        Step(1);
        ASSERT_EQ(1, world->GetContactCount());
        b2Contact* c = world->GetContactList();
        // The dynamic type shows that the dedicated polygon and circle class was made, which the
        // fixture types alone would not prove.
        EXPECT_NE(nullptr, dynamic_cast<b2PolygonAndCircleContact*>(c));
        EXPECT_EQ(b2Shape::e_polygon, c->GetFixtureA()->GetType());
        EXPECT_EQ(b2Shape::e_circle, c->GetFixtureB()->GetType());
    }
}

TEST_F(SolverScenario, EdgesAndChainsNeverCollideWithEachOther)
{
    b2EdgeShape edge;
    edge.Set(b2Vec2(-1.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    b2ChainShape chain;
    b2Vec2 points[3] = {b2Vec2(-1.0f, -0.5f), b2Vec2(0.0f, 0.5f), b2Vec2(1.0f, -0.5f)};
    chain.CreateChain(points, 3);

    // All three bodies share one position, so their boxes certainly overlap; the missing contacts
    // are therefore due to the shape types.
    b2Body* a = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Body* b = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Body* c = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    AddShape(a, edge);
    AddShape(b, edge);
    AddShape(c, chain);
    Step(1);
    EXPECT_EQ(0, world->GetContactCount());
    // An empty creation function means that the pair has no contact class. Both orders of edge and
    // chain are checked because the table is indexed by ordered pairs.
    EXPECT_EQ(nullptr, b2Contact::s_registers[b2Shape::e_edge][b2Shape::e_edge].createFcn);
    EXPECT_EQ(nullptr, b2Contact::s_registers[b2Shape::e_edge][b2Shape::e_chain].createFcn);
    EXPECT_EQ(nullptr, b2Contact::s_registers[b2Shape::e_chain][b2Shape::e_edge].createFcn);
    EXPECT_EQ(nullptr, b2Contact::s_registers[b2Shape::e_chain][b2Shape::e_chain].createFcn);
}

TEST(SolverContactFilter, GroupsDecideBeforeMasks)
{
    struct Row
    {
        int16 groupA, groupB;
        uint16 categoryA, maskA, categoryB, maskB;
        bool expected;
    };
    // Equal nonzero groups settle the matter by their sign. Otherwise both masks must accept: in
    // the third row 2 & 2 and 1 & 1 are nonzero, so the pair collides; in the fourth B's mask is 0
    // and it does not. The first two rows use masks that would give the opposite answer, which
    // proves that the group goes first.
    const Row rows[] = {
        {3, 3, 1, 2, 4, 8, true},         // same positive group, masks exclude
        {-3, -3, 1, 0xFFFF, 1, 0xFFFF, false}, // same negative group
        {0, 0, 1, 2, 2, 1, true},          // group 0: masks accept both ways
        {0, 0, 1, 2, 2, 0, false},         // group 0: B refuses A
        {2, -2, 1, 2, 2, 1, true},         // different groups: masks
    };
    for (const Row& row : rows)
    {
        // Fixtures without a body or shape are enough, as the decision rests on the filter data.
        b2Fixture a, b;
        a.filter.groupIndex = row.groupA;
        a.filter.categoryBits = row.categoryA;
        a.filter.maskBits = row.maskA;
        b.filter.groupIndex = row.groupB;
        b.filter.categoryBits = row.categoryB;
        b.filter.maskBits = row.maskB;
        EXPECT_EQ(row.expected, b2_defaultFilter.ShouldCollide(&a, &b)) << row.groupA << " " << row.groupB;
    }
}

// Two overlapping kinematic bodies get a contact with begin and end events, while two static
// bodies that overlap just as much get none.
TEST_F(SolverScenario, KinematicPairsCollideStaticPairsNever)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* a = CreateBody(b2_kinematicBody, b2Vec2(0.0f, 0.0f));
    b2Body* b = CreateBody(b2_kinematicBody, b2Vec2(0.5f, 0.0f));
    AddShape(a, Box(0.5f, 0.5f));
    AddShape(b, Box(0.5f, 0.5f));
    b2Body* s1 = CreateBody(b2_staticBody, b2Vec2(10.0f, 0.0f));
    b2Body* s2 = CreateBody(b2_staticBody, b2Vec2(10.5f, 0.0f));
    AddShape(s1, Box(0.5f, 0.5f));
    AddShape(s2, Box(0.5f, 0.5f));
    Step(1);
    EXPECT_EQ(1, world->GetContactCount());
    EXPECT_EQ(1, listener.totalBegin);
    // Ten units per second for 30 steps is 5 units, far more than the overlap, so the contact must
    // end.
    b->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    Step(30);
    EXPECT_EQ(1, listener.totalEnd);
    EXPECT_EQ(nullptr, ContactBetween(s1, s2));
}

namespace
{
void DisableContact(b2Contact* contact)
{
    contact->SetEnabled(false);
}
}

// An update enables the contact again before PreSolve is called, so a listener has to disable it
// each time. keepDisabledFlag turns that renewal off.
TEST_F(SolverScenario, DisablingInPreSolveLastsOneUpdateUnlessKept)
{
    AddGround();
    b2Body* box = AddBox(b2Vec2(0.0f, 0.51f));
    listener.onPreSolve = DisableContact;
    Step(1);
    b2Contact* c = world->GetContactList();
    ASSERT_NE(nullptr, c);
    EXPECT_FALSE(c->IsEnabled());
    listener.onPreSolve = nullptr;
    // Updating by hand, with the callback removed, isolates the renewal from the rest of a step.
    c->Update(&listener);
    EXPECT_TRUE(c->IsEnabled());

    // The flag does not disable anything itself, so SetEnabled(false) is still needed; the flag
    // makes that state survive the next update.
    c->flags |= b2Contact::keepDisabledFlag;
    c->SetEnabled(false);
    c->Update(&listener);
    EXPECT_FALSE(c->IsEnabled());
    // A kept-disabled contact does not hold the box.
    float y = box->GetPosition().y;
    // Ten steps of free fall from rest cover about 0.15, so a drop of more than 0.1 shows that the
    // ground gave no support.
    Step(10);
    EXPECT_LT(box->GetPosition().y, y - 0.1f);
}

// A contact outlives the touch: it ends when the shapes part, but the object stays until the
// fattened boxes part too.
TEST_F(SolverScenario, SeparatedShapesKeepTheirContactWhileFatBoxesOverlap)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* a = CreateBody(b2_staticBody, b2Vec2(0.0f, 0.0f));
    AddShape(a, Box(0.5f, 0.5f));
    b2Body* b = AddBox(b2Vec2(1.0f, 0.0f));
    Step(1);
    b2Contact* c = ContactBetween(b, a);
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(c->IsTouching());

    b->SetLinearVelocity(b2Vec2(0.6f, 0.0f)); // 0.01 per step
    // Five steps open a gap of about 0.05, more than the polygon skins bridge but less than the
    // margin of the fattened boxes.
    Step(5);
    // Looked up again after stepping, because a step may destroy contacts and leave the old
    // pointer dangling.
    c = ContactBetween(b, a);
    ASSERT_NE(nullptr, c);
    EXPECT_FALSE(c->IsTouching());
    EXPECT_EQ(1, listener.totalEnd);

    // One unit per step for ten steps takes the box well clear of any margin, so the contact
    // itself must go.
    b->SetLinearVelocity(b2Vec2(60.0f, 0.0f));
    Step(10);
    EXPECT_EQ(nullptr, ContactBetween(b, a));
    EXPECT_EQ(0, world->GetContactCount());
}

TEST_F(SolverScenario, SetTypeToStaticEndsContactsThatReturnNextStep)
{
    AddGround();
    b2Body* lower = AddBox(b2Vec2(0.0f, 0.52f));
    b2Body* upper = AddBox(b2Vec2(0.0f, 1.54f));
    Step(10);
    ASSERT_EQ(2, world->GetContactCount());
    // Remembered so that the check after SetType counts just the ends caused by that call.
    int ends = listener.totalEnd;
    lower->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    lower->SetType(b2_staticBody);
    EXPECT_EQ(0.0f, lower->GetLinearVelocity().x);
    EXPECT_EQ(0.0f, lower->GetAngularVelocity());
    // Both contacts, with the ground and with the upper box, end inside SetType itself and not in
    // the next step.
    EXPECT_EQ(ends + 2, listener.totalEnd);
    EXPECT_EQ(nullptr, lower->GetContactList());
    Step(1);
    // The ground and the now static box stay apart; the upper box is back.
    EXPECT_EQ(1, world->GetContactCount());
    EXPECT_NE(nullptr, ContactBetween(upper, lower));
}

// Switching a body off acts at once on its proxies and contacts. Switching it on restores the
// proxy at once, but the contact waits for the pair search of the next step.
TEST_F(SolverScenario, DeactivationRemovesProxiesAndContacts)
{
    AddGround();
    b2Body* box = AddBox(b2Vec2(0.0f, 0.52f));
    Step(1);
    ASSERT_EQ(1, world->GetContactCount());
    int32 proxies = world->GetProxyCount();
    box->SetActive(false);
    EXPECT_EQ(proxies - 1, world->GetProxyCount());
    EXPECT_EQ(0, world->GetContactCount());
    EXPECT_EQ(1, listener.totalEnd);
    box->SetActive(true);
    EXPECT_EQ(proxies, world->GetProxyCount());
    EXPECT_EQ(0, world->GetContactCount());
    Step(1);
    EXPECT_EQ(1, world->GetContactCount());
}

TEST_F(SolverJointScenario, NonCollidingJointRemovesAndReturnsTheContact)
{
    AddGround();
    b2Body* a = AddBox(b2Vec2(0.0f, 0.52f));
    b2Body* b = AddBox(b2Vec2(0.0f, 1.54f));
    // Forty steps are two thirds of a second, long enough for the resting stack to fall asleep,
    // which the checks on waking depend on.
    Step(40);
    ASSERT_NE(nullptr, ContactBetween(a, b));
    ASSERT_FALSE(a->IsAwake());

    TestJoint* joint = Join(a, b, false);
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(0, joint->index);
    EXPECT_FALSE(a->IsAwake()); // creating a joint wakes nothing
    // The contact goes in this step although the joint left the body asleep, so sleep does not
    // hold back the filtering.
    Step(1);
    EXPECT_EQ(nullptr, ContactBetween(a, b));

    world->DestroyJoint(joint);
    // Destroying a joint wakes both bodies, in contrast to creating one.
    EXPECT_TRUE(a->IsAwake());
    EXPECT_TRUE(b->IsAwake());
    // The pair comes back once a proxy is touched.
    a->GetFixtureList()->Refilter();
    Step(1);
    EXPECT_NE(nullptr, ContactBetween(a, b));
}

TEST_F(SolverJointScenario, FactoryAndInactiveBodies)
{
    // A private allocator makes it visible whether a refused creation took any memory.
    b2BlockAllocator allocator;
    int64_t allocations = b2GetAllocCount();
    // Neither number has a joint class, so Create must return null before it touches the allocator
    // or the heap.
    for (int kind : {0, 12})
    {
        b2JointDef def;
        def.type = (b2JointKind)kind;
        EXPECT_EQ(nullptr, b2Joint::Create(&def, &allocator));
    }
    EXPECT_EQ(0, allocator.GetChunkCount());
    EXPECT_EQ(allocations, b2GetAllocCount());
    // A kind whose class is cleared makes nothing either.
    const b2JointClass* weld = b2Joint::SetJointClass(weldJoint, nullptr);
    b2JointDef cleared;
    cleared.type = weldJoint;
    EXPECT_EQ(nullptr, b2Joint::Create(&cleared, &allocator));
    // The class table is shared by the whole process, so the entry must be put back for later
    // tests.
    b2Joint::SetJointClass(weldJoint, weld);

    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddBox(b2Vec2(0.0f, 0.0f));
    b2Body* b = AddBox(b2Vec2(5.0f, 0.0f));
    // One inactive body is enough to make the joint inactive, and the solver then leaves it out of
    // the step.
    b->SetActive(false);
    TestJoint* joint = Join(a, b, true);
    EXPECT_FALSE(joint->IsActive());
    Step(1);
    EXPECT_EQ(0, joint->initCalls);
    b->SetActive(true);
    Step(1);
    EXPECT_TRUE(joint->IsActive());
    // Exactly one call: the first step passed the joint over and the second included it.
    EXPECT_EQ(1, joint->initCalls);
}

TEST_F(SolverScenario, NearlyCoincidentPointsAreSolvedAsOne)
{
    AddGround();
    b2Body* sliver = CreateBody(b2_dynamicBody, b2Vec2(0.0f, 0.515f));
    // The sliver is 0.001 wide, so its two bottom corners touch the ground almost at the same
    // point. Solving them as a pair would be nearly singular.
    AddShape(sliver, Box(0.0005f, 0.5f));
    Step(1);
    b2Contact* c = world->GetContactList();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(2, c->GetManifold()->pointCount);
    ASSERT_FALSE(listener.impulses.empty());
    // The manifold keeps both points, but the solver worked with one, and the reported impulse
    // count follows the solver.
    EXPECT_EQ(1, listener.impulses.back().impulse.count);
}

TEST_F(SolverScenario, WorldDestructionReportsNothing)
{
    AddGround();
    AddBox(b2Vec2(0.0f, 0.52f));
    Step(1);
    // Deleting the world with the box in contact must not call EndContact, so a listener cannot
    // expect an end for every begin.
    delete world;
    world = nullptr;
    EXPECT_EQ(0, listener.totalEnd);
    world = new b2World(b2Vec2(0.0f, -10.0f));
}

TEST_F(SolverScenario, DestroyBodyRemovesJointsContactsAndFixtures)
{
    AddGround();
    b2Body* box = AddBox(b2Vec2(0.0f, 0.52f));
    b2CircleShape foot = Circle(0.2f);
    // The circle's lowest point is at 0.52 - 0.3 - 0.2 = 0.02, level with the box's bottom face,
    // so both fixtures get a contact with the ground.
    foot.m_p.Set(0.0f, -0.3f);
    AddShape(box, foot);
    Step(1);
    ASSERT_EQ(2, world->GetContactCount());
    // Only touching contacts report an end when they are destroyed. Counting them first spares the
    // test from assuming that both fixtures touch.
    int touching = 0;
    for (b2Contact* c = world->GetContactList(); c; c = c->GetNext())
        touching += c->IsTouching() ? 1 : 0;
    int32 proxies = world->GetProxyCount();
    int ends = listener.totalEnd;
    world->DestroyBody(box);
    EXPECT_EQ(0, world->GetContactCount());
    EXPECT_EQ(ends + touching, listener.totalEnd);
    // Two proxies, one for the box and one for the circle; the ground's stays.
    EXPECT_EQ(proxies - 2, world->GetProxyCount());
    EXPECT_EQ(1, world->GetBodyCount());
}

namespace
{
class RecordingDraw : public b2Draw
{
public:
    // The count is the number of vertices for polygons and 0 for the other calls.
    struct Call
    {
        std::string what;
        b2Color color;
        int32 count;
    };
    void DrawPolygonOutline(const b2Vec2*, int32 vertexCount, const b2Color& color) override
    {
        calls.push_back({"polygonOutline", color, vertexCount});
    }
    void DrawPolygonFilled(const b2Vec2*, int32 vertexCount, const b2Color& color) override
    {
        calls.push_back({"polygonFilled", color, vertexCount});
    }
    void DrawCircleOutline(const b2Vec2&, float, const b2Color& color) override
    {
        calls.push_back({"circleOutline", color, 0});
    }
    void DrawCircleFilled(const b2Vec2&, float, const b2Vec2&, const b2Color& color) override
    {
        calls.push_back({"circleFilled", color, 0});
    }
    void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color& color) override
    {
        calls.push_back({"segment", color, 0});
    }
    void DrawTransform(const b2Transform&) override { calls.push_back({"transform", b2Color(), 0}); }

    std::vector<Call> calls;
};

// Alpha is left out, so the check covers the hue and not the opacity.
void ExpectColor(const b2Color& expected, const b2Color& actual, const std::string& what)
{
    EXPECT_EQ(expected.r, actual.r) << what;
    EXPECT_EQ(expected.g, actual.g) << what;
    EXPECT_EQ(expected.b, actual.b) << what;
}
}

// Gives the world five bodies in different states and one joint, then draws with one group of
// flags at a time and checks how many calls come and in which colours.
TEST_F(SolverJointScenario, DebugDrawColoursShapesJointsBoxesAndCentres)
{
    world->DrawDebugData(); // nothing installed: nothing happens
    RecordingDraw draw;
    world->SetDebugDraw(&draw);

    b2Body* ground = AddGround();
    b2BodyDef sleeping;
    sleeping.type = b2_dynamicBody;
    sleeping.awake = false;
    sleeping.position.Set(5.0f, 5.0f);
    b2Body* asleep = world->CreateBody(&sleeping);
    AddShape(asleep, Circle(0.5f));
    b2Body* kinematic = CreateBody(b2_kinematicBody, b2Vec2(-5.0f, 5.0f));
    AddShape(kinematic, Box(0.5f, 0.5f));
    b2Body* awake = AddBox(b2Vec2(0.0f, 5.0f));
    b2Body* inactive = AddBox(b2Vec2(0.0f, 9.0f));
    inactive->SetActive(false);
    Join(ground, awake, true);

    struct Row
    {
        b2Body* body;
        b2Color color;
    };
    // Listed in the order of creation, while drawing starts with the newest body; hence the index
    // 4 - i below.
    const Row rows[] = {{ground, b2Color(0.5f, 0.9f, 0.5f)},   {asleep, b2Color(0.6f, 0.6f, 0.6f)},
                        {kinematic, b2Color(0.5f, 0.5f, 0.9f)}, {awake, b2Color(0.9f, 0.7f, 0.7f)},
                        {inactive, b2Color(0.5f, 0.5f, 0.3f)}};

    draw.SetFlags(b2Draw::e_shapeBit);
    world->DrawDebugData();
    ASSERT_EQ(5u, draw.calls.size());
    // Bodies are drawn in list order, newest first.
    for (size_t i = 0; i < 5; ++i)
        ExpectColor(rows[4 - i].color, draw.calls[i].color, "shape " + std::to_string(i));
    // Call 3 belongs to row 4 - 3 = 1, the sleeping body, which is the only one with a circle.
    EXPECT_EQ("circleFilled", draw.calls[3].what);

    draw.calls.clear();
    draw.SetFlags(b2Draw::e_jointBit);
    world->DrawDebugData();
    // The single joint is drawn as three segments.
    ASSERT_EQ(3u, draw.calls.size());
    for (const RecordingDraw::Call& call : draw.calls)
    {
        EXPECT_EQ("segment", call.what);
        ExpectColor(b2Color(0.5f, 0.8f, 0.8f), call.color, "joint");
    }

    draw.calls.clear();
    // Both flags are set, yet four calls are expected, one box per proxy, so the pair flag adds no
    // drawing.
    draw.SetFlags(b2Draw::e_aabbBit | b2Draw::e_pairBit);
    world->DrawDebugData();
    ASSERT_EQ(4u, draw.calls.size()); // the inactive body has no proxies
    for (const RecordingDraw::Call& call : draw.calls)
    {
        EXPECT_EQ(4, call.count);
        ExpectColor(b2Color(0.9f, 0.3f, 0.9f), call.color, "box");
    }

    draw.calls.clear();
    draw.SetFlags(b2Draw::e_centerOfMassBit);
    world->DrawDebugData();
    // One call for each of the five bodies: the inactive one is included here although it has no
    // proxy.
    EXPECT_EQ(5u, draw.calls.size());
}

TEST_F(SolverScenario, ShiftOriginMovesBodiesAndTheTree)
{
    AddGround();
    b2Body* box = AddBox(b2Vec2(10.0f, 0.52f));
    Step(1);
    b2Vec2 before = box->GetPosition();
    // The new origin is subtracted from positions, so the box at x = 10 comes to lie at about 0.
    world->ShiftOrigin(b2Vec2(10.0f, 0.0f));
    ExpectVec(before - b2Vec2(10.0f, 0.0f), box->GetPosition(), 1e-5f);
    // The transform and the mass centre are stored separately, so both must have been shifted.
    ExpectVec(box->GetPosition(), box->GetWorldCenter(), 1e-5f);
    // The proxies moved with the bodies: a query at the new place finds the box.
    b2AABB at;
    at.lowerBound.Set(-0.1f, 0.4f);
    at.upperBound.Set(0.1f, 0.6f);
    WorldQueryRecorder found;
    world->QueryAABB(&found, at);
    bool sawBox = false;
    // The query may also report the ground, so the loop looks for the box among the hits and does
    // not expect a single one.
    for (b2Fixture* f : found.hits)
        sawBox = sawBox || f->GetBody() == box;
    EXPECT_TRUE(sawBox);
    Step(30);
    // If some solver state still held the old origin, stepping would carry the box away from x =
    // 0.
    EXPECT_NEAR(0.0f, box->GetPosition().x, 1e-3f);
}

TEST_F(SolverScenario, FilterChangesTakeEffectAtTheNextStep)
{
    AddGround();
    b2Body* box = AddBox(b2Vec2(0.0f, 0.52f));
    Step(1);
    ASSERT_EQ(1, world->GetContactCount());
    b2Filter none;
    // An empty mask accepts no category, so the box refuses every partner whose group does not
    // override the masks.
    none.maskBits = 0;
    box->GetFixtureList()->SetFilterData(none);
    // Setting the filter merely marks the contact for a new check; it still exists until the step
    // below removes it and reports the end.
    EXPECT_NE(0u, world->GetContactList()->flags & b2Contact::filterFlag);
    Step(1);
    EXPECT_EQ(0, world->GetContactCount());
    EXPECT_EQ(1, listener.totalEnd);
    // Restoring the default filter also makes the pair eligible for the next search, so the
    // contact returns although the box was not moved by hand.
    box->GetFixtureList()->SetFilterData(b2Filter());
    Step(1);
    EXPECT_EQ(1, world->GetContactCount());
}
