// "Particles", the emitters of particle birth: "Cone" at (0, -2, 4) points
// along world +x and sends blue particles out of a 15-degree cone (a burst
// of 20 at time 0, then 40 a second) that darken over their lifetime; and the
// "Cubes" emitter falls under a tenth of the physics world's gravity. The
// script on the cone (Scripts/Particles/ParticlesBirth.cs) logs its place,
// heading and the world's gravity. check_particles.py holds the same numbers.

#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
void SetBirthConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildCurves();
}
}

void WriteParticlesBirth(SampleData::SceneWriter& scene, ParticleSystem& cubes)
{
    cubes.GetInitialModule().gravityModifier = 0.1f;

    Orvel::GameObject& go = scene.AddGameObject("Cone", Vector3f(0.0f, -2.0f, 4.0f));
    const float halfYaw = 45.0f * 0.017453292f; // +z turned onto +x
    go.QueryComponentTransform()->SetLocalRotation(Quaternionf(0.0f, std::sin(halfYaw), 0.0f, std::cos(halfYaw)));
    scene.AddScript(go, "ParticlesBirth");
    ParticleSystem& system = static_cast<ParticleSystem&>(scene.AddComponent(go, ClassTraits_ParticleSystem::kClassID));
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.looping = true;
    settings.playOnAwake = true;
    settings.randomSeed = 99;

    InitialModule& initial = system.GetInitialModule();
    SetBirthConstant(initial.startLifetime, 2.0f);
    SetBirthConstant(initial.startSpeed, 2.0f);
    SetBirthConstant(initial.startSize, 0.3f);
    initial.startColor.minMaxState = 0;
    initial.startColor.maxColor = ColorRGBA32(51, 102, 255, 255);

    ParticleSystemEmissionData& emission = system.GetEmissionModule().GetEmissionDataRef();
    SetBirthConstant(emission.rate, 40.0f);
    emission.m_BurstCount = 1;
    emission.time[0] = 0.0f;
    emission.cnt[0] = emission.cntmax[0] = 20;

    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = ShapeModule::kCone;
    shape.angle = 15.0f;
    shape.radius = 0.1f;

    // White at birth to a fifth at one second of age (half the lifetime).
    ColorModule& colour = system.GetColorModule();
    colour.enabled = true;
    colour.gradient.minMaxState = 1;
    const GradientNEW::ColorKey keys[2] = { { ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 0.0f },
                                            { ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), 0.5f } };
    const GradientNEW::AlphaKey alphas[2] = { { 1.0f, 0.0f }, { 1.0f, 1.0f } };
    colour.gradient.maxGradient.SetKeys(keys, 2, alphas, 2);

    // The system brings its renderer with it (its reset adds one): billboards.
    Object* existing = go.QueryComponentExactTypeImplementation(kParticleSystemRendererClassID);
    ParticleSystemRenderer& renderer =
        existing != nullptr ? *static_cast<ParticleSystemRenderer*>(existing)
                            : static_cast<ParticleSystemRenderer&>(scene.AddComponent(go, kParticleSystemRendererClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(SampleLook::RoundParticle(scene, "Cone", ColorRGBAf(1, 1, 1, 1))), 0);
}
