// "Lines": a perspective camera at (0, 0, -10) looking along +z over a
// stone yard at y -1.5 under a gradient sky, lit by a sun from behind the
// camera's left, and one material of the fixture vertex-colour shader (both faces drawn)
// that the line and the trail draw with. "Ribbon" is a line renderer in world
// space through (-3, 2, 0), (0, 2, 0) and (3, 2, 0), widths 0.2 to 0.6, red to
// blue. "Mover", a cube of grey paint at (-3, -1, 0), carries on its child "Mover
// Trail" a trail renderer (time 100, widths 0.4 to 0.1, minimum distance 0.1,
// keys green to blue, opaque).
// "Leaver" is an empty object at (0, -3, 0) whose place a culling group
// watches. "Swatch" is a cube whose Animator animates its renderer's colour
// override and swaps its material (LinesSwatch.cpp). The probe on the camera
// (Scripts/Lines/LineProbe.cs) renders "Lines Probe Camera" every frame (a
// disabled camera at the scene camera's place with the same view, which
// draws no layer and clears nothing: its render updates the renderers and
// culls the group, and draws nothing), moves "Mover" and "Leaver" and logs
// the group's events; check_lines.py projects the same layout.

#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/FixtureGeometry.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
// The yard under the mover (a unit cube at y -1).
const float kLinesGround = -1.5f;

/// Key i of five spread evenly from green (key 0, the newest point) to blue.
ColorRGBA32 LinesTrailKey(int i)
{
    const int blue = (255 * i + 2) / 4;
    return ColorRGBA32(0, (uint8_t)(255 - blue), (uint8_t)blue, 255);
}
} // namespace

// The animated swatch (LinesSwatch.cpp).
void WriteLinesSwatch(SampleData::SceneWriter& scene);

void WriteLinesScene(SampleData::SceneWriter& scene)
{
    const Vector3f eye(0.0f, 0.0f, -10.0f);
    Camera& camera = scene.AddCamera("Lines Camera", eye, Quaternionf::identity(), ColorRGBAf(0, 0, 0, 1));
    camera.SetFar(500.0f);
    Camera& probeCamera = scene.AddCamera("Lines Probe Camera", eye, Quaternionf::identity(), ColorRGBAf(0, 0, 0, 1));
    probeCamera.SetFar(500.0f);
    probeCamera.SetClearFlags(Camera::kDontClear);
    probeCamera.SetCullingMask(0);
    probeCamera.SetEnabled(false);
    scene.SetScriptReferences(scene.AddScript(camera.GetGameObject(), "LineProbe"), {&probeCamera});
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Lines Sun", 30.0f, 50.0f);
    Orvel::GameObject& yard = SampleLook::AddProp(
        scene, "Lines Yard", SampleLook::Field(scene, 400.0f, 4.0f, 16),
        SampleLook::Lit(scene, "Lines Stone", SampleLook::Texture(scene, SampleLook::kStone), ColorRGBAf(1, 1, 1, 1)),
        Vector3f(0.0f, kLinesGround, 150.0f));
    yard.QueryComponent<MeshRenderer>()->SetShadowCastingMode(0);

    Shader* shader = scene.AddOwnShader("Lines/VertexColour", FixtureShaders::VertexColourShaderText("Lines/VertexColour"),
                                        FixtureShaders::kVertexColourGLSL);
    Orvel::Material* material = scene.AddMaterial("Lines", shader, ColorRGBAf(1, 1, 1, 1));

    Orvel::GameObject& ribbon = scene.AddGameObject("Ribbon");
    LineRenderer& line = static_cast<LineRenderer&>(scene.AddComponent(ribbon, ClassTraits_LineRenderer::kClassID));
    line.SetMaterialCount(1);
    line.SetMaterial(PPtr<Orvel::Material>(material), 0);
    const Vector3f points[3] = {Vector3f(-3.0f, 2.0f, 0.0f), Vector3f(0.0f, 2.0f, 0.0f), Vector3f(3.0f, 2.0f, 0.0f)};
    line.SetVertexCount(3);
    line.SetPositions(points, 3);
    line.SetWidth(0.2f, 0.6f);
    line.SetColors(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));

    Orvel::GameObject& mover = scene.AddGameObject("Mover", Vector3f(-3.0f, -1.0f, 0.0f));
    scene.AddMeshRenderer(mover, SampleLook::Box(scene),
                          SampleLook::Painted(scene, "Mover", ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)));
    // The trail on a child of its own, so that its renderer is the one its game
    // object's bounds come from.
    Orvel::GameObject& trailObject = scene.AddGameObject("Mover Trail", Vector3f(0.0f, 0.0f, 0.0f), &mover);
    TrailRenderer& trail =
        static_cast<TrailRenderer&>(scene.AddComponent(trailObject, ClassTraits_TrailRenderer::kClassID));
    trail.SetMaterialCount(1);
    trail.SetMaterial(PPtr<Orvel::Material>(material), 0);
    trail.m_Time = 100.0f;
    trail.m_LineParameters.startWidth = 0.4f;
    trail.m_LineParameters.endWidth = 0.1f;
    trail.m_MinVertexDistance = 0.1f;
    for (int i = 0; i < 5; ++i)
        trail.m_Colors.m_Color[i] = LinesTrailKey(i);

    scene.AddGameObject("Leaver", Vector3f(0.0f, -3.0f, 0.0f));
    WriteLinesSwatch(scene);
}
