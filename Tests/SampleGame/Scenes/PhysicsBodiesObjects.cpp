// The rigid-body objects of "Physics" that scripts drive through the body and
// collider calls, to the right of the stack (x 8 to 12), out of the camera's
// view: a ball of mass 2 floating without gravity that a script pushes with an
// impulse (Scripts/Physics/PhysicsImpulseBall.cs), and whose collider's
// material the script reads.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const Vector3f kPhysicsImpulseBallStart(10.0f, 3.0f, 0.0f);
const float kPhysicsImpulseBallMass = 2.0f;
}

void WritePhysicsBodyObjects(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& ball = scene.AddGameObject("Impulse Ball", kPhysicsImpulseBallStart);
    static_cast<SphereCollider&>(scene.AddComponent(ball, ClassTraits_SphereCollider::kClassID)).SetRadius(0.5f);
    Rigidbody& body = static_cast<Rigidbody&>(scene.AddComponent(ball, ClassTraits_Rigidbody::kClassID));
    body.SetUseGravity(false);
    body.SetMass(kPhysicsImpulseBallMass);
    scene.AddScript(ball, "PhysicsImpulseBall");
}
