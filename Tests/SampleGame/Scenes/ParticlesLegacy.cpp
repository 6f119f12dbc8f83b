// The legacy particle components of "Particles", clear of the other emitters
// and without particle renderers: "LegacyBurst" at (-3, 3, 0) emits one batch of 30
// particles living one second, and its animator destroys the game object once
// they have died; "LegacyRain" at (3, 4.5, 3) rains particles at 3 units a
// second onto the box collider of "RainCatcher" at (3, 2.5, 3), off which its
// world particle collider bounces them with collision messages on (the
// catcher drawn as a metal roof of its size). The counting scripts on
// "LegacyRain" and "RainCatcher" (Scripts/Particles/) log their messages;
// check_particles.py holds the same placement.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/WorldParticleCollider.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
EllipsoidParticleEmitter& AddLegacyEmitter(SampleData::SceneWriter& scene, Orvel::GameObject& go)
{
    return static_cast<EllipsoidParticleEmitter&>(scene.AddComponent(go, ClassTraits_EllipsoidParticleEmitter::kClassID));
}
}

void WriteParticlesLegacy(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& burst = scene.AddGameObject("LegacyBurst", Vector3f(-3.0f, 3.0f, 0.0f));
    EllipsoidParticleEmitter& burstEmitter = AddLegacyEmitter(scene, burst);
    burstEmitter.m_OneShot = true;
    burstEmitter.m_MinEmission = burstEmitter.m_MaxEmission = 30.0f;
    burstEmitter.m_MinEnergy = burstEmitter.m_MaxEnergy = 1.0f;
    burstEmitter.m_Emit = true;
    ParticleAnimator& burstAnimator =
        static_cast<ParticleAnimator&>(scene.AddComponent(burst, ClassTraits_ParticleAnimator::kClassID));
    burstAnimator.SetAutoDestruct(true);

    Orvel::GameObject& rain = scene.AddGameObject("LegacyRain", Vector3f(3.0f, 4.5f, 3.0f));
    EllipsoidParticleEmitter& rainEmitter = AddLegacyEmitter(scene, rain);
    rainEmitter.m_Ellipsoid = Vector3f(0.5f, 0.0f, 0.5f);
    rainEmitter.m_WorldVelocity = Vector3f(0.0f, -3.0f, 0.0f);
    rainEmitter.m_MinEmission = rainEmitter.m_MaxEmission = 20.0f;
    rainEmitter.m_MinEnergy = rainEmitter.m_MaxEnergy = 3.0f;
    scene.AddComponent(rain, ClassTraits_ParticleAnimator::kClassID);
    WorldParticleCollider& collider =
        static_cast<WorldParticleCollider&>(scene.AddComponent(rain, ClassTraits_WorldParticleCollider::kClassID));
    collider.m_SendCollisionMessage = true;
    scene.AddScript(rain, "ParticlesCollisionCounter");

    Orvel::GameObject& catcher = scene.AddGameObject("RainCatcher", Vector3f(3.0f, 2.5f, 3.0f));
    BoxCollider& box = static_cast<BoxCollider&>(scene.AddComponent(catcher, ClassTraits_BoxCollider::kClassID));
    box.SetSize(Vector3f(3.0f, 0.2f, 3.0f));
    SampleLook::AddProp(scene, "RainCatcher Roof", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "RainCatcher Metal", SampleLook::Texture(scene, SampleLook::kMetal),
                                        ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)),
                        Vector3f(0.0f, 0.0f, 0.0f), Vector3f(3.0f, 0.2f, 3.0f), &catcher);
    scene.AddScript(catcher, "ParticlesCollisionCounter");
}
