// The puck of "Physics2D": "Puck", a ball of radius 0.25 at rest at (30, 1),
// off the ground's end, whose rigid body is stored with gravity scale 0 so
// that only what a script does moves it, and the script ScriptProbe
// (Scripts/Physics2D/ScriptProbe.cs) on an object of its own, which drives
// the puck and the 2D queries from script and logs what it sees.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

void WritePhysics2DPuck(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& puck = scene.AddGameObject("Puck", Vector3f(30.0f, 1.0f, 0.0f));
    Rigidbody2D& body = static_cast<Rigidbody2D&>(scene.AddComponent(puck, ClassTraits_Rigidbody2D::kClassID));
    body.SetGravityScale(0.0f);
    CircleCollider2D& circle =
        static_cast<CircleCollider2D&>(scene.AddComponent(puck, ClassTraits_CircleCollider2D::kClassID));
    circle.SetRadius(0.25f);
    // A purple puck.
    SampleLook::AddSpriteRenderer(scene, puck, SampleLook::SpriteOf(scene, "Physics2D Puck", SampleLook::Disc(scene), 0.5f),
                                  ColorRGBAf(0.6f, 0.2f, 0.85f, 1.0f));

    scene.AddScript(scene.AddGameObject("Physics2D Script Probe"), "ScriptProbe");
}
