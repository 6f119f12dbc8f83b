// 10,000 closest-hit raycasts from a C# script (Physics.Raycast, through the
// internal call and the physics manager's query) over 1,000 static boxes,
// against 10,000 bare Bullet btCollisionWorld::rayTest calls on the same
// boxes: the ratio is the cost of the script call, the unit direction, the
// query's filter and the hit's conversion into the script's record.
// And 10,000 reads of HingeJoint.angle from a C# script on a door hinged to
// the world, against 10,000 btHingeConstraint::getHingeAngle calls on the
// same hinge in a bare Bullet world: the cost of the call and the joint's
// conversion of the layer's angle.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/PhysicsBoxField.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
// The rays of the script's loop (PhysicsCallScripts.Calls.RaycastMany) are
// BoxField::RayOf's.
const int kBindingRays = 10000;

void BM_ScriptPhysicsRaycast10000(benchmark::State& state)
{
    BoxField::ManagerScene scene;
    MonoMethod* loop =
        mono_class_get_method_from_name(TestClass("PhysicsCallScripts", "Calls"), "RaycastMany", 1);
    if (loop == nullptr)
    {
        state.SkipWithError("no script loop");
        return;
    }
    int count = kBindingRays;
    void* arguments[] = {&count};
    int hits = 0;
    if (!RunScriptLoop(state, loop, arguments, hits))
        return;
    state.counters["hits"] = hits;
}
BENCHMARK(BM_ScriptPhysicsRaycast10000)->Unit(benchmark::kMillisecond);

void BM_BareBulletRayTest10000(benchmark::State& state)
{
    BoxField::BulletScene scene;
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kBindingRays; ++i)
            hits += scene.RayTest(i) ? 1 : 0;
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_BareBulletRayTest10000)->Unit(benchmark::kMillisecond);

const int kHingeReads = 10000;

/// A door of one box on a hinge to the world, turned a little by a few steps.
struct HingeReadScene
{
    BenchmarkPhysicsManager physics;
    BenchmarkTimeManager timing{0.02f};
    PhysicsManager* manager = physics.manager;
    Orvel::GameObject* door = nullptr;
    Orvel::HingeJoint* hinge = nullptr;

    HingeReadScene()
    {
        door = &CreateGameObject("Door", "Transform", nullptr);
        Rigidbody* body =
            static_cast<Rigidbody*>(AddComponentUnchecked(*door, ClassTraits_Rigidbody::kClassID, nullptr, nullptr));
        AddComponentUnchecked(*door, ClassTraits_BoxCollider::kClassID, nullptr, nullptr);
        body->AwakeFromLoad(kDefaultAwakeFromLoad);
        body->SetAngularVelocity(Vector3f(0.0f, 1.0f, 0.0f));
        hinge = static_cast<Orvel::HingeJoint*>(AddComponentUnchecked(*door, ClassTraits_HingeJoint::kClassID, nullptr, nullptr));
        hinge->SetAxis(Vector3f(0.0f, 1.0f, 0.0f));
        hinge->SetAnchor(Vector3f(-0.5f, 0.0f, 0.0f));
        for (int i = 0; i < 10; ++i)
            manager->FixedUpdate();
    }

    ~HingeReadScene()
    {
        DestroyObjectHighLevel(door, true);
    }
};

void BM_ScriptHingeAngle10000(benchmark::State& state)
{
    HingeReadScene scene;
    MonoMethod* loop =
        mono_class_get_method_from_name(TestClass("PhysicsCallScripts", "Calls"), "ReadHingeAngleMany", 2);
    MonoObject* self = Scripting::ScriptingWrapperFor(scene.hinge);
    if (loop == nullptr || self == nullptr)
    {
        state.SkipWithError("no hinge or no script loop");
        return;
    }
    int count = kHingeReads;
    void* arguments[] = {self, &count};
    float sum = 0.0f;
    if (!RunScriptLoop(state, loop, arguments, sum))
        return;
    state.counters["angle"] = sum / (float)kHingeReads;
}
BENCHMARK(BM_ScriptHingeAngle10000)->Unit(benchmark::kMicrosecond);

/// The same door in a bare Bullet world: a box on a hinge to the world about
/// y at its edge, turned by the same steps.
struct BareHingeScene
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btHingeConstraint> hinge;

    BareHingeScene()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        btVector3 inertia;
        shape.calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
        body.reset(new btRigidBody(info));
        body->setAngularVelocity(btVector3(0, 1, 0));
        world.addRigidBody(body.get());
        hinge.reset(new btHingeConstraint(*body, btVector3(-0.5f, 0, 0), btVector3(0, 1, 0)));
        world.addConstraint(hinge.get());
        for (int i = 0; i < 10; ++i)
            world.stepSimulation(0.02f, 0);
    }

    ~BareHingeScene()
    {
        world.removeConstraint(hinge.get());
        world.removeRigidBody(body.get());
    }
};

void BM_BareBulletHingeAngle10000(benchmark::State& state)
{
    BareHingeScene scene;
    float sum = 0.0f;
    for (auto _ : state)
    {
        sum = 0.0f;
        for (int i = 0; i < kHingeReads; ++i)
        {
            sum += scene.hinge->getHingeAngle();
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["angle"] = sum / (float)kHingeReads;
}
BENCHMARK(BM_BareBulletHingeAngle10000)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunManagedBenchmarks(argc, argv, &EnsurePhysicsObjectModelForBenchmarks);
}
