// "Physics", the car: a 1,500 kg body with a box collider and four child
// wheel colliders, released at rest with no torque on a static ramp of 10
// degrees that ends on the ground, rolling along +z; a static wall ahead
// stops it before the rows behind the stack. Its script
// (Scripts/Physics/PhysicsCar.cs) logs how far it went and how high it is,
// and drives the rear wheels once they stand on the flat ground.
// Nothing of it is drawn; it stays right of the stack (x 4 to 6, z -9 to 2).

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const float kCarRampDegrees = 10.0f;
const Vector3f kCarRampPlace(5.0f, 0.42f, -6.0f);
const Vector3f kCarRampSize(4.0f, 0.2f, 6.0f);
const Vector3f kCarWallPlace(5.0f, 0.5f, 2.25f);
const Vector3f kCarWallSize(3.0f, 1.0f, 0.5f);
const Vector3f kCarStart(5.0f, 1.97f, -7.3f);
const Vector3f kCarBodySize(2.0f, 0.5f, 4.0f);
const float kCarMass = 1500.0f;
const float kCarWheelRadius = 0.4f;
const Vector3f kCarWheelPlaces[4] = {Vector3f(-0.9f, -0.3f, 1.5f), Vector3f(0.9f, -0.3f, 1.5f),
                                     Vector3f(-0.9f, -0.3f, -1.5f), Vector3f(0.9f, -0.3f, -1.5f)};
const char* const kCarWheelNames[4] = {"Wheel Front Left", "Wheel Front Right", "Wheel Rear Left", "Wheel Rear Right"};
// Newton metres on each rear wheel once both stand on the flat ground.
const float kCarDriveTorque = 400.0f;

Quaternionf CarRampTilt()
{
    // Turned about x so that the ramp falls towards +z.
    const float half = kCarRampDegrees * 0.5f * 3.14159265f / 180.0f;
    return Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half));
}
} // namespace

void WritePhysicsCar(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& ramp = scene.AddGameObject("Car Ramp", kCarRampPlace);
    ramp.GetComponentTransform().SetRotation(CarRampTilt());
    static_cast<BoxCollider&>(scene.AddComponent(ramp, ClassTraits_BoxCollider::kClassID)).SetSize(kCarRampSize);

    Orvel::GameObject& wall = scene.AddGameObject("Car Wall", kCarWallPlace);
    static_cast<BoxCollider&>(scene.AddComponent(wall, ClassTraits_BoxCollider::kClassID)).SetSize(kCarWallSize);

    Orvel::GameObject& car = scene.AddGameObject("Car", kCarStart);
    car.GetComponentTransform().SetRotation(CarRampTilt());
    static_cast<BoxCollider&>(scene.AddComponent(car, ClassTraits_BoxCollider::kClassID)).SetSize(kCarBodySize);
    static_cast<Rigidbody&>(scene.AddComponent(car, ClassTraits_Rigidbody::kClassID)).SetMass(kCarMass);
    WheelCollider* wheels[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        Orvel::GameObject& wheel = scene.AddGameObject(kCarWheelNames[i], Vector3f(0.0f, 0.0f, 0.0f), &car);
        wheel.GetComponentTransform().SetLocalPosition(kCarWheelPlaces[i]);
        wheels[i] = &static_cast<WheelCollider&>(scene.AddComponent(wheel, ClassTraits_WheelCollider::kClassID));
        wheels[i]->SetRadius(kCarWheelRadius);
    }
    scene.SetScriptFields(scene.AddScript(car, "PhysicsCar"), SampleData::ScriptFields()
                                                                  .Reference("rearLeft", "WheelCollider", wheels[2])
                                                                  .Reference("rearRight", "WheelCollider", wheels[3])
                                                                  .Float("driveTorque", kCarDriveTorque));
}
