// "Canvas": a canvas drawn over the camera's image (screen space, overlay)
// holding an image and a text, and a script drawing with the immediate-mode
// GUI from OnGUI (Scripts/Canvas/): a game's HUD over its view. The camera
// stands in a lit grass field under a gradient sky, looking a little up past
// trees on the left and a wooden crate on the right, lit by a sun from behind
// its left: the upper half of its view is the deeper sky above the horizon,
// where the controls in the upper left are told by their colours, and the
// band of the faded image on the right shows the sky round it.

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/UI/Canvas.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/CanvasGUILayer.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

void WriteCanvasScripting(SampleData::SceneWriter& scene, Orvel::GameObject& canvas);
void WriteCanvasIMGUICalls(SampleData::SceneWriter& scene);

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// At a walker's eye height, turned 10 degrees up: the horizon lies at about
// a third of the screen's height.
const Vector3f kCanvasEye(0.0f, 1.2f, -8.0f);
const Vector3f kCanvasTarget(0.0f, 2.61f, 0.0f);

void WriteCanvasYard(SampleData::SceneWriter& scene)
{
    SampleLook::AddSun(scene, "Canvas Sun", 30.0f, 50.0f);
    Orvel::GameObject& field = SampleLook::AddProp(
        scene, "Canvas Field", SampleLook::Field(scene, 400.0f, 3.0f, 16),
        SampleLook::Lit(scene, "Canvas Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
        Vector3f(0.0f, 0.0f, 150.0f));
    field.QueryComponent<MeshRenderer>()->SetShadowCastingMode(0);
    SampleLook::AddProp(scene, "Canvas Crate", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Canvas Planks", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite),
                        Vector3f(5.9f, 0.55f, 2.5f), Vector3f(1.1f, 1.1f, 1.1f));
    SampleLook::AddTree(scene, "Canvas Tree", Vector3f(-7.0f, 0.0f, 9.0f), 7.0f);
    SampleLook::AddTree(scene, "Canvas Far Tree", Vector3f(-2.5f, 0.0f, 16.0f), 9.0f);
}
} // namespace

void WriteCanvasScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Canvas Camera", kCanvasEye, SampleLook::LookAt(kCanvasEye, kCanvasTarget),
                                     ColorRGBAf());
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    WriteCanvasYard(scene);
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
