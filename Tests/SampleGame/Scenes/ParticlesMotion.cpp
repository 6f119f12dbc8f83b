// The motion emitters of "Particles", below the other two: "Bent" leaves
// (0, -3, 0) along world +x at 2 units a second, under an upward force of 1.5
// in world space and a speed limit of 1.5 (so its stream bends up and never
// travels beyond 3 units in its two-second life); "Shrink" at (-2.5, -3, 0)
// emits magenta particles that size over lifetime scales to nothing, so it
// draws no pixel while it holds particles. check_particles.py holds the same
// placement; the script on "Bent" (Scripts/Particles/) logs what it sees.

#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
void SetMotionConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildCurves();
}
}

typedef ParticleSystem& (*ParticlesEmitterMaker)(SampleData::SceneWriter&, const char*, const Vector3f&, float,
                                                  float, float, float, const ColorRGBA32&, Orvel::Material*);

void WriteParticlesMotion(SampleData::SceneWriter& scene, ParticlesEmitterMaker addEmitter)
{
    Orvel::Material* bentMaterial = SampleLook::RoundParticle(scene, "Bent", ColorRGBAf(1, 1, 1, 1));
    ParticleSystem& bent = addEmitter(scene, "Bent", Vector3f(0.0f, -3.0f, 0.0f), 90.0f, 40.0f, 2.0f, 0.3f,
                                      ColorRGBA32(230, 26, 26, 255), bentMaterial);
    bent.GetReadOnlyState().randomSeed = 5;
    ForceModule& force = bent.GetForceModule();
    force.enabled = true;
    force.inWorldSpace = true;
    SetMotionConstant(force.x, 0.0f);
    SetMotionConstant(force.y, 1.5f);
    SetMotionConstant(force.z, 0.0f);
    ClampVelocityModule& limit = bent.GetClampVelocityModule();
    limit.enabled = true;
    limit.separateAxis = false;
    limit.dampen = 1.0f;
    SetMotionConstant(limit.magnitude, 1.5f);
    scene.AddScript(bent.GetGameObject(), "ParticlesMotion");

    Orvel::Material* shrinkMaterial = SampleLook::RoundParticle(scene, "Shrink", ColorRGBAf(1, 1, 1, 1));
    ParticleSystem& shrink = addEmitter(scene, "Shrink", Vector3f(-2.5f, -3.0f, 0.0f), -90.0f, 20.0f, 1.0f, 0.3f,
                                        ColorRGBA32(255, 0, 255, 255), shrinkMaterial);
    SizeModule& size = shrink.GetSizeModule();
    size.enabled = true;
    SetMotionConstant(size.curve, -2.0f);
}
