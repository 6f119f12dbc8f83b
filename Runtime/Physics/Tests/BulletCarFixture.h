#pragma once

// A four-wheel car on Bullet: a 1500 kg body with a 2 x 0.5 x 4 m box chassis
// held 1 m above a ground box whose top is at height 0, and a wheel collider
// on a child at each corner (0.9 m to either side, 1.5 m forward and back,
// 0.3 m below the body).

#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Physics/WheelCollider.h"

#include <vector>

class BulletCarTest : public PhysicsBulletTest
{
protected:
    struct Car
    {
        TestBoxCollider* ground;
        Rigidbody* body;
        /// Front left, front right, back left, back right.
        std::vector<WheelCollider*> wheels;
    };

    /// The ground box, groundHalfWidth to each side, and the car above it.
    Car NewCarOnGround(float groundHalfWidth)
    {
        TestBoxCollider& ground = AddBox(NewGameObject("Ground"));
        ground.halfExtents = physx::PxVec3(groundHalfWidth, 0.5f, groundHalfWidth);
        ground.GetGameObject().GetComponentTransform().SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        ground.ReCreate();

        Orvel::GameObject& go = NewGameObject("Car");
        go.GetComponentTransform().SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
        Car car{&ground, &AddBody(go), {}};
        TestBoxCollider& chassis = AddBox(go);
        chassis.halfExtents = physx::PxVec3(1.0f, 0.25f, 2.0f);
        chassis.ReCreate();
        car.body->SetMass(1500.0f);
        for (int i = 0; i < 4; ++i)
            car.wheels.push_back(&AddWheel(go, Vector3f(i % 2 == 0 ? -0.9f : 0.9f, -0.3f, i < 2 ? 1.5f : -1.5f)));
        return car;
    }

    /// A wheel collider on a new child of car at the local position.
    WheelCollider& AddWheel(Orvel::GameObject& car, const Vector3f& at)
    {
        Orvel::GameObject& child = NewGameObject("Wheel");
        child.GetComponentTransform().SetParent(&car.GetComponentTransform(), Transform::kKeepLocalPose);
        child.GetComponentTransform().SetLocalPosition(at);
        return *static_cast<WheelCollider*>(
            AddComponentUnchecked(child, ClassTraits_WheelCollider::kClassID, nullptr, nullptr));
    }
};
