#pragma once

// The legacy particles' own table of managed classes: the script "Particle"
// struct that particle arrays are made of. Built on first use and refilled
// and cleared with the other modules' tables.

#include "Runtime/MonoTypes/ScriptingBackend.h"

struct ParticlesLegacyScriptingClasses
{
    /// "OrvelEngine.Particle" of the engine assembly, null when it is missing.
    MonoClass* particle;
};

ParticlesLegacyScriptingClasses& GetParticlesLegacyScriptingClasses();
ParticlesLegacyScriptingClasses* GetParticlesLegacyScriptingClassesPtr();
void InitializeParticlesLegacyScriptingClasses();
void CleanupParticlesLegacyScriptingClasses();
