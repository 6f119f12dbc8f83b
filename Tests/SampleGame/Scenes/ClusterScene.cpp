// "Cluster": a camera whose script (Scripts/Cluster/Cluster.cs) logs, each
// frame, the frame, time, random value, the cluster input values "Wheel" (a
// project entry the master's script sets) and "Stick" (a run-time entry the
// master reads from a device server), and the node index. The generator turns
// cluster rendering on for the whole game (SetClusterSceneSettings): a player
// started without "-server" or "-client" has the module without a node and
// plays every scene as before. check_cluster.py runs a master and a slave.
// The script shows what it reads on a dial facing the camera: a white arm
// over a dark wheel, turned by the wheel's value, and beside it a green bar
// standing as high as the stick's value.

#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kClusterClearColor(0.15f, 0.2f, 0.15f, 1.0f);
const Vector3f kClusterWheelPlace(-1.0f, 1.0f, 0.0f);
const float kClusterWheelRadius = 1.2f;
const Vector3f kClusterBarPlace(1.6f, -0.2f, 0.0f);

Orvel::GameObject& AddBlock(SampleData::SceneWriter& scene, const char* name, const Vector3f& position,
                            const Vector3f& scale, const ColorRGBAf& colour, Orvel::GameObject* parent)
{
    Orvel::GameObject& go = scene.AddGameObject(name, position, parent);
    go.QueryComponentTransform()->SetLocalScale(scale);
    scene.AddMeshRenderer(go, scene.Cube(), scene.AddMaterial(name, scene.UnlitShader(), colour));
    return go;
}
} // namespace

void WriteClusterScene(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& camera = scene
                                    .AddCamera("Cluster Camera", Vector3f(0.0f, 1.0f, -5.0f), Quaternionf::identity(),
                                               kClusterClearColor)
                                    .GetGameObject();
    // The wheel: a dark square dial, its arm from the centre along +x until
    // the script turns it, a red hub over the arm's root.
    Orvel::GameObject& wheel = scene.AddGameObject("Cluster Wheel", kClusterWheelPlace);
    AddBlock(scene, "Cluster Dial", Vector3f(0.0f, 0.0f, 0.1f),
             Vector3f(2.0f * kClusterWheelRadius, 2.0f * kClusterWheelRadius, 0.05f), ColorRGBAf(0.1f, 0.1f, 0.12f, 1.0f), &wheel);
    Orvel::GameObject& arm = scene.AddGameObject("Cluster Wheel Arm", Vector3f(0.0f, 0.0f, 0.0f), &wheel);
    AddBlock(scene, "Cluster Arm", Vector3f(0.5f * kClusterWheelRadius, 0.0f, 0.0f),
             Vector3f(kClusterWheelRadius, 0.16f, 0.05f), ColorRGBAf(0.95f, 0.95f, 0.9f, 1.0f), &arm);
    AddBlock(scene, "Cluster Hub", Vector3f(0.0f, 0.0f, -0.05f), Vector3f(0.3f, 0.3f, 0.05f),
             ColorRGBAf(0.9f, 0.3f, 0.2f, 1.0f), &wheel);
    Orvel::GameObject& bars = scene.AddGameObject("Cluster Bars", kClusterBarPlace);
    Orvel::GameObject& bar = AddBlock(scene, "Cluster Stick Bar", Vector3f(0.0f, 0.05f, 0.0f),
                                      Vector3f(0.6f, 0.1f, 0.05f), ColorRGBAf(0.3f, 0.9f, 0.35f, 1.0f), &bars);
    scene.SetScriptFields(scene.AddScript(camera, "Cluster"), SampleData::ScriptFields()
                                                                 .Reference("wheelArm", "Transform", arm.QueryComponentTransform())
                                                                 .Reference("stickBar", "Transform", bar.QueryComponentTransform())
                                                                 .Float("barHeight", 4.0f));
}

void SetClusterSceneSettings(Object& manager);
void SetClusterSceneSettings(Object& manager)
{
    if (BuildSettings* build = dynamic_cast<BuildSettings*>(&manager))
        build->hasClusterRendering = true;
    if (ClusterInputManager* input = dynamic_cast<ClusterInputManager*>(&manager))
        input->GetProjectInputs().push_back(ClusterInput("Wheel", "", "", 0, kClusterInputCustom));
}
