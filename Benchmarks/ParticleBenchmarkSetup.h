#pragma once

// The object model with the particle system's classes, for benchmarks that
// make particle systems: run alone, the program's start leaves them out, and
// producing a system then gives nothing.

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

inline void EnsureParticleClassesForBenchmarks()
{
    EnsureObjectModelForBenchmarks();
    if (Object::ClassIDToRTTI(ClassTraits_ParticleSystem::kClassID) != nullptr)
        return;
    RegisterModuleClasses_ParticleSystem();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
}
