#include "Runtime/ScriptingBindings/ParticleSystem/ParticleSystemScriptingClasses.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"

#include <new>

ParticleSystemScriptingClasses* s_ParticleSystemScriptingClasses = nullptr;

namespace
{
bool gParticleSystemClassesRegistered = false;
}

void InitializeParticleSystemScriptingClasses()
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(ParticleSystemScriptingClasses), 16);
    ParticleSystemScriptingClasses* table = new (memory) ParticleSystemScriptingClasses();
    table->particle = OptionalType(kEngineAssemblyName, kEngineNameSpace, "Particle");
    CleanupParticleSystemScriptingClasses();
    s_ParticleSystemScriptingClasses = table;
}

void CleanupParticleSystemScriptingClasses()
{
    if (s_ParticleSystemScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, s_ParticleSystemScriptingClasses);
    s_ParticleSystemScriptingClasses = nullptr;
}

ParticleSystemScriptingClasses* GetParticleSystemScriptingClassesPtr()
{
    if (s_ParticleSystemScriptingClasses == nullptr)
    {
        InitializeParticleSystemScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gParticleSystemClassesRegistered)
        {
            gParticleSystemClassesRegistered = true;
            SetupModuleScriptingClasses(&InitializeParticleSystemScriptingClasses,
                                        &CleanupParticleSystemScriptingClasses);
        }
    }
    return s_ParticleSystemScriptingClasses;
}

ParticleSystemScriptingClasses& GetParticleSystemScriptingClasses()
{
    return *GetParticleSystemScriptingClassesPtr();
}
