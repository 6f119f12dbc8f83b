// "Particles", the emitter that scripts count: "Counter" at (0, 3.5, 0), above
// the others, holds its white particles still (start speed 0, no shape) and
// lives one to two seconds each: a burst of 10 at time 0, then 30 a second,
// with seed 77 so that every run counts the same. The script on it
// (Scripts/Particles/ParticleProbe.cs) logs its count, reads the "Stream"
// emitter's particles and pauses it; check_particles.py holds the numbers.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemScriptValues.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
void SetCounterConstants(MinMaxCurve& curve, float low, float high)
{
    MonoMinMaxCurve script = {};
    script.mode = high == low ? kMMCScalar : kMMCTwoConstants;
    script.constantMin = low;
    script.constantMax = high;
    WriteMinMaxCurve(script, nullptr, nullptr, curve);
}
}

void WriteParticlesCounter(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& go = scene.AddGameObject("Counter", Vector3f(0.0f, 3.5f, 0.0f));
    ParticleSystem& system = static_cast<ParticleSystem&>(scene.AddComponent(go, ClassTraits_ParticleSystem::kClassID));
    scene.AddScript(go, "ParticleProbe");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.looping = true;
    settings.playOnAwake = true;
    settings.randomSeed = 77;

    InitialModule& initial = system.GetInitialModule();
    SetCounterConstants(initial.startLifetime, 1.0f, 2.0f);
    SetCounterConstants(initial.startSpeed, 0.0f, 0.0f);
    SetCounterConstants(initial.startSize, 0.2f, 0.2f);
    initial.startColor.minMaxState = 0;
    initial.startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
    initial.startColor.minColor = ColorRGBA32(255, 255, 255, 255);
    initial.gravityModifier = 0.0f;
    system.GetShapeModule().enabled = false;

    ParticleSystemEmissionData& emission = system.GetEmissionModule().GetEmissionDataRef();
    SetCounterConstants(emission.rate, 30.0f, 30.0f);
    emission.m_BurstCount = 1;
    emission.time[0] = 0.0f;
    emission.cnt[0] = emission.cntmax[0] = 10;

    // The system brings its billboard renderer with it (its reset adds one).
    Object* existing = go.QueryComponentExactTypeImplementation(kParticleSystemRendererClassID);
    ParticleSystemRenderer& renderer =
        existing != nullptr ? *static_cast<ParticleSystemRenderer*>(existing)
                            : static_cast<ParticleSystemRenderer&>(scene.AddComponent(go, kParticleSystemRendererClassID));
    renderer.SetRenderMode(kParticleRenderModeBillboard);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(SampleLook::RoundParticle(scene, "Counter", ColorRGBAf(1, 1, 1, 1))), 0);
}
