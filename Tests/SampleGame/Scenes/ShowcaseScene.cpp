// "Showcase": one small level made of what the tour's other scenes show one
// by one. A terrain (ShowcaseTerrain.cpp: a flat play area in rolling hills,
// grass, a flagstone path, soil on the slopes, trees and grass tufts) under a
// sun that casts shadows and a gradient sky; a walker (ShowcaseWalker.cpp:
// a rig whose Animator plays a walk clip, a navigation agent and a kinematic
// box collider) walks a baked floor over the play area from x 2 to x 18
// along z 6 and shoves the two crates (rigid bodies on the terrain's
// collider) standing in its way; a camp fire at its far end gives off soft
// orange particles and plays the tone; an overlay canvas shows the walker's
// stamina as a green bar over a dark one at the top left, and the canvas
// text "Orvel". The guide (Scripts/Showcase/ShowcaseGuide.cs) sends the
// walker off, keeps the bar, takes pictures at the start and half way, logs
// the Animator's state with each, and ends the scene on arrival;
// check_showcase.py projects the same view. The level is made to play at the
// display's rate on a software rasteriser too: hard shadows, and a land that
// casts none and is drawn from its base map.

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/UI/Canvas.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

AudioClip* AddAudioToneClip(SampleData::SceneWriter& scene);  // AudioScene.cpp
// The land, its trees and grass (ShowcaseTerrain.cpp).
float ShowcaseHeight(float x, float z);
Terrain& WriteShowcaseTerrain(SampleData::SceneWriter& scene);
// The rig that walks (ShowcaseWalker.cpp).
Orvel::GameObject& WriteShowcaseWalker(SampleData::SceneWriter& scene, const Vector3f& start, Transform*& leftLeg);
ParticleSystem& AddEmitter(SampleData::SceneWriter& scene, const char* name, const Vector3f& position,
                           float yawDegrees, float rate, float speed, float size, const ColorRGBA32& colour,
                           Orvel::Material* material);  // ParticlesScene.cpp

namespace
{
const Vector3f kShowcaseCameraPlace(10.0f, 9.0f, -7.0f);
const Vector3f kShowcaseCameraTarget(10.0f, 0.0f, 5.0f);
// The walkable floor: x 0 to 20, z 0 to 12, one tile.
const int kShowcaseFloorWidth = 20;
const int kShowcaseFloorDepth = 12;
const Vector3f kShowcaseWalkerStart(2.0f, 0.0f, 6.0f);
const Vector3f kShowcaseWalkerGoal(18.0f, 0.0f, 6.0f);
const Vector3f kShowcaseCrates[] = {Vector3f(7.0f, 0.5f, 6.0f), Vector3f(12.0f, 0.5f, 6.3f)};
const Vector3f kShowcaseFire(16.0f, 0.1f, 9.0f);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

/// The navigation data over the play area of the land, its one tile
/// following the land's heights.
void WriteShowcaseFloor(SampleData::SceneWriter& scene)
{
    NavMeshData& floor = *static_cast<NavMeshData*>(SampleData::Make(ClassTraits_NavMeshData::kClassID));
    floor.SetName("ShowcaseFloor");
    NavTestWorld world(std::vector<std::string>(kShowcaseFloorDepth, std::string(kShowcaseFloorWidth, '.')), 24);
    world.height = &ShowcaseHeight;
    FillNavMeshData(world, floor, 0.5f, true);
    scene.AddAsset(floor);
    NavMeshSettings& settings = *static_cast<NavMeshSettings*>(SampleData::Make(ClassTraits_NavMeshSettings::kClassID));
    settings.SetNavMeshData(&floor);
    scene.AddLevelManager(settings);
}
} // namespace

void WriteShowcaseScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Showcase Camera", kShowcaseCameraPlace,
                                     SampleLook::LookAt(kShowcaseCameraPlace, kShowcaseCameraTarget), ColorRGBAf());
    SampleLook::AddSky(scene, camera);
    // Hard shadows: the soft ones' filter, nine gathers of the shadow map a
    // pixel, took a quarter of a windowed frame on a software rasteriser.
    SampleLook::AddSun(scene, "Showcase Sun", -30.0f, 50.0f).SetShadowType(kShadowHard);
    WriteShowcaseTerrain(scene);
    WriteShowcaseFloor(scene);
    Transform* leftLeg = nullptr;
    Orvel::GameObject& walker = WriteShowcaseWalker(scene, kShowcaseWalkerStart, leftLeg);

    std::vector<Object*> crates;
    Orvel::Material* planks = SampleLook::Lit(scene, "Showcase Crate", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite);
    for (size_t i = 0; i < sizeof(kShowcaseCrates) / sizeof(kShowcaseCrates[0]); ++i)
    {
        Orvel::GameObject& crate = SampleLook::AddProp(scene, ("Showcase Crate " + std::to_string(i + 1)).c_str(),
                                                       SampleLook::Box(scene), planks, kShowcaseCrates[i]);
        scene.AddComponent(crate, ClassTraits_BoxCollider::kClassID);
        Rigidbody& body = static_cast<Rigidbody&>(scene.AddComponent(crate, ClassTraits_Rigidbody::kClassID));
        body.SetMass(5.0f);
        crates.push_back(&body);
    }

    // The camp fire: a ring of stones, its flames rising as soft particles, its sound.
    SampleLook::AddProp(scene, "Showcase Fire Stones", SampleLook::Column(scene),
                        SampleLook::Lit(scene, "Showcase Stones", SampleLook::Texture(scene, SampleLook::kStone), kWhite),
                        kShowcaseFire - Vector3f(0.0f, 0.1f, 0.0f), Vector3f(1.2f, 0.2f, 1.2f));
    ParticleSystem& flames = AddEmitter(scene, "Showcase Fire", kShowcaseFire + Vector3f(0.0f, 0.2f, 0.0f), 0.0f, 6.0f,
                                        0.7f, 0.6f, ColorRGBA32(255, 140, 40, 255),
                                        SampleLook::Particle(scene, "Showcase Flames", kWhite));
    // Turned to emit upwards.
    flames.GetGameObject().QueryComponentTransform()->SetLocalRotation(
        Quaternionf(-std::sin(0.25f * 3.14159265f), 0.0f, 0.0f, std::cos(0.25f * 3.14159265f)));
    AudioSource& sound = static_cast<AudioSource&>(scene.AddComponent(flames.GetGameObject(), AudioSource::GetClassIDStatic()));
    sound.SetAudioClip(AddAudioToneClip(scene));
    sound.SetPlayOnAwake(true);
    sound.SetLoop(true);
    sound.SetVolume(0.5f);
    sound.SetSpatialBlendMix(0.0f);

    // The head-up display: the stamina bar over its dark back, and the title.
    Orvel::GameObject& canvas = scene.AddOverlayCanvas("Showcase Canvas").GetGameObject();
    Orvel::GameObject& back = scene.AddCanvasElement("Showcase Stamina Back", canvas, Vector2f(0.05f, 0.88f), Vector2f(0.45f, 0.94f));
    Orvel::GameObject& bar = scene.AddCanvasElement("Showcase Stamina", canvas, Vector2f(0.06f, 0.89f), Vector2f(0.44f, 0.93f));
    scene.AddCanvasText("Showcase Title", canvas, Vector2f(0.55f, 0.84f), Vector2f(0.98f, 0.98f), 48);

    scene.SetScriptFields(scene.AddScript(camera.GetGameObject(), "ShowcaseGuide"),
                          SampleData::ScriptFields()
                              .Reference("walker", "NavMeshAgent", walker.QueryComponent<NavMeshAgent>())
                              .Vector3("goal", kShowcaseWalkerGoal)
                              .References("crates", "Rigidbody", crates)
                              .Reference("sound", "AudioSource", &sound)
                              .Reference("staminaBack", "RectTransform", back.QueryComponentTransform())
                              .Reference("stamina", "RectTransform", bar.QueryComponentTransform())
                              .Reference("animator", "Animator", walker.QueryComponent<Animator>())
                              .Reference("leftLeg", "Transform", leftLeg));
}
