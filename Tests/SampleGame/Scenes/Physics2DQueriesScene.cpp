// The 2D query probes of "Physics2D": a static box "Crate" of size (2, 2)
// standing on the ground at (-4, 1), and the script RayProbe (Scripts/
// Physics2D/RayProbe.cs), which casts one ray down the free column x = 3 onto
// the ground and one from inside the Crate. Nothing else may stand at x = 3.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const Vector3f kPhysics2DCratePlace(-4.0f, 1.0f, 0.0f);
const Vector2f kPhysics2DCrateSize(2.0f, 2.0f);
} // namespace

void WritePhysics2DQueryProbes(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& crate = scene.AddGameObject("Crate", kPhysics2DCratePlace);
    static_cast<BoxCollider2D&>(scene.AddComponent(crate, ClassTraits_BoxCollider2D::kClassID))
        .SetSize(kPhysics2DCrateSize);
    SampleLook::AddSpriteRenderer(scene, crate,
                                  SampleLook::SpriteOf(scene, "Physics2D Crate", SampleLook::Texture(scene, SampleLook::kPlanks),
                                                       kPhysics2DCrateSize.x),
                                  ColorRGBAf(0.7f, 0.7f, 0.75f, 1.0f));

    scene.AddScript(scene.AddGameObject("Physics2D Ray Probe"), "RayProbe");
}
