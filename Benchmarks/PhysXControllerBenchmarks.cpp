// 1 000 character-controller moves up and down a 30 degree ramp: the physics
// layer's capsule controller against Bullet's btKinematicCharacterController
// doing the same moves on the same floor and ramp.
#include "Benchmarks/PhysXBenchmarkCallbacks.h"
#include "Platform/PhysX/PxPhysicsAPI.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
using namespace physx;
using physx_bench::Allocator;
using physx_bench::Errors;
using physx_bench::Inline;

const int kMoves = 1000;
const float kStep = 0.05f;   // along x per move
const float kFall = -0.05f;  // downwards per move
const float kAngle = 30.0f * 3.14159265f / 180.0f;
const float kDt = 1.0f / 60.0f;

/// The x step of move i: up the ramp for the first half, back down for the second.
float StepOf(int i)
{
    return i < kMoves / 2 ? kStep : -kStep;
}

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
    return PxTransform(PxVec3(2, 0, 0) + along - up, q);
}

void BM_LayerControllerRampMoves(benchmark::State& state)
{
    Allocator allocator;
    Errors errors;
    Inline dispatcher;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    PxPhysics* physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    PxMaterial* material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = Shader;
    desc.cpuDispatcher = &dispatcher;
    PxScene* scene = physics->createScene(desc);
    PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
    floor->createShape(PxBoxGeometry(50, 0.5f, 50), *material);
    scene->addActor(*floor);
    PxRigidStatic* ramp = physics->createRigidStatic(RampPose());
    ramp->createShape(PxBoxGeometry(kRampHalf), *material);
    scene->addActor(*ramp);
    PxControllerManager* manager = PxCreateControllerManager(*scene);
    PxCapsuleControllerDesc cd;
    cd.position = PxExtendedVec3(0, 1.1, 0);
    cd.radius = 0.5f;
    cd.height = 1.0f;
    cd.stepOffset = 0.3f;
    cd.contactOffset = 0.08f;
    cd.slopeLimit = std::cos(45.0f * 3.14159265f / 180.0f);
    cd.material = material;
    PxController* controller = manager->createController(cd);
    const PxControllerFilters filters;
    for (auto _ : state)
    {
        controller->setPosition(PxExtendedVec3(0, 1.1, 0));
        PxU32 flags = 0;
        for (int i = 0; i < kMoves; ++i)
            flags |= controller->move(PxVec3(StepOf(i), kFall, 0), 0.0001f, kDt, filters);
        benchmark::DoNotOptimize(flags);
    }
    manager->release();
    floor->release();
    ramp->release();
    scene->release();
    physics->release();
    foundation->release();
}
BENCHMARK(BM_LayerControllerRampMoves)->Unit(benchmark::kMillisecond);

void BM_BulletKinematicControllerRampMoves(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostPairs;
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));

    btBoxShape floorShape(btVector3(50, 0.5f, 50));
    btCollisionObject floor;
    floor.setCollisionShape(&floorShape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addCollisionObject(&floor, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    const PxTransform rampPose = RampPose();
    btBoxShape rampShape(btVector3(kRampHalf.x, kRampHalf.y, kRampHalf.z));
    btCollisionObject ramp;
    ramp.setCollisionShape(&rampShape);
    ramp.setWorldTransform(btTransform(btQuaternion(rampPose.q.x, rampPose.q.y, rampPose.q.z, rampPose.q.w),
                                       btVector3(rampPose.p.x, rampPose.p.y, rampPose.p.z)));
    world.addCollisionObject(&ramp, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);

    btCapsuleShape capsule(0.5f, 1.0f);
    btPairCachingGhostObject ghost;
    ghost.setCollisionShape(&capsule);
    ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    world.addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
    btKinematicCharacterController controller(&ghost, &capsule, 0.3f, btVector3(0, 1, 0));
    controller.setMaxSlope(45.0f * 3.14159265f / 180.0f);
    controller.setGravity(btVector3(0, -9.81f, 0));
    for (auto _ : state)
    {
        controller.warp(btVector3(0, 1.1f, 0));
        controller.reset(&world);
        for (int i = 0; i < kMoves; ++i)
        {
            controller.setWalkDirection(btVector3(StepOf(i), 0, 0));
            controller.updateAction(&world, kDt);
        }
        benchmark::DoNotOptimize(ghost.getWorldTransform().getOrigin().x());
    }
    world.removeCollisionObject(&ghost);
    world.removeCollisionObject(&ramp);
    world.removeCollisionObject(&floor);
}
BENCHMARK(BM_BulletKinematicControllerRampMoves)->Unit(benchmark::kMillisecond);
} // namespace
