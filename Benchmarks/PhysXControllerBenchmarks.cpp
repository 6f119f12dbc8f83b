// 1 000 character-controller moves up and down a 30 degree ramp, and over a
// wavy floor made of a triangle mesh and of a height field: the physics
// layer's capsule controller against Bullet's btKinematicCharacterController
// doing the same moves on the same shapes.
#include "Benchmarks/PhysXBenchmarkCallbacks.h"
#include "Platform/PhysX/PxPhysicsAPI.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using namespace physx;
using physx_bench::Bytes;
using physx_bench::Inline;

const int kMoves = 1000;
// Half of the moves at this length ask for 500 * 0.05 = 25 m forwards, and the other half ask for
// the same way back. From x = 4 on the wavy floor that reaches x = 29 at most, inside its 32 m.
const float kStep = 0.05f;   // along x per move
const float kFall = -0.05f;  // downwards per move
const float kAngle = 30.0f * 3.14159265f / 180.0f;
const float kDt = 1.0f / 60.0f;

/// The x step of move i: forwards for the first half, back for the second.
float StepOf(int i)
{
    return i < kMoves / 2 ? kStep : -kStep;
}

// Ignores the filter data and gives every pair contact solving and discrete detection.
PxFilterFlags Shader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags& flags, const void*, PxU32)
{
    flags = PxPairFlag::eRESOLVE_CONTACTS | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// The ramp: a plank whose top face rises from x = 2.
const PxVec3 kRampHalf(5.0f, 0.5f, 2.0f);
PxTransform RampPose()
{
    const PxQuat q(kAngle, PxVec3(0, 0, 1));
    const PxVec3 along = q.rotate(PxVec3(kRampHalf.x, 0, 0));
    const PxVec3 up = q.rotate(PxVec3(0, kRampHalf.y, 0));
    // Puts the lower end of the top face at (2, 0, 0). Rotated by 30 degrees, along is about
    // (4.33, 2.5, 0) and up about (-0.25, 0.433, 0), so the centre lands near (6.58, 2.07, 0).
    // Going back by along and out by up returns to the starting edge.
    return PxTransform(PxVec3(2, 0, 0) + along - up, q);
}

// The wavy floor: kGrid x kGrid samples one metre apart from the origin, the
// sample (i, j) at x = i, z = j; heights in millimetres, as a height field
// keeps them. Cells split along the diagonal from (i, j) to (i + 1, j + 1).
const int kGrid = 33;
const float kHeightScale = 0.001f;

// One surface in two forms: the rounded heights feed the height fields, the points and triangles
// feed the meshes. Every form is derived from the same rounded values, so the controllers walk
// over the same heights whichever shape is tested.
struct WavyFloor
{
    std::vector<int16_t> millimetres;  // [i * kGrid + j]
    std::vector<float> points;         // x, y, z per sample
    std::vector<int> triangles;        // wound up

    WavyFloor()
    {
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j)
            {
                const float h = 0.4f * std::sin(0.35f * i) * std::cos(0.25f * j);
                // The wave stays within 0.4 m, so the values stay within 400 either way and fit 16
                // bits. Sample (4, 0) has h of about 0.3942 and is stored as 394.
                millimetres.push_back(static_cast<int16_t>(std::lround(h / kHeightScale)));
                // Reads back the height just stored, 394 becoming 0.394, so that the mesh carries
                // the same rounding as the height field.
                points.insert(points.end(), {static_cast<float>(i), millimetres.back() * kHeightScale, static_cast<float>(j)});
            }
        for (int i = 0; i + 1 < kGrid; ++i)
            for (int j = 0; j + 1 < kGrid; ++j)
            {
                // Corners a and d are the ends of the diagonal, b is one step along x and c one
                // along z. Cell (1, 2) has a = 35, b = 68, c = 36, d = 69 and gives triangles (35,
                // 69, 68) and (35, 36, 69). Reversing an order would turn that face downwards.
                const int a = i * kGrid + j, b = a + kGrid, c = a + 1, d = b + 1;
                triangles.insert(triangles.end(), {a, d, b, a, c, d});
            }
    }
    // Lowest and Highest dereference the search result directly, which needs at least one sample;
    // the constructor stores 33 * 33 = 1089.
    float Lowest() const { return *std::min_element(millimetres.begin(), millimetres.end()) * kHeightScale; }
    float Highest() const { return *std::max_element(millimetres.begin(), millimetres.end()) * kHeightScale; }
};

const WavyFloor& Floor()
{
    // Built on the first call and then shared by every floor benchmark, so building it falls
    // outside their timed loops.
    static const WavyFloor floor;
    return floor;
}

// Where the walks over the floor start: above its crests, the capsule's foot
// half a metre higher than the floor's highest point.
const PxExtendedVec3 kFloorStart(4.0, 1.9, 16.0);

/// The physics layer's scene with a controller manager and one capsule controller.
struct LayerWorld
{
    // Has to stay the first member: foundation, physics and material are initialised from it, and
    // it has to be destroyed after everything made through it.
    physx_bench::Sdk sdk;
    Inline dispatcher;
    PxFoundation* foundation = sdk.foundation;
    PxPhysics* physics = sdk.physics;
    PxMaterial* material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    PxScene* scene = nullptr;
    PxControllerManager* manager = nullptr;
    PxController* controller = nullptr;
    std::vector<PxRigidStatic*> statics;

    LayerWorld()
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = Shader;
        desc.cpuDispatcher = &dispatcher;
        scene = physics->createScene(desc);
        manager = PxCreateControllerManager(*scene);
    }
    // Tears down from the top: the manager takes its controllers with it while their scene still
    // exists, then the actors, the scene and the material go. The SDK follows as a member, after
    // this body.
    ~LayerWorld()
    {
        manager->release();
        for (PxRigidStatic* s : statics)
            s->release();
        scene->release();
        material->release();
    }
    // The actor is kept in statics so that the destructor can release it. A mesh or height field
    // in the geometry has to stay alive at least until the shape has been created.
    void Add(const PxTransform& pose, const PxGeometry& geometry)
    {
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        actor->createShape(geometry, *material);
        scene->addActor(*actor);
        statics.push_back(actor);
    }
    // Has to run before Walk, which uses controller without a check. The manager owns the result,
    // so nothing else releases it.
    void MakeController(const PxExtendedVec3& at)
    {
        PxCapsuleControllerDesc cd;
        cd.position = at;
        cd.radius = 0.5f;
        // The height is measured between the centres of the two end spheres, so the whole capsule
        // is 1 + 2 * 0.5 = 2 m tall and its lowest point is 1 m below its position. A start at y =
        // 1.1 leaves 0.1 m above a floor at zero, more than the contact offset.
        cd.height = 1.0f;
        cd.stepOffset = 0.3f;
        cd.contactOffset = 0.08f;
        // The layer takes the limit as a cosine, about 0.707, where Bullet's controller below
        // takes the angle itself. The 30 degree ramp is under the limit for both.
        cd.slopeLimit = std::cos(45.0f * 3.14159265f / 180.0f);
        cd.material = material;
        controller = manager->createController(cd);
    }
    // One iteration is a whole walk of kMoves moves, so the reported time is for 1000 moves, not
    // for one.
    void Walk(benchmark::State& state, const PxExtendedVec3& start)
    {
        const PxControllerFilters filters;
        for (auto _ : state)
        {
            // Puts the capsule back without sweeping it there, so each iteration begins at the
            // same place even when the last walk ended elsewhere.
            controller->setPosition(start);
            // Gathers the collision flags of all moves, which gives the loop a result to keep.
            PxU32 flags = 0;
            for (int i = 0; i < kMoves; ++i)
                flags |= controller->move(PxVec3(StepOf(i), kFall, 0), 0.0001f, kDt, filters);
            benchmark::DoNotOptimize(flags);
        }
    }
};

/// A bare Bullet world with Bullet's kinematic character controller.
struct BulletWorld
{
    // Each object here is passed by address to later ones, up to the world, so the declaration
    // order is also the order of construction and, reversed, of destruction.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostPairs;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Declared before statics, so the collision objects are destroyed before the shapes they point
    // at.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    btCapsuleShape capsule{0.5f, 1.0f};
    btPairCachingGhostObject ghost;
    std::unique_ptr<btKinematicCharacterController> controller;

    BulletWorld()
    {
        // Without this callback the broadphase would not tell the ghost which objects it overlaps,
        // and the controller, which sweeps against that list, would find no floor. It is set
        // before the ghost is added so that no pair is missed.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        world.setGravity(btVector3(0, -9.81f, 0));
        ghost.setCollisionShape(&capsule);
        ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        // Bullet needs both sides to accept a pair: the character accepts static objects here, and
        // the mask given in Add accepts every group but static, so the two meet.
        world.addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        // The step height is the layer's stepOffset, and the up axis is given explicitly as y.
        controller.reset(new btKinematicCharacterController(&ghost, &capsule, 0.3f, btVector3(0, 1, 0)));
        controller->setMaxSlope(45.0f * 3.14159265f / 180.0f);
        // The controller integrates its own fall and does not read the world's gravity, so it is
        // set here as well.
        controller->setGravity(btVector3(0, -9.81f, 0));
    }
    // The ghost and the statics are members declared after world and are destroyed before it, so
    // they have to leave the world first.
    ~BulletWorld()
    {
        world.removeCollisionObject(&ghost);
        for (auto& o : statics)
            world.removeCollisionObject(o.get());
    }
    // Takes ownership of the shape, which callers pass as a plain new. Pose and shape are set
    // before the object joins the world, because its bounds are computed from them on entry.
    void Add(const btTransform& pose, btCollisionShape* shape)
    {
        shapes.emplace_back(shape);
        btCollisionObject* o = new btCollisionObject;
        o->setCollisionShape(shape);
        o->setWorldTransform(pose);
        statics.emplace_back(o);
        world.addCollisionObject(o, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    void Walk(benchmark::State& state, const PxExtendedVec3& start)
    {
        const btVector3 from(static_cast<float>(start.x), static_cast<float>(start.y), static_cast<float>(start.z));
        for (auto _ : state)
        {
            controller->warp(from);
            // Clears the fall speed and the cached overlaps left by the previous walk; warp alone
            // moves the capsule but keeps both.
            controller->reset(&world);
            for (int i = 0; i < kMoves; ++i)
            {
                // Despite its name this is the displacement per update, not a velocity, so StepOf
                // can be passed as in the layer's walk. The downward part is missing because the
                // controller adds its own fall, where the layer is given kFall.
                controller->setWalkDirection(btVector3(StepOf(i), 0, 0));
                // Runs the controller's move directly, without stepping the world, so no solver
                // time is measured.
                controller->updateAction(&world, kDt);
            }
            benchmark::DoNotOptimize(ghost.getWorldTransform().getOrigin().x());
        }
    }
};

void BM_LayerControllerRampMoves(benchmark::State& state)
{
    LayerWorld w;
    w.Add(PxTransform(PxVec3(0, -0.5f, 0)), PxBoxGeometry(50, 0.5f, 50));
    w.Add(RampPose(), PxBoxGeometry(kRampHalf));
    // The start is 2 m short of the ramp's lower edge. The statics are added before the controller
    // is made, so it never exists without a floor.
    w.MakeController(PxExtendedVec3(0, 1.1, 0));
    w.Walk(state, PxExtendedVec3(0, 1.1, 0));
}
BENCHMARK(BM_LayerControllerRampMoves)->Unit(benchmark::kMillisecond);

void BM_BulletKinematicControllerRampMoves(benchmark::State& state)
{
    BulletWorld w;
    w.Add(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)), new btBoxShape(btVector3(50, 0.5f, 50)));
    const PxTransform rampPose = RampPose();
    // Both quaternion types take x, y, z, w in this order, so the ramp pose carries over by
    // component.
    w.Add(btTransform(btQuaternion(rampPose.q.x, rampPose.q.y, rampPose.q.z, rampPose.q.w), btVector3(rampPose.p.x, rampPose.p.y, rampPose.p.z)),
          new btBoxShape(btVector3(kRampHalf.x, kRampHalf.y, kRampHalf.z)));
    w.Walk(state, PxExtendedVec3(0, 1.1, 0));
}
BENCHMARK(BM_BulletKinematicControllerRampMoves)->Unit(benchmark::kMillisecond);

void BM_LayerControllerMeshFloorMoves(benchmark::State& state)
{
    LayerWorld w;
    const WavyFloor& floor = Floor();
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *w.foundation, PxCookingParams(w.physics->getTolerancesScale()));
    PxTriangleMeshDesc desc;
    // The arrays are flat, three numbers per entry, so the counts are a third of their sizes: 1089
    // points and 32 * 32 * 2 = 2048 triangles.
    desc.points.count = static_cast<PxU32>(floor.points.size() / 3);
    desc.points.stride = 3 * sizeof(float);
    desc.points.data = floor.points.data();
    desc.triangles.count = static_cast<PxU32>(floor.triangles.size() / 3);
    desc.triangles.stride = 3 * sizeof(int);
    desc.triangles.data = floor.triangles.data();
    Bytes bytes;
    cooking->cookTriangleMesh(desc, bytes);
    cooking->release();
    // Reads from the first byte, since writing to the stream leaves its read position at zero.
    PxTriangleMesh* mesh = w.physics->createTriangleMesh(bytes);
    w.Add(PxTransform(), PxTriangleMeshGeometry(mesh));
    // Drops the creator's reference; the shape holds its own, so the mesh lives until the actor is
    // released.
    mesh->release();
    w.MakeController(kFloorStart);
    w.Walk(state, kFloorStart);
}
BENCHMARK(BM_LayerControllerMeshFloorMoves)->Unit(benchmark::kMillisecond);

void BM_BulletKinematicControllerMeshFloorMoves(benchmark::State& state)
{
    // A copy is made because Bullet's vertex array takes non-const pointers, which the shared
    // floor cannot give.
    WavyFloor floor = Floor();  // Bullet reads the arrays in place: they outlive the world
    btTriangleIndexVertexArray triangles(static_cast<int>(floor.triangles.size() / 3), floor.triangles.data(), 3 * sizeof(int),
                                         static_cast<int>(floor.points.size() / 3), floor.points.data(), 3 * sizeof(float));
    BulletWorld w;
    w.Add(btTransform::getIdentity(), new btBvhTriangleMeshShape(&triangles, true));
    w.Walk(state, kFloorStart);
}
BENCHMARK(BM_BulletKinematicControllerMeshFloorMoves)->Unit(benchmark::kMillisecond);

void BM_LayerControllerHeightFieldFloorMoves(benchmark::State& state)
{
    LayerWorld w;
    const WavyFloor& floor = Floor();
    std::vector<PxHeightFieldSample> samples(floor.millimetres.size());
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k].height = floor.millimetres[k];
    PxHeightFieldDesc desc;
    desc.nbRows = kGrid;
    desc.nbColumns = kGrid;
    desc.samples.data = samples.data();
    desc.samples.stride = sizeof(PxHeightFieldSample);
    PxHeightField* field = w.physics->createHeightField(desc);
    // The height scale turns the stored millimetres into metres, 394 into 0.394, and the row and
    // column scales of 1 keep the samples one metre apart.
    w.Add(PxTransform(), PxHeightFieldGeometry(field, 0, kHeightScale, 1.0f, 1.0f));
    w.MakeController(kFloorStart);
    w.Walk(state, kFloorStart);
    field->release();
}
BENCHMARK(BM_LayerControllerHeightFieldFloorMoves)->Unit(benchmark::kMillisecond);

void BM_BulletKinematicControllerHeightFieldFloorMoves(benchmark::State& state)
{
    const WavyFloor& floor = Floor();
    // Bullet's grid is x-fastest, centred on the middle of its bounds; it
    // reads the heights in place, so they outlive the world.
    std::vector<float> heights(floor.millimetres.size());
    // Swaps the axes while converting to metres: sample (1, 2) moves from index 1 * 33 + 2 = 35 to
    // 2 * 33 + 1 = 67.
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
            heights[static_cast<size_t>(j) * kGrid + i] = floor.millimetres[static_cast<size_t>(i) * kGrid + j] * kHeightScale;
    const float lo = floor.Lowest(), hi = floor.Highest();
    BulletWorld w;
    // Bullet centres the shape on its origin, so it is moved by half its 32 m width to span 0 to
    // 32 in x and z, and by the middle of lo and hi to bring the heights back to their own values.
    // The last flag turns the cell diagonals to match the mesh.
    w.Add(btTransform(btQuaternion::getIdentity(), btVector3(0.5f * (kGrid - 1), 0.5f * (lo + hi), 0.5f * (kGrid - 1))),
          new btHeightfieldTerrainShape(kGrid, kGrid, heights.data(), 1.0f, lo, hi, 1, PHY_FLOAT, true));
    w.Walk(state, kFloorStart);
}
BENCHMARK(BM_BulletKinematicControllerHeightFieldFloorMoves)->Unit(benchmark::kMillisecond);
} // namespace
