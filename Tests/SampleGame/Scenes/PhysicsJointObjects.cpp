// The joints of "Physics", behind the stack at z 9 and without renderers (so
// the scene's picture does not change): a door hinged to the world about a
// vertical axis at its edge, limited to +-90 degrees and turned by a constant
// force along its own normal (Scripts/Physics/PhysicsDoor.cs logs its angle),
// and a 20 kg box hanging from a fixed joint with a break force of 100, which
// its weight breaks at once (Scripts/Physics/PhysicsHanging.cs).

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const Vector3f kPhysicsDoorPlace(5.5f, 1.5f, 9.0f);
const Vector3f kPhysicsDoorSize(1.0f, 2.0f, 0.1f);
// Along the door's normal, at its centre half a metre from the hinge.
const Vector3f kPhysicsDoorPush(0.0f, 0.0f, 2.0f);
const float kPhysicsDoorLimit = 90.0f;
const Vector3f kPhysicsHangingPlace(-5.0f, 3.0f, 9.0f);
const float kPhysicsHangingMass = 20.0f;
const float kPhysicsHangingBreakForce = 100.0f;
}

void WritePhysicsJointObjects(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& door = scene.AddGameObject("Door", kPhysicsDoorPlace);
    door.GetComponentTransform().SetLocalScale(kPhysicsDoorSize);
    scene.AddComponent(door, ClassTraits_BoxCollider::kClassID);
    scene.AddComponent(door, ClassTraits_Rigidbody::kClassID);
    Orvel::HingeJoint& hinge = static_cast<Orvel::HingeJoint&>(scene.AddComponent(door, ClassTraits_HingeJoint::kClassID));
    hinge.SetAxis(Vector3f(0.0f, 1.0f, 0.0f));
    hinge.SetAnchor(Vector3f(-0.5f, 0.0f, 0.0f));
    JointLimits limits;
    limits.min = -kPhysicsDoorLimit;
    limits.max = kPhysicsDoorLimit;
    limits.bounceMinVelocity = 0.2f;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    static_cast<ConstantForce&>(scene.AddComponent(door, ClassTraits_ConstantForce::kClassID)).m_RelativeForce = kPhysicsDoorPush;
    scene.AddScript(door, "PhysicsDoor");

    Orvel::GameObject& hanging = scene.AddGameObject("Hanging Box", kPhysicsHangingPlace);
    scene.AddComponent(hanging, ClassTraits_BoxCollider::kClassID);
    static_cast<Rigidbody&>(scene.AddComponent(hanging, ClassTraits_Rigidbody::kClassID)).SetMass(kPhysicsHangingMass);
    Orvel::FixedJoint& fixed = static_cast<Orvel::FixedJoint&>(scene.AddComponent(hanging, ClassTraits_FixedJoint::kClassID));
    fixed.SetBreakForce(kPhysicsHangingBreakForce);
    scene.AddScript(hanging, "PhysicsHanging");
}
