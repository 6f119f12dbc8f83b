// "Canvas": a canvas drawn over the camera's image (screen space, overlay)
// holding an image and a text, and a script drawing with the immediate-mode
// GUI from OnGUI (Scripts/Canvas/). The camera clears to a dark slate and
// looks at nothing else.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/UI/Canvas.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/CanvasGUILayer.h"

void WriteCanvasScripting(SampleData::SceneWriter& scene, Orvel::GameObject& canvas);
void WriteCanvasIMGUICalls(SampleData::SceneWriter& scene);

namespace
{
const ColorRGBAf kCanvasClearColor(0.1f, 0.12f, 0.16f, 1.0f);
}

void WriteCanvasScene(SampleData::SceneWriter& scene)
{
    Camera& camera =
        scene.AddCamera("Canvas Camera", Vector3f(0.0f, 0.0f, -5.0f), Quaternionf::identity(), kCanvasClearColor);
    AddCanvasGUILayer(scene, camera);
    Orvel::GameObject& canvas = scene.AddOverlayCanvas("Canvas").GetGameObject();
    // The image in the upper right, the text along the bottom: the upper left
    // stays free for the immediate-mode GUI.
    scene.AddCanvasElement("Canvas Image", canvas, Vector2f(0.55f, 0.55f), Vector2f(0.9f, 0.9f));
    scene.AddCanvasText("Canvas Text", canvas, Vector2f(0.1f, 0.1f), Vector2f(0.9f, 0.4f));
    scene.AddScript(canvas, "CanvasProbe");
    Orvel::GameObject& gui = scene.AddGameObject("Canvas GUI");
    scene.AddScript(gui, "CanvasGUI");
    WriteCanvasScripting(scene, canvas);
    WriteCanvasIMGUICalls(scene);
}
