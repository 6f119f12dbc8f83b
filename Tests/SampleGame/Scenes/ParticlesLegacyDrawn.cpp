// The drawn legacy particles of "Particles": "LegacyGlow" at (3, 3, 0), an
// ellipsoid emitter of 40 particles a second living one second, coloured
// (128, 255, 255) by all five keys of its animator and drawn as billboards
// by a particle renderer in round soft-edged sprites (the look's round
// particle). Its script
// (Scripts/Particles/LegacyGlowProbe.cs) logs the particle count at frame 50,
// clears the particles at frame 60 and logs the count again at frame 61.
// check_particles.py holds the same placement.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

void WriteParticlesLegacyDrawn(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& glow = scene.AddGameObject("LegacyGlow", Vector3f(3.0f, 3.0f, 0.0f));
    EllipsoidParticleEmitter& emitter = static_cast<EllipsoidParticleEmitter&>(
        scene.AddComponent(glow, ClassTraits_EllipsoidParticleEmitter::kClassID));
    emitter.m_Ellipsoid = Vector3f(0.3f, 0.3f, 0.3f);
    emitter.m_MinEmission = emitter.m_MaxEmission = 40.0f;
    emitter.m_MinEnergy = emitter.m_MaxEnergy = 1.0f;
    emitter.m_MinSize = emitter.m_MaxSize = 0.3f;
    emitter.m_Emit = true;
    ParticleAnimator& animator =
        static_cast<ParticleAnimator&>(scene.AddComponent(glow, ClassTraits_ParticleAnimator::kClassID));
    animator.m_DoesAnimateColor = true;
    for (ColorRGBA32& key : animator.m_ColorAnimation)
        key = ColorRGBA32(128, 255, 255, 255);
    ParticleRenderer& renderer =
        static_cast<ParticleRenderer&>(scene.AddComponent(glow, ClassTraits_ParticleRenderer::kClassID));
    renderer.m_StretchParticles = kBillboard;
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(SampleLook::RoundParticle(scene, "LegacyGlow", ColorRGBAf(1, 1, 1, 1))), 0);
    scene.AddScript(glow, "LegacyGlowProbe");
}
