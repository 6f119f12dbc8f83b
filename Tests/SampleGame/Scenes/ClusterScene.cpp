// "Cluster": a camera whose script (Scripts/Cluster/Cluster.cs) logs, each
// frame, the frame, time, random value, the cluster input values "Wheel" (a
// project entry the master's script sets) and "Stick" (a run-time entry the
// master reads from a device server), and the node index. The generator turns
// cluster rendering on for the whole game (SetClusterSceneSettings): a player
// started without "-server" or "-client" has the module without a node and
// plays every scene as before. check_cluster.py runs a master and a slave.

#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kClusterClearColor(0.15f, 0.2f, 0.15f, 1.0f);
}

void WriteClusterScene(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& camera = scene
                                    .AddCamera("Cluster Camera", Vector3f(0.0f, 1.0f, -5.0f), Quaternionf::identity(),
                                               kClusterClearColor)
                                    .GetGameObject();
    scene.AddScript(camera, "Cluster");
}

void SetClusterSceneSettings(Object& manager);
void SetClusterSceneSettings(Object& manager)
{
    if (BuildSettings* build = dynamic_cast<BuildSettings*>(&manager))
        build->hasClusterRendering = true;
    if (ClusterInputManager* input = dynamic_cast<ClusterInputManager*>(&manager))
        input->GetProjectInputs().push_back(ClusterInput("Wheel", "", "", 0, kClusterInputCustom));
}
