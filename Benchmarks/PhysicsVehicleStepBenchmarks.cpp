// One fixed step of 50 four-wheel cars on a plane through the physics manager
// (the vehicle lists' update with its wheel raycasts, then the scene step and
// the write-back) against a bare Bullet world stepping the same 50 chassis as
// btRaycastVehicles with the same wheel layout. Each car is a rigidbody with
// a box collider and four wheel colliders on child objects.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
// Builds the same fleet twice, once from the engine's objects and once in Bullet, lets each settle
// for 100 steps of 0.02 s, and times further steps of the same length. The constants, the wheel
// centres and CarStart feed both builders, so a change there moves both sides. Construction and
// settling happen in the scene constructors, outside the timed loops. After timing, each benchmark
// counts the wheels touching the ground, at most 200, which shows whether the cars still stand on
// them.
const int kCarCount = 50;
const int kCarRow = 10;
const float kCarMass = 1500.0f;
const float kCarWheelRadius = 0.4f;
const float kCarTravel = 0.3f;
// The first two are the front pair (z = 1.5); BulletCarWorld relies on that order when it marks
// wheels with w < 2 as front.
const physx::PxVec3 kCarWheelCentres[4] = {physx::PxVec3(-0.9f, -0.5f, 1.5f), physx::PxVec3(0.9f, -0.5f, 1.5f),
                                           physx::PxVec3(-0.9f, -0.5f, -1.5f), physx::PxVec3(0.9f, -0.5f, -1.5f)};

Vector3f CarStart(int i)
{
    // Ten cars to a row, from (-25, 0.9, -20) for car 0 to (20, 0.9, 12) for car 49. At a height
    // of 0.9 the wheel centres sit at 0.4, one radius above the ground. The spacing of 5 by 8
    // leaves 3 m and 4 m between the chassis boxes.
    return Vector3f((float)(i % kCarRow) * 5.0f - 25.0f, 0.9f, (float)(i / kCarRow) * 8.0f - 20.0f);
}

struct CarFleetScene
{
    std::vector<Orvel::GameObject*> objects;
    std::vector<Rigidbody*> bodies;
    BenchmarkPhysicsManager physics;
    // The same 0.02 s as stepSimulation gets on the Bullet side; FixedUpdate takes no step
    // argument.
    BenchmarkTimeManager timing{0.02f};
    PhysicsManager* manager = physics.manager;

    CarFleetScene()
    {

        Orvel::GameObject& plane = CreateGameObject("Plane", "Transform", nullptr);
        plane.GetComponentTransform().SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        static_cast<BoxCollider*>(AddComponentUnchecked(plane, ClassTraits_BoxCollider::kClassID, nullptr, nullptr))
            ->SetSize(Vector3f(200.0f, 1.0f, 200.0f));
        objects.push_back(&plane);

        // Each car: a body with its box and four wheel colliders on children.
        for (int i = 0; i < kCarCount; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Car", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(CarStart(i));
            Rigidbody* body =
                static_cast<Rigidbody*>(AddComponentUnchecked(go, ClassTraits_Rigidbody::kClassID, nullptr, nullptr));
            static_cast<BoxCollider*>(AddComponentUnchecked(go, ClassTraits_BoxCollider::kClassID, nullptr, nullptr))
                ->SetSize(Vector3f(2.0f, 0.5f, 4.0f));
            body->AwakeFromLoad(kDefaultAwakeFromLoad);
            body->SetMass(kCarMass);
            bodies.push_back(body);
            objects.push_back(&go);
            for (int w = 0; w < 4; ++w)
            {
                Orvel::GameObject& wheel = CreateGameObject("Wheel", "Transform", nullptr);
                wheel.GetComponentTransform().SetParent(&go.GetComponentTransform(), Transform::kKeepLocalPose);
                // The wheel rests (1 - 0.5) * travel below its centre.
                const physx::PxVec3 c = kCarWheelCentres[w];
                // Local y is -0.5 + 0.15 = -0.35, so a wheel hanging 0.15 lower is back at its
                // -0.5 centre.
                wheel.GetComponentTransform().SetLocalPosition(Vector3f(c.x, c.y + 0.5f * kCarTravel, c.z));
                static_cast<WheelCollider*>(
                    AddComponentUnchecked(wheel, ClassTraits_WheelCollider::kClassID, nullptr, nullptr))
                    ->SetRadius(kCarWheelRadius);
            }
        }
        // Settled on their springs.
        for (int i = 0; i < 100; ++i)
            manager->FixedUpdate();
    }

    ~CarFleetScene()
    {
        // Backwards, so the cars go before the plane under them. The list holds the plane and the
        // car roots; the wheels are not in it.
        for (size_t i = objects.size(); i-- > 0;)
            DestroyObjectHighLevel(objects[i], true);
    }
};

/// The same chassis and wheels as btRaycastVehicles in a bare Bullet world.
struct BulletCarWorld
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape planeShape{btVector3(100.0f, 0.5f, 100.0f)};
    btBoxShape chassisShape{btVector3(1.0f, 0.25f, 2.0f)};
    std::unique_ptr<btRigidBody> plane;
    std::vector<std::unique_ptr<btRigidBody>> chassis;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    // Declared after the chassis and the raycaster, which the vehicles refer to, so that the
    // vehicles are destroyed first.
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    btRaycastVehicle::btVehicleTuning tuning;

    BulletCarWorld()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        plane.reset(new btRigidBody(0.0f, nullptr, &planeShape));
        plane->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addRigidBody(plane.get());
        raycaster.reset(new btDefaultVehicleRaycaster(&world));
        tuning.m_suspensionStiffness = 35000.0f / (kCarMass / 4.0f);
        tuning.m_suspensionDamping = 4500.0f / (kCarMass / 4.0f);
        tuning.m_suspensionCompression = tuning.m_suspensionDamping;
        tuning.m_maxSuspensionTravelCm = kCarTravel * 100.0f;
        btVector3 inertia;
        // btRigidBody does not work out the inertia from the shape; left at zero, the chassis
        // could not rotate.
        chassisShape.calculateLocalInertia(kCarMass, inertia);
        for (int i = 0; i < kCarCount; ++i)
        {
            const Vector3f start = CarStart(i);
            chassis.emplace_back(new btRigidBody(kCarMass, nullptr, &chassisShape, inertia));
            btRigidBody& body = *chassis.back();
            body.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(start.x, start.y, start.z)));
            // A settled chassis would otherwise fall asleep, and the timed steps would skip its
            // simulation.
            body.setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(&body);
            vehicles.emplace_back(new btRaycastVehicle(tuning, &body, raycaster.get()));
            btRaycastVehicle& vehicle = *vehicles.back();
            // Right, up and forward are axes x, y and z, matching the wheel centres with the front
            // at positive z.
            vehicle.setCoordinateSystem(0, 1, 2);
            for (int w = 0; w < 4; ++w)
            {
                const physx::PxVec3 c = kCarWheelCentres[w];
                // The suspension ray starts at the -0.35 mount and reaches rest length plus
                // radius, 0.7 m. At the start height the mount is 0.55 above the ground, so the
                // wheels are within reach of it from the first step.
                vehicle.addWheel(btVector3(c.x, c.y + 0.5f * kCarTravel, c.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                 kCarTravel, kCarWheelRadius, tuning, w < 2);
            }
            world.addVehicle(&vehicle);
        }
        // Zero substeps makes Bullet advance by exactly the given 0.02 s, instead of splitting
        // time into its default 1/60 s steps.
        for (int i = 0; i < 100; ++i)
            world.stepSimulation(0.02f, 0);
    }
    ~BulletCarWorld()
    {
        for (auto& vehicle : vehicles)
            world.removeVehicle(vehicle.get());
        for (auto& body : chassis)
            world.removeRigidBody(body.get());
        world.removeRigidBody(plane.get());
    }
};

void BM_PhysicsManagerFixedStep50Cars(benchmark::State& state)
{
    CarFleetScene scene;
    for (auto _ : state)
        scene.manager->FixedUpdate();
    // Read once after the timed loop, from the state the last step left. A car whose result
    // pointer is null adds nothing.
    int grounded = 0;
    for (const Rigidbody* body : scene.bodies)
        for (int w = 0; w < 4 && body->m_VehicleWheelQueryResults != nullptr; ++w)
            grounded += body->m_VehicleWheelQueryResults[w].isInAir ? 0 : 1;
    state.counters["groundedWheels"] = grounded;
}
BENCHMARK(BM_PhysicsManagerFixedStep50Cars)->Unit(benchmark::kMicrosecond);

void BM_BulletRaycastVehicleStep50Cars(benchmark::State& state)
{
    BulletCarWorld scene;
    for (auto _ : state)
        scene.world.stepSimulation(0.02f, 0);
    int grounded = 0;
    for (const auto& vehicle : scene.vehicles)
        for (int w = 0; w < vehicle->getNumWheels(); ++w)
            grounded += vehicle->getWheelInfo(w).m_raycastInfo.m_isInContact ? 1 : 0;
    state.counters["groundedWheels"] = grounded;
}
BENCHMARK(BM_BulletRaycastVehicleStep50Cars)->Unit(benchmark::kMicrosecond);
}
