// One fixed step of the 3D physics manager with joints against Bullet called
// directly with the same bodies and constraints: a chain of 20 hinged links
// (Bullet's hinge constraints) and a 20-body chain of character joints
// (Bullet's 6-dof spring constraints). The ratio of each pair is what the
// joint components and the physics layer add to Bullet's own step. The
// bodies are kept awake and collide with nothing.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <memory>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/Settings/TimeManager.h"

namespace
{
const int kJointBenchLinks = 20;
const float kJointBenchSpacing = 0.5f;
const float kJointBenchHalfSize = 0.2f;

Vector3f JointBenchLinkPlace(int i)
{
    return Vector3f(kJointBenchSpacing * (float)(i + 1), 20.0f, 0.0f);
}

/// A chain of linked boxes hanging from the world, made of components.
struct JointBenchChain
{
    std::vector<Orvel::GameObject*> objects;
    BenchmarkPhysicsManager physics;
    BenchmarkTimeManager timing{0.02f};
    PhysicsManager* manager = physics.manager;

    explicit JointBenchChain(bool hinges)
    {
        Rigidbody* previous = nullptr;
        for (int i = 0; i < kJointBenchLinks; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Link", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(JointBenchLinkPlace(i));
            Rigidbody* body = static_cast<Rigidbody*>(AddComponentUnchecked(go, ClassTraits_Rigidbody::kClassID, nullptr, nullptr));
            static_cast<BoxCollider*>(AddComponentUnchecked(go, ClassTraits_BoxCollider::kClassID, nullptr, nullptr))
                ->SetSize(Vector3f(2 * kJointBenchHalfSize, 2 * kJointBenchHalfSize, 2 * kJointBenchHalfSize));
            body->AwakeFromLoad(kDefaultAwakeFromLoad);
            body->GetActor()->setSleepThreshold(0.0f);
            Orvel::Joint* joint = static_cast<Orvel::Joint*>(AddComponentUnchecked(
                go, hinges ? ClassTraits_HingeJoint::kClassID : ClassTraits_CharacterJoint::kClassID, nullptr, nullptr));
            if (!hinges)
                joint->Reset();
            joint->SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
            joint->SetAnchor(Vector3f(-0.5f * kJointBenchSpacing, 0.0f, 0.0f));
            joint->SetConnectedBody(PPtr<Rigidbody>(previous));
            previous = body;
            objects.push_back(&go);
        }
        for (int i = 0; i < 20; ++i)
            manager->FixedUpdate();
    }

    ~JointBenchChain()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
    }
};

/// The same chain in a bare Bullet world with the constraints made directly.
struct JointBenchBareChain
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape shape{btVector3(kJointBenchHalfSize, kJointBenchHalfSize, kJointBenchHalfSize)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;

    explicit JointBenchBareChain(bool hinges)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 10;
        btVector3 inertia;
        shape.calculateLocalInertia(1.0f, inertia);
        btRigidBody* previous = nullptr;
        // The hinge turns about z of its frames; the 6-dof twist about x.
        const btQuaternion frameRotation = hinges ? btQuaternion::getIdentity() : btQuaternion(btVector3(0, 1, 0), -SIMD_HALF_PI);
        for (int i = 0; i < kJointBenchLinks; ++i)
        {
            const Vector3f p = JointBenchLinkPlace(i);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            btRigidBody* body = new btRigidBody(info);
            body->setActivationState(DISABLE_DEACTIVATION);
            body->setDamping(0.0f, 0.05f);
            bodies.emplace_back(body);
            world.addRigidBody(body);
            const btTransform inThis(frameRotation, btVector3(-0.5f * kJointBenchSpacing, 0, 0));
            const btTransform inPrevious(frameRotation, previous != nullptr ? btVector3(0.5f * kJointBenchSpacing, 0, 0)
                                                                            : btVector3(p.x - 0.5f * kJointBenchSpacing, p.y, p.z));
            btRigidBody& other = previous != nullptr ? *previous : btTypedConstraint::getFixedBody();
            btTypedConstraint* c;
            if (hinges)
                c = new btHingeConstraint(*body, other, inThis, inPrevious);
            else
            {
                btGeneric6DofSpring2Constraint* d6 = new btGeneric6DofSpring2Constraint(*body, other, inThis, inPrevious, RO_XYZ);
                for (int axis = 0; axis < 3; ++axis)
                    d6->setLimit(axis, 0, 0);
                d6->setLimit(3, -0.35f, 1.22f);
                d6->setLimit(4, -0.7f, 0.7f);
                d6->setLimit(5, -0.7f, 0.7f);
                c = d6;
            }
            constraints.emplace_back(c);
            world.addConstraint(c, true);
            previous = body;
        }
        for (int i = 0; i < 20; ++i)
            world.stepSimulation(0.02f, 0);
    }

    ~JointBenchBareChain()
    {
        for (auto& c : constraints)
            world.removeConstraint(c.get());
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
};

void BM_JointHingeChainFixedUpdate(benchmark::State& state)
{
    JointBenchChain chain(true);
    for (auto _ : state)
        chain.manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointHingeChainFixedUpdate)->Unit(benchmark::kMicrosecond);

void BM_JointHingeChainBareBullet(benchmark::State& state)
{
    JointBenchBareChain chain(true);
    for (auto _ : state)
        chain.world.stepSimulation(0.02f, 0);
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointHingeChainBareBullet)->Unit(benchmark::kMicrosecond);

void BM_JointRagdollFixedUpdate(benchmark::State& state)
{
    JointBenchChain chain(false);
    for (auto _ : state)
        chain.manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointRagdollFixedUpdate)->Unit(benchmark::kMicrosecond);

void BM_JointRagdollBareBullet(benchmark::State& state)
{
    JointBenchBareChain chain(false);
    for (auto _ : state)
        chain.world.stepSimulation(0.02f, 0);
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointRagdollBareBullet)->Unit(benchmark::kMicrosecond);
} // namespace
