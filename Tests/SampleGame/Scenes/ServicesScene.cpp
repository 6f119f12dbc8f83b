// "Services": what the core bindings offer a game, exercised by its probe
// script (Scripts/Services/ServicesProbe.cs): JSON, preferences, coroutines,
// delayed calls, time, logging, files and number formatting; it loads
// "ServicesRoom" beside itself. Its platform script (ServicesPlatform.cs) asks
// the machine, gradient, cursor, profiler, wind-zone and GI services; the
// probe object carries the wind zone it reads. Its asset script
// (Scripts/Services/ServicesAssets.cs) reads the game's named resources
// (ServicesResources.cpp) and files. Its counts script (ServicesCounts.cs)
// asks for absurd counts and logs each call's answer. Two objects carry the
// script ServicesFields with stored fields (ServicesFields.h): one stored in
// its class's order, with every field, one with its class's type tree as
// written before the class had its last field. The camera looks down at the scene's
// marker, a lit wooden crate standing on a grass field under a gradient sky
// and a sun.
// "ServicesRoom": the room the probe loads, a lamp (a ball of lit yellow
// paint) standing on a flagstone floor before a brick wall, under the sky and
// a sun of its own, in front of a camera that only draws when the room is
// played on its own (beside another scene, its script turns its camera and
// its sun off).

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Trees/WindZone.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"
#include "Tests/SampleGame/Scenes/ServicesFields.h"

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kRoomLampColor(0.95f, 0.85f, 0.3f, 1.0f);
// Where the marker and the lamp stand: the base of each on its ground.
const float kGround = -1.0f;
const float kCameraDistance = 5.0f;
// The room stands aside, out of the probe's camera's view when it is loaded
// beside the probe's scene.
const Vector3f kRoomPlace(100.0f, 0.0f, 0.0f);
}

void WriteServicesScene(SampleData::SceneWriter& scene)
{
    const Vector3f place(1.5f, 1.2f, -kCameraDistance);
    Camera& camera = scene.AddCamera("Services Camera", place, SampleLook::LookAt(place, Vector3f(0.0f, -0.3f, 0.0f)),
                                     ColorRGBAf());
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    // From behind the camera's left: the crate's front lit, its shadow cast behind it.
    SampleLook::AddSun(scene, "Services Sun", 30.0f, 50.0f);
    SampleLook::AddProp(scene, "Services Field", SampleLook::Field(scene, 400.0f, 3.0f, 16),
                        SampleLook::Lit(scene, "Services Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
                        Vector3f(0.0f, kGround, 150.0f));
    Orvel::Material* boxPaint =
        SampleLook::Lit(scene, "Services Box", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite);
    Orvel::GameObject& box = SampleLook::AddProp(scene, "Services Box", SampleLook::Box(scene), boxPaint,
                                                 Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 2.0f, 2.0f));
    Orvel::GameObject& probe = scene.AddGameObject("Services Probe");
    scene.AddScript(probe, "ServicesProbe");
    scene.AddScript(probe, "ServicesGameCenter");
    scene.AddComponent(probe, ClassTraits_WindZone::kClassID);
    scene.AddScript(probe, "ServicesPlatform");
    scene.AddScript(probe, "ServicesAssets");
    scene.AddScript(probe, "ServicesCounts");
    Object* boxTransform = box.QueryComponentTransform();
    const std::vector<Object*> stops = {camera.GetGameObject().QueryComponentTransform(), boxTransform};
    Orvel::GameObject& inOrder = scene.AddGameObject("Services Fields In Order");
    scene.SetScriptFields(scene.AddScript(inOrder, "ServicesFields"),
                          ServicesStoredFields(boxTransform, boxPaint, stops).Int("added", kServicesAddedStored));
    Orvel::GameObject& byName = scene.AddGameObject("Services Fields By Name");
    scene.SetScriptFieldsWithTypeTree(scene.AddScript(byName, "ServicesFields"),
                                      ServicesStoredFields(boxTransform, boxPaint, stops));
}

void WriteServicesRoomScene(SampleData::SceneWriter& scene)
{
    Camera& view = scene.AddCamera("Room Camera", kRoomPlace + Vector3f(0.0f, 0.0f, -kCameraDistance),
                                   Quaternionf::identity(), ColorRGBAf());
    view.SetFar(500.0f);
    scene.AddScript(view.GetGameObject(), "ServicesRoom");
    SampleLook::AddSky(scene, view);
    // From behind the camera's right: the lamp's shadow falls on the floor towards the wall's left.
    SampleLook::AddSun(scene, "Room Sun", -35.0f, 45.0f);
    Orvel::GameObject& floor =
        SampleLook::AddProp(scene, "Room Floor", SampleLook::Field(scene, 40.0f, 2.0f, 8),
                            SampleLook::Lit(scene, "Room Flagstones", SampleLook::Texture(scene, SampleLook::kStone), kWhite),
                            kRoomPlace + Vector3f(0.0f, kGround, 0.0f));
    // A wall of bricks 4 behind the lamp, 12 wide and 3.5 high, on the floor.
    SampleLook::AddProp(scene, "Room Wall", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Room Bricks", SampleLook::Texture(scene, SampleLook::kBricks), kWhite,
                                        Vector2f(6.0f, 2.0f)),
                        Vector3f(0.0f, 1.75f, 4.0f), Vector3f(12.0f, 3.5f, 0.5f), &floor);
    SampleLook::AddProp(scene, "Room Lamp", SampleLook::Ball(scene), SampleLook::Painted(scene, "Room Lamp", kRoomLampColor),
                        kRoomPlace, Vector3f(2.0f, 2.0f, 2.0f));
}
