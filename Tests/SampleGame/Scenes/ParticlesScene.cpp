// "Particles": two particle systems in front of the main scene's camera. The
// "Stream" (a billboard renderer) flows along world +x from (0, 1, 0) in a
// yellow ribbon; "Cubes" (a mesh renderer drawing the sample's cube) flows
// along world -x from (-2.5, 1, 0) in green. Both materials use the scene's
// own shader, which paints the vertex colour. The script on the camera
// (Scripts/Particles/) captures frame 50 and ends the scene at frame 60.
// check_particles.py holds the same placement.

#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/FixtureGeometry.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const ColorRGBAf kParticlesWhite(1.0f, 1.0f, 1.0f, 1.0f);

void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildCurves();
}

} // namespace

ParticleSystem& AddEmitter(SampleData::SceneWriter& scene, const char* name, const Vector3f& position,
                           float yawDegrees, float rate, float speed, float size, const ColorRGBA32& colour,
                           Orvel::Material* material);
/// An emitter of the tour's scenes (the Showcase scene's fire too): looping
/// from awake, particles of constant lifetime 2 s, speed and size in colour,
/// at rate a second along the game object's forward, turned yawDegrees.
ParticleSystem& AddEmitter(SampleData::SceneWriter& scene, const char* name, const Vector3f& position,
                           float yawDegrees, float rate, float speed, float size, const ColorRGBA32& colour,
                           Orvel::Material* material)
{
    Orvel::GameObject& go = scene.AddGameObject(name, position);
    const float halfYaw = yawDegrees * 0.5f * 0.017453292f;
    go.QueryComponentTransform()->SetLocalRotation(Quaternionf(0.0f, std::sin(halfYaw), 0.0f, std::cos(halfYaw)));
    ParticleSystem& system =
        static_cast<ParticleSystem&>(scene.AddComponent(go, ClassTraits_ParticleSystem::kClassID));
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.looping = true;
    settings.playOnAwake = true;
    settings.randomSeed = 4242;
    InitialModule& initial = system.GetInitialModule();
    SetConstant(initial.startLifetime, 2.0f);
    SetConstant(initial.startSpeed, speed);
    SetConstant(initial.startSize, size);
    initial.startColor.minMaxState = 0;
    initial.startColor.maxColor = colour;
    initial.startColor.minColor = colour;
    initial.gravityModifier = 0.0f;
    system.GetShapeModule().enabled = false;
    SetConstant(system.GetEmissionModule().GetEmissionDataRef().rate, rate);

    // The system brings its renderer with it (its reset adds one).
    Object* existing = go.QueryComponentExactTypeImplementation(kParticleSystemRendererClassID);
    ParticleSystemRenderer& renderer = existing != nullptr
                                           ? *static_cast<ParticleSystemRenderer*>(existing)
                                           : static_cast<ParticleSystemRenderer&>(
                                                 scene.AddComponent(go, kParticleSystemRendererClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(material), 0);
    return system;
}

void WriteParticlesMotion(SampleData::SceneWriter& scene, decltype(&AddEmitter) addEmitter);

void WriteParticlesBirth(SampleData::SceneWriter& scene, ParticleSystem& cubes);
void WriteParticlesCollision(SampleData::SceneWriter& scene, decltype(&AddEmitter) addEmitter);

void WriteParticlesCounter(SampleData::SceneWriter& scene);
void WriteParticlesLegacy(SampleData::SceneWriter& scene);
void WriteParticlesSkin(SampleData::SceneWriter& scene, Shader* shader);
void WriteParticlesLegacyDrawn(SampleData::SceneWriter& scene);

void WriteParticlesScene(SampleData::SceneWriter& scene)
{
    Camera& camera =
        scene.AddCamera("Particles Camera", Vector3f(0.0f, 3.0f, -8.0f), SampleData::LookDownAtOrigin(3.0f, 8.0f),
                        ColorRGBAf());
    scene.AddScript(camera.GetGameObject(), "ParticlesScene");
    // Far enough that the field reaches the horizon.
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Particles Sun", -25.0f, 50.0f);
    // Below every emitter that draws (the lowest, "Bent" and "Shrink", at y -3).
    SampleLook::AddProp(scene, "Particles Ground", SampleLook::Field(scene, 400.0f, 3.0f, 16),
                        SampleLook::Lit(scene, "Particles Grass", SampleLook::Texture(scene, SampleLook::kGrass),
                                        kParticlesWhite),
                        Vector3f(0.0f, -3.5f, 150.0f));

    Shader* shader =
        scene.AddOwnShader("Sample/Particle", FixtureShaders::UnlitShaderText("Sample/Particle"), FixtureShaders::kVertexColourGLSL);
    Orvel::Material* streamMaterial = SampleLook::RoundParticle(scene, "Stream", kParticlesWhite);
    Orvel::Material* cubesMaterial = scene.AddMaterial("Cubes", shader, kParticlesWhite);

    AddEmitter(scene, "Stream", Vector3f(0.0f, 1.0f, 0.0f), 90.0f, 40.0f, 2.0f, 0.4f, ColorRGBA32(255, 217, 26, 255),
               streamMaterial);
    ParticleSystem& cubes = AddEmitter(scene, "Cubes", Vector3f(-2.5f, 1.0f, 0.0f), -90.0f, 10.0f, 1.0f, 0.3f,
                                       ColorRGBA32(26, 230, 51, 255), cubesMaterial);
    ParticleSystemRenderer& cubeRenderer = *static_cast<ParticleSystemRenderer*>(
        cubes.GetGameObject().QueryComponentExactTypeImplementation(kParticleSystemRendererClassID));
    cubeRenderer.SetRenderMode(kParticleRenderModeMesh);
    cubeRenderer.SetMesh(0, PPtr<Mesh>(scene.Cube()));
    WriteParticlesMotion(scene, &AddEmitter);
    WriteParticlesBirth(scene, cubes);
    WriteParticlesCollision(scene, &AddEmitter);
    WriteParticlesCounter(scene);
    WriteParticlesLegacy(scene);
    WriteParticlesSkin(scene, shader);
    WriteParticlesLegacyDrawn(scene);
}
