// "Text": script-facing text. The camera carries a GUI layer that draws a GUI
// text "ORVEL" in opaque red, centred on the screen (position (0.5, 0.5),
// anchor 4, font size 32, pixel correct) in the engine's default font with
// the font's material. The probe script on it (Scripts/Text/) lists the
// installed fonts, makes a dynamic font of one, asks it for glyphs, lays text
// out through a text generator and reads the GUI text's colour back.
// check_text.py holds the same placement.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/legacy-gui/GUILayer.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kTextSceneClear(0.1f, 0.12f, 0.16f, 1.0f);
const int kGUITextFontSize = 32;
}

void WriteTextScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Text Camera", Vector3f(0.0f, 0.0f, -10.0f), Quaternionf::identity(),
                                     kTextSceneClear);
    scene.AddComponent(camera.GetGameObject(), ClassTraits_GUILayer::kClassID);

    Orvel::GameObject& go = scene.AddGameObject("GUI Text", Vector3f(0.5f, 0.5f, 0.0f));
    GUIText& text = static_cast<GUIText&>(scene.AddComponent(go, ClassTraits_GUIText::kClassID));
    text.SetText("ORVEL");
    text.SetAnchor(TextRenderingPrivate::kMiddleCenter);
    text.SetFontSize(kGUITextFontSize);
    text.SetPixelCorrect(true);
    text.SetColor(ColorRGBA32(255, 0, 0, 255));
    scene.AddScript(go, "TextProbe");
}
