// "Cluster": a camera whose script (Scripts/Cluster/Cluster.cs) logs, each
// frame, the frame, time, random value, the cluster input values "Wheel" (a
// project entry the master's script sets) and "Stick" (a run-time entry the
// master reads from a device server), and the node index. The generator turns
// cluster rendering on for the whole game (SetClusterSceneSettings): a player
// started without "-server" or "-client" has the module without a node and
// plays every scene as before. check_cluster.py runs a master and a slave.
// The script shows what it reads on a dial facing the camera: a white arm
// over a dark wheel, turned by the wheel's value, and beside it a green bar
// standing as high as the stick's value. Both glow (unlit) on the dark
// display of a control console of lit paint with a red lamp on top, which
// stands on a flagstone floor under a gradient sky, lit by the sun.

#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
// The floor the console stands on.
const float kClusterFloor = -1.75f;
const Vector3f kClusterWheelPlace(-1.0f, 1.0f, 0.0f);
const float kClusterWheelRadius = 1.2f;
const Vector3f kClusterBarPlace(1.6f, -0.2f, 0.0f);

Orvel::GameObject& AddBlock(SampleData::SceneWriter& scene, const char* name, const Vector3f& position,
                            const Vector3f& scale, const ColorRGBAf& colour, Orvel::GameObject* parent)
{
    Orvel::GameObject& go = scene.AddGameObject(name, position, parent);
    go.QueryComponentTransform()->SetLocalScale(scale);
    scene.AddMeshRenderer(go, scene.Cube(), SampleLook::Unlit(scene, name, nullptr, colour));
    return go;
}

/// The console round the display, the floor and the sky.
void AddConsole(SampleData::SceneWriter& scene, Camera& camera)
{
    camera.SetFar(300.0f);
    SampleLook::AddSky(scene, camera);
    // From behind the camera's left: the console's face lit.
    SampleLook::AddSun(scene, "Cluster Sun", 30.0f, 45.0f);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    SampleLook::AddProp(scene, "Cluster Floor", SampleLook::Field(scene, 200.0f, 2.0f, 16),
                        SampleLook::Lit(scene, "Cluster Flagstones", SampleLook::Texture(scene, SampleLook::kStone), white),
                        Vector3f(0.0f, kClusterFloor, 0.0f));
    // The display behind the dial and the bar, its front at z 0.15, in the
    // console's cabinet, whose face is at 0.2.
    AddBlock(scene, "Cluster Display", Vector3f(0.3f, 0.95f, 0.2f), Vector3f(5.4f, 3.0f, 0.1f),
             ColorRGBAf(0.05f, 0.07f, 0.1f, 1.0f), nullptr);
    SampleLook::AddProp(scene, "Cluster Console", SampleLook::Box(scene),
                        SampleLook::Painted(scene, "Cluster Console", ColorRGBAf(0.36f, 0.42f, 0.5f, 1.0f)),
                        Vector3f(0.3f, 0.5f * (kClusterFloor + 2.75f), 0.55f), Vector3f(6.0f, 2.75f - kClusterFloor, 0.7f));
    SampleLook::AddProp(scene, "Cluster Lamp", SampleLook::Ball(scene),
                        SampleLook::Painted(scene, "Cluster Lamp", ColorRGBAf(0.85f, 0.15f, 0.1f, 1.0f)),
                        Vector3f(2.8f, 2.95f, 0.55f), Vector3f(0.4f, 0.4f, 0.4f));
}
} // namespace

void WriteClusterScene(SampleData::SceneWriter& scene)
{
    // Facing the dial square on: its arm turns about the view's axis.
    Camera& view = scene.AddCamera("Cluster Camera", Vector3f(0.0f, 1.0f, -6.0f), Quaternionf::identity(), ColorRGBAf());
    Orvel::GameObject& camera = view.GetGameObject();
    AddConsole(scene, view);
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
