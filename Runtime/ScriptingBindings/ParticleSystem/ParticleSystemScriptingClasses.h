#pragma once

// The particle system bindings' table of managed classes: the script
// "Particle" struct that the particle arrays of get/set calls are made of.
// Built on first use, refilled when the assemblies load again and cleared
// when they unload, with the other modules' tables.

#include "Runtime/MonoTypes/ScriptingBackend.h"

struct ParticleSystemScriptingClasses
{
    /// "OrvelEngine.Particle" of the engine assembly, null when it is missing.
    MonoClass* particle;
};

/// The table, or null before its first use and after a clear.
extern ParticleSystemScriptingClasses* s_ParticleSystemScriptingClasses;

/// The table, created, filled and its fill and clear registered on first use.
ParticleSystemScriptingClasses& GetParticleSystemScriptingClasses();
ParticleSystemScriptingClasses* GetParticleSystemScriptingClassesPtr();
/// The fill callback: a fresh table in place of the old one.
void InitializeParticleSystemScriptingClasses();
/// The clear callback: frees the table, so that the next use creates it again.
void CleanupParticleSystemScriptingClasses();
