// The particle system's engine module: its initialise and clean-up functions
// install and remove the IParticleSystem interface. (Its class registration
// comes from the class list, its internal calls from the bindings.)

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

void InitializeModule_ParticleSystem()
{
    SetIParticleSystem(ORVEL_NEW(ParticlesModule, kMemParticles)());
}

void CleanupModule_ParticleSystem()
{
    IParticleSystem* module = GetIParticleSystem();
    if (module != nullptr)
        ORVEL_DELETE(module, kMemParticles);
    SetIParticleSystem(nullptr);
}
