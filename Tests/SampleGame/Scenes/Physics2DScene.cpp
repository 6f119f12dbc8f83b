// "Physics2D": the 2D physics of the tour, in the plane z = 0 seen from the
// front. A static edge collider "Ground" runs along y = 0 from x = -20 to 20;
// the scene's probes stand above it. The watcher (Scripts/Physics2D/
// Physics2DWatch.cs) counts the fixed steps and ends the scene after its
// last one.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

void WritePhysics2DPendulums(SampleData::SceneWriter& scene);

namespace
{
const ColorRGBAf kPhysics2DClearColor(0.2f, 0.25f, 0.3f, 1.0f);
const float kPhysics2DGroundHalfLength = 20.0f;
} // namespace

void WritePhysics2DQueryProbes(SampleData::SceneWriter& scene);

void WritePhysics2DFallingBodies(SampleData::SceneWriter& scene);

void WritePhysics2DWind(SampleData::SceneWriter& scene);

void WritePhysics2DCurrents(SampleData::SceneWriter& scene);

void WritePhysics2DPuck(SampleData::SceneWriter& scene);

void WritePhysics2DScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("Physics2D Camera", Vector3f(0.0f, 3.0f, -30.0f), Quaternionf::identity(), kPhysics2DClearColor);

    Orvel::GameObject& ground = scene.AddGameObject("Ground");
    EdgeCollider2D& edge =
        static_cast<EdgeCollider2D&>(scene.AddComponent(ground, ClassTraits_EdgeCollider2D::kClassID));
    const Vector2f points[2] = {Vector2f(-kPhysics2DGroundHalfLength, 0.0f),
                                Vector2f(kPhysics2DGroundHalfLength, 0.0f)};
    edge.SetPoints(points, 2);
    WritePhysics2DFallingBodies(scene);

    WritePhysics2DPendulums(scene);

    Orvel::GameObject& watch = scene.AddGameObject("Physics2D Watch");
    scene.AddScript(watch, "Physics2DWatch");

    WritePhysics2DQueryProbes(scene);

    WritePhysics2DWind(scene);

    WritePhysics2DCurrents(scene);

    WritePhysics2DPuck(scene);
}
