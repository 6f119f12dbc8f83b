#pragma once

#include <cstddef>

typedef void (*RegistrationFunction)();

/// Registers every internal call of the player: the registration table in
/// order, the player's own groups, then (after loading the module manager)
/// every module's internal-call function in module order
/// (Runtime/ScriptingBindings/Core/InternalCallOrder.inc). Once, at runtime start-up.
void RegisterAllInternalCalls();

/// Installs RegisterAllInternalCalls as the runtime's internal-call
/// registration (ScriptingStartupHooks) and every hook table of the binding
/// libraries (the ORVEL_CALLS_HOOKS rows of InternalCallOrder.inc: rendering
/// and the scripts, the ready-made shapes, the procedural textures' wait); the
/// player runs it before scripting starts.
void InitializeScriptingBindings();

/// The registration table and its length.
const RegistrationFunction* GetMonoBindingsRegistration(size_t& count);
