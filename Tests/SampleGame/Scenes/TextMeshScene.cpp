// "TextMesh": a 3D text ("Orvel", a TextMesh component with its mesh
// renderer) in the left half of the camera's view, in the engine's default
// font and drawn with the font's material (the renderer's one slot is left
// empty for the text mesh to fill), and beside it, in the right half of the
// screen, the canvas text of the Canvas scene (an overlay canvas with a text
// element). The probe script on the text mesh (Scripts/TextMesh/) logs what
// the text mesh built and where it stands on the screen.
// check_textmesh.py holds the same placement.

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/UI/Canvas.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kClearColor(0.1f, 0.12f, 0.16f, 1.0f);
const ColorRGBA32 kTextColor(255, 220, 60, 255);
const float kCameraDistance = 10.0f;
// Laid out at 64 pixels a line and scaled down to a quarter of the font's
// pixel scale: a glyph texture sharp at the picture's size.
const int kTextFontSize = 64;
const float kTextCharacterSize = 0.25f;
} // namespace

void WriteTextMeshScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("Text Camera", Vector3f(0.0f, 0.0f, -kCameraDistance), Quaternionf::identity(), kClearColor);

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
