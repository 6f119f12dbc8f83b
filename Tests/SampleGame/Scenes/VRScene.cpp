// "VR": a camera at the origin looking along +z with a stereo separation and
// both eyes targeted, over a black clear colour, and a thin white unlit bar
// half a metre ahead. Played with "-vrmode split" the split device draws the
// eyes side by side; the scene's script (Scripts/VR/VR.cs) logs what the
// device answers, turns VR off and tries to turn it back on.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

#include <fstream>
#include <string>

void WriteVRScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("VR Camera", Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(),
                                     ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera.SetFov(60.0f);
    camera.SetNear(0.1f);
    camera.SetStereoSeparation(0.064f);
    camera.SetTargetEye(3);
    Orvel::GameObject& bar = scene.AddGameObject("VR Bar", Vector3f(0.0f, 0.0f, 0.5f));
    bar.QueryComponentTransform()->SetLocalScale(Vector3f(0.02f, 0.4f, 0.02f));
    scene.AddMeshRenderer(bar, scene.Cube(), scene.AddMaterial("VR Bar", scene.UnlitShader(), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)));
    Orvel::GameObject& probe = scene.AddGameObject("VR Probe");
    scene.AddScript(probe, "VR");
}

// The fake headset's track beside the data ("vr-track.txt"), for the player
// started with "-vrmode oculus -vrfakehmd <track>": frame 0 at the origin
// facing +z, frame 1000 at (1, 0, 0) turned -100 degrees about y, so that x
// grows 0.001 and the yaw -0.1 degrees a frame and the bar stays in view.
bool WriteVRTrack(const std::string& dataFolder)
{
    std::ofstream track(dataFolder + "/vr-track.txt", std::ios::trunc);
    track << "# frame x y z yaw pitch roll\n0 0 0 0 0 0 0\n1000 1 0 0 -100 0 0\n";
    return static_cast<bool>(track);
}
