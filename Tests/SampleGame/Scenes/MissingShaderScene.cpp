// "MissingShader": a build that lost a shader. A lit ground and a box whose
// material refers to a shader the build does not hold; the player draws the
// box with the error shader, says which shader is missing and for which
// material, and plays on. The scene's script (Scripts/MissingShader/
// MissingShaderProbe.cs) logs what the material answers and ends the scene.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

void WriteMissingShaderScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("MissingShader Camera", Vector3f(0.0f, 3.0f, -6.0f), SampleData::LookDownAtOrigin(3.0f, 6.0f),
                    ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    scene.AddSun("MissingShader Sun", 50.0f);
    Orvel::GameObject& ground = scene.AddGameObject("MissingShader Ground");
    scene.AddMeshRenderer(ground, scene.Ground(20.0f),
                          scene.AddMaterial("MissingShader Ground", scene.DiffuseShader(), ColorRGBAf(0.3f, 0.7f, 0.3f, 1.0f)));
    Orvel::GameObject& box = scene.AddGameObject("MissingShader Box", Vector3f(0.0f, 1.0f, 0.0f));
    box.QueryComponentTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    scene.AddMeshRenderer(box, scene.Cube(),
                          scene.AddMaterialWithMissingShader("Box Paint", ColorRGBAf(0.2f, 0.4f, 0.9f, 1.0f)));
    Orvel::GameObject& probe = scene.AddGameObject("MissingShader Probe");
    scene.AddScript(probe, "MissingShaderProbe");
}
