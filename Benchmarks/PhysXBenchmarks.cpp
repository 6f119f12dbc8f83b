// One step of 1000 boxes through the physics layer against a bare Bullet world
// with the same bodies: the cost of the layer's filter cache and event extraction.
#include "Benchmarks/PhysXBenchmarkCallbacks.h"
#include "Platform/PhysX/PxPhysicsAPI.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using namespace physx;
using physx_bench::Inline;

const int kSide = 10;  // 10 x 10 x 10 boxes

// Index i runs along x fastest, then z, then up: i = 234 gives column 4, row 3, layer 2, so (-1,
// 4, -2.5). The 1.5 spacing leaves half a metre between the one-metre boxes, and the lowest layer
// starts half a metre above the floor. Both worlds place their boxes with it, so they start from
// the same layout.
PxVec3 BoxPosition(int i)
{
    return PxVec3((i % kSide) * 1.5f - 7.0f, 1.0f + (i / (kSide * kSide)) * 1.5f, ((i / kSide) % kSide) * 1.5f - 7.0f);
}

class Events : public PxSimulationEventCallback
{
public:
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    // Copies up to 16 points of each pair out of the contact stream and adds the number extracted
    // to count. The points themselves are dropped, since the copying is the cost to be measured.
    void onContact(const PxContactPairHeader&, const PxContactPair* pairs, PxU32 n) override
    {
        PxContactPairPoint points[16];
        for (PxU32 i = 0; i < n; ++i)
            count += pairs[i].extractContacts(points, 16);
    }
    void onTrigger(PxTriggerPair*, PxU32 n) override { count += n; }
    size_t count = 0;
};

// Pair flags travel in word0 above its low 8 bits. Every shape here stores 0x21C << 8, so the
// shift gives back 0x21C; contact solving and discrete detection are then added for every pair.
PxFilterFlags Shader(PxFilterObjectAttributes, PxFilterData d0, PxFilterObjectAttributes, PxFilterData d1, PxPairFlags& flags, const void*, PxU32)
{
    flags = ((d0.word0 | d1.word0) >> 8) | PxPairFlag::eRESOLVE_CONTACTS | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// The members are initialised in order, so sdk has to come before physics, and they are destroyed
// in reverse after the destructor body. The scene keeps pointers to dispatcher and events, which
// therefore have to outlive it.
struct LayerWorld
{
    physx_bench::Sdk sdk;
    Inline dispatcher;
    Events events;
    PxPhysics* physics = sdk.physics;
    PxScene* scene;
    std::vector<PxRigidDynamic*> boxes;

    LayerWorld()
    {
        PxMaterial* m = physics->createMaterial(0.6f, 0.6f, 0);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = Shader;
        desc.cpuDispatcher = &dispatcher;
        scene = physics->createScene(desc);
        scene->setSimulationEventCallback(&events);
        PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        // Shader reads word0 alone, so the third word, 1 here and 2 on the boxes, changes no pair
        // flag. The floor's centre lies half its thickness below zero, which puts its top at y =
        // 0.
        floor->createShape(PxBoxGeometry(50, 0.5f, 50), *m)->setSimulationFilterData(PxFilterData(0x21C << 8, 0, 1, 0));
        scene->addActor(*floor);
        for (int i = 0; i < kSide * kSide * kSide; ++i)
        {
            PxRigidDynamic* b = physics->createRigidDynamic(PxTransform(BoxPosition(i)));
            b->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *m)->setSimulationFilterData(PxFilterData(0x21C << 8, 0, 2, 0));
            // The inertia is worked out from the attached shapes, so the box shape has to be
            // created first.
            PxRigidBodyExt::setMassAndUpdateInertia(*b, 1.0f);
            scene->addActor(*b);
            boxes.push_back(b);
        }
    }
    ~LayerWorld() { scene->release(); }
    void Step()
    {
        scene->simulate(0.02f);
        // Blocks until the step is complete; a scene needs its results fetched before the next
        // simulate.
        scene->fetchResults(true);
    }
};

struct BareWorld
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(50, 0.5f, 50)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    BareWorld()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 10;
        // A zero margin makes the core box the full half extents instead of a smaller box with a
        // rounded skin.
        floorShape.setMargin(0);
        boxShape.setMargin(0);
        objects.emplace_back(new btCollisionObject);
        objects.back()->setCollisionShape(&floorShape);
        objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        // Static against everything but static: the floor pairs with the boxes and never with
        // another static object.
        world.addCollisionObject(objects.back().get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        btVector3 inertia;
        boxShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kSide * kSide * kSide; ++i)
        {
            const PxVec3 p = BoxPosition(i);
            // With no motion state, the body takes its pose from m_startWorldTransform.
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            btRigidBody* body = new btRigidBody(info);
            body->setSleepingThresholds(0.1f, 0.1f);  // the layer's defaults
            body->setDamping(0.0f, 0.05f);
            objects.emplace_back(body);
            world.addRigidBody(body);
        }
    }
    // objects is declared after world and so is destroyed before it; without the removal the world
    // would be left with pointers to deleted bodies.
    ~BareWorld()
    {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
    // Zero substeps makes Bullet take one step of exactly the given length instead of splitting it
    // into fixed ones, matching the single simulate call of the layer.
    void Step() { world.stepSimulation(0.02f, 0); }
};

// falling: the first 40 steps after the drop, rebuilt when used up
template <class World>
void BM_PhysicsStepFalling(benchmark::State& state)
{
    std::unique_ptr<World> w;
    // Starts at the limit so that the first iteration builds a world; later ones are built at
    // iterations 41, 81 and so on.
    int steps = 40;
    for (auto _ : state)
    {
        if (steps == 40)
        {
            state.PauseTiming();
            // The old world goes before the new one is constructed. Otherwise two would overlap,
            // and a second Sdk would find the process's one foundation taken.
            w.reset();
            w.reset(new World);
            steps = 0;
            state.ResumeTiming();
        }
        w->Step();
        ++steps;
    }
}

template <class World>
void BM_PhysicsStepResting(benchmark::State& state)
{
    World w;
    // 400 steps of 0.02 s give the boxes 8 simulated seconds to land before timing begins.
    for (int i = 0; i < 400; ++i)
        w.Step();
    for (auto _ : state)
        w.Step();
}

BENCHMARK_TEMPLATE(BM_PhysicsStepFalling, LayerWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PhysicsStepFalling, BareWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PhysicsStepResting, LayerWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PhysicsStepResting, BareWorld)->Unit(benchmark::kMicrosecond);
} // namespace
