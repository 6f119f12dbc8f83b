#pragma once

#include <cstddef>

typedef void (*RegistrationFunction)();

/// Registers every internal call of the player: the registration table in
/// order, then (after loading the module manager) every module's
/// internal-call function in module order. Once, at runtime start-up.
void RegisterAllInternalCalls();

/// Installs RegisterAllInternalCalls as the runtime's internal-call
/// registration (ScriptingStartupHooks) and the hooks between rendering and the
/// scripts (InstallScriptRenderingHooks); the player, and every program that
/// starts the runtime with the engine's calls, runs it before scripting starts.
void InitializeScriptingBindings();

/// The registration table and its length.
const RegistrationFunction* GetMonoBindingsRegistration(size_t& count);
