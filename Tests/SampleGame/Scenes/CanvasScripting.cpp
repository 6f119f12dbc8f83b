// The "Canvas" scene's script-driven part (Scripts/Canvas/CanvasScripting.cs):
// an element at the canvas's origin and one with edges at fractional offsets
// for the pixel snapping, a second image under a canvas group in the middle band on
// the right, a health bar along the top right (a dark frame with a red fill
// over 70 percent of it), and a nested canvas whose sorting the script
// overrides. The script gives the images and the bar their geometry and
// colours.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Tests/SampleGame/SceneWriting.h"

void WriteCanvasScripting(SampleData::SceneWriter& scene, Orvel::GameObject& canvas)
{
    const Vector2f centre(0.5f, 0.5f);
    scene.AddCanvasElement("Canvas Origin", canvas, centre, centre, Vector2f(0.0f, 0.0f), Vector2f(10.0f, 10.0f));
    // Edges at fractional offsets from a whole position: snapped, the
    // rectangle in its own space has whole-pixel edges.
    Orvel::GameObject& snap =
        scene.AddCanvasElement("Canvas Snap Image", canvas, centre, centre, Vector2f(30.0f, -60.0f), Vector2f(50.4f, 20.2f));
    static_cast<UI::RectTransform&>(snap.GetComponentTransform()).SetPivot(Vector2f(0.3f, 0.7f));
    // Between the text (up to 0.4) and the first image (from 0.55).
    Orvel::GameObject& faded =
        scene.AddCanvasElement("Canvas Faded Image", canvas, Vector2f(0.55f, 0.42f), Vector2f(0.9f, 0.53f));
    scene.AddComponent(faded, ClassTraits_CanvasGroup::kClassID);
    // Above the first image (up to 0.9), as a game's HUD shows its health.
    Orvel::GameObject& bar =
        scene.AddCanvasElement("Canvas Health Frame", canvas, Vector2f(0.55f, 0.915f), Vector2f(0.9f, 0.975f));
    scene.AddCanvasElement("Canvas Health", bar, Vector2f(0.02f, 0.2f), Vector2f(0.72f, 0.8f));
    Orvel::GameObject& nested = scene.AddRectGameObject("Canvas Nested", &canvas);
    scene.AddComponent(nested, ClassTraits_Canvas::kClassID);
    scene.AddScript(scene.AddGameObject("Canvas Scripting"), "CanvasScripting");
}
