/*
 * Checks how particles collide with planes and with world ray queries, using fake physics
 * interfaces whose answers the tests choose. The fixture installs the two fakes in place of the
 * global 3D and 2D interfaces, and its helpers build a system, place particles by hand and run one
 * collision step. A test then compares positions, velocities, ages, events or random state with
 * values worked out by hand, and the world tests also look at the rays the fakes recorded. Further
 * tests cover duplicate sub-emitter references, clamping of settings, reading of older serialized
 * blocks and the packing of a cache entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/ParticleSystem/CollisionEvents.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
/// Records every batch and answers with planes at a fixed height (or nothing).
class RecordingRaycast : public IRaycast
{
public:
    int BatchIntersect(const dynamic_array<BatchedRaycast, 4>& rays, dynamic_array<BatchedRaycastResult, 4>& results,
                       unsigned int layerMask, bool collidesWithDynamic, int maxCollisionShapes,
                       int queryTriggerInteraction, bool interiorCollisions) override
    {
        ++calls;
        // The batch is copied because the array belongs to the caller. One entry is added per
        // call, so batches[n] holds the rays of call n and a test with several frames can index it
        // by frame.
        batches.emplace_back(rays.begin(), rays.end());
        lastMask = layerMask;
        lastDynamic = collidesWithDynamic;
        lastShapes = maxCollisionShapes;
        lastTrigger = queryTriggerInteraction;
        lastInterior = interiorCollisions;
        return Answer(rays, results);
    }

    // Writes one result per ray into slots the caller must already have sized, since nothing here
    // grows the array. The hit lies straight above or below the ray's start at floorY, whether or
    // not the ray reaches that height, so the code under test has to decide for itself if the
    // particle crosses the plane.
    int Answer(const dynamic_array<BatchedRaycast, 4>& rays, dynamic_array<BatchedRaycastResult, 4>& results)
    {
        if (!hitFloor)
            return overrideCount;
        int hits = 0;
        for (size_t k = 0; k < rays.size(); ++k)
        {
            BatchedRaycastResult& r = results[hits++];
            // The ray index is the position within the batch, which differs from the particle
            // index when a step starts past particle 0.
            r.rayIndex = (uint32_t)k;
            r.point = Vector3f(rays[k].from.x, floorY, rays[k].from.z);
            r.normal = Vector3f(0.0f, 1.0f, 0.0f);
            r.colliderInstanceID = colliderID;
            // Body IDs fall as the ray index rises, for example 10, 9, 8 for three rays, so events
            // recorded in ray order are in the wrong order until they are sorted by receiver.
            r.bodyInstanceID = bodyIDBase - (int)k;
        }
        // Spoils just the first result with an index far past the batch; the other results stay
        // valid. Needs at least one result slot.
        if (badRayIndex)
            results[0].rayIndex = 1000000;
        // A count of 0 or more replaces the real number of hits, even when it is larger than the
        // batch; a negative value leaves the real number in place.
        return overrideCount >= 0 ? overrideCount : hits;
    }

    int calls = 0;
    std::vector<std::vector<BatchedRaycast>> batches;
    unsigned int lastMask = 0;
    bool lastDynamic = false;
    int lastShapes = 0;
    // Starts at a value the tests do not expect, so a recorded 0 proves that the argument was
    // passed.
    int lastTrigger = -1;
    bool lastInterior = false;
    bool hitFloor = true;
    bool badRayIndex = false;
    int overrideCount = -1;
    // World-space height of the floor, also for systems that simulate in local space.
    float floorY = 0.0f;
    int colliderID = 42;
    int bodyIDBase = 10;
};

// Stands in for the 2D interface: it adds up calls and rays, keeps the last mask and limit, and
// reports no hits, so particles pass through unchanged by it.
class RecordingPhysics2D : public IPhysics2D
{
public:
    int BatchIntersect(const dynamic_array<BatchedRaycast, 4>& rays, dynamic_array<BatchedRaycastResult, 4>& /*results*/,
                       unsigned int layerMask, int limit) override
    {
        ++calls;
        rayCount += rays.size();
        lastMask = layerMask;
        lastLimit = limit;
        return 0;
    }
    int calls = 0;
    size_t rayCount = 0;
    unsigned int lastMask = 0;
    int lastLimit = 0;
};

// Owns the two fakes and the pointers to the interfaces they replace. GoogleTest builds a new
// fixture for each test, so call counts and fake settings start from their defaults every time,
// but they carry over between the cases looped inside one test.
class CollisionModuleTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // The current interfaces must be saved before the fakes go in, or TearDown would have
        // nothing to restore.
        m_PreviousRaycast = GetRaycastInterface();
        m_Previous2D = GetIPhysics2D();
        SetRaycastInterface(&raycast);
        SetIPhysics2D(&physics2D);
    }
    void TearDown() override
    {
        // The fakes are members of this fixture, so the global pointers have to be put back before
        // it is destroyed; otherwise they would dangle into the next test.
        SetRaycastInterface(m_PreviousRaycast);
        SetIPhysics2D(m_Previous2D);
        ParticleSystemTest::TearDown();
    }

    /// A system whose particles are all given here, none emitted on its own.
    ParticleSystem& QuietSystem(const char* name = "Particles")
    {
        ParticleSystem& system = NewSystem(name);
        system.GetShapeModule().enabled = false;
        system.GetEmissionModule().enabled = false;
        // Selects world-space simulation, so plane and particle coordinates can be compared
        // directly. The local-space tests turn this flag on again and set the matrices themselves.
        system.GetReadOnlyState().moveWithTransform = false;
        system.GetCollisionModule().enabled = true;
        return system;
    }

    /// An object whose transform stands for a plane through position with normal up.
    Transform& PlaneObject(const Vector3f& position, const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        // The holder is a complete particle system because that is the simplest way here to get a
        // game object with a transform; only the transform is used.
        ParticleSystem& holder = NewSystem("Plane");
        Transform& transform = *holder.GetGameObject().QueryComponentTransform();
        transform.SetPosition(position);
        transform.SetRotation(rotation);
        return transform;
    }

    /// One particle of the given size, position and velocity; its age percent given.
    static void SetParticle(ParticleSystemParticles& ps, size_t i, const Vector3f& position, const Vector3f& velocity,
                            float size = 1.0f, float agePercent = 10.0f)
    {
        ps.position[i] = position;
        ps.velocity[i] = velocity;
        // Animated velocity is cleared so that the velocity given by the test is the particle's
        // whole motion.
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.size[i] = size;
        ps.agePercent[i] = agePercent;
        ps.invStartLifetime[i] = 1.0f;
    }

    /// A sub-emitter target that emits one burst of count and no rate.
    ParticleSystem& BurstTarget(int count)
    {
        ParticleSystem& target = NewSystem("Target");
        target.GetShapeModule().enabled = false;
        ParticleSystemEmissionData& data = target.GetEmissionModule().m_EmissionData;
        SetConstant(data.rate, 0.0f);
        data.m_BurstCount = 1;
        data.time[0] = 0.0f;
        // Equal lower and upper counts take chance out of the burst size, so tests can expect an
        // exact number of particles.
        data.cnt[0] = data.cntmax[0] = (uint16_t)count;
        return target;
    }

    // Assigning the scalar is not enough: the curve's fits are built from it, so they are rebuilt
    // here to make evaluation follow the new value.
    static void SetConstant(MinMaxCurve& curve, float value)
    {
        curve.scalar = value;
        curve.BuildCurves();
    }

    /// Allocate, Update and FreeCache of the system's collision module for one step.
    static void Step(ParticleSystem& system, float dt, unsigned long fromIndex = 0)
    {
        // Runs the calls in the order they depend on each other: planes are gathered, put into
        // simulation space, used by Update and then released. Any matrices, ray budget or
        // sub-emitter setup a test needs must be in the state before this call.
        CollisionModule& collision = system.GetCollisionModule();
        ParticleSystemState& state = system.GetState();
        collision.Allocate(system.GetReadOnlyState(), state);
        collision.Cache(system.GetReadOnlyState(), state);
        // Positions count as already advanced for this step. Update does not add velocity times
        // dt; it takes the start of the motion as position minus velocity times dt, so y = 0.5 at
        // speed −50 over 0.02 s began at y = 1.5.
        collision.Update(system.GetReadOnlyState(), state, system.GetParticles(), fromIndex, dt);
        collision.FreeCache(state);
    }

    RecordingRaycast raycast;
    RecordingPhysics2D physics2D;

private:
    IRaycast* m_PreviousRaycast = nullptr;
    IPhysics2D* m_Previous2D = nullptr;
};

// Unit quaternion for 90 degrees about z: both sine and cosine of the half angle, 45 degrees, are
// the square root of 0.5. It turns the up axis +y into −x, which makes a floor plane into a wall
// facing −x.
Quaternionf QuarterTurnAboutZ()
{
    const float h = std::sqrt(0.5f);
    return Quaternionf(0.0f, 0.0f, h, h);
}
}

// Sub-emitter references

TEST(SubModuleTest, DuplicatesKeepTheirLastOccurrence)
{
    // These addresses are made up and point to no object, so the functions called with them may
    // compare the pointers but must not dereference them.
    ParticleSystem* a = reinterpret_cast<ParticleSystem*>(0x10);
    ParticleSystem* b = reinterpret_cast<ParticleSystem*>(0x20);
    ParticleSystem* c = reinterpret_cast<ParticleSystem*>(0x30);
    ParticleSystem* slots[6] = { a, b, a, nullptr, b, c };
    SubModule::RemoveDuplicatePtrs(slots);
    // Slots 0 and 1 are cleared because a returns at 2 and b at 4. Surviving entries keep their
    // slot instead of moving up, and the null at 3 stays as it was.
    ParticleSystem* const expected[6] = { nullptr, nullptr, a, nullptr, b, c };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], slots[i]) << i;
    EXPECT_TRUE(IsUsingSubEmitter(a));
    EXPECT_FALSE(IsUsingSubEmitter(nullptr));
    EXPECT_EQ(0, SubModule().GetSubEmitterTypeCount((ParticleSystemSubType)3));
}

// Settings

TEST(CollisionModuleSettingsTest, ConsistencyClampsScalarsAndRadiusAndRebuildsTheFits)
{
    struct Case
    {
        float dampen, bounce, energy, radius;
        float expectDampen, expectBounce, expectEnergy, expectRadius;
    };
    // Dampen and energy loss are held to 0..1, bounce to 0..2, and the radius scale to at least
    // 0.01. The last row lies inside all four ranges and must come through unchanged.
    const Case cases[] = { { -1.0f, 3.0f, 2.0f, 0.0f, 0.0f, 2.0f, 1.0f, 0.01f },
                           { 2.0f, -0.5f, -3.0f, -4.0f, 1.0f, 0.0f, 0.0f, 0.01f },
                           { 0.3f, 1.5f, 0.25f, 0.5f, 0.3f, 1.5f, 0.25f, 0.5f } };
    for (const Case& c : cases)
    {
        CollisionModule module;
        // The scalars are written without BuildCurves, so the evaluations below can only match if
        // CheckConsistency rebuilds the fits after clamping.
        module.m_Dampen.scalar = c.dampen;
        module.m_Bounce.scalar = c.bounce;
        module.m_EnergyLossOnCollision.scalar = c.energy;
        module.radiusScale = c.radius;
        module.CheckConsistency();
        EXPECT_EQ(c.expectDampen, module.m_Dampen.scalar);
        EXPECT_EQ(c.expectBounce, module.m_Bounce.scalar);
        EXPECT_EQ(c.expectEnergy, module.m_EnergyLossOnCollision.scalar);
        EXPECT_EQ(c.expectRadius, module.radiusScale);
        // The fits follow the clamped scalar.
        EXPECT_FLOAT_EQ(c.expectBounce, Evaluate(module.m_Bounce, 0.0f, 0.5f));
        EXPECT_FLOAT_EQ(c.expectDampen, Evaluate(module.m_Dampen, 0.0f, 0.5f));
    }
    // A fresh module's constants evaluate to their values without a rebuild.
    CollisionModule fresh;
    EXPECT_EQ(0.0f, Evaluate(fresh.m_Dampen, 0.0f, 0.5f));
    EXPECT_EQ(0.0f, Evaluate(fresh.m_EnergyLossOnCollision, 0.0f, 0.5f));
    EXPECT_EQ(1.0f, Evaluate(fresh.m_Bounce, 0.0f, 0.5f));
}

// Planes

TEST_F(CollisionModuleTest, PlanesComeFromTheSetReferencesInOrder)
{
    ParticleSystem& system = QuietSystem();
    // Built without PlaneObject because the holder itself is needed later, when the test destroys
    // it.
    ParticleSystem& floorHolder = NewSystem("Floor");
    Transform& floor = *floorHolder.GetGameObject().QueryComponentTransform();
    floor.SetPosition(Vector3f(0.0f, -2.0f, 0.0f));
    Transform& wall = PlaneObject(Vector3f(3.0f, 0.0f, 0.0f), QuarterTurnAboutZ());
    CollisionModule& collision = system.GetCollisionModule();
    // Slots 1 and 3 are left unset and 4 is null. Gaps are skipped and slot order is kept, so slot
    // 0 becomes plane 0 and slot 2 becomes plane 1.
    collision.m_Primitives[0] = &floor;
    collision.m_Primitives[2] = &wall;
    collision.m_Primitives[4] = PPtr<Transform>(); // null
    ParticleSystemState& state = system.GetState();
    collision.Allocate(system.GetReadOnlyState(), state);
    ASSERT_EQ(2, state.numCollisionPlanes);
    EXPECT_EQ(0u, (uintptr_t)state.collisionPlanes % 16);
    EXPECT_NEAR(1.0f, state.collisionPlanes[0].normal.y, 1e-6f);
    // A plane satisfies normal · p + distance = 0. For the floor, 1 × −2 + distance = 0 gives 2;
    // for the wall at x = 3 with normal −x, −3 + distance = 0 gives 3.
    EXPECT_NEAR(2.0f, state.collisionPlanes[0].distance, 1e-6f);
    // The wall's up axis turned a quarter about z points along −x.
    EXPECT_NEAR(-1.0f, state.collisionPlanes[1].normal.x, 1e-6f);
    EXPECT_NEAR(3.0f, state.collisionPlanes[1].distance, 1e-5f);
    collision.FreeCache(state);
    // FreeCache must reset both pointer and count, so the state does not describe planes that are
    // gone and Allocate can run on it again.
    EXPECT_EQ(nullptr, state.collisionPlanes);
    EXPECT_EQ(0, state.numCollisionPlanes);

    // World collision gathers no planes, and a destroyed plane object is skipped.
    collision.type = 1;
    collision.Allocate(system.GetReadOnlyState(), state);
    EXPECT_EQ(0, state.numCollisionPlanes);
    collision.type = 0;
    DestroySystemObject(floorHolder);
    // Slot 0 still refers to the destroyed floor, but the reference no longer resolves to an
    // object, so only the wall is gathered.
    collision.Allocate(system.GetReadOnlyState(), state);
    EXPECT_EQ(1, state.numCollisionPlanes);
    collision.FreeCache(state);
}

TEST_F(CollisionModuleTest, LocalSimulationMovesThePlanesIntoLocalSpace)
{
    ParticleSystem& system = QuietSystem();
    system.GetReadOnlyState().moveWithTransform = true;
    Transform& floor = PlaneObject(Vector3f(0.0f, -2.0f, 0.0f));
    CollisionModule& collision = system.GetCollisionModule();
    collision.m_Primitives[0] = &floor;
    ParticleSystemState& state = system.GetState();
    state.worldToLocal.SetTR(Vector3f(0.0f, -5.0f, 0.0f), Quaternionf(0, 0, 0, 1)); // the emitter sits at y = 5
    // The matrix has to be in the state before these calls, and the planes are in local space once
    // both have run.
    collision.Allocate(system.GetReadOnlyState(), state);
    collision.Cache(system.GetReadOnlyState(), state);
    ASSERT_EQ(1, state.numCollisionPlanes);
    // World y = −2 is local y = −7.
    EXPECT_NEAR(7.0f, state.collisionPlanes[0].distance, 1e-5f);
    collision.FreeCache(state);
}

TEST_F(CollisionModuleTest, ResponseBouncesDampensAndSlides)
{
    struct Case
    {
        Vector3f position, velocity;
        float bounce, dampen;
        Vector3f expectPosition, expectVelocity;
    };
    // Time since contact is the depth divided by the approach speed. In the first row this is (0.5
    // + 0.3) / 10 = 0.08 s, which may exceed the 0.02 s step. The normal speed is scaled by bounce
    // and the whole velocity by 1 − dampen: 10 × 0.5 × 0.8 = 4. The particle then moves on from
    // the contact point, to 0.5 + 4 × 0.08 = 0.82.
    const Case cases[] = {
        // Size 1 at y = −0.3 falling at 10: touches at y = 0.5 and rebounds to 0.82 at speed 4.
        { Vector3f(0, -0.3f, 0), Vector3f(0, -10, 0), 0.5f, 0.2f, Vector3f(0, 0.82f, 0), Vector3f(0, 4, 0) },
        // Bounce 0 removes the normal component: the particle slides.
        { Vector3f(0, 0.3f, 0), Vector3f(3, -10, 0), 0.0f, 0.0f, Vector3f(0, 0.5f, 0), Vector3f(3, 0, 0) },
        // Bounce 2 doubles it.
        { Vector3f(0, 0.3f, 0), Vector3f(0, -10, 0), 2.0f, 0.0f, Vector3f(0, 0.9f, 0), Vector3f(0, 20, 0) },
        // Dampen 1 leaves the particle at the contact point, at rest.
        { Vector3f(0, 0.3f, 0), Vector3f(4, -10, 0), 1.0f, 1.0f, Vector3f(-0.08f, 0.5f, 0), Vector3f(0, 0, 0) },
    };
    Transform& floor = PlaneObject(Vector3f(0.0f, 0.0f, 0.0f));
    for (const Case& c : cases)
    {
        // Each case gets its own system, so bounce, dampen and particles do not carry over; the
        // floor is shared because nothing changes it.
        ParticleSystem& system = QuietSystem();
        CollisionModule& collision = system.GetCollisionModule();
        collision.m_Primitives[0] = &floor;
        SetConstant(collision.m_Bounce, c.bounce);
        SetConstant(collision.m_Dampen, c.dampen);
        SetParticles(system, 1, 10.0f);
        SetParticle(system.GetParticles(), 0, c.position, c.velocity);
        Step(system, 0.02f);
        ASSERT_EQ(1u, system.GetParticleCount());
        ParticleSystemParticles& ps = system.GetParticles();
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(c.expectPosition[k], ps.position[0][k], 1e-5f) << c.bounce << " " << c.dampen << " " << k;
            EXPECT_NEAR(c.expectVelocity[k], ps.velocity[0][k], 1e-4f) << c.bounce << " " << c.dampen << " " << k;
        }
        EXPECT_EQ(0, ps.collisionEvents.GetCollisionEventThreadArray().size()); // planes record no events
    }
}

TEST_F(CollisionModuleTest, OnlyTheFirstTouchedPlaneAndNoParallelMotionCollide)
{
    ParticleSystem& system = QuietSystem();
    Transform& floor = PlaneObject(Vector3f(0.0f, 0.0f, 0.0f));
    Transform& wall = PlaneObject(Vector3f(0.3f, 0.0f, 0.0f), QuarterTurnAboutZ()); // normal −x
    CollisionModule& collision = system.GetCollisionModule();
    // The lower slot makes the floor the first plane examined, which decides the response when
    // both planes are touched.
    collision.m_Primitives[1] = &floor;
    collision.m_Primitives[3] = &wall;
    SetConstant(collision.m_Bounce, 1.0f);
    SetParticles(system, 2, 10.0f);
    ParticleSystemParticles& ps = system.GetParticles();
    // With radius 0.5 the particle is 0.2 from the floor and 0.3 from the wall, and it moves
    // towards both. Had the wall been applied as well, x velocity would have turned to −5.
    SetParticle(ps, 0, Vector3f(0.0f, 0.2f, 0.0f), Vector3f(5.0f, -5.0f, 0.0f));  // touches both
    // At 0.2 above the floor this one is also within its radius, but its velocity has no part
    // along the floor's normal, so there is no approach to reflect.
    SetParticle(ps, 1, Vector3f(-2.0f, 0.2f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)); // along the floor
    // A copy of the generator, taken before the step so that its draws can be replayed below.
    const Rand before = collision.GetRandom();
    Step(system, 0.02f);
    // The floor mirrors the vertical part only: the wall was not applied.
    EXPECT_NEAR(5.0f, ps.velocity[0].x, 1e-5f);
    EXPECT_NEAR(5.0f, ps.velocity[0].y, 1e-5f);
    // Parallel motion is not collided: unchanged, and no draws made for it.
    EXPECT_EQ(Vector3f(-2.0f, 0.2f, 0.0f), ps.position[1]);
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), ps.velocity[1]);
    // Three draws account for the one contact of particle 0. If particle 1 had drawn as well, the
    // module's generator would be six draws on and the words would differ.
    Rand expected = before;
    for (int k = 0; k < 3; ++k)
        expected.GetFloat();
    EXPECT_EQ(expected.w, collision.GetRandom().w);
}

TEST_F(CollisionModuleTest, EachContactSpendsThreeDrawsWhateverTheCurves)
{
    ParticleSystem& system = QuietSystem();
    Transform& floor = PlaneObject(Vector3f(0.0f, 0.0f, 0.0f));
    CollisionModule& collision = system.GetCollisionModule();
    collision.m_Primitives[0] = &floor;
    system.GetReadOnlyState().randomSeed = 99;
    // Changing the seed in the state does not by itself restart the module's generator; it has to
    // be reset from the state afterwards.
    collision.ResetSeed(system.GetReadOnlyState());
    const int contacts = 5;
    SetParticles(system, contacts + 2, 10.0f);
    ParticleSystemParticles& ps = system.GetParticles();
    // The first five sit at y = 0.1, inside their radius of 0.5, and touch the floor; the last two
    // at y = 3 are clear of it.
    for (int i = 0; i < contacts + 2; ++i)
        SetParticle(ps, i, Vector3f((float)i, i < contacts ? 0.1f : 3.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    Step(system, 0.02f);
    // Five contacts at three draws each leave the generator 15 draws past seed 99. All curves here
    // are constants, which need no random value, yet the draws are still made, and the two
    // particles without contact add none.
    Rand expected(99);
    for (int k = 0; k < 3 * contacts; ++k)
        expected.GetFloat();
    EXPECT_EQ(expected.x, collision.GetRandom().x);
    EXPECT_EQ(expected.w, collision.GetRandom().w);
}

TEST_F(CollisionModuleTest, EnergyLossKillsAtOnceWithDeathSubEmittersAndSpeedKillsOnlyAboveZero)
{
    struct Case
    {
        float energy;
        float agePercent;
        float minKillSpeed;
        size_t survivors;
        size_t deathParticles;
    };
    // An energy loss of 1 adds 100 percent of age: 10 becomes 110 and the particle dies, while 0
    // becomes exactly 100 and it lives. In the last row both particles are at rest, below the kill
    // speed of 100, so two bursts of 4 give 8.
    const Case cases[] = {
        { 1.0f, 10.0f, 0.0f, 1, 4 }, // the first dies, its death burst of 4 fires; the second survives
        { 1.0f, 0.0f, 0.0f, 2, 0 },  // an age of exactly 0 reaches 100, not past it
        { 0.0f, 10.0f, 0.0f, 2, 0 }, // minimum kill speed 0 never kills, not even at rest
        { 0.0f, 10.0f, 100.0f, 0, 8 },
    };
    Transform& floor = PlaneObject(Vector3f(0.0f, 0.0f, 0.0f));
    for (const Case& c : cases)
    {
        ParticleSystem& system = QuietSystem("Source");
        ParticleSystem& target = BurstTarget(4);
        system.GetSubModule().enabled = true;
        system.GetSubModule().subEmitterDeath = &target;

        CollisionModule& collision = system.GetCollisionModule();
        collision.m_Primitives[0] = &floor;
        SetConstant(collision.m_EnergyLossOnCollision, c.energy);
        // Full dampening brings the speed to exactly 0, the edge value for the comparison with the
        // minimum kill speed.
        SetConstant(collision.m_Dampen, 1.0f); // at rest after the contact
        collision.minKillSpeed = c.minKillSpeed;
        SetParticles(system, 2, 10.0f);
        ParticleSystemParticles& ps = system.GetParticles();
        SetParticle(ps, 0, Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 1.0f, c.agePercent);
        // The second particle has age 0 in every case, so energy loss alone cannot kill it; it
        // shows what happens to a neighbour when the first one is removed.
        SetParticle(ps, 1, Vector3f(5.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 1.0f, 0.0f);
        ParticleSystemState& state = system.GetState();
        // With the command buffer off, the bursts reach the target's staging particles during the
        // step, where the test can count them straight away.
        state.useSubEmitterCommandBuffer = false;
        // Has to come after the sub module is configured and before the step, because the step
        // fires the emitters set up here.
        ParticleSystem::SetupSubEmitters(system, state);
        Step(system, 0.02f);
        EXPECT_EQ(c.survivors, system.GetParticleCount()) << c.energy << " " << c.agePercent;
        EXPECT_EQ(c.deathParticles, target.GetStagingParticles().array_size()) << c.energy << " " << c.agePercent;
        if (c.survivors == 1)
        {
            EXPECT_EQ(5.0f, ps.position[0].x); // the last particle moved into the dead one's slot and was examined
        }
        // Clears what was set up for this case before the next one builds its own source and
        // target.
        state.ClearSubEmitterCommandBuffer();
    }
}

TEST_F(CollisionModuleTest, CollisionSubEmittersStartAtTheResolvedParticle)
{
    ParticleSystem& system = QuietSystem("Source");
    ParticleSystem& target = BurstTarget(3);
    system.GetSubModule().enabled = true;
    system.GetSubModule().subEmitterCollision1 = &target;
    Transform& floor = PlaneObject(Vector3f(0.0f, 0.0f, 0.0f));
    CollisionModule& collision = system.GetCollisionModule();
    collision.m_Primitives[0] = &floor;
    SetParticles(system, 1, 10.0f);
    SetParticle(system.GetParticles(), 0, Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -2.0f, 0.0f));
    ParticleSystemState& state = system.GetState();
    state.useSubEmitterCommandBuffer = false;
    ParticleSystem::SetupSubEmitters(system, state);
    Step(system, 0.02f);
    // One contact fires one burst of 3. The particle itself survives, as the default energy loss
    // is 0.
    EXPECT_EQ(3u, target.GetStagingParticles().array_size());
    state.ClearSubEmitterCommandBuffer();
}

// Older data

TEST_F(CollisionModuleTest, VersionOneBlocksKeepTheirScalarsMaskAndAreChecked)
{
    struct Case
    {
        bool withDampen;
        float bounce;
        float radiusScale;
        uint32_t mask;
        float expectBounce, expectDampen, expectRadius;
        uint32_t expectMask;
    };
    // In the first row 0x21 has bit 5 set, so the upper half is filled in and gives 0xFFFF0021;
    // 0x01 in the second has it clear and stays as it is. That row also has bounce 3 cut to 2 and
    // radius scale 0 raised to 0.01.
    const Case cases[] = {
        { false, 0.5f, 1.0f, 0x21u, 0.5f, 0.0f, 1.0f, 0xFFFF0021u }, // bit 5 set: bits 16-31 too
        { true, 3.0f, 0.0f, 0x01u, 2.0f, 0.25f, 0.01f, 0x01u },     // clamped after the read
    };
    for (const Case& c : cases)
    {
        TypeTree tree;
        SetTypeTreeRoot(tree, "ParticleSystem", "Base", 2);
        // The block is laid out in its older form, where dampen and bounce are plain floats rather
        // than curves.
        TypeTreeIterator block = AddTypeTreeNode(tree, tree.Root(), "CollisionModule", "CollisionModule", -1, 0, false, 1);
        AddTypeTreeNode(tree, block, "bool", "enabled", 1, kAlignBytesFlag);
        AddTypeTreeNode(tree, block, "float", "radiusScale", 4);
        TypeTreeIterator mask = AddTypeTreeNode(tree, block, "BitField", "collidesWith", -1, 0, false, 1);
        AddTypeTreeNode(tree, mask, "unsigned int", "m_Bits", 4);
        // The node and the value set further down depend on the same flag, so tree and bytes
        // agree. Without the node, dampen must keep the constructor's 0.
        if (c.withDampen)
            AddTypeTreeNode(tree, block, "float", "dampen", 4);
        AddTypeTreeNode(tree, block, "float", "bounce", 4);
        FinishTypeTree(tree);
        TypeTreeValueWriter writer(tree);
        writer.Set("CollisionModule.enabled", 1)
            .Set("CollisionModule.radiusScale", c.radiusScale)
            .Set("CollisionModule.collidesWith.m_Bits", (int64_t)c.mask)
            .Set("CollisionModule.bounce", c.bounce);
        if (c.withDampen)
            writer.Set("CollisionModule.dampen", 0.25f);
        dynamic_array<uint8_t> bytes = writer.Write();

        ParticleSystem& system = NewSystem();
        CollisionModule& collision = system.GetCollisionModule();
        SafeReadSession session(tree, bytes, kSkipObjectLinks);
        system.VirtualRedirectTransfer(session.transfer);
        EXPECT_TRUE(collision.enabled);
        // A plain float has to end up as a constant curve, so the state is checked along with the
        // scalar.
        EXPECT_EQ(kMMCScalar, collision.m_Bounce.minMaxState);
        EXPECT_EQ(c.expectBounce, collision.m_Bounce.scalar);
        // Evaluating the curve shows that its fits were rebuilt from the clamped value, not just
        // that the scalar was corrected.
        EXPECT_FLOAT_EQ(c.expectBounce, Evaluate(collision.m_Bounce, 0.0f, 0.5f));
        EXPECT_EQ(c.expectDampen, collision.m_Dampen.scalar);
        EXPECT_FLOAT_EQ(c.expectDampen, Evaluate(collision.m_Dampen, 0.0f, 0.5f));
        EXPECT_EQ(0.0f, collision.m_EnergyLossOnCollision.scalar); // missing: the constructor's constant
        EXPECT_EQ(c.expectRadius, collision.radiusScale);
        EXPECT_EQ(c.expectMask, collision.collidesWith);
    }
}

TEST_F(CollisionModuleTest, TheBlockDeclaresVersionTwo)
{
    ParticleSystem& system = NewSystem();
    TypeTree tree;
    // The proxy fills the type tree from the transfer calls without serialized input, so the
    // version found below is the one the current code declares.
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &system, (int)sizeof(ParticleSystem));
    system.VirtualRedirectTransfer(proxy);
    bool found = false;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        if (it.Name() == std::string("CollisionModule"))
        {
            found = true;
            EXPECT_EQ(2, it.GetNode().m_Version);
        }
    // The version check sits inside the loop and would not run if the block were absent, so the
    // flag keeps the test from passing with nothing checked.
    EXPECT_TRUE(found);
}

// World

TEST_F(CollisionModuleTest, QualityZeroTracesEveryParticleAlongItsStep)
{
    ParticleSystem& system = QuietSystem();
    CollisionModule& collision = system.GetCollisionModule();
    collision.type = 1;
    collision.radiusScale = 2.0f;
    collision.collidesWith = 0x5u;
    collision.maxCollisionShapes = 17;
    collision.collidesWithDynamic = false;
    collision.interiorCollisions = true;
    // Events are read at the end of this test, so collision messages are switched on.
    collision.collisionMessages = true;
    SetConstant(collision.m_Bounce, 1.0f);
    SetParticles(system, 4, 10.0f);
    ParticleSystemParticles& ps = system.GetParticles();
    // Particle 3 moves away from the floor: a traced hit applies whatever the direction.
    for (int i = 0; i < 4; ++i)
        SetParticle(ps, i, Vector3f((float)i, 0.5f, 0.0f), Vector3f(0.0f, i == 3 ? 1.0f : -50.0f, 0.0f), 0.5f);
    system.GetState().rayBudget = 4;
    raycast.colliderID = 42;
    // Starting from index 1 leaves three particles, fewer than the budget of 4, so all of them are
    // traced in a single batch.
    Step(system, 0.02f, 1);
    ASSERT_EQ(1, raycast.calls);
    const std::vector<BatchedRaycast>& rays = raycast.batches[0];
    ASSERT_EQ(3u, rays.size());
    for (size_t k = 0; k < rays.size(); ++k)
    {
        // The index counts rays within the batch: ray 0 belongs to particle 1, which is why the
        // end point below is compared with k + 1.
        EXPECT_EQ(k, rays[k].index);
        EXPECT_EQ(0.5f, rays[k].radius); // size 0.5 × 0.5 × radius scale 2
        EXPECT_EQ(Vector3f((float)(k + 1), 0.5f, 0.0f), rays[k].to);
    }
    // The ray starts where the step began: 0.5 + 50 × 0.02 = 1.5.
    EXPECT_NEAR(1.5f, rays[0].from.y, 1e-6f);
    EXPECT_EQ(0x5u, raycast.lastMask);
    EXPECT_EQ(17, raycast.lastShapes);
    EXPECT_FALSE(raycast.lastDynamic);
    EXPECT_TRUE(raycast.lastInterior);
    EXPECT_EQ(0, raycast.lastTrigger);
    EXPECT_EQ(0, physics2D.calls);
    // Particle 0 was before fromIndex: untouched.
    EXPECT_EQ(-50.0f, ps.velocity[0].y);
    EXPECT_GT(ps.velocity[1].y, 0.0f);
    EXPECT_LT(ps.velocity[3].y, 0.0f); // the hit of the moving-away particle was applied too
    // One event per contact, sorted by receiver (body IDs 10, 9, 8 for rays 0, 1, 2).
    const dynamic_array<ParticleCollisionEvent>& events = ps.collisionEvents.GetCollisionEventThreadArray();
    ASSERT_EQ(3u, events.size());
    for (size_t e = 1; e < events.size(); ++e)
        EXPECT_LE(events[e - 1].receiverInstanceID, events[e].receiverInstanceID);
    // The smallest body ID comes from ray 2, so the event of particle 3, recorded last, has to be
    // sorted to the front.
    EXPECT_EQ(8, events[0].receiverInstanceID);
    EXPECT_EQ(42, events[0].colliderInstanceID);
}

TEST_F(CollisionModuleTest, BudgetedFramesTraceSuccessiveSlicesAndTheRestReadTheCache)
{
    ParticleSystem& system = QuietSystem();
    CollisionModule& collision = system.GetCollisionModule();
    collision.type = 1;
    collision.quality = 1;
    collision.voxelSize = 0.5f;
    SetConstant(collision.m_Bounce, 1.0f);
    const int count = 1000;
    SetParticles(system, count, 100.0f);
    ParticleSystemParticles& ps = system.GetParticles();
    ParticleSystemState& state = system.GetState();
    // This position is kept in the state between steps, so each frame goes on where the one before
    // stopped.
    state.nextParticleToTrace = 0;
    raycast.floorY = -10.0f; // far below: rays of 2 units from y = 0 find it only in the fake's answer
    for (int frame = 0; frame < 10; ++frame)
    {
        for (int i = 0; i < count; ++i)
            SetParticle(ps, i, Vector3f(0.1f, 0.0f, 0.1f), Vector3f(0.0f, -0.1f, 0.0f), 0.2f);
        // A step uses up the budget, as checked below, so it has to be refilled each frame. At 100
        // rays a frame, ten frames cover all 1000 particles.
        state.rayBudget = 100;
        Step(system, 0.1f);
        ASSERT_EQ(frame + 1, raycast.calls);
        const std::vector<BatchedRaycast>& rays = raycast.batches[frame];
        ASSERT_EQ(100u, rays.size());
        // Rays of 4 × voxel size, straight down from the previous position.
        EXPECT_NEAR(2.0f, rays[0].from.y - rays[0].to.y, 1e-5f);
        EXPECT_EQ((uint64_t)(100 * (frame + 1)), state.nextParticleToTrace);
        EXPECT_EQ(0, state.rayBudget);
        // The floor is 10 below: neither traced nor cached particles cross it this step.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(-0.1f, ps.velocity[i].y) << frame << " " << i;
    }
    // A cached plane just below: only particles of its cell and direction
    // class that cross it in the step collide.
    state.rayBudget = 0;
    Plane plane(Vector3f(0.0f, 1.0f, 0.0f), -0.005f); // y = 0.005, crossed halfway through the step
    // Takes over the entry for this cell and direction, where the traced frames had found the
    // floor at −10. The particles move from y = 0.01 to y = 0 in the step and so cross the new
    // plane at 0.005.
    collision.planeColliderCache.Replace(Vector3f(0.1f, 0.01f, 0.1f), Vector3f(0.0f, -1.0f, 0.0f), plane, 5, 6, 0.5f);
    for (int i = 0; i < count; ++i)
        SetParticle(ps, i, Vector3f(0.1f, 0.0f, 0.1f), Vector3f(0.0f, -0.1f, 0.0f), 0.2f);
    SetParticle(ps, 1, Vector3f(0.1f, 0.02f, 0.1f), Vector3f(0.0f, 0.1f, 0.0f), 0.2f); // other direction class
    SetParticle(ps, 2, Vector3f(3.1f, 0.0f, 0.1f), Vector3f(0.0f, -0.1f, 0.0f), 0.2f); // other cell
    // Falls from y = 0.03 to 0.02 and stays above the plane at 0.005, so being in the right cell
    // and direction class is not enough to collide.
    SetParticle(ps, 3, Vector3f(0.1f, 0.02f, 0.1f), Vector3f(0.0f, -0.1f, 0.0f), 0.2f); // does not reach it
    Step(system, 0.1f);
    EXPECT_EQ(10, raycast.calls); // a budget of 0 casts no ray
    EXPECT_GT(ps.velocity[0].y, 0.0f);
    EXPECT_EQ(0.1f, ps.velocity[1].y);
    EXPECT_EQ(-0.1f, ps.velocity[2].y);
    EXPECT_EQ(-0.1f, ps.velocity[3].y);
    // The last particle is far beyond the first slice of 100, so a bounce here shows that the
    // cache serves particles wherever they stand in the array.
    EXPECT_GT(ps.velocity[999].y, 0.0f);
}

TEST_F(CollisionModuleTest, LocalSystemsCastInWorldSpaceAndCollideInLocalSpace)
{
    ParticleSystem& system = QuietSystem();
    system.GetReadOnlyState().moveWithTransform = true;
    ParticleSystemState& state = system.GetState();
    // The two matrices must be inverses of each other: rays go out through localToWorld and what
    // they find comes back through worldToLocal.
    state.localToWorld.SetTR(Vector3f(0.0f, 5.0f, 0.0f), Quaternionf(0, 0, 0, 1));
    state.worldToLocal.SetTR(Vector3f(0.0f, -5.0f, 0.0f), Quaternionf(0, 0, 0, 1));
    CollisionModule& collision = system.GetCollisionModule();
    collision.type = 1;
    SetConstant(collision.m_Bounce, 1.0f);
    SetParticles(system, 1, 10.0f);
    ParticleSystemParticles& ps = system.GetParticles();
    SetParticle(ps, 0, Vector3f(0.0f, -4.9f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f)); // local
    state.rayBudget = 1;
    raycast.floorY = 0.2f; // world floor at y = 0.2, local y = −4.8, crossed halfway
    Step(system, 0.02f);
    ASSERT_EQ(1, raycast.calls);
    EXPECT_NEAR(0.3f, raycast.batches[0][0].from.y, 1e-5f); // world space
    // The particle falls from local −4.7 to −4.9 and meets the floor at −4.8 after half the step.
    // The remaining 0.01 s at speed 10 carry it 0.1 up again, to −4.7.
    EXPECT_NEAR(-4.7f, ps.position[0].y, 1e-4f);
    EXPECT_NEAR(10.0f, ps.velocity[0].y, 1e-4f);
}

TEST_F(CollisionModuleTest, ModeOneUsesOnlyThe2DInterfaceAndMissingInterfacesFindNothing)
{
    ParticleSystem& system = QuietSystem();
    CollisionModule& collision = system.GetCollisionModule();
    collision.type = 1;
    collision.collisionMode = 1;
    collision.collidesWith = 0x9u;
    collision.maxCollisionShapes = 3;
    SetParticles(system, 5, 10.0f);
    system.GetState().rayBudget = 5;
    Step(system, 0.02f);
    EXPECT_EQ(1, physics2D.calls);
    EXPECT_EQ(5u, physics2D.rayCount);
    EXPECT_EQ(0x9u, physics2D.lastMask);
    EXPECT_EQ(3, physics2D.lastLimit);
    EXPECT_EQ(0, raycast.calls);

    SetIPhysics2D(nullptr);
    // With no 2D interface installed the step must still complete, finding no hits and leaving all
    // five particles alive.
    Step(system, 0.02f);
    EXPECT_EQ(5u, system.GetParticleCount());
    SetIPhysics2D(&physics2D);
}

TEST_F(CollisionModuleTest, FaultyResultsAreIgnored)
{
    struct Case
    {
        bool badRayIndex;
        int reportedCount;
    };
    // The first case reports the true number of hits but spoils one ray index; the second claims
    // 1000 results for a batch of three rays.
    for (const Case& c : { Case{ true, -1 }, Case{ false, 1000 }, Case{ false, -7 } })
    {
        ParticleSystem& system = QuietSystem();
        CollisionModule& collision = system.GetCollisionModule();
        collision.type = 1;
        SetParticles(system, 3, 10.0f);
        for (int i = 0; i < 3; ++i)
            SetParticle(system.GetParticles(), i, Vector3f((float)i, 0.1f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
        system.GetState().rayBudget = 3;
        // The fake is shared by all cases of this loop, so both settings are written each time
        // rather than left over from the previous round.
        raycast.badRayIndex = c.badRayIndex;
        raycast.overrideCount = c.reportedCount;
        Step(system, 0.02f);
        // The step has to finish with all three particles still present.
        EXPECT_EQ(3u, system.GetParticleCount());
    }
}

TEST(CollisionEntryTest, TheWordKeepsTheTracedBitAndSignedColliderIDs)
{
    // The largest and smallest values are the limits of a signed 31-bit number, −2^30 to 2^30 − 1,
    // which leaves one bit of a 32-bit word for the traced flag. Negative IDs must come back with
    // their sign.
    for (int id : { -1, 0, (1 << 30) - 1, -(1 << 30), 7 })
        for (bool traced : { false, true })
        {
            CollisionEntry entry;
            entry.Set(traced, id);
            EXPECT_EQ(id, entry.GetColliderInstanceID());
            EXPECT_EQ(traced, entry.IsTraced());
            // Changing the ID alone must leave the traced flag as it was, whichever value it had.
            entry.SetColliderInstanceID(3);
            EXPECT_EQ(traced, entry.IsTraced());
        }
}
