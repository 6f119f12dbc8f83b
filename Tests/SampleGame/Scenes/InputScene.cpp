// "Input": a box under the camera that scripts hear the mouse on. Its collider
// takes the player's mouse events; its script (Scripts/Input/InputBox.cs)
// logs "Input: enter", "Input: down", "Input: up" and "Input: exit" as the
// pointer comes over the box, clicks it and leaves, and turns the box from
// blue to red on the click. A second script on the box (InputThrower.cs)
// throws from its own OnMouseDown: the player logs it and the box's script
// still gets the click. In batch mode no pointer reaches the player and the
// scene ends after a few frames; check_input.py moves and clicks a real
// pointer in a window (its case "Windowed"). The box is painted and lit by a
// sun from behind the camera's left, standing on a grass field under a
// gradient sky.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const ColorRGBAf kInputBoxBlue(0.2f, 0.4f, 0.9f, 1.0f);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The field the box (2 units high at the origin) stands on.
const float kInputGround = -1.0f;
}

void WriteInputScene(SampleData::SceneWriter& scene)
{
    Camera& camera =
        scene.AddCamera("Input Camera", Vector3f(0.0f, 0.0f, -6.0f), Quaternionf::identity(), ColorRGBAf());
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Input Sun", 30.0f, 50.0f);
    Orvel::GameObject& field = SampleLook::AddProp(
        scene, "Input Field", SampleLook::Field(scene, 400.0f, 3.0f, 16),
        SampleLook::Lit(scene, "Input Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
        Vector3f(0.0f, kInputGround, 150.0f));
    field.QueryComponent<MeshRenderer>()->SetShadowCastingMode(0);

    Orvel::GameObject& box = scene.AddGameObject("Input Box");
    box.QueryComponentTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    // One lit colour, no texture: the script's "_Color" turns the whole box red.
    scene.AddMeshRenderer(box, SampleLook::Box(scene), SampleLook::Lit(scene, "Input Box", nullptr, kInputBoxBlue));
    // It casts its shadow on the grass; its own faces, lit by the sun, take none.
    box.QueryComponent<MeshRenderer>()->SetReceiveShadows(false);
    scene.AddComponent(box, ClassTraits_BoxCollider::kClassID);
    scene.AddScript(box, "InputThrower");
    scene.AddScript(box, "InputBox");
}
