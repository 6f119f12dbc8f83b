// "TextMesh": a 3D text ("Orvel", a TextMesh component with its mesh
// renderer) in the left half of the camera's view, in the engine's default
// font and drawn with the font's material (the renderer's one slot is left
// empty for the text mesh to fill), and beside it, in the right half of the
// screen, the canvas text of the Canvas scene (an overlay canvas with a text
// element). The text mesh is the lettering of a sign: a board of dark green
// paint on two wooden posts, standing on a grass field under a gradient sky,
// lit by a sun from behind the camera's left, with trees and a crate about
// it. The board takes no shadows: its face is one lit colour round the
// letters. The probe script on the text mesh (Scripts/TextMesh/) logs what the
// text mesh built and where it stands on the screen. check_textmesh.py holds
// the same placement.

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/UI/Canvas.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBA32 kTextColor(255, 220, 60, 255);
const float kCameraDistance = 10.0f;
// Laid out at 64 pixels a line and scaled down to a quarter of the font's
// pixel scale: a glyph texture sharp at the picture's size.
const int kTextFontSize = 64;
const float kTextCharacterSize = 0.25f;
// The sign: its board's middle behind the text, its face just behind the
// text's plane, and the field its posts stand on.
const Vector3f kBoardCentre(-3.0f, 0.5f, 0.08f);
const Vector3f kBoardSize(5.6f, 2.8f, 0.12f);
const ColorRGBAf kBoardPaint(0.1f, 0.3f, 0.18f, 1.0f);
const float kGround = -2.5f;
} // namespace

void WriteTextMeshScene(SampleData::SceneWriter& scene)
{
    Camera& camera =
        scene.AddCamera("Text Camera", Vector3f(0.0f, 0.0f, -kCameraDistance), Quaternionf::identity(), ColorRGBAf());
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Sign Sun", 30.0f, 50.0f);
    Orvel::GameObject& field = SampleLook::AddProp(
        scene, "Sign Field", SampleLook::Field(scene, 400.0f, 3.0f, 16),
        SampleLook::Lit(scene, "Sign Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
        Vector3f(0.0f, kGround, 150.0f));
    field.QueryComponent<MeshRenderer>()->SetShadowCastingMode(0);

    Orvel::GameObject& board = SampleLook::AddProp(scene, "Sign Board", SampleLook::Box(scene),
                                                   SampleLook::Lit(scene, "Sign Paint", nullptr, kBoardPaint),
                                                   kBoardCentre, kBoardSize);
    board.QueryComponent<MeshRenderer>()->SetReceiveShadows(false);
    Orvel::Material* wood = SampleLook::Lit(scene, "Sign Wood", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite);
    const float boardBottom = kBoardCentre.y - 0.5f * kBoardSize.y;
    for (float x : {-2.2f, 2.2f})
        SampleLook::AddProp(scene, x < 0.0f ? "Sign Left Post" : "Sign Right Post", SampleLook::Column(scene), wood,
                            Vector3f(kBoardCentre.x + x, kGround, kBoardCentre.z + 0.16f),
                            Vector3f(0.22f, boardBottom + 0.3f - kGround, 0.22f));
    SampleLook::AddProp(scene, "Sign Crate", SampleLook::Box(scene), wood, Vector3f(4.5f, kGround + 0.6f, 3.0f),
                        Vector3f(1.2f, 1.2f, 1.2f));
    SampleLook::AddTree(scene, "Sign Tree", Vector3f(-9.0f, kGround, 4.0f), 6.0f);
    SampleLook::AddTree(scene, "Sign Far Tree", Vector3f(16.0f, kGround, 16.0f), 8.0f);

    Orvel::GameObject& text = scene.AddGameObject("Text Mesh", Vector3f(-3.0f, 0.5f, 0.0f));
    TextMesh& mesh = static_cast<TextMesh&>(scene.AddComponent(text, ClassTraits_TextMesh::kClassID));
    MeshRenderer& renderer = static_cast<MeshRenderer&>(scene.AddComponent(text, ClassTraits_MeshRenderer::kClassID));
    renderer.SetMaterialCount(1);
    mesh.SetText("Orvel");
    mesh.SetFontSize(kTextFontSize);
    mesh.SetCharacterSize(kTextCharacterSize);
    mesh.SetAnchor(TextRenderingPrivate::kMiddleCenter);
    mesh.SetAlignment(TextRenderingPrivate::kCenter);
    mesh.SetColor(kTextColor);
    scene.AddScript(text, "TextMeshProbe");

    // The canvas text beside it, in the right half of the screen.
    Orvel::GameObject& canvas = scene.AddOverlayCanvas("Text Canvas").GetGameObject();
    scene.AddCanvasText("Canvas Text", canvas, Vector2f(0.55f, 0.35f), Vector2f(0.95f, 0.65f), kTextFontSize);
}
