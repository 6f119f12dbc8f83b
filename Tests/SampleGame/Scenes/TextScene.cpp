// "Text": script-facing text. The camera carries a GUI layer that draws a GUI
// text "ORVEL" in opaque red, centred on the screen (position (0.5, 0.5),
// anchor 4, font size 32, pixel correct) in the engine's default font with
// the font's material: the game's title, on a dark plate framed in gold (a GUI
// texture beneath it) over a lit yard: a grass field under a gradient sky, two
// wooden crates on the left, a stone pillar on the right and trees behind, lit
// by a sun from behind the camera's left. The probe script on the text
// (Scripts/Text/) lists the installed fonts, makes a dynamic font of one, asks
// it for glyphs, lays text out through a text generator and reads the GUI
// text's colour back. check_text.py holds the same placement.

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/legacy-gui/GUILayer.h"
#include "Runtime/legacy-gui/GUITexture.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const int kGUITextFontSize = 32;
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The camera stands above the field, looking a little down at the yard.
const Vector3f kTextEye(0.0f, 2.6f, -9.0f);
const Vector3f kTextTarget(0.0f, 0.8f, 0.0f);
// The title's plate: screen pixels about the centre, a dark slate that lets a
// little of the yard through, framed by 3 pixels of gold.
const Rectf kPlateInset(-100.0f, -30.0f, 200.0f, 60.0f);
const ColorRGBA32 kPlateFill(18, 22, 30, 224);
const ColorRGBA32 kPlateFrame(214, 172, 74, 255);
const int kPlateFrameWidth = 3;
} // namespace

void WriteTextScene(SampleData::SceneWriter& scene)
{
    Camera& camera =
        scene.AddCamera("Text Camera", kTextEye, SampleLook::LookAt(kTextEye, kTextTarget), ColorRGBAf());
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Text Sun", 30.0f, 50.0f);
    scene.AddComponent(camera.GetGameObject(), ClassTraits_GUILayer::kClassID);

    Orvel::GameObject& field = SampleLook::AddProp(
        scene, "Text Field", SampleLook::Field(scene, 400.0f, 3.0f, 16),
        SampleLook::Lit(scene, "Text Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
        Vector3f(0.0f, 0.0f, 150.0f));
    field.QueryComponent<MeshRenderer>()->SetShadowCastingMode(0);
    Orvel::Material* planks = SampleLook::Lit(scene, "Text Crate", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite);
    SampleLook::AddProp(scene, "Text Crate", SampleLook::Box(scene), planks, Vector3f(-3.6f, 0.6f, 1.0f),
                        Vector3f(1.2f, 1.2f, 1.2f));
    SampleLook::AddProp(scene, "Text Small Crate", SampleLook::Box(scene), planks, Vector3f(-2.3f, 0.4f, 0.2f),
                        Vector3f(0.8f, 0.8f, 0.8f));
    SampleLook::AddProp(scene, "Text Pillar", SampleLook::Column(scene),
                        SampleLook::Lit(scene, "Text Stone", SampleLook::Texture(scene, SampleLook::kStone), kWhite),
                        Vector3f(3.4f, 0.0f, 1.5f), Vector3f(0.9f, 2.6f, 0.9f));
    SampleLook::AddTree(scene, "Text Tree", Vector3f(-5.5f, 0.0f, 8.0f), 5.0f);
    SampleLook::AddTree(scene, "Text Far Tree", Vector3f(6.0f, 0.0f, 11.0f), 6.0f);
    SampleLook::AddTree(scene, "Text Tall Tree", Vector3f(0.8f, 0.0f, 16.0f), 7.0f);

    // The plate beneath the title: a GUI texture of scale 0 at the screen's
    // centre, drawn before the text (a smaller depth).
    Texture2D* plate = SampleData::MakeFramedTexture("Text Plate", 32, kPlateFill, kPlateFrameWidth, kPlateFrame);
    scene.AddAsset(*plate);
    Orvel::GameObject& plateObject = scene.AddGameObject("Title Plate", Vector3f(0.5f, 0.5f, -1.0f));
    plateObject.QueryComponentTransform()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture& plateTexture = static_cast<GUITexture&>(scene.AddComponent(plateObject, ClassTraits_GUITexture::kClassID));
    plateTexture.SetTexture(plate);
    plateTexture.SetPixelInset(kPlateInset);
    plateTexture.SetBorders(kPlateFrameWidth, kPlateFrameWidth, kPlateFrameWidth, kPlateFrameWidth);

    Orvel::GameObject& go = scene.AddGameObject("GUI Text", Vector3f(0.5f, 0.5f, 0.0f));
    GUIText& text = static_cast<GUIText&>(scene.AddComponent(go, ClassTraits_GUIText::kClassID));
    text.SetText("ORVEL");
    text.SetAnchor(TextRenderingPrivate::kMiddleCenter);
    text.SetFontSize(kGUITextFontSize);
    text.SetPixelCorrect(true);
    text.SetColor(ColorRGBA32(255, 0, 0, 255));
    scene.AddScript(go, "TextProbe");
}
