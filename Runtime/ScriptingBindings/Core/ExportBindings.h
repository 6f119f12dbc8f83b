#pragma once

// The Export<Group>Bindings functions: each registers the internal calls of
// one group, in the table form (a counted loop over s_<Group>_IcallNames and
// s_<Group>_IcallFuncs, InternalCallArrays.h) or the call form (one
// scripting_add_internal_call per internal call, InternalCallRegistration.h).
// A group that registers calls takes them from its table <Group>Bindings.inc,
// which also yields the engine assembly's extern declarations.

#define ORVEL_EXPORT_BINDINGS(Group, State) void Export##Group##Bindings();
#include "Runtime/ScriptingBindings/Core/ExportBindingsList.inc"
#undef ORVEL_EXPORT_BINDINGS

/// Registers count entries of parallel name and function tables, in order.
void RegisterInternalCallTable(const char* const* names, const void* const* functions, int count);
