// The two pendulums of "Physics2D": bobs of radius 0.25 on arms of length 2,
// released at 30 degrees to the right of their pivots. "HingeBob" hangs on a
// HingeJoint2D whose connected anchor configures itself on the world point of
// its anchor; "RodBob" on a DistanceJoint2D to a given world point, its
// distance measured when the joint is made. Each carries the probe
// Scripts/Physics2D/PendulumProbe.cs. The bobs show as yellow balls, each
// pivot as a small dark disc.

#include <string>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const float kPendulumBobRadius = 0.25f;
/// The bob's offset from its pivot at release: 2 (sin 30, -cos 30).
const Vector2f kPendulumBobToPivot(-1.0f, 1.732f);

Orvel::GameObject& AddPendulumBob(SampleData::SceneWriter& scene, const char* name, const Vector2f& position)
{
    Orvel::GameObject& bob = scene.AddGameObject(name, Vector3f(position.x, position.y, 0.0f));
    scene.AddComponent(bob, ClassTraits_Rigidbody2D::kClassID);
    CircleCollider2D& circle =
        static_cast<CircleCollider2D&>(scene.AddComponent(bob, ClassTraits_CircleCollider2D::kClassID));
    circle.SetRadius(kPendulumBobRadius);
    SampleLook::AddSpriteRenderer(scene, bob,
                                  SampleLook::SpriteOf(scene, "Physics2D Bob", SampleLook::Disc(scene), 2.0f * kPendulumBobRadius),
                                  ColorRGBAf(1.0f, 0.85f, 0.1f, 1.0f));
    const std::string pivotName = std::string(name) + " Pivot";
    Orvel::GameObject& pivot =
        scene.AddGameObject(pivotName.c_str(), Vector3f(position.x + kPendulumBobToPivot.x, position.y + kPendulumBobToPivot.y, 0.0f));
    SampleLook::AddSpriteRenderer(scene, pivot, SampleLook::SpriteOf(scene, "Physics2D Pivot", SampleLook::Disc(scene), 0.3f),
                                  ColorRGBAf(0.25f, 0.25f, 0.3f, 1.0f));
    return bob;
}
} // namespace

void WritePhysics2DPendulums(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& hingeBob = AddPendulumBob(scene, "HingeBob", Vector2f(9.0f, 4.268f));
    HingeJoint2D& hinge = static_cast<HingeJoint2D&>(scene.AddComponent(hingeBob, ClassTraits_HingeJoint2D::kClassID));
    hinge.SetAnchor(kPendulumBobToPivot);
    scene.AddScript(hingeBob, "PendulumProbe");

    Orvel::GameObject& rodBob = AddPendulumBob(scene, "RodBob", Vector2f(13.0f, 4.268f));
    DistanceJoint2D& rod = static_cast<DistanceJoint2D&>(scene.AddComponent(rodBob, ClassTraits_DistanceJoint2D::kClassID));
    rod.SetConnectedAnchor(Vector2f(12.0f, 6.0f));
    scene.AddScript(rodBob, "PendulumProbe");
}
