// The falling bodies of "Physics2D": a box and a ball with reset rigid bodies,
// at rest at y 5 over the scene's edge ground, each with the probe
// Scripts/Physics2D/FallProbe.cs that logs their fall in millimetres. The
// box shows as a crate, the ball as a red ball.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

void WritePhysics2DFallingBodies(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& box = scene.AddGameObject("FallingBox", Vector3f(-10.0f, 5.0f, 0.0f));
    scene.AddComponent(box, ClassTraits_Rigidbody2D::kClassID);
    BoxCollider2D& boxCollider = static_cast<BoxCollider2D&>(scene.AddComponent(box, ClassTraits_BoxCollider2D::kClassID));
    boxCollider.SetSize(Vector2f(1.0f, 1.0f));
    scene.AddScript(box, "FallProbe");
    SampleLook::AddSpriteRenderer(scene, box,
                                  SampleLook::SpriteOf(scene, "Physics2D Box", SampleLook::Texture(scene, SampleLook::kPlanks), 1.0f),
                                  ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));

    Orvel::GameObject& ball = scene.AddGameObject("FallingBall", Vector3f(-7.0f, 5.0f, 0.0f));
    scene.AddComponent(ball, ClassTraits_Rigidbody2D::kClassID);
    CircleCollider2D& circle =
        static_cast<CircleCollider2D&>(scene.AddComponent(ball, ClassTraits_CircleCollider2D::kClassID));
    circle.SetRadius(0.5f);
    scene.AddScript(ball, "FallProbe");
    SampleLook::AddSpriteRenderer(scene, ball, SampleLook::SpriteOf(scene, "Physics2D Ball", SampleLook::Disc(scene), 1.0f),
                                  ColorRGBAf(0.9f, 0.15f, 0.1f, 1.0f));
}
