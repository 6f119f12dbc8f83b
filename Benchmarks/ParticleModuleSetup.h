#pragma once

// The object model with the particle system's classes and their manager, for
// the particle benchmarks (the benchmark program installs no module table).

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

inline void EnsureParticleClassesForBenchmarks()
{
    if (EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_ParticleSystem, ClassTraits_ParticleSystem::kClassID))
    {
        ParticleSystem::InitializeClass();
        ParticleSystemRenderer::InitializeClass();
    }
}
