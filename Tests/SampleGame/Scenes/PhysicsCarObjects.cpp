// "Physics", the car: a 1,500 kg body with a box collider and four child
// wheel colliders, released at rest with no torque on a static ramp of 10
// degrees that ends on the ground, rolling along +z; a static wall ahead
// stops it before the rows behind the stack. Its script
// (Scripts/Physics/PhysicsCar.cs) logs how far it went and how high it is,
// and drives the rear wheels once they stand on the flat ground.
// It stays right of the stack (x 4 to 6, z -9 to 2): a teal body with a
// white cabin on four dark tyres, which the script sets where the wheel
// colliders hold their wheels, on a wooden ramp, and a brick wall; all lit.

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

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

const ColorRGBAf kCarBodyColor(0.1f, 0.85f, 0.85f, 1.0f);
const ColorRGBAf kCarCabinColor(1.0f, 1.0f, 0.95f, 1.0f);
const ColorRGBAf kCarTyreColor(0.08f, 0.08f, 0.08f, 1.0f);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const float kCarTyreWidth = 0.25f;

Orvel::GameObject& AddCarShape(SampleData::SceneWriter& scene, const char* name, Mesh* mesh, Orvel::Material* material,
                               const Vector3f& place, const Vector3f& scale, Orvel::GameObject* parent)
{
    Orvel::GameObject& go = scene.AddGameObject(name, place, parent);
    go.GetComponentTransform().SetLocalScale(scale);
    scene.AddMeshRenderer(go, mesh, material);
    return go;
}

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
    Mesh* box = SampleLook::Box(scene);
    AddCarShape(scene, "Car Ramp Shape", box,
                SampleLook::Lit(scene, "Car Ramp", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite,
                                Vector2f(2.0f, 3.0f)),
                Vector3f(0.0f, 0.0f, 0.0f), kCarRampSize, &ramp);

    Orvel::GameObject& wall = scene.AddGameObject("Car Wall", kCarWallPlace);
    static_cast<BoxCollider&>(scene.AddComponent(wall, ClassTraits_BoxCollider::kClassID)).SetSize(kCarWallSize);
    AddCarShape(scene, "Car Wall Shape", box,
                SampleLook::Lit(scene, "Car Wall", SampleLook::Texture(scene, SampleLook::kBricks), kWhite,
                                Vector2f(3.0f, 1.0f)),
                Vector3f(0.0f, 0.0f, 0.0f), kCarWallSize, &wall);

    Orvel::GameObject& car = scene.AddGameObject("Car", kCarStart);
    car.GetComponentTransform().SetRotation(CarRampTilt());
    static_cast<BoxCollider&>(scene.AddComponent(car, ClassTraits_BoxCollider::kClassID)).SetSize(kCarBodySize);
    static_cast<Rigidbody&>(scene.AddComponent(car, ClassTraits_Rigidbody::kClassID)).SetMass(kCarMass);
    Texture2D* paint = SampleLook::Texture(scene, SampleLook::kMetal);
    AddCarShape(scene, "Car Body Shape", box, SampleLook::Lit(scene, "Car Body", paint, kCarBodyColor),
                Vector3f(0.0f, 0.0f, 0.0f), kCarBodySize, &car);
    AddCarShape(scene, "Car Cabin Shape", box, SampleLook::Lit(scene, "Car Cabin", paint, kCarCabinColor),
                Vector3f(0.0f, 0.45f, -0.3f), Vector3f(1.6f, 0.4f, 2.0f), &car);
    WheelCollider* wheels[4] = {};
    std::vector<Object*> wheelObjects, tyres;
    Orvel::Material* tyreMaterial = SampleLook::Lit(scene, "Car Tyre", nullptr, kCarTyreColor);
    for (int i = 0; i < 4; ++i)
    {
        Orvel::GameObject& wheel = scene.AddGameObject(kCarWheelNames[i], Vector3f(0.0f, 0.0f, 0.0f), &car);
        wheel.GetComponentTransform().SetLocalPosition(kCarWheelPlaces[i]);
        wheels[i] = &static_cast<WheelCollider&>(scene.AddComponent(wheel, ClassTraits_WheelCollider::kClassID));
        wheels[i]->SetRadius(kCarWheelRadius);
        wheelObjects.push_back(wheels[i]);
        // The tyre: a root the script moves to the wheel's pose, holding a
        // cylinder turned to roll about x, centred on it.
        const std::string name = std::string(kCarWheelNames[i]) + " Tyre";
        Orvel::GameObject& tyre = scene.AddGameObject(name.c_str(), kCarStart);
        Orvel::GameObject& shape = AddCarShape(scene, (name + " Shape").c_str(), SampleLook::Column(scene), tyreMaterial,
                                               Vector3f(kCarTyreWidth * 0.5f, 0.0f, 0.0f),
                                               Vector3f(2.0f * kCarWheelRadius, kCarTyreWidth, 2.0f * kCarWheelRadius), &tyre);
        shape.GetComponentTransform().SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f * 3.14159265f),
                                                                   std::cos(0.25f * 3.14159265f)));
        tyres.push_back(&tyre.GetComponentTransform());
    }
    scene.SetScriptFields(scene.AddScript(car, "PhysicsCar"), SampleData::ScriptFields()
                                                                  .Reference("rearLeft", "WheelCollider", wheels[2])
                                                                  .Reference("rearRight", "WheelCollider", wheels[3])
                                                                  .Float("driveTorque", kCarDriveTorque)
                                                                  .References("wheels", "WheelCollider", wheelObjects)
                                                                  .References("tyres", "Transform", tyres));
}
