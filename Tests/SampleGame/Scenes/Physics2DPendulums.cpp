// The two pendulums of "Physics2D": bobs of radius 0.25 on arms of length 2,
// released at 30 degrees to the right of their pivots. "HingeBob" hangs on a
// HingeJoint2D whose connected anchor configures itself on the world point of
// its anchor; "RodBob" on a DistanceJoint2D to a given world point, its
// distance measured when the joint is made. Each carries the probe
// Scripts/Physics2D/PendulumProbe.cs. The bobs show as yellow balls, each
// pivot as a small dark disc, and between them a thin brown rope: the line
// renderer of "<bob> Rope", which Scripts/Physics2D/PendulumRope.cs on the bob
// stretches each frame from its joint's connected anchor to the bob.

#include <string>

#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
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

/// The rope of a bob: a two-point line renderer, 0.08 wide, of the rope's
/// brown, placed at release from pivot to bob; its script moves the ends.
void AddPendulumRope(SampleData::SceneWriter& scene, Orvel::GameObject& bob, const char* bobName, const Vector2f& at,
                     Orvel::Material* material)
{
    const std::string name = std::string(bobName) + " Rope";
    Orvel::GameObject& rope = scene.AddGameObject(name.c_str());
    LineRenderer& line = static_cast<LineRenderer&>(scene.AddComponent(rope, ClassTraits_LineRenderer::kClassID));
    line.SetMaterialCount(1);
    line.SetMaterial(PPtr<Orvel::Material>(material), 0);
    const Vector3f points[2] = {Vector3f(at.x + kPendulumBobToPivot.x, at.y + kPendulumBobToPivot.y, 0.0f),
                                Vector3f(at.x, at.y, 0.0f)};
    line.SetVertexCount(2);
    line.SetPositions(points, 2);
    line.SetWidth(0.08f, 0.08f);
    line.SetColors(ColorRGBA32(110, 70, 35, 255), ColorRGBA32(110, 70, 35, 255));
    scene.AddScript(bob, "PendulumRope");
}
} // namespace

void WritePhysics2DPendulums(SampleData::SceneWriter& scene)
{
    Shader* ropeShader = scene.AddOwnShader("Physics2D/Rope", FixtureShaders::VertexColourShaderText("Physics2D/Rope"),
                                            FixtureShaders::kVertexColourGLSL);
    Orvel::Material* rope = scene.AddMaterial("Physics2D Rope", ropeShader, ColorRGBAf(1, 1, 1, 1));
    const Vector2f hingeAt(9.0f, 4.268f), rodAt(13.0f, 4.268f);
    Orvel::GameObject& hingeBob = AddPendulumBob(scene, "HingeBob", hingeAt);
    HingeJoint2D& hinge = static_cast<HingeJoint2D&>(scene.AddComponent(hingeBob, ClassTraits_HingeJoint2D::kClassID));
    hinge.SetAnchor(kPendulumBobToPivot);
    scene.AddScript(hingeBob, "PendulumProbe");
    AddPendulumRope(scene, hingeBob, "HingeBob", hingeAt, rope);

    Orvel::GameObject& rodBob = AddPendulumBob(scene, "RodBob", rodAt);
    DistanceJoint2D& rod = static_cast<DistanceJoint2D&>(scene.AddComponent(rodBob, ClassTraits_DistanceJoint2D::kClassID));
    rod.SetConnectedAnchor(Vector2f(12.0f, 6.0f));
    scene.AddScript(rodBob, "PendulumProbe");
    AddPendulumRope(scene, rodBob, "RodBob", rodAt, rope);
}
