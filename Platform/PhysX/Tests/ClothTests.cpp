// Cloth on the layer: fabrics, cloth actors in a scene, and the solver's
// outcome on Bullet's scene (hanging, colliding, refusing what is not finite).
#include "Platform/PhysX/Tests/PhysXFixture.h"

#include "Platform/PhysX/Fake/PhysXFake.h"

#include <algorithm>
#include <cmath>

using namespace physx;
using namespace physx_test;

namespace
{
/// An n x n grid in the XZ plane (spacing apart, starting at the origin) with
/// two triangles per cell; row 0 (z = 0) fixed when fixTopRow.
struct ClothGrid
{
    // Particles are stored row by row, so row r, column c sits at index r * n + c; with n = 4,
    // index 5 is row 1, column 1 at (spacing, 0, spacing). An inverse weight of 0 is what fixes a
    // particle, and 1 leaves it free.
    ClothGrid(int n, float spacing, bool fixTopRow) : size(n)
    {
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                particles.push_back(PxClothParticle(PxVec3(c * spacing, 0, r * spacing), fixTopRow && r == 0 ? 0.0f : 1.0f));
        for (int r = 0; r + 1 < n; ++r)
            for (int c = 0; c + 1 < n; ++c)
            {
                // The cell's corners: a and b on row r, d and e below them on row r + 1. With n =
                // 4 the first cell gives 0, 1, 4, 5 and the triangles (0, 4, 1) and (1, 4, 5),
                // which share the diagonal b-d. Indices fit 16 bits up to n = 256.
                const PxU16 a = PxU16(r * n + c), b = PxU16(a + 1), d = PxU16(a + n), e = PxU16(d + 1);
                indices.insert(indices.end(), {a, d, b, b, d, e});
            }
    }
    // The descriptor points into this grid's own vectors and copies nothing. The grid must outlive
    // its use, and neither vector may grow in between; an index changed after the call is still
    // seen through it.
    PxClothMeshDesc Desc() const
    {
        PxClothMeshDesc desc;
        desc.points.data = &particles[0].pos;
        desc.points.stride = sizeof(PxClothParticle);
        desc.points.count = PxU32(particles.size());
        // Positions and inverse weights lie interleaved in the same particle array, so both
        // strides are the size of a whole particle.
        desc.invMasses.data = &particles[0].invWeight;
        desc.invMasses.stride = sizeof(PxClothParticle);
        desc.invMasses.count = PxU32(particles.size());
        desc.triangles.data = indices.data();
        // Three 16-bit indices per triangle make 6 bytes; this has to agree with the index flag
        // below.
        desc.triangles.stride = 6;
        desc.triangles.count = PxU32(indices.size() / 3);
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        return desc;
    }
    int size;
    std::vector<PxClothParticle> particles;
    std::vector<PxU16> indices;
};

// Keeps the cloths that tests register in a list and releases them with their fabrics at the end.
// A test that releases a cloth itself must take it off that list first.
class ClothLayerTest : public PhysXTest
{
protected:
    void TearDown() override
    {
        for (PxCloth* c : cloths)
        {
            // The fabric has to be fetched while the cloth still exists, and it is released after
            // the cloth that uses it. Both go before the base class tears down.
            PxClothFabric* fabric = c->getFabric();
            c->release();
            fabric->release();
        }
        PhysXTest::TearDown();
    }
    // Gives each cloth a fabric of its own, which is why TearDown can release one fabric per cloth
    // without releasing any twice. On failure the test is marked failed and null comes back, so
    // callers assert on the result before using it.
    PxCloth* NewCloth(const ClothGrid& grid, const PxTransform& pose = PxTransform(PxVec3(0, 0, 0)))
    {
        PxClothFabric* fabric = PxClothFabricCreate(*physics, grid.Desc(), PxVec3(0, -9.81f, 0), true);
        EXPECT_NE(nullptr, fabric);
        PxCloth* cloth = fabric ? physics->createCloth(pose, *fabric, grid.particles.data(), 0) : nullptr;
        EXPECT_NE(nullptr, cloth);
        if (cloth)
        {
            cloths.push_back(cloth);
            scene->addActor(*cloth);
        }
        return cloth;
    }
    // Returns a copy, so the values stay comparable after later frames. The lock is given back
    // before returning because a second lock is refused while one is held. Positions are in the
    // cloth's own frame, not the world's.
    static std::vector<PxClothParticle> Read(PxCloth& cloth)
    {
        PxClothParticleData* data = cloth.lockParticleData();
        EXPECT_NE(nullptr, data);
        std::vector<PxClothParticle> out(data->particles, data->particles + cloth.getNbParticles());
        data->unlock();
        return out;
    }
    /// Frames of 1/60 s.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The blocking fetch ends each step before the next one starts, so particles can be
            // read as soon as this returns.
            scene->simulate(1.0f / 60.0f);
            scene->fetchResults(true);
        }
    }
    std::vector<PxCloth*> cloths;
};
}

TEST_F(ClothLayerTest, AFabricHasStretchBendingPhasesAndOneTetherPerFreeParticle)
{
    // 16 particles, of which the 4 in row 0 are fixed. Gravity for the fabric runs along z here,
    // in the plane of the grid, so one set of grid edges is vertical and the other horizontal.
    ClothGrid grid(4, 0.5f, true);
    PxClothFabric* fabric = PxClothFabricCreate(*physics, grid.Desc(), PxVec3(0, 0, -9.81f), true);
    ASSERT_NE(nullptr, fabric);
    EXPECT_EQ(16u, fabric->getNbParticles());
    ASSERT_EQ(3u, fabric->getNbPhases());
    EXPECT_EQ(PxClothFabricPhaseType::eVERTICAL, fabric->getPhaseType(0));
    EXPECT_EQ(PxClothFabricPhaseType::eHORIZONTAL, fabric->getPhaseType(1));
    EXPECT_EQ(PxClothFabricPhaseType::eBENDING, fabric->getPhaseType(2));
    // 24 grid edges and 9 diagonals stretch; every shared edge bends once.
    EXPECT_EQ(33u + 21u, fabric->getNbSets());
    // One for each free particle: 16 less the 4 of the fixed row.
    EXPECT_EQ(12u, fabric->getNbTethers());
    fabric->release();

    // Refused: an index past the points, quads, no points.
    for (int bad = 0; bad < 3; ++bad)
    {
        // A fresh grid each round keeps one round's damage out of the next.
        ClothGrid broken(3, 1.0f, false);
        PxClothMeshDesc desc = broken.Desc();
        // A 3 x 3 grid has points 0 to 8, so 9 is the first index past them. The descriptor made
        // above sees the change because it points at this vector.
        if (bad == 0)
            broken.indices[4] = 9;
        if (bad == 1)
            desc.quads.count = 1;
        if (bad == 2)
            desc.points.count = 0;
        // The check below wants exactly one reported error, so codes from earlier rounds must be
        // gone.
        errors.codes.clear();
        EXPECT_EQ(nullptr, PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0), true)) << bad;
        EXPECT_EQ(std::vector<int>{PxErrorCode::eINVALID_PARAMETER}, errors.codes) << bad;
    }
}

TEST_F(ClothLayerTest, ClothActorsAreListedByTheirTypeAndLeaveTheSceneWhenReleased)
{
    ClothGrid grid(3, 1.0f, true);
    PxCloth* cloth = NewCloth(grid);
    ASSERT_NE(nullptr, cloth);
    int owner = 7;
    cloth->userData = &owner;
    EXPECT_EQ(PxConcreteType::eCLOTH, cloth->getConcreteType());
    EXPECT_EQ(scene, cloth->getScene());
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 5, 0));
    EXPECT_EQ(1u, scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH));
    EXPECT_EQ(2u, scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH | PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
    PxActor* listed[2] = {nullptr, nullptr};
    ASSERT_EQ(1u, scene->getActors(PxActorTypeSelectionFlag::eCLOTH, listed, 2));
    EXPECT_EQ(cloth, listed[0]);
    EXPECT_EQ(&owner, listed[0]->userData);
    ASSERT_EQ(2u, scene->getActors(PxActorTypeSelectionFlag::eCLOTH | PxActorTypeSelectionFlag::eRIGID_DYNAMIC, listed, 2));
    // The order is part of what is tested: the cloth was added first, yet the rigid body is listed
    // before it.
    EXPECT_EQ(body, listed[0]) << "cloths after the rigid actors";
    EXPECT_EQ(cloth, listed[1]);

    PxClothFabric* fabric = cloth->getFabric();
    // This test releases the cloth and fabric itself; left in the list, they would be released
    // again by TearDown.
    cloths.clear();
    cloth->release();
    fabric->release();
    EXPECT_EQ(0u, scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH));
    // A step after the release exercises the scene without the cloth, which it must no longer
    // hold.
    Frames(1);
}

TEST_F(ClothLayerTest, AClothWithItsTopRowFixedHangsWithItsEdgesNearTheirRestLength)
{
    const float spacing = 0.1f;
    ClothGrid grid(16, spacing, true);
    PxCloth* cloth = NewCloth(grid);
    ASSERT_NE(nullptr, cloth);
    // Two solver iterations per frame of 1/60 s.
    cloth->setSolverFrequency(120.0f);
    cloth->setTetherConfig(PxClothTetherConfig(1.0f, 1.0f));
    Frames(60);
    const std::vector<PxClothParticle> p = Read(*cloth);
    float lowest = 0;
    for (const PxClothParticle& q : p)
        lowest = std::min(lowest, q.pos.y);
    // The cloth is 15 edges of 0.1 long, 1.5 in all, so its lowest particle must be under -0.375.
    EXPECT_LT(lowest, -0.25f * 15 * spacing) << "it hangs below its rest pose";
    // The first 16 particles are row 0. Fixed ones must not move at all, hence exact equality.
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(grid.particles[c].pos, p[c].pos) << "the fixed row stays";
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
        {
            const int i = r * 16 + c;
            if (c + 1 < 16)
            {
                // Each grid edge may end between 0.09 and 0.11 long; the diagonals are not
                // checked.
                EXPECT_NEAR(spacing, (p[i + 1].pos - p[i].pos).magnitude(), 0.1f * spacing) << r << "," << c;
            }
            if (r + 1 < 16)
            {
                EXPECT_NEAR(spacing, (p[i + 16].pos - p[i].pos).magnitude(), 0.1f * spacing) << r << "," << c;
            }
        }
    const PxBounds3 bounds = cloth->getWorldBounds(1.0f);
    // The pose is the identity, so local and world heights agree, and a scale of 1 adds no margin
    // to the bounds.
    EXPECT_FLOAT_EQ(lowest, bounds.minimum.y);
}

TEST_F(ClothLayerTest, AFallingClothStaysOutsideItsCollisionSphere)
{
    ClothGrid grid(16, 0.1f, false);
    // Centred over the sphere.
    PxCloth* cloth = NewCloth(grid, PxTransform(PxVec3(-0.75f, 0, -0.75f)));
    ASSERT_NE(nullptr, cloth);
    // Given in the cloth's frame: x and z of 0.75 are the middle of a grid 1.5 wide, and with the
    // pose's -0.75 the centre lies on the world's y axis. The top of the sphere is at y = -0.5.
    const PxClothCollisionSphere sphere(PxVec3(0.75f, -1.0f, 0.75f), 0.5f);
    cloth->setCollisionSpheres(&sphere, 1);
    cloth->setFrictionCoefficient(0.8f);
    // Checked after each frame, since a particle that passed through the sphere would be outside
    // it again by the last one.
    for (int frame = 0; frame < 90; ++frame)
    {
        Frames(1);
        for (const PxClothParticle& q : Read(*cloth))
            ASSERT_GE((q.pos - sphere.pos).magnitude(), sphere.radius - 1e-3f) << "frame " << frame;
    }
    // With friction it lies on the sphere rather than passing it: the middle rests on top.
    const std::vector<PxClothParticle> p = Read(*cloth);
    // Particle 119 starts at (0.7, 0, 0.7), about 0.07 off the axis, where the sphere's surface is
    // at about -0.505; the tolerance covers that.
    EXPECT_NEAR(-0.5f, p[7 * 16 + 7].pos.y, 0.05f);
    // 1.5 s of free fall is about 11 units, so staying above -2 means the cloth was held up as a
    // whole.
    for (const PxClothParticle& q : p)
        EXPECT_GT(q.pos.y, -2.0f);
}

TEST_F(ClothLayerTest, NonFiniteInputIsNeverIntegrated)
{
    ClothGrid grid(4, 0.25f, true);
    PxCloth* cloth = NewCloth(grid);
    ASSERT_NE(nullptr, cloth);
    // A NaN acceleration and a NaN sphere sit the step out; gravity still acts.
    cloth->setExternalAcceleration(PxVec3(kNaN, 0, 0));
    const PxClothCollisionSphere spheres[2] = {PxClothCollisionSphere(PxVec3(kNaN, 0, 0), 1.0f),
                                               PxClothCollisionSphere(PxVec3(0, 0, 0), kInf)};
    cloth->setCollisionSpheres(spheres, 2);
    // The capsule joins the two spheres by index, so both of its ends are unusable as well.
    cloth->addCollisionCapsule(0, 1);
    Frames(10);
    for (const PxClothParticle& q : Read(*cloth))
        EXPECT_TRUE(q.pos.isFinite());
    // Particle 15 is in the last, free row. A cloth that simply stopped moving would pass the
    // finite check above but fail here.
    EXPECT_LT(Read(*cloth)[15].pos.y, 0.0f);
    const PxBounds3 b = cloth->getWorldBounds(1.0f);
    EXPECT_TRUE(b.minimum.isFinite() && b.maximum.isFinite());

    // Creating from particles that are not finite is refused.
    std::vector<PxClothParticle> bad = grid.particles;
    bad[3].pos.x = kInf;
    errors.codes.clear();
    EXPECT_EQ(nullptr, physics->createCloth(PxTransform(PxVec3(0, 0, 0)), *cloth->getFabric(), bad.data(), 0));
    EXPECT_EQ(std::vector<int>{PxErrorCode::eINVALID_PARAMETER}, errors.codes);
    // The particle data locks once at a time.
    PxClothParticleData* data = cloth->lockParticleData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(nullptr, cloth->lockParticleData());
    data->unlock();
}

TEST_F(ClothLayerTest, MotionConstraintsHoldParticlesAndASleepingClothStaysPut)
{
    ClothGrid grid(4, 0.25f, false);
    PxCloth* cloth = NewCloth(grid);
    ASSERT_NE(nullptr, cloth);
    std::vector<PxClothParticleMotionConstraint> motion;
    // Each particle may move within 0.05 of its starting position; gravity alone would take it
    // much farther in 30 frames.
    for (const PxClothParticle& q : grid.particles)
        motion.push_back(PxClothParticleMotionConstraint(q.pos, 0.05f));
    cloth->setMotionConstraints(motion.data());
    EXPECT_EQ(16u, cloth->getNbMotionConstraints());
    Frames(30);
    std::vector<PxClothParticle> p = Read(*cloth);
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_LE((p[i].pos - grid.particles[i].pos).magnitude(), 0.05f + 1e-4f);
    // Null removes the constraints, so that after waking nothing but sleep has held the cloth
    // back.
    cloth->setMotionConstraints(nullptr);
    EXPECT_EQ(0u, cloth->getNbMotionConstraints());
    cloth->putToSleep();
    Frames(10);
    EXPECT_TRUE(cloth->isSleeping());
    EXPECT_EQ(p[5].pos, Read(*cloth)[5].pos);
    cloth->wakeUp();
    Frames(10);
    // Falling from rest for 10 frames covers about 0.14, so a drop of more than 0.1 shows that it
    // woke and that the constraints are gone.
    EXPECT_LT(Read(*cloth)[5].pos.y, p[5].pos.y - 0.1f);
}

TEST(ClothFakeTest, AFakeClothRecordsItsCallsAndGivesParticlesBackUnchanged)
{
    // Switched on before the foundation is created and off again after it is released, so that all
    // objects here come from the same backend.
    fake::UseFakeBackend(true);
    CountingAllocator allocator;
    RecordingErrors errors;
    InlineDispatcher dispatcher;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    PxPhysics* physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = &dispatcher;
    PxScene* scene = physics->createScene(desc);
    // Drops what the setup recorded, so the list compared below starts with this test's own calls.
    fake::ClearCalls();

    ClothGrid grid(3, 1.0f, false);
    PxClothFabric* fabric = PxClothFabricCreate(*physics, grid.Desc(), PxVec3(0, -1, 0), true);
    PxCloth* cloth = physics->createCloth(PxTransform(PxVec3(0, 0, 0)), *fabric, grid.particles.data(), 0);
    scene->addActor(*cloth);
    std::vector<PxClothParticle> moved = grid.particles;
    moved[4].pos = PxVec3(7, 8, 9);
    cloth->setParticles(moved.data(), moved.data());
    scene->simulate(0.1f);
    scene->fetchResults(true);
    PxClothParticleData* data = cloth->lockParticleData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(PxVec3(7, 8, 9), data->particles[4].pos);
    // Gravity is set and 0.1 s was simulated, yet particle 1 is still at its starting position:
    // the fake does not integrate.
    EXPECT_EQ(PxVec3(1, 0, 0), data->particles[1].pos);
    data->unlock();
    fake::FailClothParticleLock(true);
    EXPECT_EQ(nullptr, cloth->lockParticleData());
    fake::FailClothParticleLock(false);
    std::vector<std::string> names;
    for (const fake::Call& call : fake::Calls())
        names.push_back(call.name);
    // The second lockParticleData is the refused one, so failed calls are expected in the record
    // too. The names are collected before the failing creations below.
    EXPECT_EQ((std::vector<std::string>{"addActor", "setParticles", "simulate", "lockParticleData", "lockParticleData"}), names);

    fake::FailClothFabricCreation(true);
    EXPECT_EQ(nullptr, PxClothFabricCreate(*physics, grid.Desc(), PxVec3(0, -1, 0), true));
    fake::FailClothFabricCreation(false);
    fake::FailClothCreation(true);
    EXPECT_EQ(nullptr, physics->createCloth(PxTransform(PxVec3(0, 0, 0)), *fabric, grid.particles.data(), 0));
    fake::FailClothCreation(false);

    cloth->release();
    fabric->release();
    scene->release();
    physics->release();
    foundation->release();
    fake::UseFakeBackend(false);
}

TEST_F(ClothLayerTest, TheFrameMovesToItsTargetAndInertiaDecidesWhatTheParticlesKeep)
{
    // Without gravity, the motion of the frame is all that can shift the particles.
    scene->setGravity(PxVec3(0, 0, 0));
    ClothGrid grid(2, 1.0f, false);
    PxCloth* resisting = NewCloth(grid);
    PxCloth* following = NewCloth(grid);
    ASSERT_NE(nullptr, resisting);
    ASSERT_NE(nullptr, following);
    // At 0 the particles are given none of the frame's motion as inertia; the other cloth keeps
    // the default scale.
    following->setInertiaScale(0.0f);
    const PxTransform target(PxVec3(0, 0, 2));
    resisting->setTargetPose(target);
    following->setTargetPose(target);
    Frames(1);
    EXPECT_EQ(target.p, resisting->getGlobalPose().p);
    EXPECT_EQ(target.p, following->getGlobalPose().p);
    // The resisting cloth stayed where it was in the world: 2 back in the
    // moved frame; the following one moved along with the frame.
    for (int i = 0; i < 4; ++i)
    {
        // Particle 2 starts at z = 1. In the resisting cloth it now reads -1, which is 1 in the
        // world; in the following one it still reads 1, which is 3 in the world.
        EXPECT_NEAR(grid.particles[i].pos.z - 2.0f, Read(*resisting)[i].pos.z, 1e-4f) << i;
        EXPECT_NEAR(grid.particles[i].pos.z, Read(*following)[i].pos.z, 1e-4f) << i;
    }
}

TEST_F(ClothLayerTest, TheCollisionMassScaleHoldsCollidingParticlesAgainstTheirNeighbours)
{
    // One corner of a falling square rests on a sphere; its three neighbours
    // fall past the sphere and drag it along their edges. The heavier a
    // colliding particle counts, the less it is dragged off.
    std::vector<float> dragged;
    for (float scale : {0.0f, 10.0f})
    {
        ClothGrid grid(2, 0.5f, false);
        PxCloth* cloth = NewCloth(grid);
        ASSERT_NE(nullptr, cloth);
        // The top of the sphere is the origin, exactly where particle 0 starts, so that corner is
        // in contact from the beginning.
        const PxClothCollisionSphere sphere(PxVec3(0, -0.3f, 0), 0.3f);
        cloth->setCollisionSpheres(&sphere, 1);
        cloth->setCollisionMassScale(scale);
        Frames(10);
        const PxVec3 corner = Read(*cloth)[0].pos;
        EXPECT_GE((corner - sphere.pos).magnitude(), sphere.radius - 1e-3f) << scale;
        // The corner started at x = z = 0, so its horizontal distance from the axis is how far it
        // was dragged.
        dragged.push_back(std::sqrt(corner.x * corner.x + corner.z * corner.z));
    }
    // The entries follow the loop: first scale 0, then 10. The strict comparison also fails if the
    // corner was not dragged at all at scale 0.
    EXPECT_LT(dragged[1], 0.5f * dragged[0]) << dragged[0] << " " << dragged[1];
}

TEST_F(ClothLayerTest, SweptContactStopsAFastParticleThatWouldPassASphere)
{
    // One frame of gravity would add about 0.0027 to the fall, far more than the tolerance of 1e-4
    // below.
    scene->setGravity(PxVec3(0, 0, 0));
    // A single point without triangles has no edges, so nothing but its own velocity and the
    // sphere affects it.
    std::vector<PxClothParticle> one = {PxClothParticle(PxVec3(0, 1, 0), 1.0f)};
    PxClothMeshDesc desc;
    desc.points.data = &one[0].pos;
    desc.points.stride = sizeof(PxClothParticle);
    desc.points.count = 1;
    desc.invMasses.data = &one[0].invWeight;
    desc.invMasses.stride = sizeof(PxClothParticle);
    desc.invMasses.count = 1;
    for (bool swept : {false, true})
    {
        PxClothFabric* fabric = PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0), true);
        ASSERT_NE(nullptr, fabric);
        PxCloth* cloth = physics->createCloth(PxTransform(PxVec3(0, 0, 0)), *fabric, one.data(), swept ? PxClothFlag::eSWEPT_CONTACT : 0);
        ASSERT_NE(nullptr, cloth);
        cloths.push_back(cloth);
        scene->addActor(*cloth);
        // One solver iteration per frame, so the whole move of 2 is made in one go. A higher
        // frequency would split it, and an iteration could end inside the sphere even without
        // swept contact.
        cloth->setSolverFrequency(60.0f);
        // Moving 2 down per 1/60 s, through a sphere of radius 0.2 at the origin.
        const PxClothParticle previous(PxVec3(0, 3, 0), 1.0f);
        // Velocity comes from the difference between the two arrays: from y = 3 to 1 in the last
        // step, so on to -1 in the next.
        cloth->setParticles(one.data(), &previous);
        const PxClothCollisionSphere sphere(PxVec3(0, 0, 0), 0.2f);
        cloth->setCollisionSpheres(&sphere, 1);
        Frames(1);
        // The discrete cloth ends at -1, well outside the radius of 0.2, so testing the end
        // position alone finds no contact. The swept one stops at the top of the sphere.
        EXPECT_NEAR(swept ? 0.2f : -1.0f, Read(*cloth)[0].pos.y, 1e-4f) << (swept ? "swept" : "discrete");
    }
}
