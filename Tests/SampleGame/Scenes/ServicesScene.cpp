// "Services": what the core bindings offer a game, exercised by its probe
// script (Scripts/Services/ServicesProbe.cs): JSON, preferences, coroutines,
// delayed calls, time, logging, files and number formatting; it loads
// "ServicesRoom" beside itself. Its platform script (ServicesPlatform.cs) asks
// the machine, gradient, cursor, profiler, wind-zone and GI services; the
// probe object carries the wind zone it reads. Its asset script
// (Scripts/Services/ServicesAssets.cs) reads the game's named resources
// (ServicesResources.cpp) and files. Its counts script (ServicesCounts.cs)
// asks for absurd counts and logs each call's answer. The camera looks at an
// unlit box.
// "ServicesRoom": the room the probe loads, a lamp (an unlit ball) in front of
// a camera that only draws when the room is played on its own.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Trees/WindZone.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kServicesClearColor(0.15f, 0.15f, 0.2f, 1.0f);
const ColorRGBAf kServicesBoxColor(0.2f, 0.6f, 0.9f, 1.0f);
const ColorRGBAf kRoomClearColor(0.5f, 0.4f, 0.3f, 1.0f);
const ColorRGBAf kRoomLampColor(0.95f, 0.85f, 0.3f, 1.0f);
const float kCameraDistance = 5.0f;
// The room stands aside, out of the probe's camera's view when it is loaded
// beside the probe's scene.
const Vector3f kRoomPlace(100.0f, 0.0f, 0.0f);
}

void WriteServicesScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("Services Camera", Vector3f(0.0f, 0.0f, -kCameraDistance), Quaternionf::identity(),
                    kServicesClearColor);
    Orvel::GameObject& box = scene.AddGameObject("Services Box");
    box.QueryComponentTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    scene.AddMeshRenderer(box, scene.Cube(), scene.AddMaterial("Services Box", scene.UnlitShader(), kServicesBoxColor));
    Orvel::GameObject& probe = scene.AddGameObject("Services Probe");
    scene.AddScript(probe, "ServicesProbe");
    scene.AddScript(probe, "ServicesGameCenter");
    scene.AddComponent(probe, ClassTraits_WindZone::kClassID);
    scene.AddScript(probe, "ServicesPlatform");
    scene.AddScript(probe, "ServicesAssets");
    scene.AddScript(probe, "ServicesCounts");
}

void WriteServicesRoomScene(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& camera = scene.AddCamera("Room Camera", kRoomPlace + Vector3f(0.0f, 0.0f, -kCameraDistance),
                                                Quaternionf::identity(), kRoomClearColor)
                                    .GetGameObject();
    scene.AddScript(camera, "ServicesRoom");
    Orvel::GameObject& lamp = scene.AddGameObject("Room Lamp", kRoomPlace);
    lamp.QueryComponentTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    scene.AddMeshRenderer(lamp, scene.Sphere(), scene.AddMaterial("Room Lamp", scene.UnlitShader(), kRoomLampColor));
}
