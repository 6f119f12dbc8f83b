// "VR": a camera at the origin looking along +z with a stereo separation and
// both eyes targeted, the eyes of a player standing in a courtyard: a
// flagstone floor 1.6 below, a wooden wall across the view 6 ahead (its top
// at 1, below the eyes' level of view above the bars), two crates by the
// walls, a gradient sky and a sun from behind the player. A thin bar of lit
// white paint stands half a metre ahead, lit full on (no other surface in
// view is as white). Played with "-vrmode split" the split device draws the
// eyes side by side; the scene's script (Scripts/VR/VR.cs) logs what the
// device answers, turns VR off and tries to turn it back on.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

#include <fstream>
#include <string>

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The floor, the eyes standing 1.6 above it.
const float kFloor = -1.6f;
}

void WriteVRScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("VR Camera", Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), ColorRGBAf());
    camera.SetFov(60.0f);
    camera.SetNear(0.1f);
    camera.SetFar(500.0f);
    camera.SetStereoSeparation(0.064f);
    camera.SetTargetEye(3);
    SampleLook::AddSky(scene, camera);
    // From behind the player's left and above: the bar's front in full light.
    SampleLook::AddSun(scene, "VR Sun", 15.0f, 35.0f);
    SampleLook::AddProp(scene, "VR Floor", SampleLook::Field(scene, 40.0f, 2.0f, 8),
                        SampleLook::Lit(scene, "VR Flagstones", SampleLook::Texture(scene, SampleLook::kStone), kWhite),
                        Vector3f(0.0f, kFloor, 0.0f));
    SampleLook::AddProp(scene, "VR Wall", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "VR Boards", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite,
                                        Vector2f(10.0f, 1.0f)),
                        Vector3f(0.0f, kFloor + 1.3f, 6.0f), Vector3f(24.0f, 2.6f, 0.3f));
    Orvel::Material* crate = SampleLook::Lit(scene, "VR Crate", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite);
    SampleLook::AddProp(scene, "VR Crate Left", SampleLook::Box(scene), crate, Vector3f(-2.2f, kFloor + 0.4f, 4.5f),
                        Vector3f(0.8f, 0.8f, 0.8f));
    SampleLook::AddProp(scene, "VR Crate Right", SampleLook::Box(scene), crate, Vector3f(2.6f, kFloor + 0.5f, 5.0f),
                        Vector3f(1.0f, 1.0f, 1.0f));
    SampleLook::AddProp(scene, "VR Bar", SampleLook::Box(scene), SampleLook::Lit(scene, "VR Bar", nullptr, kWhite),
                        Vector3f(0.0f, 0.0f, 0.5f), Vector3f(0.02f, 0.4f, 0.02f));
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
