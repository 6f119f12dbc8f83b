// "Deferred": the box, the ball and the thin wall of "Shadows" on a ground,
// lit by a sun and three coloured point lights, seen by three cameras at one
// place: one drawing through the deferred shading path (the scene's own
// picture), one through the legacy deferred (pre-pass) path and one forward.
// Their shader ("Deferred/Lambert") lights every path alike: Lambert diffuse
// without attenuation or ambient, so the three pictures agree. The scene's
// script (Scripts/Deferred/DeferredProbe.cs) turns one camera on at a time,
// takes the forward and pre-pass pictures and shows that each deferred path
// drew the objects through its own buffers.

#include <cmath>
#include <string>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kClearColor(0.1f, 0.1f, 0.15f, 1.0f);
const float kCameraHeight = 7.0f;
const float kCameraDistance = 9.0f;
// Point lights reach past every object the cameras see: the shader has no
// attenuation, so forward lighting (per object, by range) and the deferred
// light volumes (per pixel, within range) light the same pixels.
const float kPointRange = 40.0f;

struct PointLamp
{
    const char* name;
    Vector3f position;
    ColorRGBAf color;
};
const PointLamp kLamps[] = {
    {"Deferred Red Lamp", Vector3f(-4.5f, 2.0f, -2.0f), ColorRGBAf(0.3f, 0.05f, 0.05f, 1.0f)},
    {"Deferred Green Lamp", Vector3f(0.0f, 2.5f, -3.0f), ColorRGBAf(0.05f, 0.3f, 0.05f, 1.0f)},
    {"Deferred Blue Lamp", Vector3f(4.5f, 2.0f, -2.0f), ColorRGBAf(0.05f, 0.05f, 0.3f, 1.0f)},
};

std::string LambertText()
{
    std::string text = DeferredShaders::LambertText();
    const std::string from = "\"Test/Lambert\"";
    text.replace(text.find(from), from.size(), "\"Deferred/Lambert\"");
    return text;
}

Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * 0.5f * 3.14159265f / 180.0f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}
}

void WriteDeferredScene(SampleData::SceneWriter& scene)
{
    // Rendering paths: 1 forward, 2 the legacy deferred (pre-pass), 3 deferred shading.
    const Quaternionf look = SampleData::LookDownAtOrigin(kCameraHeight, kCameraDistance);
    const Vector3f eye(0.0f, kCameraHeight, -kCameraDistance);
    scene.AddCamera("Deferred Camera", eye, look, kClearColor).SetRenderingPath(3);
    Camera& prePass = scene.AddCamera("PrePass Camera", eye, look, kClearColor);
    prePass.SetRenderingPath(2);
    prePass.SetEnabled(false);
    Camera& forward = scene.AddCamera("Forward Camera", eye, look, kClearColor);
    forward.SetRenderingPath(1);
    forward.SetEnabled(false);

    // The sun from the front left and above.
    Light& sun = scene.AddSun("Deferred Sun", 0.0f);
    sun.GetGameObject().QueryComponentTransform()->SetRotation(AxisAngle(Vector3f(0, 1, 0), 30.0f) *
                                                               AxisAngle(Vector3f(1, 0, 0), 50.0f));
    sun.SetColor(ColorRGBAf(0.45f, 0.45f, 0.45f, 1.0f));
    for (const PointLamp& lamp : kLamps)
    {
        Orvel::GameObject& go = scene.AddGameObject(lamp.name, lamp.position);
        Light& light = static_cast<Light&>(scene.AddComponent(go, ClassTraits_Light::kClassID));
        light.SetType(kLightPoint);
        light.SetColor(lamp.color);
        light.SetIntensity(1.0f);
        light.UnshareLightData();
        light.GetWritableLightData().m_Range = kPointRange;
    }

    Shader* lambert = scene.AddShaderWithPrograms("Deferred-Lambert", LambertText(), DeferredShaders::LambertPrograms());
    Orvel::GameObject& ground = scene.AddGameObject("Deferred Ground");
    scene.AddMeshRenderer(ground, scene.Ground(30.0f),
                          scene.AddMaterial("Deferred Ground", lambert, ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f)));
    Orvel::GameObject& box = scene.AddGameObject("Deferred Box", Vector3f(-4.0f, 0.6f, 0.0f));
    box.QueryComponentTransform()->SetLocalScale(Vector3f(1.2f, 1.2f, 1.2f));
    scene.AddMeshRenderer(box, scene.Cube(),
                          scene.AddMaterial("Deferred Box", lambert, ColorRGBAf(0.8f, 0.35f, 0.25f, 1.0f)));
    Orvel::GameObject& ball = scene.AddGameObject("Deferred Ball", Vector3f(-0.5f, 0.8f, 0.0f));
    ball.QueryComponentTransform()->SetLocalScale(Vector3f(1.2f, 1.2f, 1.2f));
    scene.AddMeshRenderer(ball, scene.Sphere(),
                          scene.AddMaterial("Deferred Ball", lambert, ColorRGBAf(0.3f, 0.6f, 0.85f, 1.0f)));
    Orvel::GameObject& wall = scene.AddGameObject("Deferred Wall", Vector3f(3.0f, 0.9f, 0.0f));
    wall.QueryComponentTransform()->SetLocalScale(Vector3f(0.1f, 1.8f, 2.0f));
    scene.AddMeshRenderer(wall, scene.Cube(),
                          scene.AddMaterial("Deferred Wall", lambert, ColorRGBAf(0.85f, 0.75f, 0.3f, 1.0f)));

    Orvel::GameObject& probe = scene.AddGameObject("Deferred Probe");
    scene.AddScript(probe, "DeferredProbe");
}
