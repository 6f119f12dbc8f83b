// "Physics2D": the 2D physics of the tour, in the plane z = 0 seen from the
// front. A static edge collider "Ground" runs along y = 0 from x = -20 to 20;
// the scene's probes stand above it. The watcher (Scripts/Physics2D/
// Physics2DWatch.cs) counts the fixed steps and ends the scene after its
// last one. The bodies the picture shows carry sprite renderers; a strip of
// grass tiles over soil marks the ground, and an orthographic camera frames
// everything from the falling bodies at x -10 to the puck beyond x 30
// (check_physics2d.py projects the same frame).

#include <string>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

void WritePhysics2DPendulums(SampleData::SceneWriter& scene);

namespace
{
// A pale sky.
const ColorRGBAf kPhysics2DClearColor(0.62f, 0.78f, 0.92f, 1.0f);
const float kPhysics2DGroundHalfLength = 20.0f;
const Vector3f kPhysics2DCameraPlace(14.0f, 6.0f, -30.0f);
const float kPhysics2DCameraSize = 19.5f;
// The soil below the grass strip, down past the frame's bottom.
const float kPhysics2DSoilDepth = 20.0f;

/// One grass tile a metre wide along the ground's top, from one end to the
/// other, and the soil under them; none has a collider.
void WritePhysics2DGroundLook(SampleData::SceneWriter& scene, Orvel::GameObject& ground)
{
    Sprite* grass = SampleLook::SpriteOf(scene, "Physics2D Grass", SampleLook::Texture(scene, SampleLook::kGrass), 1.0f);
    Sprite* soil = SampleLook::SpriteOf(scene, "Physics2D Soil", SampleLook::Texture(scene, SampleLook::kSoil), 1.0f);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < (int)(2.0f * kPhysics2DGroundHalfLength); ++i)
    {
        const std::string name = "Grass " + std::to_string(i);
        Orvel::GameObject& tile = scene.AddGameObject(
            name.c_str(), Vector3f(-kPhysics2DGroundHalfLength + 0.5f + (float)i, -0.5f, 0.0f), &ground);
        SampleLook::AddSpriteRenderer(scene, tile, grass, white, -1);
    }
    Orvel::GameObject& below = scene.AddGameObject("Soil", Vector3f(0.0f, -1.0f - kPhysics2DSoilDepth * 0.5f, 0.0f), &ground);
    below.QueryComponentTransform()->SetLocalScale(Vector3f(2.0f * kPhysics2DGroundHalfLength, kPhysics2DSoilDepth, 1.0f));
    SampleLook::AddSpriteRenderer(scene, below, soil, white, -2);
}
} // namespace

void WritePhysics2DQueryProbes(SampleData::SceneWriter& scene);

void WritePhysics2DFallingBodies(SampleData::SceneWriter& scene);

void WritePhysics2DWind(SampleData::SceneWriter& scene);

void WritePhysics2DCurrents(SampleData::SceneWriter& scene);

void WritePhysics2DPuck(SampleData::SceneWriter& scene);

void WritePhysics2DScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Physics2D Camera", kPhysics2DCameraPlace, Quaternionf::identity(), kPhysics2DClearColor);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(kPhysics2DCameraSize);

    Orvel::GameObject& ground = scene.AddGameObject("Ground");
    EdgeCollider2D& edge =
        static_cast<EdgeCollider2D&>(scene.AddComponent(ground, ClassTraits_EdgeCollider2D::kClassID));
    const Vector2f points[2] = {Vector2f(-kPhysics2DGroundHalfLength, 0.0f),
                                Vector2f(kPhysics2DGroundHalfLength, 0.0f)};
    edge.SetPoints(points, 2);
    WritePhysics2DGroundLook(scene, ground);
    WritePhysics2DFallingBodies(scene);

    WritePhysics2DPendulums(scene);

    Orvel::GameObject& watch = scene.AddGameObject("Physics2D Watch");
    scene.AddScript(watch, "Physics2DWatch");

    WritePhysics2DQueryProbes(scene);

    WritePhysics2DWind(scene);

    WritePhysics2DCurrents(scene);

    WritePhysics2DPuck(scene);
}
