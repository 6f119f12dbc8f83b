// The vehicles' suspension raycasts: one batch of 400 wheel rays through the
// layer's batched query with the vehicle pre-filter (which reads both
// colliders, the layer matrix and the ignore list) over 1,000 static boxes,
// against 400 bare btCollisionWorld::rayTest calls on the same boxes. The
// ratio is the cost of the batch, the pre-filter and the layer's walk.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsVehicles.h"

namespace
{
// Lays out the boxes twice, as colliders in a physics manager's scene and as Bullet objects, and
// casts the same downward wheel rays at both. VehicleBenchBoxCentre places the boxes and
// WheelRayOrigin derives the ray starts from it, so the two sides stay comparable. The batched
// side queues its rays, executes them together and then reads a result buffer; the Bullet side
// gets each answer at once.
const int kVehicleBenchBoxes = 1000;
const int kVehicleBenchRow = 32;
const int kVehicleBenchWheels = 400;
// Starting at y = 2, a ray ends at y = -1; it meets a box's top face at y = 0.5 after 1.5 m.
const float kVehicleBenchRayLength = 3.0f;

Vector3f VehicleBenchBoxCentre(int i)
{
    return Vector3f((float)(i % kVehicleBenchRow) * 3.0f, 0.0f, (float)(i / kVehicleBenchRow) * 3.0f);
}

// Wheel i hangs 2 m above box (i * 5) / 2, a little off its centre, so that
// about four rays in five hit and the others fall between the boxes.
physx::PxVec3 WheelRayOrigin(int i)
{
    // Integer division spreads the wheels over boxes 0, 2, 5, 7, 10 and so on; the last, wheel
    // 399, takes box 997, so the modulo matters only with more wheels.
    const Vector3f c = VehicleBenchBoxCentre((i * 5) / 2 % kVehicleBenchBoxes);
    // Offsets of 0 to 0.3 stay over the box's half width of 0.5. Every fifth wheel is shifted 1.2,
    // past the box's side and short of the next one's at 2.5, which gives 80 misses in 400.
    const float offset = (i % 5 == 4) ? 1.2f : (float)(i % 5) * 0.1f;
    return physx::PxVec3(c.x + offset, 2.0f, c.z);
}

struct VehicleRayScene
{
    std::vector<Orvel::GameObject*> objects;
    // The destructor body runs before the members are destroyed, so the objects go while this
    // manager is still in its slot. The manager pointer is initialised from physics and must stay
    // declared after it.
    BenchmarkPhysicsManager physics;
    PhysicsManager* manager = physics.manager;
    physx::PxFilterData wheelData;

    VehicleRayScene()
    {
        for (int i = 0; i < kVehicleBenchBoxes; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Box", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(VehicleBenchBoxCentre(i));
            AddComponentUnchecked(go, ClassTraits_BoxCollider::kClassID, nullptr, nullptr);
            objects.push_back(&go);
        }
        // The collider the wheel rays speak for, far below the boxes.
        Orvel::GameObject& wheel = CreateGameObject("Wheel", "Transform", nullptr);
        wheel.GetComponentTransform().SetPosition(Vector3f(0.0f, -100.0f, 0.0f));
        Collider* collider = static_cast<Collider*>(
            AddComponentUnchecked(wheel, ClassTraits_BoxCollider::kClassID, nullptr, nullptr));
        objects.push_back(&wheel);
        uint32_t low, high;
        collider->SelfPointerToWords(low, high);
        wheelData = physx::PxFilterData(0, low, 1u << 16, high);
    }

    ~VehicleRayScene()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
    }
};

struct VehicleBulletScene
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    // The world keeps pointers to the three members above it, so they must be declared first to
    // outlive it.
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    VehicleBulletScene()
    {
        box.setMargin(0.0f);
        for (int i = 0; i < kVehicleBenchBoxes; ++i)
        {
            objects.emplace_back(new btCollisionObject);
            const Vector3f c = VehicleBenchBoxCentre(i);
            // Transform and shape come before addCollisionObject, which computes the broad-phase
            // box from them.
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            objects.back()->setCollisionShape(&box);
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    ~VehicleBulletScene()
    {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
};

void BM_VehicleWheelRaycastBatch400(benchmark::State& state)
{
    using namespace physx;
    VehicleRayScene scene;
    std::vector<PxRaycastQueryResult> results(kVehicleBenchWheels);
    std::vector<PxRaycastHit> hits(kVehicleBenchWheels);
    PxBatchQueryDesc desc(kVehicleBenchWheels);
    // The batch writes into these vectors, so they must neither move nor be freed before it is
    // released.
    desc.queryMemory.userRaycastResultBuffer = results.data();
    desc.queryMemory.userRaycastTouchBuffer = hits.data();
    desc.queryMemory.raycastTouchBufferSize = kVehicleBenchWheels;
    desc.preFilterShader = &VehicleWheelRaycastPreFilter;
    PxBatchQuery* batch = GetDynamicsScene()->createBatchQuery(desc);
    // Without ePREFILTER the shader set above would not be called.
    const PxQueryFilterData filter(scene.wheelData, PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER);
    int hitCount = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kVehicleBenchWheels; ++i)
            batch->raycast(WheelRayOrigin(i), PxVec3(0.0f, -1.0f, 0.0f), kVehicleBenchRayLength, 0, PxHitFlag::eDEFAULT,
                           filter);
        // The raycast calls only queue; the results are valid once execute returns, and the queue
        // is then free for the next pass.
        batch->execute();
        hitCount = 0;
        for (const PxRaycastQueryResult& result : results)
            hitCount += result.hasBlock ? 1 : 0;
    }
    batch->release();
    state.counters["hits"] = hitCount;
}
BENCHMARK(BM_VehicleWheelRaycastBatch400)->Unit(benchmark::kMicrosecond);

void BM_BulletWheelRayTest400(benchmark::State& state)
{
    VehicleBulletScene scene;
    int hitCount = 0;
    for (auto _ : state)
    {
        hitCount = 0;
        for (int i = 0; i < kVehicleBenchWheels; ++i)
        {
            const physx::PxVec3 o = WheelRayOrigin(i);
            const btVector3 from(o.x, o.y, o.z);
            const btVector3 to(o.x, o.y - kVehicleBenchRayLength, o.z);
            // A fresh callback for each ray, as it keeps the closest hit found so far.
            btCollisionWorld::ClosestRayResultCallback hit(from, to);
            scene.world.rayTest(from, to, hit);
            hitCount += hit.hasHit() ? 1 : 0;
        }
    }
    state.counters["hits"] = hitCount;
}
BENCHMARK(BM_BulletWheelRayTest400)->Unit(benchmark::kMicrosecond);
}
