// One fixed step of the 3D physics manager with joints against Bullet called
// directly with the same bodies and constraints: a chain of 20 hinged links
// (Bullet's hinge constraints), a 20-body chain of character joints (Bullet's
// 6-dof spring constraints) and 20 wheels on configurable joints to the world
// (two limited linear axes and a velocity drive about the third: Bullet's
// 6-dof spring constraints with its motor). The ratio of each pair is what the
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
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
const int kJointBenchLinks = 20;
const float kJointBenchSpacing = 0.5f;
const float kJointBenchHalfSize = 0.2f;
// The wheels: a linear limit of this radius on x and y, driven about x at
// this speed (rad/s) with this damping and force limit.
const float kJointBenchWheelRadius = 0.5f;
const float kJointBenchWheelSpeed = 1.0f;
const float kJointBenchWheelDamping = 100.0f;
const float kJointBenchWheelForce = 1000.0f;

enum class JointBenchKind
{
    kHinges,
    kRagdoll,
    kWheels,
};

Vector3f JointBenchLinkPlace(int i)
{
    return Vector3f(kJointBenchSpacing * (float)(i + 1), 20.0f, 0.0f);
}

/// A chain of linked boxes hanging from the world, made of components (the
/// wheels each held by the world instead).
struct JointBenchChain
{
    std::vector<Orvel::GameObject*> objects;
    BenchmarkPhysicsManager physics;
    BenchmarkTimeManager timing{0.02f};
    PhysicsManager* manager = physics.manager;

    explicit JointBenchChain(JointBenchKind kind)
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
            if (kind == JointBenchKind::kWheels)
            {
                AddWheel(go);
                objects.push_back(&go);
                continue;
            }
            const bool hinges = kind == JointBenchKind::kHinges;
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

    /// A configurable joint to the world at the body's place: x and y limited
    /// to the radius, z and the swings locked, the twist driven.
    static void AddWheel(Orvel::GameObject& go)
    {
        Orvel::ConfigurableJoint* joint = static_cast<Orvel::ConfigurableJoint*>(
            AddComponentUnchecked(go, ClassTraits_ConfigurableJoint::kClassID, nullptr, nullptr));
        joint->Reset();
        joint->SetAnchor(Vector3f(0.0f, 0.0f, 0.0f));
        joint->SetXMotion(1);
        joint->SetYMotion(1);
        joint->SetZMotion(0);
        joint->SetAngularYMotion(0);
        joint->SetAngularZMotion(0);
        SoftJointLimit limit;
        limit.limit = kJointBenchWheelRadius;
        joint->SetLinearLimit(limit);
        JointDrive drive;
        drive.positionDamper = kJointBenchWheelDamping;
        drive.maximumForce = kJointBenchWheelForce;
        joint->SetAngularXDrive(drive);
        joint->SetTargetAngularVelocity(Vector3f(kJointBenchWheelSpeed, 0.0f, 0.0f));
        joint->SetConnectedBody(PPtr<Rigidbody>());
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

    explicit JointBenchBareChain(JointBenchKind kind)
    {
        const bool hinges = kind == JointBenchKind::kHinges;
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
            if (kind == JointBenchKind::kWheels)
            {
                // Bullet's limits are per axis: x and y each within the radius.
                btGeneric6DofSpring2Constraint* d6 = new btGeneric6DofSpring2Constraint(
                    *body, btTypedConstraint::getFixedBody(), btTransform::getIdentity(),
                    btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)), RO_XYZ);
                d6->setLimit(0, -kJointBenchWheelRadius, kJointBenchWheelRadius);
                d6->setLimit(1, -kJointBenchWheelRadius, kJointBenchWheelRadius);
                d6->setLimit(2, 0, 0);
                d6->setLimit(3, 1, -1);
                d6->setLimit(4, 0, 0);
                d6->setLimit(5, 0, 0);
                d6->enableMotor(3, true);
                d6->setTargetVelocity(3, kJointBenchWheelSpeed);
                d6->setMaxMotorForce(3, kJointBenchWheelForce);
                constraints.emplace_back(d6);
                world.addConstraint(d6, true);
                continue;
            }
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
    JointBenchChain chain(JointBenchKind::kHinges);
    for (auto _ : state)
        chain.manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointHingeChainFixedUpdate)->Unit(benchmark::kMicrosecond);

void BM_JointHingeChainBareBullet(benchmark::State& state)
{
    JointBenchBareChain chain(JointBenchKind::kHinges);
    for (auto _ : state)
        chain.world.stepSimulation(0.02f, 0);
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointHingeChainBareBullet)->Unit(benchmark::kMicrosecond);

void BM_JointRagdollFixedUpdate(benchmark::State& state)
{
    JointBenchChain chain(JointBenchKind::kRagdoll);
    for (auto _ : state)
        chain.manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointRagdollFixedUpdate)->Unit(benchmark::kMicrosecond);

void BM_JointRagdollBareBullet(benchmark::State& state)
{
    JointBenchBareChain chain(JointBenchKind::kRagdoll);
    for (auto _ : state)
        chain.world.stepSimulation(0.02f, 0);
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointRagdollBareBullet)->Unit(benchmark::kMicrosecond);

void BM_JointWheelsFixedUpdate(benchmark::State& state)
{
    JointBenchChain wheels(JointBenchKind::kWheels);
    for (auto _ : state)
        wheels.manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointWheelsFixedUpdate)->Unit(benchmark::kMicrosecond);

void BM_JointWheelsBareBullet(benchmark::State& state)
{
    JointBenchBareChain wheels(JointBenchKind::kWheels);
    for (auto _ : state)
        wheels.world.stepSimulation(0.02f, 0);
    state.SetItemsProcessed(state.iterations() * kJointBenchLinks);
}
BENCHMARK(BM_JointWheelsBareBullet)->Unit(benchmark::kMicrosecond);
} // namespace
