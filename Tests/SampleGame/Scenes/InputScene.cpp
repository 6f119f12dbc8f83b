// "Input": a box under the camera that scripts hear the mouse on. Its collider
// takes the player's mouse events; its script (Scripts/Input/InputBox.cs)
// logs "Input: enter", "Input: down", "Input: up" and "Input: exit" as the
// pointer comes over the box, clicks it and leaves, and turns the box from
// blue to red on the click. A second script on the box (InputThrower.cs)
// throws from its own OnMouseDown: the player logs it and the box's script
// still gets the click. In batch mode no pointer reaches the player and the
// scene ends after a few frames; check_input.py moves and clicks a real
// pointer in a window (its case "Windowed").

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kInputClear(0.1f, 0.1f, 0.15f, 1.0f);
const ColorRGBAf kInputBoxBlue(0.2f, 0.4f, 0.9f, 1.0f);
}

void WriteInputScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("Input Camera", Vector3f(0.0f, 0.0f, -6.0f), Quaternionf::identity(), kInputClear);
    Orvel::GameObject& box = scene.AddGameObject("Input Box");
    box.QueryComponentTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    scene.AddMeshRenderer(box, scene.Cube(), scene.AddMaterial("Input Box", scene.UnlitShader(), kInputBoxBlue));
    scene.AddComponent(box, ClassTraits_BoxCollider::kClassID);
    scene.AddScript(box, "InputThrower");
    scene.AddScript(box, "InputBox");
}
