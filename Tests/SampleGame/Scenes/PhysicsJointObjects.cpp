// The joints of "Physics", behind the stack at z 9 and without renderers (so
// the scene's picture does not change): a door hinged to the world about a
// vertical axis at its edge, limited to +-90 degrees and turned by a constant
// force along its own normal (Scripts/Physics/PhysicsDoor.cs logs its angle),
// and a 20 kg box hanging from a fixed joint with a break force of 100, which
// its weight breaks at once (Scripts/Physics/PhysicsHanging.cs). Left of the
// scene (x -14) two configurable joints to the world: a wheel whose every
// axis is locked but its turn about x, which a velocity drive turns at the
// speed its script asks for (Scripts/Physics/PhysicsWheel.cs), and a weight
// whose x and y axes share a linear limit of 1.5 m (z locked, angles free), let
// go on that circle 45 degrees from its bottom: it swings along the circle
// (Scripts/Physics/PhysicsCircleWeight.cs).

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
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
const Vector3f kPhysicsWheelPlace(-14.0f, 3.0f, 4.0f);
// The wheel's drive: damping only (a velocity drive), strong enough to hold
// the speed its script asks for.
const float kPhysicsWheelDamping = 50.0f;
const float kPhysicsWheelForce = 1000.0f;
// The circle's centre, and the weight on the circle 45 degrees from its bottom.
const Vector3f kPhysicsCircleCentre(-14.0f, 6.0f, 12.0f);
const float kPhysicsCircleRadius = 1.5f;
const float kPhysicsWeightStartOffset = 1.0606602f;  // radius x sin 45 degrees

/// A configurable joint to the world on go, with the motions of its axes (0
/// locked, 1 limited, 2 free): x, y, z, then about x, y and z.
Orvel::ConfigurableJoint& AddWorldJoint(SampleData::SceneWriter& scene, Orvel::GameObject& go, const int (&motions)[6])
{
    Orvel::ConfigurableJoint& joint = static_cast<Orvel::ConfigurableJoint&>(scene.AddComponent(go, ClassTraits_ConfigurableJoint::kClassID));
    joint.Reset();
    joint.SetAnchor(Vector3f(0.0f, 0.0f, 0.0f));
    joint.SetXMotion(motions[0]);
    joint.SetYMotion(motions[1]);
    joint.SetZMotion(motions[2]);
    joint.SetAngularXMotion(motions[3]);
    joint.SetAngularYMotion(motions[4]);
    joint.SetAngularZMotion(motions[5]);
    return joint;
}

/// The wheel turned by a velocity drive and the weight held on a circle.
void WritePhysicsConfigurableObjects(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& wheel = scene.AddGameObject("Driven Wheel", kPhysicsWheelPlace);
    static_cast<SphereCollider&>(scene.AddComponent(wheel, ClassTraits_SphereCollider::kClassID)).SetRadius(0.5f);
    scene.AddComponent(wheel, ClassTraits_Rigidbody::kClassID);
    Orvel::ConfigurableJoint& axle = AddWorldJoint(scene, wheel, {0, 0, 0, 2, 0, 0});
    JointDrive drive;
    drive.positionDamper = kPhysicsWheelDamping;
    drive.maximumForce = kPhysicsWheelForce;
    axle.SetAngularXDrive(drive);
    scene.AddScript(wheel, "PhysicsWheel");

    const Vector3f start = kPhysicsCircleCentre + Vector3f(kPhysicsWeightStartOffset, -kPhysicsWeightStartOffset, 0.0f);
    Orvel::GameObject& weight = scene.AddGameObject("Circle Weight", start);
    static_cast<SphereCollider&>(scene.AddComponent(weight, ClassTraits_SphereCollider::kClassID)).SetRadius(0.25f);
    scene.AddComponent(weight, ClassTraits_Rigidbody::kClassID);
    Orvel::ConfigurableJoint& circle = AddWorldJoint(scene, weight, {1, 1, 0, 2, 2, 2});
    circle.SetAutoConfigureConnectedAnchor(false);
    circle.SetConnectedAnchor(kPhysicsCircleCentre);
    SoftJointLimit limit;
    limit.limit = kPhysicsCircleRadius;
    circle.SetLinearLimit(limit);
    scene.AddScript(weight, "PhysicsCircleWeight");
}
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

    WritePhysicsConfigurableObjects(scene);
}
