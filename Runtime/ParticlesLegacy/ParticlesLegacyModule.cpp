// The legacy particles' engine module: its classes come from the class list;
// its initialisation hooks the update of every emitter into the player loop
// and into the after-load clean-up.

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/ParticlesLegacy/ParticleEmitter.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

namespace
{
void ParticlesLegacyUpdateAllParticleSystems()
{
    ParticleEmitter::UpdateAllParticleSystems();
}

void cleanupAfterLoad()
{
    ParticleEmitter::UpdateAllParticleSystems();
}
}

ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(ParticlesLegacy)

void InitializeModule_ParticlesLegacy()
{
    gPlayerLoopCallbacks.ParticlesLegacyUpdateAllParticleSystems = &ParticlesLegacyUpdateAllParticleSystems;
    GlobalCallbacks::Get().cleanupAfterLoad.Register(&cleanupAfterLoad);
}

void CleanupModule_ParticlesLegacy()
{
}
